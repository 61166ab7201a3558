// The host stand-in ("simhost"): a simulated Zelkon host for tests and the
// zelk command.
//
// One Host is current at a time. It offers the host routines to plugins
// through its resolver, loads plugins and calls their entry points, keeps
// what they register, lays objects out as the real host does, calls
// registered routines by their declarations, and counts every reference so
// that it can report leaks and double releases.
//
// Errors of host code (an unknown member, no fitting overload, a property
// that cannot be read) throw HostError; nothing is ever thrown through a
// plugin's frames. Problems caused by plugins (a malformed record, a release
// of a dead object) are collected in Problems() instead.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "zelk/host_abi.h"
#include "zelk/records.h"
#include "zelk/simhost/declaration.h"
#include "zelk/simhost/value.h"

namespace zelk::simhost {

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Host;

struct HostOptions {
  // What ZELKGetZKVersion answers; none withdraws the routine.
  std::optional<double> version = 2007.04;
  // Whether the host runs inside a built application rather than the IDE
  // (what ZELKinRuntime answers).
  bool builtApplication = false;
  // What ZELKenterMovies answers when QuickTime can be had; false makes the
  // host one without movies.
  bool moviesAvailable = true;
};

// One entry of the call record: a resolver lookup or a call of a host routine.
struct HostEvent {
  enum class Kind { kLookup, kCall };
  Kind kind;
  std::string routine;
  std::string detail;  // e.g. the registered declaration or class name
};

struct ClassInfo;

struct MethodInfo {
  Declaration declaration;
  std::string text;  // the declaration as registered
  Routine routine = nullptr;
  Routine secondRoutine = nullptr;  // setter of an assignable getter method
  uint32_t flags = 0;
  const ClassInfo* owner = nullptr;  // null for global methods
  std::string plugin;                // file name of the registering plugin
};

struct PropertyInfo {
  std::string name;
  std::string type;
  uint32_t flags = 0;
  Routine getter = nullptr;  // null: not readable; kDirectAccess: field at param
  Routine setter = nullptr;
  int32_t param = 0;
  bool Readable() const { return getter != nullptr; }
  bool Assignable() const { return setter != nullptr; }
  bool Direct() const { return getter == kDirectAccess || setter == kDirectAccess; }
};

struct ConstantInfo {
  std::string name;
  std::string value;
};

// A member of a host class that no class record lists (a FolderItem's
// Path, a MemoryBlock's Byte(offset)): a call, a read (no arguments) or an
// assignment (the value as the one argument).
struct NativeCall {
  std::string_view name;
  std::vector<Value>& arguments;
  bool assignment = false;
};

// Behaviour of a class the host itself provides (Picture, a progress
// recorder...): called when an object dies, and the interfaces it implements.
struct NativeClass {
  std::function<void(void* object)> destroy{};
  // Answers a member: nullopt when the class has no such member; HostError
  // for arguments that do not fit.
  std::function<std::optional<Value>(Host& host, void* object, NativeCall& call)> member{};
  // interface name -> method name -> routine address (cdecl, object first)
  std::map<std::string, std::map<std::string, void*>> interfaceRoutines{};
};

struct ClassInfo {
  std::string name;
  const ClassInfo* superclass = nullptr;
  std::string superclassName;
  uint32_t dataOffset = 0;  // where the class's own data starts in an object
  uint32_t dataSize = 0;
  Routine constructor = nullptr;
  Routine destructor = nullptr;
  std::vector<PropertyInfo> properties;
  std::vector<MethodInfo> methods;  // constructors included (named after the class)
  std::vector<ConstantInfo> constants;
  uint32_t flags = 0;
  uint32_t methodRecordBytes = 0;     // 12 or 16: how the host read the method table
  ClassDefinition* record = nullptr;  // the plugin's record (null for host classes)
  std::vector<ClassDefinition*> extensions;
  std::unique_ptr<NativeClass> native;
  std::string plugin;

  bool IsA(std::string_view className) const;
};

struct InterfaceInfo {
  std::string name;
  std::vector<MethodInfo> methods;
  uint32_t methodRecordBytes = 0;
  std::string plugin;
};

// What one loaded plugin registered, in order ("class Rect", "method Wave(...)").
struct LoadedPlugin {
  std::string path;
  std::string name;  // file name without folder
  std::vector<std::string> registrations;
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host whose routines the plugins are calling; throws when none exists.
  static Host& Current();
  static Host* CurrentOrNull();

  const HostOptions& Options() const { return options_; }
  // The interface version the last plugin passed to RegisterPluginVersion.
  std::optional<int32_t> PluginInterfaceVersion() const { return pluginInterfaceVersion_; }

  // ---- Routines offered to plugins ----
  // The resolver handed to ZELKPluginMain (cdecl).
  static void* Resolve(const char* name);
  void OfferRoutine(std::string name, void* address);
  // Offers `routine` under the name of the contract `C`; a routine of another
  // type does not compile.
  template <abi::HostRoutine C>
  void Offer(typename C::Fn* routine) {
    OfferRoutine(C::kName, reinterpret_cast<void*>(routine));
  }
  // The resolver answers null for `name` until restored.
  void Withdraw(std::string_view name);
  void Restore(std::string_view name);
  std::vector<std::string> RoutineNames() const;

  // ---- Call record ----
  const std::vector<HostEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  void Record(HostEvent::Kind kind, std::string routine, std::string detail = {});
  // Names of the called routines (lookups left out), in order.
  std::vector<std::string> CalledRoutines() const;
  size_t LookupCount(std::string_view routine) const;

