#include "saved_movies.h"

#include <sstream>

namespace zelkqt::test {

bool SaveMovieAs(QT& qt, Movie movie, const std::string& path) {
  FSSpec fileLocation = FileLocation(qt, path);
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, createMovieFileDeleteCurFile);
  if (flat == nullptr) return false;
  DisposeMovie(qt, flat);
  return true;
}

Movie OpenMovieAt(QT& qt, const std::string& path) {
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t ref = 0;
  if (OpenMovieFile(qt, &fileLocation, &ref, fsRdPerm) != noErr) return nullptr;
  Movie movie = nullptr;
  int16_t resId = 0;
  if (NewMovieFromFile(qt, &movie, ref, &resId, nullptr, newMovieActive, nullptr) != noErr) {
    movie = nullptr;
  }
  CloseMovieFile(qt, ref);
  return movie;
}

std::string ProbeEntry(const std::string& path, const std::string& entries,
                       const std::string& key) {
  ProgramResult r = Run({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                         "default=noprint_wrappers=1", path});
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    if (name == key || name == "TAG:" + key) return line.substr(eq + 1);
  }
  return "";
}

bool RunFfmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
  return Run(args).status == 0;
}

}  // namespace zelkqt::test
