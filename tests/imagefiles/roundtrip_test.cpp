// Saving and loading each format, file handling and the choice of format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_images.h"

namespace zelk::imagefiles {
namespace {

using testing::Bytes;
using testing::Gradient;
using testing::TempDir;

// Checks the library's path from picture to file and back: choosing a format, encoding, saving,
// loading and decoding. Generated gradients go through EncodeImage and DecodeImage in memory, or
// through SaveImage and LoadImage in a temporary directory. Lossless formats are compared for
// equality and JPEG within a tolerance of 12 per channel. Other tests pin down exact file sizes,
// the precedence of content over name, and the full text of error messages, so rewording a message
// means updating them too.
TEST(FormatFromPath, ChoosesByExtensionIgnoringCase) {
  struct Case {
    const char* path;
    std::optional<Format> format;
  };
  const Case cases[] = {
      {"a.png", Format::Png},   {"dir/A.PNG", Format::Png},     {"x.jpg", Format::Jpeg},
      {"x.JPEG", Format::Jpeg}, {"x.Jpeg", Format::Jpeg},       {"pic.bmp", Format::Bmp},
      {"pic.BmP", Format::Bmp}, {"noext", std::nullopt},        {"x.gif", std::nullopt},
      {"png", std::nullopt},    {"dir.png/file", std::nullopt}, {"x.png.txt", std::nullopt},
      {"", std::nullopt},       {"trailing.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFromPath(c.path), c.format) << c.path;
}

// Lossless formats give back exactly what was saved, for widths that need
// every amount of BMP row padding.
TEST(RoundTrip, LosslessFormatsAreExact) {
  struct Case {
    Format format;
    BmpDepth depth;
    bool withAlpha;
  };
  // BMP with alpha is paired with 32 bits because the 24-bit form has nowhere to keep alpha and
  // could not compare equal.
  const Case cases[] = {
      {Format::Png, BmpDepth::Bits24, false},
      {Format::Png, BmpDepth::Bits24, true},
      {Format::Bmp, BmpDepth::Bits24, false},
      {Format::Bmp, BmpDepth::Bits32, true},
  };
  for (const Case& c : cases) {
    // At 24 bits, widths 1, 2, 3 and 4 take 3, 6, 9 and 12 bytes, needing 1, 2, 3 and 0 bytes of
    // padding.
    for (int32_t width : {1, 2, 3, 4, 5, 17}) {
      SCOPED_TRACE(std::string(FormatName(c.format)) + " width " + std::to_string(width) +
                   (c.withAlpha ? " with alpha" : ""));
      Image original = Gradient(width, 7, c.withAlpha);
      Result<Bytes> encoded = EncodeImage(original, c.format, 90, c.depth);
      ASSERT_TRUE(encoded) << encoded.error;
      EXPECT_EQ(FormatFromSignature(*encoded.value), c.format);
      Result<Image> decoded = DecodeImage(*encoded.value, "round trip");
      ASSERT_TRUE(decoded) << decoded.error;
      EXPECT_EQ(*decoded.value, original);
    }
  }
}

TEST(RoundTrip, TwentyFourBitBmpDropsAlpha) {
  Image original = Gradient(5, 3, true);
  // Leaves the depth at its default, which the size check below shows to be 24 bits.
  Result<Bytes> encoded = EncodeImage(original, Format::Bmp);
  ASSERT_TRUE(encoded) << encoded.error;
  EXPECT_EQ(encoded.value->size(), 14u + 40u + 16u * 3u);  // rows of 15 bytes padded to 16
  Result<Image> decoded = DecodeImage(*encoded.value, "x.bmp");
  ASSERT_TRUE(decoded) << decoded.error;
  // This comparison skips alpha, so the colours must be exact even though the varying alpha of the
  // original is gone.
  EXPECT_EQ(testing::MaxColourDifference(*decoded.value, original), 0);
  for (size_t i = 3; i < decoded.value->pixels.size(); i += 4)
    ASSERT_EQ(decoded.value->pixels[i], 255);
}

TEST(RoundTrip, JpegStaysCloseAndIsOpaque) {
  // The source has varying alpha, so the opaque result below shows that alpha was dropped and not
  // blended into the colours.
  Image original = Gradient(40, 30, true);
  for (int quality : {75, 90, 100}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    Result<Bytes> encoded = EncodeImage(original, Format::Jpeg, quality);
    ASSERT_TRUE(encoded) << encoded.error;
    Result<Image> decoded = DecodeImage(*encoded.value, "x.jpg");
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_LE(testing::MaxColourDifference(*decoded.value, original), 12);
    for (size_t i = 3; i < decoded.value->pixels.size(); i += 4)
      ASSERT_EQ(decoded.value->pixels[i], 255);
  }
}

TEST(RoundTrip, JpegQualityReachesTheEncoder) {
  Image original = Gradient(64, 64, false);
  Result<Bytes> low = EncodeImage(original, Format::Jpeg, 10);
  Result<Bytes> high = EncodeImage(original, Format::Jpeg, 95);
  // Both results must hold a value before either is dereferenced, hence the fatal check.
  ASSERT_TRUE(low && high);
  EXPECT_LT(low.value->size(), high.value->size());
}

TEST(RoundTrip, OpaquePngIsWrittenWithoutAlpha) {
  // Skips the 8-byte signature, the chunk length and type of 4 bytes each, then width, height and
  // bit depth (4 + 4 + 1), reaching byte 25. at() throws if the file is shorter.
  auto colourType = [](const Bytes& png) { return png.at(8 + 4 + 4 + 9); };  // IHDR colour type
  Result<Bytes> opaque = EncodeImage(Gradient(4, 4, false), Format::Png);
  Result<Bytes> translucent = EncodeImage(Gradient(4, 4, true), Format::Png);
  ASSERT_TRUE(opaque && translucent);
  EXPECT_EQ(colourType(*opaque.value), 2);       // RGB
  EXPECT_EQ(colourType(*translucent.value), 6);  // RGB with alpha
}

TEST(Files, SaveThenLoadEachFormat) {
  TempDir dir;
  const Image original = Gradient(48, 32, false);
  for (const char* name : {"a.png", "b.BMP", "c.jpg", "d.jpeg"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    Status saved = SaveImage(path, original);
    ASSERT_TRUE(saved) << saved.error;
    Result<Image> loaded = LoadImage(path);
    ASSERT_TRUE(loaded) << loaded.error;
    // The bound depends on the extension: the PNG and BMP names must come back exact, while both
    // JPEG spellings get the tolerance.
    const bool lossless = FormatFromPath(name) != Format::Jpeg;
    EXPECT_LE(testing::MaxColourDifference(*loaded.value, original), lossless ? 0 : 12);
  }
}

TEST(Files, ContentDecidesTheFormatNotTheName) {
  TempDir dir;
  const Image original = Gradient(3, 3, true);
  const std::string path = dir.File("really-a-png.bmp");
  // The explicit format overrides the .bmp extension when saving, and loading must then go by the
  // signature.
  Status saved = SaveImage(path, original, Format::Png);
  ASSERT_TRUE(saved) << saved.error;
  EXPECT_EQ(FormatFromSignature(testing::ReadFileBytes(path)), Format::Png);
  Result<Image> loaded = LoadImage(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(*loaded.value, original);
}

TEST(Files, SaveReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.File("x.bmp");
  // The old file is far larger than the new one, so any bytes left over from it would show in the
  // size.
  testing::WriteFileBytes(path, Bytes(5000, 0xAB));
  ASSERT_TRUE(SaveImage(path, Gradient(2, 2, false)));
  // Two 24-bit pixels take 6 bytes, padded to 8, for each of two rows: 70 bytes in total.
  EXPECT_EQ(testing::ReadFileBytes(path).size(), 14u + 40u + 8u * 2u);
}

TEST(Files, FailuresNameTheFileAndCause) {
  TempDir dir;
  const Image good = Gradient(2, 2, false);
  Image shortBuffer = good;
  // Leaves 15 bytes where 2 x 2 pixels need 16, while the dimensions still look valid.
  shortBuffer.pixels.pop_back();
  Image empty;
  // A directory with a picture's name can be opened for reading but fails at the read, which
  // exercises a different message from a missing file.
  mkdir(dir.File("folder.png").c_str(), 0700);

  struct Case {
    const char* what;
    std::string error;
    std::string expected;
  };
  const std::string missing = dir.File("missing.png");
  const std::string noDir = dir.File("no/such/dir.png");
  const std::string folder = dir.File("folder.png");
  const std::string gif = dir.File("x.gif");
  const std::string badJpeg = dir.File("q.jpg");
  const std::string shortPng = dir.File("short.png");
  const std::string emptyBmp = dir.File("empty.bmp");
  // The load and save calls run while this array is being initialised, so their effects on disk
  // are complete before the loop compares the messages. EncodeImage is given no path, so its
  // message starts with "image" instead.
  const Case cases[] = {
      {"load missing", LoadImage(missing).error,
       missing + ": cannot open (No such file or directory)"},
      {"load folder", LoadImage(folder).error, folder + ": cannot read (Is a directory)"},
      {"save into missing folder", SaveImage(noDir, good).error,
       noDir + ": cannot create (No such file or directory)"},
      {"save unknown extension", SaveImage(gif, good).error,
       gif + ": unknown picture file extension (use .png, .jpg, .jpeg or .bmp)"},
      {"quality 0", SaveImage(badJpeg, good, std::nullopt, 0).error,
       badJpeg + ": JPEG quality 0 outside 1..100"},
      {"quality 101", EncodeImage(good, Format::Jpeg, 101).error,
       "image: JPEG quality 101 outside 1..100"},
      {"short buffer", SaveImage(shortPng, shortBuffer).error,
       shortPng + ": cannot encode PNG: pixel buffer holds 15 bytes, 2x2 needs 16"},
      {"empty image", SaveImage(emptyBmp, empty).error,
       emptyBmp + ": cannot encode BMP: bad dimensions 0x0"},
      {"device full", SaveImage("/dev/full", good, Format::Bmp).error,
       "/dev/full: cannot write (No space left on device)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
  // A failed encode writes nothing.
  EXPECT_FALSE(std::filesystem::exists(badJpeg));
  EXPECT_FALSE(std::filesystem::exists(shortPng));
}

TEST(Files, EncodeRefusesPicturesPastTheLimit) {
  // Only the dimensions are looked at before refusing, so no huge buffer is needed.
  Image huge;
  huge.width = 1 << 15;
  // 32768 x 8193 is 268,468,224 pixels, one row more than 2^28.
  huge.height = (1 << 13) + 1;
  Result<Bytes> encoded = EncodeImage(huge, Format::Png);
  EXPECT_FALSE(encoded);
  EXPECT_NE(encoded.error.find("image too large"), std::string::npos) << encoded.error;
}

}  // namespace
}  // namespace zelk::imagefiles
