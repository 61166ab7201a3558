// Pictures of a movie at a time and drawing into a caller's offscreen world,
// compared with the frames ffmpeg decodes from the same lossless movie.
#include <zelkwin32/control.h>

#include "movie_inspect_test.h"
#include "zelk/simhost/pictures.h"

namespace zelktest {
namespace {

using zelk::simhost::PictureView;

constexpr int kWidth = 64, kHeight = 48;
// 600 / 5 = 120 units, so frame i starts at unit 120 * i.
constexpr int32_t kFrameUnits = 120;  // 5 frames a second at time scale 600

class MoviePictures : public MovieInspectTest {
 protected:
  void SetUp() override {
    MovieInspectTest::SetUp();
    // The skip in the base SetUp returns only from that function; without this check Peers() would
    // be used while null.
    if (IsSkipped()) return;
    frames = DecodedFrames(Peers()->lossless, kWidth, kHeight);
    // One second at 5 frames a second. The tests index up to frames[4], so they must not run with
    // fewer.
    ASSERT_EQ(frames.size(), 5u);
  }

  // Pixels of a host picture that differ from `frame` in blue, green or red.
  int Differences(const Value& picture, const std::vector<uint8_t>& frame) {
    auto view = PictureView::Of(host(), picture.AsObject().get());
    // A missing view or a wrong size gives -1, which can never pass for the 0 that means equal.
    if (!view || view->width() != kWidth || view->height() != kHeight) return -1;
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Multiplying before dividing gives the byte offset for 24-bit and 32-bit pictures alike:
        // pixel 5 lies at byte 15 or 20.
        const uint8_t* shown = view->ScreenRow(y) + x * view->depth() / 8;
        const uint8_t* expected = frame.data() + (size_t(y) * kWidth + x) * 4;
        differ += shown[0] != expected[0] || shown[1] != expected[1] || shown[2] != expected[2];
      }
    return differ;
  }

  // Pixels of a 32-bit world (A, R, G, B) inside `box` that differ from `frame`
  // scaled into it the nearest way.
  int WorldDifferences(zelkqt::GWorldPtr world, const zelkqt::QDRect& box,
                       const std::vector<uint8_t>& frame) {
    zelkqt::PixMapHandle pixels = zelkqt::GetGWorldPixMap(qt(), world);
    const uint8_t* base = reinterpret_cast<const uint8_t*>((*pixels)->baseAddr);
    const int w = box.right - box.left, h = box.bottom - box.top;
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Steps by rowBytes, not by width times 4, because a row may be longer than its pixels.
        const uint8_t* p = base + size_t(box.top + y) * (*pixels)->rowBytes + (box.left + x) * 4;
        // Picks the source pixel by integer division: in a box 24 high, row 5 shows frame row 5 *
        // 48 / 24 = 10.
        const uint8_t* e = frame.data() + (size_t(y * kHeight / h) * kWidth + x * kWidth / w) * 4;
        // The world stores A, R, G, B and the frame B, G, R, A, so the indexes cross over; alpha
        // is not compared.
        differ += p[1] != e[2] || p[2] != e[1] || p[3] != e[0];
      }
    return differ;
  }

  zelkqt::GWorldPtr NewWorld(int16_t width, int16_t height) {
    zelkqt::GWorldPtr world = nullptr;
    // The rectangle takes bottom before right, hence height before width. The caller disposes of
    // the world.
    const zelkqt::QDRect bounds{0, 0, height, width};
    EXPECT_EQ(zelkqt::NewGWorld(qt(), &world, 32, &bounds, nullptr, nullptr, 0), 0);
    return world;
  }

  std::vector<std::vector<uint8_t>> frames;
};

TEST_F(MoviePictures, PicturesAtTimesAreTheFramesFfmpegDecodes) {
  ObjectRef movie = Open(Peers()->lossless);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int32_t units = int32_t(i) * kFrameUnits;
    // Asks for the frame at its first unit, then 119.9 units later, which truncates to its last
    // unit, 119, and then 0.1 s or 60 units in. The middle keeps rounding of the seconds away from
    // a frame border.
    EXPECT_EQ(Differences(Call(movie, "MoviePictureFramesXKT", {double(units)}), frames[i]), 0)
        << "frame " << i;
    EXPECT_EQ(Differences(Call(movie, "MoviePictureFramesXKT", {units + 119.9}), frames[i]), 0)
        << "frame " << i << ", last unit";
    EXPECT_EQ(Differences(Call(movie, "MoviePictureXKT", {units / 600.0 + 0.1}), frames[i]), 0)
        << "frame " << i << " in seconds";
  }
  Set(movie, "PosterTimeXKT", 3 * kFrameUnits);
  EXPECT_EQ(Differences(Call(movie, "PosterPictureXKT"), frames[3]), 0);
}

