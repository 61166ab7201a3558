// The effect frame as the tone operations use it, with both lock forms
// (Sepia: the full lock; InvertPicture: the plain lock): progress reports,
// the finishing variants, pixel addressing and the failure paths.
#include <algorithm>
#include <string>
#include <vector>

#include "effect_test.h"
#include "zelk/host_routines.h"
#include "zelkwin32/control.h"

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
  std::vector<std::string> TailOfCalls(size_t count) {
    std::vector<std::string> calls = host().CalledRoutines();
    return {calls.end() - std::min(count, calls.size()), calls.end()};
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

TEST_F(EffectFrame, OldHostsGetThePictureTheyBuildAndTheIntermediateIsReleased) {
  for (const Operation& operation : {kSepia, kInvert}) {
    for (double version : {4.0, 4.5, 4.99}) {
      Load("tonefx", {.version = version});
      NewPictureWatch watch(host());
      ObjectRef src = SolidPicture(host(), {4, 3, 32}, Bgr(100, 100, 100));
      ProgressRecorder recorder(host());
      Value result = Apply(operation, src, recorder.value());
      ASSERT_TRUE(result.IsObject()) << operation.name << " " << version;
      ASSERT_EQ(watch.made().size(), 1u);
      EXPECT_NE(result.Object(), watch.made()[0]);
      EXPECT_FALSE(host().IsLive(watch.made()[0])) << "intermediate picture released";
      EXPECT_EQ(host().ReferenceCount(result.Object()), 1);
      // Built from the written bitmap, then the result unlocked and released.
      EXPECT_EQ(TailOfCalls(3),
                (std::vector<std::string>{"ZELKBuildPictureFromDIB", "unlockPictureDescription",
                                          "ZELKUnlockObject"}));
      EXPECT_EQ(recorder.log().back(), std::make_pair(3, 3));
      const uint32_t expected =
          operation.name == std::string("Sepia") ? Bgr(128, 91, 66) : Bgr(155, 155, 155);
      EXPECT_EQ(Rgb(ViewOf(host(), result).Pixel(2, 1)), expected) << operation.name;
    }
  }
}

TEST_F(EffectFrame, NewerHostsGetThePictureNewPictureMade) {
  for (const Operation& operation : {kSepia, kInvert}) {
    for (double version : {5.0, 5.2, 2007.04}) {
      Load("tonefx", {.version = version});
      NewPictureWatch watch(host());
      ObjectRef src = SolidPicture(host(), {4, 3, 32}, Bgr(100, 100, 100));
      Value result = Apply(operation, src);
      ASSERT_EQ(watch.made().size(), 1u);
      EXPECT_EQ(result.Object(), watch.made()[0]) << operation.name << " " << version;
      EXPECT_EQ(host().ReferenceCount(result.Object()), 1);
      const auto calls = host().CalledRoutines();
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "ZELKBuildPictureFromDIB"), 0);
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

// Every failure releases what was taken before it; the audit at the end
// proves that no reference, description lock or memory lock is left.
TEST_F(EffectFrame, FailuresReleaseEverythingTakenBefore) {
  enum class Failure { kNewPicture, kResultLock, kSourceLock, kSourceDepth };
  for (const Operation& operation : {kSepia, kInvert}) {
    for (Failure failure : {Failure::kNewPicture, Failure::kResultLock, Failure::kSourceLock,
                            Failure::kSourceDepth}) {
      Load("tonefx");
      NewPictureWatch watch(host());
      PictureShape shape{4, 3, failure == Failure::kSourceDepth ? 16 : 32};
      if (failure == Failure::kSourceLock) shape.storage = PixelStorage::kUnreachable;
      ObjectRef src = MakePicture(host(), shape);
      if (failure == Failure::kNewPicture) zelk::simhost::FailNextNewPictures(host(), 1);
      if (failure == Failure::kResultLock) watch.MakeUnreachable(1);
      ProgressRecorder recorder(host());
      const std::string label =
          std::string(operation.name) + " failure " + std::to_string(int(failure));
      EXPECT_TRUE(Apply(operation, src, recorder.value()).IsNil()) << label;
      EXPECT_TRUE(recorder.log().empty()) << label;
      EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), src.get()), 0) << label;
      EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u) << label;
      if (failure == Failure::kResultLock) {
        ASSERT_EQ(watch.made().size(), 1u);
        EXPECT_FALSE(host().IsLive(watch.made()[0])) << label << ": abandoned result released";
        // The source is released first, then the reference on the new picture.
        std::vector<std::string> tail;
        for (const auto& e : host().Events())
          if (e.kind == zelk::simhost::HostEvent::Kind::kCall &&
              (e.routine == "unlockPictureDescription" || e.routine == "ZELKUnlockObject"))
            tail.push_back(e.routine);
        ASSERT_GE(tail.size(), 2u) << label;
        EXPECT_EQ(std::vector<std::string>(tail.end() - 2, tail.end()),
                  (std::vector<std::string>{"unlockPictureDescription", "ZELKUnlockObject"}))
            << label;
      }
      if (failure == Failure::kSourceLock || failure == Failure::kSourceDepth) {
        EXPECT_TRUE(watch.made().empty()) << label;
      }
    }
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
  gRealLockDescription =
      reinterpret_cast<decltype(gRealLockDescription)>(Host::Resolve("lockPictureDescription"));
  host().OfferRoutine("lockPictureDescription",
                      reinterpret_cast<void*>(&LockDescriptionWithAHugeWidth));
  ObjectRef src = FilledPicture(host(), {2, 2, 32}, [](int32_t, int32_t) { return 0u; });
  for (const Operation& operation : {kSepia, kInvert})
    EXPECT_TRUE(Apply(operation, src).IsNil()) << operation.name;
}

}  // namespace
}  // namespace zelktest
