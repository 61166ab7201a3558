// Test and host controls of the kernel stand-in: what a real Windows machine
// would hold (registry values, the executable's path, the system directory)
// and counters that let a test prove it leaked no handle and left no lock.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelkwin32 {

// Global memory: handles alive, handles currently locked, and the lock count
// of one handle (-1 for a handle that is not alive).
size_t LiveGlobalHandles();
size_t LockedGlobalHandles();
int GlobalLockCount(HGLOBAL memory);
// The next `count` calls of GlobalAlloc fail with ERROR_NOT_ENOUGH_MEMORY.
void FailNextGlobalAllocs(int count);
// The Nth call of GlobalAlloc or GlobalReAlloc (kGlobalAlloc), or of
// GlobalLock on a live handle (kGlobalLock), fails as on a machine out of
// memory; calls are counted from zero when armed, and n 0 fails none.
enum class KernelEvent { kGlobalAlloc, kGlobalLock };
void FailNthKernelCall(KernelEvent kind, int64_t n);
int64_t KernelCalls(KernelEvent kind);
// Largest block GlobalAlloc hands out; larger requests fail as on a machine
// without the memory (default 1 GiB).
void SetGlobalAllocLimit(size_t bytes);

// Registry: values under a root key (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER),
// key path with backslashes, compared case-insensitively as Windows does.
void SetRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName,
                       const std::string& value);
void SetRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName,
                      DWORD value);
void ClearRegistry();
size_t OpenRegistryKeys();

// What GetModuleFileNameA(NULL, ...) and GetSystemDirectoryA report. Empty
// restores the defaults (the running program; "/usr/lib/zelkon/system").
void SetExecutablePath(const std::string& path);
void SetSystemDirectory(const std::string& path);

// Bitmaps made by CreateDIBSection and not yet deleted.
size_t LiveBitmaps();

}  // namespace zelkwin32
