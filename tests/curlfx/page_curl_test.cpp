// PageCurl called through the host, as host code calls it.
#include <array>
#include <functional>
#include <utility>

#include "curl_test.h"

namespace zelktest {
namespace {

// With corner 1 (the top right) in vertical mode, the local point (u, v) of
// a 100 x 100 curl shows at column u, screen row v, for both row orders (a
// top-down source stores it in row v, a bottom-up one in row 99 - v).
constexpr int32_t kLocalCorner = 1;
constexpr uint32_t kSource = 0xC8C8C8C8;  // every byte 200

struct SamplePoint {
  int32_t u, v;
  uint32_t expected;
  const char* why;
};

TEST_F(CurlTest, SamplePointsWithDefaultSettings) {
  const SamplePoint points[] = {
      {75, 70, Bytes4(173), "flap: shaded to 139, then painted"},
      {37, 15, Bytes4(101), "in the curl circle: shaded only"},
      {95, 5, Bytes4(255), "uncovered: the default background colour"},
      {60, 70, kSource, "untouched page"},
  };
  // Every host version: both finishing variants and both geometry offsets.
  for (double version : {4.5, 5.2, 2007.04}) {
    Start({.version = version});
    for (bool topDown : {true, false}) {
      ObjectRef src = Solid(100, 100, kSource, topDown);
      for (bool withParams : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "version " << version << (topDown ? ", top-down" : ", bottom-up")
                     << (withParams ? ", params" : ""));
        Value params = withParams ? Value(Params()) : Value(Nil{});
        Value result = Curl(src, kLocalCorner, params);
        ASSERT_FALSE(result.IsNil());
        const PictureView view = ViewOf(host(), result);
        EXPECT_EQ(view.width(), 100);
        EXPECT_EQ(view.height(), 100);
        EXPECT_EQ(view.depth(), 32);
        for (const auto& p : points) EXPECT_EQ(Shown(result, p.u, p.v), p.expected) << p.why;
      }
    }
  }
}

// A setting changed from the defaults and what it does at one sample point.
struct SettingCase {
  const char* name;
  std::function<void(Host&, const ObjectRef&)> set;
  double opacity;
  int32_t u, v;
  uint32_t expected;
};

TEST_F(CurlTest, SettingsChangeTheSamplePoints) {
  auto set = [](const char* property, Value value) {
    return [=](Host& host, const ObjectRef& params) { host.Set(params, property, value); };
  };
  auto none = [](Host&, const ObjectRef&) {};
  const SettingCase cases[] = {
      {"opacity 0 leaves the shaded page", none, 0.0, 75, 70, Bytes4(139)},
      {"an unvalidated opacity wraps in the low 8 bits", none, 3.0, 75, 70, Bytes4(25)},
      {"products beyond the 32-bit range give 0", none, 1e10, 75, 70, Bytes4(0)},
      {"a negative opacity too", none, -1e10, 75, 70, Bytes4(0)},
      {"original background shows the source", set("UseOriginalBackground", Value(true)), 0.75, 95,
       5, kSource},
      {"original background still paints the flap", set("UseOriginalBackground", Value(true)), 0.75,
       75, 70, Bytes4(173)},
      {"back colour (fourth byte 0)", set("BackColor", Value(int32_t(0xFF8000))), 0.75, 95, 5,
       Bgr(255, 128, 0, 0)},
      {"curl colour at full opacity", set("CurlColor", Value(int32_t(0xFF8000))), 1.0, 75, 70,
       Bgr(186, 93, 0, 0)},
      {"automatic shading ignores the lightness", set("CurlBackShadingLightness", Value(1.0)), 0.75,
       37, 15, Bytes4(101)},
  };
  ObjectRef src = Solid(100, 100, kSource);
  for (const auto& c : cases) {
    ObjectRef params = Params(c.opacity);
    c.set(host(), params);
    Value result = Curl(src, kLocalCorner, Value(params));
    EXPECT_EQ(Shown(result, c.u, c.v), c.expected) << c.name;
  }
}

TEST_F(CurlTest, LightnessBoundsTheShadingWhenAutomaticShadingIsOff) {
  // (37, 15) is shaded only: 200 times 1 - gamma / bound, gamma = 0.1476.
  const std::pair<double, uint8_t> cases[] = {
      {7.0, 170},  // stored as 1
      {1.0, 170},  {0.5, 140},
      {0.25, 101},  // below gamma0: gamma0 bounds it, as with automatic shading
      {-0.5, 101},  // stored as 0
  };
  ObjectRef src = Solid(100, 100, kSource);
  for (auto [lightness, expected] : cases) {
    ObjectRef params = Params();
    host().Set(params, "AutomaticCurlBackShading", Value(false));
    host().Set(params, "CurlBackShadingLightness", Value(lightness));
    Value result = Curl(src, kLocalCorner, Value(params));
    EXPECT_EQ(Shown(result, 37, 15), Bytes4(expected)) << "lightness " << lightness;
  }
}

// Probe points measured from the displayed lifted corner: i columns in from
// its vertical edge, j rows in from its horizontal edge.
struct Probe {
  int32_t i, j;
  const char* where;
};

TEST_F(CurlTest, EveryCornerInBothModesAndStorageOrders) {
  constexpr uint32_t kBack = 0x0000FF;  // blue
  const Probe lifted = {1, 1, "next to the lifted corner"};
  const Probe opposite = {96, 96, "at the opposite corner"};
  const Probe alongVertical = {1, 75, "along the vertical edge towards the apex"};
  const Probe alongHorizontal = {75, 1, "along the horizontal edge"};
  // cornerNumber -> displayed corner; out-of-range numbers lift the top left.
  const std::pair<int32_t, int32_t> corners[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}};
  for (bool topDown : {true, false}) {
    ObjectRef src = Solid(100, 100, kSource, topDown);
    for (bool horizontal : {false, true}) {
      ObjectRef params = Params(0.75, horizontal);
      host().Set(params, "BackColor", Value(int32_t(kBack)));
      for (auto [cornerNumber, displayed] : corners) {
        SCOPED_TRACE(testing::Message() << (topDown ? "top-down" : "bottom-up") << ", "
                                        << (horizontal ? "horizontal" : "vertical")
                                        << ", cornerNumber " << cornerNumber);
        Value result = Curl(src, cornerNumber, Value(params));
        ASSERT_FALSE(result.IsNil());
        const bool right = displayed == 1 || displayed == 3;
        const bool bottom = displayed == 2 || displayed == 3;
        auto shown = [&](const Probe& p) {
          return Shown(result, right ? 99 - p.i : p.i, bottom ? 99 - p.j : p.j);
        };
        EXPECT_EQ(shown(lifted), kBack) << lifted.where;
        EXPECT_EQ(shown(opposite), kSource) << opposite.where;
        // Vertical mode rolls towards the apex on the same vertical edge,
        // horizontal mode towards the one on the same horizontal edge.
        EXPECT_EQ(shown(alongVertical) == kBack, !horizontal) << alongVertical.where;
        EXPECT_EQ(shown(alongHorizontal) == kBack, horizontal) << alongHorizontal.where;
      }
    }
  }
}

