// RotatePicture: registration, right-angle turns, the general rotation and
// its sizes, row orders, progress and the failure paths.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effect_test.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using Screen = std::vector<std::vector<uint32_t>>;

// Three different colour bytes show a mix-up in their order. The fourth byte is zero because that
// is what the rotation writes for background, so results can be compared with this value directly.
constexpr uint32_t kBackground = 0x00102030;

// A picture whose every pixel differs, fourth byte included.
uint32_t Distinct(int32_t x, int32_t y) { return Bgr(x * 20 + 3, y * 30 + 5, 90, x + y * 16 + 1); }

// Loads the plugin for each test and calls RotatePicture through the host. Nearest neighbour
// (method 0), nil progress and kBackground are the defaults, so tests name only what they vary.
class Rotation : public EffectTest {
 protected:
  void SetUp() override { Load("rotatefx"); }
  Value Rotate(const ObjectRef& src, double angle, int32_t method = 0,
               Value progress = Value(Nil{}), uint32_t back = kBackground) {
    return host().Call("RotatePicture", {Value(src), Value(angle), Value(int32_t(back)),
                                         Value(method), std::move(progress)});
  }
  Screen ScreenOf(const Value& picture) { return ScreenPixels(ViewOf(host(), picture)); }
  // A method of its own because it uses ASSERTs, which return only from the function they are in;
  // the calling test has to ask HasFatalFailure to stop as well.
  void RightAnglesTurn(int32_t w, int32_t h);
};

TEST_F(Rotation, RegistersItsThreeMethodsInOrder) {
  // The plugin is loaded again for each host version. The methods are the same in both, but it
  // registers the IProgressHandler interface only for hosts before 5.5.
  for (double version : {5.4, 5.5}) {
    Load("rotatefx", {.version = version});
    std::vector<std::string> methods;
    for (const auto& m : host().GlobalMethods()) methods.push_back(m.text);
    EXPECT_EQ(methods,
              (std::vector<std::string>{
                  "RotatePicture(src as Picture,angle as Double,backColor as Color,method as "
                  "Integer,progress as IProgressHandler) as Picture",
                  "FlipHorizontal(src as Picture,progress as IProgressHandler) as Picture",
                  "FlipVertical(src as Picture,progress as IProgressHandler) as Picture"}));
    EXPECT_EQ(host().FindInterface("IProgressHandler") != nullptr, version < 5.5) << version;
  }
}

// On screen, (x, y) from the top left: a counter-clockwise quarter turn
// takes the top-right corner to the top left. The larger picture's quarter
// turns cross bands of result rows and tiles of result columns, with rows
// and columns left over.
TEST_F(Rotation, RightAnglesTurnCounterClockwiseOnScreenForBothRowOrders) {
  struct Size {
    int32_t w, h;
  };
  for (const Size size : {Size{4, 3}, Size{133, 70}}) {
    RightAnglesTurn(size.w, size.h);
    if (HasFatalFailure()) return;
  }
}

void Rotation::RightAnglesTurn(int32_t w, int32_t h) {
  struct Case {
    double angle;
    int32_t quarterTurns;  // counter-clockwise
  };
  // Angles are reduced by full turns before the case is chosen: 450 - 360, -270 + 360 and 3690 -
  // 10 * 360 are all 90. The large multiple of 360 checks that the reduction stays exact.
  const Case cases[] = {{90, 1},  {450, 1}, {-270, 1}, {180, 2},  {-180, 2},
                        {540, 2}, {270, 3}, {-90, 3},  {3690, 1}, {360.0 * 1024 + 90, 1}};
  for (bool topDown : {false, true}) {
    ObjectRef src = ScreenFilledPicture(host(), {w, h, 32, topDown}, Distinct);
    for (const Case& c : cases) {
      const Screen out = ScreenOf(Rotate(src, c.angle));
      const bool quarter = c.quarterTurns != 2;
      // The sizes are asserted before any pixel is compared, since the loops below index the
      // result by them. Quarter turns swap width and height.
      ASSERT_EQ(out.size(), size_t(quarter ? w : h)) << c.angle;
      ASSERT_EQ(out[0].size(), size_t(quarter ? h : w)) << c.angle;
      for (int32_t y = 0; y < int32_t(out.size()); ++y)
        for (int32_t x = 0; x < int32_t(out[0].size()); ++x) {
          // For a 4x3 source, the result's (0, 0) comes from (3, 0) after one turn, from (3, 2)
          // after two and from (0, 2) after three.
          const uint32_t expected = c.quarterTurns == 1   ? Distinct(w - 1 - y, x)
                                    : c.quarterTurns == 2 ? Distinct(w - 1 - x, h - 1 - y)
                                                          : Distinct(y, h - 1 - x);
          ASSERT_EQ(out[y][x], expected)
              << w << "x" << h << " " << c.angle << (topDown ? " top-down " : " ") << x << "," << y;
        }
    }
  }
}

