// rotatefx: the registration table, in registration order.
#include "rotatefx.h"

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

// Each text lists its function's parameters in C++ order, with HostObject written as Picture or
// IProgressHandler, so a signature changed in rotatefx.h must be changed here too.
const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(&rotatefx::RotatePicture,
                       "RotatePicture(src as Picture,angle as Double,backColor as Color,method as "
                       "Integer,progress "
                       "as IProgressHandler) as Picture"),
    zelk::GlobalMethod(&rotatefx::FlipHorizontal,
                       "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(&rotatefx::FlipVertical,
                       "FlipVertical(src as Picture,progress as IProgressHandler) as Picture"),
};

// The progress interface is registered because every declaration in kMethods names
// IProgressHandler as a parameter type.
const zelk::ImagingDeliverable kRotatefx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = false,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

// Passes the host's resolver on with the constant table, and does no other work of its own.
ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kRotatefx);
}
