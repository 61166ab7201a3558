// Twirl and SurfaceWave, called through their declarations.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

// Calls the two distortion effects through a simulated host and compares the pixels they return
// with values worked out by hand. The fixture starts a host with the plugin loaded; its helpers
// make ramp pictures whose colours reveal which source point a result pixel came from. Twirl
// carries the source's fourth byte into its result, while SurfaceWave leaves that byte as the new
// picture had it, so checks on SurfaceWave either compare colours alone or expect this constant.
// The later tests cover masks, progress reports, refused input and row order.
constexpr uint8_t kUntouchedFourth = zelk::simhost::kNewPictureFourthByte;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class Distortion : public HostTest {
 protected:
  void SetUp() override { Load({}); }
  // SetUp has already started a host with default options; a test that needs another host version
  // calls this again.
  void Load(HostOptions options) { StartHost(options).LoadPlugin(PluginPath("distortfx")); }

  Value Twirl(const ObjectRef& src, double angle, Value mask = Nil{}, Value progress = Nil{}) {
    return host().Call("Twirl", {Value(src), Value(angle), mask, progress});
  }
  Value Wave(const ObjectRef& src, double waves, Value mask = Nil{}, Value progress = Nil{}) {
    return host().Call("SurfaceWave", {Value(src), Value(waves), mask, progress});
  }
  // Blue and green are twice the column and row; red and the fourth byte vary.
  ObjectRef Ramps(int32_t width, int32_t height, bool topDown = false) {
    // Values wrap at 256. Twice the coordinate stays unique up to 127, so blue and green identify
    // the column and row in pictures as large as 100 x 100, while x * y in red wraps there.
    return FilledPicture(host(), {width, height, 32, topDown}, [](int32_t x, int32_t y) {
      return Bgr(uint8_t(x * y), uint8_t(2 * y), uint8_t(2 * x), uint8_t(x + 3 * y));
    });
  }
  PictureView View(const ObjectRef& picture) { return *PictureView::Of(host(), picture.get()); }
};

TEST_F(Distortion, RegistersSurfaceWaveThenTwirl) {
  const std::vector<std::string> methods = {
      "PluginRegisterMethod SurfaceWave(src as Picture,waves as Double,mask as Picture,progress "
      "as IProgressHandler) as Picture",
      "PluginRegisterMethod Twirl(src as Picture,angle as Double,mask as Picture,progress as "
      "IProgressHandler) as Picture",
  };
  Load({.version = 5.5});
  EXPECT_EQ(Registrations(host()), methods);
  Load({.version = 4.0});
  // The two methods plus the progress interface, which has to come first because both signatures
  // name it. The exact list for 5.5 above has no such entry.
  ASSERT_EQ(Registrations(host()).size(), 3u);
  EXPECT_EQ(Registrations(host())[0], "PluginRegisterInterface IProgressHandler");
  Load({.version = 3.9});
  EXPECT_TRUE(Registrations(host()).empty());
}

TEST_F(Distortion, TwirlByNothingCopiesASquarePictureWithAllFourBytes) {
  ObjectRef src = Ramps(40, 40);
  const Value out = Twirl(src, 0);
  PictureView view = ViewOf(host(), out);
  EXPECT_EQ(Colours(view), Colours(View(src)));
  EXPECT_EQ(FourthBytes(view), FourthBytes(View(src)));
}

