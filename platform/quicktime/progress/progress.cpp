/*
 * Turns work counts into percentages for one process-wide sink, which a report picks up once, when
 * it is constructed.
 */
#include "progress/progress.h"

namespace zelkqt::standin {
namespace {

ZelkQTProgressSink& Sink() {
  static ZelkQTProgressSink sink = nullptr;
  return sink;
}

}  // namespace

void SetProgressSink(ZelkQTProgressSink sink) { Sink() = sink; }

ProgressReport::ProgressReport(const MovieState& movie, const char* operation)
    : sink_(movie.progressProc == kDefaultProgressProc ? Sink() : nullptr), operation_(operation) {
  Report(0);
}

void ProgressReport::Update(uint64_t done, uint64_t total) {
  // 50 of 200 gives 24, and even 200 of 200 gives only 99.
  if (total > 0 && done <= total) Report(int(done * 99 / total));  // 100 only when finished
}

// Each percent is reported once, in rising order.
void ProgressReport::Report(int percent) {
  // `last_` starts at -1, so the constructor's 0 gets through.
  if (sink_ == nullptr || percent <= last_) return;
  last_ = percent;
  sink_(operation_, percent);
}

}  // namespace zelkqt::standin
