// RotatePicture: checks, the angle brought into 0 <= a < 360 in the source's
// storage coordinates, and the choice of path; the frame the paths share.
#include <cmath>
#include <optional>

#include "rotatefx.h"
#include "rotation.h"

namespace rotatefx {
namespace {

// Beyond this magnitude a remainder replaces most of the whole turns, so
// that no angle needs more than a thousand steps (and one too large for
// 360 to change it still ends).
constexpr double kStepwiseLimitDegrees = 360.0 * 1024;

// Whole turns of 360 removed as the steps "subtract while >= 360, add while
// < 0" remove them; nothing for an angle that is not a finite number.
std::optional<double> ReduceAngle(double a) {
  if (!std::isfinite(a)) return std::nullopt;
  if (std::fabs(a) > kStepwiseLimitDegrees) a = std::fmod(a, 360.0);
  while (a >= 360.0) a -= 360.0;
  while (a < 0.0) a += 360.0;
  return a;
}

}  // namespace

RotationFrame::~RotationFrame() {
  // Only failure paths get here with anything held.
  if (resultLocked_) {
    zelk::UnlockPicture(result_);
    zelk::host::ZELKUnlockObject(result_.picture);
  }
  if (sourceLocked_) zelk::UnlockPicture(source_);
}

bool RotationFrame::LockSource(HostObject source) {
  if (!zelk::LockPicture(source, source_)) return false;
  sourceLocked_ = true;
  sourceLayout_ = zelk::LayoutOf(source_);
  return sourceLayout_.depth == 32 && sourceLayout_.RowsFit();
}

bool RotationFrame::MakeResult(int32_t width, int32_t height) {
  HostObject picture = zelk::host::newPicture(width, height, 32);
  if (picture == nullptr) return false;
  if (!zelk::LockPicture(picture, result_)) {
    zelk::host::ZELKUnlockObject(picture);
    return false;
  }
  resultLocked_ = true;
  resultLayout_ = zelk::LayoutOf(result_);
  // A result laid out otherwise than asked would be written past its rows.
  return resultLayout_.RowsFit() && LaidOutAs(resultLayout_, width, height, 32);
}

HostObject RotationFrame::Finish(int32_t total) {
  resultLocked_ = false;
  HostObject finished = zelk::FinishEffect(result_, total, progress_);
  zelk::UnlockPicture(source_);
  sourceLocked_ = false;
  return finished;
}

HostObject RotatePicture(HostObject src, double angle, uint32_t backColor, int32_t method,
                         HostObject progress) {
  if (src == nullptr) return nullptr;
  RotationFrame frame(zelk::FetchProgressRoutine(progress));
  if (!frame.LockSource(src)) return nullptr;
  // Storage rows run downwards in a top-down picture: the opposite turn in
  // storage coordinates is the same turn on screen.
  if (!frame.sourceLayout().bottomUp) angle = -angle;
  const std::optional<double> a = ReduceAngle(angle);
  if (!a) return nullptr;
  if (*a == 0.0 || *a == 360.0) {
    zelk::host::ZELKLockObject(src);
    return src;  // the frame unlocks the source; no progress is reported
  }
  if (*a == 90.0) return TurnByRightAngle(frame, RightAngle::k90);
  if (*a == 180.0) return TurnByRightAngle(frame, RightAngle::k180);
  if (*a == 270.0) return TurnByRightAngle(frame, RightAngle::k270);
  const uint8_t background[4] = {static_cast<uint8_t>(backColor),
                                 static_cast<uint8_t>(backColor >> 8),
                                 static_cast<uint8_t>(backColor >> 16), 0};
  return RotateByAngle(frame, *a, background,
                       method == 1 ? Sampling::kBilinear : Sampling::kNearest);
}

}  // namespace rotatefx