// A full turn copies nothing: the result is the same object, held by both src and result, hence a
// reference count of 2. Changing the result would therefore change the source. No progress is
// reported.
TEST_F(Rotation, ZeroDegreesGivesTheSourceItselfWithOneMoreReference) {
  for (bool topDown : {false, true}) {
    ObjectRef src = SolidPicture(host(), {5, 4, 32, topDown}, 0x123456);
    for (double angle : {0.0, 360.0, -360.0, 720.0, -0.0}) {
      ProgressRecorder recorder(host());
      Value result = Rotate(src, angle, 1, recorder.value());
      EXPECT_EQ(result.Object(), src.get()) << angle;
      EXPECT_EQ(host().ReferenceCount(src.get()), 2) << angle;
      EXPECT_TRUE(recorder.log().empty()) << angle;
    }
  }
  ObjectRef narrow = SolidPicture(host(), {5, 4, 24}, 0x123456);
  EXPECT_TRUE(Rotate(narrow, 0).IsNil()) << "the depth is checked first";
}

// The size is that of the box around the turned corners, rounded up. For 100x50 at 90.5 degrees
// the width is 100 * 0.0087 + 50 * 0.99996 = 50.87, so 51, and the height 100.43, so 101. At
// exactly 90 nothing may be rounded up.
TEST_F(Rotation, ResultSizesFollowTheTurnedCorners) {
  struct Case {
    int32_t width, height;
    double angle;
    int32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {100, 50, 90, 50, 100},   {100, 50, 90.5, 51, 101}, {100, 50, 1, 101, 52},
      {100, 100, 45, 142, 142}, {100, 50, -1, 101, 52},
  };
  for (const Case& c : cases) {
    ObjectRef src = SolidPicture(host(), {c.width, c.height, 32}, 0x808080);
    for (int32_t method : {0, 1}) {
      Value outPicture = Rotate(src, c.angle, method);
      PictureView out = ViewOf(host(), outPicture);
      EXPECT_EQ(out.width(), c.expectedWidth) << c.angle << " method " << method;
      EXPECT_EQ(out.height(), c.expectedHeight) << c.angle << " method " << method;
      EXPECT_EQ(out.depth(), 32);
    }
  }
}

// Corners of a 45-degree turn lie outside the source: the background there
// (fourth byte 0), the source's pixels, fourth byte included, in the middle.
TEST_F(Rotation, WhereNoSourcePixelLandsTheBackgroundIsWritten) {
  ObjectRef src = SolidPicture(host(), {100, 100, 32}, Bgr(200, 100, 50, 0x77));
  for (int32_t method : {0, 1}) {
    // The background is passed with 0xFF in its fourth byte, which must not reach the result.
    Value outPicture = Rotate(src, 45, method, Value(Nil{}), 0xFF102030);
    PictureView out = ViewOf(host(), outPicture);
    for (auto [x, y] : {std::pair{0, 0}, {141, 0}, {0, 141}, {141, 141}})
      EXPECT_EQ(out.Pixel(x, y), 0x00102030u) << method << ": " << x << "," << y;
    // The turned square is a diamond whose tips lie about 70.7 pixels from the centre. These
    // points are at most some 51 pixels away along one axis, well inside, where bilinear mixing
    // meets no background.
    for (auto [x, y] : {std::pair{71, 71}, {71, 20}, {20, 71}, {71, 121}, {121, 71}})
      EXPECT_EQ(out.Pixel(x, y), Bgr(200, 100, 50, 0x77)) << method << ": " << x << "," << y;
  }
}

