/*
 * Builds C-callable routines at run time that forward to a std::function. Make maps each declared
 * type to a raw kind, describes the call to libffi and binds a closure whose user data is the
 * InterfaceThunk itself. A call to the closure's address goes through Entry to Dispatch, which
 * turns the raw arguments into Values, runs the target and writes back its result in the declared
 * form. The thunk's own address is fixed in the closure, so the thunk must outlive every use of
 * Address().
 */
#include "interface_thunk.h"

#include <ffi.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "zelk/simhost/host.h"

namespace zelk::script {

// The cif points into `types` and the closure points at the cif, so this stays in one place on the
// heap and `types` must not grow once ffi_prep_cif has run. parameters[i] goes with types[i + 1].
struct InterfaceThunk::Signature {
  ffi_cif cif{};
  std::vector<ffi_type*> types;  // the object, then the parameters
  std::vector<Raw> parameters;
  std::optional<Raw> result;
};

namespace {

using simhost::SameName;

// Any name not tested here counts as an object, class and interface names included; String alone
// has no raw form and gives nullopt.
std::optional<InterfaceThunk::Raw> RawOf(std::string_view type) {
  using Raw = InterfaceThunk::Raw;
  if (SameName(type, "Integer") || SameName(type, "Color")) return Raw::kInteger;
  if (SameName(type, "Boolean")) return Raw::kBoolean;
  if (SameName(type, "Double")) return Raw::kDouble;
  if (SameName(type, "Single")) return Raw::kSingle;
  if (SameName(type, "String")) return std::nullopt;
  return Raw::kObject;
}

ffi_type* FfiTypeOf(InterfaceThunk::Raw raw) {
  switch (raw) {
    case InterfaceThunk::Raw::kInteger:
      return &ffi_type_sint32;
    case InterfaceThunk::Raw::kBoolean:
      return &ffi_type_uint8;
    case InterfaceThunk::Raw::kDouble:
      return &ffi_type_double;
    case InterfaceThunk::Raw::kSingle:
      return &ffi_type_float;
    case InterfaceThunk::Raw::kObject:
      return &ffi_type_pointer;
  }
  return &ffi_type_pointer;
}

void Entry(ffi_cif* /*cif*/, void* result, void** arguments, void* thunk) {
  static_cast<InterfaceThunk*>(thunk)->Dispatch(result, arguments);
}

}  // namespace

std::unique_ptr<InterfaceThunk> InterfaceThunk::Make(const simhost::Declaration& declaration,
                                                     Target target, std::string* error) {
  std::unique_ptr<InterfaceThunk> thunk(new InterfaceThunk());
  thunk->signature_ = std::make_unique<Signature>();
  Signature& s = *thunk->signature_;
  // The object comes first and is not among the declared parameters, so a declaration with two
  // parameters gives three types.
  s.types.push_back(&ffi_type_pointer);
  for (const simhost::Parameter& p : declaration.parameters) {
    auto raw = RawOf(p.type);
    // ByRef is refused as well: Dispatch reads the arguments and writes nothing back through them.
    if (!raw || p.byRef) {
      if (error)
        *error = "parameter " + p.name + " (" + (p.byRef ? "ByRef " : "") + p.type +
                 ") cannot be passed to a script";
      return nullptr;
    }
    s.parameters.push_back(*raw);
    s.types.push_back(FfiTypeOf(*raw));
  }
  if (declaration.result) {
    s.result = RawOf(*declaration.result);
    if (!s.result) {
      if (error) *error = "a " + *declaration.result + " result cannot come from a script";
      return nullptr;
    }
  }
  if (ffi_prep_cif(&s.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(s.types.size()),
                   s.result ? FfiTypeOf(*s.result) : &ffi_type_void, s.types.data()) != FFI_OK) {
    if (error) *error = "libffi cannot describe the routine";
    return nullptr;
  }
  void* code = nullptr;
  // libffi gives two addresses for one closure: the writable one returned here, which is prepared
  // and later freed, and the executable one in `code`, which plugins call.
  auto* closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
  if (closure == nullptr) {
    if (error) *error = "libffi cannot allocate a closure";
    return nullptr;
  }
  thunk->closure_ = closure;
  thunk->code_ = code;
  if (ffi_prep_closure_loc(closure, &s.cif, &Entry, thunk.get(), code) != FFI_OK) {
    if (error) *error = "libffi cannot prepare the closure";
    return nullptr;  // the destructor frees the closure
  }
  thunk->target_ = std::move(target);
  return thunk;
}

InterfaceThunk::~InterfaceThunk() {
  if (closure_ != nullptr) ffi_closure_free(closure_);
}

void InterfaceThunk::Dispatch(void* result, void** arguments) {
  const Signature& s = *signature_;
  simhost::Value returned;
  try {
    std::vector<simhost::Value> values;
    for (size_t i = 0; i < s.parameters.size(); ++i) {
      // arguments[0] is the object, hence the shift by one.
      void* raw = arguments[i + 1];
      switch (s.parameters[i]) {
        case Raw::kInteger:
          values.emplace_back(*static_cast<int32_t*>(raw));
          break;
        case Raw::kBoolean:
          values.emplace_back(*static_cast<uint8_t*>(raw) != 0);
          break;
        case Raw::kDouble:
          values.emplace_back(*static_cast<double*>(raw));
          break;
        case Raw::kSingle:
          values.emplace_back(static_cast<double>(*static_cast<float*>(raw)));
          break;
        case Raw::kObject: {
          // A borrowed reference: the script takes its own, if the object lives.
          void* object = *static_cast<void**>(raw);
          simhost::Host* host = simhost::Host::CurrentOrNull();
          if (object != nullptr && host != nullptr && host->IsLive(object))
            values.emplace_back(simhost::ObjectRef::Retain(object));
          else
            values.emplace_back(simhost::Nil{});
          break;
        }
      }
    }
    returned = target_(*static_cast<void**>(arguments[0]), std::move(values));
  } catch (...) {
    returned = simhost::Value();  // the target reports its own errors; never unwind into a plugin
  }
  // A Sub has no result slot to fill, so `result` is left untouched.
  if (!s.result) return;
  // Small integer results are widened to a whole ffi_arg, as libffi expects.
  switch (*s.result) {
    // A value of another kind, or the empty one left by a failed call, becomes 0. The cast through
    // ffi_sarg extends the sign, so -1 fills the whole ffi_arg with one bits.
    case Raw::kInteger:
      *static_cast<ffi_arg*>(result) = static_cast<ffi_arg>(
          static_cast<ffi_sarg>(returned.IsInteger() ? returned.AsInteger() : 0));
      break;
    case Raw::kBoolean:
      *static_cast<ffi_arg*>(result) = returned.IsBoolean() && returned.AsBoolean() ? 1 : 0;
      break;
    case Raw::kDouble:
      *static_cast<double*>(result) =
          returned.IsDouble() || returned.IsInteger() ? returned.AsDouble() : 0.0;
      break;
    case Raw::kSingle:
      *static_cast<float*>(result) =
          ToSingle(returned.IsDouble() || returned.IsInteger() ? returned.AsDouble() : 0.0);
      break;
    case Raw::kObject: {
      // A returned object carries one reference for the caller.
      void* object = nullptr;
      if (returned.IsObject()) {
        simhost::ObjectRef copy = returned.AsObject();
        object = copy.Release();
      }
      *static_cast<void**>(result) = object;
      break;
    }
  }
}

float ToSingle(double d) {
  // Halfway between the largest float and the next power of two: from here
  // on, round-to-nearest gives infinity; below it, the largest float.
  constexpr double kOverflow = 0x1p128 - 0x1p103;
  constexpr float kLargest = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (d >= kOverflow) return kInfinity;
  if (d <= -kOverflow) return -kInfinity;
  // Only the gap between the largest float, 2^128 - 2^104, and kOverflow gets here; 2^128 - 1.5 *
  // 2^103 is such a value and rounds down to kLargest.
  if (d > kLargest) return kLargest;
  if (d < -kLargest) return -kLargest;
  return static_cast<float>(d);  // in range, or NaN: converts as IEEE says
}

// The result points to a static table and stays valid; null means the name is not known here.
// DefineClass dereferences the parse of each entry unchecked, so each must be a valid declaration,
// and it pairs a match with the fixed spelling IProgressHandler.
const std::vector<std::string>* HostInterfaceDeclarations(std::string_view name) {
  static const std::vector<std::string> kProgress = {
      "OnProgress(value as Integer,total as Integer)"};
  if (SameName(name, "IProgressHandler")) return &kProgress;
  return nullptr;
}

}  // namespace zelk::script
