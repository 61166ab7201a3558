// A stand-in effect plugin: the imaging entry sequence with a table chosen
// at compile time, and methods that report the entry-time choices.
#include "zelk/declared.h"
#include "zelk/host_routines.h"
#include "zelk/registration.h"

namespace {

// Offers global functions through which a caller can see what the entry sequence settled on, plus
// small arithmetic functions that exercise argument passing. ZELKPluginMain hands kProbe to
// EnterImagingDeliverable, and that record carries the method table and the macro-chosen options.
// With PROBE_SETTINGS_CLASS on, it also points to a class whose methods share one integer in the
// instance data.
int32_t GeometryOffset() { return zelk::GeometryDataOffset(); }
bool FinishesInPlace() {
  return zelk::ChosenFinishingVariant() == zelk::FinishingVariant::kInPlace;
}
int32_t Twice(int32_t value) { return value * 2; }
// Exercises each kind of argument a declaration can carry.
bool Exchange(int32_t* a, double* b, bool negate) {
  // Saved first because the next line overwrites a. With a = 3, b = 2.75 and negate true, a
  // becomes 2 (the cast drops the fraction), b becomes -3.0 and the result is true.
  const double oldA = *a;
  *a = static_cast<int32_t>(*b);
  *b = negate ? -oldA : oldA;
  return negate;
}
double Half(double value, int32_t unused) { return value / 2; }

const zelk::MethodDefinition kMethods[] = {
    zelk::GlobalMethod(&GeometryOffset, "ProbeGeometryOffset() as Integer"),
    zelk::GlobalMethod(&FinishesInPlace, "ProbeFinishesInPlace() as Boolean"),
    zelk::GlobalMethod(&Twice, "ProbeTwice(value as Integer) as Integer"),
    zelk::GlobalMethod(&Exchange,
                       "ProbeExchange(ByRef a as Integer, ByRef b as Double, negate as Boolean = "
                       "false) as Boolean"),
    zelk::GlobalMethod(&Half, "ProbeHalf(value as Double, unused as Integer) as Double"),
};

#if PROBE_SETTINGS_CLASS
// Declared ahead because the tables need these addresses, gSettings needs the tables, and the
// bodies reach gSettings through Level.
void SetLevel(void* self, int32_t, int32_t value);
const zelk::PropertyDefinition kSettingsProperties[] = {
    zelk::WriteOnlyProperty("Level", "Integer", &SetLevel),
};
int32_t GetLevel(void* self);
void ResetLevel(void* self, int32_t level);
const zelk::MethodDefinition kSettingsMethods[] = {
    zelk::ClassMethod(&GetLevel, "CurrentLevel() as Integer"),
    zelk::ClassMethod(&ResetLevel, "Reset(level as Integer)"),
};
zelk::ClassDefinition gSettings = zelk::ClassRecord8({
    .name = "ProbeSettings",
    .instanceDataSize = 4,
    .properties = kSettingsProperties,
    .methods = kSettingsMethods,
});
// Reads the offset from gSettings on every call, so it needs the record's current value. The
// int32_t fills the 4 bytes requested as instanceDataSize.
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
