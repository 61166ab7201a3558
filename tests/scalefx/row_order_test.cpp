// Row orders: every scalefx effect gives a result that shows on screen the
// way its source does, whether the source is stored top-down or bottom-up
// (new pictures are always bottom-up).
#include <functional>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

constexpr int32_t kLinear = 0, kRotational = 1, kZoom = 2;
constexpr int32_t kWidth = 9, kHeight = 7;

// Every pixel differs, so that a result upside down differs from the right one.
uint32_t Distinct(int32_t x, int32_t y) {
  return Bgr(uint8_t(x * 20 + 3), uint8_t(y * 30 + 5), 90, 0x3C);
}

// The top-down and the bottom-up source of a case.
enum class Sources {
  // Show the same picture: the effect's own rules treat both row orders
  // alike on screen, so the results must show the same.
  kSameScreen,
  // Hold the same memory rows, so that one shows the other upside down: the
  // effect works in storage rows, so the results must show upside down to
  // each other as well.
  kSameRows,
};

struct RowOrderCase {
  const char* what;
  Sources sources;
  std::function<Value(const ObjectRef&)> run;
};

bool LooksTheSameUpsideDown(const PictureView& view) {
  for (int32_t y = 0; y < view.height(); ++y)
    if (ShownRow(view, y) != ShownRow(view, view.height() - 1 - y)) return false;
  return true;
}

class RowOrders : public HostTest {
 protected:
  void SetUp() override { StartHost().LoadPlugin(PluginPath("scalefx")); }

  Value Blur(const ObjectRef& src, int32_t repetitions, double angle, int32_t distance,
             int32_t blurType, Value mask = Nil{}) {
    return host().Call("MotionBlur", {Value(src), Value(repetitions), Value(angle), Value(distance),
                                      Value(blurType), mask, Value(Nil{})});
  }
  Value Call(const char* method, const ObjectRef& src, std::vector<Value> sizes) {
    std::vector<Value> arguments = {Value(src)};
    arguments.insert(arguments.end(), sizes.begin(), sizes.end());
    arguments.emplace_back(Nil{});
    return host().Call(method, arguments);
  }
};

TEST_F(RowOrders, ResultsShowTheWayTheirSourcesDo) {
  // A mask of the source's height pairs source row y of a top-down source and
  // row H-1-y of a bottom-up one with the same screen row.
  ObjectRef mask = MaskPicture(host(), kWidth, kHeight,
                               [](int32_t x, int32_t y) { return (x + 2 * y) % 3 != 0; });
  const RowOrderCase cases[] = {
      {"linear blur down the screen", Sources::kSameScreen,
       [&](const ObjectRef& s) { return Blur(s, 3, 0, 2, kLinear); }},
      {"linear blur up the screen", Sources::kSameScreen,
       [&](const ObjectRef& s) { return Blur(s, 3, 180, 2, kLinear); }},
      {"linear blur through a mask", Sources::kSameScreen,
       [&](const ObjectRef& s) { return Blur(s, 3, 0, 2, kLinear, Value(mask)); }},
      {"rotational blur", Sources::kSameRows,
       [&](const ObjectRef& s) { return Blur(s, 4, 0, 2, kRotational); }},
      {"zoom blur", Sources::kSameRows,
       [&](const ObjectRef& s) { return Blur(s, 4, 0, 10, kZoom); }},
      {"narrower", Sources::kSameScreen,
       [&](const ObjectRef& s) { return Call("StretchHorizontal", s, {Value(5)}); }},
      {"wider", Sources::kSameScreen,
       [&](const ObjectRef& s) { return Call("StretchHorizontal", s, {Value(13)}); }},
      {"shorter", Sources::kSameRows,
       [&](const ObjectRef& s) { return Call("StretchVertical", s, {Value(4)}); }},
      {"taller", Sources::kSameRows,
       [&](const ObjectRef& s) { return Call("StretchVertical", s, {Value(11)}); }},
      // Shrinking is the horizontal stretch, whose bottom-up result shows like
      // the source, then the vertical stretch of that picture: both sources
      // come to the same intermediate picture.
      {"scaled down", Sources::kSameScreen,
       [&](const ObjectRef& s) {
         return Call("BilinearScale", s, {Value(5), Value(4)});
       }},
      {"scaled up", Sources::kSameRows,
       [&](const ObjectRef& s) {
         return Call("BilinearScale", s, {Value(13), Value(11)});
       }},
  };
  for (PixelStorage storage : {PixelStorage::kPackedDib, PixelStorage::kDibSection})
    for (int32_t depth : {24, 32})
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.what << " at " << depth << " bits"
                     << (storage == PixelStorage::kDibSection ? " (DIB section)" : ""));
        const PictureShape topDown{kWidth, kHeight, depth, true, storage};
        const PictureShape bottomUp{kWidth, kHeight, depth, false, storage};
        const bool sameScreen = c.sources == Sources::kSameScreen;
        ObjectRef top = sameScreen ? ScreenFilledPicture(host(), topDown, Distinct)
                                   : FilledPicture(host(), topDown, Distinct);
        ObjectRef bottom = sameScreen ? ScreenFilledPicture(host(), bottomUp, Distinct)
                                      : FilledPicture(host(), bottomUp, Distinct);
        const Value fromTop = c.run(top), fromBottom = c.run(bottom);
        const PictureView a = ViewOf(host(), fromTop), b = ViewOf(host(), fromBottom);
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        ASSERT_FALSE(LooksTheSameUpsideDown(a)) << "this case cannot show a flipped result";
        for (int32_t y = 0; y < a.height(); ++y)
          EXPECT_EQ(ShownRow(a, y), ShownRow(b, sameScreen ? y : b.height() - 1 - y))
              << "screen row " << y;
      }
}

}  // namespace
}  // namespace zelktest
