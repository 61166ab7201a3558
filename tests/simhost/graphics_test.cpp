// The host's Graphics routines on their own: how a picture is drawn scaled
// into another, and the references a Graphics holds.
#include "zelk/simhost/graphics.h"

#include "host_routine.h"
#include "picture_test.h"
#include "zelk/host_routines.h"

namespace zelktest {
namespace {

class GraphicsTest : public HostTest {
 protected:
  void SetUp() override { StartHost(); }
  // Draws `source` into `bounds` of `target` as a plugin would.
  void Draw(const ObjectRef& target, const ObjectRef& source, zelk::Rect16 bounds) {
    void* graphics = Resolved<zelk::abi::PictureGraphics>()(target.get());
    ASSERT_NE(graphics, nullptr);
    void* dc = Resolved<zelk::abi::GraphicsDc>()(graphics);
    ASSERT_NE(dc, nullptr);
    Resolved<zelk::abi::DrawPicture>()(dc, source.get(), &bounds, 0);
    host().Release(graphics);
  }
};

TEST_F(GraphicsTest, NearestNeighbourScalingByScreenRowsWithClipping) {
  // A 2 x 2 source shown as A B / C D, stored bottom-up; the target top-down.
  const uint32_t a = Bgr(10, 0, 0), b = Bgr(0, 20, 0), c = Bgr(0, 0, 30), d = Bgr(40, 40, 40);
  ObjectRef source = FilledPicture(host(), {2, 2, 24, false}, [&](int32_t x, int32_t row) {
    return row == 1 ? (x == 0 ? a : b) : (x == 0 ? c : d);
  });
  ObjectRef target = SolidPicture(host(), {5, 5, 32, true}, 0x77000000);
  // Four columns from column 2 (the last one off the picture), rows 1 to 4.
  Draw(target, source, {1, 2, 5, 6});
  const PictureView view = ViewOf(host(), Value(target));
  const uint32_t untouched = 0x77000000;
  const uint32_t expected[5][5] = {
      {untouched, untouched, untouched, untouched, untouched},
      {untouched, untouched, a, a, b},
      {untouched, untouched, a, a, b},
      {untouched, untouched, c, c, d},
      {untouched, untouched, c, c, d},
  };
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(view.Pixel(x, y), expected[y][x] | (expected[y][x] == untouched ? 0 : 0x77000000u))
          << x << ", " << y;
}

TEST_F(GraphicsTest, EmptyBoundsDrawNothing) {
  ObjectRef source = SolidPicture(host(), {2, 2, 32, true}, Bgr(1, 2, 3));
  ObjectRef target = SolidPicture(host(), {3, 3, 32, true}, 0);
  Draw(target, source, {2, 2, 2, 3});
  Draw(target, source, {3, 0, 0, 3});
  const PictureView view = ViewOf(host(), Value(target));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(view.Pixel(x, y), 0u);
}

TEST_F(GraphicsTest, TableTargetsTakeTheNearestEntry) {
  const uint32_t colours[] = {Bgr(10, 20, 31), Bgr(250, 10, 10), Bgr(0, 0, 90), Bgr(200, 200, 200)};
  ObjectRef source =
      FilledPicture(host(), {4, 1, 24, true}, [&](int32_t x, int32_t) { return colours[x]; });
  // The host's grey ramp: the rounded mean of the channels.
  ObjectRef grey = MakePicture(host(), {4, 1, 8, true});
  Draw(grey, source, {0, 0, 1, 4});
  const uint32_t greyIndices[] = {20, 90, 30, 200};
  // A table of its own: red, green, blue, then black (lowest index on ties).
  ObjectRef own = MakePicture(host(), {4, 1, 8, true});
  RGBQUAD* table = ViewOf(host(), Value(own)).palette();
  for (int i = 0; i < 256; ++i) table[i] = {0, 0, 0, 0};
  table[0] = {0, 0, 255, 0};
  table[1] = {0, 255, 0, 0};
  table[2] = {255, 0, 0, 0};
  Draw(own, source, {0, 0, 1, 4});
  const uint32_t ownIndices[] = {3, 0, 3, 0};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(ViewOf(host(), Value(grey)).Pixel(x, 0), greyIndices[x]) << x;
    EXPECT_EQ(ViewOf(host(), Value(own)).Pixel(x, 0), ownIndices[x]) << x;
  }
}

TEST_F(GraphicsTest, AGraphicsHoldsItsPictureWhileItLives) {
  ObjectRef picture = MakePicture(host(), {2, 2, 32, true});
  void* graphics = Resolved<zelk::abi::PictureGraphics>()(picture.get());
  EXPECT_EQ(host().ReferenceCount(graphics), 1);
  EXPECT_EQ(host().ReferenceCount(picture.get()), 2);
  void* raw = picture.get();
  picture.Reset();
  EXPECT_TRUE(host().IsLive(raw));
  host().Release(graphics);
  EXPECT_FALSE(host().IsLive(raw));
}

TEST_F(GraphicsTest, DrawsASourceWithMorePixelsThan32BitSizesCount) {
  // 32768 x 32768 at 1 bit is 128 MiB of pixels, but 2^30 of them: their
  // colours at 4 bytes each would be 4 GiB, a size that wraps round to 0.
  ObjectRef source = MakePicture(host(), {32768, 32768, 1});
  ASSERT_TRUE(source);
  const auto sourceView = PictureView::Of(host(), source.get());
  sourceView->SetPixel(16384, 32767 - 16384, 1);  // screen (16384, 16384); rows are bottom-up
  ObjectRef target = SolidPicture(host(), {2, 2, 24, true}, 0);
  Draw(target, source, {0, 0, 2, 2});
  const PictureView view = ViewOf(host(), Value(target));
  EXPECT_EQ(view.Pixel(0, 0), 0u);
  EXPECT_EQ(view.Pixel(1, 1), Bgr(255, 255, 255)) << "pixel (16384, 16384) of the source";
  // Into itself it is too large to copy first, so nothing is drawn: screen
  // (2, 2) would show (16384, 16384) otherwise.
  Draw(source, source, {0, 0, 4, 4});
  EXPECT_EQ(sourceView->Pixel(2, 32767 - 2), 0u);
}

}  // namespace
}  // namespace zelktest