TEST_F(Distortion, CornersOutsideTheEllipseAreCopied) {
  // On 30 x 30 the ellipse has radius 15 and the corner (0, 0) lies 21.2 from the centre, so no
  // angle, however large, may move it.
  for (double angle : {37.0, -200.0, 1e6}) {
    for (auto [w, h] : {std::pair{30, 30}, std::pair{40, 16}, std::pair{9, 31}}) {
      ObjectRef src = Ramps(w, h);
      const Value out = Twirl(src, angle);
      PictureView view = ViewOf(host(), out);
      for (auto [x, y] :
           {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
        EXPECT_EQ(view.Pixel(x, y), View(src).Pixel(x, y))
            << w << " x " << h << " by " << angle << " at " << x << "," << y;
    }
  }
}

TEST_F(Distortion, TheCentreOfAnEvenPictureKeepsItsColour) {
  ObjectRef src = Ramps(100, 100);
  // Pixel (50, 50) is the exact centre of 100 x 100: its offset is zero, so turning it changes
  // nothing, and its wave phase is zero, so the sine displaces it by nothing.
  const uint32_t centre = View(src).Pixel(50, 50);
  for (double angle : {90.0, -33.3, 720.0}) {
    const Value out = Twirl(src, angle);
    EXPECT_EQ(ViewOf(host(), out).Pixel(50, 50), centre) << angle;
  }
  for (double waves : {0.5, 2.0, 7.25}) {
    const Value out = Wave(src, waves);
    EXPECT_EQ(ColourAt(ViewOf(host(), out), 50, 50), centre & 0xFFFFFF) << waves;
  }
}

TEST_F(Distortion, TwirlStretchesTheShorterAxisOfTheEllipse) {
  // 200 x 100: centre (100, 50), rows scaled by 2, radius 100. Blue and green
  // ramps interpolate to trunc(2 sx) ... so a pixel shows its source point.
  ObjectRef src = FilledPicture(host(), {200, 100, 32}, [](int32_t x, int32_t y) {
    // Blue is the column itself here, because twice 199 would wrap at 256.
    return Bgr(0, uint8_t(2 * y), uint8_t(x), 0);
  });
  // The turn fades with the squared distance left to the rim. For (100, 40) the scaled distance is
  // 20 of 100, so the angle is 90 * 0.64 = 57.6 degrees. Turning (0, -20) gives (16.89, -10.72),
  // and the row offset is halved again to -5.36. Blue is then trunc(116.89) = 116 and green
  // trunc(2 * 44.64) = 89.
  const Value out = Twirl(src, 90);
  PictureView view = ViewOf(host(), out);
  EXPECT_EQ(view.Pixel(100, 0), View(src).Pixel(100, 0)) << "on the ellipse: copied";
  // (100, 40): offset (0, -20) after scaling, turned by 90 * 0.8^2 degrees
  // to the source point (116.89, 44.64).
  EXPECT_EQ(view.Pixel(100, 40), Bgr(0, 89, 116, 0));
}

TEST_F(Distortion, TwirlDarkensPointsInTheLastColumnAndRow) {
  // 4 x 4 of one colour turned by 180 degrees: (3, 1) takes its colour from
  // (3.23, 1.30) and (3, 3) from (2.70, 3.23); the missing neighbours count 0.
  ObjectRef src = SolidPicture(host(), {4, 4, 32}, Grey(200, 200));
  const Value out = Twirl(src, 180);
  PictureView view = ViewOf(host(), out);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      // At 3.23 a weight of 0.23 falls on column or row 4, which does not exist and adds 0. What
      // remains is 0.77 * 200 = 153.9, truncated to 153. Other points inside the circle have all
      // their neighbours.
      const bool darkened = x == 3 && (y == 1 || y == 3);
      EXPECT_EQ(view.Pixel(x, y), darkened ? Grey(153, 153) : Grey(200, 200)) << x << "," << y;
    }
}

// Since the source ramps are twice the coordinates, the even mix of two pixels is the sum of their
// coordinates: columns 50 and 56 hold 100 and 112, whose mean is 106 = 50 + 56.
struct RippleCase {
  int32_t x, y;  // the pixel
  int32_t X, Y;  // the displaced pixel it is mixed with
};

TEST_F(Distortion, SurfaceWaveDisplacesBySineOfTheDistance) {
  // waves 2 on 100 x 100: half diagonal 70.711, 10.182 degrees of phase per
  // pixel, amplitude 35.355 pixels. Straight below the centre the direction
  // is 0 degrees (the column offset is atan2's first argument): pixels move
  // along the row; to the right it is 90 degrees: they move along the column.
  const RippleCase cases[] = {
      {50, 51, 56, 51},  // phase 10 degrees: 35.355 sin 10 = 6.14
      {50, 53, 67, 53},  // 30: 17.68
      {50, 59, 85, 59},  // 91: 35.35
      {50, 62, 79, 62},  // 122: 29.98
      {50, 70, 36, 70},  // 203: -13.81
      {50, 80, 21, 80},  // 305: -28.96
      {53, 50, 53, 67}, {59, 50, 59, 85},
      {70, 50, 70, 36}, {50, 47, 32, 47},  // 180 degrees: back along the row
      {50, 41, 14, 41},
  };
  ObjectRef src = FilledPicture(host(), {100, 100, 32}, [](int32_t x, int32_t y) {
    return Bgr(0, uint8_t(2 * y), uint8_t(2 * x), 0x3C);
  });
  const Value out = Wave(src, 2);
  PictureView view = ViewOf(host(), out);
  for (const auto& c : cases)
    EXPECT_EQ(view.Pixel(c.x, c.y),
              Bgr(0, uint8_t(c.y + c.Y), uint8_t(c.x + c.X), kUntouchedFourth))
        << c.x << "," << c.y;
}

TEST_F(Distortion, SurfaceWaveCopiesWhereTheDisplacedPointLeavesThePicture) {
  // waves 0.25: an amplitude of 4 half diagonals throws most points out.
  ObjectRef src = Ramps(20, 20);
  const Value out = Wave(src, 0.25);
  PictureView view = ViewOf(host(), out);
  int copied = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) copied += ColourAt(view, x, y) == ColourAt(View(src), x, y);
  // The half diagonal is 14.14, so the amplitude is 56.6 pixels on a picture 20 wide. More than
  // half of the 400 pixels must keep their colour.
  EXPECT_GT(copied, 200);
  // Even the copied pixels take only their colour from the source.
  EXPECT_EQ(FourthBytes(view), std::vector<uint8_t>(400, kUntouchedFourth));
}

