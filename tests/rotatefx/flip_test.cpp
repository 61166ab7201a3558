// FlipHorizontal and FlipVertical: packed bitmaps only, 32 bits (and 1 bit
// for the horizontal mirror), on screen for both row orders.
#include <string>
#include <vector>

#include "effect_test.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using Screen = std::vector<std::vector<uint32_t>>;

// Gives each pixel of the small pictures its own value: in a 3x4 picture the last one, (2, 3), is
// made from 43, 95, 90 and 51. The + 1 keeps the fourth byte from being zero there, so a flip that
// cleared it would show.
uint32_t Distinct(int32_t x, int32_t y) { return Bgr(x * 20 + 3, y * 30 + 5, 90, x + y * 16 + 1); }

class Flips : public EffectTest {
 protected:
  void SetUp() override { Load("rotatefx"); }
  // Calls the plugin function by name through the host. Progress defaults to nil, which the
  // functions accept as no reporting.
  Value Flip(const char* flip, const ObjectRef& src, Value progress = Value(Nil{})) {
    return host().Call(flip, {Value(src), std::move(progress)});
  }
  // Reads the pixels in screen order whatever the order of rows in memory, so one expectation
  // serves top-down and bottom-up pictures.
  Screen ScreenOf(const Value& picture) { return ScreenPixels(ViewOf(host(), picture)); }
};

TEST_F(Flips, MirrorOnScreenForBothRowOrders) {
  const int32_t w = 3, h = 4;
  for (bool topDown : {false, true}) {
    ObjectRef src = ScreenFilledPicture(host(), {w, h, 32, topDown}, Distinct);
    const Screen horizontal = ScreenOf(Flip("FlipHorizontal", src));
    const Screen vertical = ScreenOf(Flip("FlipVertical", src));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // The outer columns swap and the middle one is copied.
        EXPECT_EQ(horizontal[y][x], Distinct(w - 1 - x, y)) << topDown << ": " << x << "," << y;
        // Four rows have no middle one, so each row comes from another: the top row shows source
        // row 3, the next one row 2.
        EXPECT_EQ(vertical[y][x], Distinct(x, h - 1 - y)) << topDown << ": " << x << "," << y;
      }
  }
}

// Nine pixels a row: one full byte and one bit of the next; the bits after
// the ninth pixel keep what newPicture gave them, whatever the source holds there.
TEST_F(Flips, HorizontalMirrorsOneBitRowsBitByBit) {
  const int32_t w = 9, h = 5;
  // An irregular pattern, so that a shifted or unmirrored row differs. Pixel 0 is set in all rows
  // and must arrive at pixel 8, the only pixel in the result's second byte.
  auto set = [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 5 < 2 || x == 0; };
  ObjectRef src = FilledPicture(host(), {w, h, 1},
                                [&](int32_t x, int32_t y) { return set(x, y) ? 0xFFFFFFu : 0u; });
  PictureView in = ViewOf(host(), Value(src));
  for (int32_t y = 0; y < h; ++y) {
    // Nine bits take two bytes, padded to a four-byte row. Pixel 8 is the top bit of the second
    // byte; the mask 0x7F covers the seven unused bits, filled here so that copying whole bytes
    // would carry them into the result.
    in.MemoryRow(y)[1] |= 0x7F;  // past the last pixel
    in.MemoryRow(y)[2] = in.MemoryRow(y)[3] = 0xFF;
  }
  Value outPicture = Flip("FlipHorizontal", src);
  PictureView out = ViewOf(host(), outPicture);
  ASSERT_EQ(out.depth(), 1);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      EXPECT_EQ(out.Pixel(x, y) != 0, set(w - 1 - x, y)) << x << "," << y;
    EXPECT_EQ(out.MemoryRow(y)[1] & 0x7F, 0) << y;
    EXPECT_EQ(out.MemoryRow(y)[2] | out.MemoryRow(y)[3], 0) << y;
  }
}

TEST_F(Flips, ProgressIsReportedAfterEveryTwentiethRow) {
  // 45 is no multiple of 20, so the log must hold the start, rows 20 and 40, and a closing report
  // for the five rows left over.
  ObjectRef src = FilledPicture(host(), {3, 45, 32}, Distinct);
  for (const char* flip : {"FlipHorizontal", "FlipVertical"}) {
    ProgressRecorder recorder(host());
    Value reported = Flip(flip, src, recorder.value());
    EXPECT_EQ(recorder.log(), (ProgressLog{{0, 45}, {20, 45}, {40, 45}, {45, 45}})) << flip;
    EXPECT_EQ(ScreenOf(Flip(flip, src)), ScreenOf(reported)) << flip << ": nil progress";
  }
}

TEST_F(Flips, RefusedInputGivesNilWithNothingLeftLocked) {
  struct Case {
    PictureShape shape;
    bool horizontalAccepts, verticalAccepts;
  };
  // The flips differ only at 1 bit, which the vertical one refuses. The last two rows have an
  // accepted depth, so it is their storage that is refused.
  const Case cases[] = {
      {{5, 3, 32}, true, true},
      {{5, 3, 1}, true, false},
      {{5, 3, 24}, false, false},
      {{5, 3, 8}, false, false},
      {{5, 3, 32, true, PixelStorage::kDibSection}, false, false},  // the plain lock
      {{5, 3, 32, false, PixelStorage::kUnreachable}, false, false},
  };
  for (const Case& c : cases) {
    ObjectRef src = MakePicture(host(), c.shape);
    EXPECT_EQ(Flip("FlipHorizontal", src).IsObject(), c.horizontalAccepts) << c.shape.depth;
    EXPECT_EQ(Flip("FlipVertical", src).IsObject(), c.verticalAccepts) << c.shape.depth;
    // Checked after accepted and refused calls alike: both the picture's description and its
    // memory must be unlocked on every path out.
    EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), src.get()), 0);
    EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u);
  }
  for (const char* flip : {"FlipHorizontal", "FlipVertical"})
    EXPECT_TRUE(host().Call(flip, {Value(Nil{}), Value(Nil{})}).IsNil()) << flip;
}

}  // namespace
}  // namespace zelktest
