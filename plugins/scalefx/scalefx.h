// scalefx: resizing by area averaging and bilinear interpolation, and motion
// blur. One operation per file; the registration table is in scalefx.cpp.
//
// Every method returns a new picture of depth 24 or 32 (the source's), or nil.
// Only blue, green and red of a result pixel are written; at 32 bits the
// fourth byte stays as newPicture made it. A nil source gives nil.
//
// Every effect works in the source's storage rows; each result row is
// written to the memory row that shows at the same place on screen
// (zelk::RowOrder), so that a result shows the way its source does although
// new pictures are bottom-up and a source may be top-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelk/effect.h"

namespace scalefx {

using zelk::HostObject;
using zelk::PixelLayout;
using zelk::Progress;

HostObject MotionBlur(HostObject src, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, HostObject mask, HostObject progress);
HostObject BilinearScale(HostObject src, int32_t dstWidth, int32_t dstHeight, HostObject progress);
HostObject StretchHorizontal(HostObject src, int32_t dstWidth, HostObject progress);
HostObject StretchVertical(HostObject src, int32_t dstHeight, HostObject progress);

// Whether a locked source can be scaled: 24 or 32 bits (checked by the
// frame) and at least one pixel to sample in each direction.
inline bool HasPixels(const PixelLayout& layout) { return layout.width > 0 && layout.height > 0; }

// The area-averaging filter on one line: `n` source pixels `sourceStep` bytes
// apart into `m` result pixels `resultStep` bytes apart (n >= m >= 1). A row
// steps by the bytes per pixel, a column by the row stride (negative for a
// result column written from its last memory row up).
void AverageLine(const uint8_t* source, ptrdiff_t sourceStep, int32_t n, uint8_t* result,
                 ptrdiff_t resultStep, int32_t m);

// The same filter on `columns` neighbouring columns at once, walking rows:
// `n` source rows `sourceStride` bytes apart into `m` result rows
// `resultStep` bytes apart, each column giving the bytes AverageLine gives it.
void AverageColumns(const uint8_t* source, uint32_t sourceStride, int32_t n, uint8_t* result,
                    ptrdiff_t resultStep, int32_t m, int32_t bytesPerPixel, int32_t columns);

// The bilinear pass from a whole source into a whole result of the same
// depth; progress after every 20th result row, against the result height.
// Result rows are counted in the source's row order (zelk::RowOrder).
void BilinearPass(const PixelLayout& source, const uint8_t* sourceBits, const PixelLayout& result,
                  uint8_t* resultBits, const Progress& progress);

using zelk::TruncatedIndex;

}  // namespace scalefx
