// Calling registered routines by their declarations, through libffi, the
// way the host's compiled code calls them (cdecl; the instance first for
// class routines).
#include <ffi.h>

#include <cstdlib>
#include <cstring>

#include "object.h"
#include "zelk/simhost/exceptions.h"
#include "zelk/simhost/host.h"
#include "zelk/simhost/strings.h"

namespace zelk::simhost {
namespace {

enum class TypeKind { kInteger, kBoolean, kDouble, kSingle, kString, kObject };

TypeKind KindOf(std::string_view type) {
  if (SameName(type, "Integer") || SameName(type, "Color")) return TypeKind::kInteger;
  if (SameName(type, "Boolean")) return TypeKind::kBoolean;
  if (SameName(type, "Double")) return TypeKind::kDouble;
  if (SameName(type, "Single")) return TypeKind::kSingle;
  if (SameName(type, "String")) return TypeKind::kString;
  // Every other name is taken for a class or interface, so an unknown type is not rejected here
  // but travels as a pointer.
  return TypeKind::kObject;
}

ffi_type* FfiTypeOf(TypeKind kind) {
  switch (kind) {
    case TypeKind::kInteger:
      return &ffi_type_sint32;
    case TypeKind::kBoolean:
      return &ffi_type_uint8;
    case TypeKind::kDouble:
      return &ffi_type_double;
    case TypeKind::kSingle:
      return &ffi_type_float;
    // Strings and objects both travel as pointers.
    default:
      return &ffi_type_pointer;
  }
}

// One argument as the routine receives it.
union RawValue {
  int32_t integer;
  uint8_t boolean;
  double real;
  float single;
  void* pointer;
  // libffi writes an integer result narrower than a register word as a whole ffi_arg, so the
  // buffer given to ffi_call must be at least that large.
  ffi_arg word;  // room for a widened small result
};

// A String argument becomes a new host string, which `made` keeps for the
// length of the call.
RawValue ToRaw(Host& host, const Value& value, TypeKind kind, std::vector<ObjectRef>& made) {
  // Zeroed, so nil leaves a null pointer and the bytes beside a small member are defined.
  RawValue raw{};
  switch (kind) {
    case TypeKind::kInteger:
      raw.integer = value.AsInteger();
      break;
    case TypeKind::kBoolean:
      raw.boolean = value.AsBoolean() ? 1 : 0;
      break;
    case TypeKind::kDouble:
      raw.real = value.AsDouble();
      break;
    case TypeKind::kSingle:
      raw.single = static_cast<float>(value.AsDouble());
      break;
    case TypeKind::kString:
      if (value.IsNil()) break;
      made.push_back(MakeString(host, value));
      if (!made.back())
        throw HostError("a String of " + std::to_string(value.AsString().size()) +
                        " bytes is longer than a host string holds");
      // The pointer is only lent; the reference stays with `made` unless the caller takes it over.
      raw.pointer = made.back().get();
      break;
    case TypeKind::kObject:
      // No reference is added for the routine. Host::Set takes its own when the pointer is to stay
      // in a field.
      raw.pointer = value.Object();
      break;
  }
  return raw;
}

// A host string as a String value (nil reads as ""); `adopt` drops the
// reference it came with.
Value StringFromRaw(Host& host, void* string, bool adopt) {
  if (string == nullptr) return Value("");
  auto text = StringValueOf(host, string);
  if (!text) {
    host.ReportProblem("a String was expected, but " + host.NameOf(string) + " came back");
    return Value("");
  }
  // The text is read first, because dropping the last reference destroys the string.
  if (adopt) host.Release(string);
  return *text;
}

// A routine's result: objects come with one reference for the host.
Value FromRaw(const RawValue& raw, TypeKind kind, bool adopt) {
  switch (kind) {
    case TypeKind::kInteger:
      return Value(raw.integer);
    case TypeKind::kBoolean:
      return Value(raw.boolean != 0);
    case TypeKind::kDouble:
      return Value(raw.real);
    case TypeKind::kSingle:
      return Value(static_cast<double>(raw.single));
    case TypeKind::kString:
      return StringFromRaw(Host::Current(), raw.pointer, adopt);
    case TypeKind::kObject:
      // A result brings a reference that is taken over. A value read from a field or from a ByRef
      // variable for an object is retained instead, so the place it came from keeps its own.
      return Value(adopt ? ObjectRef::Adopt(raw.pointer) : ObjectRef::Retain(raw.pointer));
  }
  return Value();
}

// A default value as registered in a declaration.
Value DefaultValue(const Parameter& parameter) {
  const std::string& text = *parameter.defaultValue;
  if (SameName(text, "nil")) return Value(Nil{});
  if (SameName(text, "true")) return Value(true);
  if (SameName(text, "false")) return Value(false);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return Value(text.substr(1, text.size() - 2));
  char* end = nullptr;
  // The text is an Integer only when strtol consumes it to the end: "10" gives Integer 10, while
  // "0.5" stops at the point and falls through to Double 0.5. Words and quoted text have been
  // handled above.
  long integer = std::strtol(text.c_str(), &end, 10);
  if (end != nullptr && *end == '\0') return Value(static_cast<int32_t>(integer));
  return Value(std::strtod(text.c_str(), nullptr));
}

// Calls `routine` with the leading words (instance, param...) then the
// declared parameters; ByRef parameters pass the address of their variable.
// A ByRef String's variable holds a string the routine may release and
// replace; whatever it holds afterwards belongs to the host. An exception
// the routine raised is thrown once it has returned.
Value CallRoutine(std::string_view what, Routine routine, std::span<const RawValue> leading,
                  std::span<ffi_type* const> leadingTypes, const std::vector<Parameter>& params,
                  std::vector<Value>& arguments, const std::optional<std::string>& result) {
  Host& host = Host::Current();
  std::vector<ObjectRef> made;
  const size_t count = leading.size() + params.size();
  std::vector<ffi_type*> types(leadingTypes.begin(), leadingTypes.end());
  std::vector<RawValue> raws(leading.begin(), leading.end());
  raws.resize(count);
  // Sized once, up front, because the loop below hands out addresses of these cells; growing the
  // vector later would leave them dangling.
  std::vector<RawValue> byRefCells(params.size());
  std::vector<void*> addresses(count);
  for (size_t i = 0; i < params.size(); ++i) {
    const TypeKind kind = KindOf(params[i].type);
    // `arguments` needs an entry for each parameter. CallMethod fills in defaults before it gets
    // here.
    RawValue raw = ToRaw(host, arguments[i], kind, made);
    if (params[i].byRef) {
      // The string's reference passes from `made` to the variable. If `made` kept it, a routine
      // that released and replaced the string would cause a second release when this function
      // returns.
      if (kind == TypeKind::kString && raw.pointer != nullptr) made.back().Release();
      byRefCells[i] = raw;
      raws[leading.size() + i].pointer = &byRefCells[i];
      types.push_back(&ffi_type_pointer);
    } else {
      raws[leading.size() + i] = raw;
      types.push_back(FfiTypeOf(kind));
    }
  }
  // Taken only after raws has its final size. For an instance method with two parameters, entry 0
  // is the instance and entries 1 and 2 are the parameters.
  for (size_t i = 0; i < count; ++i) addresses[i] = &raws[i];

  // Without a declared result the kind is not used: the call is prepared as void and the answer is
  // Nil.
  const TypeKind resultKind = result ? KindOf(*result) : TypeKind::kInteger;
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count),
                   result ? FfiTypeOf(resultKind) : &ffi_type_void, types.data()) != FFI_OK)
    throw HostError("cannot prepare the call");
  RawValue returned{};
  ffi_call(&cif, FFI_FN(routine), &returned, addresses.data());

  // ByRef values go back into the caller's list. A string is adopted, since its cell owns one
  // reference, while an object is retained.
  for (size_t i = 0; i < params.size(); ++i) {
    if (!params[i].byRef) continue;
    const TypeKind kind = KindOf(params[i].type);
    // The variable's object, if the routine replaced it, now belongs to it.
    arguments[i] = FromRaw(byRefCells[i], kind, kind == TypeKind::kString);
  }
  // Converted before a raised exception is thrown, so that the reference a result came with has an
  // owner and is dropped as the exception unwinds.
  Value answer = result ? FromRaw(returned, resultKind, true) : Value(Nil{});
  ThrowRaisedException(host, what);
  return answer;
}

}  // namespace

