// The kernel stand-in: global memory, libraries, the registry and DIB
// sections, with the Windows failure results for every bad handle.
#include <dlfcn.h>
#include <unistd.h>
#include <windows.h>
#include <zelkfaults/nth_event_fault.h>
#include <zelkwin32/control.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One value per thread, so it needs no mutex and a failure on one thread does not disturb
// another's.
thread_local DWORD lastError = NO_ERROR;

// Shared by the memory, registry, module and bitmap calls. It is not recursive: a function that
// holds it must not call another that takes it, or the thread locks itself out.
std::mutex& KernelMutex() {
  static std::mutex m;
  return m;
}

// ---------------------------------------------------------------- memory

struct GlobalBlock {
  // Owns the storage, size + 1 bytes long, so erasing the table entry frees it.
  std::unique_ptr<unsigned char[]> bytes;
  size_t size = 0;
  bool moveable = false;
  int locks = 0;
};

// The key in blocks is the handle value: the storage address for a fixed block, a number from
// nextMoveable for a moveable one.
struct GlobalTable {
  std::unordered_map<uintptr_t, GlobalBlock> blocks;
  uintptr_t nextMoveable = 0x40000002;  // odd word values never collide with heap pointers
  // Counts down with each call it fails, apart from allocFault, which is armed with a call number.
  int failNext = 0;
  // Also bounds GlobalReAlloc and CreateDIBSection.
  size_t limit = size_t(1) << 30;
  zelkfaults::NthEventFault allocFault;  // GlobalAlloc and GlobalReAlloc
  zelkfaults::NthEventFault lockFault;   // GlobalLock
};

GlobalTable& Globals() {
  static GlobalTable table;
  return table;
}

zelkfaults::NthEventFault& FaultOf(zelkwin32::KernelEvent kind) {
  return kind == zelkwin32::KernelEvent::kGlobalAlloc ? Globals().allocFault : Globals().lockFault;
}

// The caller must hold KernelMutex, and the pointer is good only until the block is erased. A null
// or unknown handle gives nullptr.
GlobalBlock* FindBlock(HGLOBAL memory) {
  auto& blocks = Globals().blocks;
  auto it = blocks.find(reinterpret_cast<uintptr_t>(memory));
  return it == blocks.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- registry

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string TrimSlashes(const std::string& path) {
  size_t b = path.find_first_not_of('\\');
  size_t e = path.find_last_not_of('\\');
  // Inner backslashes stay. A path with nothing but backslashes has no first character to keep, so
  // it returns empty before e is used.
  return b == std::string::npos ? std::string() : path.substr(b, e - b + 1);
}

struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<unsigned char> data;
};

// What an opened HKEY points to. It holds a path, not a pointer to the values, so it outlives
// ClearRegistry.
struct OpenKey {
  uintptr_t root;
  std::string path;  // lower case, no leading or trailing backslash
};

