// The effect frame as the tone operations use it, with both lock forms
// (Sepia: the full lock; InvertPicture: the plain lock): progress reports,
// pixel addressing and row orders. What every effect keeps to (call order,
// failures, finishing variants) is checked in effect_contract_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "effect_test.h"
#include "host_routine.h"

namespace zelktest {
namespace {

// One operation of each lock form, called with a source and a progress value.
struct Operation {
  const char* name;
  std::vector<Value> values;  // between the source and the mask
};
const Operation kSepia{"Sepia", {Value(30)}};
const Operation kInvert{"InvertPicture", {}};

class EffectFrame : public EffectTest {
 protected:
  Value Apply(const Operation& operation, const ObjectRef& src, Value progress = Value(Nil{})) {
    std::vector<Value> arguments{Value(src), Value(Nil{}), std::move(progress)};
    arguments.insert(arguments.begin() + 1, operation.values.begin(), operation.values.end());
    return host().Call(operation.name, std::move(arguments));
  }
};

TEST_F(EffectFrame, ProgressIsReportedAfterEveryTwentiethRowAndAtTheEnd) {
  struct Case {
    int32_t height;
    ProgressLog expected;
  };
  const Case cases[] = {
      {45, {{0, 45}, {20, 45}, {40, 45}, {45, 45}}},
      {1, {{0, 1}, {1, 1}}},
      {21, {{0, 21}, {20, 21}, {21, 21}}},
  };
  Load("tonefx");
  for (const Operation& operation : {kSepia, kInvert}) {
    for (const Case& c : cases) {
      ObjectRef src = FilledPicture(host(), {3, c.height, 32},
                                    [](int32_t x, int32_t y) { return Bgr(x * 9, y * 5, 77); });
      ProgressRecorder recorder(host());
      Value reported = Apply(operation, src, recorder.value());
      EXPECT_EQ(recorder.log(), c.expected) << operation.name << " " << c.height;
      // Without a handler nothing is reported and the pixels are the same.
      Value quiet = Apply(operation, src);
      EXPECT_EQ(ScreenPixels(ViewOf(host(), quiet)), ScreenPixels(ViewOf(host(), reported)))
          << operation.name;
    }
  }
}

// A 24-bit row of 3 pixels is 9 bytes of pixels and 3 of padding.
TEST_F(EffectFrame, RowsAreSteppedByTheirStrideAndPaddingIsNeitherReadNorWritten) {
  Load("tonefx");
  auto colour = [](int32_t x, int32_t y) { return Bgr(10 + x * 60, 20 + y * 70, 250 - x * 40); };
  ObjectRef src = FilledPicture(host(), {3, 3, 24}, colour);
  PictureView in = ViewOf(host(), Value(src));
  ASSERT_EQ(in.stride(), 12u);
  for (int32_t y = 0; y < 3; ++y) std::fill_n(in.MemoryRow(y) + 9, 3, uint8_t(0xEE));
  for (const Operation& operation : {kSepia, kInvert}) {
    Value result = Apply(operation, src);
    PictureView out = ViewOf(host(), result);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        // Each pixel as the operation gives it for a picture of that colour alone.
        ObjectRef alone = SolidPicture(host(), {1, 1, 24}, colour(x, y));
        EXPECT_EQ(out.Pixel(x, y), ViewOf(host(), Apply(operation, alone)).Pixel(0, 0))
            << operation.name << " " << x << "," << y;
      }
      EXPECT_EQ(std::vector<uint8_t>(out.MemoryRow(y) + 9, out.MemoryRow(y) + 12),
                std::vector<uint8_t>(3, 0))
          << operation.name << " padding of row " << y;
    }
  }
}

TEST_F(EffectFrame, ADibSectionIsReadThroughItsSectionAndRefusedByThePlainLock) {
  Load("tonefx");
  for (bool answersTypedLock : {true, false}) {
    ObjectRef src =
        SolidPicture(host(), {5, 4, 32, true, PixelStorage::kDibSection}, Bgr(100, 100, 100));
    zelk::simhost::SetAnswersDibSectionLock(host(), src.get(), answersTypedLock);
    host().ClearEvents();
    Value result = Apply(kSepia, src);
    ASSERT_TRUE(result.IsObject()) << answersTypedLock;
    EXPECT_EQ(Rgb(ViewOf(host(), result).Pixel(4, 3)), Bgr(128, 91, 66));
    EXPECT_EQ(host().CalledRoutines().at(0), "ZELKLockPictureDescription");
    // The plain lock asks lockPictureDescription only, which describes the section.
    host().ClearEvents();
    EXPECT_TRUE(Apply(kInvert, src).IsNil());
    const auto calls = host().CalledRoutines();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZELKLockPictureDescription"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "newPicture"), 0);
    EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), src.get()), 0);
  }
}

// newPicture makes bottom-up pictures; a top-down source must not come out
// upside down.
TEST_F(EffectFrame, EveryPixelKeepsItsPlaceOnScreenWhateverTheRowOrder) {
  Load("tonefx");
  auto colour = [](int32_t x, int32_t y) { return Bgr(x * 30, y * 40, 5); };
  for (const Operation& operation : {kSepia, kInvert}) {
    ObjectRef bottomUp = ScreenFilledPicture(host(), {4, 5, 32, false}, colour);
    ObjectRef topDown = ScreenFilledPicture(host(), {4, 5, 32, true}, colour);
    auto fromBottomUp = ScreenPixels(ViewOf(host(), Apply(operation, bottomUp)));
    auto fromTopDown = ScreenPixels(ViewOf(host(), Apply(operation, topDown)));
    EXPECT_EQ(fromTopDown, fromBottomUp) << operation.name;
    EXPECT_NE(fromBottomUp.front(), fromBottomUp.back());
  }
}

// A host whose descriptions claim rows of 4 GiB (1073741825 pixels at 32
// bits) for a small picture: the row arithmetic must see that the row cannot
// fit the stride, not wrap round in 32 bits.
void (*gRealLockDescription)(void*, zelk::PictureDescription*) = nullptr;
void LockDescriptionWithAHugeWidth(void* picture, zelk::PictureDescription* description) {
  gRealLockDescription(picture, description);
  description->width = 1073741825;
}

TEST_F(EffectFrame, RefusesADescribedRowTooLongForAnyStride) {
  Load("tonefx");
  gRealLockDescription = Resolved<zelk::abi::LockPictureDescription>();
  host().Offer<zelk::abi::LockPictureDescription>(&LockDescriptionWithAHugeWidth);
  ObjectRef src = FilledPicture(host(), {2, 2, 32}, [](int32_t, int32_t) { return 0u; });
  for (const Operation& operation : {kSepia, kInvert})
    EXPECT_TRUE(Apply(operation, src).IsNil()) << operation.name;
}

}  // namespace
}  // namespace zelktest
