// Host binding: the resolver slot, routine slots and the host version.
//
// Every host routine is reached by name through the resolver the host passes
// to ZELKPluginMain. A lazily bound slot is looked up on first use and kept;
// a lookup that finds nothing leaves the slot empty, so the next use looks
// again. Three slots are bound once, eagerly, by the entry sequence.
#pragma once

#include <cstdint>

namespace zelk {

// cdecl; maps a host routine's name to its address, or null.
using HostResolver = void* (*)(const char* name);

// Stores the resolver; first thing the entry point does, never cleared.
void SetHostResolver(HostResolver resolver);

// The resolver's answer for `name`, or null before SetHostResolver.
void* ResolveHostRoutine(const char* name);

// One process-wide routine slot of signature `Fn`, empty at load.
template <class Fn>
class HostSlot {
 public:
  constexpr explicit HostSlot(const char* name) : name_(name) {}

  // Lazy rule: look up while empty, then keep what was found.
  Fn* Bind() {
    if (address_ == nullptr) address_ = reinterpret_cast<Fn*>(ResolveHostRoutine(name_));
    return address_;
  }
  // Eager rule: look up exactly once and keep the answer, null included.
  void BindNow() { address_ = reinterpret_cast<Fn*>(ResolveHostRoutine(name_)); }
  // The slot as it stands, without a lookup (eagerly bound routines).
  Fn* Bound() const { return address_; }

 private:
  const char* name_;
  Fn* address_ = nullptr;
};

// The host version through the lazily bound ZELKGetZKVersion; 0.0 when the
// host has no such routine.
double HostVersion();

// How effect results go back to the host, chosen once at entry.
enum class FinishingVariant {
  kRebuild,  // hosts below 5.0: the host builds a picture from the written bitmap
  kInPlace,  // hosts from 5.0: the new picture itself is returned
};
FinishingVariant ChosenFinishingVariant();
void ChooseFinishingVariant(double hostVersion);

// Byte offset of a Rect's or Point's fields inside the host object: 28 under
// hosts newer than 5.0 and older than 5.5, otherwise 24.
int32_t GeometryDataOffset();
void ChooseGeometryDataOffset(double hostVersion);

}  // namespace zelk
