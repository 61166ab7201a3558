// rotatefx: free rotation by any angle and the two mirror operations. One
// operation per file; the registration table is in rotatefx.cpp.
#pragma once

#include <cstdint>

#include "zelk/host_routines.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"

namespace rotatefx {

using zelk::HostObject;
using zelk::PackedFrame;
using zelk::RowOrder;

// `angle` in degrees, positive turns counter-clockwise on screen;
// `backColor` 0x00RRGGBB fills where no source pixel lands; `method` 1 is
// bilinear, anything else nearest-neighbour.
HostObject RotatePicture(HostObject src, double angle, uint32_t backColor, int32_t method,
                         HostObject progress);
HostObject FlipHorizontal(HostObject src, HostObject progress);
HostObject FlipVertical(HostObject src, HostObject progress);

}  // namespace rotatefx
