// Reading the records plugins register, as the simulated host version reads
// them. A record that cannot be made sense of is refused as a whole, with a
// problem naming it; nothing of it is registered.
#include <cstring>

#include "object.h"
#include "zelk/simhost/host.h"

namespace zelk::simhost {

namespace {

// More entries than any plugin registers: a count this large is garbage.
constexpr uint32_t kMaxTableEntries = 4096;

// Thrown while a record is read and caught by the Register method that began reading it, so it
// does not reach the plugin. Other exceptions are not caught there.
struct Refusal {
  std::string message;
};

// Needed because owner texts are built before the name is checked, and a std::string cannot be
// made from a null pointer.
std::string Quoted(const char* text) {
  return text != nullptr ? "'" + std::string(text) + "'" : "(no name)";
}

// Steps through the table by bytes, because the record size depends on the host version: record 2
// starts at byte 24 with 12-byte records and at 32 with 16-byte ones. A wrong stride would misread
// all records after the first.
MethodInfo ReadMethod(const void* table, uint32_t index, uint32_t stride, bool needsRoutine,
                      const std::string& owner) {
  const auto* bytes = static_cast<const uint8_t*>(table) + size_t{index} * stride;
  MethodDefinition record{};
  std::memcpy(&record, bytes, stride);  // the 12-byte form has no flags word
  const std::string where = owner + " method record " + std::to_string(index);
  if (record.declaration == nullptr) throw Refusal{where + ": no declaration"};
  DeclarationError error;
  auto declaration = ParseDeclaration(record.declaration, &error);
  if (!declaration)
    throw Refusal{where + ": declaration \"" + record.declaration + "\" does not parse: " +
                  error.message + " at column " + std::to_string(error.column)};
  // Classes and global methods need code to call; RegisterInterface passes false, as its methods
  // may be bare declarations.
  if (needsRoutine && record.routine == nullptr)
    throw Refusal{where + " (" + record.declaration + "): no routine"};
  MethodInfo method;
  method.declaration = std::move(*declaration);
  method.text = record.declaration;
  method.routine = record.routine;
  method.secondRoutine = record.secondRoutine;
  method.flags = stride == sizeof(MethodDefinition) ? record.flags : 0;
  return method;
}

// Has to run before a table is walked, since the loops trust neither count nor pointer on their
// own. A count of 0 with a null table is fine; 4097 entries are refused whatever the pointer.
void CheckTable(const void* table, uint32_t count, const std::string& what,
                const std::string& owner) {
  if (count > kMaxTableEntries)
    throw Refusal{owner + ": " + std::to_string(count) + " " + what + " is more than a host takes"};
  if (count > 0 && table == nullptr)
    throw Refusal{owner + ": " + std::to_string(count) + " " + what + " but no table"};
}

// Order matters, and only the parsed declarations are compared, so differing routines or flags do
// not make two interfaces different.
bool SameMethods(const InterfaceInfo& a, const InterfaceInfo& b) {
  if (a.methods.size() != b.methods.size()) return false;
  for (size_t i = 0; i < a.methods.size(); ++i)
    if (Describe(a.methods[i].declaration) != Describe(b.methods[i].declaration)) return false;
  return true;
}

}  // namespace

void Host::RegisterMethod(const MethodDefinition* record) {
  if (record == nullptr) return ReportProblem("global method record: null pointer");
  try {
    // A single global method record is always the 16-byte form.
    MethodInfo method = ReadMethod(record, 0, sizeof(MethodDefinition), true, "global");
    method.plugin = loadingPlugin_;
    // The text has to be noted before the method is moved away in the next statement.
    if (!plugins_.empty()) plugins_.back().registrations.push_back("method " + method.text);
    globalMethods_.push_back(std::move(method));
  } catch (const Refusal& refusal) {
    ReportProblem("refused " + refusal.message);
  }
}

// Works in two stages: everything is checked and collected in local objects first, and the host's
// tables and the plugin's record are written only after the last possible Refusal. A new check
// must go into the first stage, above all for extensions, whose target is a class already in use.
void Host::RegisterClass(ClassDefinition* record, bool extension) {
  const char* kind = extension ? "class extension" : "class";
  if (record == nullptr) return ReportProblem(std::string(kind) + " record: null pointer");
  const std::string owner = std::string(kind) + " " + Quoted(record->name);
  try {
    if (record->version != kInterfaceVersion8 && record->version != kInterfaceVersion9)
      throw Refusal{owner + ": version " + std::to_string(record->version) + " is neither 8 nor 9"};
    if (record->name == nullptr || record->name[0] == '\0') throw Refusal{owner + ": no name"};
    CheckTable(record->properties, record->propertyCount, "properties", owner);
    CheckTable(record->methods, record->methodCount, "methods", owner);
    CheckTable(record->constants, record->constantCount, "constants", owner);

    ClassInfo* extended = nullptr;
    const ClassInfo* superclass = nullptr;
    if (extension) {
      // The class to extend must have been registered earlier, just as a superclass must be below.
      extended = FindClassMutable(record->name);
      if (extended == nullptr) throw Refusal{owner + ": no class of that name to extend"};
    } else {
      if (FindClass(record->name) != nullptr) throw Refusal{owner + ": already registered"};
      if (record->superclass != nullptr) {
        superclass = FindClass(record->superclass);
        if (superclass == nullptr)
          throw Refusal{owner + ": unknown superclass " + Quoted(record->superclass)};
      }
    }

    auto cls = std::make_unique<ClassInfo>();
    ClassInfo& target = extension ? *extended : *cls;
    if (!extension) {
      cls->name = record->name;
      cls->superclass = superclass;
      cls->superclassName = record->superclass != nullptr ? record->superclass : "";
      // A class's data follows its superclass's: if that starts at offset 32 and has 20 bytes,
      // this class starts at 52. Without a superclass it starts right after the host's own header.
      cls->dataOffset = superclass != nullptr ? superclass->dataOffset + superclass->dataSize
                                              : InstanceDataBase();
      cls->dataSize = record->instanceDataSize;
      cls->constructor = record->constructor;
      cls->destructor = record->destructor;
      cls->flags = record->flags;
      // Kept as a pointer, so the plugin's record has to stay in place while the class is
      // registered.
      cls->record = record;
      cls->plugin = loadingPlugin_;
    }

    std::vector<PropertyInfo> properties;
    for (uint32_t i = 0; i < record->propertyCount; ++i) {
      const PropertyDefinition& p = record->properties[i];
      const std::string where = owner + " property record " + std::to_string(i);
      if (p.name == nullptr || p.type == nullptr) throw Refusal{where + ": no name or type"};
      // Direct access means that param is a byte offset into the instance data rather than a value
      // for an accessor, so it must be checked here.
      if (p.getter == kDirectAccess || p.setter == kDirectAccess) {
        const size_t bytes = DirectFieldBytes(p.type);
        // The sign is tested before the cast, which would turn -4 into a huge number. An Integer
        // at offset 12 needs 16 bytes of data; with 15 it is refused. For an extension the size is
        // that of the class being extended.
        if (p.param < 0 || size_t(p.param) + bytes > target.dataSize)
          throw Refusal{where + " (" + p.name + "): field offset " + std::to_string(p.param) +
                        " lies outside the " + std::to_string(target.dataSize) +
                        " bytes of instance data"};
      }
      properties.push_back({p.name, p.type, p.flags, p.getter, p.setter, p.param});
    }

    const uint32_t stride =
        ReadsFullMethodRecords() ? sizeof(MethodDefinition) : sizeof(CompactMethodDefinition);
    std::vector<MethodInfo> methods;
    for (uint32_t i = 0; i < record->methodCount; ++i) {
      MethodInfo method = ReadMethod(record->methods, i, stride, true, owner);
      // The pointer stays good after registration: moving the unique_ptr into classes_ does not
      // move the ClassInfo itself.
      method.owner = &target;
      method.plugin = loadingPlugin_;
      methods.push_back(std::move(method));
    }

    std::vector<ConstantInfo> constants;
    for (uint32_t i = 0; i < record->constantCount; ++i) {
      const char* text = record->constants[i].declaration;
      // A null declaration takes the same way out as one that does not parse.
      auto constant = text != nullptr ? ParseConstant(text) : std::nullopt;
      if (!constant)
        throw Refusal{owner + " constant record " + std::to_string(i) + ": \"" +
                      (text != nullptr ? text : "") + "\" is not Name = value"};
      constants.push_back({constant->name, constant->value});
    }

    // Accepted: the host writes where the class's data lives in every object.
    if (!extension) record->instanceDataOffset = target.dataOffset;
    target.methodRecordBytes = stride;
    // Appended, so an extension's members come after those the class already has.
    for (auto& p : properties) target.properties.push_back(std::move(p));
    for (auto& m : methods) target.methods.push_back(std::move(m));
    for (auto& c : constants) target.constants.push_back(std::move(c));
    if (extension) {
      extended->extensions.push_back(record);
    } else {
      // The class enters the list only when its members are complete, so a lookup cannot find it
      // half filled.
      classes_.push_back(std::move(cls));
    }
    if (!plugins_.empty())
      plugins_.back().registrations.push_back(std::string(kind) + " " + record->name);
  } catch (const Refusal& refusal) {
    ReportProblem("refused " + refusal.message);
  }
}

void Host::RegisterInterface(InterfaceDefinition* record) {
  if (record == nullptr) return ReportProblem("interface record: null pointer");
  const std::string owner = "interface " + Quoted(record->name);
  try {
    if (record->name == nullptr || record->name[0] == '\0') throw Refusal{owner + ": no name"};
    CheckTable(record->methods, record->methodCount, "methods", owner);
    auto info = std::make_unique<InterfaceInfo>();
    info->name = record->name;
    info->methodRecordBytes =
        ReadsFullMethodRecords() ? sizeof(MethodDefinition) : sizeof(CompactMethodDefinition);
    for (uint32_t i = 0; i < record->methodCount; ++i)
      info->methods.push_back(
          ReadMethod(record->methods, i, info->methodRecordBytes, false, owner));
    info->plugin = loadingPlugin_;
    // Every effect plugin declares the same progress interface: a second
    // identical declaration is the same interface, a different one a conflict.
    if (const InterfaceInfo* known = FindInterface(record->name)) {
      // For a matching repeat the new info is dropped and the first plugin's stays in force, yet
      // the interface is still listed below among this plugin's registrations.
      if (!SameMethods(*known, *info))
        throw Refusal{owner + ": already registered with other methods by " + known->plugin};
    } else {
      interfaces_.push_back(std::move(info));
    }
    if (!plugins_.empty())
      plugins_.back().registrations.push_back("interface " + std::string(record->name));
  } catch (const Refusal& refusal) {
    ReportProblem("refused " + refusal.message);
  }
}

}  // namespace zelk::simhost
