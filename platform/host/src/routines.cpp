// The core host routines offered to plugins through the resolver. Each one
// records its call, checks what it is given and never throws: a plugin's
// mistake becomes a problem in the host's report.
#include <cinttypes>
#include <cstdio>

#include "zelk/simhost/host.h"

namespace zelk::simhost {
namespace {

Host* Active() { return Host::CurrentOrNull(); }

// RegisterPluginVersion(version): the interface version the plugin was built for.
void RegisterPluginVersion(int32_t version) {
  Host* host = Active();
  if (host == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "RegisterPluginVersion", std::to_string(version));
  host->SetPluginInterfaceVersion(version);
}

// ZELKGetZKVersion(): the simulated version (withdrawn when there is none).
double ZELKGetZKVersion() {
  Host* host = Active();
  if (host == nullptr) return 0.0;
  host->Record(HostEvent::Kind::kCall, "ZELKGetZKVersion");
  return host->Options().version.value_or(0.0);
}

// PluginRegisterMethod(record): one global method; the record stays the plugin's.
void PluginRegisterMethod(const MethodDefinition* record) {
  Host* host = Active();
  if (host == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "PluginRegisterMethod",
               record != nullptr && record->declaration != nullptr ? record->declaration : "");
  host->RegisterMethod(record);
}

// PluginRegisterClass(record): writes the instance-data offset into word 4.
void PluginRegisterClass(ClassDefinition* record) {
  Host* host = Active();
  if (host == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "PluginRegisterClass",
               record != nullptr && record->name != nullptr ? record->name : "");
  host->RegisterClass(record, false);
}

// PluginRegisterClassExtension(record): members added to an existing class.
void PluginRegisterClassExtension(ClassDefinition* record) {
  Host* host = Active();
  if (host == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "PluginRegisterClassExtension",
               record != nullptr && record->name != nullptr ? record->name : "");
  host->RegisterClass(record, true);
}

// PluginRegisterInterface(record): an interface usable as a parameter type.
void PluginRegisterInterface(InterfaceDefinition* record) {
  Host* host = Active();
  if (host == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "PluginRegisterInterface",
               record != nullptr && record->name != nullptr ? record->name : "");
  host->RegisterInterface(record);
}

// PluginNewInstance(className): a new object with one reference for the caller, or nil.
void* PluginNewInstance(const char* className) {
  Host* host = Active();
  if (host == nullptr) return nullptr;
  host->Record(HostEvent::Kind::kCall, "PluginNewInstance", className != nullptr ? className : "");
  const ClassInfo* cls = className != nullptr ? host->FindClass(className) : nullptr;
  if (cls == nullptr) {
    host->ReportProblem(std::string("PluginNewInstance of unknown class ") +
                        (className != nullptr ? className : "(null)"));
    return nullptr;
  }
  return host->NewInstance(*cls);
}

// GetInterfaceRoutine(object, interface, method): routine(object, ...) or null.
void* GetInterfaceRoutine(void* object, const char* interfaceName, const char* method) {
  Host* host = Active();
  if (host == nullptr) return nullptr;
  host->Record(HostEvent::Kind::kCall, "GetInterfaceRoutine",
               std::string(interfaceName != nullptr ? interfaceName : "") + "." +
                   (method != nullptr ? method : ""));
  if (object == nullptr || interfaceName == nullptr || method == nullptr) return nullptr;
  if (!host->IsLive(object)) {
    host->ReportProblem("GetInterfaceRoutine on an object that is not alive");
    return nullptr;
  }
  return host->InterfaceRoutine(object, interfaceName, method);
}

// ZELKLockObject(object) / ZELKUnlockObject(object): one reference more or less.
void ZELKLockObject(void* object) {
  Host* host = Active();
  if (host == nullptr || object == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "ZELKLockObject", host->NameOf(object));
  host->Retain(object);
}

void ZELKUnlockObject(void* object) {
  Host* host = Active();
  if (host == nullptr || object == nullptr) return;
  host->Record(HostEvent::Kind::kCall, "ZELKUnlockObject", host->NameOf(object));
  host->Release(object);
}

template <class Fn>
void* Address(Fn* routine) {
  return reinterpret_cast<void*>(routine);
}

}  // namespace

void OfferCoreRoutines(Host& host) {
  host.OfferRoutine("RegisterPluginVersion", Address(&RegisterPluginVersion));
  host.OfferRoutine("ZELKGetZKVersion", Address(&ZELKGetZKVersion));
  host.OfferRoutine("PluginRegisterMethod", Address(&PluginRegisterMethod));
  host.OfferRoutine("PluginRegisterClass", Address(&PluginRegisterClass));
  host.OfferRoutine("PluginRegisterClassExtension", Address(&PluginRegisterClassExtension));
  host.OfferRoutine("PluginRegisterInterface", Address(&PluginRegisterInterface));
  host.OfferRoutine("PluginNewInstance", Address(&PluginNewInstance));
  host.OfferRoutine("GetInterfaceRoutine", Address(&GetInterfaceRoutine));
  host.OfferRoutine("ZELKLockObject", Address(&ZELKLockObject));
  host.OfferRoutine("ZELKUnlockObject", Address(&ZELKUnlockObject));
}

}  // namespace zelk::simhost
