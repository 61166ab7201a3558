// MotionBlur, called through its declaration.
#include <cmath>
#include <limits>

#include "effect_pictures.h"

namespace zelktest {
namespace {

constexpr int32_t kLinear = 0, kRotational = 1, kZoom = 2;

class Blur : public HostTest {
 protected:
  void SetUp() override { Load({}); }
  void Load(HostOptions options) { StartHost(options).LoadPlugin(PluginPath("scalefx")); }

  Value Run(const ObjectRef& src, int32_t repetitions, double angle, int32_t distance,
            int32_t blurType, Value mask = Nil{}, Value progress = Nil{}) {
    return host().Call("MotionBlur", {Value(src), Value(repetitions), Value(angle), Value(distance),
                                      Value(blurType), mask, progress});
  }
  // Red and green give the pixel's column and row (times 6), blue is 7.
  ObjectRef Coordinates(int32_t width, int32_t height, int32_t depth = 32, bool topDown = false) {
    return FilledPicture(host(), {width, height, depth, topDown}, [](int32_t x, int32_t y) {
      return Bgr(uint8_t(6 * x), uint8_t(6 * y), 7, 0x3C);
    });
  }
};

TEST_F(Blur, FewerThanTwoRepetitionsCopy) {
  for (int32_t depth : {24, 32})
    for (int32_t repetitions : {1, 0, -4}) {
      ObjectRef src = Coordinates(9, 7, depth);
      const Value outPicture = Run(src, repetitions, 30, 3, kLinear);
      PictureView out = ViewOf(host(), outPicture);
      EXPECT_EQ(Colours(out), Colours(*PictureView::Of(host(), src.get())));
      if (depth == 32) {
        EXPECT_EQ(FourthBytes(out), std::vector<uint8_t>(63, zelk::simhost::kNewPictureFourthByte));
      }
    }
}

struct DirectionCase {
  double angle;
  int32_t right, down;  // on screen, in pixels
};

// Each picture varies only along the blur, so that the truncation of tiny
// sines and cosines across it (sin 180 degrees is not 0) cannot show.
TEST_F(Blur, LinearBlurRunsTheSameWayOnScreenForBothStorageOrders) {
  const DirectionCase cases[] = {{0, 0, 3},    {90, 3, 0},   {180, 0, -3},
                                 {270, -3, 0}, {-90, -3, 0}, {450, 3, 0}};
  const int32_t n = 10;
  for (bool topDown : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "angle " << c.angle << (topDown ? " top-down" : " bottom-up"));
      const bool across = c.right != 0;
      ObjectRef src = MakePicture(host(), {n, n, 24, topDown});
      PictureView in = *PictureView::Of(host(), src.get());
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const uint8_t level = uint8_t(20 * (across ? x : y) + 5);
          uint8_t* pixel = in.ScreenRow(y) + 3 * x;
          pixel[0] = pixel[1] = pixel[2] = level;
        }
      const Value outPicture = Run(src, 2, c.angle, 3, kLinear);
      PictureView out = ViewOf(host(), outPicture);
      // The result (bottom-up whatever the source) shows the way the source does.
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const int32_t sx = x + c.right, sy = y + c.down;
          const bool inside = sx >= 0 && sx < n && sy >= 0 && sy < n;
          const int32_t along = across ? (inside ? sx : x) : (inside ? sy : y);
          ASSERT_EQ(out.ScreenRow(y)[3 * x], uint8_t(20 * along + 5)) << "screen " << x << "," << y;
        }
    }
}

TEST_F(Blur, AnglesAboveOneTurnStopAtAWholeTurnNotZero) {
  // sin(360 degrees) is a tiny negative number, sin(0) is 0: pixels just right
  // of column 0 then truncate to the column before them.
  ObjectRef src = Coordinates(12, 12, 24, true);
  const auto run = [&](double angle) {
    return Colours(ViewOf(host(), Run(src, 2, angle, 3, kLinear)));
  };
  const auto at360 = run(360);
  EXPECT_EQ(run(720), at360);
  EXPECT_EQ(run(360 * 1e6), at360);
  EXPECT_NE(run(0), at360);
  EXPECT_EQ(run(365), run(5));
  EXPECT_FALSE(Run(src, 2, 1e300, 3, kLinear).IsNil()) << "ends for any finite angle";
  ObjectRef bottomUp = Coordinates(12, 12, 24, false);
  EXPECT_FALSE(Run(bottomUp, 2, -1e300, 3, kLinear).IsNil());
  EXPECT_EQ(Colours(ViewOf(host(), Run(bottomUp, 2, 180 + 720, 3, kLinear))),
            Colours(ViewOf(host(), Run(bottomUp, 2, 180, 3, kLinear))));
}

