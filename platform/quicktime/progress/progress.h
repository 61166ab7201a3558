// The progress of long operations on a movie (flattening, inserting and
// scaling segments) when its progress procedure is QuickTime's default
// dialog (SetMovieProgressProc with -1).
//
// This platform has no dialog: the reports go to the sink a host installs
// through the ZelkQTSetProgressSink control, as (operation, percent), 0 at
// the start, rising, and 100 once the operation succeeded. The sink runs
// inside the QuickTime call and must not call QuickTime itself. Movies with
// no procedure (0), or one of their own, report nothing.
#pragma once

#include <zelkqt/stand_in_control.h>

#include <cstdint>

#include "model.h"

namespace zelkqt::standin {

inline constexpr int32_t kDefaultProgressProc = -1;

void SetProgressSink(ZelkQTProgressSink sink);

// The reports of one operation on `movie`.
class ProgressReport {
 public:
  ProgressReport(const MovieState& movie, const char* operation);
  // `done` of `total` units of work (bytes, samples...).
  void Update(uint64_t done, uint64_t total);
  void Finish() { Report(100); }

 private:
  void Report(int percent);

  ZelkQTProgressSink sink_ = nullptr;
  const char* operation_;
  int last_ = -1;
};

}  // namespace zelkqt::standin
