// Host exceptions: RuntimeException and its subclasses, raised by plugins
// with RuntimeRaiseException and thrown into the calling host code (as
// HostException) when the plugin's routine returns.
//
// RuntimeRaiseException takes over the one reference its caller holds, as
// a returned object hands one to the host (also when it refuses an object
// that is no exception, reporting a problem). A second raise in the same
// call replaces the first.
#pragma once

#include <string>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// Exception classes the host has, base first.
inline constexpr const char* kExceptionClasses[] = {
    "RuntimeException", "UnsupportedFormatException", "NilObjectException", "OutOfBoundsException",
    "IOException"};

// An exception object raised in host code.
class HostException : public HostError {
 public:
  explicit HostException(ObjectRef exception, const std::string& message);
  const ObjectRef& exception() const { return exception_; }
  const std::string& className() const { return className_; }

 private:
  ObjectRef exception_;
  std::string className_;
};

void InstallExceptions(Host& host);

// A new exception object of `className` whose Message is `message`.
ObjectRef MakeException(Host& host, std::string_view className, std::string_view message = {});
// The Message of an exception object ("" when it has none).
std::string ExceptionMessage(Host& host, void* exception);

// Called when a plugin routine has returned: throws the exception it raised,
// if any.
void ThrowRaisedException(Host& host, std::string_view routine);
// Drops an exception raised outside any call (at load time), reporting it.
void DiscardRaisedException(Host& host, std::string_view where);

}  // namespace zelk::simhost
