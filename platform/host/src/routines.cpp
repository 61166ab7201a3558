// The core host routines offered to plugins through the resolver. Each one
// checks what it is given and never throws: a plugin's mistake becomes a
// problem in the host's report. Their opening (the current host, the call
// record) is OfferRecorded's.
#include <string>

#include "offered_routine.h"
#include "zelk/simhost/host.h"

namespace zelk::simhost {
namespace {

// The detail of a registration: the record's name, "" without one.
constexpr auto kRecordName = [](const Host&, const auto* record) -> CallDetail {
  return std::string(record != nullptr && record->name != nullptr ? record->name : "");
};

// RegisterPluginVersion(version): the interface version the plugin was built for.
void RegisterPluginVersion(Host& host, int32_t version) { host.SetPluginInterfaceVersion(version); }
constexpr auto kVersionDetail = [](const Host&, int32_t version) -> CallDetail {
  return std::to_string(version);
};

// ZELKGetZKVersion(): the simulated version (withdrawn when there is none).
double GetZKVersion(Host& host) { return host.Options().version.value_or(0.0); }

// PluginRegisterMethod(record): one global method; the record stays the plugin's.
void RegisterMethod(Host& host, const MethodDefinition* record) { host.RegisterMethod(record); }
constexpr auto kDeclarationDetail = [](const Host&, const MethodDefinition* record) -> CallDetail {
  return std::string(record != nullptr && record->declaration != nullptr ? record->declaration
                                                                         : "");
};

// PluginRegisterClass(record): writes the instance-data offset into word 4.
void RegisterClass(Host& host, ClassDefinition* record) { host.RegisterClass(record, false); }

// PluginRegisterClassExtension(record): members added to an existing class.
void RegisterClassExtension(Host& host, ClassDefinition* record) {
  host.RegisterClass(record, true);
}

// PluginRegisterInterface(record): an interface usable as a parameter type.
void RegisterInterface(Host& host, InterfaceDefinition* record) { host.RegisterInterface(record); }

// PluginNewInstance(className): a new object with one reference for the caller, or nil.
void* NewInstance(Host& host, const char* className) {
  const ClassInfo* cls = className != nullptr ? host.FindClass(className) : nullptr;
  if (cls == nullptr) {
    host.ReportProblem(std::string("PluginNewInstance of unknown class ") +
                       (className != nullptr ? className : "(null)"));
    return nullptr;
  }
  return host.NewInstance(*cls);
}

// GetInterfaceRoutine(object, interface, method): routine(object, ...) or null.
void* GetInterfaceRoutine(Host& host, void* object, const char* interfaceName, const char* method) {
  if (object == nullptr || interfaceName == nullptr || method == nullptr) return nullptr;
  if (!host.IsLive(object)) {
    host.ReportProblem("GetInterfaceRoutine on an object that is not alive");
    return nullptr;
  }
  return host.InterfaceRoutine(object, interfaceName, method);
}
constexpr auto kMemberDetail = [](const Host&, void*, const char* interfaceName,
                                  const char* method) -> CallDetail {
  return std::string(interfaceName != nullptr ? interfaceName : "") + "." +
         (method != nullptr ? method : "");
};

// ZELKLockObject(object) / ZELKUnlockObject(object): one reference more or less.
void LockObject(Host& host, void* object) { host.Retain(object); }
void UnlockObject(Host& host, void* object) { host.Release(object); }

}  // namespace

void OfferCoreRoutines(Host& host) {
  OfferRecorded<abi::RegisterPluginVersion, kVersionDetail, &RegisterPluginVersion>(host);
  OfferRecorded<abi::GetZKVersion, kNoDetail, &GetZKVersion>(host);
  OfferRecorded<abi::RegisterMethod, kDeclarationDetail, &RegisterMethod>(host);
  OfferRecorded<abi::RegisterClass, kRecordName, &RegisterClass>(host);
  OfferRecorded<abi::RegisterClassExtension, kRecordName, &RegisterClassExtension>(host);
  OfferRecorded<abi::RegisterInterface, kRecordName, &RegisterInterface>(host);
  OfferRecorded<abi::NewInstance, kText, &NewInstance>(host);
  OfferRecorded<abi::GetInterfaceRoutine, kMemberDetail, &GetInterfaceRoutine>(host);
  OfferRecorded<abi::LockObject, kObjectNameUnlessNil, &LockObject>(host);
  OfferRecorded<abi::UnlockObject, kObjectNameUnlessNil, &UnlockObject>(host);
}

}  // namespace zelk::simhost
