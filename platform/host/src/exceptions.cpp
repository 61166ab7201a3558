/*
 * Carries an exception raised by a plugin routine over to host code. `RaiseException` only stores
 * the object in the host's `ExceptionState`; after the routine returns, `ThrowRaisedException`
 * takes it out and throws it as a C++ `HostException`, or `DiscardRaisedException` takes it out
 * and reports it. The exception classes share the root class's data, whose message slot owns a
 * string reference.
 */
#include "zelk/simhost/exceptions.h"

#include "offered_routine.h"
#include "zelk/simhost/strings.h"

namespace zelk::simhost {
namespace {

// RuntimeException's data: its Message (a string reference) and ErrorNumber.
constexpr int32_t kMessageField = 0;
// The message pointer before this field has four bytes, so the layout depends on 32-bit pointers.
constexpr int32_t kErrorNumberField = 4;
constexpr uint32_t kExceptionDataBytes = 8;

// Holds at most one pending exception, empty when there is none. A second raise replaces the first
// and drops its reference.
struct ExceptionState {
  ObjectRef raised;
};

// The offset counts from the root class's data, also for an object of a subclass. The root class
// must be defined already and `exception` must be an instance of it.
void** MessageSlot(Host& host, void* exception) {
  const ClassInfo* base = host.FindClass(kExceptionClasses[0]);
  return reinterpret_cast<void**>(host.DataOf(exception, *base) + kMessageField);
}

// RuntimeRaiseException(exception): raised when the plugin routine returns.
void RaiseException(Host& host, HostObject exception) {
  const ClassInfo* cls = host.ClassOf(exception);
  if (cls == nullptr || !cls->IsA(kExceptionClasses[0])) {
    host.ReportProblem("RuntimeRaiseException given " + host.NameOf(exception) +
                       (cls == nullptr ? ", which is not alive" : ", not an exception"));
    // The caller hands over its reference whatever the object is, so a live object of the wrong
    // class is released here; a dead one has nothing left to release.
    if (cls != nullptr) host.Release(exception);  // taken over all the same
    return;
  }
  host.State<ExceptionState>().raised = ObjectRef::Adopt(exception);
}

}  // namespace

HostException::HostException(ObjectRef exception, const std::string& message)
    : HostError(message), exception_(std::move(exception)) {
  // Uses the member because the parameter has been moved from. Without a current host the class
  // name stays unset.
  if (Host* host = Host::CurrentOrNull())
    if (const ClassInfo* cls = host->ClassOf(exception_.get())) className_ = cls->name;
}

void InstallExceptions(Host& host) {
  // The object owns its message string, so that reference is dropped with it. The lambda keeps a
  // reference to `host`, which must outlive the class.
  NativeClass base{.destroy = [&host](void* exception) {
    void** message = MessageSlot(host, exception);
    if (*message != nullptr) host.Release(*message);
    *message = nullptr;
  }};
  // The root comes first because the classes in the loop below name it as their parent; they add
  // no data of their own.
  ClassInfo& root = host.DefineHostClass(kExceptionClasses[0], kExceptionDataBytes, base);
  root.properties.push_back({"Message", "String", 0, kDirectAccess, kDirectAccess, kMessageField});
  root.properties.push_back(
      {"ErrorNumber", "Integer", 0, kDirectAccess, kDirectAccess, kErrorNumberField});
  for (size_t i = 1; i < std::size(kExceptionClasses); ++i)
    host.DefineHostClass(kExceptionClasses[i], 0, NativeClass{}, kExceptionClasses[0]);
  OfferRecorded<abi::RaiseException, kObjectNameUnlessNil, &RaiseException>(host);
}

ObjectRef MakeException(Host& host, std::string_view className, std::string_view message) {
  const ClassInfo* cls = host.FindClass(className);
  if (cls == nullptr || !cls->IsA(kExceptionClasses[0]))
    throw HostError("no exception class " + std::string(className));
  // Adopting at once means the new object is released if setting the message throws.
  ObjectRef exception = ObjectRef::Adopt(host.NewInstance(*cls));
  if (!message.empty()) host.Set(exception, "Message", Value(std::string(message)));
  return exception;
}

std::string ExceptionMessage(Host& host, void* exception) {
  const ClassInfo* cls = host.ClassOf(exception);
  if (cls == nullptr || !cls->IsA(kExceptionClasses[0])) return {};
  auto text = StringValueOf(host, *MessageSlot(host, exception));
  return text ? text->AsString() : std::string();
}

void ThrowRaisedException(Host& host, std::string_view routine) {
  // Taking the exception out of the state first keeps a later call from throwing it again.
  ObjectRef raised = std::move(host.State<ExceptionState>().raised);
  if (!raised) return;
  // Name and message are read while `raised` still holds the object, before it moves into the
  // `HostException`. A class C with message "bad" raised by R reads "C raised by R: bad".
  const std::string name = host.ClassOf(raised.get())->name;
  const std::string message = ExceptionMessage(host, raised.get());
  throw HostException(std::move(raised), name + " raised by " + std::string(routine) +
                                             (message.empty() ? "" : ": " + message));
}

void DiscardRaisedException(Host& host, std::string_view where) {
  // The reference is dropped when this function ends, after the report has used the object's name.
  ObjectRef raised = std::move(host.State<ExceptionState>().raised);
  if (raised)
    host.ReportProblem(host.NameOf(raised.get()) + " raised " + std::string(where) +
                       ", where no host code can catch it");
}

}  // namespace zelk::simhost
