/*
 * Runs one plugin host at a time: it keeps the routines plugins look up by name, the loaded
 * plugins, the classes and the reference-counted objects, plus a record of events and problems. A
 * plugin is copied, opened and handed Resolve, through which it finds the host's routines by way
 * of gCurrent. Objects start in NewInstance with one reference and end in Destroy when Release
 * drops the last one, but their records stay behind, marked dead, so that later misuse can be
 * reported. Audit gathers those reports together with objects still alive.
 */
#include "zelk/simhost/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "object.h"
#include "zelk/simhost/exceptions.h"

namespace zelk::simhost {
namespace {

// The running host. Resolve is given to plugins as a plain function pointer, so it has no object
// to work on and goes through this.
Host* gCurrent = nullptr;

// Bytes of the host's own object header; plugin data starts here.
constexpr uint32_t kHeaderBytes = 24;
constexpr uint32_t kWideHeaderBytes = 28;  // hosts newer than 5.0 and older than 5.5

}  // namespace

void OfferCoreRoutines(Host& host);    // routines.cpp
void InstallPictures(Host& host);      // pictures.cpp
void InstallGraphics(Host& host);      // graphics.cpp
void InstallStrings(Host& host);       // strings.cpp
void InstallFolderItems(Host& host);   // folder_items.cpp
void InstallMemoryBlocks(Host& host);  // memory_blocks.cpp
void InstallExceptions(Host& host);    // exceptions.cpp
void InstallMovies(Host& host);        // movies.cpp

bool ClassInfo::IsA(std::string_view className) const {
  // The search starts at the class itself, so an exact match counts as well as a superclass.
  for (const ClassInfo* c = this; c != nullptr; c = c->superclass)
    if (SameName(c->name, className)) return true;
  return false;
}

Host::Host(HostOptions options) : options_(options) {
  // Thrown before gCurrent is touched, so a refused second host leaves the running one in place.
  if (gCurrent != nullptr) throw HostError("another host is already running");
  gCurrent = this;
  OfferCoreRoutines(*this);
  InstallPictures(*this);
  InstallGraphics(*this);
  InstallStrings(*this);
  InstallFolderItems(*this);
  InstallMemoryBlocks(*this);
  InstallExceptions(*this);
  InstallMovies(*this);
  // Without a version, a lookup of this name answers null, as for a routine the host does not
  // have.
  if (!options_.version) Withdraw("ZELKGetZKVersion");
}

Host::~Host() {
  // Objects are torn down whatever their reference count. Destroy marks an object without erasing
  // its entry, so a destructor may release others during this loop; those that die that way are
  // then skipped by the check.
  for (auto& [address, object] : objects_)
    if (!object->dead && !object->dying) Destroy(*object);
  objects_.clear();
  if (!scratchDirectory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory_, ignored);
  }
  // Cleared last, because hooks run by the loop above, such as DestroyGraphics, reach the host
  // through it.
  gCurrent = nullptr;
}

Host& Host::Current() {
  if (gCurrent == nullptr) throw HostError("no host is running");
  return *gCurrent;
}

Host* Host::CurrentOrNull() { return gCurrent; }

// ---- Routines and the call record ----

void* Host::Resolve(const char* name) {
  Host* host = gCurrent;
  if (host == nullptr || name == nullptr) return nullptr;
  // Recorded before the answer is known, so lookups of withdrawn and unknown names show up in
  // LookupCount too.
  host->Record(HostEvent::Kind::kLookup, name);
  if (std::find(host->withdrawn_.begin(), host->withdrawn_.end(), name) != host->withdrawn_.end())
    return nullptr;
  auto it = host->routines_.find(name);
  return it != host->routines_.end() ? it->second : nullptr;
}

// A second offer under the same name replaces the first address.
void Host::OfferRoutine(std::string name, void* address) { routines_[std::move(name)] = address; }

// Only the name is noted; the address stays in routines_, so Restore can bring the routine back
// and RoutineNames still lists it.
void Host::Withdraw(std::string_view name) { withdrawn_.emplace_back(name); }

