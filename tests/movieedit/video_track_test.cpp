// QTVideoTrack: new tracks built from host pictures with each codec, depth
// and quality, with and without the compression dialog, saved and then
// read back by ffprobe and decoded by ffmpeg.
#include <cmath>
#include <limits>

#include "movieedit_test_support.h"
#include "zelk/simhost/exceptions.h"
#include "zelk/simhost/pictures.h"

namespace movieedit_test {
namespace {

using zelk::simhost::HostException;
using zelk::simhost::MakePicture;
using zelk::simhost::PictureShape;
using zelk::simhost::PictureView;
using zelkqt::test::ProgramResult;
using zelkqt::test::Run;

// Gives an empty reference for nil, so that tests can check for a missing track or picture
// directly.
ObjectRef AsObject(const Value& value) { return value.IsNil() ? ObjectRef() : value.AsObject(); }

// Colour of pixel (x, y) of frame n as 0xRRGGBB: bands that move with n.
uint32_t Expected(int x, int y, int n) {
  // Each channel wraps at 256: red at x = 63 is 252 in frame 0 and 292 - 256 = 36 in frame 1.
  // Pixel (3, 2) of frame 0 is 12, 10, 5. Because red and blue depend on n, frames that are
  // swapped or repeated are noticed.
  return uint32_t((x * 4 + n * 40) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 |
         uint32_t((x + y + n * 70) & 0xFF);
}

// ffmpeg's frames of the first video stream as R, G, B bytes.
std::string DecodedRgb(const std::string& path) {
  ProgramResult r =
      Run({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  // The output is bare pixels with no header, so frame k starts at k * width * height * 3. On
  // failure the empty string fails the callers' size check.
  return r.status == 0 ? r.output : "";
}

std::string ProbeVideo(const std::string& path, const std::string& entry) {
  // nk=1 drops the key, so the bare value is printed, and -count_frames makes ffprobe decode the
  // stream to fill in nb_read_frames.
  ProgramResult r = Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                         "-show_entries", "stream=" + entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // The failure text matches none of the expected values and shows up in the test's message.
  return r.status == 0 ? out : "ffprobe failed";
}

// Mean difference per channel (0 to 255) of a decoded frame from frame n.
double MeanError(const std::string& rgb, size_t frame, int width, int height, int n) {
  double total = 0;
  // `frame` is the place in the decoded data and `n` the pattern to compare with; they differ when
  // a movie repeats a frame. There is no bounds check, so callers first assert the size of `rgb`.
  const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + frame * width * height * 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 3) {
      // The colour is split into channels as int, so that the differences can be negative before
      // std::abs.
      const uint32_t c = Expected(x, y, n);
      total += std::abs(int(p[0]) - int(c >> 16)) + std::abs(int(p[1]) - int(c >> 8 & 0xFF)) +
               std::abs(int(p[2]) - int(c & 0xFF));
    }
  return total / (double(width) * height * 3);
}

class VideoTrackTest : public MovieEditTest {
 public:
  // A host picture's pixels as R, G, B rows from the top.
  std::string RgbOf(const ObjectRef& picture) {
    std::string rgb;
    auto view = PictureView::Of(host(), picture.get());
    for (int y = 0; y < view->height(); ++y)
      for (int x = 0; x < view->width(); ++x) {
        // Picture rows may be stored from the bottom up. The top row is then read from row height
        // - 1, so the result runs from the top in both cases.
        const uint32_t c = view->Colour(x, view->topDown() ? y : view->height() - 1 - y);
        // The casts keep the low eight bits, which drops the higher channels left by the shift.
        rgb += {char(c >> 16), char(c >> 8), char(c)};
      }
    return rgb;
  }

 protected:
  void SetUp() override {
    if (PeersMissing()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    MovieEditTest::SetUp();
  }
  void TearDown() override {
    // Dialog answers live in the QuickTime module, so they are reset before the base TearDown
    // gives up its reference to it.
    AnswerDialogs(0);
    MovieEditTest::TearDown();
  }
  void AnswerDialogs(int32_t answer, const char* code = "    ", int32_t depth = 0,
                     uint32_t quality = 0) {
    // In these tests answer 1 makes the dialog return false and 2 makes it return true with the
    // given code, depth and quality. The code must have four characters, padded with spaces if
    // shorter.
    zelkqt::test::Control<ZelkQTAnswerDialogsProc>(QuickTimeModule(), zelkqt::kAnswerDialogsExport)(
        answer, zelkqt::FourCC({code[0], code[1], code[2], code[3], 0}), depth, quality);
  }
  // Frame n of the test pattern as a host picture of `depth` bits.
  ObjectRef Frame(int width, int height, int n, int32_t depth = 32) {
    ObjectRef picture = MakePicture(host(), PictureShape{width, height, depth});
    auto view = PictureView::Of(host(), picture.get());
    // The pattern counts rows from the top, and SetPixel gets the row mirrored: row 0 of a 48-row
    // picture goes to 47. The flip is fixed here, while RgbOf asks the view for its direction.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) view->SetPixel(x, height - 1 - y, Expected(x, y, n));
    return picture;
  }
  ObjectRef NewTrack(const ObjectRef& movie, int width, int height, double rate) {
    return AsObject(Invoke(movie, "NewVideoTrack", {width, height, rate}));
  }
  // A movie file of `frames` frames of the pattern, written through a track
  // set up by `setUp`.
  template <class SetUp>
  std::string WriteMovie(const std::string& name, int frames, SetUp setUp, int width = 64,
                         int height = 48, double rate = 15.0) {
    const std::string path = dir / name;
    ObjectRef movie = CreateMovie(path);
    EXPECT_TRUE(movie);
    // A function that returns a value cannot use ASSERT_TRUE, so the failure is recorded and the
    // path is returned early.
    if (!movie) return path;
    ObjectRef track = NewTrack(movie, width, height, rate);
    EXPECT_TRUE(track);
    if (!track) return path;
    // Codec, depth and quality are chosen before the first picture is appended.
    setUp(track);
    for (int n = 0; n < frames; ++n) Invoke(track, "AppendPicture", {Frame(width, height, n)});
    // This must come before CommitChanges, or the movie would be saved without them.
    track.Reset();  // the frames enter the track
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(true));
    return path;
  }
};

TEST_F(VideoTrackTest, FrameRatesBecomeTimeScalesThatFfprobeReports) {
  // The rate is the time scale divided by the frame duration. Whole rates use a duration of 1;
  // 12.5 uses 10, since 125 / 10 = 12.5, which ffprobe prints reduced as 25/2, and 0.5 is 5 / 10.
  const struct {
    double rate;
    int32_t frameDuration;
    const char* probed;
  } cases[] = {{15.0, 1, "15/1"}, {12.5, 10, "25/2"}, {0.5, 10, "1/2"}, {30.0, 1, "30/1"}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::string path = WriteMovie(
        "rate" + std::to_string(index++) + ".mov", 3,
        [&](const ObjectRef& track) {
          // These run inside the set-up step, so they see the new track before it has any frame.
          EXPECT_EQ(Get(track, "FrameDuration"), Value(c.frameDuration));
          EXPECT_DOUBLE_EQ(Get(track, "FrameRate").AsDouble(), c.rate);
          EXPECT_EQ(Get(track, "Width"), Value(64));
          EXPECT_EQ(Get(track, "Height"), Value(48));
          EXPECT_EQ(Get(track, "Depth"), Value(24));
        },
        64, 48, c.rate);
    EXPECT_EQ(ProbeVideo(path, "r_frame_rate"), c.probed);
    // The slowest case is the reason for asking for a frame count: three frames at 0.5 a second
    // already last six seconds.
    EXPECT_EQ(ProbeVideo(path, "nb_read_frames"), "3");
    EXPECT_EQ(ProbeVideo(path, "codec_name"), "rawvideo") << "no type chosen is raw";
  }
}

TEST_F(VideoTrackTest, RatesWithoutATimeScaleMakeNoTrack) {
  ObjectRef movie = CreateMovie(dir / "bad.mov");
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  // Zero and a negative rate give no positive time scale, NaN fails every ordinary comparison, and
  // 1e300 is far beyond a 32-bit time scale.
  for (double rate : {0.0, -12.5, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    EXPECT_FALSE(NewTrack(movie, 64, 48, rate)) << rate;
  }
  // 1 << 16 is 65536, while the whole part of a signed 16.16 number ends at 32767.
  EXPECT_FALSE(NewTrack(movie, 1 << 16, 48, 15.0)) << "a side beyond 16.16";
  // A track of no size has no world to draw into: its frames add nothing.
  ObjectRef empty = NewTrack(movie, 0, 0, 15.0);
  ASSERT_TRUE(empty);
  Invoke(empty, "AppendPicture", {Frame(8, 8, 0)});
  // Frames enter the movie when the track object goes, so the duration means something only after
  // this.
  empty.Reset();
  EXPECT_EQ(Get(movie, "Duration"), Value(0.0));
}

TEST_F(VideoTrackTest, EveryCodecWritesWhatFfmpegDecodes) {
  // Raw, rle, png, tga and tiff keep each pixel at 24 bits or more. Raw at 16 bits loses precision
  // per channel, and the remaining codecs are lossy, so these get a bound on the mean error
  // instead.
  const struct {
    const char* code;
    int32_t depth;
    double maxMeanError;  // 0: every pixel exactly
    const char* ffmpegName;
  } cases[] = {
      {"raw ", 24, 0, "rawvideo"}, {"raw ", 32, 0, "rawvideo"}, {"rle ", 24, 0, "qtrle"},
      {"rle ", 32, 0, "qtrle"},    {"png ", 24, 0, "png"},      {"tga ", 24, 0, "targa"},
      {"tiff", 24, 0, "tiff"},     {"raw ", 16, 5, "rawvideo"}, {"jpeg", 24, 5, "mjpeg"},
      {"mjpa", 24, 5, "mjpeg"},    {"cvid", 24, 12, "cinepak"}, {"rpza", 16, 8, "rpza"},
      {"SVQ1", 24, 10, "svq1"},    {"mp4v", 24, 6, "mpeg4"},    {"avc1", 24, 6, "h264"},
  };
  const int frames = 3, width = 64, height = 48;
  int index = 0;
  // Each codec writes its own file, which is then judged twice: by ffmpeg's decoder, and by
  // opening it again in the host.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " at " + std::to_string(c.depth));
    const std::string path =
        WriteMovie("codec" + std::to_string(index++) + ".mov", frames, [&](const ObjectRef& track) {
          Set(track, "CompressionType", Value(std::string(c.code)));
          Set(track, "Depth", c.depth);
          EXPECT_EQ(Get(track, "CompressionType").AsString(), c.code);
        });
    EXPECT_EQ(ProbeVideo(path, "codec_name"), c.ffmpegName);
    EXPECT_EQ(ProbeVideo(path, "nb_read_frames"), std::to_string(frames));
    const std::string rgb = DecodedRgb(path);
    // Fatal, because MeanError reads three full frames: 64 * 48 * 3 * 3 = 27648 bytes.
    ASSERT_EQ(rgb.size(), size_t(width) * height * 3 * frames);
    for (int n = 0; n < frames; ++n)
      EXPECT_LE(MeanError(rgb, n, width, height, n), c.maxMeanError) << "frame " << n;
    // The stand-in decodes the saved frames too: the movie's Picture at each.
    ObjectRef saved = OpenMovie(path);
    ASSERT_TRUE(saved);
    Set(saved, "SaveOnClose", false);
    for (int n = 0; n < frames; ++n) {
      // WriteMovie used its default of 15 frames a second, so frame n begins at n / 15 seconds.
      Set(saved, "Position", n / 15.0);
      ObjectRef picture = AsObject(Get(saved, "Picture"));
      ASSERT_TRUE(picture) << "frame " << n;
      // RgbOf returns a single picture, so the place is 0 while the pattern is still n.
      EXPECT_LE(MeanError(RgbOf(picture), 0, width, height, n), c.maxMeanError) << "frame " << n;
    }
  }
}

// H.261 codes QCIF and CIF pictures only. The type is installed, so it is
// taken without an exception; frames of a track of another size fail to
// compress and none is appended.
TEST_F(VideoTrackTest, H261WritesItsTwoSizesAndAppendsNothingAtOthers) {
  // 176 x 144 and 352 x 288 are QCIF and CIF; 64 x 48 stands for any other size.
  const struct {
    int width, height;
    int framesWritten;
  } cases[] = {{176, 144, 3}, {352, 288, 3}, {64, 48, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string name = "h261-" + std::to_string(c.width) + ".mov";
    ObjectRef movie = CreateMovie(dir / name);
    ASSERT_TRUE(movie);
    ObjectRef track = NewTrack(movie, c.width, c.height, 15.0);
    ASSERT_TRUE(track);
    Set(track, "CompressionType", Value(std::string("h261")));
    EXPECT_EQ(Get(track, "CompressionType").AsString(), "h261");
    for (int n = 0; n < 3; ++n) Invoke(track, "AppendPicture", {Frame(c.width, c.height, n)});
    track.Reset();
    // Three frames at 15 a second last 0.2 seconds, and the unsupported size leaves 0. The track
    // is released first, so that its frames are in the movie by now.
    EXPECT_NEAR(Get(movie, "Duration").AsDouble(), c.framesWritten / 15.0, 1e-9);
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(true));
    // Closes the movie before ffprobe opens the file.
    movie.Reset();
    // Without frames there is no video for ffprobe to count or ffmpeg to decode.
    if (c.framesWritten == 0) continue;
    EXPECT_EQ(ProbeVideo(dir / name, "codec_name"), "h261");
    EXPECT_EQ(ProbeVideo(dir / name, "nb_read_frames"), std::to_string(c.framesWritten));
    const std::string rgb = DecodedRgb(dir / name);
    ASSERT_EQ(rgb.size(), size_t(c.width) * c.height * 3 * c.framesWritten);
    for (int n = 0; n < c.framesWritten; ++n)
      EXPECT_LE(MeanError(rgb, n, c.width, c.height, n), 10) << "frame " << n;
  }
}

TEST_F(VideoTrackTest, PicturesOfEveryDepthAndSizeAreScaledIntoTheFrame) {
  // A nil picture is an erased (white) frame; smaller pictures are scaled
  // up to the track's size.
  const std::string path = dir / "depths.mov";
  ObjectRef movie = CreateMovie(path);
  ASSERT_TRUE(movie);
  ObjectRef track = NewTrack(movie, 32, 24, 10.0);
  ASSERT_TRUE(track);
  Invoke(track, "AppendPicture", {Nil()});
  // The three depths draw the same pattern 0, so the frames differ only in what the picture's
  // depth loses.
  for (int32_t depth : {16, 24, 32}) Invoke(track, "AppendPicture", {Frame(32, 24, 0, depth)});
  Invoke(track, "AppendPicture", {Frame(16, 12, 0)});
  track.Reset();
  // The movie now holds five frames: 0 is white, 1 to 3 come from 16, 24 and 32 bits, and 4 is the
  // enlarged picture.
  ASSERT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  EXPECT_EQ(ProbeVideo(path, "nb_read_frames"), "5");
  const std::string rgb = DecodedRgb(path);
  ASSERT_EQ(rgb.size(), size_t(32) * 24 * 3 * 5);
  // 32 * 24 * 3 = 2304 bytes of 0xFF are one white frame.
  EXPECT_EQ(rgb.substr(0, 32 * 24 * 3), std::string(32 * 24 * 3, '\xFF'));
  EXPECT_LE(MeanError(rgb, 1, 32, 24, 0), 5.0) << "16 bits: five a channel";
  // No codec was chosen, so the track stores raw pixels, and pictures of 24 and 32 bits must come
  // back exactly.
  EXPECT_EQ(MeanError(rgb, 2, 32, 24, 0), 0.0);
  EXPECT_EQ(MeanError(rgb, 3, 32, 24, 0), 0.0);
  // The half-size picture is stretched over the frame: pixel (x, y) shows
  // about what (x / 2, y / 2) of it holds (QuickTime may smooth).
  const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + 4 * 32 * 24 * 3;
  // Doubling the size spreads pixel (3, 2) over x 6 to 7 and y 4 to 5, so these four pixels should
  // be near 12, 10, 5.
  const uint32_t c = Expected(3, 2, 0);
  for (int y : {4, 5})
    for (int x : {6, 7}) {
      const uint8_t* q = p + (y * 32 + x) * 3;
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(q[channel], int(c >> (16 - 8 * channel) & 0xFF), 12) << x << "," << y;
    }
}

TEST_F(VideoTrackTest, QualityIsHeldIn1024thsAndClamped) {
  ObjectRef movie = CreateMovie(dir / "quality.mov");
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  ObjectRef track = NewTrack(movie, 8, 8, 15.0);
  ASSERT_TRUE(track);
  // 768 / 1024 is 75 percent.
  EXPECT_DOUBLE_EQ(Get(track, "CompressionQuality").AsDouble(), 75.0) << "768 by default";
  // 50 is exactly 512 / 1024 and comes back unchanged. 33 does not fit the steps and reads as
  // about 33.008. Values outside 0 to 100 move to the nearer end, and NaN becomes 0.
  const struct {
    double set;
    double read;
  } cases[] = {{50, 50},
               {150, 100},
               {-1, 0},
               {33, 100.0 * 338 / 1024},  // 337.92 + 0.5 truncated
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    Set(track, "CompressionQuality", c.set);
    EXPECT_DOUBLE_EQ(Get(track, "CompressionQuality").AsDouble(), c.read) << c.set;
  }
}

TEST_F(VideoTrackTest, CompressionTypesNotInstalledRaiseAndStay) {
  ObjectRef movie = CreateMovie(dir / "types.mov");
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  ObjectRef track = NewTrack(movie, 8, 8, 15.0);
  ASSERT_TRUE(track);
  // The type comes back as four zero characters, not as an empty string, so the expected value is
  // built by count.
  EXPECT_EQ(Get(track, "CompressionType").AsString(), std::string(4, '\0')) << "none chosen";
  // Nil is a valid choice and selects raw, which differs from the state before any choice.
  Set(track, "CompressionType", Nil());
  EXPECT_EQ(Get(track, "CompressionType").AsString(), "raw ");
  // Caught by hand because the exception's class name is checked; ADD_FAILURE covers the case that
  // nothing is thrown.
  try {
    Set(track, "CompressionType", Value(std::string("xxxx")));
    ADD_FAILURE() << "no exception";
  } catch (const HostException& e) {
    EXPECT_EQ(e.className(), "UnsupportedFormatException");
  }
  EXPECT_EQ(Get(track, "CompressionType").AsString(), "xxxx") << "the code is stored all the same";
}

TEST_F(VideoTrackTest, TheDialogChoosesSettingsOrLeavesItsDefaultWhenCancelled) {
  {
    ObjectRef movie = CreateMovie(dir / "cancelled.mov");
    ASSERT_TRUE(movie);
    Set(movie, "SaveOnClose", false);
    ObjectRef track = NewTrack(movie, 8, 8, 15.0);
    // Cancelling returns false, yet the track is not as it was: its type was unset and is now the
    // dialog's default.
    AnswerDialogs(1);
    EXPECT_EQ(Invoke(track, "SelectCompressionSettings", {Frame(8, 8, 0)}), Value(false));
    EXPECT_EQ(Get(track, "CompressionType").AsString(), "rpza");
  }
  // Set before WriteMovie, since the dialog opens inside the set-up step.
  AnswerDialogs(2, "png ", 24, 1024);
  const std::string path = WriteMovie("dialog.mov", 3, [&](const ObjectRef& track) {
    // Nil shows that the dialog also works without a picture, unlike the call above, which passes
    // one.
    EXPECT_EQ(Invoke(track, "SelectCompressionSettings", {Nil()}), Value(true));
    EXPECT_EQ(Get(track, "CompressionType").AsString(), "png ");
    EXPECT_EQ(Get(track, "Depth"), Value(24));
    EXPECT_DOUBLE_EQ(Get(track, "CompressionQuality").AsDouble(), 100.0);
  });
  EXPECT_EQ(ProbeVideo(path, "codec_name"), "png");
  EXPECT_EQ(ProbeVideo(path, "r_frame_rate"), "15/1") << "the dialog keeps the rate";
  const std::string rgb = DecodedRgb(path);
  ASSERT_EQ(rgb.size(), size_t(64) * 48 * 3 * 3);
  // png is lossless, so an exact match shows that the chosen codec and depth were really used.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(MeanError(rgb, n, 64, 48, n), 0.0) << "frame " << n;
}

TEST_F(VideoTrackTest, ExistingTracksContinueTheirMediaAndSegmentsCopy) {
  // Two raw frames, patterns 0 and 1, written with an empty set-up step.
  const std::string first = WriteMovie("first.mov", 2, [](const ObjectRef&) {});
  ObjectRef movie = OpenMovie(first);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(AsObject(Invoke(movie, "VideoTrack", {2}))) << "no second track";
  ObjectRef track = AsObject(Invoke(movie, "VideoTrack", {1}));
  ASSERT_TRUE(track);
  EXPECT_EQ(Get(track, "Width"), Value(64));
  EXPECT_DOUBLE_EQ(Get(track, "FrameRate").AsDouble(), 15.0) << "frames as long as the media's";
  // Pattern 2 continues the series, so first.mov then holds patterns 0, 1, 2 and serves as the
  // source for the copy.
  Invoke(track, "AppendPicture", {Frame(64, 48, 2)});
  track.Reset();
  ASSERT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  // The file is closed here because it is probed next and then opened again as the source.
  movie.Reset();
  EXPECT_EQ(ProbeVideo(first, "nb_read_frames"), "3");

  const std::string second = dir / "second.mov";
  ObjectRef source = OpenMovie(first);
  ObjectRef copy = CreateMovie(second);
  ASSERT_TRUE(source && copy);
  Set(source, "SaveOnClose", false);
  ObjectRef from = AsObject(Invoke(source, "VideoTrack", {1}));
  ObjectRef to = NewTrack(copy, 64, 48, 15.0);
  ASSERT_TRUE(from && to);
  // Start and length in seconds: 3 / 15 copies three frames, and the next call adds one more from
  // the beginning, so the copy holds patterns 0, 1, 2, 0.
  Invoke(to, "AppendVideoTrackSegment", {from, 0.0, 3.0 / 15, true, false});
  Invoke(to, "AppendVideoTrackSegment", {from, 0.0, 1.0 / 15, true, false});
  // Both track objects are released before the commit, as in WriteMovie, so that the copied frames
  // are in the movie when it is saved.
  to.Reset();
  from.Reset();
  ASSERT_EQ(Invoke(copy, "CommitChanges"), Value(true));
  copy.Reset();
  EXPECT_EQ(ProbeVideo(second, "nb_read_frames"), "4");
  const std::string rgb = DecodedRgb(second);
  ASSERT_EQ(rgb.size(), size_t(64) * 48 * 3 * 4);
  for (int n : {0, 1, 2}) EXPECT_EQ(MeanError(rgb, n, 64, 48, n), 0.0) << "frame " << n;
  // The fourth frame is the second segment's copy of the first, so place 3 is compared with
  // pattern 0.
  EXPECT_EQ(MeanError(rgb, 3, 64, 48, 0), 0.0);
}

}  // namespace
}  // namespace movieedit_test

namespace movieedit_test {
namespace {

TEST_F(VideoTrackTest, PictureAndPosterShowTheFramesOfTheMovie) {
  const std::string path = WriteMovie("pictures.mov", 3, [](const ObjectRef&) {});
  ObjectRef movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  auto shows = [&](const Value& picture, int n) {
    auto view = PictureView::Of(host(), picture.IsNil() ? nullptr : picture.AsObject().get());
    // A picture of another size fails here, before the loops read pixels that it may not have.
    if (!view || view->width() != 64 || view->height() != 48) return false;
    // Compares exactly, which works because the movie is raw. The mask drops bits above the 24 of
    // the colour, and 47 - y mirrors the rows of a picture stored from the bottom up.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if ((view->Colour(x, view->topDown() ? y : 47 - y) & 0xFFFFFF) != Expected(x, y, n))
          return false;
    return true;
  };
  EXPECT_TRUE(shows(Get(movie, "Picture"), 0));
  // 2 / 15 seconds is where the third frame begins. The position stays there for the Poster check,
  // so a poster that followed the position would show pattern 2 and fail.
  Set(movie, "Position", 2.0 / 15);
  EXPECT_TRUE(shows(Get(movie, "Picture"), 2));
  EXPECT_TRUE(shows(Get(movie, "Poster"), 0)) << "the poster is at time 0";
}

}  // namespace
}  // namespace movieedit_test
