// Damaged, truncated and hostile files: each gives an error naming the file and
// the cause, and none reads outside the bytes given (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::BmpDescription;
using testing::BuildBmp;
using testing::Bytes;

// Feeds the decoder broken files and checks how it refuses them. GoodFile encodes a small picture;
// the other helpers cut it, patch single fields or build a bad BMP or JPEG start from nothing.
// Cases pairs such files with the cause expected in the error, and the first test runs through
// that table. The last two tests need no table: they cut or change a good file of each format at
// every byte position. Patches rely on fixed offsets or on a marker search, so they depend on the
// layout that the encoder writes.
Bytes GoodFile(Format format) {
  // Keep the width at a multiple of 4. A 24-bit BMP row is then 4 * 3 = 12 bytes without padding,
  // so even a cut of one byte loses pixel data. With padding, a file cut inside the last row's
  // padding would still decode, and the truncation test would fail.
  Result<Bytes> encoded = EncodeImage(testing::Gradient(4, 4, false), format);
  EXPECT_TRUE(encoded) << encoded.error;
  return encoded ? *encoded.value : Bytes{};
}

// The copy's buffer ends at the cut, so AddressSanitizer notices a read past it. The length must
// not exceed the size of the input.
Bytes Prefix(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + length);
}

uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // One step of the reflected CRC-32 that PNG uses. 0u - (crc & 1) is all ones when the low bit
    // is set and 0 otherwise, so the polynomial is applied only when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian32(Bytes& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A PNG whose header claims other dimensions, with a correct checksum.
Bytes PngClaiming(uint32_t width, uint32_t height) {
  Bytes png = GoodFile(Format::Png);
  // The 8-byte signature, 4-byte length and 4-byte type put the width at 16 and the height at 20;
  // the checksum follows the 13 data bytes, at 29. It has to be renewed, or the file would be
  // refused for its checksum and the dimensions would not be tested.
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  PutBigEndian32(png, 29, Crc32(&png[12], 17));  // over "IHDR" and its 13 data bytes
  return png;
}

// A PNG with one byte of its image chunk changed: at offset 0 the first
// compressed byte, at offset -1 the last byte of the chunk's checksum.
Bytes PngWithImageChunkByteChanged(int offset) {
  Bytes png = GoodFile(Format::Png);
  const uint8_t idat[] = {'I', 'D', 'A', 'T'};
  auto type = std::search(png.begin(), png.end(), std::begin(idat), std::end(idat));
  EXPECT_NE(type, png.end());
  // A PNG chunk is length, type, data, checksum, with the length big-endian and counting the data
  // alone. So it lies in the 4 bytes before the type.
  const size_t length =
      size_t(type[-4]) << 24 | size_t(type[-3]) << 16 | size_t(type[-2]) << 8 | type[-1];
  auto data = type + 4;
  if (offset >= 0) {
    data[offset] ^= 0x55;
  } else {
    // The checksum takes data[length] to data[length + 3], so offsets -4 to -1 reach its four
    // bytes; -1 gives data[length + 3].
    data[length + 4 + offset] ^= 0x55;
  }
  return png;
}

// A JPEG whose frame header claims other dimensions.
Bytes JpegClaiming(uint16_t width, uint16_t height) {
  Bytes jpeg = GoodFile(Format::Jpeg);
  const uint8_t sof0[] = {0xFF, 0xC0};
  auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(sof0), std::end(sof0));
  EXPECT_NE(frame, jpeg.end());
  // Behind the 2 marker bytes come a 2-byte length and 1 byte of precision, so the height is at 5
  // and the width, which comes second, at 7.
  frame[5] = uint8_t(height >> 8);
  frame[6] = uint8_t(height);
  frame[7] = uint8_t(width >> 8);
  frame[8] = uint8_t(width);
  return jpeg;
}

// A JPEG start and a frame header (8-bit, 16x16, 3 components) whose length
// field disagrees with its contents.
Bytes JpegFrameHeaderOfLength(uint16_t length) {
  // The true length would be 8 + 3 * 3 = 17, as the field counts its own 2 bytes. A value below 2
  // is therefore impossible, whatever follows.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, uint8_t(length >> 8), uint8_t(length), 8, 0, 16, 0, 16, 3};
  jpeg.resize(64, 0x11);
  return jpeg;
}

// The change runs on the description before any bytes are made, so it can alter any field, even
// the bit depth. No rows are set by default: a case meant to fail for something other than missing
// pixels may have to add them.
Bytes Bmp24(int32_t width, int32_t height, std::function<void(BmpDescription&)> change = {}) {
  BmpDescription description{.width = width, .height = height, .bitsPerPixel = 24};
  if (change) change(description);
  return BuildBmp(description);
}

// The cause is looked for inside the error, so an entry may give just the beginning of it, as
// those for absurd sizes do.
struct DamagedCase {
  const char* name;
  Bytes bytes;
  std::string cause;
};

