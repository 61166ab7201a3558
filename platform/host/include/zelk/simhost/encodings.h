// Text encodings as the host numbers them (32-bit values), and conversion
// of text between the ones this host knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::simhost {

inline constexpr uint32_t kEncodingMacRoman = 0;
inline constexpr uint32_t kEncodingASCII = 0x600;
inline constexpr uint32_t kEncodingUTF8 = 0x08000100;
inline constexpr uint32_t kEncodingUnknown = 0xFFFF;  // bytes of no known encoding

// "UTF-8", "Mac Roman", ... or the value in hexadecimal.
std::string EncodingName(uint32_t encoding);
bool KnownEncoding(uint32_t encoding);

// `bytes` in encoding `from` written in encoding `to`, or nullopt when that
// cannot be done: an encoding this host does not know, bytes that are not
// valid in `from`, or a character `to` has no code for. Text of unknown
// encoding converts only where its bytes are already valid in `to`; any
// text converts to unknown unchanged.
std::optional<std::string> ConvertText(std::string_view bytes, uint32_t from, uint32_t to);

}  // namespace zelk::simhost
