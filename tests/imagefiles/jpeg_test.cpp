// JPEG colour spaces written by libjpeg itself, read into BGRA.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::Bytes;

// Builds small pictures as raw samples together with the BGRA they should decode to, has libjpeg
// compress the samples, and checks what DecodeImage makes of the file. The three source functions
// fill samples and expected pixels in one pass, so both stay in the same row order. The test then
// runs baseline and progressive cases through one loop, comparing with a tolerance because JPEG is
// lossy.
constexpr uint32_t kWidth = 24, kHeight = 16;

// Expected BGRA for each pixel and the samples that libjpeg is given for it.
struct Source {
  int components;
  int colorSpace;
  Bytes samples;
  Image expected;
};

Source GreySource() {
  Source s{1, JCS_GRAYSCALE, {}, {int32_t(kWidth), int32_t(kHeight), {}}};
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
    // The modulo binds first, so each row ramps from 0 to 23 * 10 = 230, which still fits a byte.
    const uint8_t v = uint8_t(i % kWidth * 10);
    s.samples.push_back(v);
    s.expected.pixels.insert(s.expected.pixels.end(), {v, v, v, 255});
  }
  return s;
}

Source RgbSource() {
  Source s{3, JCS_RGB, {}, testing::Gradient(kWidth, kHeight, false)};
  for (size_t i = 0; i < s.expected.pixels.size(); i += 4) {
    const uint8_t* p = &s.expected.pixels[i];
    // Expected pixels are stored blue first, so indices 2, 1, 0 hand libjpeg red, green, blue;
    // alpha has no JPEG sample.
    s.samples.insert(s.samples.end(), {p[2], p[1], p[0]});
  }
  return s;
}

// libjpeg marks CMYK files as Adobe's, whose samples are stored inverted
// (255 = no ink): white paper with cyan ink only is red 0, green and blue 255.
Source CmykSource() {
  Source s{4, JCS_CMYK, {}, {int32_t(kWidth), int32_t(kHeight), {}}};
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t cyanInk = uint8_t(x * 10), blackInk = uint8_t(y * 8);
      s.samples.insert(s.samples.end(),
                       {uint8_t(255 - cyanInk), 255, 255, uint8_t(255 - blackInk)});
      const uint8_t white = uint8_t(255 - blackInk);
      // Adding 127 rounds to nearest: x = 10, y = 5 gives (155 * 215 + 127) / 255 = 131, where
      // plain division would give 130.
      const uint8_t red = uint8_t(((255 - cyanInk) * white + 127) / 255);
      s.expected.pixels.insert(s.expected.pixels.end(), {white, white, red, 255});
    }
  }
  return s;
}

TEST(JpegRead, ColourSpacesAndProgressiveScans) {
  struct Case {
    const char* name;
    Source source;
    bool progressive;
  };
  const Case cases[] = {
      {"grey", GreySource(), false},       {"grey progressive", GreySource(), true},
      {"RGB", RgbSource(), false},         {"RGB progressive", RgbSource(), true},
      {"Adobe CMYK", CmykSource(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = testing::WriteJpeg(kWidth, kHeight, c.source.components, c.source.colorSpace,
                                          c.source.samples, c.progressive);
    Result<Image> decoded = DecodeImage(file, c.name);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_LE(testing::MaxColourDifference(*decoded.value, c.source.expected), 12);
    const Image& image = *decoded.value;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      ASSERT_EQ(image.pixels[i + 3], 255);
      // Grey has no chroma to lose, so the three channels must match exactly, whatever the
      // tolerance above allowed.
      if (c.source.components == 1) {
        ASSERT_EQ(image.pixels[i], image.pixels[i + 1]);
        ASSERT_EQ(image.pixels[i], image.pixels[i + 2]);
      }
    }
  }
}

}  // namespace
}  // namespace zelk::imagefiles
