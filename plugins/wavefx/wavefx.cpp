// wavefx: the registration table, in registration order. Hosts older than
// 5.5 get nothing, and the progress interface is never registered.
#include "wavefx.h"

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(
        &wavefx::Wave,
        "Wave(src as Picture,waves as Double,backColor as Color,mask as Picture,progress as "
        "IProgressHandler) as Picture"),
    zelk::GlobalMethod(
        &wavefx::Pixelate,
        "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor as "
        "Color,mask as Picture,progress as IProgressHandler) as Picture"),
};

const zelk::ImagingDeliverable kWavefx = {
    .lowestHostVersion = 5.5,
    .registersProgressInterface = false,
    .readsGeometry = false,
    .settingsClass = nullptr,
    .methods = kMethods,
    .gate = zelk::VersionGate::kReturnUnlessLowest,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kWavefx);
}
