// PageCurlParams: the settings of a page curl, held by a host object whose
// properties are write-only. PageCurl reads them from the instance data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelk/host_routines.h"
#include "zelk/records.h"

namespace curlfx {

using zelk::HostObject;

// Instance data, in this order. Packed to 4 so that both targets lay it out
// alike and a host that places it 28 bytes into an object reads no
// misaligned double.
#pragma pack(push, 4)
struct PageCurlParamsData {
  double opacity;                 // of the curl's back; not validated
  uint8_t horizontal;             // exactly 1: horizontal mode, else vertical
  HostObject selection;           // Rect or nil; one reference held
  HostObject progress;            // IProgressHandler or nil; one reference held
  uint8_t curlColor[4];           // blue, green, red, fourth byte
  uint8_t backColor[4];           // blue, green, red, fourth byte
  uint8_t useOriginalBackground;  // nonzero: the lifted-away area keeps the source
  HostObject backgroundPicture;   // Picture or nil; one reference held
  uint8_t automaticShading;       // nonzero: the bending page reaches black at the fold
  double shadingLightness;        // 0 to 1: lower bound of the shading scale otherwise
};
#pragma pack(pop)
static_assert(offsetof(PageCurlParamsData, horizontal) == 8);
static_assert(offsetof(PageCurlParamsData, selection) == 12);
static_assert(offsetof(PageCurlParamsData, progress) == 16);
static_assert(offsetof(PageCurlParamsData, curlColor) == 20);
static_assert(offsetof(PageCurlParamsData, backColor) == 24);
static_assert(offsetof(PageCurlParamsData, useOriginalBackground) == 28);
static_assert(offsetof(PageCurlParamsData, backgroundPicture) == 32);
static_assert(offsetof(PageCurlParamsData, automaticShading) == 36);
static_assert(offsetof(PageCurlParamsData, shadingLightness) == 40);
static_assert(sizeof(PageCurlParamsData) == 48);

extern zelk::ClassDefinition gPageCurlParamsClass;

// The settings of a PageCurlParams object, at the offset the host wrote into
// the class record when it was registered.
const PageCurlParamsData& ParamsOf(HostObject object);

}  // namespace curlfx
