// StretchHorizontal, StretchVertical and BilinearScale, and what scalefx
// registers, called through their declarations.
#include <optional>

#include "effect_pictures.h"

namespace zelktest {
namespace {

using Levels = std::vector<int32_t>;

// Each test starts with the plugin loaded into a default host. A test that needs another host
// version or a replaced host routine starts the host again and reloads the plugin, as the
// registration and newPicture tests do.
class Scaling : public HostTest {
 protected:
  void SetUp() override { Load({}); }
  void Load(HostOptions options) { StartHost(options).LoadPlugin(PluginPath("scalefx")); }

  // The wrappers pass arguments in the order of the registered signatures. Nil is the default for
  // progress, so a test that ignores progress also covers calls without a handler.
  Value StretchH(const ObjectRef& src, int32_t width, Value progress = Nil{}) {
    return host().Call("StretchHorizontal", {Value(src), Value(width), progress});
  }
  Value StretchV(const ObjectRef& src, int32_t height, Value progress = Nil{}) {
    return host().Call("StretchVertical", {Value(src), Value(height), progress});
  }
  Value Scale(const ObjectRef& src, int32_t width, int32_t height, Value progress = Nil{}) {
    return host().Call("BilinearScale", {Value(src), Value(width), Value(height), progress});
  }

