// distortfx: effects that move pixels around a picture's centre. One
// operation per file; the registration table is in distortfx.cpp.
//
// Both effects take packed 32-bit pictures only (the plain lock), an optional
// 1-bit mask at least as large as the source and a progress handler, and
// return a new 32-bit picture or nil. A nil source gives nil. A mask that
// cannot be used leaves the result as newPicture made it, with no row
// progress; a clear mask bit copies the source pixel.
//
// Both work in the source's storage rows (mask rows pair with them); each
// result row is written to the memory row that shows at the same place on
// screen (zelk::RowOrder), so that a result shows the way its source does.
#pragma once

#include <cstdint>

#include "zelk/effect.h"

namespace distortfx {

using zelk::HostObject;
using zelk::PixelLayout;
using zelk::Progress;

HostObject SurfaceWave(HostObject src, double waves, HostObject mask, HostObject progress);
HostObject Twirl(HostObject src, double angle, HostObject mask, HostObject progress);

inline constexpr double kPi = 3.141592653589793;
inline constexpr int32_t kBytesPerPixel = 4;

// A packed picture held with the plain lock.
struct PackedPicture {
  HostObject picture = nullptr;
  zelk::PictureDescription description{};
  const BITMAPINFOHEADER* header = nullptr;
  PixelLayout layout;
  uint8_t* bits = nullptr;  // memory row 0

  uint8_t* Row(int32_t y) const { return layout.Row(bits, y); }
};

// The source and result of a distortion. Every early return releases, in
// reverse order, what was taken: the result's lock and reference, then the
// source's lock.
class DistortionFrame {
 public:
  DistortionFrame() = default;
  ~DistortionFrame();
  DistortionFrame(const DistortionFrame&) = delete;
  DistortionFrame& operator=(const DistortionFrame&) = delete;

  // The plain lock of the source; false, with the description released,
  // when its pixels are no packed bitmap that can be reached.
  bool LockSource(HostObject source);
  // Whether the locked source is a 32-bit bitmap whose rows fit its stride.
  bool SourceIs32Bits() const;
  // newPicture(W, H, 32) with the plain lock; false (nothing new held) when
  // the host cannot make or lock it.
  bool MakeResult();
  // Unlocks the source, then finishes the result with `total` for the last report.
  HostObject Finish(int32_t total, const Progress& progress);

  const PackedPicture& source() const { return source_; }
  const PackedPicture& result() const { return result_; }

 private:
  PackedPicture source_;
  PackedPicture result_;
  bool sourceLocked_ = false;
  bool resultLocked_ = false;
};

// Blue, green and red (and the fourth byte) of pixel x of a row.
inline const uint8_t* PixelAt(const uint8_t* row, int32_t x) { return row + x * kBytesPerPixel; }
inline uint8_t* PixelAt(uint8_t* row, int32_t x) { return row + x * kBytesPerPixel; }

using zelk::TruncatedIndex;

}  // namespace distortfx