void Host::Restore(std::string_view name) { std::erase(withdrawn_, std::string(name)); }

std::vector<std::string> Host::RoutineNames() const {
  std::vector<std::string> names;
  for (const auto& [name, address] : routines_) names.push_back(name);
  return names;
}

void Host::Record(HostEvent::Kind kind, std::string routine, std::string detail) {
  events_.push_back({kind, std::move(routine), std::move(detail)});
}

std::vector<std::string> Host::CalledRoutines() const {
  std::vector<std::string> names;
  for (const HostEvent& e : events_)
    if (e.kind == HostEvent::Kind::kCall) names.push_back(e.routine);
  return names;
}

size_t Host::LookupCount(std::string_view routine) const {
  return std::count_if(events_.begin(), events_.end(), [&](const HostEvent& e) {
    return e.kind == HostEvent::Kind::kLookup && e.routine == routine;
  });
}

// ---- Plugins ----

const LoadedPlugin& Host::LoadPlugin(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw HostError(path + ": no such plugin file");
  // Each host loads its own copy, so that a plugin's statics (routine slots,
  // entry-time choices, records the host wrote into) start afresh.
  if (scratchDirectory_.empty()) {
    std::string pattern = (fs::temp_directory_path() / "zelkhost.XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw HostError("cannot make a scratch folder");
    scratchDirectory_ = pattern;
  }
  const std::string name = fs::path(path).filename().string();
  // The number gives each copy a path of its own: a first "a.so" becomes "0-a.so", and a later
  // plugin of the same name becomes "1-a.so". With one shared path, dlopen could hand back the
  // library already loaded.
  const fs::path copy =
      fs::path(scratchDirectory_) / (std::to_string(plugins_.size()) + "-" + name);
  if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error))
    throw HostError(path + ": cannot copy the plugin: " + error.message());
  // RTLD_NOW makes a missing symbol fail here instead of in the middle of a later call, and
  // RTLD_LOCAL keeps the plugin's symbols from serving libraries loaded after it.
  void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The loaded library keeps its mapping after the file is unlinked, so the copy can go at once,
  // whether or not loading worked.
  fs::remove(copy, error);
  if (library == nullptr) throw HostError(path + ": cannot load: " + dlerror());
  using Entry = void (*)(void* (*)(const char*));
  auto entry = reinterpret_cast<Entry>(dlsym(library, "ZELKPluginMain"));
  if (entry == nullptr) {
    dlclose(library);
    throw HostError(path + ": exports no ZELKPluginMain");
  }
  // Like the real host, the library stays loaded until the process ends: the
  // records and tables it registered must outlive every object (and leak
  // checkers see its never-freed method tables as still reachable).
  plugins_.push_back({path, name, {}});
  // Set only while the entry routine runs, so that work done during that call can be tied to this
  // plugin.
  loadingPlugin_ = name;
  entry(&Host::Resolve);
  loadingPlugin_.clear();
  DiscardRaisedException(*this, "by " + name + " while it was loading");
  return plugins_.back();
}

// ---- Classes ----

const ClassInfo* Host::FindClass(std::string_view name) const {
  for (const auto& cls : classes_)
    if (SameName(cls->name, name)) return cls.get();
  return nullptr;
}

ClassInfo* Host::FindClassMutable(std::string_view name) {
  return const_cast<ClassInfo*>(FindClass(name));
}

const InterfaceInfo* Host::FindInterface(std::string_view name) const {
  for (const auto& i : interfaces_)
    if (SameName(i->name, name)) return i.get();
  return nullptr;
}

std::vector<const ClassInfo*> Host::Classes() const {
  std::vector<const ClassInfo*> all;
  for (const auto& cls : classes_) all.push_back(cls.get());
  return all;
}

std::vector<const InterfaceInfo*> Host::Interfaces() const {
  std::vector<const InterfaceInfo*> all;
  for (const auto& i : interfaces_) all.push_back(i.get());
  return all;
}

