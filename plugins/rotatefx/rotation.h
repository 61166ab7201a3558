// The paths of RotatePicture once the source is locked and the angle
// reduced to 0 <= a < 360: the three right-angle turns and the general
// rotation. Each makes the result, writes it and hands it back, or returns
// nil with the frame left to release what it holds.
#pragma once

#include <cstdint>

#include "rotatefx.h"
#include "zelk/effect.h"
#include "zelk/picture.h"

namespace rotatefx {

// The rotations hand their result back before they unlock the source.
using zelk::EffectFrame;
inline constexpr auto kUnlockSourceLast = zelk::SourceUnlock::kAfterFinishing;

enum class RightAngle { k90, k180, k270 };

HostObject TurnByRightAngle(EffectFrame& frame, RightAngle turn);

enum class Sampling { kNearest, kBilinear };

// `a` in degrees, not a multiple of 90; `background` the pixel written
// where no source pixel lands (blue, green, red, fourth byte 0).
HostObject RotateByAngle(EffectFrame& frame, double a, const uint8_t (&background)[4],
                         Sampling sampling);

}  // namespace rotatefx
