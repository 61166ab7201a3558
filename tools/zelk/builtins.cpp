// What the language itself provides: Str, Len, Hex, Abs, Round, the
// script's arguments, and the host's pictures, folder items and memory blocks.
#include <algorithm>
#include <cmath>

#include "interpreter_parts.h"

namespace zelk::script {

std::optional<Value> Interpreter::CallBuiltin(Location where, const std::string& name,
                                              std::vector<Value>& arguments) {
  auto expect = [&](std::initializer_list<const char*> kinds) {
    bool fits = arguments.size() == kinds.size();
    size_t i = 0;
    for (const char* kind : kinds) {
      if (!fits) break;
      const Value& a = arguments[i++];
      const std::string k = kind;
      fits = k == "Variant" || (k == "Number" && IsNumber(a)) ||
             (k == "Integer" && a.IsInteger()) || (k == "String" && a.IsString()) ||
             (k == "Object" && IsObjectOrNil(a));
    }
    if (!fits) {
      std::string wanted;
      for (const char* kind : kinds) wanted += (wanted.empty() ? "" : ", ") + std::string(kind);
      RuntimeError(where, name + " takes (" + wanted + "), not " + ArgumentKinds(arguments));
    }
  };
  const std::string key = Key(name);
  try {
    if (key == "str") {
      expect({"Variant"});
      return Value(Text(arguments[0]));
    }
    if (key == "hex") {
      expect({"Integer"});
      char text[16];
      std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(arguments[0].AsInteger()));
      return Value(std::string(text));
    }
    if (key == "len") {
      expect({"String"});
      return Value(
          static_cast<int32_t>(std::min<size_t>(arguments[0].AsString().size(), INT32_MAX)));
    }
    if (key == "abs") {
      expect({"Number"});
      if (arguments[0].IsInteger()) {
        const int32_t v = arguments[0].AsInteger();
        return Value(v < 0 ? WrapSub(0, v) : v);
      }
      return Value(std::fabs(arguments[0].AsDouble()));
    }
    if (key == "round") {
      expect({"Number"});
      const double r = std::round(arguments[0].AsDouble());  // halves away from zero
      if (!(r >= INT32_MIN && r <= INT32_MAX))
        RuntimeError(where, "Round(" + Text(arguments[0]) + ") is outside the Integer range");
      return Value(static_cast<int32_t>(r));
    }
    if (key == "argcount") {
      expect({});
      return Value(static_cast<int32_t>(options_.arguments.size()) - 1);
    }
    if (key == "arg") {
      expect({"Integer"});
      const int32_t i = arguments[0].AsInteger();
      if (i < 0 || static_cast<size_t>(i) >= options_.arguments.size())
        RuntimeError(where, "Arg(" + std::to_string(i) + ") does not exist; ArgCount is " +
                                std::to_string(options_.arguments.size() - 1));
      return Value(options_.arguments[static_cast<size_t>(i)]);
    }
    if (key == "loadpicture") {
      expect({"String"});
      return Value(facilities_.LoadPicture(arguments[0].AsString()));
    }
    if (key == "savepicture") {
      expect({"Object", "String"});
      if (arguments[0].IsNil()) RuntimeError(where, "SavePicture needs a Picture, not Nil");
      facilities_.SavePicture(arguments[0].AsObject(), arguments[1].AsString());
      return Value();
    }
    if (key == "getfolderitem") {
      expect({"String"});
      return Value(facilities_.FolderItem(arguments[0].AsString()));
    }
  } catch (const FacilityError& e) {
    RuntimeError(where, name + ": " + e.what());
  }
  return std::nullopt;
}

}  // namespace zelk::script