ClassInfo& Host::DefineHostClass(std::string name, uint32_t dataSize, NativeClass native,
                                 std::string superclass) {
  if (FindClass(name) != nullptr) throw HostError("class " + name + " is already defined");
  auto cls = std::make_unique<ClassInfo>();
  cls->name = std::move(name);
  if (!superclass.empty()) {
    cls->superclass = FindClass(superclass);
    if (cls->superclass == nullptr) throw HostError("unknown superclass " + superclass);
    cls->superclassName = superclass;
  }
  // A subclass's data follows its superclass's. With a 24-byte header, a base class with 8 bytes
  // of data starts at 24 and its subclass at 32; a subclass with 4 bytes then makes instances of
  // 36 bytes.
  cls->dataOffset = cls->superclass != nullptr
                        ? cls->superclass->dataOffset + cls->superclass->dataSize
                        : InstanceDataBase();
  cls->dataSize = dataSize;
  cls->native = std::make_unique<NativeClass>(std::move(native));
  // The list holds owning pointers, so the ClassInfo addresses kept by objects and subclasses stay
  // valid as it grows.
  classes_.push_back(std::move(cls));
  return *classes_.back();
}

uint32_t Host::InstanceDataBase() const {
  // No version counts as 0.0 and gets the 24-byte header. Both ends of the range are excluded: 5.2
  // gets 28 bytes, while 5.0 and 5.5 get 24.
  const double v = options_.version.value_or(0.0);
  return (v > 5.0 && v < 5.5) ? kWideHeaderBytes : kHeaderBytes;
}

// Written as the plugins' rule ("below 5.9, 12-byte records"), so that both
// read the same form under a version that is no number.
bool Host::ReadsFullMethodRecords() const { return !(options_.version.value_or(0.0) < 5.9); }

// ---- Objects ----

void* Host::NewInstance(const ClassInfo& cls) {
  auto object = std::make_unique<Object>();
  object->size = cls.dataOffset + cls.dataSize;
  object->memory = std::make_unique<uint8_t[]>(object->size);  // zeroed
  object->cls = &cls;
  object->references = 1;
  object->serial = nextSerial_++;
  void* address = object->memory.get();
  // Registered before the constructor routines run, so that they can already retain the object or
  // ask for its class.
  objects_[address] = std::move(object);
  // Constructor routines from the base class down.
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls; c != nullptr; c = c->superclass) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->constructor != nullptr)
      reinterpret_cast<void (*)(void*)>((*it)->constructor)(address);
  // The caller owns the single reference set above.
  return address;
}

// Dead objects are found as well, because Destroy keeps their records; callers that need a live
// one check the flag or go through ClassOf.
Host::Object* Host::Find(void* object) const {
  auto it = objects_.find(object);
  return it != objects_.end() ? it->second.get() : nullptr;
}

const ClassInfo* Host::ClassOf(void* object) const {
  Object* o = Find(object);
  return o != nullptr && !o->dead ? o->cls : nullptr;
}

// Nothing is checked: the object must be an instance of cls or of a subclass, or the offset points
// at other data.
uint8_t* Host::DataOf(void* object, const ClassInfo& cls) const {
  return static_cast<uint8_t*>(object) + cls.dataOffset;
}

void* Host::NativeData(void* object) const {
  Object* o = Find(object);
  return o != nullptr ? o->nativeData : nullptr;
}

void Host::SetNativeData(void* object, void* data) {
  if (Object* o = Find(object)) o->nativeData = data;
}

int32_t Host::ReferenceCount(void* object) const {
  Object* o = Find(object);
  return o != nullptr && !o->dead ? o->references : 0;
}

// An object whose last reference was just dropped is no longer live by this test while its
// destructors run, although ClassOf still gives its class until they finish.
bool Host::IsLive(void* object) const { return ReferenceCount(object) > 0; }

size_t Host::LiveObjects() const {
  return std::count_if(objects_.begin(), objects_.end(),
                       [](const auto& entry) { return !entry.second->dead; });
}

