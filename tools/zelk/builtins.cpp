// What the language itself provides: Str, Len, Hex, Abs, Round, RGB and the
// channels of a Color, the script's arguments, and the host's pictures and
// folder items. Each built-in is one row of a table: its name, its
// parameters and its handler; a name may have rows for several parameter lists.
#include <algorithm>
#include <cmath>

#include "interpreter_parts.h"

namespace zelk::script {

// What a built-in sees of its call: the arguments, already checked against
// its parameters, and the parts of the interpreter built-ins need.
class Interpreter::BuiltinCall {
 public:
  // Holds references to the interpreter and the argument list, so it must not outlive the call it
  // describes; CallBuiltin makes it as a temporary for a single handler run.
  BuiltinCall(Interpreter& interpreter, Location where, const std::vector<Value>& arguments)
      : interpreter_(interpreter), where_(where), arguments_(arguments) {}

  // No bounds check here: a handler may index only up to the parameter count of its own row, which
  // Fits has matched against the arguments.
  const Value& operator[](size_t i) const { return arguments_[i]; }
  // Being noreturn, it lets a handler test its input, call Fail and carry on below as if the test
  // had passed.
  [[noreturn]] void Fail(std::string message) const { RuntimeError(where_, std::move(message)); }
  std::string Text(const Value& value) const { return interpreter_.Text(value); }
  // Arg(0) is the script's name, Arg(1)... the arguments after it.
  const std::vector<std::string>& ScriptArguments() const {
    return interpreter_.options_.arguments;
  }
  Facilities& HostFacilities() const { return interpreter_.facilities_; }

 private:
  Interpreter& interpreter_;
  Location where_;
  const std::vector<Value>& arguments_;
};

namespace {

using Call = Interpreter::BuiltinCall;

// What a parameter accepts, by the name its error message gives it.
struct ParameterKind {
  const char* name;
  bool (*fits)(const Value&);
};
constexpr ParameterKind kVariant{"Variant", [](const Value&) { return true; }};
constexpr ParameterKind kNumber{"Number", [](const Value& v) { return IsNumber(v); }};
constexpr ParameterKind kInteger{"Integer", [](const Value& v) { return v.IsInteger(); }};
constexpr ParameterKind kString{"String", [](const Value& v) { return v.IsString(); }};
// Nil passes this check, so a handler that needs a real object has to test for it, as SavePicture
// does.
constexpr ParameterKind kObject{"Object", [](const Value& v) { return IsObjectOrNil(v); }};
constexpr ParameterKind kBoolean{"Boolean", [](const Value& v) { return v.IsBoolean(); }};

struct Builtin {
  std::string_view name;
  std::vector<ParameterKind> parameters;
  // Runs only after Fits has accepted the arguments, which is why handlers call AsInteger,
  // AsString and the like without testing the type first.
  Value (*run)(const Call&);
};

Value Str(const Call& call) { return Value(call.Text(call[0])); }

Value Hex(const Call& call) {
  char text[16];
  // The cast to unsigned makes negatives print as their 32-bit pattern: -1 gives FFFFFFFF, 255
  // gives FF. Eight digits and the terminator are the most it writes, well within the buffer.
  std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(call[0].AsInteger()));
  return Value(std::string(text));
}

Value Len(const Call& call) {
  // Capping at INT32_MAX before narrowing keeps a huge size from turning into a negative length.
  return Value(static_cast<int32_t>(std::min<size_t>(call[0].AsString().size(), INT32_MAX)));
}

Value Abs(const Call& call) {
  if (call[0].IsInteger()) {
    const int32_t v = call[0].AsInteger();
    // An Integer argument gives an Integer result. Negating INT32_MIN with plain int32_t
    // arithmetic would overflow, which is undefined in C++, so the subtraction goes through
    // WrapSub.
    return Value(v < 0 ? WrapSub(0, v) : v);
  }
  return Value(std::fabs(call[0].AsDouble()));
}

Value Round(const Call& call) {
  const double r = std::round(call[0].AsDouble());  // halves away from zero
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too. It
  // has to come before the cast, since converting an out-of-range double to int32_t is undefined.
  if (!(r >= INT32_MIN && r <= INT32_MAX))
    call.Fail("Round(" + call.Text(call[0]) + ") is outside the Integer range");
  return Value(static_cast<int32_t>(r));
}

Value Rgb(const Call& call) {
  int32_t colour = 0;
  for (size_t i = 0; i < 3; ++i) {
    const int32_t channel = call[i].AsInteger();
    if (channel < 0 || channel > 255)
      call.Fail("RGB takes channels from 0 to 255, not " + std::to_string(channel));
    // Red ends up in the highest of the three bytes: RGB(255, 128, 0) goes 255, then 65408, then
    // 16744448 (FF8000 in hex).
    colour = colour << 8 | channel;
  }
  return Value(colour);
}

Value ArgCount(const Call& call) {
  // The script's name takes slot 0, so a script given two arguments has a list of three and an
  // ArgCount of 2, which is also the last index Arg accepts.
  return Value(static_cast<int32_t>(call.ScriptArguments().size()) - 1);
}

Value Arg(const Call& call) {
  const auto& arguments = call.ScriptArguments();
  const int32_t i = call[0].AsInteger();
  if (i < 0 || static_cast<size_t>(i) >= arguments.size())
    call.Fail("Arg(" + std::to_string(i) + ") does not exist; ArgCount is " +
              std::to_string(arguments.size() - 1));
  return Value(arguments[static_cast<size_t>(i)]);
}

Value LoadPicture(const Call& call) {
  return Value(call.HostFacilities().LoadPicture(call[0].AsString(), false));
}

Value LoadPictureInFileRowOrder(const Call& call) {
  return Value(call.HostFacilities().LoadPicture(call[0].AsString(), call[1].AsBoolean()));
}

Value SavePicture(const Call& call) {
  if (call[0].IsNil()) call.Fail("SavePicture needs a Picture, not Nil");
  call.HostFacilities().SavePicture(call[0].AsObject(), call[1].AsString());
  return Value();
}

Value GetFolderItem(const Call& call) {
  return Value(call.HostFacilities().FolderItem(call[0].AsString()));
}

// CallBuiltin takes the first row that fits, so if two rows of one name could accept the same
// arguments, their order would decide. The LoadPicture rows differ in argument count and cannot
// clash.
const Builtin kBuiltins[] = {
    {"Str", {kVariant}, Str},
    {"Hex", {kInteger}, Hex},
    {"Len", {kString}, Len},
    {"Abs", {kNumber}, Abs},
    {"Round", {kNumber}, Round},
    {"RGB", {kInteger, kInteger, kInteger}, Rgb},
    {"ArgCount", {}, ArgCount},
    {"Arg", {kInteger}, Arg},
    {"LoadPicture", {kString}, LoadPicture},
    {"LoadPicture", {kString, kBoolean}, LoadPictureInFileRowOrder},
    {"SavePicture", {kObject, kString}, SavePicture},
    {"GetFolderItem", {kString}, GetFolderItem},
};

bool Fits(const std::vector<ParameterKind>& parameters, const std::vector<Value>& arguments) {
  // Comparing the counts first keeps the loop below within both vectors.
  if (arguments.size() != parameters.size()) return false;
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!parameters[i].fits(arguments[i])) return false;
  return true;
}

