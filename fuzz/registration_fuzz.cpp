// Registration records and declarations as the host stand-in reads them.
// The input is lines of text: the first picks the host version and the
// record's shape, the others are its strings (names, declarations, types,
// constants). Every record is registered through the host's own routines,
// so whatever is accepted is read exactly as a plugin's would be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelk/records.h"
#include "zelk/simhost/declaration.h"
#include "zelk/simhost/host.h"

namespace {

using zelk::simhost::Host;

void Routine() {}  // registered but never called
const zelk::Routine kRoutine = zelk::RoutineOf(&Routine);

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(char(data[i]));
  }
  return lines;
}

// Takes the strings in turn, round and round.
class Strings {
 public:
  explicit Strings(const std::vector<std::string>& lines) : lines_(lines) {}
  const char* Next() {
    if (lines_.size() <= 1) return "";
    const std::string& s = lines_[1 + next_++ % (lines_.size() - 1)];
    return s.c_str();
  }

 private:
  const std::vector<std::string>& lines_;
  size_t next_ = 0;
};

uint8_t Byte(const std::string& shape, size_t at) {
  return at < shape.size() ? uint8_t(shape[at]) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = Lines(data, size);
  for (size_t i = 1; i < lines.size(); ++i) {
    (void)zelk::simhost::ParseDeclaration(lines[i]);
    (void)zelk::simhost::ParseConstant(lines[i]);
  }

  const std::string& shape = lines[0];
  Strings strings(lines);
  const uint32_t methodCount = Byte(shape, 1) % 8;
  const uint32_t propertyCount = Byte(shape, 2) % 8;
  const uint32_t constantCount = Byte(shape, 3) % 8;
  static const double kVersions[] = {5.8, 5.9, 5.2, 2007.04};
  const double version = kVersions[Byte(shape, 0) % 4];
  // Tables in the form the host's version reads, as a plugin hands them over:
  // the host cannot see how long a table really is, only trust its count.
  const bool compact = version < 5.9;

  std::vector<zelk::MethodDefinition> methods(methodCount);
  std::vector<zelk::CompactMethodDefinition> compactMethods(methodCount);
  for (uint32_t i = 0; i < methodCount; ++i) {
    const char* declaration = strings.Next();
    methods[i] = {kRoutine, Byte(shape, 5 + i) & 1 ? kRoutine : nullptr, declaration, 0};
    compactMethods[i] = {kRoutine, nullptr, declaration};
  }
  std::vector<zelk::PropertyDefinition> properties(propertyCount);
  for (uint32_t i = 0; i < propertyCount; ++i) {
    const bool direct = Byte(shape, 13 + i) & 1;
    properties[i] = {nullptr,
                     strings.Next(),
                     strings.Next(),
                     0,
                     direct ? zelk::kDirectAccess : kRoutine,
                     direct ? zelk::kDirectAccess : nullptr,
                     int32_t(Byte(shape, 21 + i)) - 8,
                     {}};
  }
  std::vector<zelk::ConstantDefinition> constants(constantCount);
  for (uint32_t i = 0; i < constantCount; ++i) constants[i] = {strings.Next(), {}};

  const void* table = compact ? static_cast<const void*>(compactMethods.data())
                              : static_cast<const void*>(methods.data());
  zelk::ClassDefinition cls{};
  cls.version = Byte(shape, 29) & 1 ? zelk::kInterfaceVersion9 : zelk::kInterfaceVersion8;
  cls.name = strings.Next();
  cls.superclass = Byte(shape, 30) & 1 ? strings.Next() : nullptr;
  cls.instanceDataSize = Byte(shape, 31) % 64;
  cls.properties = properties.data();
  cls.propertyCount = propertyCount;
  cls.methods = table;
  cls.methodCount = methodCount;
  cls.constants = constants.data();
  cls.constantCount = constantCount;
  zelk::InterfaceDefinition interface {
    zelk::kInterfaceVersion8, strings.Next(), table, methodCount
  };

  // After the records, so that it is gone before they are.
  Host host({.version = version});
  auto registerClass =
      reinterpret_cast<void (*)(zelk::ClassDefinition*)>(Host::Resolve("PluginRegisterClass"));
  auto registerExtension = reinterpret_cast<void (*)(zelk::ClassDefinition*)>(
      Host::Resolve("PluginRegisterClassExtension"));
  auto registerInterface = reinterpret_cast<void (*)(zelk::InterfaceDefinition*)>(
      Host::Resolve("PluginRegisterInterface"));
  auto registerMethod = reinterpret_cast<void (*)(const zelk::MethodDefinition*)>(
      Host::Resolve("PluginRegisterMethod"));
  if (registerInterface != nullptr) registerInterface(&interface);
  if (registerClass != nullptr) registerClass(&cls);
  if (registerExtension != nullptr) registerExtension(&cls);
  if (registerMethod != nullptr)
    for (const zelk::MethodDefinition& method : methods) registerMethod(&method);
  for (const auto& method : host.GlobalMethods()) (void)zelk::simhost::Describe(method.declaration);
  (void)host.Audit();
  return 0;
}
