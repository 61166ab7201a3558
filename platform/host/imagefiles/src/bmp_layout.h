// The BMP file records as they lie in the file: little-endian, packed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zelk::imagefiles::bmp {

static_assert(std::endian::native == std::endian::little,
              "BMP records are read by copying little-endian bytes");

#pragma pack(push, 1)

// At offset 0 of every BMP file.
struct FileHeader {
  uint8_t magic[2];   // "BM"
  uint32_t fileSize;  // bytes; often wrong, not relied on
  uint16_t reserved1;
  uint16_t reserved2;
  uint32_t pixelOffset;  // bytes from the start of the file to the first pixel row
};
static_assert(sizeof(FileHeader) == 14);
static_assert(offsetof(FileHeader, pixelOffset) == 10);

// The OS/2 1.x header (12 bytes): unsigned 16-bit dimensions, 3-byte palette entries.
struct CoreHeader {
  uint32_t headerSize;  // 12
  uint16_t width;       // pixels
  uint16_t height;      // pixels, always bottom-up
  uint16_t planes;
  uint16_t bitsPerPixel;
};
static_assert(sizeof(CoreHeader) == 12);

// The Windows header (40 bytes) and the leading part of its longer versions
// (52, 56, 108 and 124 bytes), which add the bit masks and colour space.
struct InfoHeader {
  uint32_t headerSize;  // 40, 52, 56, 108 or 124
  int32_t width;        // pixels
  int32_t height;       // pixels; negative means rows top-down
  uint16_t planes;
  uint16_t bitsPerPixel;
  uint32_t compression;  // one of Compression
  uint32_t imageSize;    // bytes of pixel data; may be 0, not relied on
  int32_t xPixelsPerMeter;
  int32_t yPixelsPerMeter;
  uint32_t colorsUsed;  // palette entries; 0 means 2^bitsPerPixel
  uint32_t colorsImportant;
};
static_assert(sizeof(InfoHeader) == 40);
static_assert(offsetof(InfoHeader, compression) == 16);
static_assert(offsetof(InfoHeader, colorsUsed) == 32);

// The masks in the longer headers (from byte 40), or after a 40-byte header
// when the compression is Bitfields (3 masks) or AlphaBitfields (4 masks).
struct ChannelMasks {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;
};
static_assert(sizeof(ChannelMasks) == 16);

// The version 4 header (108 bytes) as written for 32-bit pictures with alpha.
struct V4Header {
  InfoHeader info;
  ChannelMasks masks;
  uint32_t colorSpaceType;  // 'sRGB'
  uint8_t endpoints[36];    // unused for sRGB
  uint32_t gammaRed;
  uint32_t gammaGreen;
  uint32_t gammaBlue;
};
static_assert(sizeof(V4Header) == 108);
static_assert(offsetof(V4Header, masks) == 40);
static_assert(offsetof(V4Header, colorSpaceType) == 56);

#pragma pack(pop)

enum Compression : uint32_t {
  kRgb = 0,  // uncompressed
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,  // uncompressed, channels placed by masks
  kJpeg = 4,
  kPng = 5,
  kAlphaBitfields = 6,  // as Bitfields with an alpha mask
};

inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kV2HeaderSize = 52;  // adds red, green, blue masks
inline constexpr uint32_t kV3HeaderSize = 56;  // adds the alpha mask
inline constexpr uint32_t kV4HeaderSize = 108;
inline constexpr uint32_t kV5HeaderSize = 124;
inline constexpr uint32_t kColorSpaceSrgb = 0x73524742;  // 'sRGB'
inline constexpr int32_t k72DotsPerInch = 2835;          // pixels per meter

}  // namespace zelk::imagefiles::bmp
