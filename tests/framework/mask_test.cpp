// Masks: colour masks (24 or 32 bits) mixing an effect into its source,
// through Brightness, and 1-bit masks choosing pixels, through InvertPicture.
#include <string>

#include "effect_test.h"

namespace zelktest {
namespace {

class Masks : public EffectTest {
 protected:
  void SetUp() override { Load("tonefx"); }
  Value Brighten(const ObjectRef& src, int32_t amount, Value mask) {
    return host().Call("Brightness", {Value(src), Value(amount), std::move(mask), Value(Nil{})});
  }
  Value Invert(const ObjectRef& src, Value mask) {
    return host().Call("InvertPicture", {Value(src), std::move(mask), Value(Nil{})});
  }
};

TEST_F(Masks, BlackKeepsTheEffectAndWhiteGivesTheSourceScaledBy255Over256) {
  for (int32_t depth : {24, 32}) {
    ObjectRef src = SolidPicture(host(), {3, 2, depth}, Bgr(200, 100, 1));
    ObjectRef black = SolidPicture(host(), {3, 2, 24}, 0);
    ObjectRef white = SolidPicture(host(), {3, 2, 32}, 0xFFFFFF);
    EXPECT_EQ(ScreenPixels(ViewOf(host(), Brighten(src, 40, Value(black)))),
              ScreenPixels(ViewOf(host(), Brighten(src, 40, Value(Nil{})))));
    Value whiteResultPicture = Brighten(src, 40, Value(white));
    PictureView whiteResult = ViewOf(host(), whiteResultPicture);
    // (255 * s) >> 8: one less than s for every s above 0.
    EXPECT_EQ(Rgb(whiteResult.Pixel(1, 1)), Bgr(199, 99, 0)) << depth;
  }
}

// With effect value e, source value s and mask byte m of the same channel:
// (e * (255 - m) + s * m) >> 8, unless all three mask bytes are 0.
TEST_F(Masks, EachChannelIsMixedByItsOwnMaskByte) {
  struct Case {
    uint32_t mask;      // 0xRRGGBB
    uint32_t expected;  // for source R 100, G 100, B 100 brightened by 255 (e = 255)
  };
  const Case cases[] = {
      {Bgr(0, 0, 0), Bgr(255, 255, 255)},
      {Bgr(128, 0, 0), Bgr(176, 254, 254)},  // a zero byte mixes once any other is set
      {Bgr(0, 255, 64), Bgr(254, 99, 215)},
  };
  ObjectRef src = SolidPicture(host(), {2, 2, 32}, Bgr(100, 100, 100));
  for (const Case& c : cases) {
    ObjectRef mask = SolidPicture(host(), {2, 2, 32}, c.mask);
    EXPECT_EQ(Rgb(ViewOf(host(), Brighten(src, 255, Value(mask))).Pixel(0, 0)), c.expected)
        << std::hex << c.mask;
  }
}

TEST_F(Masks, AColourMaskThatCannotBeUsedLeavesTheResultAsNewPictureMadeIt) {
  const PictureShape source{5, 4, 32};
  const PictureShape refused[] = {
      {4, 4, 32},  // one column narrower
      {5, 3, 24},  // one row shorter
      {5, 4, 8},   // neither 24 nor 32 bits
      {5, 4, 1},  {5, 4, 32, false, PixelStorage::kUnreachable},
  };
  ObjectRef src = SolidPicture(host(), source, Bgr(10, 20, 30));
  for (const PictureShape& shape : refused) {
    ObjectRef mask = MakePicture(host(), shape);
    ProgressRecorder recorder(host());
    Value result = host().Call("Brightness", {Value(src), Value(9), Value(mask), recorder.value()});
    ASSERT_TRUE(result.IsObject());
    EXPECT_TRUE(Unwritten(ViewOf(host(), result)))
        << shape.width << "x" << shape.height << "x" << shape.depth;
    EXPECT_EQ(recorder.log(), (ProgressLog{{4, 4}})) << "no rows run, the final report made";
    EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), mask.get()), 0);
  }
}

// A larger mask is read with its own stride and bytes per pixel; source
// pixel (x, y) pairs with mask pixel (x, y).
TEST_F(Masks, ALargerColourMaskPairsPixelsByColumnAndRow) {
  auto white = [](int32_t x, int32_t y) { return (x * 3 + y) % 4 == 1; };
  for (int32_t sourceDepth : {24, 32}) {
    for (PictureShape maskShape : {PictureShape{9, 7, 24}, PictureShape{9, 7, 32},
                                   PictureShape{9, 7, 32, true, PixelStorage::kDibSection}}) {
      ObjectRef src = SolidPicture(host(), {5, 4, sourceDepth}, Bgr(100, 100, 100));
      ObjectRef mask = FilledPicture(
          host(), maskShape, [&](int32_t x, int32_t y) { return white(x, y) ? 0xFFFFFFu : 0u; });
      Value outPicture = Brighten(src, 50, Value(mask));
      PictureView out = ViewOf(host(), outPicture);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
          EXPECT_EQ(Rgb(out.Pixel(x, y)), white(x, y) ? Bgr(99, 99, 99) : Bgr(150, 150, 150))
              << sourceDepth << " / mask " << maskShape.depth << ": " << x << "," << y;
    }
  }
}

TEST_F(Masks, OneBitMasksMustCoverTheSource) {
  ObjectRef src = SolidPicture(host(), {12, 5, 24}, Bgr(0, 0, 0));
  struct Case {
    PictureShape mask;
    bool accepted;
  };
  const Case cases[] = {
      {{11, 5, 1}, false},  // one column less
      {{12, 4, 1}, false},  // one row less
      {{12, 5, 1}, true},
      {{40, 9, 1}, true},  // larger in both directions: its own stride of 8 bytes
  };
  for (const Case& c : cases) {
    ObjectRef mask = FilledPicture(
        host(), c.mask, [](int32_t x, int32_t y) { return (x + 2 * y) % 5 == 0 ? 0xFFFFFFu : 0u; });
    Value outPicture = Invert(src, Value(mask));
    PictureView out = ViewOf(host(), outPicture);
    const std::string label = std::to_string(c.mask.width) + "x" + std::to_string(c.mask.height);
    if (!c.accepted) {
      EXPECT_TRUE(Unwritten(out)) << label;
      continue;
    }
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(out.Pixel(x, y), (x + 2 * y) % 5 == 0 ? 0xFFFFFFu : 0u)
            << label << ": " << x << "," << y;
  }
}

}  // namespace
}  // namespace zelktest
