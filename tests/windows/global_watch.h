// Global memory handles the cross-check watches for locks left behind. On
// Linux the kernel stand-in counts every handle itself and these do nothing;
// on Windows the test host cannot list a process's handles, so it counts the
// locks still held on the handles of every picture it made or was given.
#pragma once

#include <windows.h>

#include <cstddef>

namespace crosscheck {

void WatchGlobalMemory(HGLOBAL memory);
void ForgetGlobalMemory();
// Handles left locked: all of them on Linux, the watched ones on Windows.
size_t GlobalMemoryLeftLocked();

}  // namespace crosscheck