// A 1x1 picture turned by 45 degrees covers 2x2 result pixels; the points
// of the first result row fall at source x of about -0.5 and 0.2, which
// truncation toward zero puts on column 0.
TEST_F(Rotation, NearestNeighbourTruncatesTowardZero) {
  // Truncation sends source positions between -1 and 1 to column or row 0, where rounding down
  // would put the negative ones outside. That is why three of the four result pixels show the
  // source and just one shows the background.
  ObjectRef src = SolidPicture(host(), {1, 1, 32}, Bgr(9, 8, 7, 6));
  Value outPicture = Rotate(src, 45);
  PictureView out = ViewOf(host(), outPicture);
  ASSERT_EQ(out.width(), 2);
  ASSERT_EQ(out.height(), 2);
  EXPECT_EQ(out.Pixel(0, 0), Bgr(9, 8, 7, 6));
  EXPECT_EQ(out.Pixel(1, 0), Bgr(9, 8, 7, 6));
  EXPECT_EQ(out.Pixel(0, 1), kBackground);
  EXPECT_EQ(out.Pixel(1, 1), Bgr(9, 8, 7, 6));
}

TEST_F(Rotation, MethodOneIsBilinearAndEveryOtherValueNearestNeighbour) {
  ObjectRef src = FilledPicture(host(), {30, 20, 32}, Distinct);
  const Screen nearest = ScreenOf(Rotate(src, 30, 0));
  // Unknown method numbers are not errors; they give the same pixels as method 0.
  for (int32_t method : {2, -1, 1000})
    EXPECT_EQ(ScreenOf(Rotate(src, 30, method)), nearest) << method;
  EXPECT_NE(ScreenOf(Rotate(src, 30, 1)), nearest);
}

// A bright horizontal line across the middle: turned counter-clockwise on
// screen, its right end rises above its left end.
TEST_F(Rotation, GeneralAnglesTurnCounterClockwiseOnScreenForBothRowOrders) {
  for (bool topDown : {false, true}) {
    // Row 10 is the middle of 21 rows, so the line passes through the centre of rotation. At 10
    // degrees its ends should differ by about 41 * sin 10 = 7 rows.
    ObjectRef src = ScreenFilledPicture(
        host(), {41, 21, 32, topDown}, [](int32_t, int32_t y) { return y == 10 ? 0xFFFFFFu : 0u; });
    for (int32_t method : {0, 1}) {
      const Screen out = ScreenOf(Rotate(src, 10, method, Value(Nil{}), 0));
      // Screen rows of the brightest pixel in the first and the last column that have one.
      std::vector<int32_t> rowOfColumn;
      for (size_t x = 0; x < out[0].size(); ++x) {
        int32_t best = -1;
        // Only pixels brighter than 0x40 count, so columns with nothing but the faint edge of a
        // bilinear blend are left out.
        uint32_t brightest = 0x40;
        for (size_t y = 0; y < out.size(); ++y)
          if ((out[y][x] & 0xFF) > brightest) brightest = out[y][x] & 0xFF, best = int32_t(y);
        if (best >= 0) rowOfColumn.push_back(best);
      }
      // The turned line spans about 40 columns; requiring 30 makes sure that the two ends compared
      // below really lie far apart.
      ASSERT_GE(rowOfColumn.size(), 30u);
      // Screen rows grow downward, so the left end must have the larger row number. The margin of
      // 3 leaves room for sampling differences between the methods.
      EXPECT_GT(rowOfColumn.front(), rowOfColumn.back() + 3)
          << (topDown ? "top-down" : "bottom-up") << " method " << method;
    }
  }
}