// "(Integer)", or "(String) or (String, Boolean)" for a name with several rows.
std::string ParameterLists(std::string_view name) {
  std::string lists;
  for (const Builtin& builtin : kBuiltins) {
    if (!SameName(builtin.name, name)) continue;
    std::string list;
    for (const ParameterKind& kind : builtin.parameters)
      list += (list.empty() ? "" : ", ") + std::string(kind.name);
    lists += (lists.empty() ? "(" : " or (") + list + ")";
  }
  return lists;
}

}  // namespace

// Undoes the packing done by Rgb: 16744448 gives Red 255, Green 128 and Blue 0. An empty result
// means the value is not an Integer or the name is not a channel, which leaves the caller free to
// try something else.
std::optional<Value> detail::ColourChannel(const Value& colour, std::string_view name) {
  if (!colour.IsInteger()) return std::nullopt;
  const uint32_t c = static_cast<uint32_t>(colour.AsInteger());
  if (SameName(name, "Red")) return Value(static_cast<int32_t>(c >> 16 & 255));
  if (SameName(name, "Green")) return Value(static_cast<int32_t>(c >> 8 & 255));
  if (SameName(name, "Blue")) return Value(static_cast<int32_t>(c & 255));
  return std::nullopt;
}

std::optional<Value> Interpreter::CallBuiltin(Location where, const std::string& name,
                                              std::vector<Value>& arguments) {
  const Builtin* builtin = nullptr;
  // Tells an unknown name, which returns nullopt, from a known name called with the wrong
  // arguments, which is a runtime error listing the accepted forms.
  bool named = false;
  for (const Builtin& row : kBuiltins) {
    if (!SameName(row.name, name)) continue;
    named = true;
    if (Fits(row.parameters, arguments)) {
      builtin = &row;
      break;
    }
  }
  if (!named) return std::nullopt;
  if (builtin == nullptr)
    RuntimeError(where,
                 name + " takes " + ParameterLists(name) + ", not " + ArgumentKinds(arguments));
  try {
    return builtin->run(BuiltinCall(*this, where, arguments));
  } catch (const FacilityError& e) {
    // Host failures carry no script position, so they are raised again here with the call's
    // location and the built-in's name in front.
    RuntimeError(where, name + ": " + e.what());
  }
}

}  // namespace zelk::script