  // A picture of grey levels along one line, repeated over `across` lines.
  ObjectRef Line(const Levels& levels, bool alongRows, int32_t depth, int32_t across = 2) {
    const int32_t n = int32_t(levels.size());
    // The levels run along the axis under test and the other axis gets `across` identical lines,
    // so one table of cases serves both stretches. Four levels with alongRows make a 4 x 2
    // picture, without it a 2 x 4 one.
    PictureShape shape{alongRows ? n : across, alongRows ? across : n, depth};
    return FilledPicture(host(), shape, [&](int32_t x, int32_t y) {
      return Grey(uint8_t(levels[alongRows ? x : y]), 0x11);
    });
  }
  // A picture with a different colour in every pixel.
  ObjectRef Varied(int32_t width, int32_t height, int32_t depth = 32) {
    return FilledPicture(host(), {width, height, depth}, [](int32_t x, int32_t y) {
      // The casts wrap modulo 256, which is intended for large or negative values: at (5, 0) the
      // last channel is -5 and is stored as 251.
      return Bgr(uint8_t(x * 7 + y * 3), uint8_t(x * x + y), uint8_t(y * 11 - x));
    });
  }
};

// Whole lists are compared, so the order of registration and the exact signature text both count.
// A changed parameter name fails here too.
TEST_F(Scaling, RegistersItsMethodsInOrderAndTheInterfaceOnlyForOldHosts) {
  const std::vector<std::string> methods = {
      "PluginRegisterMethod MotionBlur(src as Picture,repetitions as Integer,angle as "
      "Double,distance as Integer,blurType as Integer,mask as Picture,progress as "
      "IProgressHandler) as Picture",
      "PluginRegisterMethod BilinearScale(src as Picture,dstWidth as Integer,dstHeight as "
      "Integer,progress as IProgressHandler) as Picture",
      "PluginRegisterMethod StretchHorizontal(src as Picture,dstWidth as Integer,progress as "
      "IProgressHandler) as Picture",
      "PluginRegisterMethod StretchVertical(src as Picture,dstHeight as Integer,progress as "
      "IProgressHandler) as Picture",
  };
  std::vector<std::string> withInterface = {"PluginRegisterInterface IProgressHandler"};
  withInterface.insert(withInterface.end(), methods.begin(), methods.end());

  // Version 4.5 gets the interface ahead of the methods, 5.5 the methods alone and 3.9 nothing.
  // The versions at which the behaviour changes lie somewhere between these and are not pinned
  // down here.
  Load({.version = 4.5});
  EXPECT_EQ(Registrations(host()), withInterface);
  Load({.version = 5.5});
  EXPECT_EQ(Registrations(host()), methods);
  Load({.version = 3.9});
  EXPECT_TRUE(Registrations(host()).empty());
  // Passing means that this loop has nothing to visit. If a method did reach the host, its text is
  // named in the failure.
  for (const auto& m : host().GlobalMethods()) ADD_FAILURE() << m.text;
}

// One line of grey levels, the length to stretch it to and the levels expected. For {100, 50, 0}
// to 2 the ratio is 1.5: the first pixel takes 100 and half of 50, 125 / 1.5 = 83.3, and the
// second the other half of 50 and the 0, 25 / 1.5 = 16.7. Both are truncated, to 83 and 16.
struct LineCase {
  Levels source;
  int32_t length;
  Levels expected;
};

// The area filter for shrinking (with its truncations and the ratio 1.5), an
// exact copy at the same length, and the bilinear pass that repeats the last
// pixel when enlarging.
const LineCase kLineCases[] = {
    {{10, 20, 30, 41}, 2, {15, 35}},
    {{100, 50, 0}, 2, {83, 16}},
    {{0, 100}, 4, {0, 50, 100, 100}},
    {{7, 200, 13, 255, 0}, 5, {7, 200, 13, 255, 0}},
    // Partly covered pixels are truncated: white averaged at ratio 7/3 loses one.
    {{255, 255, 255, 255, 255, 255, 255}, 3, {254, 254, 254}},
    {{9, 99}, 1, {54}},
    // Exactly half: each pair's sum halved and truncated.
    {{255, 254, 1, 0, 128, 129, 17, 17}, 4, {254, 0, 128, 17}},
};

TEST_F(Scaling, StretchesLinesAlongEitherAxisAtBothDepths) {
  for (int32_t depth : {24, 32}) {
    for (bool alongRows : {true, false}) {
      for (const auto& c : kLineCases) {
        SCOPED_TRACE(testing::Message() << depth << " bits, " << (alongRows ? "rows" : "columns")
                                        << ", to length " << c.length);
        ObjectRef src = Line(c.source, alongRows, depth);
        // The result is held in a named Value for as long as the view is used; a temporary would
        // end with the statement that creates the view.
        Value out = alongRows ? StretchH(src, c.length) : StretchV(src, c.length);
        ASSERT_FALSE(out.IsNil());
        PictureView view = ViewOf(host(), out);
        ASSERT_EQ(view.depth(), depth);
        // The sizes are asserted, not just expected, because the loops below index pixels by the
        // requested length and by two lines.
        ASSERT_EQ(alongRows ? view.width() : view.height(), c.length);
        ASSERT_EQ(alongRows ? view.height() : view.width(), 2) << "the other axis is kept";
        for (int32_t line = 0; line < 2; ++line)
          for (int32_t i = 0; i < c.length; ++i) {
            const uint32_t pixel = alongRows ? view.Pixel(i, line) : view.Pixel(line, i);
            // Only the three colour bytes come from the source. At 32 bits the fourth byte must be
            // the one a new picture has, even where the length is unchanged and the colours are
            // copied exactly.
            EXPECT_EQ(pixel & 0xFFFFFF, Grey(uint8_t(c.expected[size_t(i)]))) << "pixel " << i;
            if (depth == 32) {
              EXPECT_EQ(pixel >> 24, zelk::simhost::kNewPictureFourthByte);
            }
          }
      }
    }
  }
}

// Each channel truncates its own average. In the second pixel green is (70 + 59) / 2 = 64.5,
// stored as 64, whereas deriving it from the first channel's 35 would give 65.
TEST_F(Scaling, ChannelsAreAveragedSeparately) {
  ObjectRef src = FilledPicture(host(), {4, 1, 24}, [](int32_t x, int32_t) {
    const uint8_t levels[] = {10, 20, 30, 41};
    return Bgr(levels[x], uint8_t(100 - levels[x]), uint8_t(levels[x] * 2));
  });
  const Value viewPicture = StretchH(src, 2);
  PictureView view = ViewOf(host(), viewPicture);
  EXPECT_EQ(ColourAt(view, 0, 0), Bgr(15, 85, 30));
  EXPECT_EQ(ColourAt(view, 1, 0), Bgr(35, 64, 71));
}

struct ProgressCase {
  const char* what;
  int32_t width, height;
  const char* method;
  std::vector<int32_t> sizes;  // the target width and/or height
  ProgressLog expected;
};

TEST_F(Scaling, ProgressFollowsTheLinesOfEachPass) {
  const ProgressCase cases[] = {
      {"shrinking rows", 10, 45, "StretchHorizontal", {4}, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
      {"widening: result rows",
       10,
       45,
       "StretchHorizontal",
       {30},
       {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
      {"shrinking columns, then the source height",
       100,
       60,
       "StretchVertical",
       {30},
       {{0, 100}, {20, 100}, {40, 100}, {60, 100}, {80, 100}, {60, 60}}},
      {"heightening: result rows, then the source height",
       3,
       10,
       "StretchVertical",
       {45},
       {{0, 45}, {20, 45}, {40, 45}, {10, 10}}},
      {"scaling up: result rows",
       10,
       10,
       "BilinearScale",
       {5, 41},
       {{0, 41}, {20, 41}, {40, 41}, {41, 41}}},
      {"scaling down: only the vertical stretch reports",
       100,
       60,
       "BilinearScale",
       {50, 30},
       {{0, 50}, {20, 50}, {40, 50}, {60, 60}}},
      {"one row", 3, 1, "StretchHorizontal", {2}, {{0, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case keeps the reports of earlier cases out of the compared log.
    ProgressRecorder recorder(host());
    std::vector<Value> arguments = {Value(Varied(c.width, c.height))};
    // The sizes go between the source and the handler, so their order in a case must be that of
    // the method's parameters: width before height for BilinearScale.
    for (int32_t size : c.sizes) arguments.emplace_back(size);
    arguments.push_back(recorder.value());
    EXPECT_FALSE(host().Call(c.method, arguments).IsNil()) << c.what;
    EXPECT_EQ(recorder.log(), c.expected) << c.what;
  }
}

// The second comparison keeps the height at 100, so an unchanged side still counts as shrinking:
// the result must equal a horizontal stretch followed by a vertical one of equal length, which is
// a plain copy.
TEST_F(Scaling, ShrinkingBothWaysIsTheTwoStretchesInTurn) {
  for (int32_t depth : {24, 32}) {
    ObjectRef src = Varied(100, 100, depth);
    Value scaled = Scale(src, 50, 50);
    Value twoSteps = StretchV(StretchH(src, 50).AsObject(), 50);
    EXPECT_EQ(Colours(ViewOf(host(), scaled)), Colours(ViewOf(host(), twoSteps))) << depth;
    Value narrower = Scale(src, 37, 100);
    EXPECT_EQ(Colours(ViewOf(host(), narrower)),
              Colours(ViewOf(host(), StretchV(StretchH(src, 37).AsObject(), 100))));
  }
}

// One enlarged side is enough to select the bilinear pass, even though the height is halved here.
// The row ratio is 100 / 50 = 2, so result row y falls exactly on source row 2y and nothing is
// blended between rows.
TEST_F(Scaling, EnlargingEitherWayIsOneBilinearPass) {
  ObjectRef src = Varied(100, 100);
  // Rows are sampled at 0, 2, 4...: each result row is a row of the widened
  // picture, not an average of two.
  const Value scaledPicture = Scale(src, 150, 50);
  PictureView scaled = ViewOf(host(), scaledPicture);
  const Value widenedPicture = StretchH(src, 150);
  PictureView widened = ViewOf(host(), widenedPicture);
  ASSERT_EQ(scaled.width(), 150);
  ASSERT_EQ(scaled.height(), 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 150; ++x)
      ASSERT_EQ(ColourAt(scaled, x, y), ColourAt(widened, x, 2 * y)) << x << "," << y;
  // This guards the distinction itself: the two stretches in turn would average rows 2y and 2y +
  // 1, and the picture must be varied enough for that to show.
  Value averaged = StretchV(StretchH(src, 150).AsObject(), 50);
  EXPECT_NE(Colours(scaled), Colours(ViewOf(host(), averaged))) << "averaging the rows differs";
}

// Target column x reads from x * 0.5 with no half-pixel shift, so the columns sample at 0, 0.5, 1
// and 1.5. The last lies beyond source column 1, which is repeated, and the top row ends in 100
// twice.
TEST_F(Scaling, BilinearSamplesAreNotCentred) {
  // 2 x 2 to 4 x 3: xr = 0.5, yr = 2/3.
  ObjectRef src = FilledPicture(
      host(), {2, 2, 24}, [](int32_t x, int32_t y) { return Grey(uint8_t(x * 100 + y * 30)); });
  const Value viewPicture = Scale(src, 4, 3);
  PictureView view = ViewOf(host(), viewPicture);
  const int32_t expected[3][4] = {
      {0, 50, 100, 100},
      {20, 70, 120, 120},  // fy = 2/3: 30 * 0.666.. = 19.99..., 100 + 20 = 119.99... truncated
      {30, 80, 130, 130},  // fy = 4/3: the last row repeats
  };
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(ColourAt(view, x, y), Grey(uint8_t(expected[y][x]))) << x << "," << y;
}

TEST_F(Scaling, RefusedArgumentsTouchNothing) {
  ObjectRef src = Varied(4, 4);
  ProgressRecorder recorder(host());
  // Cleared after the source and the recorder exist, so that anything found at the end was called
  // by the refused calls themselves.
  host().ClearEvents();
  EXPECT_TRUE(StretchH(src, 0, recorder.value()).IsNil());
  EXPECT_TRUE(StretchH(src, -3, recorder.value()).IsNil());
  EXPECT_TRUE(StretchV(src, 0, recorder.value()).IsNil());
  EXPECT_TRUE(StretchV(src, -1, recorder.value()).IsNil());
  EXPECT_TRUE(Scale(src, 0, 4, recorder.value()).IsNil());
  EXPECT_TRUE(Scale(src, 4, -2, recorder.value()).IsNil());
  // Called through the host directly because the wrappers take an ObjectRef, while here the source
  // argument is Nil itself.
  for (const char* method : {"StretchHorizontal", "StretchVertical"})
    EXPECT_TRUE(host().Call(method, {Value(Nil{}), Value(2), recorder.value()}).IsNil());
  EXPECT_TRUE(
      host().Call("BilinearScale", {Value(Nil{}), Value(2), Value(2), recorder.value()}).IsNil());
  EXPECT_TRUE(host().CalledRoutines().empty());
  EXPECT_TRUE(recorder.log().empty());
}

// The targets of 2 and 8 lie on either side of the source's 4, so both the shrinking and the
// enlarging code must refuse these depths.
TEST_F(Scaling, DepthsOtherThan24And32GiveNil) {
  for (int32_t depth : {1, 8, 16}) {
    ObjectRef src = MakePicture(host(), {4, 4, depth});
    EXPECT_TRUE(StretchH(src, 2).IsNil()) << depth;
    EXPECT_TRUE(StretchV(src, 8).IsNil()) << depth;
    EXPECT_TRUE(Scale(src, 2, 2).IsNil()) << depth;
    EXPECT_TRUE(Scale(src, 8, 8).IsNil()) << depth;
  }
}

// The two sources differ only in how their pixels are stored, so equal results show that storage
// does not matter, for shrinking as well as for enlarging.
TEST_F(Scaling, ReachesDibSectionsAndRefusesUnreachablePictures) {
  const auto fill = [](int32_t x, int32_t y) { return Bgr(uint8_t(x * 40), uint8_t(y * 50), 9); };
  ObjectRef packed = FilledPicture(host(), {5, 4, 32}, fill);
  ObjectRef section = FilledPicture(host(), {5, 4, 32, false, PixelStorage::kDibSection}, fill);
  EXPECT_EQ(Colours(ViewOf(host(), StretchH(section, 3))),
            Colours(ViewOf(host(), StretchH(packed, 3))));
  EXPECT_EQ(Colours(ViewOf(host(), Scale(section, 7, 9))),
            Colours(ViewOf(host(), Scale(packed, 7, 9))));
  ObjectRef unreachable = MakePicture(host(), {5, 4, 32, false, PixelStorage::kUnreachable});
  EXPECT_TRUE(StretchH(unreachable, 3).IsNil());
  EXPECT_TRUE(StretchV(unreachable, 3).IsNil());
  EXPECT_TRUE(Scale(unreachable, 3, 3).IsNil());
  EXPECT_TRUE(Scale(unreachable, 8, 8).IsNil());
}

// newPicture that fails at every second call, to fail the second stretch.
int newPictureCalls = 0;
// The count goes up before the test, so odd calls succeed and even calls return null. The
// signature has no room for a host, hence Host::Current().
void* EverySecondNewPictureFails(int32_t width, int32_t height, int32_t depth) {
  if (++newPictureCalls % 2 == 0) return nullptr;
  // Release gives up the local reference, so the picture survives the return and the caller takes
  // it over.
  return MakePicture(Host::Current(), {width, height, depth}).Release();
}

TEST_F(Scaling, ScalingDownGivesNilWhenTheSecondStretchFails) {
  StartHost();
  // The replacement is offered to a newly started host before the plugin is loaded, since SetUp
  // has already loaded the plugin into a host with the usual routine.
  host().OfferRoutine("newPicture", reinterpret_cast<void*>(&EverySecondNewPictureFails));
  host().LoadPlugin(PluginPath("scalefx"));
  // The counter is a global that outlives a test, and an odd starting value would make the first
  // stretch fail instead of the second.
  newPictureCalls = 0;
  EXPECT_TRUE(Scale(Varied(6, 6), 3, 3).IsNil());
  // Two calls show that the first stretch got its picture and the second was really attempted; Nil
  // alone could also come from an earlier refusal.
  EXPECT_EQ(newPictureCalls, 2);
}

// A host whose newPicture lays the picture out otherwise than asked.
PictureShape (*misshapen)(int32_t width, int32_t height, int32_t depth) = nullptr;
// `misshapen` starts as null and must be set before the plugin asks for a picture.
void* MisshapenNewPicture(int32_t width, int32_t height, int32_t depth) {
  return MakePicture(Host::Current(), misshapen(width, height, depth)).Release();
}

// The plugin must check the picture it receives against what it asked for. With a row fewer,
// widening the 6 x 6 source to 9 asks for 9 x 6 and receives 9 x 5, so writing all six rows would
// run past the pixels.
TEST_F(Scaling, AResultLaidOutOtherwiseThanAskedIsRefused) {
  StartHost();
  host().OfferRoutine("newPicture", reinterpret_cast<void*>(&MisshapenNewPicture));
  host().LoadPlugin(PluginPath("scalefx"));
  ObjectRef src = Varied(6, 6);
  const struct {
    const char* what;
    // A plain function pointer, to match `misshapen`; the lambdas convert to it only as long as
    // they capture nothing.
    PictureShape (*make)(int32_t, int32_t, int32_t);
  } kLayouts[] = {
      {"a row fewer",
       [](int32_t w, int32_t h, int32_t d) {
         return PictureShape{w, h - 1, d};
       }},
      {"a column fewer",
       [](int32_t w, int32_t h, int32_t d) {
         return PictureShape{w - 1, h, d};
       }},
      {"24 bits for 32",
       [](int32_t w, int32_t h, int32_t) {
         return PictureShape{w, h, 24};
       }},
  };
  for (const auto& layout : kLayouts) {
    misshapen = layout.make;
    EXPECT_TRUE(StretchH(src, 9).IsNil()) << layout.what;
    EXPECT_TRUE(StretchV(src, 3).IsNil()) << layout.what;
    EXPECT_TRUE(Scale(src, 9, 9).IsNil()) << layout.what;
    // The width grows while the height shrinks, so this size also takes the single bilinear pass.
    EXPECT_TRUE(Scale(src, 9, 4).IsNil()) << layout.what;
  }
}

}  // namespace
}  // namespace zelktest