  // ---- Plugins ----
  // Loads a plugin library and calls its entry point; throws on failure.
  const LoadedPlugin& LoadPlugin(const std::string& path);
  const std::vector<LoadedPlugin>& Plugins() const { return plugins_; }

  // ---- What was registered ----
  const std::vector<MethodInfo>& GlobalMethods() const { return globalMethods_; }
  const ClassInfo* FindClass(std::string_view name) const;
  const InterfaceInfo* FindInterface(std::string_view name) const;
  std::vector<const ClassInfo*> Classes() const;
  std::vector<const InterfaceInfo*> Interfaces() const;
  // A host class (Picture, Graphics...) with native behaviour.
  ClassInfo& DefineHostClass(std::string name, uint32_t dataSize, NativeClass native,
                             std::string superclass = {});

  // ---- Objects ----
  // A new object of `className`, constructed by the class's constructor routine
  // and then the constructor method that fits `arguments` (if any).
  ObjectRef New(std::string_view className, std::vector<Value> arguments = {});
  // A bare object (PluginNewInstance): zeroed data, constructor routines run.
  void* NewInstance(const ClassInfo& cls);
  const ClassInfo* ClassOf(void* object) const;  // null for no live object
  // The start of `cls`'s data inside `object`.
  uint8_t* DataOf(void* object, const ClassInfo& cls) const;
  // Host-side data of a host class's object (a picture's pixels...).
  void* NativeData(void* object) const;
  void SetNativeData(void* object, void* data);
  int32_t ReferenceCount(void* object) const;  // 0 for a dead or unknown object
  bool IsLive(void* object) const;
  size_t LiveObjects() const;
  std::vector<void*> LiveObjectList() const;
  // Host routines: one reference more / less, with checks.
  void Retain(void* object);
  void Release(void* object);
  // "Rect #3": the class name and serial number of an object, for messages.
  std::string NameOf(void* object) const;

  // ---- Calls by declaration ----
  Value Call(std::string_view method, std::vector<Value> arguments = {});
  // The same, with ByRef arguments written back into `arguments`.
  Value CallByRef(std::string_view method, std::vector<Value>& arguments);
  Value Invoke(const ObjectRef& object, std::string_view method, std::vector<Value> arguments = {});
  Value InvokeByRef(const ObjectRef& object, std::string_view method,
                    std::vector<Value>& arguments);
  Value Get(const ObjectRef& object, std::string_view property);
  void Set(const ObjectRef& object, std::string_view property, const Value& value);
  // The overload of `candidates` that fits `arguments`, or null.
  const MethodInfo* ChooseOverload(const std::vector<const MethodInfo*>& candidates,
                                   const std::vector<Value>& arguments) const;
  // Whether a value may be passed where `type` is declared.
  bool Fits(const Value& value, std::string_view type) const;

  // ---- Problems and checks ----
  // Malformed records, releases of dead objects, calls with unknown objects.
  const std::vector<std::string>& Problems() const { return problems_; }
  void ReportProblem(std::string message);
  // Everything a clean test leaves behind: problems, live objects (leaks),
  // and whatever other checks were added (picture locks, global handles).
  std::vector<std::string> Audit() const;
  void AddAuditCheck(std::function<void(std::vector<std::string>&)> check);

  // State a host service keeps per host (pictures, graphics...), made on first use.
  template <class T>
  T& State() {
    auto& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  struct Object;

  Object* Find(void* object) const;
  void Destroy(Object& object);
  std::vector<const MethodInfo*> MethodsNamed(const ClassInfo* cls, std::string_view name) const;
  Value CallMethod(const MethodInfo& method, void* self, std::vector<Value>& arguments);
  ClassInfo* FindClassMutable(std::string_view name);

 public:
  // Registration entry points, called by the routines offered to plugins.
  void RegisterMethod(const MethodDefinition* record);
  void RegisterClass(ClassDefinition* record, bool extension);
  void RegisterInterface(InterfaceDefinition* record);
  void SetPluginInterfaceVersion(int32_t version) { pluginInterfaceVersion_ = version; }
  // The instance-data offset the simulated version writes into class records.
  uint32_t InstanceDataBase() const;
  // Whether method tables in class and interface records are 16-byte records.
  bool ReadsFullMethodRecords() const;
  // The interface routine an object offers, or null.
  void* InterfaceRoutine(void* object, std::string_view interfaceName,
                         std::string_view method) const;
  bool Implements(void* object, std::string_view interfaceName) const;
  // A member of a host class (NativeClass::member) of `object`'s class or a
  // superclass, or nullopt.
  std::optional<Value> NativeMember(void* object, NativeCall& call);

 private:
  HostOptions options_;
  std::optional<int32_t> pluginInterfaceVersion_;
  std::map<std::string, void*> routines_;
  std::vector<std::string> withdrawn_;
  std::vector<HostEvent> events_;
  std::vector<LoadedPlugin> plugins_;
  std::string loadingPlugin_;
  std::vector<MethodInfo> globalMethods_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::vector<std::unique_ptr<InterfaceInfo>> interfaces_;
  std::map<void*, std::unique_ptr<Object>> objects_;  // live and dead (kept to catch reuse)
  uint32_t nextSerial_ = 1;
  std::vector<std::string> problems_;
  std::vector<std::function<void(std::vector<std::string>&)>> auditChecks_;
  std::string scratchDirectory_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace zelk::simhost
