// Faults the host can inject into the routines it offers plugins: the Nth
// call of one kind of routine answers that routine's failure (nil, false,
// or nothing filled and nothing locked) and does nothing else. Calls of a
// kind are counted from zero when it is armed, so that a test counts a clean
// run first and then fails each call in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zelk/host_abi.h"
#include "zelk/simhost/host.h"
#include "zelkfaults/nth_event_fault.h"

namespace zelk::simhost {

enum class RoutineFault {
  kNewPicture,   // newPicture
  kNewInstance,  // PluginNewInstance
  kLockPicture,  // lockPictureDescription, ZELKLockPictureDescription
  kHostMemory,   // ZELKBuildString, newMemoryBlock
  kCount
};

constexpr std::optional<RoutineFault> FaultKindOf(std::string_view routine) {
  if (routine == abi::NewPicture::kName) return RoutineFault::kNewPicture;
  if (routine == abi::NewInstance::kName) return RoutineFault::kNewInstance;
  if (routine == abi::LockPictureDescription::kName ||
      routine == abi::LockPictureDescriptionAs::kName)
    return RoutineFault::kLockPicture;
  if (routine == abi::BuildString::kName || routine == abi::NewMemoryBlock::kName)
    return RoutineFault::kHostMemory;
  return std::nullopt;
}

struct RoutineFaults {
  zelkfaults::NthEventFault of[int(RoutineFault::kCount)];
};

// The Nth call of `kind` fails from now on (n 0: none); its count restarts.
inline void FailNthRoutineCall(Host& host, RoutineFault kind, int64_t n) {
  host.State<RoutineFaults>().of[int(kind)].Arm(n);
}
// Calls of `kind` since it was last armed.
inline int64_t RoutineCalls(Host& host, RoutineFault kind) {
  return host.State<RoutineFaults>().of[int(kind)].events;
}

// Whether this call of the routine `C` is the one to fail.
template <abi::HostRoutine C>
bool RoutineFails(Host& host) {
  constexpr std::optional<RoutineFault> kind = FaultKindOf(C::kName);
  if constexpr (kind.has_value()) {
    return host.State<RoutineFaults>().of[int(*kind)].Fails();
  } else {
    return false;
  }
}

}  // namespace zelk::simhost
