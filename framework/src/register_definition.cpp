#include <cstdlib>

#include "zelk/registration.h"

namespace zelk {
namespace {

// Hosts older than this read 12-byte method records in class and interface tables.
constexpr double kFullMethodRecordsVersion = 5.9;

// The 12-byte copy of a 16-byte method table, or null when the heap has no room.
const CompactMethodDefinition* CompactCopy(const void* table, uint32_t count) {
  auto* source = static_cast<const MethodDefinition*>(table);
  auto* copy = static_cast<CompactMethodDefinition*>(
      std::malloc(size_t{count} * sizeof(CompactMethodDefinition)));
  if (copy == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    copy[i] = {source[i].routine, source[i].secondRoutine, source[i].declaration};
  return copy;
}

// Converts the table in place when the host needs it; false if it could not.
bool AdaptMethodTable(const void*& table, uint32_t count) {
  const bool convert = HostVersion() < kFullMethodRecordsVersion;  // a NaN version converts nothing
  if (!convert || table == nullptr || count == 0) return true;
  const CompactMethodDefinition* copy = CompactCopy(table, count);
  if (copy == nullptr) return false;
  table = copy;
  return true;
}

// Bind the slot, read the version, convert, then register if the host can.
template <abi::HostRoutine C, class Record>
void Register(Record* definition) {
  auto* routine = FindHostRoutine<C>();
  if (!AdaptMethodTable(definition->methods, definition->methodCount)) return;
  if (routine != nullptr) routine(definition);
}

}  // namespace

void RegisterDefinition(ClassDefinition* definition) { Register<abi::RegisterClass>(definition); }

void RegisterDefinition(InterfaceDefinition* definition) {
  Register<abi::RegisterInterface>(definition);
}

void RegisterExtension(ClassDefinition* definition) {
  Register<abi::RegisterClassExtension>(definition);
}

void RegisterDefinition(ClassDefinition9* definition) { RegisterDefinition(&definition->common); }

void RegisterExtension(ClassDefinition9* definition) { RegisterExtension(&definition->common); }

}  // namespace zelk
