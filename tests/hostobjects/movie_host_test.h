// A host with QuickTime where the movie plugins find it and the stand-in
// movie plugin loaded; at the end, besides the host's own audit, no
// QuickTime movie or movie file is left open.
#pragma once

#include <zelkqt/quicktime_library.h>
#include <zelkqt/stand_in_control.h>
#include <zelkwin32/control.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "zelk/simhost/movies.h"

namespace zelktest {

class MovieHostTest : public HostTest {
 protected:
  void SetUp() override { Start(); }

  void Start(HostOptions options = {}) {
    zelkwin32::ClearRegistry();
    zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
    StartHost(options);
    if (zelkqt::QuickTimeLibrary* qt = zelk::simhost::HostQuickTime(host())) {
      module_ = qt->module();
      movies_ = Count(zelkqt::kLiveMoviesExport);
      files_ = Count(zelkqt::kOpenFilesExport);
    }
    host().LoadPlugin(ZELK_MOVIE_PROBE);
  }

  void TearDown() override {
    StopHost();
    if (module_ != nullptr) {
      EXPECT_EQ(Count(zelkqt::kLiveMoviesExport), movies_) << "QuickTime movies left";
      EXPECT_EQ(Count(zelkqt::kOpenFilesExport), files_) << "movie files left open";
    }
  }

  Value Call(std::string_view method, std::vector<Value> arguments = {}) {
    return host().Call(method, std::move(arguments));
  }

  // QuickTime movies alive beyond those of the start.
  size_t NewMovies() const { return Count(zelkqt::kLiveMoviesExport) - movies_; }

 private:
  size_t Count(const char* control) const {
    auto count = reinterpret_cast<ZelkQTCountProc>(
        reinterpret_cast<void*>(GetProcAddress(module_, control)));
    return count != nullptr ? count() : 0;
  }

  HMODULE module_ = nullptr;
  size_t movies_ = 0;
  size_t files_ = 0;
};

inline bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace zelktest
