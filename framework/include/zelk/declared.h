// Registration records made from a routine and its declaration, checked
// against each other when the plugin is compiled.
//
// The host calls a registered routine by its declaration string alone, so a
// declaration whose parameters disagree with the routine only shows as
// garbage at run time. Records built here read the declaration at compile
// time and refuse to compile when the routine does not take what it
// declares:
//
//   GlobalMethod(&Sepia, "Sepia(source as Picture,value as Integer,...) as Picture")
//   ClassMethod(&Union, "Union(r2 as Rect) as Rect", kValueClassFlag)
//   Property("Width", "Integer", &WidthGetter, &WidthSetter)
//   Constant("CodecNone = \"raw \"")
//
// Declared types become routine types as the host passes them: Integer ->
// int32_t, Double -> double, Color -> uint32_t, Boolean -> bool or uint8_t (one byte),
// String -> HostString, any class or interface -> HostObject; ByRef makes a
// pointer to the type. A routine without a declared result returns void.
// Class methods take the instance first; property getters (instance, param),
// setters (instance, param, value); constructors and destructors (instance).
//
// The text is registered exactly as written: spacing and case are the
// declaration's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "zelk/host_abi.h"
#include "zelk/records.h"

namespace zelk {
namespace declared {

// How a value crosses the call: the declared type reduced to what the host
// passes.
enum class Kind : uint8_t { kNone, kInteger, kDouble, kColor, kBoolean, kString, kObject, kOther };

struct Passing {
  Kind kind = Kind::kNone;
  bool byRef = false;
  friend constexpr bool operator==(Passing, Passing) = default;
};

// The passing of a C++ parameter or result type; kOther for types the host never passes.
template <class T>
constexpr Passing kPassingOf{Kind::kOther, false};
template <>
inline constexpr Passing kPassingOf<void>{Kind::kNone, false};
template <>
inline constexpr Passing kPassingOf<int32_t>{Kind::kInteger, false};
template <>
inline constexpr Passing kPassingOf<double>{Kind::kDouble, false};
template <>
inline constexpr Passing kPassingOf<uint32_t>{Kind::kColor, false};
template <>
inline constexpr Passing kPassingOf<bool>{Kind::kBoolean, false};
template <>
inline constexpr Passing kPassingOf<uint8_t>{Kind::kBoolean, false};  // the byte as passed
template <>
inline constexpr Passing kPassingOf<HostString>{Kind::kString, false};
template <>
inline constexpr Passing kPassingOf<HostObject>{Kind::kObject, false};
template <class T>
requires(kPassingOf<T>.kind != Kind::kOther && kPassingOf<T>.kind != Kind::kNone &&
         !kPassingOf<T>.byRef) inline constexpr Passing kPassingOf<T*>{kPassingOf<T>.kind, true};

// Reached only when a check fails: each name says why the build stopped.
void declaration_cannot_be_read();
void declaration_and_routine_differ_in_parameter_count();
void declared_parameter_type_differs_from_the_routine();
void declared_result_type_differs_from_the_routine();
void routine_type_is_not_one_the_host_passes();
void class_routine_does_not_take_the_instance_first();
void property_type_differs_from_its_routines();
void constant_is_not_name_equals_value();

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

constexpr Kind KindOfTypeName(std::string_view name) {
  if (SameWord(name, "Integer")) return Kind::kInteger;
  if (SameWord(name, "Double")) return Kind::kDouble;
  if (SameWord(name, "Color")) return Kind::kColor;
  if (SameWord(name, "Boolean")) return Kind::kBoolean;
  if (SameWord(name, "String")) return Kind::kString;
  return Kind::kObject;  // a class or interface
}

inline constexpr size_t kMaxParameters = 32;

// What a declaration asks of its routine.
struct Shape {
  size_t count = 0;
  Passing parameters[kMaxParameters]{};
  Passing result{};
};

// Reads declarations of the forms the host knows:
//   Name(p as Type, ByRef q as Type = default) as Type    Name() as Type
//   Name as Type                                          Name
class Reader {
 public:
  explicit constexpr Reader(std::string_view text) : text_(text) {}

