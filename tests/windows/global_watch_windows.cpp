#include <windows.h>

#include <vector>

#include "global_watch.h"
#include "zelkwin32/control.h"

namespace {

std::vector<HGLOBAL>& Watched() {
  static std::vector<HGLOBAL> handles;
  return handles;
}

}  // namespace

namespace crosscheck {

void WatchGlobalMemory(HGLOBAL memory) {
  if (memory != nullptr) Watched().push_back(memory);
}

void ForgetGlobalMemory() { Watched().clear(); }

size_t GlobalMemoryLeftLocked() { return zelkwin32::LockedGlobalHandles(); }

}  // namespace crosscheck

namespace zelkwin32 {

// Handles are forgotten before their pictures die, so each one is alive here.
size_t LockedGlobalHandles() {
  size_t locked = 0;
  for (HGLOBAL memory : Watched())
    if ((GlobalFlags(memory) & GMEM_LOCKCOUNT) != 0) ++locked;
  return locked;
}

}  // namespace zelkwin32
