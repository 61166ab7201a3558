// QTSampleDescriptionXKT and its seven subclasses, which share its instance
// data. Their accessors answer nothing until the sample descriptions are
// read into them.
#include "not_built.h"

namespace movieinspect {
namespace {

using zelk::DirectProperty;
using zelk::PropertyDefinition;

constexpr uint32_t kCodecTypeField = 0;

// Host code may assign the direct CodecType; the field then holds a reference.
void Destructor(HostObject self) {
  ReleaseStringField(self, ClassId::kSampleDescription, kCodecTypeField);
}

template <class T>
PropertyDefinition P(const char* name, zelk::declared::Exactly<zelk::declared::TypeName<T>> type) {
  return PropertyNotBuilt<T>(name, type);
}

}  // namespace

ClassMembers SampleDescriptionMembers(ClassId id) {
  static const PropertyDefinition base[] = {DirectProperty("CodecType", "String", kCodecTypeField)};
  static const PropertyDefinition video[] = {
      P<HostString>("CodecVendor", "String"),
      P<int32_t>("TemporalQuality", "Integer"),
      P<int32_t>("SpatialQuality", "Integer"),
      P<int32_t>("Width", "Integer"),
      P<int32_t>("Height", "Integer"),
      P<int32_t>("Size", "Integer"),
      P<int32_t>("FrameCount", "Integer"),
      P<HostString>("CodecName", "String"),
      P<int32_t>("Depth", "Integer"),
      P<double>("HorizontalResolution", "Double"),
      P<double>("VerticalResolution", "Double"),
  };
  static const PropertyDefinition sound[] = {
      P<HostString>("CodecVendor", "String"),
      P<int32_t>("ChannelCount", "Integer"),
      P<int32_t>("SampleSize", "Integer"),
      P<double>("SampleRate", "Double"),
  };
  static const PropertyDefinition sprite[] = {P<HostString>("DecompressorType", "String")};
  static const PropertyDefinition threeDee[] = {P<HostString>("RendererType", "String"),
                                                P<HostString>("DecompressorType", "String")};
  static const PropertyDefinition flash[] = {P<HostString>("DecompressorType", "String")};
  static const PropertyDefinition text[] = {
      P<HostString>("DefaultFontName", "String"),
      P<int32_t>("DisplayFlags", "Integer"),
      P<int32_t>("TextJustification", "Integer"),
      P<uint32_t>("BackgroundColor", "Color"),
      P<int32_t>("Left", "Integer"),
      P<int32_t>("Top", "Integer"),
      P<int32_t>("Width", "Integer"),
      P<int32_t>("Height", "Integer"),
      P<int32_t>("TextHeight", "Integer"),
      P<int32_t>("TextAscent", "Integer"),
      P<int32_t>("TextFontID", "Integer"),
      P<int32_t>("TextSize", "Integer"),
      P<uint32_t>("TextColor", "Color"),
      P<int32_t>("TextFace", "Integer"),
      P<bool>("Bold", "Boolean"),
      P<bool>("Italic", "Boolean"),
      P<bool>("Underline", "Boolean"),
      P<bool>("Outline", "Boolean"),
      P<bool>("Shadow", "Boolean"),
      P<bool>("Condense", "Boolean"),
      P<bool>("Extend", "Boolean"),
  };
  switch (id) {
    case ClassId::kSampleDescription:
      return {base, {}, nullptr, &Destructor};
    case ClassId::kVideoSampleDescription:
      return {.properties = video};
    case ClassId::kSoundSampleDescription:
      return {.properties = sound};
    case ClassId::kSpriteSampleDescription:
      return {.properties = sprite};
    case ClassId::kThreeDeeSampleDescription:
      return {.properties = threeDee};
    case ClassId::kFlashSampleDescription:
      return {.properties = flash};
    case ClassId::kTextSampleDescription:
      return {.properties = text};
    default:
      return {};  // the music description has no members of its own
  }
}

}  // namespace movieinspect