  constexpr Shape Read() {
    Shape shape;
    Name();
    if (Accept('(')) {
      if (!Accept(')')) {
        do {
          if (shape.count == kMaxParameters) declaration_cannot_be_read();
          shape.parameters[shape.count++] = Parameter();
        } while (Accept(','));
        if (!Accept(')')) declaration_cannot_be_read();
      }
    }
    if (AcceptWord("as")) shape.result = {KindOfTypeName(Name()), false};
    SkipSpace();
    if (pos_ != text_.size()) declaration_cannot_be_read();
    return shape;
  }

 private:
  static constexpr bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static constexpr bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

  constexpr void SkipSpace() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  constexpr bool Accept(char c) {
    SkipSpace();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  constexpr std::string_view Name() {
    SkipSpace();
    const size_t start = pos_;
    if (pos_ == text_.size() || !IsNameStart(text_[pos_])) declaration_cannot_be_read();
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  constexpr bool AcceptWord(std::string_view word) {
    SkipSpace();
    const size_t end = pos_ + word.size();
    if (end > text_.size() || !SameWord(text_.substr(pos_, word.size()), word)) return false;
    if (end < text_.size() && IsNameChar(text_[end])) return false;
    pos_ = end;
    return true;
  }
  constexpr Passing Parameter() {
    const bool byRef = AcceptWord("ByRef");
    if (!byRef) (void)AcceptWord("ByVal");
    Name();
    if (!AcceptWord("as")) declaration_cannot_be_read();
    const Passing passing{KindOfTypeName(Name()), byRef};
    if (Accept('=')) SkipDefault();
    return passing;
  }
  // A default value: up to the next ',' or ')' outside double quotes.
  constexpr void SkipDefault() {
    SkipSpace();
    const size_t start = pos_;
    bool quoted = false;
    while (pos_ < text_.size() && (quoted || (text_[pos_] != ',' && text_[pos_] != ')'))) {
      if (text_[pos_] == '"') quoted = !quoted;
      ++pos_;
    }
    if (quoted || pos_ == start) declaration_cannot_be_read();
  }

  std::string_view text_;
  size_t pos_ = 0;
};

template <class T>
constexpr Passing PassingOf() {
  constexpr Passing passing = kPassingOf<T>;
  if (passing.kind == Kind::kOther) routine_type_is_not_one_the_host_passes();
  return passing;
}

// Checks that `Fn`, after `skipped` leading words (the instance), takes what
// `text` declares and returns its result.
template <class Fn>
struct Routine;
template <class R, class... A>
struct Routine<R(A...)> {
  static constexpr void Check(std::string_view text, size_t skipped) {
    const Shape shape = Reader(text).Read();
    const Passing parameters[] = {Passing{}, PassingOf<A>()...};  // [0] keeps the array non-empty
    if (shape.count + skipped != sizeof...(A)) declaration_and_routine_differ_in_parameter_count();
    for (size_t i = 0; i < skipped; ++i)
      if (parameters[1 + i] != kPassingOf<HostObject>)
        class_routine_does_not_take_the_instance_first();
    for (size_t i = 0; i < shape.count; ++i)
      if (shape.parameters[i] != parameters[1 + skipped + i])
        declared_parameter_type_differs_from_the_routine();
    if (shape.result != PassingOf<R>()) declared_result_type_differs_from_the_routine();
  }
};

// A declaration text, checked against the routine type `Fn` when it is
// written; `Instance` says whether the routine takes the instance first.
template <class Fn, bool Instance>
class Declaration {
 public:
  consteval Declaration(const char* text) : text_(text) {
    Routine<Fn>::Check(text, Instance ? 1 : 0);
  }
  constexpr const char* text() const { return text_; }

 private:
  const char* text_;
};

// A property's type name, checked against the value type `T` of its routines.
template <class T>
class TypeName {
 public:
  consteval TypeName(const char* text) : text_(text) {
    if (Passing{KindOfTypeName(text), false} != PassingOf<T>())
      property_type_differs_from_its_routines();
  }
  constexpr const char* text() const { return text_; }

 private:
  const char* text_;
};

// A constant's "Name = value" text.
class ConstantText {
 public:
  consteval ConstantText(const char* text) : text_(text) {
    const std::string_view view(text);
    const size_t equals = view.find(" = ");
    if (equals == 0 || equals == std::string_view::npos || equals + 3 == view.size())
      constant_is_not_name_equals_value();
  }
  constexpr const char* text() const { return text_; }

 private:
  const char* text_;
};

template <class T>
using Exactly = std::type_identity_t<T>;

}  // namespace declared

// A global method record (flags 0): the routine takes the declared parameters.
template <class R, class... A>
MethodDefinition GlobalMethod(
    R (*routine)(A...), declared::Exactly<declared::Declaration<R(A...), false>> declaration) {
  return {RoutineOf(routine), nullptr, declaration.text(), 0};
}

// A method of a class or class extension, constructors included ("Rect(...)"):
// the routine takes the instance, then the declared parameters.
template <class R, class... A>
MethodDefinition ClassMethod(R (*routine)(A...),
                             declared::Exactly<declared::Declaration<R(A...), true>> declaration,
                             uint32_t flags = 0) {
  return {RoutineOf(routine), nullptr, declaration.text(), flags};
}

// A getter method that is also assignable ("Layer as integer"): the getter
// takes the instance and returns the value, the setter takes (instance, value).
template <class T>
MethodDefinition AssignableMethod(
    T (*getter)(HostObject), void (*setter)(HostObject, T),
    declared::Exactly<declared::Declaration<T(HostObject), true>> declaration, uint32_t flags = 0) {
  return {RoutineOf(getter), RoutineOf(setter), declaration.text(), flags};
}

// A method of an interface: the implementing object supplies a routine of
// type `Fn` (instance first), so the record's routine word is 0.
template <class Fn>
constexpr MethodDefinition InterfaceMethod(declared::Declaration<Fn, true> declaration) {
  return {nullptr, nullptr, declaration.text(), 0};
}

// Property records. Getters take (instance, param), setters (instance, param,
// value); `param` is passed to them unchanged.
template <class T>
PropertyDefinition Property(const char* name, declared::Exactly<declared::TypeName<T>> type,
                            T (*getter)(HostObject, int32_t),
                            void (*setter)(HostObject, int32_t, T), int32_t param = 0,
                            uint32_t flags = 0) {
  return {nullptr, name, type.text(), flags, RoutineOf(getter), RoutineOf(setter), param, {}};
}

template <class T>
PropertyDefinition ReadOnlyProperty(const char* name, declared::Exactly<declared::TypeName<T>> type,
                                    T (*getter)(HostObject, int32_t), int32_t param = 0,
                                    uint32_t flags = 0) {
  return {nullptr, name, type.text(), flags, RoutineOf(getter), nullptr, param, {}};
}

template <class T>
PropertyDefinition WriteOnlyProperty(const char* name,
                                     declared::Exactly<declared::TypeName<T>> type,
                                     void (*setter)(HostObject, int32_t, T), int32_t param = 0,
                                     uint32_t flags = 0) {
  return {nullptr, name, type.text(), flags, nullptr, RoutineOf(setter), param, {}};
}

// A field the host reads (and, unless read-only, writes) itself at byte
// `offset` of the instance data.
enum class FieldAccess { kReadWrite, kReadOnly };
inline PropertyDefinition DirectProperty(const char* name, const char* type, int32_t offset,
                                         FieldAccess access = FieldAccess::kReadWrite,
                                         uint32_t flags = 0) {
  return {nullptr,       name,
          type,          flags,
          kDirectAccess, access == FieldAccess::kReadWrite ? kDirectAccess : nullptr,
          offset,        {}};
}

// One constant record: "Name = value".
constexpr ConstantDefinition Constant(declared::ConstantText declaration) {
  return {declaration.text(), {}};
}

// What a class or class extension record says, with typed constructor and
// destructor routines (instance only).
struct ClassShape {
  const char* name = nullptr;
  const char* superclass = nullptr;
  uint32_t instanceDataSize = 0;
  void (*constructor)(HostObject) = nullptr;
  void (*destructor)(HostObject) = nullptr;
  std::span<const PropertyDefinition> properties{};
  std::span<const MethodDefinition> methods{};
  std::span<const ConstantDefinition> constants{};
  const char* word15 = nullptr;
};

// The record of interface version 8 (21 words) or 9 (25 words) for `shape`.
ClassDefinition ClassRecord8(const ClassShape& shape);
ClassDefinition9 ClassRecord9(const ClassShape& shape);

}  // namespace zelk
