// PNG colour types and depths written by libpng itself, read into BGRA.
#include <gtest/gtest.h>
#include <png.h>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::Bgra;
using testing::Bytes;
using testing::MakeImage;
using testing::PngDescription;

// Describes tiny PNG files as packed rows, has libpng write them, and checks that DecodeImage
// turns them into exact BGRA pixels. A table of cases pairs a file description with the picture
// expected from it, and one test loops over that table. A second test computes a larger picture
// and its expected pixels together to check interlacing. PNG is lossless, so the comparisons are
// for equality, and file samples run red, green, blue while expected pixels run blue, green, red,
// alpha.
struct PngCase {
  const char* name;
  PngDescription description;
  Image expected;
};

Bgra Grey(uint8_t v, uint8_t a = 255) { return {v, v, v, a}; }

std::vector<PngCase> Cases() {
  std::vector<PngCase> cases;
  // Takes its arguments by value and moves them into the vector, so each call can pass temporaries
  // built in place.
  auto add = [&](const char* name, PngDescription description, Image expected) {
    cases.push_back({name, std::move(description), std::move(expected)});
  };
  constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA,
                kPalette = PNG_COLOR_TYPE_PALETTE, kRgb = PNG_COLOR_TYPE_RGB,
                kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

  // The leftmost pixel sits in the highest bit: 1011 gives white, black, white, white, and the low
  // four bits are padding.
  add("grey 1 bit",
      {.width = 4, .height = 1, .bitDepth = 1, .colorType = kGrey, .rows = {{0b10110000}}},
      MakeImage(4, 1, {Grey(255), Grey(0), Grey(255), Grey(255)}));
  // Two-bit samples 0, 1, 2, 3 must spread over the whole byte range, a factor of 255 / 3 = 85.
  add("grey 2 bit",
      {.width = 4, .height = 1, .bitDepth = 2, .colorType = kGrey, .rows = {{0b00011011}}},
      MakeImage(4, 1, {Grey(0), Grey(85), Grey(170), Grey(255)}));
  // The high nibble comes first; the factor is 255 / 15 = 17, so 5 becomes 85 and 10 becomes 170.
  add("grey 4 bit", {.width = 2, .height = 1, .bitDepth = 4, .colorType = kGrey, .rows = {{0x5A}}},
      MakeImage(2, 1, {Grey(85), Grey(170)}));
  add("grey 8 bit",
      {.width = 2, .height = 2, .bitDepth = 8, .colorType = kGrey, .rows = {{7, 200}, {0, 255}}},
      MakeImage(2, 2, {Grey(7), Grey(200), Grey(0), Grey(255)}));
  // Both bytes of each sample are equal, so dropping the low byte and scaling by 255 / 65535
  // agree: 0x8080 = 128 * 257 gives 128 either way.
  add("grey 16 bit",
      {.width = 3,
       .height = 1,
       .bitDepth = 16,
       .colorType = kGrey,
       .rows = {{0x80, 0x80, 0xFF, 0xFF, 0x01, 0x01}}},
      MakeImage(3, 1, {Grey(128), Grey(255), Grey(1)}));
  // The transparent sample keeps its grey of 7 and changes just its alpha, so the colour must
  // survive decoding.
  add("grey 8 bit with a transparent grey",
      {.width = 2,
       .height = 1,
       .bitDepth = 8,
       .colorType = kGrey,
       .rows = {{7, 200}},
       .transparentColour = {7}},
      MakeImage(2, 1, {Grey(7, 0), Grey(200)}));
  add("grey and alpha 8 bit",
      {.width = 1, .height = 1, .bitDepth = 8, .colorType = kGreyAlpha, .rows = {{50, 100}}},
      MakeImage(1, 1, {Grey(50, 100)}));
  add("grey and alpha 16 bit",
      {.width = 1,
       .height = 1,
       .bitDepth = 16,
       .colorType = kGreyAlpha,
       .rows = {{0x80, 0x80, 0x40, 0x40}}},
      MakeImage(1, 1, {Grey(128, 64)}));
  // The top three bits are the indices 0, 1, 0; the other five pad the byte and must not become
  // pixels.
  add("palette 1 bit",
      {.width = 3,
       .height = 1,
       .bitDepth = 1,
       .colorType = kPalette,
       .rows = {{0b01000000}},
       .palette = {{10, 20, 30}, {40, 50, 60}}},
      MakeImage(3, 1, {{30, 20, 10, 255}, {60, 50, 40, 255}, {30, 20, 10, 255}}));
  // 0x20 holds index 2 in the high nibble, then index 0, so the last palette entry comes out
  // first.
  add("palette 4 bit",
      {.width = 2,
       .height = 1,
       .bitDepth = 4,
       .colorType = kPalette,
       .rows = {{0x20}},
       .palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      MakeImage(2, 1, {{9, 8, 7, 255}, {3, 2, 1, 255}}));
  // The alpha list is shorter than the palette; entry 2 has no alpha of its own and must come out
  // opaque.
  add("palette 8 bit with transparency for some entries",
      {.width = 3,
       .height = 1,
       .bitDepth = 8,
       .colorType = kPalette,
       .rows = {{0, 1, 2}},
       .palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
       .paletteAlpha = {0, 128}},
      MakeImage(3, 1, {{3, 2, 1, 0}, {6, 5, 4, 128}, {9, 8, 7, 255}}));
  add("RGB 8 bit",
      {.width = 2,
       .height = 1,
       .bitDepth = 8,
       .colorType = kRgb,
       .rows = {{10, 20, 30, 40, 50, 60}}},
      MakeImage(2, 1, {{30, 20, 10, 255}, {60, 50, 40, 255}}));
  add("RGB 8 bit with a transparent colour",
      {.width = 2,
       .height = 1,
       .bitDepth = 8,
       .colorType = kRgb,
       .rows = {{10, 20, 30, 40, 50, 60}},
       .transparentColour = {40, 50, 60}},
      MakeImage(2, 1, {{30, 20, 10, 255}, {60, 50, 40, 0}}));
  add("RGB 16 bit",
      {.width = 1,
       .height = 1,
       .bitDepth = 16,
       .colorType = kRgb,
       .rows = {{0x01, 0x01, 0x02, 0x02, 0x03, 0x03}}},
      MakeImage(1, 1, {{3, 2, 1, 255}}));
  add("RGBA 8 bit",
      {.width = 1, .height = 1, .bitDepth = 8, .colorType = kRgba, .rows = {{1, 2, 3, 4}}},
      MakeImage(1, 1, {{3, 2, 1, 4}}));
  add("RGBA 16 bit",
      {.width = 1,
       .height = 1,
       .bitDepth = 16,
       .colorType = kRgba,
       .rows = {{0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0xFF, 0xFF}}},
      MakeImage(1, 1, {{3, 2, 1, 255}}));
  return cases;
}

TEST(PngRead, ColourTypesAndDepths) {
  for (const PngCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Result<Image> decoded = DecodeImage(testing::WritePng(c.description), c.name);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.value, c.expected);
  }
}

TEST(PngRead, InterlacedRowsComeOutInOrder) {
  // 11x9 RGB: every Adam7 pass holds some pixels.
  PngDescription description{
      .width = 11, .height = 9, .bitDepth = 8, .colorType = PNG_COLOR_TYPE_RGB};
  // Filled top-down in the same loop as the file rows, so a pixel placed by the wrong pass shows
  // up as a mismatch.
  std::vector<Bgra> expected;
  for (uint32_t y = 0; y < description.height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < description.width; ++x) {
      // The largest values are 10 * 20 = 200, 8 * 25 = 200 and 10 * 8 = 80, so nothing wraps and
      // no two pixels share a colour.
      const uint8_t r = uint8_t(x * 20), g = uint8_t(y * 25), b = uint8_t(x * y);
      row.insert(row.end(), {r, g, b});
      expected.push_back({b, g, r, 255});
    }
    // Rows are given whole and in picture order even for an interlaced file; libpng splits them
    // into passes while writing.
    description.rows.push_back(row);
  }
  description.interlaced = true;
  Result<Image> decoded = DecodeImage(testing::WritePng(description), "interlaced.png");
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(*decoded.value, MakeImage(11, 9, expected));
}

}  // namespace
}  // namespace zelk::imagefiles
