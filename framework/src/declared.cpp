/*
 * Turns a ClassShape into the record the host reads, copying pointers and counts but not the
 * arrays behind them, so those arrays must outlive the record.
 */
#include "zelk/declared.h"

namespace zelk {

ClassDefinition ClassRecord8(const ClassShape& shape) {
  // Members not named here, such as instanceDataOffset and flags, start at zero; an empty span
  // becomes a null pointer with count 0.
  return {
      .version = kInterfaceVersion8,
      .name = shape.name,
      .superclass = shape.superclass,
      .instanceDataSize = shape.instanceDataSize,
      .constructor = shape.constructor != nullptr ? RoutineOf(shape.constructor) : nullptr,
      .destructor = shape.destructor != nullptr ? RoutineOf(shape.destructor) : nullptr,
      .properties = shape.properties.empty() ? nullptr : shape.properties.data(),
      .propertyCount = static_cast<uint32_t>(shape.properties.size()),
      .methods = shape.methods.empty() ? nullptr : shape.methods.data(),
      .methodCount = static_cast<uint32_t>(shape.methods.size()),
      .word15 = shape.word15,
      .constants = shape.constants.empty() ? nullptr : shape.constants.data(),
      .constantCount = static_cast<uint32_t>(shape.constants.size()),
  };
}

ClassDefinition9 ClassRecord9(const ClassShape& shape) {
  // The version-8 record fills the first 21 words, so only its version needs changing.
  ClassDefinition9 record{ClassRecord8(shape), {}};
  record.common.version = kInterfaceVersion9;
  return record;
}

}  // namespace zelk
