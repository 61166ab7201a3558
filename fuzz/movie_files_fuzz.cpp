// Movie files as the QuickTime stand-in opens, reads and flattens them,
// through its public calls only: any bytes give a movie or a status, the
// movie's tracks, samples and user data read back, and a flatten either
// writes a file or fails, leaving no QuickTime object behind.
#include <unistd.h>
#include <zelkqt/quicktime_calls.h>
#include <zelkqt/quicktime_library.h>
#include <zelkwin32/control.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace zelkqt;

// One folder per fuzzing process for the input file and the flattened copy.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/zelk-movie-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name);
  }();
  return folder;
}

QuickTimeLibrary& Library() {
  static QuickTimeLibrary* qt = [] {
    zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
    auto* library = new QuickTimeLibrary;
    if (!library->Bind()) std::abort();
    return library;
  }();
  return *qt;
}

void ReadTrack(QT& qt, Track track) {
  Media media = GetTrackMedia(qt, track);
  if (media == nullptr) return;
  Handle description = NewHandle(qt, 0);
  const int32_t descriptions = GetMediaSampleDescriptionCount(qt, media);
  for (int32_t i = 1; i <= descriptions && i <= 4; ++i)
    GetMediaSampleDescription(qt, media, i, description);
  Handle sample = NewHandle(qt, 0);
  TimeValue time = 0;
  for (int i = 0; i < 8; ++i) {  // the first samples, one call each
    int32_t size = 0, index = 0, count = 0;
    TimeValue sampleTime = 0, duration = 0;
    int16_t flags = 0;
    if (GetMediaSample(qt, media, sample, 1 << 20, &size, time, &sampleTime, &duration, description,
                       &index, 1, &count, &flags) != noErr ||
        duration <= 0)
      break;
    time = sampleTime + duration;
  }
  DisposeHandle(qt, sample);
  DisposeHandle(qt, description);
}

void ReadUserData(QT& qt, UserData data) {
  if (data == nullptr) return;
  Handle item = NewHandle(qt, 0);
  OSType type = 0;
  for (int i = 0; i < 16 && (type = GetNextUserDataType(qt, data, type)) != 0; ++i)
    GetUserData(qt, data, item, type, 1);
  DisposeHandle(qt, item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QT& qt = Library();
  const std::string input = Folder() + "/input.mov", flat = Folder() + "/flat.mov";
  if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    std::abort();
  }
  FSSpec location{};
  int16_t ref = 0;
  if (NativePathNameToFSSpec(qt, input.c_str(), &location, 0) != noErr ||
      OpenMovieFile(qt, &location, &ref, fsRdPerm) != noErr)
    return 0;
  Movie movie = nullptr;
  int16_t resourceId = 0;
  const OSErr opened =
      NewMovieFromFile(qt, &movie, ref, &resourceId, nullptr, newMovieActive, nullptr);
  CloseMovieFile(qt, ref);
  if (opened != noErr || movie == nullptr) return 0;

  (void)GetMovieDuration(qt, movie);
  ReadUserData(qt, GetMovieUserData(qt, movie));
  const int32_t tracks = GetMovieTrackCount(qt, movie);
  for (int32_t i = 1; i <= tracks && i <= 8; ++i) ReadTrack(qt, GetMovieIndTrack(qt, movie, i));

  FSSpec flatSpec{};
  if (NativePathNameToFSSpec(qt, flat.c_str(), &flatSpec, 0) == noErr) {
    if (Movie copy = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &flatSpec,
                                      FourCC("TVOD"), 0, createMovieFileDeleteCurFile))
      DisposeMovie(qt, copy);
  }
  DisposeMovie(qt, movie);
  return 0;
}