// Settings under which a top-down and a bottom-up source showing the same
// picture must give results that show the same.
struct OrderCase {
  const char* name;
  std::array<int32_t, 4> rect;  // all zero: no selection
  int background;               // 0 none, 1 top-down, 2 bottom-up picture
  bool useOriginalBackground;
};

TEST_F(CurlTest, BothStorageOrdersCurlTheSameDisplayedPicture) {
  const OrderCase cases[] = {
      {"the whole picture", {}, 0, false},
      {"a selection inside", {15, 10, 75, 60}, 0, false},
      {"a selection touching the bottom", {0, 30, 100, 80}, 0, false},
      {"a selection too small to fold", {10, 10, 12, 12}, 0, false},
      {"a top-down background picture", {}, 1, false},
      {"a bottom-up background picture", {}, 2, false},
      {"a background picture behind a selection", {15, 10, 75, 60}, 2, false},
      {"the original background", {}, 0, true},
  };
  auto content = [](int32_t x, int32_t y) {
    return Bgr(uint8_t(x * 2), uint8_t(y * 2), uint8_t(x + y), uint8_t(255 - y));
  };
  auto backdrop = [](int32_t x, int32_t y) { return Bgr(uint8_t(y * 3), 40, uint8_t(x), 7); };
  ObjectRef topDown = ScreenFilledPicture(host(), {100, 80, 32, true}, content);
  ObjectRef bottomUp = ScreenFilledPicture(host(), {100, 80, 32, false}, content);
  const ObjectRef backgrounds[] = {ObjectRef(),
                                   ScreenFilledPicture(host(), {100, 80, 32, true}, backdrop),
                                   ScreenFilledPicture(host(), {100, 80, 32, false}, backdrop)};
  for (const auto& c : cases) {
    for (bool horizontal : {false, true}) {
      const bool selected = c.rect != std::array<int32_t, 4>{};
      const Value selection =
          selected ? Value(NewRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3])) : Value(Nil{});
      ObjectRef params = Params(0.75, horizontal, selection);
      host().Set(params, "BackColor", Value(int32_t(0x123456)));
      if (c.background != 0)
        host().Set(params, "BackgroundPicture", Value(backgrounds[c.background]));
      host().Set(params, "UseOriginalBackground", Value(c.useOriginalBackground));
      for (int32_t corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(testing::Message() << c.name << ", corner " << corner
                                        << (horizontal ? ", horizontal" : ", vertical"));
        Value a = Curl(topDown, corner, Value(params));
        Value b = Curl(bottomUp, corner, Value(params));
        ASSERT_FALSE(a.IsNil() || b.IsNil());
        EXPECT_EQ(DifferingRows(a, b), 0);
      }
    }
  }
}