// Decides whether a value may be passed as a declared type. An Integer passes for Double or Single
// but not the other way round, and Nil passes for a String or an object type.
bool Host::Fits(const Value& value, std::string_view type) const {
  switch (KindOf(type)) {
    case TypeKind::kInteger:
      return value.IsInteger();
    case TypeKind::kBoolean:
      return value.IsBoolean();
    case TypeKind::kDouble:
    case TypeKind::kSingle:
      return value.IsDouble() || value.IsInteger();
    case TypeKind::kString:
      return value.IsString() || value.IsNil();
    case TypeKind::kObject: {
      if (value.IsNil()) return true;
      if (!value.IsObject()) return false;
      const ClassInfo* cls = ClassOf(value.Object());
      // An object that has died fits no type.
      if (cls == nullptr) return false;
      if (SameName(type, "Object") || cls->IsA(type)) return true;
      // Not a class match, so the type may still be an interface the object's class offers.
      return Implements(value.Object(), type);
    }
  }
  return false;
}

const MethodInfo* Host::ChooseOverload(const std::vector<const MethodInfo*>& candidates,
                                       const std::vector<Value>& arguments) const {
  const MethodInfo* best = nullptr;
  // Below the lowest real score, so that a call without arguments, which scores 0, can still find
  // a match.
  int bestScore = -1;
  for (const MethodInfo* m : candidates) {
    // Parameters left out must have defaults: with three parameters of which one is required, one
    // to three arguments are accepted.
    const auto& params = m->declaration.parameters;
    if (arguments.size() > params.size() || arguments.size() < m->declaration.RequiredCount())
      continue;
    int score = 0;
    bool fits = true;
    for (size_t i = 0; i < arguments.size() && fits; ++i) {
      fits = Fits(arguments[i], params[i].type);
      // An Integer where a Double is declared fits, but less well.
      if (fits && !(arguments[i].IsInteger() && KindOf(params[i].type) == TypeKind::kDouble))
        ++score;
    }
    // One point is given per well-fitting argument. For a single Integer argument, an overload
    // taking Double scores 0 and one taking Integer scores 1, so the second is chosen. On a tie
    // the earlier candidate stays, because only a higher score replaces it.
    if (fits && score > bestScore) {
      best = m;
      bestScore = score;
    }
  }
  return best;
}