TEST_F(Blur, NegativeBlurTypesAreLinearAndThoseAbove2Nil) {
  ObjectRef src = Coordinates(8, 8);
  const auto linear = Colours(ViewOf(host(), Run(src, 3, 45, 2, kLinear)));
  EXPECT_EQ(Colours(ViewOf(host(), Run(src, 3, 45, 2, -5))), linear);
  EXPECT_NE(Colours(ViewOf(host(), Run(src, 3, 45, 2, kZoom))), linear);
  host().ClearEvents();
  EXPECT_TRUE(Run(src, 3, 45, 2, 3).IsNil());
  EXPECT_TRUE(host().CalledRoutines().empty()) << "nothing locked";
}

TEST_F(Blur, RotationalDistancesAreMadeEven) {
  ObjectRef src = Coordinates(41, 41);
  const auto run = [&](int32_t distance) {
    return Colours(ViewOf(host(), Run(src, 3, 0, distance, kRotational)));
  };
  EXPECT_EQ(run(3), run(2));
  EXPECT_EQ(run(-3), run(-4));
  EXPECT_NE(run(2), run(4));
  // Pixel (40, 20): 20 right of the centre (20, 20). Sample 1 is not turned;
  // sample 2 is turned by 2 / 0.314159265359 radians, 0.0830 past a whole
  // turn, to (39.93, 21.66).
  const Value outPicture = Run(src, 3, 0, 3, kRotational);
  PictureView out = ViewOf(host(), outPicture);
  EXPECT_EQ(ColourAt(out, 40, 20), Bgr((240 + 234) / 2, (120 + 126) / 2, 7));
}

struct ZoomCase {
  int32_t x, y, repetitions;
  uint8_t red, green;
};

TEST_F(Blur, ZoomScalesTheOffsetFromTheCentreStepByStep) {
  // 21 x 21: centre (10, 10); distance 10 scales offsets by 0.9, 0.8, 0.7.
  const ZoomCase cases[] = {
      {17, 10, 2, 6 * 16, 60},                          // 10 + 7 * 0.9 = 16.3
      {17, 10, 3, (6 * 16 + 6 * 15) / 2, 60},           // and 15.6
      {17, 10, 4, (6 * 16 + 6 * 15 + 6 * 14) / 3, 60},  // and 14.9
      {3, 10, 4, (6 * 3 + 6 * 4 + 6 * 5) / 3, 60},      // 3.7, 4.4, 5.1
      {10, 17, 4, 60, (6 * 16 + 6 * 15 + 6 * 14) / 3},
      {10, 10, 4, 60, 60},
  };
  for (int32_t depth : {24, 32}) {
    ObjectRef src = Coordinates(21, 21, depth);
    for (const auto& c : cases) {
      const Value outPicture = Run(src, c.repetitions, 0, 10, kZoom);
      PictureView out = ViewOf(host(), outPicture);
      EXPECT_EQ(ColourAt(out, c.x, c.y), Bgr(c.red, c.green, 7))
          << c.x << "," << c.y << " repetitions " << c.repetitions;
    }
  }
}

TEST_F(Blur, TheCentreIsTheIntegerHalfOfEachSide) {
  // Distance 100 scales every offset to nothing: all pixels take the centre.
  for (bool topDown : {true, false}) {
    ObjectRef src = Coordinates(5, 4, 32, topDown);
    const Value outPicture = Run(src, 2, 0, 100, kZoom);
    PictureView out = ViewOf(host(), outPicture);
    for (uint32_t colour : Colours(out)) EXPECT_EQ(colour, Bgr(12, 12, 7));
  }
}

TEST_F(Blur, SamplingStopsAtTheFirstSampleOutside) {
  // Repetitions 4, 4 pixels to the right each: column 3 of 10 averages
  // columns 7 only (11 is outside, and so is everything after it).
  ObjectRef src = Coordinates(10, 2);
  const Value outPicture = Run(src, 4, 90, 4, kLinear);
  PictureView out = ViewOf(host(), outPicture);
  EXPECT_EQ(ColourAt(out, 3, 0), Bgr(6 * 7, 0, 7));
  EXPECT_EQ(ColourAt(out, 1, 1), Bgr((6 * 5 + 6 * 9) / 2, 6, 7));
  EXPECT_EQ(ColourAt(out, 6, 1), Bgr(36, 6, 7)) << "no sample: own colour";
}

