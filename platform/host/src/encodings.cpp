/*
 * Converts text between encodings by way of Unicode code points. `ConvertText` checks both
 * encodings, has `Decode` turn the bytes into code points and `Encode` turn those into the
 * target's bytes. Either step gives nullopt for the whole text when one character cannot be read
 * or written; nothing is replaced or dropped. The unknown encoding is settled in `ConvertText`
 * before either step sees it.
 */
#include "zelk/simhost/encodings.h"

#include <array>
#include <cstdio>
#include <vector>

namespace zelk::simhost {
namespace {

// Unicode code points of Mac Roman bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

using CodePoints = std::vector<char32_t>;

// The lead byte tells how many continuation bytes follow and supplies the top bits; each
// continuation byte adds six more. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. Empty input gives an
// empty list, not nullopt.
std::optional<CodePoints> DecodeUtf8(std::string_view bytes) {
  CodePoints out;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
    } else {
      // Lands here for a continuation byte without a lead, for C0 and C1, which could only start
      // overlong two-byte forms, and for leads above F4. That is why the overlong test below needs
      // no case for two bytes.
      return std::nullopt;
    }
    // The last byte needed is at `i + extra`; a sequence cut off by the end of the text must fail
    // before the loop below reads past it.
    if (i + extra >= bytes.size() && extra != 0) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not UTF-8.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return std::nullopt;
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

// Does no range check of its own: the points come from `Decode`, which lets no surrogate or value
// above 0x10FFFF through. U+20AC takes the three-byte branch and becomes E2 82 AC.
std::string EncodeUtf8(const CodePoints& points) {
  std::string out;
  for (char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::optional<CodePoints> Decode(std::string_view bytes, uint32_t encoding) {
  switch (encoding) {
    case kEncodingUTF8:
      return DecodeUtf8(bytes);
    case kEncodingASCII: {
      CodePoints out;
      for (char b : bytes) {
        if (static_cast<uint8_t>(b) >= 0x80) return std::nullopt;
        out.push_back(static_cast<uint8_t>(b));
      }
      return out;
    }
    case kEncodingMacRoman: {
      CodePoints out;
      for (char b : bytes) {
        const auto byte = static_cast<uint8_t>(b);
        // Going through `uint8_t` keeps high bytes from becoming negative indexes. The table
        // starts at byte 0x80, so that byte reads entry 0.
        out.push_back(byte < 0x80 ? char32_t{byte} : kMacRomanHigh[byte - 0x80]);
      }
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> Encode(const CodePoints& points, uint32_t encoding) {
  if (encoding == kEncodingUTF8) return EncodeUtf8(points);
  std::string out;
  for (char32_t c : points) {
    // Below 0x80 the remaining encodings agree with Unicode, so the byte is the code point.
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // ASCII has nothing above 0x7F, so only Mac Roman goes on to the table search.
    if (encoding != kEncodingMacRoman) return std::nullopt;
    // Searches the decoding table backwards: the position found plus 0x80 is the byte, so U+00C5
    // at position 1 becomes 0x81.
    size_t found = 0;
    while (found < kMacRomanHigh.size() && kMacRomanHigh[found] != c) ++found;
    if (found == kMacRomanHigh.size()) return std::nullopt;
    out += static_cast<char>(0x80 + found);
  }
  return out;
}

}  // namespace

bool KnownEncoding(uint32_t encoding) {
  return encoding == kEncodingMacRoman || encoding == kEncodingASCII || encoding == kEncodingUTF8 ||
         encoding == kEncodingUnknown;
}

std::string EncodingName(uint32_t encoding) {
  switch (encoding) {
    case kEncodingMacRoman:
      return "Mac Roman";
    case kEncodingASCII:
      return "ASCII";
    case kEncodingUTF8:
      return "UTF-8";
    case kEncodingUnknown:
      return "unknown";
    default: {
      // Room enough for "0x", eight hex digits and the closing zero, 11 characters in all.
      char text[16];
      std::snprintf(text, sizeof text, "0x%X", encoding);
      return text;
    }
  }
}

std::optional<std::string> ConvertText(std::string_view bytes, uint32_t from, uint32_t to) {
  // Tested first so that an unlisted encoding fails even for an empty text or a plain copy.
  if (!KnownEncoding(from) || !KnownEncoding(to)) return std::nullopt;
  // The bytes are copied without being decoded, so malformed text passes here.
  if (to == kEncodingUnknown) return std::string(bytes);
  // Bytes of no known encoding are taken as they stand where `to` can read them.
  const uint32_t readAs = from == kEncodingUnknown ? to : from;
  // Equal encodings take this path too, which means malformed UTF-8 is refused even from UTF-8 to
  // UTF-8. Bytes of unknown encoding going to ASCII fail if one of them is 0x80 or higher.
  auto points = Decode(bytes, readAs);
  if (!points) return std::nullopt;
  return Encode(*points, to);
}

}  // namespace zelk::simhost
