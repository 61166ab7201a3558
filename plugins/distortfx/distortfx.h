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
#include "zelk/packed_frame.h"

namespace distortfx {

using zelk::HostObject;
using zelk::PackedFrame;
using zelk::PixelLayout;

HostObject SurfaceWave(HostObject src, double waves, HostObject mask, HostObject progress);
HostObject Twirl(HostObject src, double angle, HostObject mask, HostObject progress);

inline constexpr double kPi = 3.141592653589793;
inline constexpr int32_t kBytesPerPixel = 4;

// Both effects hold their pictures in a PackedFrame made without a progress
// routine: the source is locked before the routine is fetched, and its depth
// checked after.

// Blue, green and red (and the fourth byte) of pixel x of a row.
inline const uint8_t* PixelAt(const uint8_t* row, int32_t x) { return row + x * kBytesPerPixel; }
inline uint8_t* PixelAt(uint8_t* row, int32_t x) { return row + x * kBytesPerPixel; }

using zelk::TruncatedIndex;

}  // namespace distortfx
