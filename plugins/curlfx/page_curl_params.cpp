// PageCurlParams: constructor, destructor and the six write-only setters.
#include "page_curl_params.h"

#include <cstring>

#include "zelk/declared.h"

namespace curlfx {
namespace {

// Keeps the settings of a page curl in the instance data inside each host object: Construct fills
// it, each setter overwrites one field, and Destroy gives back the references it holds. Every
// access goes through DataOf, which adds the class record's instanceDataOffset to the object's
// address, so the class must be registered before any of these routines runs. ParamsOf hands the
// same data to other code, read-only.
PageCurlParamsData& DataOf(HostObject object) {
  return *reinterpret_cast<PageCurlParamsData*>(static_cast<char*>(object) +
                                                gPageCurlParamsClass.instanceDataOffset);
}

// A host Color (0x00RRGGBB) as blue, green, red and a fourth byte of 0.
void StoreColour(uint8_t (&bytes)[4], uint32_t colour) {
  // For example, 0x00102030 is stored as 0x30, 0x20, 0x10, 0; the top byte of the colour is
  // dropped.
  bytes[0] = colour & 0xFF;
  bytes[1] = (colour >> 8) & 0xFF;
  bytes[2] = (colour >> 16) & 0xFF;
  bytes[3] = 0;
}

void Construct(HostObject self, double opacity, uint8_t horizontal, HostObject selection,
               HostObject progress) {
  PageCurlParamsData& d = DataOf(self);
  d.opacity = opacity;
  d.horizontal = horizontal;
  d.selection = selection;
  d.progress = progress;
  // Both pointers are kept after this call returns, so the object takes its own reference to each;
  // Destroy releases them.
  zelk::host::ZELKLockObject(selection);
  zelk::host::ZELKLockObject(progress);
  d.shadingLightness = 0.3;
  // White by default, with 255 in the fourth byte as well, whereas StoreColour writes 0 there.
  std::memset(d.curlColor, 255, sizeof d.curlColor);
  std::memset(d.backColor, 255, sizeof d.backColor);
  d.useOriginalBackground = 0;
  // Must be set here: the first SetBackgroundPicture, or Destroy if none came, passes this field
  // to ZELKUnlockObject.
  d.backgroundPicture = nullptr;
  d.automaticShading = 1;
}

void Destroy(HostObject self) {
  PageCurlParamsData& d = DataOf(self);
  // These balance the two locks in Construct and the one the last SetBackgroundPicture took.
  zelk::host::ZELKUnlockObject(d.selection);
  zelk::host::ZELKUnlockObject(d.progress);
  zelk::host::ZELKUnlockObject(d.backgroundPicture);
}

void SetCurlColor(HostObject self, int32_t /*param*/, uint32_t colour) {
  StoreColour(DataOf(self).curlColor, colour);
}

void SetBackColor(HostObject self, int32_t /*param*/, uint32_t colour) {
  StoreColour(DataOf(self).backColor, colour);
}

void SetUseOriginalBackground(HostObject self, int32_t /*param*/, uint8_t value) {
  DataOf(self).useOriginalBackground = value;
}

// The new picture is taken before the old one is dropped, so that setting
// the same picture again keeps it alive.
void SetBackgroundPicture(HostObject self, int32_t /*param*/, HostObject picture) {
  PageCurlParamsData& d = DataOf(self);
  zelk::host::ZELKLockObject(picture);
  zelk::host::ZELKUnlockObject(d.backgroundPicture);
  d.backgroundPicture = picture;
}

void SetAutomaticCurlBackShading(HostObject self, int32_t /*param*/, uint8_t value) {
  DataOf(self).automaticShading = value;
}

void SetCurlBackShadingLightness(HostObject self, int32_t /*param*/, double value) {
  // Clamped to the range 0 to 1: -0.5 is stored as 0, 1.7 as 1, and 0.3 unchanged.
  DataOf(self).shadingLightness = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

using zelk::WriteOnlyProperty;

// Write-only: getter 0, a setter routine, param 0.
const zelk::PropertyDefinition kProperties[] = {
    WriteOnlyProperty("CurlColor", "Color", &SetCurlColor),
    WriteOnlyProperty("BackColor", "Color", &SetBackColor),
    WriteOnlyProperty("UseOriginalBackground", "Boolean", &SetUseOriginalBackground),
    WriteOnlyProperty("BackgroundPicture", "Picture", &SetBackgroundPicture),
    WriteOnlyProperty("AutomaticCurlBackShading", "Boolean", &SetAutomaticCurlBackShading),
    WriteOnlyProperty("CurlBackShadingLightness", "Double", &SetCurlBackShadingLightness),
};

const zelk::MethodDefinition kMethods[] = {
    zelk::ClassMethod(
        &Construct,
        "PageCurlParams(opacity as Double,horizontal as Boolean,selection as Rect,progress as "
        "IProgressHandler)"),
};

}  // namespace

zelk::ClassDefinition gPageCurlParamsClass = zelk::ClassRecord8({
    .name = "PageCurlParams",
    .instanceDataSize = sizeof(PageCurlParamsData),
    .destructor = &Destroy,
    .properties = kProperties,
    .methods = kMethods,
});

// The reference points into the object itself, so it shows later setter calls and must not be used
// once the object is gone.
const PageCurlParamsData& ParamsOf(HostObject object) { return DataOf(object); }

}  // namespace curlfx
