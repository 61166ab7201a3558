/*
 * Takes the locked count from zelkwin32 alone; the watch calls record nothing.
 */
#include "global_watch.h"
#include "zelkwin32/control.h"

namespace crosscheck {

void WatchGlobalMemory(HGLOBAL) {}
void ForgetGlobalMemory() {}
size_t GlobalMemoryLeftLocked() { return zelkwin32::LockedGlobalHandles(); }

}  // namespace crosscheck
