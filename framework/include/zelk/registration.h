// Registering a plugin's records, and the entry sequences of the imaging
// plugins. Each plugin describes itself with one table and its
// ZELKPluginMain hands that table to the matching entry sequence.
#pragma once

#include <cstddef>
#include <span>

#include "zelk/binding.h"
#include "zelk/records.h"

// The one symbol every plugin exports (undecorated, cdecl).
#if defined(_WIN32)
#define ZELK_PLUGIN_ENTRY extern "C" void __cdecl
#else
#define ZELK_PLUGIN_ENTRY extern "C" __attribute__((visibility("default"))) void
#endif

namespace zelk {

// Registers a class (or interface) through PluginRegisterClass (or
// PluginRegisterInterface). Under hosts older than 5.9 the record's method
// table is first replaced by a copy in 12-byte records, made on the heap and
// never freed (the host keeps the pointer). If that copy cannot be made the
// record is not registered: an old host would misread the 16-byte table.
void RegisterDefinition(ClassDefinition* definition);
void RegisterDefinition(InterfaceDefinition* definition);
// A class extension, through PluginRegisterClassExtension, by the same rule.
void RegisterExtension(ClassDefinition* definition);
// Version-9 records, registered by their first 21 words (which mean the same).
void RegisterDefinition(ClassDefinition9* definition);
void RegisterExtension(ClassDefinition9* definition);

// The IProgressHandler interface record the effect plugins register under
// hosts older than 5.5.
InterfaceDefinition* ProgressInterfaceDefinition();

// How an imaging plugin's version gate reads. The two forms differ only for a
// host version that is no number (NaN), which passes the first and fails the
// second.
enum class VersionGate {
  kReturnBelowLowest,   // "if v < lowest, return" (the effect plugins)
  kReturnUnlessLowest,  // "return unless v >= lowest" (wavefx)
};

// What an imaging plugin registers and which choices it depends on.
struct ImagingDeliverable {
  double lowestHostVersion;                   // below it nothing is registered
  bool registersProgressInterface;            // under hosts older than 5.5
  bool readsGeometry;                         // reads Rect/Point arguments at GeometryDataOffset
  ClassDefinition* settingsClass;             // a class registered before the methods, or null
  std::span<const MethodDefinition> methods;  // global methods in registration order
  VersionGate gate = VersionGate::kReturnBelowLowest;
};

inline constexpr int32_t kImagingInterfaceVersion = 8;

// Entry sequence of the imaging effect plugins: resolver, interface version,
// host version gate, eager slots, finishing variant, geometry offset, the
// progress interface, the settings class, then the global methods one by one.
void EnterImagingDeliverable(HostResolver resolver, const ImagingDeliverable& deliverable);

// Entry sequence of a plugin of value classes: resolver, interface version,
// one version read whose value is ignored, then each class in order with
// flag 4 set in its flags word. No version gate.
void EnterClassDeliverable(HostResolver resolver, std::span<ClassDefinition* const> classes);

}  // namespace zelk