TEST_F(Distortion, MasksChooseThePixelsAndAClearBitCopies) {
  ObjectRef src = Ramps(24, 18);
  ObjectRef clear = MakePicture(host(), {24, 18, 1});
  // Larger than the 24 x 18 source, which is allowed; the mask's first 12 columns are set.
  ObjectRef left = MaskPicture(host(), 30, 20, [](int32_t x, int32_t) { return x < 12; });
  {
    const Value out = Twirl(src, 120, Value(clear));
    EXPECT_EQ(Colours(ViewOf(host(), out)), Colours(View(src)));
    EXPECT_EQ(FourthBytes(ViewOf(host(), out)), FourthBytes(View(src)));
  }
  {
    const Value out = Wave(src, 1.5, Value(clear));
    EXPECT_EQ(Colours(ViewOf(host(), out)), Colours(View(src)));
  }
  const Value twirled = Twirl(src, 120), twirledLeft = Twirl(src, 120, Value(left));
  const Value rippled = Wave(src, 1.5), rippledLeft = Wave(src, 1.5, Value(left));
  const PictureView in = View(src);
  const PictureView t = ViewOf(host(), twirled), tl = ViewOf(host(), twirledLeft);
  const PictureView r = ViewOf(host(), rippled), rl = ViewOf(host(), rippledLeft);
  // Without these two checks an effect that merely copied its source would pass the comparisons
  // below.
  EXPECT_NE(Colours(t), Colours(in));
  EXPECT_NE(Colours(r), Colours(in));
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      EXPECT_EQ(tl.Pixel(x, y), x < 12 ? t.Pixel(x, y) : in.Pixel(x, y)) << x << "," << y;
      EXPECT_EQ(ColourAt(rl, x, y), x < 12 ? ColourAt(r, x, y) : ColourAt(in, x, y))
          << x << "," << y;
    }
}

TEST_F(Distortion, AnUnusableMaskLeavesTheResultUntouched) {
  ObjectRef src = Ramps(10, 45);
  // Each shape breaks one condition for a 10 x 45 source: a column short, a row short, a depth of
  // 24, or storage as a DIB section.
  const PictureShape unusable[] = {
      {9, 45, 1}, {10, 44, 1}, {10, 45, 24}, {10, 45, 1, false, PixelStorage::kDibSection}};
  std::vector<ObjectRef> masks = {MaskWithEmptyRows(host(), 10, 45)};
  for (const auto& shape : unusable) masks.push_back(MakePicture(host(), shape));
  for (const ObjectRef& mask : masks) {
    for (const char* method : {"Twirl", "SurfaceWave"}) {
      ProgressRecorder recorder(host());
      const Value out =
          host().Call(method, {Value(src), Value(2.0), Value(mask), recorder.value()});
      // An unusable mask is not refused like a bad argument: the call still gives a new picture,
      // but with no pixel drawn.
      ASSERT_FALSE(out.IsNil()) << method;
      PictureView view = ViewOf(host(), out);
      EXPECT_EQ(Colours(view), std::vector<uint32_t>(450, 0)) << method;
      EXPECT_EQ(FourthBytes(view), std::vector<uint8_t>(450, kUntouchedFourth)) << method;
      EXPECT_EQ(recorder.log(), (ProgressLog{{45, 45}})) << method << ": no row reports";
    }
  }
}

TEST_F(Distortion, ReportsProgressEvery20Rows) {
  for (const char* method : {"Twirl", "SurfaceWave"}) {
    ProgressRecorder recorder(host());
    EXPECT_FALSE(
        host()
            .Call(method, {Value(Ramps(7, 45)), Value(3.0), Value(Nil{}), recorder.value()})
            .IsNil());
    // With 45 rows the reports fall at rows 0, 20 and 40, and the closing one gives the full
    // height.
    EXPECT_EQ(recorder.log(), (ProgressLog{{0, 45}, {20, 45}, {40, 45}, {45, 45}})) << method;
  }
}

