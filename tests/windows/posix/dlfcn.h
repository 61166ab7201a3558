// The POSIX calls the host stand-in makes to load plugins, on top of the
// Windows library and file calls, for the Windows build of the test host:
// dlopen, dlsym, dlclose and dlerror, and mkdtemp for the folder that holds
// each host's copies of the plugins.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define RTLD_NOW 2
#define RTLD_LOCAL 0

namespace zelk_posix {

inline std::string& LastError() {
  static std::string error;
  return error;
}

inline void* Loaded(HMODULE module) {
  if (module == nullptr)
    LastError() = "LoadLibrary failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

}  // namespace zelk_posix

inline void* dlopen(const char* file, int) { return zelk_posix::Loaded(LoadLibraryA(file)); }
inline void* dlopen(const wchar_t* file, int) { return zelk_posix::Loaded(LoadLibraryW(file)); }

inline void* dlsym(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

inline int dlclose(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) ? 0 : -1; }

inline const char* dlerror() { return zelk_posix::LastError().c_str(); }

// Replaces the trailing XXXXXX of `pattern` and makes that folder.
inline char* mkdtemp(char* pattern) {
  const size_t length = std::strlen(pattern);
  if (length < 6) return nullptr;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(pattern + length - 6, 7, "%06lu",
                  static_cast<unsigned long>(
                      (GetTickCount() + GetCurrentProcessId() * 7919u + attempt) % 1000000u));
    if (CreateDirectoryA(pattern, nullptr)) return pattern;
  }
  return nullptr;
}
