// QTTimeCodeXKT: a time code, its definition and its source name.
#include "not_built.h"

namespace movieinspect {
namespace {

using zelk::DirectProperty;
using zelk::PropertyDefinition;

constexpr uint32_t kFrameNumberField = 0;
constexpr uint32_t kSourceNameField = 24;

void Constructor(HostObject) {}
void Destructor(HostObject self) { ReleaseStringField(self, ClassId::kTimeCode, kSourceNameField); }

}  // namespace

ClassMembers TimeCodeMembers() {
  static const PropertyDefinition properties[] = {
      PropertyNotBuilt<bool>("UseTimeCode", "Boolean"),
      PropertyNotBuilt<bool>("DropFrames", "Boolean"),
      PropertyNotBuilt<bool>("IsNeg", "Boolean"),
      PropertyNotBuilt<bool>("Use24Hours", "Boolean"),
      PropertyNotBuilt<int32_t>("NumberOfFrames", "Integer"),
      PropertyNotBuilt<int32_t>("Flags", "Integer"),
      PropertyNotBuilt<int32_t>("TimeScale", "Integer"),
      PropertyNotBuilt<int32_t>("FrameDuration", "Integer"),
      PropertyNotBuilt<int32_t>("Counter", "Integer"),
      PropertyNotBuilt<int32_t>("Hours", "Integer"),
      PropertyNotBuilt<int32_t>("Minutes", "Integer"),
      PropertyNotBuilt<int32_t>("Seconds", "Integer"),
      PropertyNotBuilt<int32_t>("Frames", "Integer"),
      DirectProperty("SourceName", "String", kSourceNameField),
      DirectProperty("FrameNumber", "Integer", kFrameNumberField),
  };
  static const zelk::MethodDefinition methods[] = {
      zelk::ClassMethod(&Destructor, "Close"),
  };
  return {properties, methods, &Constructor, &Destructor};
}

}  // namespace movieinspect
