// Routines made at run time for interface methods written in a script.
//
// A plugin calls an interface method as a plain cdecl function,
// routine(object, arguments...). For a script class there is no such
// function until the script runs, so each implemented method gets a libffi
// closure with the signature its declaration gives; the closure turns the raw
// arguments into Values and hands them to a target in the interpreter.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/simhost/declaration.h"
#include "zelk/simhost/value.h"

namespace zelk::script {

class InterfaceThunk {
 public:
  // Called with the object the plugin passed and the converted arguments.
  // It must not throw: the plugin's frames are below it. Its result is
  // converted to the declared result type (ignored for a Sub).
  using Target = std::function<simhost::Value(void* object, std::vector<simhost::Value> arguments)>;

  // A routine for `declaration`; null with `error` filled when a parameter
  // or result type cannot cross as a raw value (String).
  static std::unique_ptr<InterfaceThunk> Make(const simhost::Declaration& declaration,
                                              Target target, std::string* error);
  ~InterfaceThunk();
  InterfaceThunk(const InterfaceThunk&) = delete;
  InterfaceThunk& operator=(const InterfaceThunk&) = delete;

  // The cdecl routine address to hand to the host.
  void* Address() const { return code_; }

  // Implementation detail, public for the libffi entry function.
  enum class Raw { kInteger, kBoolean, kDouble, kSingle, kObject };
  void Dispatch(void* result, void** arguments);

 private:
  InterfaceThunk() = default;

  struct Signature;
  std::unique_ptr<Signature> signature_;
  Target target_;
  void* closure_ = nullptr;  // ffi_closure*
  void* code_ = nullptr;
};

// `d` rounded to single precision; beyond its range an infinity (a plain
// conversion of an out-of-range double is undefined behaviour).
float ToSingle(double d);

// Interfaces the host itself knows, with their method declarations, for
// hosts under which no plugin registers them (IProgressHandler from 5.5 on).
const std::vector<std::string>* HostInterfaceDeclarations(std::string_view name);

}  // namespace zelk::script