TEST_F(CurlTest, VerticalCornerThreeOfATopDownPictureMapsLocalRowsUpwards) {
  // Local (u, v) is column u and storage row 99 - v, which a top-down source
  // shows as screen row 99 - v: the uncovered point (95, 5) and the flap
  // point (75, 70) move accordingly.
  ObjectRef src = Solid(100, 100, kSource);
  Value result = Curl(src, 3);
  EXPECT_EQ(Shown(result, 95, 94), Bytes4(255));
  EXPECT_EQ(Shown(result, 75, 29), Bytes4(173));
  EXPECT_EQ(Shown(result, 60, 29), kSource);
}

// A background picture and whether the curl shows it at the uncovered
// local point (95, 5), shown at column 95, screen row 5 for both row orders.
struct BackgroundCase {
  const char* name;
  bool sourceTopDown;
  PictureShape shape;
  bool used;
  int32_t backgroundRow;  // the memory row of the background read there
};

TEST_F(CurlTest, BackgroundPictureIsUsedOnlyWhenItFits) {
  // The point is source storage row 5 (top-down) or 94 (bottom-up). A
  // background stored like the source is read at that row; one stored the
  // other way from its other end, so that it shows the right way up.
  const BackgroundCase cases[] = {
      {"same size", true, {100, 100, 32, true}, true, 5},
      {"larger", true, {120, 110, 32, true}, true, 5},
      {"larger, both bottom-up", false, {120, 110, 32, false}, true, 94},
      {"same size, other row order", true, {100, 100, 32, false}, true, 94},
      {"larger, other row order", true, {120, 110, 32, false}, true, 104},
      {"larger, top-down behind a bottom-up source", false, {120, 110, 32, true}, true, 15},
      {"one column too narrow", true, {99, 100, 32, true}, false, 0},
      {"one row too short", true, {100, 99, 32, true}, false, 0},
      {"24-bit", true, {100, 100, 24, true}, false, 0},
      {"a DIB section (no packed pixels)",
       true,
       {100, 100, 32, true, PixelStorage::kDibSection},
       false,
       0},
  };
  for (const auto& c : cases) {
    ObjectRef src = Solid(100, 100, kSource, c.sourceTopDown);
    ObjectRef background = FilledPicture(
        host(), c.shape, [](int32_t x, int32_t y) { return Bgr(uint8_t(x), uint8_t(y), 7, 9); });
    ObjectRef params = Params();
    host().Set(params, "BackgroundPicture", Value(background));
    Value result = Curl(src, kLocalCorner, Value(params));
    const uint32_t expected = c.used ? Bgr(95, uint8_t(c.backgroundRow), 7, 9) : Bytes4(255);
    EXPECT_EQ(Shown(result, 95, 5), expected) << c.name;
    EXPECT_EQ(Shown(result, 60, 70), kSource) << c.name;
    EXPECT_EQ(DescriptionLocks(host(), background.get()), 0) << c.name;
  }
}

