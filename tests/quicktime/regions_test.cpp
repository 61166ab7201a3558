// The regions family: regions from 1-bit pixel maps, filled back into a
// world, and the clip regions tracks keep.
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using RegionsTest = QuickTimeTest;

// A 1-bit map of `width` x `height` with the pixels of `black` set.
struct Bits {
  std::vector<char> bytes;
  PixMap map{};
  Bits(int16_t width, int16_t height, QDRect black) {
    const int32_t rowBytes = (width + 15) / 16 * 2;
    bytes.assign(size_t(rowBytes) * height, 0);
    for (int y = black.top; y < black.bottom; ++y)
      for (int x = black.left; x < black.right; ++x)
        bytes[size_t(y) * rowBytes + x / 8] |= char(0x80 >> (x % 8));
    map = PixMap{bytes.data(), rowBytes, {0, 0, height, width}, 1, 0};
  }
};

RegionHeader HeaderOf(QT& qt, RgnHandle region) {
  RegionHeader header{};
  std::memcpy(&header, *region, sizeof header);
  return header;
}

TEST_F(RegionsTest, RegionsHoldTheSetPixelsOfAMap) {
  const struct {
    QDRect black;
    QDRect box;  // the region's bounding box
  } cases[] = {
      {{2, 3, 5, 9}, {2, 3, 5, 9}},
      {{0, 0, 6, 20}, {0, 0, 6, 20}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},  // nothing set: empty
  };
  for (const auto& c : cases) {
    Bits bits(20, 6, c.black);
    RgnHandle region = NewRgn(qt);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(BitMapToRegion(qt, region, &bits.map), noErr);
    const RegionHeader header = HeaderOf(qt, region);
    EXPECT_EQ(header.rgnSize, GetHandleSize(qt, region));
    EXPECT_EQ(header.rgnBBox.top, c.box.top);
    EXPECT_EQ(header.rgnBBox.left, c.box.left);
    EXPECT_EQ(header.rgnBBox.bottom, c.box.bottom);
    EXPECT_EQ(header.rgnBBox.right, c.box.right);
    DisposeRgn(qt, region);
  }
}

TEST_F(RegionsTest, BadMapsAndHandlesAreRefused) {
  RgnHandle region = NewRgn(qt);
  Bits bits(8, 8, {0, 0, 4, 4});
  PixMap deep = bits.map;
  deep.pixelSize = 32;
  EXPECT_EQ(BitMapToRegion(qt, region, &deep), paramErr);
  EXPECT_EQ(BitMapToRegion(qt, region, nullptr), paramErr);
  Handle plain = NewHandle(qt, 5);
  EXPECT_EQ(BitMapToRegion(qt, plain, &bits.map), nilHandleErr) << "not a region's bytes";
  DisposeRgn(qt, plain);
  EXPECT_EQ(GetMoviesError(qt), nilHandleErr);
  DisposeHandle(qt, plain);
  DisposeRgn(qt, region);
}

TEST_F(RegionsTest, FillingARegionPaintsItsPixels) {
  Bits bits(10, 4, {1, 2, 3, 7});
  RgnHandle region = NewRgn(qt);
  ASSERT_EQ(BitMapToRegion(qt, region, &bits.map), noErr);
  GWorldPtr world = nullptr;
  const QDRect bounds{0, 0, 4, 10};
  ASSERT_EQ(NewGWorld(qt, &world, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(qt, world, nullptr);
  const Pattern solid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  const RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(qt, &blue);
  FillRgn(qt, region, &solid);
  PixMapHandle pixels = GetGWorldPixMap(qt, world);
  int painted = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint8_t* p =
          reinterpret_cast<const uint8_t*>((*pixels)->baseAddr) + y * (*pixels)->rowBytes + x * 4;
      const bool inside = y >= 1 && y < 3 && x >= 2 && x < 7;
      EXPECT_EQ(p[3] == 0xFF, inside) << x << ", " << y;
      painted += inside;
    }
  EXPECT_EQ(painted, 10);
  SetGWorld(qt, nullptr, nullptr);
  DisposeGWorld(qt, world);
  DisposeRgn(qt, region);
}

TEST_F(RegionsTest, TracksKeepACopyOfTheirClipRegion) {
  Movie m = NewMovie(qt, newMovieActive);
  Track track = AddRawVideoTrack(qt, m, 8, 8, 1, 100, 600);
  EXPECT_EQ(GetTrackClipRgn(qt, track), nullptr);
  EXPECT_EQ(GetMoviesError(qt), noErr) << "no clip region is no error";

  Bits bits(8, 8, {0, 0, 4, 4});
  RgnHandle region = NewRgn(qt);
  ASSERT_EQ(BitMapToRegion(qt, region, &bits.map), noErr);
  ClearMovieChanged(qt, m);
  SetTrackClipRgn(qt, track, region);
  EXPECT_TRUE(HasMovieChanged(qt, m));
  DisposeRgn(qt, region);
  RgnHandle copy = GetTrackClipRgn(qt, track);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(HeaderOf(qt, copy).rgnBBox.right, 4);
  DisposeRgn(qt, copy);

  Handle plain = NewHandle(qt, 5);
  SetTrackClipRgn(qt, track, plain);
  EXPECT_EQ(GetMoviesError(qt), nilHandleErr);
  DisposeHandle(qt, plain);
  SetTrackClipRgn(qt, track, nullptr);
  EXPECT_EQ(GetTrackClipRgn(qt, track), nullptr);
  SetTrackClipRgn(qt, nullptr, nullptr);
  EXPECT_EQ(GetMoviesError(qt), invalidTrack);
  DisposeMovie(qt, m);
}

}  // namespace
}  // namespace zelkqt::test
