// RotatePicture: checks, the angle brought into 0 <= a < 360 in the source's
// storage coordinates, and the choice of path.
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

HostObject RotatePicture(HostObject src, double angle, uint32_t backColor, int32_t method,
                         HostObject progress) {
  if (src == nullptr) return nullptr;
  EffectFrame frame(zelk::FetchProgressRoutine(progress));
  if (!frame.LockSource(src, {32})) return nullptr;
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
