// Host strings: counted objects like every other host object, laid out as
// plugins read them.
//
//   byte 4 of the object   address of the text buffer: a length byte (the
//                          byte length, or 255 for longer texts), the bytes,
//                          a zero byte
//   byte 8                 the text encoding (encodings.h)
//   byte 12                the byte length, whatever its size
//
// The bytes never change; ZELKSetStringEncoding changes only the encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

inline constexpr uint32_t kStringTextWord = 4;
inline constexpr uint32_t kStringEncodingWord = 8;
inline constexpr uint32_t kStringLengthWord = 12;
// Longest text a host string holds; ZELKBuildString answers nil beyond it.
inline constexpr int32_t kMaxStringBytes = 64 * 1024 * 1024;

// Adds the String class and the string routines to `host`; Host does it.
void InstallStrings(Host& host);

// A new string object with one reference for the caller, or null when the
// text is longer than a host string holds.
void* NewStringObject(Host& host, std::string_view bytes, uint32_t encoding);
ObjectRef MakeString(Host& host, std::string_view bytes, uint32_t encoding = kEncodingUTF8);
ObjectRef MakeString(Host& host, const Value& text);  // a String value's bytes and encoding

bool IsStringObject(const Host& host, void* object);
// The bytes and encoding of a live string object as a String value; nullopt
// for anything else.
std::optional<Value> StringValueOf(const Host& host, void* object);

// What ZELKGetFontEncoding answers for the font "System" (default UTF-8,
// the encoding of native paths here).
void SetSystemFontEncoding(Host& host, uint32_t encoding);

}  // namespace zelk::simhost
