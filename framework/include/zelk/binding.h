// Host binding: the resolver, routine slots and the host version.
//
// Every host routine is reached by name through the resolver the host passes
// to ZELKPluginMain, by the binding rule its contract gives (zelk/host_abi.h):
// a lazily bound slot is looked up on first use and kept; a lookup that finds
// nothing leaves the slot empty, so the next use looks again. Three slots are
// bound once, eagerly, by the entry sequence.
#pragma once

#include <cstdint>

#include "zelk/host_abi.h"

namespace zelk {

// cdecl; maps a host routine's name to its address, or null.
using HostResolver = void* (*)(const char* name);

// Stores the resolver; first thing the entry point does, never cleared.
void SetHostResolver(HostResolver resolver);

// The resolver's answer for `name`, or null before SetHostResolver.
void* ResolveHostRoutine(const char* name);

// The slot of one routine of the host contract (abi::NewPicture...), empty at load.
template <abi::HostRoutine C>
class HostSlot {
 public:
  using Fn = typename C::Fn;

  // Lazy rule: look up while empty, then keep what was found.
  Fn* Bind() {
    if (address_ == nullptr) address_ = reinterpret_cast<Fn*>(ResolveHostRoutine(C::kName));
    return address_;
  }
  // Eager rule: look up exactly once and keep the answer, null included.
  void BindNow() { address_ = reinterpret_cast<Fn*>(ResolveHostRoutine(C::kName)); }
  // The slot as it stands, without a lookup (eagerly bound routines).
  Fn* Bound() const { return address_; }

 private:
  Fn* address_ = nullptr;
};

// The one process-wide slot of `C` in this plugin.
template <abi::HostRoutine C>
inline constinit HostSlot<C> gHostSlot{};

// The routine of `C` as the binding rule `B` finds it, or null when the host
// lacks it. `B` is the contract's rule unless a plugin binds otherwise (the
// movie plugins bind every routine lazily).
template <abi::HostRoutine C, abi::Binding B = C::kBinding>
typename C::Fn* FindHostRoutine() {
  if constexpr (B == abi::Binding::kLazy) return gHostSlot<C>.Bind();
  if constexpr (B == abi::Binding::kEager) return gHostSlot<C>.Bound();
  if constexpr (B == abi::Binding::kEveryCall)
    return reinterpret_cast<typename C::Fn*>(ResolveHostRoutine(C::kName));
}

// Calls the host routine of `C` with `arguments`, found by the binding rule
// `B`; when the host lacks it, nothing is called and the contract's missing
// answer comes back.
template <abi::HostRoutine C, abi::Binding B = C::kBinding, class... Args>
typename C::Result CallHost(Args... arguments) {
  if (auto* routine = FindHostRoutine<C, B>()) return routine(arguments...);
  return abi::MissingAnswer<C>();
}

// Binds eagerly bound routines, in the order given.
template <abi::HostRoutine... C>
void BindNow() {
  static_assert(((C::kBinding == abi::Binding::kEager) && ...),
                "only eager routines bind at entry");
  (gHostSlot<C>.BindNow(), ...);
}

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