// In the interior the four neighbours are equal, so the weighted mean has to give back their value
// exactly. Weights that do not add up, or rounding down, would show as values one too low, in the
// fourth byte too.
TEST_F(Rotation, BilinearKeepsAUniformInteriorExact) {
  ObjectRef src = SolidPicture(host(), {40, 30, 32}, Bgr(201, 7, 99, 0x42));
  Value outPicture = Rotate(src, 20, 1);
  PictureView out = ViewOf(host(), outPicture);
  for (int32_t y = out.height() / 2 - 5; y < out.height() / 2 + 5; ++y)
    for (int32_t x = out.width() / 2 - 5; x < out.width() / 2 + 5; ++x)
      ASSERT_EQ(out.Pixel(x, y), Bgr(201, 7, 99, 0x42)) << x << "," << y;
}

TEST_F(Rotation, ProgressIsReportedPerResultRow) {
  struct Case {
    int32_t width, height;
    double angle;
    ProgressLog expected;
  };
  // Rows are those of the result: a 45x3 source turned by 90 degrees has 45 of them. Right angles
  // report every 20th row whichever method is given, and the final report comes even when no
  // interval was reached, as with 1x1.
  const Case cases[] = {
      {45, 3, 90, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
      {3, 45, 180, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
      {1, 1, 270, {{0, 1}, {1, 1}}},
      // The general rotation reports every 50th of its 101 rows.
      {100, 50, 90.5, {{0, 101}, {50, 101}, {100, 101}, {101, 101}}},
  };
  for (const Case& c : cases) {
    ObjectRef src = FilledPicture(host(), {c.width, c.height, 32}, Distinct);
    for (int32_t method : {0, 1}) {
      ProgressRecorder recorder(host());
      Value reported = Rotate(src, c.angle, method, recorder.value());
      EXPECT_EQ(recorder.log(), c.expected) << c.angle;
      EXPECT_EQ(ScreenOf(Rotate(src, c.angle, method)), ScreenOf(reported)) << "nil progress";
    }
  }
}

// The 16-bit picture at angle 0 shows that the depth is checked even when no turning is needed.
// Angles that are not finite have no direction to turn to and give nil instead of a picture.
TEST_F(Rotation, RefusedInputGivesNilWithNothingLeftLocked) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    PictureShape shape;
    double angle;
  };
  const Case cases[] = {
      {{6, 4, 24}, 30},   {{6, 4, 8}, 90},
      {{6, 4, 1}, 180},   {{6, 4, 16}, 0},
      {{6, 4, 32}, nan},  {{6, 4, 32}, inf},
      {{6, 4, 32}, -inf}, {{6, 4, 32, false, PixelStorage::kUnreachable}, 30},
  };
  for (const Case& c : cases) {
    ObjectRef src = MakePicture(host(), c.shape);
    EXPECT_TRUE(Rotate(src, c.angle).IsNil()) << c.shape.depth << " " << c.angle;
    EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), src.get()), 0);
    EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u);
  }
  EXPECT_TRUE(
      host()
          .Call("RotatePicture", {Value(Nil{}), Value(30.0), Value(0), Value(0), Value(Nil{})})
          .IsNil());
}

// Unlike infinity, these angles are finite and can be reduced by full turns, so they must be
// accepted although they exceed every integer type.
TEST_F(Rotation, AHugeAngleStillGivesAPicture) {
  ObjectRef src = SolidPicture(host(), {6, 4, 32}, 0x445566);
  EXPECT_TRUE(Rotate(src, 1e300).IsObject());
  EXPECT_TRUE(Rotate(src, -1e300, 1).IsObject());
}

TEST_F(Rotation, ADibSectionSourceIsRotated) {
  // Rotation reads a DIB section, which the flips refuse. The packed picture with the same screen
  // content serves as the reference, so only the source's storage differs.
  ObjectRef src =
      ScreenFilledPicture(host(), {4, 3, 32, true, PixelStorage::kDibSection}, Distinct);
  ObjectRef packed = ScreenFilledPicture(host(), {4, 3, 32, true}, Distinct);
  EXPECT_EQ(ScreenOf(Rotate(src, 90)), ScreenOf(Rotate(packed, 90)));
}

}  // namespace
}  // namespace zelktest
