// QTTimeCodeCreationParametersXKT: the settings AddTimeCodeToMovieXKT reads,
// all direct properties, with their defaults set by the constructor.
#include <cstring>

#include "conversions.h"
#include "time_codes.h"
#include "zelk/declared.h"

namespace movieinfo {
namespace {

using zelk::DirectProperty;

using Data = TimeCodeCreationParametersData;

// Takes the length from strlen, so the terminating NUL stays out of the host string. The text must
// be plain ASCII, since the bytes are labelled kAscii. The result goes straight into an instance
// field, and Destructor later releases it.
HostString AsciiString(const char* text) {
  return StringFromBytes(text, int32_t(std::strlen(text)), kAscii);
}

// Sets only the fields whose starting value matters here. isNeg, the start time fields,
// counterStartValue and displayTimeCode are left as the new instance has them.
void Constructor(HostObject self) {
  Data& d = ParametersOf(self);
  d.height = 20;
  // Belongs with timeScale and numberOfFrames: 2997 units a second over 100 units a frame gives
  // 29.97 frames a second, counted as 30. Drop-frame counting makes up the difference, so change
  // these four defaults together.
  d.frameDuration = 100;
  d.numberOfFrames = 30;
  d.dropFrames = 1;
  d.useTimeCode = 1;
  d.use24Hours = 1;
  d.timeScale = 2997;
  d.displayBelowVideo = 1;
  d.sourceName = AsciiString("XKT Zelkon Plugin");
  d.fontName = AsciiString("Monaco");
  d.fontFace = -1;
  d.fontSize = -1;
  d.fontForeColor = 0;
  d.fontBackColor = 0xFFFFFF;
}
// Also registered as the Close method, so one object can come through here twice, first by Close
// and then when it is destroyed.
void Destructor(HostObject self) {
  ReleaseStringField(self, ClassId::kTimeCodeCreationParameters, offsetof(Data, sourceName));
  ReleaseStringField(self, ClassId::kTimeCodeCreationParameters, offsetof(Data, fontName));
}

}  // namespace

ClassMembers TimeCodeCreationParametersMembers() {
  // The declared type has to fit the field at the offset: Boolean for the uint8_t flags, Integer
  // for int32_t, Color for uint32_t and String for HostString.
  static const zelk::PropertyDefinition properties[] = {
      DirectProperty("Height", "Integer", offsetof(Data, height)),
      DirectProperty("UseTimeCode", "Boolean", offsetof(Data, useTimeCode)),
      DirectProperty("DropFrames", "Boolean", offsetof(Data, dropFrames)),
      DirectProperty("IsNeg", "Boolean", offsetof(Data, isNeg)),
      DirectProperty("Use24Hours", "Boolean", offsetof(Data, use24Hours)),
      DirectProperty("FrameDuration", "Integer", offsetof(Data, frameDuration)),
      DirectProperty("NumberOfFrames", "Integer", offsetof(Data, numberOfFrames)),
      DirectProperty("Hours", "Integer", offsetof(Data, hours)),
      DirectProperty("Minutes", "Integer", offsetof(Data, minutes)),
      DirectProperty("Seconds", "Integer", offsetof(Data, seconds)),
      DirectProperty("TimeScale", "Integer", offsetof(Data, timeScale)),
      DirectProperty("Frames", "Integer", offsetof(Data, frames)),
      DirectProperty("CounterStartValue", "Integer", offsetof(Data, counterStartValue)),
      DirectProperty("DisplayBelowVideo", "Boolean", offsetof(Data, displayBelowVideo)),
      DirectProperty("SourceName", "String", offsetof(Data, sourceName)),
      DirectProperty("FontName", "String", offsetof(Data, fontName)),
      DirectProperty("DisplayTimeCode", "Boolean", offsetof(Data, displayTimeCode)),
      DirectProperty("FontFace", "Integer", offsetof(Data, fontFace)),
      DirectProperty("FontSize", "Integer", offsetof(Data, fontSize)),
      DirectProperty("FontForeColor", "Color", offsetof(Data, fontForeColor)),
      DirectProperty("FontBackColor", "Color", offsetof(Data, fontBackColor)),
  };
  static const zelk::MethodDefinition methods[] = {
      zelk::ClassMethod(&Destructor, "Close"),
  };
  return {properties, methods, &Constructor, &Destructor};
}

}  // namespace movieinfo
