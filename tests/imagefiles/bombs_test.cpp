// Small files that claim or cost far more than they hold: a chunk length of
// 2 GB in a 57-byte PNG, a JPEG that repeats one scan thousands of times, a
// progressive JPEG whose coefficients would not fit in memory. Each is refused
// with its real cause, before the memory or the time is spent.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "peak_memory.h"
#include "test_images.h"
// clang-format off
#include <cstdio>    // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

namespace zelk::imagefiles {
namespace {

using testing::Bytes;

void PutBigEndian32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (24 - 8 * i)));
}

// A chunk whose length field says `claimed`; its checksum only when it is whole.
void PutChunk(Bytes& out, const char* type, const Bytes& data, uint32_t claimed) {
  PutBigEndian32(out, claimed);
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  if (claimed == data.size()) PutBigEndian32(out, crc32(0, out.data() + start, 4 + data.size()));
}

// A 1 x 1 grey PNG cut off inside a chunk that claims 2 GB: 57 bytes.
Bytes PngClaimingAHugeChunk(const char* type) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}, 13);
  PutChunk(png, type, Bytes(16, 'x'), 0x7FFFFFF0u);
  return png;
}

TEST(Bombs, AHugeChunkClaimIsNeitherAllocatedNorFilled) {
  for (const char* type :
       {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "bKGD", "tRNS", "PLTE", "prVt"}) {
    const Bytes png = PngClaimingAHugeChunk(type);
    ASSERT_EQ(png.size(), 57u);
    zelktest::PeakMemory peak;
    Result<Image> decoded = DecodeImage(png, "bomb.png");
    EXPECT_FALSE(decoded) << type;
    EXPECT_LT(peak.GrowthMiB(), 64) << type << ": " << decoded.error;
  }
}

// A progressive JPEG (grey, or colour with libjpeg's usual 2 x 2 subsampled
// chroma) whose first scan (the first bits of every block's DC coefficient,
// which decode the same whatever came before) is repeated until the file has
// `scans` in all.
Bytes JpegOfScans(int scans, int components = 1) {
  const uint32_t side = 64;
  Bytes samples(size_t(side) * side * components);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
  Bytes jpeg = testing::WriteJpeg(side, side, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                                  samples, true);
  std::vector<size_t> starts;  // of each scan (its SOS marker)
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
  EXPECT_GE(int(starts.size()), 2);
  const Bytes first(jpeg.begin() + starts[0], jpeg.begin() + starts[1]);
  Bytes out(jpeg.begin(), jpeg.begin() + starts[1]);
  for (int i = int(starts.size()); i < scans; ++i)
    out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), jpeg.begin() + starts[1], jpeg.end());
  return out;
}

TEST(Bombs, AJpegOfTooManyScansIsRefused) {
  struct Case {
    int scans;
    std::string error;  // empty: decodes
  };
  const Case cases[] = {
      {20, ""},
      {100, ""},
      {101, "many.jpg: JPEG of more than 100 scans"},
      {2000, "many.jpg: JPEG of more than 100 scans"},
  };
  for (const Case& c : cases) {
    Result<Image> decoded = DecodeImage(JpegOfScans(c.scans), "many.jpg");
    EXPECT_EQ(decoded.error, c.error) << c.scans << " scans";
  }
}

TEST(Bombs, AMultiScanJpegTooLargeForMemoryNamesMemory) {
  // 16384 x 12288 is inside the pixel limit, but its coefficients alone
  // would take 576 MiB (luma 384, chroma 96 each) and the picture 768 MiB more.
  Bytes jpeg = JpegOfScans(2, 3);
  const uint8_t sof2[] = {0xFF, 0xC2};
  auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(sof2), std::end(sof2));
  ASSERT_NE(frame, jpeg.end());
  frame[5] = 0x30, frame[6] = 0x00;  // height 12288
  frame[7] = 0x40, frame[8] = 0x00;  // width 16384
  zelktest::PeakMemory peak;
  EXPECT_EQ(DecodeImage(jpeg, "big.jpg").error,
            "big.jpg: not enough memory to decode a 16384x12288 multi-scan JPEG (it needs "
            "576 MiB besides the picture, at most 512 MiB)");
  EXPECT_LT(peak.GrowthMiB(), 64);
}

}  // namespace
}  // namespace zelk::imagefiles
