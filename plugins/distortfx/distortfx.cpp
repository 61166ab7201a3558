// distortfx: the registration table, in registration order.
#include "distortfx.h"

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

// Offers the two effects to the host: ZELKPluginMain passes its resolver and kDistortfx, which
// refers to this method table, to EnterImagingDeliverable.
const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(
        &distortfx::SurfaceWave,
        "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) "
        "as Picture"),
    zelk::GlobalMethod(
        &distortfx::Twirl,
        "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as "
        "Picture"),
};

// There is no settings class, as both effects take their settings as plain arguments; both
// signatures name IProgressHandler, the interface registered here.
const zelk::ImagingDeliverable kDistortfx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = false,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kDistortfx);
}
