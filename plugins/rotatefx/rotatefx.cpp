// rotatefx: the registration table, in registration order.
#include "rotatefx.h"

#include "zelk/registration.h"

namespace {

using zelk::RoutineOf;

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&rotatefx::RotatePicture), nullptr,
     "RotatePicture(src as Picture,angle as Double,backColor as Color,method as Integer,progress "
     "as IProgressHandler) as Picture",
     0},
    {RoutineOf(&rotatefx::FlipHorizontal), nullptr,
     "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture", 0},
    {RoutineOf(&rotatefx::FlipVertical), nullptr,
     "FlipVertical(src as Picture,progress as IProgressHandler) as Picture", 0},
};

const zelk::ImagingDeliverable kRotatefx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = false,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kRotatefx);
}