TEST_F(Distortion, RefusedArgumentsGiveNilBeforeAnythingIsLocked) {
  ObjectRef src = Ramps(8, 8);
  // Making the source may itself have called host routines; clearing the events lets the check
  // below count only the refused calls.
  host().ClearEvents();
  for (double waves : {0.0, -1.0, -kInfinity, kInfinity, std::nan("")})
    EXPECT_TRUE(Wave(src, waves).IsNil()) << waves;
  // 1e308 is finite, but multiplied by pi it exceeds the largest double, about 1.8e308.
  for (double angle : {kInfinity, -kInfinity, std::nan(""), 1e308})
    EXPECT_TRUE(Twirl(src, angle).IsNil()) << angle << ": no finite number of radians";
  EXPECT_TRUE(Wave(ObjectRef(), 2).IsNil());
  EXPECT_TRUE(Twirl(ObjectRef(), 2).IsNil());
  EXPECT_TRUE(host().CalledRoutines().empty());
  // These refusals come after the check on routines because they concern values derived from the
  // picture's size: a half diagonal of 5.66 divided by 1e-320 overflows.
  EXPECT_TRUE(Wave(src, 1e-320).IsNil()) << "an amplitude beyond any double";
  EXPECT_TRUE(Wave(src, 1e306).IsNil()) << "a phase step beyond any double";
  EXPECT_FALSE(Wave(src, 1e6).IsNil()) << "phases beyond the int range still index the table";
}

TEST_F(Distortion, OnlyPacked32BitPicturesAreAccepted) {
  const PictureShape refused[] = {{8, 8, 24},
                                  {8, 8, 8},
                                  {8, 8, 1},
                                  {8, 8, 32, false, PixelStorage::kDibSection},
                                  {8, 8, 32, false, PixelStorage::kUnreachable}};
  for (const auto& shape : refused) {
    ObjectRef src = MakePicture(host(), shape);
    EXPECT_TRUE(Twirl(src, 45).IsNil()) << shape.depth;
    EXPECT_TRUE(Wave(src, 2).IsNil()) << shape.depth;
  }
  ObjectRef topDown = Ramps(8, 6, true);
  const Value out = Twirl(topDown, 0);
  // Compared in screen order, because equal storage rows alone would not reveal a result shown
  // upside down.
  EXPECT_EQ(ScreenPixels(ViewOf(host(), out)), ScreenPixels(View(topDown)))
      << "a copy of a top-down picture shows like it";
}

struct RowOrderCase {
  const char* what;
  std::function<Value(const ObjectRef&)> run;
};

// Both effects work in the source's storage rows (masks pair with them), so a
// top-down and a bottom-up source with the same memory rows give the same
// rows of result; each result shows them the way its source does, so the
// two results show upside down to each other exactly as the sources do.
TEST_F(Distortion, ResultsShowTheWayTheirSourcesDo) {
  const int32_t w = 12, h = 9;
  // Two rows taller than the source, and x > y differs from its own upside-down image, so pairing
  // mask rows from the wrong end would change the result.
  ObjectRef mask = MaskPicture(host(), w, h + 2, [](int32_t x, int32_t y) { return x > y; });
  const RowOrderCase cases[] = {
      {"Twirl", [&](const ObjectRef& s) { return Twirl(s, 75); }},
      {"Twirl through a mask", [&](const ObjectRef& s) { return Twirl(s, 75, Value(mask)); }},
      {"SurfaceWave", [&](const ObjectRef& s) { return Wave(s, 1.5); }},
      {"SurfaceWave through a mask", [&](const ObjectRef& s) { return Wave(s, 1.5, Value(mask)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectRef top = Ramps(w, h, true), bottom = Ramps(w, h, false);
    const Value fromTop = c.run(top), fromBottom = c.run(bottom);
    const PictureView a = ViewOf(host(), fromTop), b = ViewOf(host(), fromBottom);
    bool symmetric = true;
    for (int32_t y = 0; y < h; ++y) {
      // With 9 rows, screen row 0 of one result must equal screen row 8 of the other.
      EXPECT_EQ(ShownRow(a, y), ShownRow(b, h - 1 - y)) << "screen row " << y;
      // Stays true only if the whole result mirrors itself top to bottom; such a result would look
      // the same flipped, and the comparison above would prove nothing.
      symmetric = symmetric && ShownRow(a, y) == ShownRow(a, h - 1 - y);
    }
    EXPECT_FALSE(symmetric) << "this case cannot show a flipped result";
  }
}

}  // namespace
}  // namespace zelktest