struct MaskRowCase {
  bool topDown;
  int32_t maskRow;     // the one set row, in the mask's memory order
  int32_t blurredRow;  // the source row (memory order) that is blurred
};

// The result row that shows where source memory row y does: results are
// bottom-up, so a top-down source's row y is the result's row H-1-y.
int32_t ResultRowOf(int32_t y, bool topDownSource, int32_t height) {
  return topDownSource ? height - 1 - y : y;
}

TEST_F(Blur, MasksChooseTheBlurredPixelsWithRowsFromTheOtherEndForBottomUpSources) {
  // The mask is 2 rows taller and 3 columns wider than the 6 x 6 source.
  const MaskRowCase cases[] = {
      {true, 2, 2}, {true, 7, -1}, {false, 7, 0}, {false, 2, 5}, {false, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.topDown ? "top-down" : "bottom-up") << ", mask row " << c.maskRow);
    ObjectRef src = Coordinates(6, 6, 32, c.topDown);
    ObjectRef mask =
        MaskPicture(host(), 9, 8, [&](int32_t x, int32_t y) { return y == c.maskRow && x != 4; });
    const Value outPicture = Run(src, 2, 90, 1, kLinear, Value(mask));
    PictureView out = ViewOf(host(), outPicture);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const bool blurred = y == c.blurredRow && x != 4 && x < 5;
        EXPECT_EQ(ColourAt(out, x, ResultRowOf(y, c.topDown, 6)),
                  Bgr(uint8_t(6 * (blurred ? x + 1 : x)), uint8_t(6 * y), 7))
            << x << "," << y;
      }
  }
}

TEST_F(Blur, AClearMaskCopiesAndAnUnusableMaskGivesNil) {
  ObjectRef src = Coordinates(6, 5);
  ObjectRef clear = MakePicture(host(), {6, 5, 1});
  for (int32_t type : {kLinear, kRotational, kZoom})
    EXPECT_EQ(Colours(ViewOf(host(), Run(src, 5, 90, 2, type, Value(clear)))),
              Colours(*PictureView::Of(host(), src.get())));
  const PictureShape unusable[] = {
      {5, 5, 1}, {6, 4, 1}, {6, 5, 24}, {6, 5, 8}, {6, 5, 1, false, PixelStorage::kDibSection}};
  for (const auto& shape : unusable) {
    ObjectRef mask = MakePicture(host(), shape);
    EXPECT_TRUE(Run(src, 5, 90, 2, kLinear, Value(mask)).IsNil())
        << shape.width << " x " << shape.height << " at " << shape.depth;
  }
  EXPECT_TRUE(Run(src, 5, 90, 2, kLinear, Value(MaskWithEmptyRows(host(), 6, 5))).IsNil());
}

TEST_F(Blur, ReportsProgressEvery20Rows) {
  for (int32_t height : {45, 1}) {
    ProgressRecorder recorder(host());
    EXPECT_FALSE(Run(Coordinates(3, height), 3, 10, 1, kLinear, Nil{}, recorder.value()).IsNil());
    const ProgressLog expected = height == 45 ? ProgressLog{{0, 45}, {20, 45}, {40, 45}, {45, 45}}
                                              : ProgressLog{{0, 1}, {1, 1}};
    EXPECT_EQ(recorder.log(), expected);
  }
}

TEST_F(Blur, RefusedInputsGiveNilAndHoldNothing) {
  ObjectRef src = Coordinates(6, 6);
  host().ClearEvents();
  for (double angle : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(Run(src, 3, angle, 2, kLinear).IsNil()) << angle;
  EXPECT_TRUE(Run(ObjectRef(), 3, 0, 2, kLinear).IsNil());
  EXPECT_TRUE(host().CalledRoutines().empty());

  for (int32_t depth : {1, 8, 16})
    EXPECT_TRUE(Run(MakePicture(host(), {4, 4, depth}), 3, 0, 2, kLinear).IsNil()) << depth;
  EXPECT_TRUE(
      Run(MakePicture(host(), {4, 4, 32, false, PixelStorage::kUnreachable}), 3, 0, 2, kLinear)
          .IsNil());
  ObjectRef narrow = MakePicture(host(), {5, 6, 1});
  EXPECT_TRUE(Run(src, 3, 0, 2, kLinear, Value(narrow)).IsNil());
}

}  // namespace
}  // namespace zelktest
