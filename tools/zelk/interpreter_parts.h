// What the interpreter's source files share: its runtime structures and
// small helpers on names and values. Private to the interpreter.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter.h"
#include "script_exception.h"
#include "zelk/simhost/exceptions.h"
#include "zelk/wrapping.h"

namespace zelk::script {

// ---- Runtime structures ----

struct Interpreter::Variable {
  std::string type;  // as declared
  simhost::Value value;
};

struct Interpreter::Scope {
  std::map<std::string, Variable> variables;  // by key (lower case)
};

struct Interpreter::Frame {
  std::deque<Scope> scopes;  // a deque: pushing a scope moves no variable
  simhost::ObjectRef self;   // the script object of a method, or none
  simhost::Value result;
  const MethodDecl* method = nullptr;
};

struct Interpreter::ScriptClass {
  const ClassDecl* decl = nullptr;
  const simhost::ClassInfo* hostClass = nullptr;
  std::map<std::string, const MethodDecl*> methods;  // by key
  std::vector<std::unique_ptr<InterfaceThunk>> thunks;
};

// The host-side data of a script object (its native data).
struct Interpreter::ScriptObject {
  const ScriptClass* cls = nullptr;
  std::map<std::string, Variable> fields;  // by key
};

namespace detail {

using simhost::SameName;
using simhost::Value;

inline std::string Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

enum class Basic { kInteger, kDouble, kSingle, kBoolean, kString, kVariant, kObject };

inline Basic BasicOf(std::string_view type) {
  if (SameName(type, "Integer") || SameName(type, "Color")) return Basic::kInteger;
  if (SameName(type, "Double")) return Basic::kDouble;
  if (SameName(type, "Single")) return Basic::kSingle;
  if (SameName(type, "Boolean")) return Basic::kBoolean;
  if (SameName(type, "String")) return Basic::kString;
  if (SameName(type, "Variant")) return Basic::kVariant;
  return Basic::kObject;  // a class or interface name, or Object
}

using zelk::WrapAdd;
using zelk::WrapMul;
using zelk::WrapSub;

inline bool IsNumber(const Value& v) { return v.IsInteger() || v.IsDouble(); }
inline bool IsObjectOrNil(const Value& v) { return v.IsObject() || v.IsNil(); }
inline bool IsAssignable(const Expr& e) {
  return e.kind == Expr::Kind::kName || e.kind == Expr::Kind::kMember;
}

inline const char* OperatorText(BinaryOp op) {
  switch (op) {
    case BinaryOp::kAdd:
      return "+";
    case BinaryOp::kSubtract:
      return "-";
    case BinaryOp::kMultiply:
      return "*";
    case BinaryOp::kDivide:
      return "/";
    case BinaryOp::kIntDivide:
      return "\\";
    case BinaryOp::kMod:
      return "Mod";
    case BinaryOp::kEqual:
      return "=";
    case BinaryOp::kNotEqual:
      return "<>";
    case BinaryOp::kLess:
      return "<";
    case BinaryOp::kLessEqual:
      return "<=";
    case BinaryOp::kGreater:
      return ">";
    case BinaryOp::kGreaterEqual:
      return ">=";
    case BinaryOp::kIs:
      return "Is";
    case BinaryOp::kAnd:
      return "And";
    case BinaryOp::kOr:
      return "Or";
  }
  return "?";
}

// The host method an operator on objects calls.
inline const char* OperatorMethod(BinaryOp op) {
  switch (op) {
    case BinaryOp::kAdd:
      return "Operator_Add";
    case BinaryOp::kSubtract:
      return "Operator_Subtract";
    case BinaryOp::kMultiply:
      return "Operator_Multiply";
    case BinaryOp::kDivide:
      return "Operator_Divide";
    default:
      return nullptr;
  }
}

inline std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", d);
  return text;
}

inline std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The channel `name` (Red, Green or Blue) of a Color, which is an Integer
// &hRRGGBB; nullopt for another value or name.
std::optional<Value> ColourChannel(const Value& colour, std::string_view name);

// Keeps a frame on the stack for the length of a call, whatever happens.
class FramePush {
 public:
  FramePush(std::vector<std::unique_ptr<Interpreter::Frame>>& frames,
            std::unique_ptr<Interpreter::Frame> frame)
      : frames_(frames) {
    frames_.push_back(std::move(frame));
  }
  ~FramePush() { frames_.pop_back(); }
  FramePush(const FramePush&) = delete;
  FramePush& operator=(const FramePush&) = delete;

 private:
  std::vector<std::unique_ptr<Interpreter::Frame>>& frames_;
};

// Keeps a block scope for the length of a block.
class ScopePush {
 public:
  explicit ScopePush(std::deque<Interpreter::Scope>& scopes) : scopes_(scopes) {
    scopes_.emplace_back();
  }
  ~ScopePush() { scopes_.pop_back(); }
  ScopePush(const ScopePush&) = delete;
  ScopePush& operator=(const ScopePush&) = delete;

 private:
  std::deque<Interpreter::Scope>& scopes_;
};

}  // namespace detail

// The names the interpreter's sources share.
using simhost::ClassInfo;
using simhost::HostError;
using simhost::MethodInfo;
using simhost::Nil;
using simhost::ObjectRef;
using simhost::SameName;
using simhost::Value;
using namespace detail;

}  // namespace zelk::script