std::vector<const MethodInfo*> Host::MethodsNamed(const ClassInfo* cls,
                                                  std::string_view name) const {
  std::vector<const MethodInfo*> found;
  // A null class asks for global methods.
  if (cls == nullptr) {
    for (const MethodInfo& m : globalMethods_)
      if (SameName(m.declaration.name, name)) found.push_back(&m);
    return found;
  }
  // The search stops at the first class that has the name, so a subclass's method hides every
  // superclass overload of it. Methods named like their own class are constructors and are left
  // out; New looks for them itself.
  for (const ClassInfo* c = cls; c != nullptr && found.empty(); c = c->superclass)
    for (const MethodInfo& m : c->methods)
      if (SameName(m.declaration.name, name) && !SameName(m.declaration.name, c->name))
        found.push_back(&m);
  return found;
}

Value Host::CallMethod(const MethodInfo& method, void* self, std::vector<Value>& arguments) {
  const auto& params = method.declaration.parameters;
  // ChooseOverload has made sure that the missing parameters have defaults. The list belongs to
  // the caller, so after CallByRef or InvokeByRef it may be longer than before.
  for (size_t i = arguments.size(); i < params.size(); ++i)
    arguments.push_back(DefaultValue(params[i]));
  RawValue instance{};
  instance.pointer = self;
  ffi_type* const instanceType = &ffi_type_pointer;
  // A null self means a global method, which gets no leading instance word; both spans are then
  // empty.
  const bool isClassMethod = self != nullptr;
  return CallRoutine(method.text, method.routine, std::span(&instance, isClassMethod ? 1 : 0),
                     std::span(&instanceType, isClassMethod ? 1 : 0), params, arguments,
                     method.declaration.result);
}

namespace {

std::string ArgumentList(const std::vector<Value>& arguments) {
  std::string text;
  for (const Value& v : arguments) text += (text.empty() ? "" : ", ") + v.KindName();
  return "(" + text + ")";
}

}  // namespace

// The list is this function's own copy, so what a routine writes to ByRef parameters is lost;
// CallByRef keeps it.
Value Host::Call(std::string_view method, std::vector<Value> arguments) {
  return CallByRef(method, arguments);
}

