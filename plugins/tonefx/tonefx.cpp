// tonefx: the registration table, in registration order.
#include "tonefx.h"

#include "zelk/declared.h"
#include "zelk/registration.h"

namespace {

// Each entry pairs the address of a tonefx function with the declaration text the host reads, and
// the kTonefx record carries the whole table to zelk from the plugin's entry point. A text and its
// function have to agree in the number, order and type of parameters: Integer stands against
// int32_t, Double against double, and Picture, Point and IProgressHandler against HostObject.
// Nothing in this table compares the two, so a signature change in tonefx.h needs the same change
// here.
const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(
        &tonefx::InvertPicture,
        "InvertPicture(p as Picture,mask as Picture,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(
        &tonefx::GrayScale,
        "GrayScale(src as Picture,grayscaleTypeValue as Integer,mask as Picture,progress as "
        "IProgressHandler) as Picture"),
    zelk::GlobalMethod(&tonefx::Brightness,
                       "Brightness(src as Picture,Value as Integer,mask as Picture,progress as "
                       "IProgressHandler) as "
                       "Picture"),
    zelk::GlobalMethod(
        &tonefx::Contrast,
        "Contrast(src as Picture,Value as Integer,mask as Picture,progress as IProgressHandler) as "
        "Picture"),
    zelk::GlobalMethod(
        &tonefx::ColorFilter,
        "ColorFilter(src as Picture,red as Integer,green as Integer, blue as Integer,mask as "
        "Picture,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(&tonefx::Blend,
                       "Blend(src as Picture,fillPicture as Picture,opacity as Double,fillMask as "
                       "Picture,location "
                       "as Point,size as Point,progress as IProgressHandler) as Picture"),
    zelk::GlobalMethod(
        &tonefx::Sepia,
        "Sepia(source as Picture,value as Integer,mask as Picture,progress as IProgressHandler) as "
        "Picture"),
    zelk::GlobalMethod(&tonefx::EnsurePictureBits,
                       "EnsurePictureBits(src as Picture,depth as Integer) as Picture"),
    zelk::GlobalMethod(&tonefx::EnsurePictureCompatible,
                       "EnsurePictureCompatible(src as Picture) as Picture"),
};

// Designated initialisers have to follow the order in which the members are declared. The gate
// member is not named, so it keeps its default.
const zelk::ImagingDeliverable kTonefx = {
    .lowestHostVersion = 4.0,
    .registersProgressInterface = true,
    .readsGeometry = true,
    .settingsClass = nullptr,
    .methods = kMethods,
};

}  // namespace

// Runs no picture code; it only passes on the resolver and the record.
ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kTonefx);
}
