// tonefx: per-pixel tone and colour operations, blending and picture
// normalisation. One operation per file; the registration table is in
// tonefx.cpp.
#pragma once

#include <cstdint>

#include "zelk/host_routines.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"

namespace tonefx {

using zelk::HostObject;
using zelk::PackedFrame;
using zelk::RowOrder;

// These functions share one shape: host objects and plain numbers go in, and one host object comes
// back, with the parameters in the order of the declaration texts in the registration table.
// Changing a type or an order here without changing that text would make the two disagree.
HostObject InvertPicture(HostObject p, HostObject mask, HostObject progress);
HostObject GrayScale(HostObject src, int32_t grayscaleTypeValue, HostObject mask,
                     HostObject progress);
HostObject Brightness(HostObject src, int32_t value, HostObject mask, HostObject progress);
HostObject Contrast(HostObject src, int32_t value, HostObject mask, HostObject progress);
HostObject ColorFilter(HostObject src, int32_t red, int32_t green, int32_t blue, HostObject mask,
                       HostObject progress);
HostObject Blend(HostObject src, HostObject fillPicture, double opacity, HostObject fillMask,
                 HostObject location, HostObject size, HostObject progress);
// Values outside 10..55 give nullptr before source is examined: 9 and 56 are refused, 10 and 55
// are not.
HostObject Sepia(HostObject source, int32_t value, HostObject mask, HostObject progress);
HostObject EnsurePictureBits(HostObject src, int32_t depth);
HostObject EnsurePictureCompatible(HostObject src);

}  // namespace tonefx