TEST_F(CurlTest, SelectionInsideThePictureLeavesTheRestAsTheSourceHas) {
  // A 60 x 40 selection at columns 20 to 79 and shown rows 10 to 49, read at
  // both geometry offsets and for both storage orders.
  auto content = [](int32_t x, int32_t y) { return Bgr(uint8_t(x), uint8_t(y), 50, 60); };
  for (double version : {5.2, 2007.04}) {
    Start({.version = version});
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "version " << version << (topDown ? ", top-down" : ", bottom-up"));
      ObjectRef src = FilledPicture(host(), {100, 100, 32, topDown}, [&](int32_t x, int32_t row) {
        return content(x, topDown ? row : 99 - row);
      });
      ObjectRef params = Params(0.75, false, Value(NewRect(20, 10, 80, 50)));
      host().Set(params, "BackColor", Value(int32_t(0x0000FF)));
      Value result = Curl(src, 1, Value(params));  // lifts the top right of the selection
      int32_t changedOutside = 0;
      for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) {
          const bool inside = x >= 20 && x < 80 && y >= 10 && y < 50;
          if (!inside) changedOutside += Shown(result, x, y) != content(x, y);
        }
      EXPECT_EQ(changedOutside, 0);
      // Local (u, v) is column 20 + u, shown row 10 + v.
      EXPECT_EQ(Shown(result, 79, 10), 0x0000FFu) << "the lifted corner is uncovered";
      EXPECT_EQ(Shown(result, 25, 45), content(25, 45)) << "untouched page in the selection";
      EXPECT_NE(Shown(result, 20 + 40, 10 + 20), content(60, 30)) << "local (40, 20): the flap";
    }
  }
}

TEST_F(CurlTest, SelectionIsClampedToThePicture) {
  ObjectRef src = FilledPicture(host(), {50, 40, 32, true}, [](int32_t x, int32_t y) {
    return Bgr(uint8_t(x * 5), uint8_t(y * 6), 1, 2);
  });
  Value whole = Curl(src, 0, Value(Params()));
  // Edges outside the picture become the picture's own edges.
  Value clamped = Curl(src, 0, Value(Params(0.75, false, Value(NewRect(-5, -1, 51, 41)))));
  EXPECT_EQ(DifferingRows(whole, clamped), 0);
}

// Selections or pictures that give nothing to fold: the result is the source.
struct NoFoldCase {
  const char* name;
  int32_t width, height;
  std::array<int32_t, 4> rect;  // all zero: no selection
};

TEST_F(CurlTest, NothingToFoldGivesACopyOfTheSource) {
  const NoFoldCase cases[] = {
      {"right before left", 100, 100, {50, 0, 40, 100}},
      {"bottom before top", 100, 100, {0, 60, 100, 50}},
      {"a 2 x 2 selection", 100, 100, {10, 10, 12, 12}},
      {"a 2 x 2 picture", 2, 2, {0, 0, 0, 0}},
      {"a 1 x 30 picture", 1, 30, {0, 0, 0, 0}},
  };
  auto content = [](int32_t x, int32_t y) { return Bgr(uint8_t(x), uint8_t(y), 3, 4); };
  for (const auto& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (topDown ? ", top-down" : ", bottom-up"));
      ObjectRef src = ScreenFilledPicture(host(), {c.width, c.height, 32, topDown}, content);
      const bool selected = c.rect != std::array<int32_t, 4>{};
      Value params = selected
                         ? Value(Params(0.75, false,
                                        Value(NewRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3]))))
                         : Value(Nil{});
      Value result = Curl(src, 0, params);
      ASSERT_FALSE(result.IsNil());
      EXPECT_EQ(ViewOf(host(), result).width(), c.width);
      int32_t differing = 0;
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) differing += Shown(result, x, y) != content(x, y);
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST_F(CurlTest, ProgressRunsOverThreePassesOfRows) {
  ProgressLog expected;
  for (int32_t value = 20; value <= 300; value += 20) expected.emplace_back(value, 300);
  expected.emplace_back(300, 300);
  // Under the rebuild variant the last report comes after the host built the picture.
  for (double version : {4.5, 2007.04}) {
    Start({.version = version});
    ProgressRecorder handler(host());
    ObjectRef picture = Solid(100, 100, kSource);
    Value result = Curl(picture, 0, Value(Params(0.75, false, Value(Nil{}), handler.value())));
    EXPECT_EQ(handler.log(), expected) << "version " << version;
  }
  // A horizontal 100 x 60 curl runs over L = 100 columns: total 300 again.
  ProgressRecorder handler(host());
  ObjectRef wide = Solid(100, 60, kSource);
  Value result = Curl(wide, 0, Value(Params(0.75, true, Value(Nil{}), handler.value())));
  EXPECT_EQ(handler.log(), expected);
}

