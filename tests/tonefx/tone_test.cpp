// The tone operations' value ranges and pixel rules, called by declaration.
#include <string>
#include <vector>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

const char* const kColourMaskedOperations[] = {"GrayScale", "Brightness", "Contrast", "ColorFilter",
                                               "Sepia"};

// Values between the source and the mask for an operation that accepts them all.
std::vector<Value> AcceptedValues(const std::string& operation) {
  if (operation == "ColorFilter") return {Value(1), Value(2), Value(3)};
  if (operation == "Sepia") return {Value(30)};
  if (operation == "InvertPicture") return {};
  return {Value(0)};
}

class ToneOperations : public EffectTest {
 protected:
  void SetUp() override { Load("tonefx"); }

  // operation(src, values..., mask, progress)
  Value Apply(const std::string& operation, const std::vector<Value>& values, Value src,
              Value mask = Value(Nil{})) {
    std::vector<Value> arguments{std::move(src), std::move(mask), Value(Nil{})};
    arguments.insert(arguments.begin() + 1, values.begin(), values.end());
    return host().Call(operation, std::move(arguments));
  }

  // Whether anything touched a picture (a lock or a new one).
  bool TouchedPictures() {
    for (const std::string& routine : host().CalledRoutines())
      if (routine == "lockPictureDescription" || routine == "ZELKLockPictureDescription" ||
          routine == "newPicture")
        return true;
    return false;
  }
};

TEST_F(ToneOperations, ValuesOutOfRangeGiveNilBeforeAnythingIsLocked) {
  struct Case {
    const char* operation;
    std::vector<int32_t> values;
    bool accepted;
  };
  const Case cases[] = {
      {"Brightness", {256}, false},
      {"Brightness", {-256}, false},
      {"Brightness", {255}, true},
      {"Brightness", {-255}, true},
      {"Contrast", {101}, false},
      {"Contrast", {-101}, false},
      {"Contrast", {100}, true},
      {"Contrast", {-100}, true},
      {"Sepia", {9}, false},
      {"Sepia", {56}, false},
      {"Sepia", {10}, true},
      {"Sepia", {55}, true},
      {"ColorFilter", {256, 0, 0}, false},
      {"ColorFilter", {0, -256, 0}, false},
      {"ColorFilter", {0, 0, 256}, false},
      {"ColorFilter", {255, -255, 255}, true},
      {"GrayScale", {123456}, true},
  };
  ObjectRef src = SolidPicture(host(), {2, 2, 32}, Bgr(1, 2, 3));
  for (const Case& c : cases) {
    std::vector<Value> values(c.values.begin(), c.values.end());
    host().ClearEvents();
    Value result = Apply(c.operation, values, Value(src));
    EXPECT_EQ(result.IsObject(), c.accepted) << c.operation << " " << c.values[0];
    if (!c.accepted) {
      EXPECT_FALSE(TouchedPictures()) << c.operation;
    }
  }
}

TEST_F(ToneOperations, NilSourceGivesNilWithoutALock) {
  for (const char* operation :
       {"InvertPicture", "GrayScale", "Brightness", "Contrast", "ColorFilter", "Sepia"}) {
    host().ClearEvents();
    EXPECT_TRUE(Apply(operation, AcceptedValues(operation), Value(Nil{})).IsNil()) << operation;
    EXPECT_FALSE(TouchedPictures()) << operation;
  }
}

TEST_F(ToneOperations, DepthsOtherThan24And32AreRefused) {
  for (int32_t depth : {1, 8, 16}) {
    ObjectRef src = SolidPicture(host(), {3, 2, depth}, 0);
    for (const char* operation : kColourMaskedOperations)
      EXPECT_TRUE(Apply(operation, AcceptedValues(operation), Value(src)).IsNil())
          << operation << " at " << depth;
    EXPECT_EQ(Apply("InvertPicture", {}, Value(src)).IsObject(), depth == 1) << depth;
  }
}