Value Host::CallByRef(std::string_view method, std::vector<Value>& arguments) {
  auto candidates = MethodsNamed(nullptr, method);
  if (candidates.empty()) throw HostError("no global method " + std::string(method));
  const MethodInfo* chosen = ChooseOverload(candidates, arguments);
  if (chosen == nullptr)
    throw HostError("no overload of " + std::string(method) + " takes " + ArgumentList(arguments));
  return CallMethod(*chosen, nullptr, arguments);
}

Value Host::Invoke(const ObjectRef& object, std::string_view method, std::vector<Value> arguments) {
  return InvokeByRef(object, method, arguments);
}

Value Host::InvokeByRef(const ObjectRef& object, std::string_view method,
                        std::vector<Value>& arguments) {
  const ClassInfo* cls = ClassOf(object.get());
  // A null reference and a dead object both end here, since neither has a class.
  if (cls == nullptr) throw HostError("method " + std::string(method) + " called on Nil");
  auto candidates = MethodsNamed(cls, method);
  // The native handlers are asked only when no registered method has the name. If some do but none
  // fits the arguments, the call fails below without asking them.
  if (candidates.empty()) {
    NativeCall call{method, arguments};
    if (auto answer = NativeMember(object.get(), call)) return *answer;
    throw HostError(cls->name + " has no method " + std::string(method));
  }
  const MethodInfo* chosen = ChooseOverload(candidates, arguments);
  if (chosen == nullptr)
    throw HostError("no overload of " + cls->name + "." + std::string(method) + " takes " +
                    ArgumentList(arguments));
  return CallMethod(*chosen, object.get(), arguments);
}

ObjectRef Host::New(std::string_view className, std::vector<Value> arguments) {
  const ClassInfo* cls = FindClass(className);
  if (cls == nullptr) throw HostError("no class " + std::string(className));
  // Only the class's own constructors count; a superclass's are not offered in their place.
  std::vector<const MethodInfo*> constructors;
  for (const MethodInfo& m : cls->methods)
    if (SameName(m.declaration.name, cls->name)) constructors.push_back(&m);
  const MethodInfo* chosen = nullptr;
  // With neither constructors nor arguments, the object is made without a constructor call.
  // Arguments for a class without constructors, or arguments that fit none, are an error.
  if (!constructors.empty() || !arguments.empty()) {
    chosen = ChooseOverload(constructors, arguments);
    if (chosen == nullptr)
      throw HostError("no constructor of " + cls->name + " takes " + ArgumentList(arguments));
  }
  // Made only after a constructor is chosen, so a failed choice leaves no object behind. The
  // reference is owned before the constructor runs, so an exception from it drops the object.
  ObjectRef object = ObjectRef::Adopt(NewInstance(*cls));
  if (chosen != nullptr) CallMethod(*chosen, object.get(), arguments);
  return object;
}

namespace {

// Also reports which class declares the property, because a direct-access offset counts from that
// class's data and not from the data of the object's own class.
const PropertyInfo* FindProperty(const ClassInfo* cls, std::string_view name,
                                 const ClassInfo** owner) {
  for (const ClassInfo* c = cls; c != nullptr; c = c->superclass)
    for (const PropertyInfo& p : c->properties)
      if (SameName(p.name, name)) {
        *owner = c;
        return &p;
      }
  return nullptr;
}

}  // namespace

Value Host::Get(const ObjectRef& object, std::string_view property) {
  const ClassInfo* cls = ClassOf(object.get());
  if (cls == nullptr) throw HostError("property " + std::string(property) + " read on Nil");
  const ClassInfo* owner = nullptr;
  const PropertyInfo* p = FindProperty(cls, property, &owner);
  // The fallbacks run in order: a registered method without parameters that has a result, then the
  // native handlers, then an error.
  if (p == nullptr) {
    // A getter method ("Duration as integer") reads like a property.
    auto methods = MethodsNamed(cls, property);
    for (const MethodInfo* m : methods)
      if (m->declaration.parameters.empty() && m->declaration.result) {
        std::vector<Value> none;
        return CallMethod(*m, object.get(), none);
      }
    std::vector<Value> none;
    NativeCall call{property, none};
    if (auto answer = NativeMember(object.get(), call)) return *answer;
    throw HostError(cls->name + " has no property " + std::string(property));
  }
  if (!p->Readable()) throw HostError(cls->name + "." + p->name + " cannot be read");
  const TypeKind kind = KindOf(p->type);
  if (p->getter == kDirectAccess) {
    // The offset is relative to the owner's data: with that data at byte 24 and a param of 8, the
    // field starts at byte 32 of the object.
    const uint8_t* field = DataOf(object.get(), *owner) + p->param;
    RawValue raw{};
    // Only the field's own width is copied, since a full RawValue could take in the neighbouring
    // field.
    std::memcpy(&raw, field, DirectFieldBytes(p->type));
    return FromRaw(raw, kind, false);
  }
  const std::string what = cls->name + "." + p->name;
  RawValue leading[2];
  // The getter is called as (instance, param), so one routine can serve several properties and
  // tell them apart by the number.
  leading[0].pointer = object.get();
  leading[1].integer = p->param;
  ffi_type* const types[2] = {&ffi_type_pointer, &ffi_type_sint32};
  std::vector<Value> none;
  return CallRoutine(what, p->getter, leading, types, {}, none, p->type);
}

