// scalefx: the registration table, in registration order.
#include "scalefx.h"

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

// Binds each effect function to the signature text it is registered under and hands the whole
// table over from the plugin entry point. Each text lists its parameters in the C++ function's
// order, with Integer for int32_t, Double for double and object types for HostObject, so a changed
// parameter must be changed in both places.
const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(
        &scalefx::MotionBlur,
        "MotionBlur(src as Picture,repetitions as Integer,angle as Double,distance as "
        "Integer,blurType as Integer,mask as Picture,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(
        &scalefx::BilinearScale,
        "BilinearScale(src as Picture,dstWidth as Integer,dstHeight as Integer,progress as "
        "IProgressHandler) as Picture"),
    zelk::GlobalMethod(
        &scalefx::StretchHorizontal,
        "StretchHorizontal(src as Picture,dstWidth as Integer,progress as IProgressHandler) as "
        "Picture"),
    zelk::GlobalMethod(
        &scalefx::StretchVertical,
        "StretchVertical(src as Picture,dstHeight as Integer,progress as IProgressHandler) as "
        "Picture"),
};

// Progress is registered because every signature above takes an IProgressHandler; none takes a
// point or size object.
const zelk::ImagingDeliverable kScalefx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = false,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kScalefx);
}