TEST_F(CurlTest, RefusedSourcesGiveNil) {
  EXPECT_TRUE(Curl(ObjectRef(), 0).IsNil()) << "nil source";
  ObjectRef deep24 = SolidPicture(host(), {20, 20, 24, true}, 0x101010);
  EXPECT_TRUE(Curl(deep24, 0).IsNil()) << "24-bit source";
  ObjectRef section = SolidPicture(host(), {20, 20, 32, true, PixelStorage::kDibSection}, 0);
  EXPECT_TRUE(Curl(section, 0).IsNil()) << "DIB section: no packed pixels";
  ObjectRef unreachable = MakePicture(host(), {20, 20, 32, true, PixelStorage::kUnreachable});
  EXPECT_TRUE(Curl(unreachable, 0).IsNil()) << "no pixels at all";
}

// A host whose newPicture makes one row fewer than asked.
void* ShortNewPicture(int32_t width, int32_t height, int32_t depth) {
  return MakePicture(Host::Current(), {width, height - 1, depth}).Release();
}

TEST_F(CurlTest, AResultOfAnotherSizeIsRefused) {
  // Offered before the plugin first looks the routine up.
  host().OfferRoutine("newPicture", reinterpret_cast<void*>(&ShortNewPicture));
  ObjectRef src = Solid(20, 20, kSource);
  EXPECT_TRUE(Curl(src, 0, Value(Params(0.75, false, Value(NewRect(0, 0, 20, 20))))).IsNil());
}

TEST_F(CurlTest, TheSourceIsNeverChanged) {
  ObjectRef src = FilledPicture(host(), {40, 30, 32, false}, [](int32_t x, int32_t y) {
    return Bgr(uint8_t(x), uint8_t(y), 9, 8);
  });
  for (int32_t corner = 0; corner < 4; ++corner) Curl(src, corner);
  const PictureView view = ViewOf(host(), Value(src));
  int32_t changed = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      changed += view.Pixel(x, y) != Bgr(uint8_t(x), uint8_t(y), 9, 8);
  EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace zelktest

namespace zelktest {
namespace {

TEST_F(CurlTest, OneHostServesGeometryCurlAndTone) {
  // Points and a Rect from geomtypes, read in place by tonefx and curlfx.
  // The blend comes back bottom-up and shows its fill where the top-down
  // source has it, at the bottom right, below the selection (the top half).
  host().LoadPlugin(PluginPath("tonefx"));
  ObjectRef src = SolidPicture(host(), {100, 100, 32, true}, kSource);
  ObjectRef fill = SolidPicture(host(), {10, 10, 32, true}, Bytes4(0));
  Value blended = host().Call(
      "Blend", {Value(src), Value(fill), Value(1.0), Value(Nil{}),
                Value(host().New("Point", {Value(90), Value(90)})), Value(Nil{}), Value(Nil{})});
  ASSERT_FALSE(ViewOf(host(), blended).topDown());
  ObjectRef params = Params(0.75, false, Value(NewRect(0, 0, 100, 50)));
  Value curled = Curl(blended.AsObject(), 1, Value(params));
  EXPECT_EQ(Shown(curled, 95, 95) & 0xFFFFFFu, 0u) << "the fill, below the selection";
  EXPECT_EQ(Shown(curled, 95, 85), kSource) << "outside the fill and the selection";
  // Local (95, 5) of the selection's top-right corner: column 95, screen row 5.
  EXPECT_EQ(Shown(curled, 95, 5), Bytes4(255)) << "uncovered corner of the selection";
  EXPECT_TRUE(host().Problems().empty()) << Lines(host().Problems());
}

}  // namespace
}  // namespace zelktest