std::vector<DamagedCase> Cases() {
  const Bytes png = GoodFile(Format::Png);
  const Bytes jpeg = GoodFile(Format::Jpeg);
  const Bytes bmp = GoodFile(Format::Bmp);  // 4x4, 24 bits: 54 + 48 bytes, no row padding
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  const BmpDescription twoColours{.width = 4,
                                  .height = 1,
                                  .bitsPerPixel = 8,
                                  .colorsUsed = 2,
                                  .palette = {{0, 0, 0, 0}, {255, 255, 255, 0}},
                                  .rows = {{0, 1, 5, 0}}};
  // The cuts fall on chosen borders. For PNG, 8 is the end of the signature and 33 the end of the
  // header chunk (8 + 4 + 4 + 13 + 4). For BMP, 10 lies in the 14-byte file header, 30 in the info
  // header, and 54 is the end of both, where an offset equal to the file size already counts as
  // past the end.
  std::vector<DamagedCase> cases = {
      {"empty", {}, "empty file"},
      {"other format", gif, "not a PNG, JPEG or BMP file"},

      {"PNG signature only", Prefix(png, 8), "truncated PNG data"},
      {"PNG cut in its header", Prefix(png, 20), "truncated PNG data"},
      {"PNG cut after its header", Prefix(png, 33), "truncated PNG data"},
      {"PNG cut in half", Prefix(png, png.size() / 2), "truncated PNG data"},
      {"PNG without its last byte", Prefix(png, png.size() - 1), "truncated PNG data"},
      {"PNG with damaged compressed data", PngWithImageChunkByteChanged(0),
       "damaged PNG data (IDAT: "},
      {"PNG with a damaged checksum", PngWithImageChunkByteChanged(-1),
       "damaged PNG data (IDAT: CRC error)"},
      {"PNG of absurd size", PngClaiming(100000, 100000), "image too large (100000x100000 pixels"},
      {"PNG of zero width", PngClaiming(0, 4), "damaged PNG data (Invalid IHDR data)"},

      {"JPEG cut after its start marker", Prefix(jpeg, 3), "truncated JPEG data"},
      {"JPEG cut in its tables", Prefix(jpeg, 100), "truncated JPEG data"},
      {"JPEG cut in half", Prefix(jpeg, jpeg.size() / 2), "truncated JPEG data"},
      {"JPEG without its end marker", Prefix(jpeg, jpeg.size() - 2), "truncated JPEG data"},
      {"JPEG of absurd size", JpegClaiming(65000, 65000), "image too large (65000x65000 pixels"},
      {"JPEG of zero height", JpegClaiming(4, 0), "damaged JPEG data ("},
      {"JPEG with a bad segment length", JpegFrameHeaderOfLength(1),
       "damaged JPEG data (Bogus marker length)"},

      {"BMP cut in its file header", Prefix(bmp, 10), "truncated BMP header"},
      {"BMP cut in its info header", Prefix(bmp, 30), "truncated BMP header"},
      {"BMP with no pixels", Prefix(bmp, 54),
       "BMP pixel offset 54 past the end of the file (54 bytes)"},
      {"BMP without its last byte", Prefix(bmp, bmp.size() - 1),
       "truncated BMP pixel data (48 bytes needed, 47 present)"},
      {"BMP pixel offset past the end",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.rows = {{1, 2, 3, 0}};
               // Only 16 below 2^32: adding 16 or more in 32 bits would wrap to a small number,
               // and as a signed value it would be negative. The message must show it unsigned.
               s.pixelOffset = 0xFFFFFFF0;
             }),
       "BMP pixel offset 4294967280 past the end of the file (58 bytes)"},
      {"BMP pixel offset inside the headers",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.rows = {{1, 2, 3, 0}};
               s.pixelOffset = 20;
             }),
       "bad BMP pixel offset 20 (inside the headers)"},
      {"BMP of zero width", Bmp24(0, 4), "bad BMP dimensions 0x4"},
      {"BMP of negative width", Bmp24(-3, 4), "bad BMP dimensions -3x4"},
      {"BMP of absurd size", Bmp24(100000, 100000), "image too large (100000x100000 pixels"},
      {"BMP of the most negative height", Bmp24(1, INT32_MIN),
       "image too large (1x2147483648 pixels"},
      {"BMP palette index past the palette", BuildBmp(twoColours),
       "BMP palette index 5 past the end of the 2-colour palette"},
      {"BMP palette and pixels cut off",
       BuildBmp({.width = 1,
                 .height = 1,
                 .bitsPerPixel = 8,
                 .colorsUsed = 16,
                 .palette = {{0, 0, 0, 0}},
                 .pixelOffset = 54 + 64}),
       "BMP pixel offset 118 past the end of the file (58 bytes)"},
      {"BMP with no room for a palette",
       BuildBmp({.width = 1, .height = 1, .bitsPerPixel = 8, .rows = {{0, 0, 0, 0}}}),
       "BMP palette is empty"},
      {"BMP bit masks cut short",
       BuildBmp({.width = 1, .height = 1, .bitsPerPixel = 16, .compression = 3}),
       "truncated BMP bit masks"},
      {"BMP run-length compressed",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.bitsPerPixel = 8;
               s.compression = 1;
             }),
       "unsupported BMP compression 1"},
      {"BMP holding a JPEG", Bmp24(1, 1, [](BmpDescription& s) { s.compression = 4; }),
       "unsupported BMP compression 4"},
      {"BMP bit fields at 24 bits",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.compression = 3;
               // These masks are contiguous and do not overlap, so the bit depth is the only
               // reason to refuse the file.
               s.masks = {0xFF, 0xFF00, 0xFF0000};
             }),
       "unsupported BMP compression 3 at 24 bits per pixel"},
      {"BMP of 2 bits per pixel", Bmp24(1, 1, [](BmpDescription& s) { s.bitsPerPixel = 2; }),
       "unsupported BMP bit depth 2"},
      {"BMP with an OS/2 2.x header", Bmp24(1, 1, [](BmpDescription& s) { s.headerSize = 64; }),
       "unsupported BMP header size 64"},
      {"BMP bit mask with a gap",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               // 0xF0F0 has two separate runs of ones, while a channel must be one run. The masks
               // do not overlap, so the gap alone is tested.
               s.bitsPerPixel = 16;
               s.compression = 3;
               s.masks = {0xF0F0, 0x0F00, 0x000F};
               s.rows = {{0, 0, 0, 0}};
             }),
       "bad BMP bit masks"},
      {"BMP bit masks all zero",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.bitsPerPixel = 32;
               s.compression = 3;
               s.masks = {0, 0, 0};
               s.rows = {{0, 0, 0, 0}};
             }),
       "bad BMP bit masks"},
      {"BMP 16-bit mask wider than the pixel",
       Bmp24(1, 1,
             [](BmpDescription& s) {
               s.bitsPerPixel = 16;
               s.compression = 3;
               // 0x1F0000 is one clean run, but it covers bits 16 to 20, and a 16-bit pixel ends
               // at bit 15.
               s.masks = {0x1F0000, 0x07E0, 0x001F};
               s.rows = {{0, 0, 0, 0}};
             }),
       "bad BMP bit masks"},
  };
  return cases;
}

