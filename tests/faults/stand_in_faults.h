// The fault kinds of the kernel and host stand-ins, as the sweeps use them.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "sweep.h"
#include "zelk/simhost/faults.h"
#include "zelk/simhost/host.h"
#include "zelkwin32/control.h"

namespace zelktest {

using RoutineFaultNamed = std::pair<const char*, zelk::simhost::RoutineFault>;

// Every host routine fault, with the names the sweeps report.
inline constexpr RoutineFaultNamed kEveryRoutineFault[] = {
    {"newPicture", zelk::simhost::RoutineFault::kNewPicture},
    {"PluginNewInstance", zelk::simhost::RoutineFault::kNewInstance},
    {"lock picture", zelk::simhost::RoutineFault::kLockPicture},
    {"string or memory block", zelk::simhost::RoutineFault::kHostMemory},
};

// GlobalAlloc and GlobalLock of the kernel stand-in.
inline void AddKernelFaultKinds(std::vector<FaultKind>& kinds) {
  using zelkwin32::KernelEvent;
  for (auto [name, kind] : {std::pair{"GlobalAlloc", KernelEvent::kGlobalAlloc},
                            std::pair{"GlobalLock", KernelEvent::kGlobalLock}})
    kinds.push_back({name, [kind](int64_t n) { zelkwin32::FailNthKernelCall(kind, n); },
                     [kind] { return zelkwin32::KernelCalls(kind); }});
}

// The host routine faults `routines` of `host`'s fault plan.
template <class Routines>
void AddRoutineFaultKinds(std::vector<FaultKind>& kinds, zelk::simhost::Host& host,
                          const Routines& routines) {
  zelk::simhost::Host* h = &host;
  for (auto [name, kind] : routines)
    kinds.push_back({name, [h, kind](int64_t n) { FailNthRoutineCall(*h, kind, n); },
                     [h, kind] { return RoutineCalls(*h, kind); }});
}

}  // namespace zelktest
