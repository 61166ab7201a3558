// Host strings and the string routines offered to plugins.
#include "zelk/simhost/strings.h"

#include <cstring>
#include <memory>

#include "offered_routine.h"
#include "zelk/simhost/declaration.h"

namespace zelk::simhost {
namespace {

struct StringState {
  uint32_t systemFontEncoding = kEncodingUTF8;
};

HostString AsString(void* object) { return static_cast<HostString>(object); }

uint32_t& Word(void* object, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(object) + offset);
}

uint8_t* TextBuffer(void* object) {
  return reinterpret_cast<uint8_t*>(uintptr_t{Word(object, kStringTextWord)});
}

void DestroyString(void* object) {
  delete[] TextBuffer(object);
  Word(object, kStringTextWord) = 0;  // a stale reader finds no text
  Word(object, kStringLengthWord) = 0;
}

// The string a routine was given, or null (with a problem) for an object
// that is no live string. Nil is no problem: routines document what it gives.
void* CheckedString(Host& host, void* object, const char* routine) {
  if (object == nullptr) return nullptr;
  if (IsStringObject(host, object)) return object;
  host.ReportProblem(std::string(routine) + " given " +
                     (host.ClassOf(object) != nullptr ? host.NameOf(object) + ", not a string"
                                                      : "an object that is not alive"));
  return nullptr;
}

std::string_view BytesOf(void* object) {
  return {reinterpret_cast<const char*>(TextBuffer(object)) + 1, Word(object, kStringLengthWord)};
}

// ZELKBuildString(bytes, length): a new string of exactly those bytes, of
// no known encoding until the plugin sets one; nil for a negative or too
// large length, or no bytes for a length above 0.
HostString BuildString(Host& host, const char* bytes, int32_t length) {
  if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
  return AsString(NewStringObject(host, std::string_view(bytes != nullptr ? bytes : "", length),
                                  kEncodingUnknown));
}
constexpr auto kLengthDetail = [](const Host&, const char*, int32_t length) -> CallDetail {
  return std::to_string(length);
};

void LockString(Host& host, HostString string) {
  if (CheckedString(host, string, "ZELKLockString") != nullptr) host.Retain(string);
}

// ZELKUnlockString(string): also reports a string released once too often.
void UnlockString(Host& host, HostString string) {
  if (host.ClassOf(string) == nullptr) return host.Release(string);  // reports it
  if (CheckedString(host, string, "ZELKUnlockString") != nullptr) host.Release(string);
}

// StringGetCString(string): its zero-terminated bytes; null for nil.
const char* GetCString(Host& host, HostString string) {
  if (CheckedString(host, string, "StringGetCString") == nullptr) return nullptr;
  return reinterpret_cast<const char*>(TextBuffer(string)) + 1;
}

// StringToOSType(string): the first four bytes, the first most significant;
// a shorter text is padded with spaces; 0 for nil.
abi::FourCharCode StringToOSType(Host& host, HostString string) {
  if (CheckedString(host, string, "StringToOSType") == nullptr) return 0;
  const std::string_view bytes = BytesOf(string);
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i)
    code = code << 8 | (i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{' '});
  return code;
}

// ZELKConvertString(string, encoding): a new string, or nil when the text
// cannot be written in that encoding (or there is no string).
HostString ConvertString(Host& host, HostString string, abi::TextEncoding encoding) {
  if (CheckedString(host, string, "ZELKConvertString") == nullptr) return nullptr;
  auto converted = ConvertText(BytesOf(string), Word(string, kStringEncodingWord), encoding);
  return converted ? AsString(NewStringObject(host, *converted, encoding)) : nullptr;
}
constexpr auto kEncodingDetail = [](const Host& host, HostString string,
                                    abi::TextEncoding encoding) -> CallDetail {
  return (string != nullptr ? host.NameOf(string) : std::string("nil")) + " to " +
         EncodingName(encoding);
};

void SetStringEncoding(Host& host, HostString string, abi::TextEncoding encoding) {
  if (CheckedString(host, string, "ZELKSetStringEncoding") != nullptr)
    Word(string, kStringEncodingWord) = encoding;
}

// ZELKGetFontEncoding(fontName): "System" answers the settable system
// encoding; any other font is one this host has none of.
abi::TextEncoding GetFontEncoding(Host& host, const char* fontName) {
  if (fontName == nullptr || !SameName(fontName, "System")) return kEncodingUnknown;
  return host.State<StringState>().systemFontEncoding;
}

}  // namespace

void* NewStringObject(Host& host, std::string_view bytes, uint32_t encoding) {
  if (bytes.size() > size_t{kMaxStringBytes}) return nullptr;
  const ClassInfo* cls = host.FindClass("String");
  if (cls == nullptr) return nullptr;
  auto buffer = std::make_unique<uint8_t[]>(bytes.size() + 2);
  buffer[0] = static_cast<uint8_t>(bytes.size() < 255 ? bytes.size() : 255);
  std::memcpy(buffer.get() + 1, bytes.data(), bytes.size());
  buffer[bytes.size() + 1] = 0;
  void* object = host.NewInstance(*cls);
  Word(object, kStringTextWord) =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.release()));
  Word(object, kStringEncodingWord) = encoding;
  Word(object, kStringLengthWord) = static_cast<uint32_t>(bytes.size());
  return object;
}

ObjectRef MakeString(Host& host, std::string_view bytes, uint32_t encoding) {
  return ObjectRef::Adopt(NewStringObject(host, bytes, encoding));
}

ObjectRef MakeString(Host& host, const Value& text) {
  return MakeString(host, text.AsString(), text.Encoding());
}

bool IsStringObject(const Host& host, void* object) {
  const ClassInfo* cls = host.ClassOf(object);
  return cls != nullptr && SameName(cls->name, "String");
}

std::optional<Value> StringValueOf(const Host& host, void* object) {
  if (!IsStringObject(host, object)) return std::nullopt;
  return Value(std::string(BytesOf(object)), Word(object, kStringEncodingWord));
}

void SetSystemFontEncoding(Host& host, uint32_t encoding) {
  host.State<StringState>().systemFontEncoding = encoding;
}

void InstallStrings(Host& host) {
  host.DefineHostClass("String", 0, NativeClass{.destroy = &DestroyString});
  OfferRecorded<abi::BuildString, kLengthDetail, &BuildString>(host);
  OfferRecorded<abi::LockString, kObjectNameUnlessNil, &LockString>(host);
  OfferRecorded<abi::UnlockString, kObjectNameUnlessNil, &UnlockString>(host);
  OfferRecorded<abi::StringGetCString, kObjectNameUnlessNil, &GetCString>(host);
  OfferRecorded<abi::StringToOSType, kObjectNameUnlessNil, &StringToOSType>(host);
  OfferRecorded<abi::ConvertString, kEncodingDetail, &ConvertString>(host);
  OfferRecorded<abi::SetStringEncoding, kEncodingDetail, &SetStringEncoding>(host);
  OfferRecorded<abi::GetFontEncoding, kText, &GetFontEncoding>(host);
}

}  // namespace zelk::simhost