TEST_F(MoviePictures, NoPictureOutsideTheMovieOrWithoutVideo) {
  ObjectRef movie = Open(Peers()->lossless);
  // The movie is 600 units long, so 601 lies past its end, and 1e12 does not fit a 32-bit time at
  // all.
  for (double units : {-1.0, 601.0, 1e12, -1e12})
    EXPECT_TRUE(Call(movie, "MoviePictureFramesXKT", {units}).IsNil()) << units;
  ObjectRef sound = Open(Peers()->sound);
  // 0.5 s lies inside the 2 s of sound, so nil comes from the lack of video and not from the time.
  EXPECT_TRUE(Call(sound, "MoviePictureXKT", {0.5}).IsNil());
  EXPECT_TRUE(Call(sound, "PosterPictureXKT").IsNil());
}

TEST_F(MoviePictures, AFailedBitmapGivesNilAndLosesNoPicture) {
  ObjectRef movie = Open(Peers()->lossless);
  // Only one allocation fails, so the second request for the same frame must succeed.
  zelkwin32::FailNextGlobalAllocs(1);  // the packed bitmap QuickTime would make
  EXPECT_TRUE(Call(movie, "MoviePictureFramesXKT", {0.0}).IsNil());
  EXPECT_EQ(Differences(Call(movie, "MoviePictureFramesXKT", {0.0}), frames[0]), 0);
}

TEST_F(MoviePictures, DrawingPutsTheCurrentFrameIntoTheCallersWorld) {
  ObjectRef movie = Open(Peers()->lossless);
  const zelkqt::Movie m = QuickTimeMovie(movie);
  zelkqt::GWorldPtr world = NewWorld(kWidth, kHeight);
  // A second, small world serves as the current port, to show that drawing into the other one puts
  // it back.
  zelkqt::GWorldPtr current = NewWorld(8, 8);
  zelkqt::SetGWorld(qt(), current, nullptr);
  const int32_t word = int32_t(reinterpret_cast<uintptr_t>(world));

  Set(movie, "TimeXKT", 2 * kFrameUnits);
  EXPECT_EQ(Call(movie, "DrawMovieGWorldXKT", {word}).AsInteger(), 0);
  EXPECT_EQ(WorldDifferences(world, {0, 0, kHeight, kWidth}, frames[2]), 0);
  zelkqt::CGrafPtr attached = nullptr, port = nullptr;
  zelkqt::GDHandle device = nullptr;
  zelkqt::GetMovieGWorld(qt(), m, &attached, &device);
  EXPECT_EQ(attached, nullptr) << "Draw puts the movie's world back";
  zelkqt::GetGWorld(qt(), &port, &device);
  EXPECT_EQ(port, current) << "the port is put back";

  Set(movie, "TimeXKT", 4 * kFrameUnits);
  EXPECT_EQ(Call(movie, "DrawMovieGWorldIntoRectXKT", {word, 16, 12, 32, 24}).AsInteger(), 0);
  // Left 16, top 12, width 32 and height 24 become the rectangle top 12, left 16, bottom 36, right
  // 48, which shows the frame at half size.
  EXPECT_EQ(WorldDifferences(world, {12, 16, 36, 48}, frames[4]), 0);
  EXPECT_EQ(Get(movie, "MovieWidthXKT").AsInteger(), kWidth) << "the box is put back";

  Set(movie, "TimeXKT", kFrameUnits);
  EXPECT_EQ(Call(movie, "ShowMovieGWorldXKT", {word}).AsInteger(), 0);
  EXPECT_EQ(WorldDifferences(world, {0, 0, kHeight, kWidth}, frames[1]), 0);
  zelkqt::GetMovieGWorld(qt(), m, &attached, &device);
  EXPECT_EQ(attached, world) << "Show leaves the movie drawing into the world";

  // A zero world or a nil target gives -1 and leaves the current port alone, as the check after
  // these calls shows.
  EXPECT_EQ(Call(movie, "DrawMovieGWorldXKT", {0}).AsInteger(), -1);
  EXPECT_EQ(Call(movie, "ShowMovieGWorldXKT", {0}).AsInteger(), -1);
  EXPECT_EQ(Call(movie, "DrawMovieXKT", {Nil{}}).AsInteger(), -1);
  EXPECT_EQ(Call(movie, "ShowMovieIntoRectXKT", {Nil{}, 0, 0, 10, 10}).AsInteger(), -1);
  zelkqt::GetGWorld(qt(), &port, &device);
  EXPECT_EQ(port, current);

  // ShowMovieGWorldXKT left the movie attached to the world, and the small world is still the
  // current port. Both ties are cut before the worlds are disposed of, so nothing keeps pointing
  // at freed memory.
  zelkqt::SetMovieGWorld(qt(), m, nullptr, nullptr);
  zelkqt::SetGWorld(qt(), nullptr, nullptr);
  zelkqt::DisposeGWorld(qt(), current);
  zelkqt::DisposeGWorld(qt(), world);
}

}  // namespace
}  // namespace zelktest