TEST(DamagedFiles, EachGivesAnErrorNamingFileAndCause) {
  for (const DamagedCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Result<Image> decoded = DecodeImage(c.bytes, "in.dat");
    ASSERT_FALSE(decoded);
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the file name.
    EXPECT_EQ(decoded.error.rfind("in.dat: ", 0), 0u) << decoded.error;
    EXPECT_NE(decoded.error.find(c.cause), std::string::npos) << decoded.error;
  }
}

TEST(DamagedFiles, LoadNamesThePath) {
  testing::TempDir dir;
  const std::string path = dir.File("photo.png");
  const Bytes png = GoodFile(Format::Png);
  // The closing IEND chunk is 12 bytes long, so losing 5 leaves the image data whole and still has
  // to be an error.
  testing::WriteFileBytes(path, Prefix(png, png.size() - 5));
  Result<Image> loaded = LoadImage(path);
  EXPECT_EQ(loaded.error, path + ": truncated PNG data");
}

// Every shorter piece of a good file is refused: none decodes as if complete.
TEST(DamagedFiles, EveryTruncationIsAnError) {
  for (Format format : {Format::Png, Format::Jpeg, Format::Bmp}) {
    const Bytes file = GoodFile(format);
    for (size_t length = 0; length < file.size(); ++length) {
      Result<Image> decoded = DecodeImage(Prefix(file, length), "cut");
      ASSERT_FALSE(decoded) << FormatName(format) << " cut to " << length << " bytes";
      ASSERT_FALSE(decoded.error.empty());
    }
  }
}

// Any single damaged byte gives either an error or a well-formed picture.
TEST(DamagedFiles, EveryChangedByteIsHandled) {
  for (Format format : {Format::Png, Format::Jpeg, Format::Bmp}) {
    const Bytes file = GoodFile(format);
    for (size_t at = 0; at < file.size(); ++at) {
      // 0xFF flips all bits and 0x80 just the top one: 0x08 becomes 0xF7 or 0x88. Neither can
      // leave the byte as it was.
      for (uint8_t change : {uint8_t{0xFF}, uint8_t{0x80}}) {
        Bytes damaged = file;
        damaged[at] ^= change;
        Result<Image> decoded = DecodeImage(damaged, "damaged");
        // Success is allowed, since a changed BMP pixel, for example, is simply another colour.
        // What must hold is that the buffer fits the stated dimensions.
        if (decoded) {
          const Image& image = *decoded.value;
          ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height) * 4)
              << FormatName(format) << " byte " << at;
        } else {
          ASSERT_FALSE(decoded.error.empty());
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelk::imagefiles
