/*
 * Answers the text calls from one font, face and size kept for the whole process, and works out
 * metrics by arithmetic without opening a font. The setters store into that shared record and
 * DoGetFontInfo reads it, so a setter counts only for metrics asked for afterwards. Names and
 * numbers are looked up in one small table, searched in either direction. The list at the end
 * pairs each selector with the handler that unpacks its arguments.
 */
#include "font_calls.h"

#include <strings.h>

#include <cstring>

namespace zelkqt::standin {
namespace {

struct KnownFont {
  const char* name;
  int16_t number;
};
const KnownFont kFonts[] = {{"System", kSystemFontNumber},
                            {"New York", 2},
                            {"Geneva", 3},
                            {"Monaco", 4},
                            {"Times", 20},
                            {"Helvetica", 21},
                            {"Courier", 22}};

constexpr int16_t kDefaultSize = 12;
constexpr int16_t kBold = 1, kOutline = 8, kShadow = 16;

// The text settings of the current port.
struct CurrentText {
  int16_t font = kSystemFontNumber;
  int16_t face = 0;
  int16_t size = kDefaultSize;
};
CurrentText& Current() {
  static CurrentText text;
  return text;
}

int32_t DoGetFNum(const Args& a) {
  const uint8_t* name = a.PointerAt<const uint8_t>(0);
  int16_t* number = a.PointerAt<int16_t>(1);
  if (number == nullptr) return Fail(paramErr);
  *number = name == nullptr
                ? kSystemFontNumber
                : FontNumber(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  return noErr;
}
int32_t DoGetFontName(const Args& a) {
  uint8_t* name = a.PointerAt<uint8_t>(1);
  if (name == nullptr) return Fail(paramErr);
  std::string known = FontName(a.Int16At(0));
  // A Pascal string: the length byte, then the characters with no closing zero. An unknown number
  // gives length 0.
  name[0] = uint8_t(known.size());
  std::memcpy(name + 1, known.data(), known.size());
  return noErr;
}
int32_t DoTextFont(const Args& a) {
  Current().font = a.Int16At(0);
  return noErr;
}
int32_t DoTextFace(const Args& a) {
  Current().face = a.Int16At(0);
  return noErr;
}
int32_t DoTextSize(const Args& a) {
  // Zero and negative sizes become 12, so the metrics are worked out from a size of at least 1.
  Current().size = a.Int16At(0) > 0 ? a.Int16At(0) : kDefaultSize;
  return noErr;
}
int32_t DoGetFontInfo(const Args& a) {
  FontInfo* info = a.PointerAt<FontInfo>(0);
  if (info == nullptr) return Fail(paramErr);
  int32_t s = Current().size, face = Current().face;
  // Integer division rounds down after the added term: size 9 gives ascent 29 / 4 = 7, descent 12
  // / 4 = 3 and leading 0.
  info->ascent = int16_t((3 * s + 2) / 4);
  info->descent = int16_t((s + 3) / 4 + ((face & (kOutline | kShadow)) ? 1 : 0));
  info->widMax = int16_t(s + ((face & kBold) ? 1 : 0));
  info->leading = int16_t(s / 12);
  return noErr;
}

}  // namespace

int16_t FontNumber(const std::string& name) {
  for (const KnownFont& f : kFonts) {
    if (strcasecmp(f.name, name.c_str()) == 0) return f.number;
  }
  return kSystemFontNumber;
}

std::string FontName(int16_t number) {
  for (const KnownFont& f : kFonts) {
    if (f.number == number) return f.name;
  }
  return "";
}

std::span<const Call> FontCalls() {
  static const Call calls[] = {
      {selectors::GetFNum, DoGetFNum},   {selectors::GetFontName, DoGetFontName},
      {selectors::TextFont, DoTextFont}, {selectors::TextFace, DoTextFace},
      {selectors::TextSize, DoTextSize}, {selectors::GetFontInfo, DoGetFontInfo},
  };
  return calls;
}

}  // namespace zelkqt::standin