struct Registry {
  // (root, lower-case key path) -> lower-case value name -> value
  std::map<std::pair<uintptr_t, std::string>, std::map<std::string, RegistryValue>> keys;
  // Handles given out and not yet closed. A caller's pointer is looked up here before it is
  // dereferenced.
  std::set<OpenKey*> open;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

bool IsRootKey(HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  return v >= 0x80000000u && v <= 0x80000006u;
}

// Creates the key and value when missing and replaces a value of the same name. Names are stored
// in lower case, so each lookup must lower its own.
void StoreRegistryValue(HKEY root, const std::string& keyPath, const std::string& name,
                        RegistryValue value) {
  std::lock_guard lock(KernelMutex());
  Reg().keys[{reinterpret_cast<uintptr_t>(root), Lower(TrimSlashes(keyPath))}][Lower(name)] =
      std::move(value);
}

// ---------------------------------------------------------------- modules

struct Paths {
  std::string executable;
  std::string systemDirectory = "/usr/lib/zelkon/system";
};

Paths& ProcessPaths() {
  static Paths paths;
  return paths;
}

std::string ExecutablePath() {
  if (!ProcessPaths().executable.empty()) return ProcessPaths().executable;
  char buffer[4096];
  // readlink writes no terminator, so the returned length marks the end; a failure gives an empty
  // path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Modules loaded through LoadLibraryA, by dlopen handle, with the full path
// they were loaded from and how often they were loaded.
struct LoadedModule {
  std::string path;
  // Equals the dlopen references taken through LoadLibraryA, each given back by one FreeLibrary.
  int loads = 0;
};

std::map<void*, LoadedModule>& Modules() {
  static std::map<void*, LoadedModule> modules;
  return modules;
}

std::string NativePath(const char* name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // A file directly under the root gives an empty folder, which still joins correctly as "/" plus
  // the name.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A result equal to size means the text was cut: "abc" with size 3 stores "ab" and returns 3,
// while size 4 stores it whole and also returns 3.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  if (text.size() >= size) {
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return size;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

// ---------------------------------------------------------------- bitmaps

struct DibSection {
  DIBSECTION section{};
  // Both bmBits and the pointer given to the caller lead here, so neither may be used after
  // DeleteObject.
  std::unique_ptr<unsigned char[]> bits;
};

std::map<void*, std::unique_ptr<DibSection>>& Bitmaps() {
  static std::map<void*, std::unique_ptr<DibSection>> bitmaps;
  return bitmaps;
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return lastError; }
void WINAPI SetLastError(DWORD code) { lastError = code; }

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  std::lock_guard lock(KernelMutex());
  auto& table = Globals();
  // Asked before the other tests, so a call refused by failNext or the limit still reaches the
  // fault.
  const bool injected = table.allocFault.Fails();
  if (injected || table.failNext > 0 || bytes > table.limit) {
    // An injected failure does not use up one of the failNext failures.
    if (!injected && table.failNext > 0) --table.failNext;
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  GlobalBlock block;
  // One spare byte keeps a zero-sized block distinct and addressable.
  block.bytes.reset(new (std::nothrow) unsigned char[bytes + 1]);
  if (!block.bytes) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(block.bytes.get(), 0, bytes + 1);
  block.size = bytes;
  block.moveable = (flags & GMEM_MOVEABLE) != 0;
  // A moveable handle is only a number, which lets GlobalReAlloc swap the storage beneath it. A
  // fixed handle is the address itself and could not survive that.
  uintptr_t handle =
      block.moveable ? table.nextMoveable : reinterpret_cast<uintptr_t>(block.bytes.get());
  // Steps of 4 keep each handle two past a multiple of four: 0x40000002, then 0x40000006.
  if (block.moveable) table.nextMoveable += 4;
  // The move passes on only the owning pointer, so an address already taken as the handle stays
  // right.
  table.blocks.emplace(handle, std::move(block));
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  std::lock_guard lock(KernelMutex());
  GlobalBlock* block = FindBlock(memory);
  if (block == nullptr) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // Fails() stands first because a later place could be skipped by short-circuiting. A locked
  // block is refused since its holder has an address that the swap would free.
  if (Globals().allocFault.Fails() || !block->moveable || block->locks > 0 ||
      bytes > Globals().limit) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[bytes + 1]);
  if (!grown) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  std::memcpy(grown.get(), block->bytes.get(), std::min(bytes, block->size));
  if (bytes > block->size) {
    // The new tail is zeroed whatever the flags say: growing from 10 to 16 bytes clears 7, the
    // spare byte included.
    std::memset(grown.get() + block->size, 0, bytes - block->size + 1);
  }
  block->bytes = std::move(grown);
  block->size = bytes;
  return memory;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
  std::lock_guard lock(KernelMutex());
  GlobalBlock* block = FindBlock(memory);
  if (block == nullptr) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // Comes after the handle check, so a bad handle does not reach the fault.
  if (Globals().lockFault.Fails()) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // A fixed block hands out its address uncounted and needs no matching unlock.
  if (block->moveable) ++block->locks;
  return block->bytes.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
  std::lock_guard lock(KernelMutex());
  GlobalBlock* block = FindBlock(memory);
  if (block == nullptr) {
    lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (!block->moveable || block->locks == 0) {
    lastError = ERROR_NOT_LOCKED;
    return FALSE;
  }
  --block->locks;
  // Two nested locks take two calls: the first returns TRUE, the second FALSE with NO_ERROR, which
  // tells the final release from a failure.
  if (block->locks == 0) {
    lastError = NO_ERROR;
    return FALSE;
  }
  return TRUE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
  std::lock_guard lock(KernelMutex());
  GlobalBlock* block = FindBlock(memory);
  if (block == nullptr) {
    lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  return block->size;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
  std::lock_guard lock(KernelMutex());
  if (memory == nullptr) return nullptr;
  auto& blocks = Globals().blocks;
  auto it = blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == blocks.end()) {
    lastError = ERROR_INVALID_HANDLE;
    return memory;
  }
  // The lock count is not consulted, so addresses from GlobalLock end here even if still locked.
  blocks.erase(it);
  return nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == '\0') {
    lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  std::string path = NativePath(fileName);
  std::vector<std::string> candidates;
  // A name with a slash or backslash is tried only as given; NativePath has already turned
  // backslashes round.
  if (path.find('/') != std::string::npos) {
    candidates.push_back(path);
  } else {
    // The Windows search for a bare name: the program's folder, the system
    // directory, then the current one.
    candidates.push_back(FolderOf(ExecutablePath()) + "/" + path);
    candidates.push_back(ProcessPaths().systemDirectory + "/" + path);
    candidates.push_back("./" + path);
  }
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), R_OK) != 0) continue;
    // Runs without the mutex, so a library's initialisers may call back into these functions.
    // RTLD_NOW makes unresolved symbols fail here, and the next candidate is then tried.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    char resolved[4096];
    std::string full = realpath(candidate.c_str(), resolved) ? resolved : candidate;
    std::lock_guard lock(KernelMutex());
    // dlopen returns the same handle for a library that is already loaded, so this finds the
    // existing entry and only its count goes up.
    LoadedModule& module = Modules()[handle];
    module.path = full;
    ++module.loads;
    return static_cast<HMODULE>(handle);
  }
  lastError = ERROR_MOD_NOT_FOUND;
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  std::unique_lock lock(KernelMutex());
  auto it = Modules().find(module);
  if (it == Modules().end()) {
    lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (--it->second.loads == 0) Modules().erase(it);
  // dlclose can run the library's finalisers; if one called back in with the mutex held, the
  // thread would lock up.
  lock.unlock();
  dlclose(module);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  if (module == nullptr || procName == nullptr) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  {
    std::lock_guard lock(KernelMutex());
    if (Modules().find(module) == Modules().end()) {
      lastError = ERROR_INVALID_HANDLE;
      return nullptr;
    }
  }
  void* symbol = dlsym(module, procName);
  if (symbol == nullptr) lastError = ERROR_PROC_NOT_FOUND;
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return dlopen(nullptr, RTLD_NOW);
  std::string wanted = Lower(BaseName(NativePath(moduleName)));
  std::string wantedPath = Lower(NativePath(moduleName));
  std::lock_guard lock(KernelMutex());
  for (const auto& [handle, module] : Modules()) {
    // The base name alone is enough, ignoring case, so a path into another folder still matches.
    // No extension is added, and loads is not raised, so the result carries no reference to free.
    if (Lower(BaseName(module.path)) == wanted || Lower(module.path) == wantedPath) {
      return static_cast<HMODULE>(handle);
    }
  }
  lastError = ERROR_MOD_NOT_FOUND;
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string path;
  if (module == nullptr) {
    path = ExecutablePath();
  } else {
    std::lock_guard lock(KernelMutex());
    auto it = Modules().find(module);
    if (it == Modules().end()) {
      lastError = ERROR_MOD_NOT_FOUND;
      return 0;
    }
    path = it->second.path;
  }
  return CopyOut(path, fileName, size);
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  const std::string& dir = ProcessPaths().systemDirectory;
  // The size must cover the terminator. The default directory has 22 characters: a 22-byte buffer
  // stays untouched and the result is 23, while 23 bytes are filled and the result is 22.
  if (buffer == nullptr || dir.size() >= size) return UINT(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return UINT(dir.size());
}

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard lock(KernelMutex());
  Registry& reg = Reg();
  uintptr_t root;
  std::string base;
  if (IsRootKey(key)) {
    root = reinterpret_cast<uintptr_t>(key);
  } else {
    auto* open = static_cast<OpenKey*>(key);
    // The pointer is only compared here, so a closed or unknown handle is refused without being
    // read.
    if (reg.open.count(open) == 0) return ERROR_INVALID_HANDLE;
    root = open->root;
    base = open->path;
  }
  std::string path = Lower(TrimSlashes(subKey ? subKey : ""));
  // A sub-key is relative to the open key: "b" under "a" becomes "a\b", and an empty one opens the
  // same path again.
  if (!base.empty()) path = path.empty() ? base : base + "\\" + path;
  // A key exists when it holds values or has a sub-key that does.
  bool exists = false;
  for (const auto& [where, values] : reg.keys) {
    if (where.first != root) continue;
    const std::string& p = where.second;
    // The backslash test stops half-name matches: with "software\app" stored, "software" exists
    // but "soft" does not. An empty path matches whenever the root holds a key.
    if (p == path ||
        (p.size() > path.size() && p.compare(0, path.size(), path) == 0 &&
         p[path.size()] == '\\') ||
        path.empty()) {
      exists = true;
      break;
    }
  }
  if (!exists) return ERROR_FILE_NOT_FOUND;
  // Each open makes its own object, even for the same path, and needs its own RegCloseKey to free
  // it.
  auto* open = new OpenKey{root, path};
  reg.open.insert(open);
  *result = open;
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize) {
  std::lock_guard lock(KernelMutex());
  Registry& reg = Reg();
  auto* open = static_cast<OpenKey*>(key);
  if (IsRootKey(key) || reg.open.count(open) == 0) return ERROR_INVALID_HANDLE;
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  auto keyIt = reg.keys.find({open->root, open->path});
  if (keyIt == reg.keys.end()) return ERROR_FILE_NOT_FOUND;
  auto valueIt = keyIt->second.find(Lower(valueName ? valueName : ""));
  if (valueIt == keyIt->second.end()) return ERROR_FILE_NOT_FOUND;
  const RegistryValue& value = valueIt->second;
  if (type != nullptr) *type = value.type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  // The capacity must be read before the needed size overwrites it. A REG_DWORD with 2 bytes of
  // room sets 4, copies nothing and returns ERROR_MORE_DATA, so the caller can retry.
  DWORD available = *dataSize;
  *dataSize = DWORD(value.data.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (available < value.data.size()) return ERROR_MORE_DATA;
  std::memcpy(data, value.data.data(), value.data.size());
  return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
  std::lock_guard lock(KernelMutex());
  auto* open = static_cast<OpenKey*>(key);
  // Erasing first means that only a pointer found in the set is deleted.
  if (Reg().open.erase(open) == 0) return ERROR_INVALID_HANDLE;
  delete open;
  return ERROR_SUCCESS;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
  // Cleared before the checks, so a failed call leaves the caller a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr) {
    lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int depth = h.biBitCount;
  // INT32_MIN is refused because its magnitude, 2147483648, does not fit the LONG in bmHeight.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
    lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which round up to 4 words, or 16
  // bytes. The stride stays below 2^33 and the rows below 2^31, so their product fits 64 bits.
  uint64_t stride = ((uint64_t(h.biWidth) * uint64_t(depth) + 31) / 32) * 4;
  uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  uint64_t bytes = stride * rows;
  if (bytes > Globals().limit) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  auto dib = std::make_unique<DibSection>();
  // The trailing parentheses zero the pixels.
  dib->bits.reset(new (std::nothrow) unsigned char[size_t(bytes) + 1]());
  if (!dib->bits) {
    lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  DIBSECTION& s = dib->section;
  s.dsBm.bmType = 0;
  s.dsBm.bmWidth = h.biWidth;
  // This is the height without its sign; dsBmih below keeps the sign, and with it the row order.
  s.dsBm.bmHeight = LONG(rows);
  s.dsBm.bmWidthBytes = LONG(stride);
  s.dsBm.bmPlanes = 1;
  s.dsBm.bmBitsPixel = WORD(depth);
  s.dsBm.bmBits = dib->bits.get();
  s.dsBmih = h;
  s.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  s.dsBmih.biPlanes = 1;
  s.dsBmih.biCompression = BI_RGB;
  s.dsBmih.biSizeImage = DWORD(bytes);
  if (bits != nullptr) *bits = dib->bits.get();
  // Taken before the move, which leaves dib empty. The handle is the DibSection's own address.
  void* handle = dib.get();
  std::lock_guard lock(KernelMutex());
  Bitmaps().emplace(handle, std::move(dib));
  return handle;
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  std::lock_guard lock(KernelMutex());
  auto it = Bitmaps().find(object);
  if (it == Bitmaps().end()) {
    lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  const DIBSECTION& s = it->second->section;
  if (buffer == nullptr) return int(sizeof(DIBSECTION));
  // The larger size is tested first: 84 bytes or more get the whole DIBSECTION, 24 to 83 just the
  // BITMAP, and fewer fail.
  if (size >= int(sizeof(DIBSECTION))) {
    std::memcpy(buffer, &s, sizeof s);
    return int(sizeof(DIBSECTION));
  }
  if (size >= int(sizeof(BITMAP))) {
    std::memcpy(buffer, &s.dsBm, sizeof s.dsBm);
    return int(sizeof(BITMAP));
  }
  lastError = ERROR_INVALID_PARAMETER;
  return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(KernelMutex());
  // Erasing the entry destroys the DibSection and its pixels together.
  if (Bitmaps().erase(object) == 0) {
    lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"

namespace zelkwin32 {

size_t LiveGlobalHandles() {
  std::lock_guard lock(KernelMutex());
  return Globals().blocks.size();
}

size_t LockedGlobalHandles() {
  std::lock_guard lock(KernelMutex());
  return size_t(std::count_if(Globals().blocks.begin(), Globals().blocks.end(),
                              [](const auto& entry) { return entry.second.locks > 0; }));
}

int GlobalLockCount(HGLOBAL memory) {
  std::lock_guard lock(KernelMutex());
  GlobalBlock* block = FindBlock(memory);
  return block == nullptr ? -1 : block->locks;
}

void FailNextGlobalAllocs(int count) {
  std::lock_guard lock(KernelMutex());
  // Replaces what is left of an earlier count; 0 cancels it.
  Globals().failNext = count;
}

void FailNthKernelCall(KernelEvent kind, int64_t n) {
  std::lock_guard lock(KernelMutex());
  FaultOf(kind).Arm(n);
}

int64_t KernelCalls(KernelEvent kind) {
  std::lock_guard lock(KernelMutex());
  return FaultOf(kind).events;
}

void SetGlobalAllocLimit(size_t bytes) {
  std::lock_guard lock(KernelMutex());
  // Applies to later requests; blocks already allocated above the new limit stay.
  Globals().limit = bytes;
}

void SetRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName,
                       const std::string& value) {
  RegistryValue v;
  v.type = REG_SZ;
  v.data.assign(value.begin(), value.end());
  // The terminator is part of the data, so a query for "abc" reports 4 bytes.
  v.data.push_back(0);
  StoreRegistryValue(root, keyPath, valueName, std::move(v));
}

void SetRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName,
                      DWORD value) {
  RegistryValue v;
  v.type = REG_DWORD;
  v.data.resize(4);
  // Stored in the machine's own byte order, so a query can copy it straight into a DWORD.
  std::memcpy(v.data.data(), &value, 4);
  StoreRegistryValue(root, keyPath, valueName, std::move(v));
}

void ClearRegistry() {
  std::lock_guard lock(KernelMutex());
  // Open keys stay open: queries on them return ERROR_FILE_NOT_FOUND until values are set again,
  // and they still need RegCloseKey.
  Reg().keys.clear();
}

size_t OpenRegistryKeys() {
  std::lock_guard lock(KernelMutex());
  // Counts handles, not distinct keys: one key opened twice counts as two.
  return Reg().open.size();
}

void SetExecutablePath(const std::string& path) { ProcessPaths().executable = path; }

void SetSystemDirectory(const std::string& path) {
  ProcessPaths().systemDirectory = path.empty() ? "/usr/lib/zelkon/system" : path;
}

size_t LiveBitmaps() {
  std::lock_guard lock(KernelMutex());
  return Bitmaps().size();
}

}  // namespace zelkwin32