std::vector<void*> Host::LiveObjectList() const {
  std::vector<void*> live;
  for (const auto& [address, object] : objects_)
    if (!object->dead) live.push_back(address);
  return live;
}

// Works for dead objects too, so a problem report can name them, as in "Picture #3".
std::string Host::NameOf(void* object) const {
  Object* o = Find(object);
  if (o == nullptr) return "unknown object";
  return o->cls->name + " #" + std::to_string(o->serial);
}

void Host::Retain(void* object) {
  Object* o = Find(object);
  if (o == nullptr) return ReportProblem("reference taken on an unknown object");
  if (o->dead) return ReportProblem("reference taken on " + NameOf(object) + " after it died");
  ++o->references;
}

void Host::Release(void* object) {
  Object* o = Find(object);
  if (o == nullptr) return ReportProblem("reference dropped on an unknown object");
  if (o->dead) return ReportProblem("double release: " + NameOf(object) + " was already dead");
  // A destructor dropping a reference its object holds on itself (a cycle
  // torn down when the host stops) must not start the teardown again.
  if (--o->references <= 0 && !o->dying) Destroy(*o);
}

void Host::Destroy(Object& object) {
  // Set before any destructor runs, because Release reads it to avoid a second teardown.
  object.dying = true;
  void* address = object.memory.get();
  // From the derived class up, the reverse of construction, so a destructor still finds its
  // superclass's part intact.
  for (const ClassInfo* c = object.cls; c != nullptr; c = c->superclass) {
    if (c->destructor != nullptr) reinterpret_cast<void (*)(void*)>(c->destructor)(address);
    if (c->native && c->native->destroy) c->native->destroy(address);
  }
  // The record and its memory are kept. The address therefore cannot be given to a new object, and
  // a stale pointer is recognised as dead instead of passing for something else.
  object.dead = true;
  object.references = 0;
  object.nativeData = nullptr;
}

void* Host::InterfaceRoutine(void* object, std::string_view interfaceName,
                             std::string_view method) const {
  // The most derived class is asked first, so its routine wins. An interface entry without the
  // wanted method does not end the search, which goes on to the superclasses.
  for (const ClassInfo* c = ClassOf(object); c != nullptr; c = c->superclass) {
    if (!c->native) continue;
    for (const auto& [name, routines] : c->native->interfaceRoutines) {
      if (!SameName(name, interfaceName)) continue;
      for (const auto& [methodName, routine] : routines)
        if (SameName(methodName, method)) return routine;
    }
  }
  return nullptr;
}

bool Host::Implements(void* object, std::string_view interfaceName) const {
  for (const ClassInfo* c = ClassOf(object); c != nullptr; c = c->superclass) {
    if (!c->native) continue;
    for (const auto& [name, routines] : c->native->interfaceRoutines)
      if (SameName(name, interfaceName)) return true;
  }
  return false;
}

std::optional<Value> Host::NativeMember(void* object, NativeCall& call) {
  // The first handler with an answer wins, and an answer of Nil counts; only an absent value
  // passes the question to the superclass.
  for (const ClassInfo* c = ClassOf(object); c != nullptr; c = c->superclass)
    if (c->native && c->native->member)
      if (auto answer = c->native->member(*this, object, call)) return answer;
  return std::nullopt;
}

// ---- Problems ----

void Host::ReportProblem(std::string message) { problems_.push_back(std::move(message)); }

void Host::AddAuditCheck(std::function<void(std::vector<std::string>&)> check) {
  auditChecks_.push_back(std::move(check));
}

std::vector<std::string> Host::Audit() const {
  // Works on a copy, so repeated audits list the same problems again. Objects still in proper use
  // count as leaked too, so it belongs after the caller has dropped its references.
  std::vector<std::string> findings = problems_;
  for (const auto& [address, object] : objects_)
    if (!object->dead)
      findings.push_back("leaked: " + NameOf(address) + " with " +
                         std::to_string(object->references) + " reference(s)");
  for (const auto& check : auditChecks_) check(findings);
  return findings;
}

}  // namespace zelk::simhost
