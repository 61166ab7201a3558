// Shared checks of the members host classes answer themselves.
#pragma once

#include <initializer_list>
#include <string>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// Whether `call` is `name` read or called (not assigned).
inline bool Reads(const NativeCall& call, std::string_view name) {
  return !call.assignment && SameName(call.name, name);
}
inline bool Assigns(const NativeCall& call, std::string_view name) {
  return call.assignment && SameName(call.name, name);
}

// Throws HostError naming `declaration` unless the arguments are of the
// listed kinds ("Integer", "Boolean", "Double", "String", "Object": an
// object or Nil).
inline void ExpectArguments(const NativeCall& call, std::string_view declaration,
                            std::initializer_list<std::string_view> kinds) {
  bool fits = call.arguments.size() == kinds.size();
  size_t i = 0;
  for (std::string_view kind : kinds) {
    if (!fits) break;
    const Value& a = call.arguments[i++];
    fits = (kind == "Integer" && a.IsInteger()) || (kind == "Boolean" && a.IsBoolean()) ||
           (kind == "Double" && (a.IsDouble() || a.IsInteger())) ||
           (kind == "String" && a.IsString()) || (kind == "Object" && (a.IsObject() || a.IsNil()));
  }
  if (fits) return;
  std::string given;
  for (const Value& a : call.arguments) given += (given.empty() ? "" : ", ") + a.KindName();
  throw HostError(std::string(declaration) + " does not take (" + given + ")");
}

}  // namespace zelk::simhost
