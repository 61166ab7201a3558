// Answers of the members whose work comes with their classes' own files:
// registered with their declarations, they answer nothing (nil, 0, false)
// and change nothing.
#pragma once

#include "plugin.h"
#include "zelk/declared.h"

namespace movieinspect {

template <class T>
T NothingYet(HostObject, int32_t) {
  return T{};
}
template <class T>
void IgnoredYet(HostObject, int32_t, T) {}

// A get/set property that answers nothing yet.
template <class T>
zelk::PropertyDefinition PropertyNotBuilt(
    const char* name, zelk::declared::Exactly<zelk::declared::TypeName<T>> type) {
  return zelk::Property<T>(name, type, &NothingYet<T>, &IgnoredYet<T>);
}

// Drops the reference a direct String field holds and clears it.
void ReleaseStringField(HostObject self, ClassId id, uint32_t offset);

}  // namespace movieinspect
