// A stand-in effect plugin: the imaging entry sequence with a table chosen
// at compile time, and methods that report the entry-time choices.
#include "zelk/host_routines.h"
#include "zelk/registration.h"

namespace {

int32_t GeometryOffset() { return zelk::GeometryDataOffset(); }
bool FinishesInPlace() {
  return zelk::ChosenFinishingVariant() == zelk::FinishingVariant::kInPlace;
}
int32_t Twice(int32_t value) { return value * 2; }
// Exercises each kind of argument a declaration can carry.
bool Exchange(int32_t* a, double* b, bool negate) {
  const double oldA = *a;
  *a = static_cast<int32_t>(*b);
  *b = negate ? -oldA : oldA;
  return negate;
}
double Half(double value, int32_t unused) { return value / 2; }

const zelk::MethodDefinition kMethods[] = {
    {zelk::RoutineOf(&GeometryOffset), nullptr, "ProbeGeometryOffset() as Integer", 0},
    {zelk::RoutineOf(&FinishesInPlace), nullptr, "ProbeFinishesInPlace() as Boolean", 0},
    {zelk::RoutineOf(&Twice), nullptr, "ProbeTwice(value as Integer) as Integer", 0},
    {zelk::RoutineOf(&Exchange), nullptr,
     "ProbeExchange(ByRef a as Integer, ByRef b as Double, negate as Boolean = false) as Boolean",
     0},
    {zelk::RoutineOf(&Half), nullptr, "ProbeHalf(value as Double, unused as Integer) as Double", 0},
};

#if PROBE_SETTINGS_CLASS
void SetLevel(void* self, int32_t, int32_t value);
const zelk::PropertyDefinition kSettingsProperties[] = {
    {nullptr, "Level", "Integer", 0, nullptr, zelk::RoutineOf(&SetLevel), 0, {}},
};
int32_t GetLevel(void* self);
void ResetLevel(void* self, int32_t level);
const zelk::MethodDefinition kSettingsMethods[] = {
    {zelk::RoutineOf(&GetLevel), nullptr, "CurrentLevel() as Integer", 0},
    {zelk::RoutineOf(&ResetLevel), nullptr, "Reset(level as Integer)", 0},
};
zelk::ClassDefinition gSettings = {
    .version = zelk::kInterfaceVersion8,
    .name = "ProbeSettings",
    .instanceDataSize = 4,
    .properties = kSettingsProperties,
    .propertyCount = 1,
    .methods = kSettingsMethods,
    .methodCount = 2,
};
int32_t& Level(void* self) {
  return *reinterpret_cast<int32_t*>(static_cast<char*>(self) + gSettings.instanceDataOffset);
}
void SetLevel(void* self, int32_t, int32_t value) { Level(self) = value; }
int32_t GetLevel(void* self) { return Level(self); }
void ResetLevel(void* self, int32_t level) { Level(self) = level; }
#endif

const zelk::ImagingDeliverable kProbe = {
    .lowestHostVersion = PROBE_LOWEST_VERSION,
    .registersProgressInterface = PROBE_PROGRESS_INTERFACE,
    .readsGeometry = PROBE_READS_GEOMETRY,
#if PROBE_SETTINGS_CLASS
    .settingsClass = &gSettings,
#else
    .settingsClass = nullptr,
#endif
    .methods = kMethods,
    .gate = PROBE_GATE,
};

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::EnterImagingDeliverable(resolver, kProbe);
}
