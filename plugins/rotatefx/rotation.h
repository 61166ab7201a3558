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

// The source and result of a rotation, both held with the full lock. Unlike
// zelk::EffectFrame it hands the result back before it unlocks the source.
// Every early return releases, through the destructor, what is held.
class RotationFrame {
 public:
  explicit RotationFrame(const zelk::Progress& progress) : progress_(progress) {}
  ~RotationFrame();
  RotationFrame(const RotationFrame&) = delete;
  RotationFrame& operator=(const RotationFrame&) = delete;

  // Locks the source; false when it cannot be reached or is not 32 bits deep.
  bool LockSource(HostObject source);
  // newPicture(width, height, 32), locked; false (and nothing new held) when
  // the host cannot make or lock it, or makes it other than asked.
  bool MakeResult(int32_t width, int32_t height);
  // Finishes the result with `total` for the last report, then unlocks the source.
  HostObject Finish(int32_t total);

  const zelk::PixelLayout& sourceLayout() const { return sourceLayout_; }
  const zelk::PixelLayout& resultLayout() const { return resultLayout_; }
  const uint8_t* sourceBits() const { return source_.bits; }
  uint8_t* resultBits() const { return result_.bits; }
  const zelk::Progress& progress() const { return progress_; }

 private:
  zelk::Progress progress_;
  zelk::LockedPicture source_;
  zelk::LockedPicture result_;
  zelk::PixelLayout sourceLayout_;
  zelk::PixelLayout resultLayout_;
  bool sourceLocked_ = false;
  bool resultLocked_ = false;
};

enum class RightAngle { k90, k180, k270 };

HostObject TurnByRightAngle(RotationFrame& frame, RightAngle turn);

enum class Sampling { kNearest, kBilinear };

// `a` in degrees, not a multiple of 90; `background` the pixel written
// where no source pixel lands (blue, green, red, fourth byte 0).
HostObject RotateByAngle(RotationFrame& frame, double a, const uint8_t (&background)[4],
                         Sampling sampling);

}  // namespace rotatefx
