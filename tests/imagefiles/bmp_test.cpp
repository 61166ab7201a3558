// BMP variants that other programs write, built byte by byte.
#include <gtest/gtest.h>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::Bgra;
using testing::BmpDescription;
using testing::BuildBmp;
using testing::MakeImage;

// Checks the BMP reader against hand-made files, and the BMP writer against fixed byte offsets.
// For reading, a table pairs a description with the picture it must give: BuildBmp makes the bytes
// and DecodeImage turns them back into pixels. Colours are listed blue, green, red, alpha; the
// rows of a description are in stored order, while an expected picture starts with its top row.
// For writing, nothing is decoded: header fields are read straight from the encoded bytes, so a
// mistake shared by writer and reader would still show.
constexpr Bgra kBlack{0, 0, 0, 255};
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};

struct BmpCase {
  const char* name;
  BmpDescription description;
  Image expected;
};

std::vector<BmpCase> Cases() {
  std::vector<BmpCase> cases;
  auto add = [&](const char* name, BmpDescription description, Image expected) {
    cases.push_back({name, std::move(description), std::move(expected)});
  };

  // Palettised, most significant bits first; rows bottom-up unless height < 0.
  add("1 bit, bottom-up",
      {.width = 3,
       .height = 2,
       .bitsPerPixel = 1,
       .palette = {kBlack, kWhite},
       .rows = {{0b10100000, 0, 0, 0}, {0b01000000, 0, 0, 0}}},
      MakeImage(3, 2, {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}));
  // The high half of a byte is the left pixel: 0x21 gives index 2, then 1, and the third pixel
  // takes the high half of the next byte, index 0.
  add("4 bit, three colours used",
      {.width = 3,
       .height = 1,
       .bitsPerPixel = 4,
       .colorsUsed = 3,
       .palette = {kRed, kGreen, kBlue},
       .rows = {{0x21, 0x00, 0, 0}}},
      MakeImage(3, 1, {kBlue, kGreen, kRed}));
  add("8 bit, top-down",
      {.width = 2,
       .height = -2,
       .bitsPerPixel = 8,
       .colorsUsed = 4,
       .palette = {kBlack, kRed, kGreen, kBlue},
       .rows = {{1, 2, 0, 0}, {3, 0, 0, 0}}},
      MakeImage(2, 2, {kRed, kGreen, kBlue, kBlack}));
  // Two entries where an 8-bit index could address 256: the pixel bytes that follow at once must
  // not be taken for further colours.
  add("8 bit, palette ends where the pixels start",
      {.width = 2,
       .height = 1,
       .bitsPerPixel = 8,
       .palette = {kGreen, kBlue},
       .rows = {{1, 0, 0, 0}}},
      MakeImage(2, 1, {kBlue, kGreen}));
  add("palette entries' fourth byte is not alpha",
      {.width = 1,
       .height = 1,
       .bitsPerPixel = 8,
       .colorsUsed = 1,
       .palette = {{10, 20, 30, 0}},
       .rows = {{0, 0, 0, 0}}},
      MakeImage(1, 1, {{10, 20, 30, 255}}));
  // This 12-byte header has no field for the number of colours, so all 256 entries are present, 3
  // bytes each. Entry 7 starts at byte 21 of the palette; stepping by 4 would miss the red.
  add("OS/2 header, 8 bit with 3-byte palette",
      {.headerSize = 12,
       .width = 2,
       .height = 1,
       .bitsPerPixel = 8,
       .palette =
           [] {
             std::vector<Bgra> p(256, kBlack);
             p[7] = kRed;
             return p;
           }(),
       .rows = {{7, 0, 0, 0}}},
      MakeImage(2, 1, {kRed, kBlack}));
  add("OS/2 header, 24 bit",
      {.headerSize = 12, .width = 1, .height = 1, .bitsPerPixel = 24, .rows = {{1, 2, 3, 0}}},
      MakeImage(1, 1, {{1, 2, 3, 255}}));

  // 16 bits: 5-5-5 by default, channels scaled to 8 bits with rounding.
  add("16 bit 555",
      {.width = 3,
       .height = 1,
       .bitsPerPixel = 16,
       .rows = {{0x00, 0x7C, 0x1F, 0x00, 0x10, 0x42, 0, 0}}},
      MakeImage(3, 1, {kRed, kBlue, {132, 132, 132, 255}}));
  // Green has 6 bits here, red and blue 5, so each channel scales by its own maximum. The last
  // pixel is 0x0841: 1 of 31 and 2 of 63 both round to 8.
  add("16 bit 565 bit fields after a 40-byte header",
      {.width = 3,
       .height = 1,
       .bitsPerPixel = 16,
       .compression = 3,
       .masks = {0xF800, 0x07E0, 0x001F},
       .rows = {{0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}}},
      MakeImage(3, 1, {kRed, kGreen, {8, 8, 8, 255}}));
  // The pixel is 0x3F5A, low byte stored first. The masks pick alpha 3, red 15, green 5 and blue
  // 10, and 4 bits scale to 8 by 255 / 15 = 17: 51, 255, 85 and 170.
  add("16 bit 4444 with alpha in a version 5 header",
      {.headerSize = 124,
       .width = 1,
       .height = 1,
       .bitsPerPixel = 16,
       .compression = 3,
       .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
       .rows = {{0x5A, 0x3F, 0, 0}}},
      MakeImage(1, 1, {{170, 85, 255, 51}}));

  // 24 bits: blue, green, red; rows padded to 4 bytes.
  add("24 bit, bottom-up, padded rows",
      {.width = 2,
       .height = 2,
       .bitsPerPixel = 24,
       .rows = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}}},
      MakeImage(2, 2, {{7, 8, 9, 255}, {10, 11, 12, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}));
  add("24 bit, top-down",
      {.width = 1, .height = -2, .bitsPerPixel = 24, .rows = {{1, 2, 3, 0}, {4, 5, 6, 0}}},
      MakeImage(1, 2, {{1, 2, 3, 255}, {4, 5, 6, 255}}));
  add("24 bit, last row's padding missing",
      {.width = 1, .height = 2, .bitsPerPixel = 24, .rows = {{1, 2, 3, 0}, {4, 5, 6}}},
      MakeImage(1, 2, {{4, 5, 6, 255}, {1, 2, 3, 255}}));
  // The headers end at 14 + 40 = 54 but the offset says 56, so the two 0xEE bytes must be skipped:
  // the offset decides, not the header sizes.
  add("24 bit, gap before the pixels",
      {.width = 1,
       .height = 1,
       .bitsPerPixel = 24,
       .rows = {{0xEE, 0xEE, 1, 2, 3, 0}},
       .pixelOffset = 56},
      MakeImage(1, 1, {{1, 2, 3, 255}}));

  // With masks, the fourth byte is alpha only where the alpha mask says so.
  // 32 bits: without masks the fourth byte is alpha unless it is 0 throughout.
  add("32 bit plain, fourth byte 0 throughout",
      {.width = 2,
       .height = 2,
       .bitsPerPixel = 32,
       .rows = {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 1, 1, 1, 0}}},
      MakeImage(2, 2, {{7, 8, 9, 255}, {1, 1, 1, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}));
  // The 77 shows that the fourth byte is in use, so the first pixel keeps its alpha of 0 instead
  // of becoming opaque.
  add("32 bit plain, alpha in the fourth byte",
      {.width = 2, .height = 1, .bitsPerPixel = 32, .rows = {{1, 2, 3, 0, 4, 5, 6, 77}}},
      MakeImage(2, 1, {{1, 2, 3, 0}, {4, 5, 6, 77}}));
  add("32 bit fields with alpha in a version 4 header",
      {.headerSize = 108,
       .width = 2,
       .height = 1,
       .bitsPerPixel = 32,
       .compression = 3,
       .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
       .rows = {{1, 2, 3, 0, 4, 5, 6, 77}}},
      MakeImage(2, 1, {{1, 2, 3, 0}, {4, 5, 6, 77}}));
  // Read little-endian the pixel is 0x04030201, so red is 1, green 2 and blue 3. No mask covers
  // the top byte, so its 4 is dropped.
  add("32 bit fields, red in the low byte, after a 40-byte header",
      {.width = 1,
       .height = 1,
       .bitsPerPixel = 32,
       .compression = 3,
       .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
       .rows = {{1, 2, 3, 4}}},
      MakeImage(1, 1, {{3, 2, 1, 255}}));
  add("32 bit alpha bit fields after a 40-byte header",
      {.width = 1,
       .height = 1,
       .bitsPerPixel = 32,
       .compression = 6,
       .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
       .rows = {{1, 2, 3, 4}}},
      MakeImage(1, 1, {{1, 2, 3, 4}}));
  // The pixel is 0x200003FF: red 512, green 0 and blue 1023, out of 1023. Red gives 512 * 255 /
  // 1023 = 127.6, rounded to 128.
  add("32 bit fields of 10 bits per channel",
      {.width = 1,
       .height = 1,
       .bitsPerPixel = 32,
       .compression = 3,
       .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
       .rows = {{0xFF, 0x03, 0x00, 0x20}}},
      MakeImage(1, 1, {{255, 0, 128, 255}}));
  return cases;
}

