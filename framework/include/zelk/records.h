// Registration records: the static tables a plugin hands to the host.
//
// The host keeps pointers into these records for the life of the library, so
// every record lives in static storage and is never moved or freed. All words
// are 32 bits; strings are NUL-terminated ASCII; routines are cdecl, or null.
// Sizes and offsets are pinned below: a record the host reads at fixed
// offsets must not compile with any other layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {

// A routine address as the records store it. Routines differ in signature;
// the declaration string tells the host how to call each one.
using Routine = void*;

// The address of a routine as a record word.
template <class Fn>
Routine RoutineOf(Fn* routine) {
  return reinterpret_cast<Routine>(routine);
}

// One global, class, extension or interface method (16 bytes).
struct MethodDefinition {
  Routine routine;          // 0 in interface records: the implementing object supplies it
  Routine secondRoutine;    // setter of an assignable getter method, else 0
  const char* declaration;  // host-language declaration, e.g. "Union(r2 as Rect) as Rect"
  uint32_t flags;
};

// The same record as hosts older than 5.9 read it: the flags word dropped.
struct CompactMethodDefinition {
  Routine routine;
  Routine secondRoutine;
  const char* declaration;
};

// Getter and setter words with every bit set: the host reads or writes the
// field itself, at byte offset `param` of the instance data.
inline Routine const kDirectAccess = reinterpret_cast<Routine>(~uintptr_t{0});

// One property (40 bytes).
struct PropertyDefinition {
  const char* group;  // always 0
  const char* name;
  const char* type;  // "Integer", "Boolean", "Color", "Double", "Picture", a class name
  uint32_t flags;
  Routine getter;  // 0: not readable; kDirectAccess; or routine(instance, param)
  Routine setter;  // 0: not assignable; kDirectAccess; or routine(instance, param, value)
  int32_t param;   // field offset for direct access; passed unchanged to routines
  uint32_t reserved[3];
};

// One constant (12 bytes): "Name = value".
struct ConstantDefinition {
  const char* declaration;
  uint32_t reserved[2];
};

// One class or class extension in its version-8 form (21 words). The
// version-9 form below adds four trailing words; the first 21 mean the same.
struct ClassDefinition {
  uint32_t version{};             // 8 or 9
  const char* name{};             // class name, or the host class an extension extends
  const char* superclass{};       // or 0
  uint32_t instanceDataSize{};    // bytes of plugin data in every object (0 for extensions)
  uint32_t instanceDataOffset{};  // written by the host at registration
  Routine constructor{};          // routine(instance), or 0
  Routine destructor{};           // routine(instance), or 0
  const PropertyDefinition* properties{};
  uint32_t propertyCount{};
  const void* methods{};  // MethodDefinition[], or CompactMethodDefinition[] once converted
  uint32_t methodCount{};
  uint32_t reserved11[4]{};  // words 11 to 14
  const char* word15{};      // 0, or an empty string in one movie class
  uint32_t reserved16[2]{};  // words 16, 17
  const ConstantDefinition* constants{};
  uint32_t constantCount{};
  uint32_t flags{};  // word 20
};

// A class or extension record of interface version 9 (25 words).
struct ClassDefinition9 {
  ClassDefinition common;
  uint32_t reserved21[4];  // words 21 to 24, always 0
};

// One interface (16 bytes).
struct InterfaceDefinition {
  uint32_t version;  // 8
  const char* name;
  const void* methods;  // MethodDefinition[], or CompactMethodDefinition[] once converted
  uint32_t methodCount;
};

inline constexpr uint32_t kInterfaceVersion8 = 8;
// Flags value of the value classes Point and Rect and of all their members.
inline constexpr uint32_t kValueClassFlag = 4;
inline constexpr uint32_t kInterfaceVersion9 = 9;
inline constexpr size_t kClassDefinitionSize8 = 84;
inline constexpr size_t kClassDefinitionSize9 = 100;

static_assert(sizeof(void*) == 4, "records are laid out for 32-bit words");
static_assert(sizeof(MethodDefinition) == 16);
static_assert(offsetof(MethodDefinition, declaration) == 8);
static_assert(offsetof(MethodDefinition, flags) == 12);
static_assert(sizeof(CompactMethodDefinition) == 12);
static_assert(sizeof(PropertyDefinition) == 40);
static_assert(offsetof(PropertyDefinition, getter) == 16);
static_assert(offsetof(PropertyDefinition, setter) == 20);
static_assert(offsetof(PropertyDefinition, param) == 24);
static_assert(sizeof(ConstantDefinition) == 12);
static_assert(sizeof(ClassDefinition) == kClassDefinitionSize8);
static_assert(sizeof(ClassDefinition9) == kClassDefinitionSize9);
static_assert(offsetof(ClassDefinition, instanceDataOffset) == 4 * 4);
static_assert(offsetof(ClassDefinition, constructor) == 5 * 4);
static_assert(offsetof(ClassDefinition, properties) == 7 * 4);
static_assert(offsetof(ClassDefinition, methods) == 9 * 4);
static_assert(offsetof(ClassDefinition, methodCount) == 10 * 4);
static_assert(offsetof(ClassDefinition, word15) == 15 * 4);
static_assert(offsetof(ClassDefinition, constants) == 18 * 4);
static_assert(offsetof(ClassDefinition, flags) == 20 * 4);
static_assert(sizeof(InterfaceDefinition) == 16);
static_assert(offsetof(InterfaceDefinition, methods) == 8);

}  // namespace zelk
