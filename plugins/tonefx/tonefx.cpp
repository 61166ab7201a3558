// tonefx: the registration table, in registration order.
#include <iterator>

#include "tonefx.h"
#include "zelk/registration.h"

namespace {

using zelk::RoutineOf;

const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&tonefx::InvertPicture), nullptr,
     "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture", 0},
    {RoutineOf(&tonefx::GrayScale), nullptr,
     "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as "
     "IProgressHandler) as Picture",
     0},
    {RoutineOf(&tonefx::Brightness), nullptr,
     "Brightness(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
     "Picture",
     0},
    {RoutineOf(&tonefx::Contrast), nullptr,
     "Contrast(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
     "Picture",
     0},
    {RoutineOf(&tonefx::ColorFilter), nullptr,
     "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer,mask as "
     "Picture,progress as IProgressHandler) as Picture",
     0},
    {RoutineOf(&tonefx::Blend), nullptr,
     "Blend(src as Picture,fillPicture as Picture,opacity as Double,fillMask as Picture,location "
     "as Point,size as Point,progress as IProgressHandler) as Picture",
     0},
    {RoutineOf(&tonefx::Sepia), nullptr,
     "Sepia(source as Picture,value as Integer,mask as Picture,progress as IProgressHandler) as "
     "Picture",
     0},
    {RoutineOf(&tonefx::EnsurePictureBits), nullptr,
     "EnsurePictureBits(src as Picture,depth as Integer) as Picture", 0},
    {RoutineOf(&tonefx::EnsurePictureCompatible), nullptr,
     "EnsurePictureCompatible(src as Picture) as Picture", 0},
};

const zelk::ImagingDeliverable kTonefx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = true,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kTonefx);
}
