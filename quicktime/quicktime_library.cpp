#include <string.h>
#include <zelkqt/quicktime_library.h>

namespace zelkqt {
namespace {

// Path buffers hold at most MAX_PATH (260) bytes with the terminating zero.
constexpr size_t kPathBytes = MAX_PATH;

// dir + name into out when the result fits; false otherwise.
bool JoinPath(char (&out)[kPathBytes], const char* dir, size_t dirLength, const char* name) {
  size_t nameLength = strlen(name);
  if (dirLength + nameLength + 1 > kPathBytes) return false;
  memcpy(out, dir, dirLength);
  memcpy(out + dirLength, name, nameLength + 1);
  return true;
}

HMODULE LoadIfFits(const char (&path)[kPathBytes], bool fits) {
  return fits ? LoadLibraryA(path) : nullptr;
}

// 1. A QuickTime.qts already in the process, loaded again by its full name.
HMODULE LoadFromProcess() {
  HMODULE loaded = GetModuleHandleA(QuickTimeLibrary::kLibraryName);
  if (loaded == nullptr) return nullptr;
  char path[kPathBytes];
  DWORD length = GetModuleFileNameA(loaded, path, kPathBytes);
  if (length == 0 || length >= kPathBytes) return nullptr;
  return LoadLibraryA(path);
}

// 2. The host executable's folder.
HMODULE LoadFromExecutableFolder() {
  char exe[kPathBytes];
  DWORD length = GetModuleFileNameA(nullptr, exe, kPathBytes);
  if (length == 0 || length >= kPathBytes) return nullptr;
  size_t folderLength = 0;  // up to and including the last separator
  for (DWORD i = 0; i < length; ++i) {
    if (exe[i] == '\\' || exe[i] == '/') folderLength = i + 1;
  }
  if (folderLength == 0) return nullptr;
  char path[kPathBytes];
  return LoadIfFits(path, JoinPath(path, exe, folderLength, QuickTimeLibrary::kLibraryName));
}

// 3 and 4. The folder the installer recorded in the registry.
HMODULE LoadFromRegistry(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, QuickTimeLibrary::kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  char folder[kPathBytes];
  DWORD type = 0;
  DWORD size = sizeof folder;
  LONG status = RegQueryValueExA(key, QuickTimeLibrary::kRegistryValue, nullptr, &type,
                                 reinterpret_cast<LPBYTE>(folder), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return nullptr;
  }
  // The value need not be zero-terminated: take at most `size` bytes.
  size_t length = strnlen(folder, size < kPathBytes ? size : kPathBytes);
  if (length >= kPathBytes || length == 0) return nullptr;
  folder[length] = '\0';
  if (folder[length - 1] != '\\' && folder[length - 1] != '/') {
    if (length + 1 >= kPathBytes) return nullptr;
    folder[length++] = '\\';
    folder[length] = '\0';
  }
  char path[kPathBytes];
  return LoadIfFits(path, JoinPath(path, folder, length, QuickTimeLibrary::kLibraryName));
}

// 5. The Windows system directory.
HMODULE LoadFromSystemDirectory() {
  char dir[kPathBytes];
  UINT length = GetSystemDirectoryA(dir, kPathBytes);
  if (length == 0 || length >= kPathBytes) return nullptr;
  if (dir[length - 1] != '\\' && dir[length - 1] != '/') {
    if (length + 1 >= kPathBytes) return nullptr;
    dir[length++] = '\\';
    dir[length] = '\0';
  }
  char path[kPathBytes];
  return LoadIfFits(path, JoinPath(path, dir, length, QuickTimeLibrary::kLibraryName));
}

}  // namespace

QuickTimeLibrary::~QuickTimeLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

QuickTimeLibrary& QuickTimeLibrary::Process() {
  static QuickTimeLibrary* instance = new QuickTimeLibrary;  // never released, as the plugin
  return *instance;
}

HMODULE QuickTimeLibrary::LoadFromSearch() {
  if (HMODULE m = LoadFromProcess()) return m;
  if (HMODULE m = LoadFromExecutableFolder()) return m;
  if (HMODULE m = LoadFromRegistry(HKEY_LOCAL_MACHINE)) return m;
  if (HMODULE m = LoadFromRegistry(HKEY_CURRENT_USER)) return m;
  return LoadFromSystemDirectory();
}

bool QuickTimeLibrary::Bind() {
  if (IsBound()) return true;
  if (module_ == nullptr) module_ = LoadFromSearch();
  if (module_ == nullptr) return false;
  if (!dispatcher_) {
    dispatcher_ = reinterpret_cast<DispatcherProc>(
        reinterpret_cast<void*>(GetProcAddress(module_, "theQuickTimeDispatcher")));
  }
  if (!callComponent_) callComponent_ = GetProcAddress(module_, "_CallComponent");
  if (!callComponentWithStorage_) {
    callComponentWithStorage_ = GetProcAddress(module_, "_CallComponentFunctionWithStorage");
  }
  if (!IsBound()) {
    // A library without the entry points cannot gain them: let the next
    // call search again.
    FreeLibrary(module_);
    module_ = nullptr;
    dispatcher_ = nullptr;
    callComponent_ = nullptr;
    callComponentWithStorage_ = nullptr;
    return false;
  }
  QueryVersion();
  return true;
}

void QuickTimeLibrary::QueryVersion() {
  int32_t version = 0;
  static_assert(ArgumentWords(Selector::Gestalt) == 2);
  int32_t status = dispatcher_(int32_t(Selector::Gestalt), uint32_t(kGestaltQuickTime),
                               uint32_t(reinterpret_cast<uintptr_t>(&version)));
  if (int16_t(status) != noErr) return;
  hasQuickTime21_ = version >= kQuickTime21Version;
  hasQuickTime3_ = version >= kQuickTime3Version;
}

}  // namespace zelkqt
