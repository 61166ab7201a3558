// InvertPicture: packed bitmaps only, every bit at 1 bit, a 1-bit mask at
// 24 and 32 bits.
#include "effect_test.h"

namespace zelktest {
namespace {

// Runs InvertPicture from the tonefx plugin on small pictures filled by rule and compares the
// result pixel by pixel or byte by byte with the source's complement. SetUp starts a host for each
// test, and the fixture's TearDown audits it, so a leaked reference fails a test whose pixels were
// right. Sources, masks and results are addressed by memory row throughout, so screen order plays
// no part.
class InvertPicture : public EffectTest {
 protected:
  void SetUp() override { Load("tonefx"); }
  // Passes nil in the last place, so no test here gets progress reports.
  Value Invert(const ObjectRef& src, Value mask = Value(Nil{})) {
    return host().Call("InvertPicture", {Value(src), std::move(mask), Value(Nil{})});
  }
};

TEST_F(InvertPicture, ComplementsBlueGreenAndRedAndLeavesTheFourthByte) {
  // The fourth byte 0x11 marks the source, so it would show if it were copied or complemented.
  // Pixel (0, 0) is 0x00FF07 in colour and must come back as 0xFF00F8.
  auto colour = [](int32_t x, int32_t y) { return Bgr(x * 50, 255 - y * 70, 7, 0x11); };
  for (int32_t depth : {24, 32}) {
    ObjectRef src = FilledPicture(host(), {5, 3, depth}, colour);
    Value viewPicture = Invert(src);
    PictureView view = ViewOf(host(), viewPicture);
    const uint32_t fourth = depth == 32 ? uint32_t(zelk::simhost::kNewPictureFourthByte) << 24 : 0;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(view.Pixel(x, y), (~colour(x, y) & 0xFFFFFF) | fourth) << depth << ": " << x;
  }
}

TEST_F(InvertPicture, OneBitPicturesHaveEveryByteOfEveryRowComplementedAndIgnoreTheMask) {
  ObjectRef src = MakePicture(host(), {9, 3, 1});
  PictureView in = ViewOf(host(), Value(src));
  ASSERT_EQ(in.stride(), 4u);
  // The twelve bytes all differ, so a swapped row or shifted byte shows. Nine pixels fill only two
  // bytes of a row; the loop also sets the padding, which must be complemented too.
  for (int32_t y = 0; y < 3; ++y)
    for (uint32_t i = 0; i < 4; ++i) in.MemoryRow(y)[i] = uint8_t(0x5A + y * 16 + i * 3);
  ObjectRef mask = MakePicture(host(), {9, 3, 1});  // all clear: would copy everything
  for (Value m : {Value(Nil{}), Value(mask)}) {
    Value outPicture = Invert(src, m);
    PictureView out = ViewOf(host(), outPicture);
    ASSERT_EQ(out.depth(), 1);
    for (int32_t y = 0; y < 3; ++y)
      for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out.MemoryRow(y)[i], uint8_t(~in.MemoryRow(y)[i])) << y << "," << i;
  }
}

TEST_F(InvertPicture, AOneBitMaskChoosesThePixelsToComplement) {
  auto colour = [](int32_t x, int32_t y) { return Bgr(x * 20, y * 30, 200); };
  ObjectRef src = FilledPicture(host(), {10, 3, 32}, colour);
  // At (1, 2) the sum is 3, so 0x143CC8 becomes 0xEBC337; at (1, 1) the source colour stays.
  auto chosen = [](int32_t x, int32_t y) { return (x + y) % 3 == 0; };
  ObjectRef mask = FilledPicture(
      host(), {10, 3, 1}, [&](int32_t x, int32_t y) { return chosen(x, y) ? 0xFFFFFFu : 0u; });
  Value outPicture = Invert(src, Value(mask));
  PictureView out = ViewOf(host(), outPicture);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const uint32_t s = colour(x, y);
      EXPECT_EQ(Rgb(out.Pixel(x, y)), chosen(x, y) ? ~s & 0xFFFFFF : s) << x << "," << y;
    }
}

TEST_F(InvertPicture, AMaskThatIsNotOneBitDeepLeavesTheResultUnwritten) {
  // Neither this colour nor its complement is zero, so a copied or inverted result would fail
  // Unwritten. The call still returns a picture, not nil.
  ObjectRef src = SolidPicture(host(), {4, 4, 32}, Bgr(1, 2, 3));
  for (int32_t depth : {8, 24, 32}) {
    ObjectRef mask = SolidPicture(host(), {4, 4, depth}, 0xFFFFFF);
    Value result = Invert(src, Value(mask));
    ASSERT_TRUE(result.IsObject()) << depth;
    EXPECT_TRUE(Unwritten(ViewOf(host(), result))) << depth;
  }
}

}  // namespace
}  // namespace zelktest