void Host::Set(const ObjectRef& object, std::string_view property, const Value& value) {
  const ClassInfo* cls = ClassOf(object.get());
  if (cls == nullptr) throw HostError("property " + std::string(property) + " assigned on Nil");
  const ClassInfo* owner = nullptr;
  const PropertyInfo* p = FindProperty(cls, property, &owner);
  if (p == nullptr) {
    // An assignable getter method: its second routine takes (instance, value).
    for (const MethodInfo* m : MethodsNamed(cls, property))
      if (m->secondRoutine != nullptr && m->declaration.result) {
        if (!Fits(value, *m->declaration.result))
          throw HostError(cls->name + "." + std::string(property) + " takes " +
                          *m->declaration.result + ", not " + value.KindName());
        RawValue instance{};
        instance.pointer = object.get();
        ffi_type* const instanceType = &ffi_type_pointer;
        std::vector<Parameter> params = {{"value", *m->declaration.result, false, {}}};
        // A copy, because CallRoutine wants a list it may write to.
        std::vector<Value> arguments = {value};
        CallRoutine(m->text, m->secondRoutine, std::span(&instance, 1), std::span(&instanceType, 1),
                    params, arguments, std::nullopt);
        return;
      }
    std::vector<Value> arguments = {value};
    // The last value marks the call as an assignment; Get leaves it out when it reads.
    NativeCall call{property, arguments, true};
    if (NativeMember(object.get(), call)) return;
    throw HostError(cls->name + " has no property " + std::string(property));
  }
  if (!p->Assignable()) throw HostError(cls->name + "." + p->name + " cannot be assigned");
  // Checked before the object is touched, so a value of the wrong type changes nothing.
  if (!Fits(value, p->type))
    throw HostError(cls->name + "." + p->name + " takes " + p->type + ", not " + value.KindName());
  const TypeKind kind = KindOf(p->type);
  if (p->setter == kDirectAccess) {
    uint8_t* field = DataOf(object.get(), *owner) + p->param;
    std::vector<ObjectRef> made;
    RawValue raw = ToRaw(*this, value, kind, made);
    // A field holding a string or object holds one reference to it.
    void* old = nullptr;
    if (kind == TypeKind::kObject || kind == TypeKind::kString) {
      std::memcpy(&old, field, sizeof old);
      // Takes the new string's reference out of `made`, which would otherwise drop it on return
      // and leave the field pointing at a dead string. Nil makes no string and stores a null
      // pointer.
      if (kind == TypeKind::kString && !made.empty()) raw.pointer = made.back().Release();
      // Retained before the old value is released, which matters when the field is assigned the
      // object it already holds: a count of 1 goes to 2 and back to 1 instead of reaching 0.
      if (kind == TypeKind::kObject && raw.pointer != nullptr) Retain(raw.pointer);
    }
    std::memcpy(field, &raw, DirectFieldBytes(p->type));
    // Done after the field is overwritten, so that a destructor started here finds the new value
    // in it.
    if (old != nullptr) Release(old);
    return;
  }
  // The setter is called as (instance, param, value).
  RawValue leading[2];
  leading[0].pointer = object.get();
  leading[1].integer = p->param;
  ffi_type* const types[2] = {&ffi_type_pointer, &ffi_type_sint32};
  std::vector<Parameter> params = {{"value", p->type, false, {}}};
  std::vector<Value> arguments = {value};
  CallRoutine(cls->name + "." + p->name, p->setter, leading, types, params, arguments,
              std::nullopt);
}

}  // namespace zelk::simhost
