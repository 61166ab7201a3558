// The Point and Rect value classes: their records and instance data.
#pragma once

#include <cstdint>

#include "zelk/host_routines.h"
#include "zelk/records.h"
#include "zelk/wrapping.h"

namespace geomtypes {

using zelk::HostObject;

struct PointData {
  int32_t x, y;
};
struct RectData {
  int32_t left, top, right, bottom;
};
static_assert(sizeof(PointData) == 8);
static_assert(sizeof(RectData) == 16);

extern zelk::ClassDefinition gPointClass;
extern zelk::ClassDefinition gRectClass;

// The fields of an object of each class, at the offset the host wrote into
// the class record when it was registered.
PointData& PointOf(HostObject object);
RectData& RectOf(HostObject object);

using zelk::WrapAdd;
using zelk::WrapSub;

}  // namespace geomtypes
