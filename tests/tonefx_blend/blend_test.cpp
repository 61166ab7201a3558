// Blend called through the host, with Points made by geomtypes.
#include <cmath>
#include <functional>
#include <limits>

#include "tonefx_test.h"

namespace zelktest {
namespace {

using zelk::simhost::kNewPictureFourthByte;

// Colour bytes only (the fourth byte masked off).
uint32_t Colour(uint32_t pixel) { return pixel & 0x00FFFFFFu; }
// Leaves the fourth byte 0. A 32-bit pixel with another fourth byte must go through Colour first,
// or have that byte added to the expected value.
uint32_t Grey(uint8_t level) { return Bgr(level, level, level); }

// One mix of two solid pictures; expected holds colour only, without the fourth byte.
struct MixCase {
  double opacity;
  uint32_t source, fill, expected;
};

// The result is (A * source + B * fill) >> 8 in each channel. The weights need not add up to 256:
// at 0.3 they are 179 and 76, so 33100 >> 8 gives 129 where an exact mix would give 130.
TEST_F(ToneTest, OpacityIsClampedAndMixesExactly) {
  // Every ordered comparison with a NaN is false, so clamping by comparisons alone can let it
  // through; it has a case of its own.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MixCase cases[] = {
      {2.0, Grey(100), Grey(200), Grey(200)},
      {1.0, Grey(100), Grey(200), Grey(200)},  // A = 0, B = 256: the fill exactly
      {0.0, Grey(100), Grey(200), Grey(100)},
      {-1.0, Grey(100), Grey(200), Grey(100)},
      {0.5, Grey(100), Grey(200), Grey(150)},
      {0.3, Grey(100), Grey(200), Grey(129)},    // (179 * 100 + 76 * 200) >> 8
      {0.999, Grey(100), Grey(200), Grey(199)},  // A = 0, B = 255
      {0.5, Bgr(10, 100, 250), Bgr(250, 200, 0), Bgr(130, 150, 125)},
      {nan, Grey(100), Grey(200), Grey(100)},  // not a number counts as 0
  };
  for (int32_t depth : {24, 32}) {
    for (const auto& c : cases) {
      // The source as a DIB section at 24 bits: the full lock reaches both kinds.
      const PixelStorage storage =
          depth == 24 ? PixelStorage::kDibSection : PixelStorage::kPackedDib;
      // Source and fill are stored in opposite row orders, which cannot matter while both are
      // solid. Their fourth bytes differ so that either one would be recognised in the result.
      ObjectRef src = SolidPicture(host(), {6, 4, depth, true, storage}, c.source | 0x11000000);
      ObjectRef fill = SolidPicture(host(), {6, 4, depth, false}, c.fill | 0x22000000);
      Value result = Blend(src, fill, c.opacity);
      ASSERT_FALSE(result.IsNil());
      const PictureView view = ViewOf(host(), result);
      EXPECT_EQ(view.depth(), depth);
      // (5, 3) is the last pixel of the last row, so a loop that stops early is noticed.
      EXPECT_EQ(Colour(view.Pixel(5, 3)), c.expected) << "opacity " << c.opacity << " at " << depth;
      if (depth == 32) {
        EXPECT_EQ(view.Pixel(0, 0) >> 24, kNewPictureFourthByte)
            << "the fourth byte is not written";
      }
    }
  }
}

// Which fill pixel, if any, a result pixel shows at opacity 1, in the
// source's storage rows.
struct Placement {
  // The area starts at column 0 and its row range leaves out areaRowTo. Rows count in the source's
  // memory order, whichever way up it is shown.
  const char* name;
  bool sourceTopDown, fillTopDown;
  int32_t areaColumns, areaRowFrom, areaRowTo;  // in the 100 x 100 source
  int32_t fillColumnOffset, fillRowOffset;      // fill pixel = result pixel + offset
};

// At (-5, -5) a top-down fill loses its first five columns and rows, so result pixel (0, 0) shows
// fill pixel (5, 5). For a bottom-up fill the vertical -5 acts as +5: storage rows 5 to 14 show
// fill rows 0 to 9, and only columns are cut. The source's own order changes neither outcome.
TEST_F(ToneTest, LocationPlacesTheFillInStorageRows) {
  const Placement cases[] = {
      {"top-down fill at (-5, -5)", true, true, 5, 0, 5, 5, 5},
      {"bottom-up fill at (-5, -5): the vertical location changes sign", true, false, 5, 5, 15, 5,
       -5},
      {"top-down fill on a bottom-up source", false, true, 5, 0, 5, 5, 5},
      {"bottom-up fill on a bottom-up source", false, false, 5, 5, 15, 5, -5},
  };
  // Each fill pixel has its own colour and none equals the source's, so a placement wrong by one
  // pixel is counted.
  auto fillColour = [](int32_t x, int32_t y) { return Bgr(uint8_t(x * 10), uint8_t(y * 10), 77); };
  // Points are read at both geometry offsets, results finished both ways.
  for (double version : {4.5, 5.2, 2007.04}) {
    Start({.version = version});
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
      ObjectRef src = SolidPicture(host(), {100, 100, 32, c.sourceTopDown}, Bgr(1, 2, 3));
      ObjectRef fill = FilledPicture(host(), {10, 10, 32, c.fillTopDown}, fillColour);
      Value result = Blend(src, fill, 1.0, Value(Nil{}), Value(NewPoint(-5, -5)));
      const PictureView view = ViewOf(host(), result);
      // Counting gives one failure per case instead of up to 10,000.
      int32_t wrong = 0;
      for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) {
          const bool inArea = x < c.areaColumns && y >= c.areaRowFrom && y < c.areaRowTo;
          const uint32_t expected =
              inArea ? fillColour(x + c.fillColumnOffset, y + c.fillRowOffset) : Bgr(1, 2, 3);
          // Storage row y shows where the source shows its row y.
          wrong += Colour(ShownPixel(view, x, c.sourceTopDown ? y : 99 - y)) != expected;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Inputs under which a top-down and a bottom-up source showing the same
// picture must give results that show the same. The fill (and a 32-bit mask)
// is stored like its source; a 1-bit mask is top-down for both, since a
// bottom-up fill takes its rows from the other end. The fill is as high as
// the source at vertical location 0: only there do both storage orders place
// it on the same screen rows.
struct OrderCase {
  // The height is the same for source, fill and mask, so only widths and the horizontal location
  // vary.
  const char* name;
  int32_t depth;
  PixelStorage topDownStorage;       // of the top-down source
  int32_t fillWidth, lx, usedWidth;  // usedWidth 0: size nil
  int mask;                          // 0 none, 32 or 1 bits
};

// Each case is blended twice from the same shown content, once per storage order, and the two
// results are compared by screen row.
TEST_F(ToneTest, BothStorageOrdersBlendTheSameShownPicture) {
  constexpr int32_t kWidth = 12, kHeight = 9;
  const OrderCase cases[] = {
      {"a fill of the source's size: no copy first", 32, PixelStorage::kPackedDib, 12, 0, 0, 0},
      {"a fill of the source's size at 24 bits", 24, PixelStorage::kPackedDib, 12, 0, 0, 0},
      {"a top-down DIB section source", 24, PixelStorage::kDibSection, 12, 0, 0, 0},
      {"a narrower fill further right", 32, PixelStorage::kPackedDib, 7, 3, 0, 0},
      {"a fill reaching out on the left", 24, PixelStorage::kPackedDib, 7, -2, 0, 0},
      {"a used width narrower than the fill", 32, PixelStorage::kPackedDib, 7, 2, 4, 0},
      {"a 32-bit fill mask", 32, PixelStorage::kPackedDib, 7, 3, 0, 32},
      {"a 1-bit fill mask", 24, PixelStorage::kPackedDib, 7, 3, 0, 1},
  };
  // The fourth byte is the screen row plus one. Where the source is copied first at 32 bits, a row
  // taken from the wrong end therefore differs even if its colours agree.
  auto content = [](int32_t x, int32_t y) {
    return Bgr(uint8_t(x * 20), uint8_t(y * 25), uint8_t(x * y), uint8_t(y + 1));
  };
  auto fillContent = [](int32_t x, int32_t y) { return Bgr(uint8_t(y * 30), 200, uint8_t(x * 9)); };
  // With the 7-column mask the largest value is 8 * 31 + 6 = 254, so no red byte wraps round.
  auto reds = [](int32_t x, int32_t y) { return Bgr(uint8_t(y * 31 + x), 0, 0); };
  // Row 0 is fully set while row 8 is set only in every third column, so a mask read upside down
  // gives another picture.
  auto bits = [](int32_t x, int32_t y) { return uint32_t((x * y + y) % 3 == 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Packed unless asked otherwise, filled by screen position.
    auto picture = [&](int32_t width, int32_t depth, bool topDown,
                       const std::function<uint32_t(int32_t, int32_t)>& fill,
                       PixelStorage storage = PixelStorage::kPackedDib) {
      return ScreenFilledPicture(host(), {width, kHeight, depth, topDown, storage}, fill);
    };
    // Made once, outside the storage loop, because both runs must share the same top-down mask.
    ObjectRef bitMask = picture(c.fillWidth, 1, true, bits);
    Value results[2];
    for (bool topDown : {true, false}) {
      // Only the top-down source takes the case's storage; its bottom-up counterpart is always
      // packed.
      const PixelStorage storage = topDown ? c.topDownStorage : PixelStorage::kPackedDib;
      ObjectRef src = picture(kWidth, c.depth, topDown, content, storage);
      ObjectRef fill = picture(c.fillWidth, c.depth, topDown, fillContent);
      Value mask = c.mask == 32  ? Value(picture(c.fillWidth, 32, topDown, reds))
                   : c.mask == 1 ? Value(bitMask)
                                 : Value(Nil{});
      Value location = c.lx == 0 ? Value(Nil{}) : Value(NewPoint(c.lx, 0));
      Value size = c.usedWidth == 0 ? Value(Nil{}) : Value(NewPoint(c.usedWidth, kHeight));
      // The bool is the index: 0 holds the bottom-up result, 1 the top-down one. At 0.6 both
      // source and fill reach the mixed pixels, so a wrong row in either one shows.
      results[topDown] = Blend(src, fill, 0.6, mask, location, size);
      ASSERT_FALSE(results[topDown].IsNil());
    }
    // The comparison covers whole pixels, which at 32 bits includes the fourth byte.
    EXPECT_EQ(DifferingScreenRows(ViewOf(host(), results[0]), ViewOf(host(), results[1])), 0);
  }
}

// The size passed to Blend, and the part of the 10 x 10 fill that it should select.
struct SizeCase {
  int32_t sw, sh;
  int32_t usedColumns, usedRows;
};

TEST_F(ToneTest, SizeOutsideTheFillUsesTheWholeFillInThatDirection) {
  // Each direction is judged alone: -1 falls back to all 10 columns while 3 rows are kept, and 20
  // rows fall back to 10. Zero is inside the range and blends nothing; it does not mean the whole
  // fill.
  const SizeCase cases[] = {{-1, 3, 10, 3}, {4, 20, 4, 10}, {0, 0, 0, 0}, {10, 10, 10, 10}};
  ObjectRef src = SolidPicture(host(), {30, 30, 24, true}, Grey(10));
  ObjectRef fill = SolidPicture(host(), {10, 10, 24, true}, Grey(90));
  for (const auto& c : cases) {
    Value result = Blend(src, fill, 1.0, Value(Nil{}), Value(Nil{}), Value(NewPoint(c.sw, c.sh)));
    const PictureView view = ViewOf(host(), result);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        // The nil location puts the fill at the top left, and opacity 1 shows it exactly, so a
        // pixel is either 90 or 10.
        const bool used = x < c.usedColumns && y < c.usedRows;
        wrong += ShownPixel(view, x, y) != (used ? Grey(90) : Grey(10));
      }
    EXPECT_EQ(wrong, 0) << "size (" << c.sw << ", " << c.sh << ")";
  }
}

// The fourth byte tells the two paths apart: 0x33 from a copied source, or the host's own byte
// where the mix goes straight into the new picture. A nil location and (0, 0) must take the same
// path.
TEST_F(ToneTest, FillOfTheSourceSizeIsMixedWithoutACopyFirst) {
  ObjectRef src = SolidPicture(host(), {8, 8, 32, true}, Grey(100) | 0x33000000);
  ObjectRef fill = SolidPicture(host(), {8, 8, 32, true}, Grey(200));
  for (Value location : {Value(Nil{}), Value(NewPoint(0, 0))}) {
    Value result = Blend(src, fill, 0.5, Value(Nil{}), location, Value(NewPoint(8, 8)));
    EXPECT_EQ(ViewOf(host(), result).Pixel(3, 3), Grey(150) | uint32_t(kNewPictureFourthByte)
                                                                  << 24);
  }
  // Placed one row lower, the source is copied first: its fourth bytes come along.
  Value moved = Blend(src, fill, 0.5, Value(Nil{}), Value(NewPoint(0, 1)));
  EXPECT_EQ(Shown(moved, 3, 0), Grey(100) | 0x33000000u);
  // The mix writes colour only, so a blended pixel keeps the fourth byte that the copy brought.
  EXPECT_EQ(Shown(moved, 3, 1), Grey(150) | 0x33000000u);
}

TEST_F(ToneTest, BlendRefusesNilAndMismatchedDepths) {
  ObjectRef p24 = SolidPicture(host(), {4, 4, 24, true}, 0);
  ObjectRef p32 = SolidPicture(host(), {4, 4, 32, true}, 0);
  ObjectRef p16 = SolidPicture(host(), {4, 4, 16, true}, 0);
  EXPECT_TRUE(Blend(ObjectRef(), p32, 0.5).IsNil());
  EXPECT_TRUE(Blend(p32, ObjectRef(), 0.5).IsNil());
  EXPECT_TRUE(Blend(p24, p32, 0.5).IsNil());
  EXPECT_TRUE(Blend(p32, p24, 0.5).IsNil());
  // Equal depths are not enough: two 16-bit pictures are refused as well.
  EXPECT_TRUE(Blend(p16, p16, 0.5).IsNil());
}

// A uniform fill mask and the channel value it leaves (source 100, plain mix 150).
struct MaskCase {
  // The pixel value is read by the mask's depth: a single bit at 1 bit, a colour whose red byte
  // counts at 32 bits.
  const char* name;
  PictureShape shape;
  uint32_t pixel;
  uint8_t expected;
};

// A refused mask leaves the source's 100; it gives neither nil nor an unmasked mix. The refused
// cases use a pixel that would mix if it were accepted, such as red 0 or a set bit, so 100 can
// only come from the refusal.
TEST_F(ToneTest, FillMasksOfBothKindsAndTheirRefusals) {
  // The ends of the red range are exact, not computed: the weighted formula would give 99 for red
  // 255 and 149 for red 0, where 100 and 150 are required.
  const MaskCase cases[] = {
      {"32-bit, red 255 keeps the source", {10, 10, 32, true}, Bgr(255, 0, 0), 100},
      {"32-bit, red 0 mixes whatever blue and green", {10, 10, 32, true}, Bgr(0, 255, 255), 150},
      {"32-bit, red 128", {10, 10, 32, true}, Bgr(128, 0, 0), 124},  // (127 * 150 + 128 * 100) >> 8
      {"32-bit, larger than the fill", {12, 12, 32, false}, Bgr(0, 0, 0), 150},
      {"32-bit, a DIB section", {10, 10, 32, true, PixelStorage::kDibSection}, Bgr(0, 9, 9), 150},
      {"32-bit, one column short: refused", {9, 10, 32, true}, Bgr(0, 0, 0), 100},
      {"32-bit, one row short: refused", {10, 9, 32, true}, Bgr(0, 0, 0), 100},
      {"1-bit, set", {10, 10, 1, false}, 1, 150},
      {"1-bit, clear", {10, 10, 1, false}, 0, 100},
      {"1-bit, one column short: refused", {9, 10, 1, false}, 1, 100},
      {"1-bit, a DIB section: refused", {10, 10, 1, false, PixelStorage::kDibSection}, 1, 100},
      {"8-bit: not a mask", {10, 10, 8, false}, 0, 100},
      {"24-bit: not a mask", {10, 10, 24, false}, 0, 100},
      {"unreachable: not a mask", {10, 10, 32, false, PixelStorage::kUnreachable}, 0, 100},
  };
  ObjectRef src = SolidPicture(host(), {10, 10, 32, true}, Grey(100));
  ObjectRef fill = SolidPicture(host(), {10, 10, 32, true}, Grey(200));
  for (const auto& c : cases) {
    ObjectRef mask = SolidPicture(host(), c.shape, c.pixel);
    Value result = Blend(src, fill, 0.5, Value(mask));
    const PictureView view = ViewOf(host(), result);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) wrong += Colour(view.Pixel(x, y)) != Grey(c.expected);
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

// The 5 x 5 mask is smaller than the fill but covers the used size, which is enough. Pixel (4, 4)
// is the last one inside that area and (5, 5) lies just beyond it. The zero mask pixel means keep
// at 1 bit and mix at 32 bits.
TEST_F(ToneTest, MasksAreCheckedAgainstTheUsedSizeOnly) {
  ObjectRef src = SolidPicture(host(), {10, 10, 24, true}, Grey(100));
  ObjectRef fill = SolidPicture(host(), {10, 10, 24, true}, Grey(200));
  for (int32_t depth : {1, 32}) {
    ObjectRef mask = SolidPicture(host(), {5, 5, depth, true}, 0);
    Value result = Blend(src, fill, 0.5, Value(mask), Value(Nil{}), Value(NewPoint(5, 5)));
    EXPECT_EQ(Shown(result, 4, 4), Grey(depth == 1 ? 100 : 150)) << depth;
    EXPECT_EQ(Shown(result, 5, 5), Grey(100)) << depth;
  }
}

TEST_F(ToneTest, MaskPixelsPairWithFillPixels) {
  // A checkerboard 1-bit mask and a 32-bit mask whose red byte grows along x,
  // laid over a source with the fill at (3, 2).
  ObjectRef src = SolidPicture(host(), {20, 20, 32, true}, Grey(100));
  ObjectRef fill = SolidPicture(host(), {10, 10, 32, true}, Grey(200));
  ObjectRef bits = FilledPicture(host(), {10, 10, 1, true},
                                 [](int32_t x, int32_t y) { return uint32_t((x + y) & 1); });
  // The red byte reaches 9 * 28 = 252, so it still fits in a byte.
  ObjectRef reds = FilledPicture(host(), {10, 10, 32, true},
                                 [](int32_t x, int32_t) { return Bgr(uint8_t(x * 28), 0, 0); });
  Value checkered = Blend(src, fill, 0.5, Value(bits), Value(NewPoint(3, 2)));
  Value graded = Blend(src, fill, 0.5, Value(reds), Value(NewPoint(3, 2)));
  for (int32_t y = 2; y < 12; ++y)
    for (int32_t x = 3; x < 13; ++x) {
      // Mask pixels follow the fill, not the source: result pixel (3, 2) uses mask pixel (0, 0).
      const int32_t fx = x - 3, fy = y - 2;
      EXPECT_EQ(Shown(checkered, x, y), Grey((fx + fy) & 1 ? 150 : 100));
      const int32_t m = fx * 28;
      // For fx = 5 the mask is 140, and (115 * 150 + 140 * 100) >> 8 gives 122. Zero is set apart
      // because it gives the plain mix without the loss from the shift.
      const uint8_t expected = m == 0 ? 150 : uint8_t(((255 - m) * 150 + m * 100) >> 8);
      ASSERT_EQ(Colour(Shown(graded, x, y)), Grey(expected)) << x << ", " << y;
    }
}

TEST_F(ToneTest, OneBitMaskRowsComeFromTheOtherEndForABottomUpFill) {
  // Only mask memory row 0 is set; the fill is placed at (0, 0).
  ObjectRef src = SolidPicture(host(), {10, 10, 24, true}, Grey(100));
  ObjectRef mask = FilledPicture(host(), {10, 10, 1, false},
                                 [](int32_t, int32_t y) { return uint32_t(y == 0); });
  for (bool fillTopDown : {true, false}) {
    ObjectRef fill = SolidPicture(host(), {10, 10, 24, fillTopDown}, Grey(200));
    Value result = Blend(src, fill, 1.0, Value(mask));
    // Mask memory row 0 pairs with the last storage row of a bottom-up fill, which at location 0
    // lands on row 9 of the top-down source. The mask is the same in both runs, so the change
    // comes from the fill's order alone.
    const int32_t mixedRow = fillTopDown ? 0 : 9;
    for (int32_t y = 0; y < 10; ++y)
      EXPECT_EQ(Shown(result, 4, y), Grey(y == mixedRow ? 200 : 100))
          << (fillTopDown ? "top-down" : "bottom-up") << " fill, row " << y;
  }
}

// The reported value is a row of the source and the total is where the fill ends: 5 + 40 = 45.
// Counting fill rows instead would give 15 and 35 at the same places. The closing report is (100,
// 100), whatever the row count.
TEST_F(ToneTest, ProgressRunsOverTheFillRowsAgainstTheirEnd) {
  // Fill rows 5 to 44 of a 100-row source, from either storage order.
  const std::pair<bool, int32_t> placements[] = {{true, 5}, {false, -5}};
  for (auto [fillTopDown, y] : placements) {
    // A new recorder for each placement keeps the first run's reports out of the second log.
    ProgressRecorder recorder(host());
    ObjectRef src = SolidPicture(host(), {10, 100, 32, true}, Grey(1));
    ObjectRef fill = SolidPicture(host(), {10, 40, 32, fillTopDown}, Grey(2));
    Value result =
        Blend(src, fill, 0.5, Value(Nil{}), Value(NewPoint(0, y)), Value(Nil{}), recorder.value());
    EXPECT_EQ(recorder.log(), (ProgressLog{{20, 45}, {40, 45}, {100, 100}}));
  }
}

// A location with no overlap is not an error: the result is a picture that shows the source
// unchanged.
TEST_F(ToneTest, FarLocationsBlendNothing) {
  ObjectRef src = SolidPicture(host(), {10, 10, 24, true}, Grey(100));
  ObjectRef fill = SolidPicture(host(), {10, 10, 24, true}, Grey(200));
  // Adding the fill's width or height to this value does not fit in 32 bits, so a wrapped sum
  // could look like an overlap.
  const int32_t far = std::numeric_limits<int32_t>::max();
  const int32_t near = std::numeric_limits<int32_t>::min();
  // The last two places miss by the least possible: at 10 the fill starts just after the last
  // column, at -10 it ends just before the first.
  for (auto [x, y] : {std::pair{far, 0}, {0, far}, {near, 0}, {0, near}, {10, 0}, {-10, 0}}) {
    Value result = Blend(src, fill, 1.0, Value(Nil{}), Value(NewPoint(x, y)));
    EXPECT_EQ(ViewOf(host(), result).Pixel(0, 0), Grey(100)) << x << ", " << y;
    EXPECT_EQ(ViewOf(host(), result).Pixel(9, 9), Grey(100)) << x << ", " << y;
  }
}

}  // namespace
}  // namespace zelktest