// A file that does not decode ends the test, as there is no picture to compare; a wrong picture is
// noted and the loop goes on.
TEST(BmpRead, Variants) {
  for (const BmpCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Result<Image> decoded = DecodeImage(BuildBmp(c.description), c.name);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.value, c.expected);
  }
}

// The library's own files, read field by field: what other readers will see.
TEST(BmpWrite, HeadersAreTheCommonOnes) {
  auto u16 = [](const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8);
  };
  auto u32 = [&](const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
  };
  const Image image = testing::Gradient(3, 2, true);

  Result<std::vector<uint8_t>> plain = EncodeImage(image, Format::Bmp, 90, BmpDepth::Bits24);
  ASSERT_TRUE(plain);
  const auto& p = *plain.value;
  EXPECT_EQ(u32(p, 2), p.size());  // file size
  EXPECT_EQ(u32(p, 10), 54u);      // pixel offset
  EXPECT_EQ(u32(p, 14), 40u);      // header size
  EXPECT_EQ(u32(p, 22), 2u);       // positive height: bottom-up
  EXPECT_EQ(u16(p, 28), 24u);
  EXPECT_EQ(u32(p, 30), 0u);  // uncompressed
  // The first stored row is the picture's bottom row.
  EXPECT_EQ(p[54], image.pixels[3 * 4 * 1 + 0]);
  // A picture row is 3 * 4 = 12 bytes, so the second and last row starts at byte 12. Comparing
  // blue and red checks the channel order as well.
  EXPECT_EQ(p[56], image.pixels[3 * 4 * 1 + 2]);

  Result<std::vector<uint8_t>> alpha = EncodeImage(image, Format::Bmp, 90, BmpDepth::Bits32);
  ASSERT_TRUE(alpha);
  const auto& a = *alpha.value;
  // 14 + 108: alpha takes the longer header, whose masks follow its first 40 bytes and so start at
  // 14 + 40 = 54.
  EXPECT_EQ(u32(a, 10), 122u);
  EXPECT_EQ(u32(a, 14), 108u);
  EXPECT_EQ(u16(a, 28), 32u);
  EXPECT_EQ(u32(a, 30), 3u);  // bit fields
  EXPECT_EQ(u32(a, 54), 0x00FF0000u);
  EXPECT_EQ(u32(a, 58), 0x0000FF00u);
  EXPECT_EQ(u32(a, 62), 0x000000FFu);
  EXPECT_EQ(u32(a, 66), 0xFF000000u);
  EXPECT_EQ(a.size(), 122u + 3 * 4 * 2);
}

}  // namespace
}  // namespace zelk::imagefiles
