// scalefx: the registration table, in registration order.
#include "scalefx.h"

#include "zelk/registration.h"

namespace {

using zelk::RoutineOf;

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&scalefx::MotionBlur), nullptr,
     "MotionBlur(src as Picture,repetitions as Integer,angle as Double,distance as "
     "Integer,blurType as Integer,mask as Picture,progress as IProgressHandler) as Picture",
     0},
    {RoutineOf(&scalefx::BilinearScale), nullptr,
     "BilinearScale(src as Picture,dstWidth as Integer,dstHeight as Integer,progress as "
     "IProgressHandler) as Picture",
     0},
    {RoutineOf(&scalefx::StretchHorizontal), nullptr,
     "StretchHorizontal(src as Picture,dstWidth as Integer,progress as IProgressHandler) as "
     "Picture",
     0},
    {RoutineOf(&scalefx::StretchVertical), nullptr,
     "StretchVertical(src as Picture,dstHeight as Integer,progress as IProgressHandler) as "
     "Picture",
     0},
};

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