// One source colour in, one effect colour out, at 24 and 32 bits.
TEST_F(ToneOperations, PixelRulesGiveTheirValues) {
  struct Case {
    const char* operation;
    std::vector<int32_t> values;
    uint32_t source;    // 0xRRGGBB
    uint32_t expected;  // 0xRRGGBB
  };
  const Case cases[] = {
      {"Brightness", {-255}, 0x0AC8FF, 0x000000},
      {"Brightness", {0}, 0x0AC8FF, 0x0AC8FF},
      {"Brightness", {100}, 0x0AC8FF, 0x6EFFFF},
      {"Brightness", {-20}, 0x0AC8FF, 0x00B4EB},
      // Contrast -50 maps 0, 100, 128, 200, 255 to 96, 121, 128, 146, 159.
      {"Contrast", {-50}, Bgr(0, 100, 128), Bgr(96, 121, 128)},
      {"Contrast", {-50}, Bgr(200, 255, 0), Bgr(146, 159, 96)},
      // Contrast 100 maps them to 0, 16, 128, 255, 255.
      {"Contrast", {100}, Bgr(0, 100, 128), Bgr(0, 16, 128)},
      {"Contrast", {100}, Bgr(200, 255, 0), Bgr(255, 255, 0)},
      {"Contrast", {0}, Bgr(37, 128, 250), Bgr(37, 128, 250)},
      {"Contrast", {-100}, Bgr(0, 77, 255), Bgr(128, 128, 128)},
      {"Sepia", {10}, Bgr(100, 100, 100), Bgr(109, 97, 88)},
      {"Sepia", {55}, Bgr(0, 0, 0), Bgr(52, 0, 0)},
      {"Sepia", {55}, Bgr(255, 255, 255), Bgr(255, 240, 194)},
      {"GrayScale", {0}, Bgr(10, 20, 31), Bgr(18, 18, 18)},
      {"GrayScale", {1}, Bgr(10, 20, 31), Bgr(18, 18, 18)},
      {"GrayScale", {2}, Bgr(10, 20, 31), Bgr(20, 20, 20)},
      {"GrayScale", {5}, Bgr(10, 20, 31), Bgr(19, 19, 19)},
      {"GrayScale", {-1}, Bgr(10, 20, 31), Bgr(19, 19, 19)},
      {"GrayScale", {0}, Bgr(255, 255, 255), Bgr(255, 255, 255)},
      {"ColorFilter", {255, 0, -255}, Bgr(10, 20, 30), Bgr(255, 20, 0)},
      {"ColorFilter", {-20, 30, 5}, Bgr(10, 250, 30), Bgr(0, 255, 35)},
  };
  for (int32_t depth : {24, 32}) {
    for (const Case& c : cases) {
      // The source's fourth byte must not reach the result.
      ObjectRef src = SolidPicture(host(), {3, 2, depth}, c.source | 0x3C000000);
      std::vector<Value> values(c.values.begin(), c.values.end());
      Value result = Apply(c.operation, values, Value(src));
      ASSERT_TRUE(result.IsObject()) << c.operation;
      PictureView view = ViewOf(host(), result);
      ASSERT_EQ(view.depth(), depth);
      const uint32_t fourth =
          depth == 32 ? uint32_t(zelk::simhost::kNewPictureFourthByte) << 24 : 0;
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
          ASSERT_EQ(view.Pixel(x, y), c.expected | fourth)
              << c.operation << " " << c.values[0] << " at " << depth << " bits, pixel " << x << ","
              << y;
    }
  }
}

// 32-bit rows without a mask are worked four pixels at a time (grey levels
// from whole numbers, contrast in 16-bit lanes, tints as saturating moves),
// 24-bit rows a pixel at a time by each rule's own arithmetic: both give
// the same colours for every value of each operation. The picture holds
// every value in each channel, every grey (whose weighted sums are whole
// numbers) and a spread of colours, in rows that are not a multiple of four
// pixels wide.
TEST_F(ToneOperations, FourPixelsAtATimeGiveThePerPixelColours) {
  constexpr int32_t kWidth = 259, kHeight = 12;
  uint32_t noise = 12345;
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const uint8_t v = uint8_t(x);
      colours.push_back(y == 0   ? Bgr(uint8_t(3 * x), uint8_t(255 - x), v)
                        : y == 1 ? Grey(v)
                                 : (noise >> 8) & 0xFFFFFFu);
    }
  const auto fill = [&](int32_t x, int32_t y) { return colours[size_t(y) * kWidth + size_t(x)]; };
  ObjectRef src24 = FilledPicture(host(), {kWidth, kHeight, 24}, fill);
  ObjectRef src32 = FilledPicture(host(), {kWidth, kHeight, 32}, fill);

  struct Operation {
    const char* name;
    int32_t first, last;
  };
  const Operation operations[] = {
      {"Contrast", -100, 100}, {"Sepia", 10, 55}, {"GrayScale", 0, 3}, {"Brightness", -255, 255}};
  for (const Operation& operation : operations) {
    for (int32_t value = operation.first; value <= operation.last; ++value) {
      if (operation.name == std::string("Brightness") && value % 17 != 0) continue;
      Value result24 = Apply(operation.name, {Value(value)}, Value(src24));
      Value result32 = Apply(operation.name, {Value(value)}, Value(src32));
      ASSERT_TRUE(result24.IsObject() && result32.IsObject()) << operation.name << " " << value;
      ASSERT_EQ(Colours(ViewOf(host(), result32)), Colours(ViewOf(host(), result24)))
          << operation.name << " " << value;
    }
  }
}

// Channels are computed separately: a picture of many colours gives each
// pixel its own effect value.
TEST_F(ToneOperations, EachPixelIsComputedFromItsOwnSourcePixel) {
  auto colour = [](int32_t x, int32_t y) { return Bgr(x * 40, y * 60, 255 - x * 30); };
  ObjectRef src = FilledPicture(host(), {7, 4, 24}, colour);
  Value result = Apply("Brightness", {Value(50)}, Value(src));
  PictureView view = ViewOf(host(), result);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const uint32_t s = colour(x, y);
      auto up = [](uint32_t c) { return c + 50 > 255 ? 255u : c + 50; };
      EXPECT_EQ(view.Pixel(x, y), Bgr(up(s >> 16 & 0xFF), up(s >> 8 & 0xFF), up(s & 0xFF)))
          << x << "," << y;
    }
}

}  // namespace
}  // namespace zelktest
