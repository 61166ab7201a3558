// distortfx: the registration table, in registration order.
#include "distortfx.h"

#include "zelk/registration.h"

namespace {

using zelk::RoutineOf;

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&distortfx::SurfaceWave), nullptr,
     "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as IProgressHandler) "
     "as Picture",
     0},
    {RoutineOf(&distortfx::Twirl), nullptr,
     "Twirl(src as Picture,angle as Double,mask as Picture,progress as IProgressHandler) as "
     "Picture",
     0},
};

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
