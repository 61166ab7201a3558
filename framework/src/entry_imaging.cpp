/*
 * Takes an imaging plugin from the bare resolver to its registered methods. The resolver is stored
 * first because ResolveHostRoutine returns null without it, and a host that fails the version gate
 * has by then only been told the interface version.
 */
#include "zelk/host_routines.h"
#include "zelk/registration.h"

namespace zelk {
namespace {

// Hosts from this version know IProgressHandler without being told.
constexpr double kHostKnowsProgressInterface = 5.5;

}  // namespace

void EnterImagingDeliverable(HostResolver resolver, const ImagingDeliverable& deliverable) {
  SetHostResolver(resolver);
  host::RegisterPluginVersion(kImagingInterfaceVersion);

  const double version = HostVersion();
  const bool registers = deliverable.gate == VersionGate::kReturnUnlessLowest
                             ? version >= deliverable.lowestHostVersion
                             : !(version < deliverable.lowestHostVersion);
  if (!registers) return;

  host::BindEagerRoutines();
  ChooseFinishingVariant(version);
  if (deliverable.readsGeometry) ChooseGeometryDataOffset(version);
  // Host 5.4 gets the interface record; 5.5 does not, nor does NaN, which compares false.
  if (deliverable.registersProgressInterface && version < kHostKnowsProgressInterface)
    RegisterDefinition(ProgressInterfaceDefinition());
  if (deliverable.settingsClass != nullptr) RegisterDefinition(deliverable.settingsClass);
  for (const MethodDefinition& method : deliverable.methods) host::PluginRegisterMethod(&method);
}

}  // namespace zelk
