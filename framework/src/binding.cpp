/*
 * Keeps the state every host call in the library leans on: the resolver that turns a routine name
 * into an address, and two choices derived from the host version, which hold their defaults until
 * a Choose function runs.
 */
#include "zelk/binding.h"

#include "zelk/host_routines.h"

namespace zelk {
namespace {

HostResolver gResolver = nullptr;
FinishingVariant gFinishingVariant = FinishingVariant::kInPlace;
int32_t gGeometryDataOffset = 24;

}  // namespace

void SetHostResolver(HostResolver resolver) { gResolver = resolver; }

void* ResolveHostRoutine(const char* name) {
  return gResolver != nullptr ? gResolver(name) : nullptr;
}

double HostVersion() { return CallHost<abi::GetZKVersion>(); }

FinishingVariant ChosenFinishingVariant() { return gFinishingVariant; }

void ChooseFinishingVariant(double hostVersion) {
  gFinishingVariant = hostVersion < 5.0 ? FinishingVariant::kRebuild : FinishingVariant::kInPlace;
}

int32_t GeometryDataOffset() { return gGeometryDataOffset; }

// Both bounds are exclusive: 5.1 gives 28, while 5.0, 5.5 and NaN give 24.
void ChooseGeometryDataOffset(double hostVersion) {
  gGeometryDataOffset = (hostVersion > 5.0 && hostVersion < 5.5) ? 28 : 24;
}

}  // namespace zelk
