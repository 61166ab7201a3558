// QTTimeCodeXKT: a frame number with the time code definition and record
// QuickTime's time code handler reads and writes, and its source name.
#include <cstring>

#include "conversions.h"
#include "time_codes.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

using zelk::DirectProperty;
using zelk::PropertyDefinition;
namespace qt = zelkqt;

void Constructor(HostObject) {}
void Destructor(HostObject self) {
  ReleaseStringField(self, ClassId::kTimeCode, offsetof(TimeCodeData, sourceName));
}

// 32-bit words of the definition and the record, by their offset in the data.
char* FieldAt(HostObject self, int32_t offset) {
  return reinterpret_cast<char*>(&TimeCodeDataOf(self)) + offset;
}
int32_t GetWord(HostObject self, int32_t offset) {
  int32_t value;
  std::memcpy(&value, FieldAt(self, offset), sizeof value);
  return value;
}
void SetWord(HostObject self, int32_t offset, int32_t value) {
  std::memcpy(FieldAt(self, offset), &value, sizeof value);
}
// Bytes read zero-extended and stored as the value's low 8 bits.
int32_t GetByte(HostObject self, int32_t offset) { return uint8_t(*FieldAt(self, offset)); }
void SetByte(HostObject self, int32_t offset, int32_t value) {
  *FieldAt(self, offset) = char(uint8_t(value));
}
// Views of the definition's flags word, by flag value.
constexpr int32_t kFlagsField =
    offsetof(TimeCodeData, definition) + offsetof(qt::TimeCodeDef, flags);
bool GetFlag(HostObject self, int32_t flag) { return (GetWord(self, kFlagsField) & flag) != 0; }
void SetFlag(HostObject self, int32_t flag, bool on) {
  const int32_t flags = GetWord(self, kFlagsField);
  SetWord(self, kFlagsField, on ? flags | flag : flags & ~flag);
}
// UseTimeCode is the counter flag read the other way round.
bool GetUseTimeCode(HostObject self, int32_t) { return !GetFlag(self, qt::tcCounter); }
void SetUseTimeCode(HostObject self, int32_t, bool on) { SetFlag(self, qt::tcCounter, !on); }

constexpr int32_t kDefinition = offsetof(TimeCodeData, definition);
constexpr int32_t kRecord = offsetof(TimeCodeData, record);

PropertyDefinition Word(const char* name, int32_t offset) {
  return zelk::Property<int32_t>(name, "Integer", &GetWord, &SetWord, offset);
}
PropertyDefinition Byte(const char* name, int32_t offset) {
  return zelk::Property<int32_t>(name, "Integer", &GetByte, &SetByte, offset);
}
PropertyDefinition Flag(const char* name, int32_t flag) {
  return zelk::Property<bool>(name, "Boolean", &GetFlag, &SetFlag, flag);
}

}  // namespace

HostObject NewTimeCodeObject(int32_t frameNumber, const qt::TimeCodeDef& definition,
                             const qt::TimeCodeRecord& record, HostString sourceName) {
  HostObject object = Host<abi::NewInstance>("QTTimeCodeXKT");
  if (object == nullptr) {
    Host<abi::UnlockString>(sourceName);
    return nullptr;
  }
  TimeCodeData& data = TimeCodeDataOf(object);
  // Copied bytewise: the record lies unaligned in the object.
  data.frameNumber = frameNumber;
  std::memcpy(&data.definition, &definition, sizeof definition);
  std::memcpy(&data.record, &record, sizeof record);
  data.sourceName = sourceName;
  return object;
}

ClassMembers TimeCodeMembers() {
  static const PropertyDefinition properties[] = {
      zelk::Property<bool>("UseTimeCode", "Boolean", &GetUseTimeCode, &SetUseTimeCode),
      Flag("DropFrames", qt::tcDropFrame),
      Flag("IsNeg", qt::tcNegTimesOK),
      Flag("Use24Hours", qt::tc24HourMax),
      Byte("NumberOfFrames", kDefinition + offsetof(qt::TimeCodeDef, numFrames)),
      Word("Flags", kDefinition + offsetof(qt::TimeCodeDef, flags)),
      Word("TimeScale", kDefinition + offsetof(qt::TimeCodeDef, fTimeScale)),
      Word("FrameDuration", kDefinition + offsetof(qt::TimeCodeDef, frameDuration)),
      Word("Counter", kRecord),
      Byte("Hours", kRecord + 0),
      Byte("Minutes", kRecord + 1),
      Byte("Seconds", kRecord + 2),
      Byte("Frames", kRecord + 3),
      DirectProperty("SourceName", "String", offsetof(TimeCodeData, sourceName)),
      DirectProperty("FrameNumber", "Integer", offsetof(TimeCodeData, frameNumber)),
  };
  static const zelk::MethodDefinition methods[] = {
      zelk::ClassMethod(&Destructor, "Close"),
  };
  return {properties, methods, &Constructor, &Destructor};
}

}  // namespace movieinfo
