// An exception object raised in a script, by Raise or by a plugin (through
// RuntimeRaiseException), on its way to a Catch. Uncaught, it is a runtime
// error naming its class where it was raised.
#pragma once

#include <string>

#include "script_error.h"
#include "zelk/simhost/exceptions.h"
#include "zelk/simhost/value.h"

namespace zelk::script {

class ScriptException : public ScriptError {
 public:
  // `what` tells where it came from ("raised by Foo(x As Integer)").
  ScriptException(Location where, simhost::ObjectRef exception, const std::string& className,
                  const std::string& what)
      : ScriptError(Kind::kRuntime, where, "uncaught " + className + " " + what),
        exception_(std::move(exception)) {}
  const simhost::ObjectRef& exception() const { return exception_; }

 private:
  simhost::ObjectRef exception_;
};

// An exception a plugin raised during `display` (a call, a property, a New),
// on its way to the script's Catch.
[[noreturn]] inline void Reraise(Location where, const simhost::HostException& raised,
                                 const std::string& display) {
  throw ScriptException(where, raised.exception(), raised.className(), "raised by " + display);
}

}  // namespace zelk::script
