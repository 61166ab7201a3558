// EnsurePictureCompatible and EnsurePictureBits through the host, which
// draws converted pictures with its Graphics routines.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tonefx_test.h"
#include "zelk/simhost/graphics.h"

namespace zelktest {
namespace {

using zelk::simhost::kNewPictureFourthByte;
using zelk::simhost::kUnreachablePictureGrey;

// The result goes back unchecked, so a test can recognise a refusal by nil. An empty src is passed
// on as it is, which NormalisationRefusals uses.
Value EnsureCompatible(Host& host, const ObjectRef& src) {
  return host.Call("EnsurePictureCompatible", {Value(src)});
}
Value EnsureBits(Host& host, const ObjectRef& src, int32_t depth) {
  return host.Call("EnsurePictureBits", {Value(src), Value(depth)});
}

int32_t Count(const std::vector<std::string>& names, const std::string& name) {
  return int32_t(std::count(names.begin(), names.end(), name));
}

struct SameCase {
  PictureShape shape;
  int32_t askedDepth;  // 0: EnsurePictureCompatible
};

TEST_F(ToneTest, QualifyingSourcesComeBackThemselvesWithOneMoreReference) {
  const SameCase cases[] = {
      {{5, 3, 24, true}, 0},
      {{5, 3, 32, false}, 0},
      {{5, 3, 24, false, PixelStorage::kDibSection}, 0},
      {{5, 3, 32, true, PixelStorage::kDibSection}, 0},
      {{5, 3, 32, false}, 32},
      {{5, 3, 24, true}, 24},
      {{5, 3, 16, true}, 16},
      {{5, 3, 8, false}, 8},
      {{5, 3, 1, false, PixelStorage::kDibSection}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape.depth << "-bit asked for " << c.askedDepth);
    ObjectRef src = MakePicture(host(), c.shape);
    // Only what the call under test does may count as newPicture below.
    host().ClearEvents();
    Value result =
        c.askedDepth == 0 ? EnsureCompatible(host(), src) : EnsureBits(host(), src, c.askedDepth);
    EXPECT_EQ(result.Object(), src.get());
    // One reference is held by src and one by the result; the source of a converted picture stays
    // at 1.
    EXPECT_EQ(host().ReferenceCount(src.get()), 2);
    EXPECT_EQ(Count(host().CalledRoutines(), "newPicture"), 0);
    EXPECT_EQ(DescriptionLocks(host(), src.get()), 0);
  }
}

// A source and the colour the converted picture shows at each screen pixel.
struct ConversionCase {
  const char* name;
  PictureShape shape;
  // At 1 and 8 bits this gives an index into the colour table, at greater depths a colour, while
  // shown gives a colour throughout: index 203 of an 8-bit source shows as 0xCBCBCB.
  std::function<uint32_t(int32_t, int32_t)> fill;   // by screen row
  int32_t askedDepth;                               // 0: EnsurePictureCompatible
  std::function<uint32_t(int32_t, int32_t)> shown;  // by screen row, colour bytes only
};

TEST_F(ToneTest, OtherSourcesAreDrawnIntoANewPictureOfTheWantedDepth) {
  auto checker = [](int32_t x, int32_t y) { return uint32_t((x + y) & 1); };
  auto blackWhite = [](int32_t x, int32_t y) { return (x + y) & 1 ? 0xFFFFFFu : 0u; };
  // In a 6 x 4 picture this runs from 0 to 5 * 40 + 3 = 203, so it fits a byte. No two pixels are
  // alike, so a shifted or flipped copy fails.
  auto ramp = [](int32_t x, int32_t y) { return uint32_t(x * 40 + y); };
  auto rampGrey = [](int32_t x, int32_t y) { return uint32_t(x * 40 + y) * 0x010101u; };
  // Channel levels that 5 bits hold exactly: 0, 66, 132, 255.
  auto levels = [](int32_t x, int32_t y) {
    // The 5-bit levels 8 and 16 widen to 66 and 132 (8 * 255 / 31 is 65.8, 16 * 255 / 31 is
    // 131.6), so the 16-bit cases can be compared exactly.
    const uint8_t l[] = {0, 66, 132, 255};
    return Bgr(l[x % 4], l[y % 4], l[(x + y) % 4]);
  };
  auto grey = [](int32_t, int32_t) { return kUnreachablePictureGrey * 0x010101u; };
  auto colours = [](int32_t x, int32_t y) { return Bgr(uint8_t(x * 30), uint8_t(y * 50), 7); };
  const ConversionCase cases[] = {
      {"1-bit", {6, 4, 1, false}, checker, 0, blackWhite},
      {"1-bit DIB section", {6, 4, 1, true, PixelStorage::kDibSection}, checker, 0, blackWhite},
      {"8-bit", {6, 4, 8, true}, ramp, 0, rampGrey},
      {"16-bit", {6, 4, 16, false}, levels, 0, levels},
      {"16-bit DIB section", {6, 4, 16, false, PixelStorage::kDibSection}, levels, 0, levels},
      {"type 0, even at 32 bits", {6, 4, 32, false, PixelStorage::kUnreachable}, grey, 0, grey},
      {"type 0 to 8 bits", {6, 4, 24, false, PixelStorage::kUnreachable}, grey, 8, grey},
      {"32 to 24 bits", {6, 4, 32, true}, colours, 24, colours},
      {"24 to 32 bits", {6, 4, 24, false}, colours, 32, colours},
      {"24 to 16 bits", {6, 4, 24, true}, levels, 16, levels},
      {"32 to 8 bits, greys", {6, 4, 32, false}, rampGrey, 8, rampGrey},
      {"16 to 1 bit", {6, 4, 16, true}, blackWhite, 1, blackWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FilledPicture counts rows as they lie in memory, but fill counts from the top of the screen.
    // In a bottom-up picture of height 4, memory row 0 is screen row 3.
    ObjectRef src = FilledPicture(host(), c.shape, [&](int32_t x, int32_t memoryRow) {
      return c.fill(x, c.shape.topDown ? memoryRow : c.shape.height - 1 - memoryRow);
    });
    Value result =
        c.askedDepth == 0 ? EnsureCompatible(host(), src) : EnsureBits(host(), src, c.askedDepth);
    ASSERT_FALSE(result.IsNil());
    EXPECT_NE(result.Object(), src.get());
    EXPECT_EQ(host().ReferenceCount(src.get()), 1);
    const PictureView view = ViewOf(host(), result);
    EXPECT_EQ(view.width(), c.shape.width);
    EXPECT_EQ(view.height(), c.shape.height);
    const int32_t depth = c.askedDepth == 0 ? 32 : c.askedDepth;
    // The loop below decodes pixels by this depth, so a mismatch must end the test.
    ASSERT_EQ(view.depth(), depth);
    for (int32_t y = 0; y < view.height(); ++y)
      for (int32_t x = 0; x < view.width(); ++x) {
        const int32_t memoryRow = view.height() - 1 - y;  // new pictures are bottom-up
        uint32_t pixel = view.Pixel(x, memoryRow);
        // A pixel of 8 bits or fewer is an index. The table is grey, so its blue level stands for
        // all three: blue 255 becomes 0xFFFFFF.
        if (depth <= 8) pixel = view.palette()[pixel].rgbBlue * 0x010101u;  // grey tables
        EXPECT_EQ(pixel & 0xFFFFFFu, c.shown(x, y)) << x << ", " << y;
        if (depth == 32) {
          EXPECT_EQ(pixel >> 24, kNewPictureFourthByte) << "drawing paints colour only";
        }
      }
  }
}

TEST_F(ToneTest, ConversionUsesAndReleasesOneGraphics) {
  ObjectRef src = MakePicture(host(), {3, 3, 8, true});
  host().ClearEvents();
  Value result = EnsureCompatible(host(), src);
  // The whole list is compared in order, so an added, lost or moved call fails. The description is
  // unlocked before the new picture is made, and the unlocking of the object comes last, after the
  // drawing.
  const std::vector<std::string> expected = {
      "ZELKLockPictureDescription",  "lockPictureDescription",
      "unlockPictureDescription",    "newPicture",
      "pluginPictureGraphicsGetter", "ZELKGraphicsDC",
      "drawPicturePrimitive",        "ZELKUnlockObject"};
  EXPECT_EQ(host().CalledRoutines(), expected);
  EXPECT_EQ(host().ReferenceCount(result.Object()), 1) << "the Graphics let its picture go";
}

TEST_F(ToneTest, NormalisationRefusals) {
  EXPECT_TRUE(EnsureCompatible(host(), ObjectRef()).IsNil());
  EXPECT_TRUE(EnsureBits(host(), ObjectRef(), 32).IsNil());
  ObjectRef src = MakePicture(host(), {3, 3, 8, true});
  // An 8-bit source needs a new picture, so the first call below uses up this one failure, and the
  // depth of 12 is refused for its own sake.
  zelk::simhost::FailNextNewPictures(host(), 1);
  EXPECT_TRUE(EnsureCompatible(host(), src).IsNil()) << "no new picture";
  EXPECT_TRUE(EnsureBits(host(), src, 12).IsNil()) << "a depth the host does not make";
  // A refusal must give back its description locks too.
  EXPECT_EQ(DescriptionLocks(host(), src.get()), 0);
}

TEST_F(ToneTest, SidesBeyondSixteenBitsAreRefusedNotCut) {
  // 32767 is the largest signed 16-bit number. Cut to 16 bits, 40000 would turn into -25536 and
  // 32768 into -32768. The 1-bit depth makes a conversion necessary and keeps such long pictures
  // small.
  for (auto [width, height] : {std::pair{40000, 1}, {1, 32768}}) {
    ObjectRef src = MakePicture(host(), {width, height, 1, false});
    host().ClearEvents();
    EXPECT_TRUE(EnsureCompatible(host(), src).IsNil()) << width << " x " << height;
    // The refusal comes before a picture is asked for.
    EXPECT_EQ(Count(host().CalledRoutines(), "newPicture"), 0);
  }
  ObjectRef widest = MakePicture(host(), {32767, 1, 1, false});
  Value result = EnsureCompatible(host(), widest);
  ASSERT_FALSE(result.IsNil());
  EXPECT_EQ(ViewOf(host(), result).width(), 32767);
}

TEST_F(ToneTest, WithoutGraphicsTheNewPictureComesBackUndrawn) {
  host().Withdraw("pluginPictureGraphicsGetter");
  // Level 200 would show in the result had it been drawn, while an undrawn picture has zero colour
  // bytes.
  ObjectRef src = SolidPicture(host(), {3, 3, 8, true}, 200);
  Value result = EnsureCompatible(host(), src);
  ASSERT_FALSE(result.IsNil());
  EXPECT_EQ(ViewOf(host(), result).Pixel(1, 1), uint32_t(kNewPictureFourthByte) << 24);
}

}  // namespace
}  // namespace zelktest
