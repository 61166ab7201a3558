// Transitions rendered frame by frame between two host pictures, graphics
// exporters writing pictures of every description type to files that
// ffmpeg reads, and the MoviePlayer members with and without a movie.
#include <zelkqt/quicktime_calls.h>

#include <limits>

#include "host_routine.h"
#include "movieedit_test_support.h"
#include "zelk/simhost/movies.h"
#include "zelk/simhost/pictures.h"

namespace movieedit_test {
namespace {

using zelk::simhost::MakePicture;
using zelk::simhost::PictureShape;
using zelk::simhost::PictureView;
using zelk::simhost::PixelStorage;
using zelkqt::test::ProgramResult;
using zelkqt::test::Run;

// A nil Value becomes an empty reference, so tests can check for "no object" with EXPECT_FALSE or
// EXPECT_TRUE instead of calling AsObject on nil.
ObjectRef AsObject(const Value& value) { return value.IsNil() ? ObjectRef() : value.AsObject(); }

// The size also bounds Pattern below: its factors must keep x * 6 and y * 8 within one byte for
// every pixel.
constexpr int kWidth = 40, kHeight = 30;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A picture of one colour (0xRRGGBB), or of `colour(x, y)`.
template <class Colour>
ObjectRef Painted(Host& host, Colour colour, PictureShape shape = {kWidth, kHeight, 32}) {
  // Colours are given in screen coordinates with y = 0 at the top. For a bottom-up picture the row
  // is flipped before the write, so in a picture 30 high, screen row 0 goes to view row 29. The
  // top byte is set to 0xFF on every pixel, and ColourAt masks it off again.
  ObjectRef picture = MakePicture(host, shape);
  auto view = PictureView::Of(host, picture.get());
  for (int y = 0; y < shape.height; ++y)
    for (int x = 0; x < shape.width; ++x)
      view->SetPixel(x, view->topDown() ? y : shape.height - 1 - y, 0xFF000000u | colour(x, y));
  return picture;
}
ObjectRef Solid(Host& host, uint32_t rgb) {
  return Painted(host, [rgb](int, int) { return rgb; });
}

// Colour (0xRRGGBB) of screen pixel (x, y) of a host picture.
uint32_t ColourAt(Host& host, const ObjectRef& picture, int x, int y) {
  // Uses the same row flip as Painted, so a colour painted at (x, y) is read back at (x, y)
  // whichever way the rows are stored.
  auto view = PictureView::Of(host, picture.get());
  return view->Colour(x, view->topDown() ? y : view->height() - 1 - y) & 0xFFFFFF;
}

// Locks the description just long enough to read its type. The struct starts zeroed, so a lock
// that fills in nothing reads as type 0, which the "unreachable" exporter case expects.
uint32_t DescriptionType(const ObjectRef& picture) {
  zelk::PictureDescription d{};
  zelktest::Resolved<zelk::abi::LockPictureDescription>()(picture.get(), &d);
  zelktest::Resolved<zelk::abi::UnlockPictureDescription>()(picture.get());
  return d.type;
}

class EffectsTest : public MovieEditTest {
 protected:
  // The sources are Values rather than ObjectRefs so that a test can pass Nil() for either one.
  // Frame positions in these tests run from 0 to `frames` inclusive: 0 shows the first source and
  // `frames` the second.
  ObjectRef Sequence(const ObjectRef& effect, const Value& a, const Value& b, int32_t frames) {
    return host().New("QTEffectSequence", {effect, a, b, frames});
  }
};

// Checks only that an object comes back for every id, including zero, a negative one and a large
// one. The rendered pixels are checked in the next test.
TEST_F(EffectsTest, EffectTypesFollowTheWipeId) {
  // The description's atoms are QuickTime's to read; the effect's own type
  // shows in the frames it renders (a cross-fade mixes, a wipe does not).
  for (int32_t id : {1, 100, 101, 200, 201, 300, 301, 5000, 0, -4})
    EXPECT_TRUE(AsObject(Call("GetQTSMPTEEffect", {id}))) << id;
  EXPECT_TRUE(AsObject(Call("GetQTCrossFadeEffect")));
}

TEST_F(EffectsTest, TransitionsShowTheirFramesAgainstExpectedPixels) {
  // An even count gives an exact middle: frame 5 of 10. There the cross-fade is half red and half
  // blue, each channel expected as 0x80, while a wipe has covered half the picture.
  const int32_t frames = 10;
  // Each wipe is sampled near both edges, well away from the moving border. At the middle frame a
  // left-to-right wipe has reached about x = 20 of 40, so x = 3 is already blue and x = 36 still
  // red. The vertical wipe does the same with y = 3 and y = 26.
  const struct {
    const char* name;
    int32_t wipe;  // 0: the cross-fade
    int x, y;
    uint32_t first, middle, last;
  } cases[] = {
      {"cross-fade", 0, 5, 5, kRed, 0x800080, kBlue},
      {"left-to-right wipe, left", 1, 3, 15, kRed, kBlue, kBlue},
      {"left-to-right wipe, right", 1, kWidth - 4, 15, kRed, kRed, kBlue},
      {"top-to-bottom wipe, top", 2, 20, 3, kRed, kBlue, kBlue},
      {"top-to-bottom wipe, bottom", 2, 20, kHeight - 4, kRed, kRed, kBlue},
  };
  ObjectRef red = Solid(host(), kRed), blue = Solid(host(), kBlue);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRef effect =
        AsObject(c.wipe == 0 ? Call("GetQTCrossFadeEffect") : Call("GetQTSMPTEEffect", {c.wipe}));
    ObjectRef sequence = Sequence(effect, red, blue, frames);
    const std::pair<int32_t, uint32_t> shown[] = {
        {0, c.first}, {frames / 2, c.middle}, {frames, c.last}};
    for (const auto& [frame, colour] : shown) {
      // Frame is set before Image is read because the read is what renders; the same sequence is
      // stepped through first, middle and last.
      Set(sequence, "Frame", frame);
      ObjectRef image = AsObject(Get(sequence, "Image"));
      ASSERT_TRUE(image) << "frame " << frame;
      EXPECT_EQ(PictureView::Of(host(), image.get())->width(), kWidth);
      EXPECT_EQ(ColourAt(host(), image, c.x, c.y), colour) << "frame " << frame;
    }
  }
}

// Compares object identity to tell a kept picture from a newly rendered one. `first` stays
// referenced throughout, so its address cannot be reused by a later picture and make the pointer
// comparisons misleading.
TEST_F(EffectsTest, FramesRenderOncePerChangeAndAgainWhenSetBack) {
  ObjectRef sequence = Sequence(AsObject(Call("GetQTCrossFadeEffect")), Solid(host(), kRed),
                                Solid(host(), kBlue), 4);
  ObjectRef first = AsObject(Get(sequence, "Image"));
  ASSERT_TRUE(first);
  EXPECT_EQ(DescriptionType(first), zelk::simhost::kDescriptionQuickTimeWorld);
  EXPECT_EQ(AsObject(Get(sequence, "Image")).get(), first.get()) << "not rendered again";
  Set(sequence, "Frame", 2);
  Set(sequence, "Frame", 0);
  EXPECT_EQ(AsObject(Get(sequence, "Image")).get(), first.get())
      << "setting Frame renders nothing until Image is read";
  Set(sequence, "Frame", 2);
  ObjectRef middle = AsObject(Get(sequence, "Image"));
  EXPECT_NE(middle.get(), first.get());
  EXPECT_EQ(ColourAt(host(), middle, 1, 1), 0x800080u);
  EXPECT_EQ(ColourAt(host(), first, 1, 1), kRed) << "each picture keeps its frame's pixels";
  // This time frame 2 really was rendered in between, so going back to 0 must give a picture other
  // than `middle`, with the first frame's red again.
  Set(sequence, "Frame", 0);
  ObjectRef again = AsObject(Get(sequence, "Image"));
  EXPECT_NE(again.get(), middle.get());
  EXPECT_EQ(ColourAt(host(), again, 1, 1), kRed);
  // Drops the test's reference to the sequence before the pixels are read once more.
  sequence.Reset();
  EXPECT_EQ(ColourAt(host(), again, 1, 1), kRed) << "pictures outlive their sequence";
}

// A missing source on either side, or a missing effect, must make Image nil rather than fail, even
// at the default frame.
TEST_F(EffectsTest, SequencesWithoutAnEffectOrPicturesStayInert) {
  ObjectRef red = Solid(host(), kRed);
  ObjectRef fade = AsObject(Call("GetQTCrossFadeEffect"));
  const std::pair<Value, Value> inert[] = {{Nil(), red}, {red, Nil()}};
  for (const auto& [a, b] : inert) EXPECT_FALSE(AsObject(Get(Sequence(fade, a, b, 5), "Image")));
  EXPECT_FALSE(AsObject(Get(Sequence(ObjectRef(), red, red, 5), "Image")));
  // A world picture as a source is used in place.
  ObjectRef rendered = AsObject(Get(Sequence(fade, red, Solid(host(), kBlue), 2), "Image"));
  // The source here is a picture another sequence rendered. Frame 2 of 2 is the end of the
  // transition, so the second source's blue is expected.
  ObjectRef chained = Sequence(fade, rendered, Solid(host(), kBlue), 2);
  Set(chained, "Frame", 2);
  EXPECT_EQ(ColourAt(host(), AsObject(Get(chained, "Image")), 0, 0), kBlue);
}

// ---------------------------------------------------------------- exporters

class ExporterTest : public MovieEditTest {
 protected:
  // GTEST_SKIP returns from this function, so the base set-up does not run and GoogleTest leaves
  // out the test body.
  void SetUp() override {
    if (PeersMissing()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    MovieEditTest::SetUp();
  }
  // ffmpeg's R, G, B bytes of an image file, or "" when it cannot read it.
  std::string Decoded(const std::string& path) {
    // Raw video on standard output has no header or padding: three bytes per pixel, rows from the
    // top, and the frames of a movie one after another. An empty result makes the callers' size
    // checks fail.
    ProgramResult r = zelkqt::test::Run(
        {"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return r.status == 0 ? r.output : "";
  }
};

// Red grows with x and green with y, so swapped axes, flipped rows or exchanged channels all show
// up as errors. The largest values are 39 * 6 = 234 and 29 * 8 = 232, so neither spills into the
// next channel.
uint32_t Pattern(int x, int y) { return uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40; }

TEST_F(ExporterTest, EachFormatWritesFilesItsReaderOpens) {
  // The first three formats must return every byte exactly; JPEG is lossy and may be off by up to
  // 16 in a channel.
  const struct {
    const char* format;
    const char* extension;
    int maxError;  // per channel
  } cases[] = {{"PNGf", "png", 0}, {"BMPf", "bmp", 0}, {"TIFF", "tif", 0}, {"JPEG", "jpg", 16}};
  ObjectRef picture = Painted(host(), Pattern);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ObjectRef exporter = AsObject(Call("GetQTGraphicsExporter", {c.format}));
    ASSERT_TRUE(exporter);
    EXPECT_EQ(Get(exporter, "DefaultExtension").AsString(), c.extension);
    EXPECT_EQ(Get(exporter, "HasSettingsDialog"), Value(true));
    EXPECT_EQ(Get(exporter, "SettingsDescription").AsString(), "") << "nil";
    const std::string path = dir / (std::string("picture.") + c.extension);
    EXPECT_EQ(Invoke(exporter, "SavePicture", {Item(path), picture}), Value(true));
    const std::string rgb = Decoded(path);
    // Must stop the test on failure, because the loop below indexes the string without checks: 40
    // * 30 * 3 = 3600 bytes.
    ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int channel = 0; channel < 3; ++channel) {
          // Channel 0, 1 and 2 shift by 16, 8 and 0, giving red, green and blue in the order
          // ffmpeg writes them.
          const int want = int(Pattern(x, y) >> (16 - 8 * channel) & 0xFF);
          // The cast matters where char is signed: a byte of 234 would otherwise read as -22. As
          // an index example, green of pixel (2, 1) is at (1 * 40 + 2) * 3 + 1 = 127.
          const int got = uint8_t(rgb[(size_t(y) * kWidth + x) * 3 + channel]);
          worst = std::max(worst, std::abs(want - got));
        }
    EXPECT_LE(worst, c.maxError);
  }
  // An unknown format code gives nil, not an exporter that fails later.
  EXPECT_FALSE(AsObject(Call("GetQTGraphicsExporter", {"xxxx"})));
}

TEST_F(ExporterTest, PicturesOfEveryDescriptionTypeOrNone) {
  // Type 1 (a QuickTime picture), 4 (a graphics world) and 5 (a packed
  // bitmap) are exported; other types are refused and write nothing.
  zelkqt::QuickTimeLibrary& qt = *zelk::simhost::HostQuickTime(host());
  ObjectRef packed = Solid(host(), kBlue);
  zelk::PictureDescription d{};
  // The packed bitmap's handle comes from the locked description, so the conversion to a QuickTime
  // picture is done before the unlock.
  zelktest::Resolved<zelk::abi::LockPictureDescription>()(packed.get(), &d);
  zelkqt::PicHandle handle = nullptr;
  ASSERT_EQ(zelkqt::PackedDibToPicture(qt, d.handle, &handle), zelkqt::noErr);
  zelktest::Resolved<zelk::abi::UnlockPictureDescription>()(packed.get());
  ObjectRef quickTime = zelk::simhost::MakeQuickTimePicture(host(), handle);
  ObjectRef fade = AsObject(Call("GetQTCrossFadeEffect"));
  ObjectRef sequence = host().New("QTEffectSequence", {fade, Solid(host(), kRed), packed, 1});
  // Frame 1 of 1 is the end of the fade, so the world picture is wholly blue, like the other two
  // pictures that are saved.
  Set(sequence, "Frame", 1);
  ObjectRef world = AsObject(Get(sequence, "Image"));
  // The three saved cases are all blue, so one pixel check serves them all. The refused ones carry
  // Pattern, which is never compared because no file is written.
  const struct {
    const char* name;
    ObjectRef picture;
    uint32_t type;
    bool saved;
  } cases[] = {
      {"packed", packed, 5, true},
      {"QuickTime picture", quickTime, 1, true},
      {"graphics world", world, 4, true},
      {"DIB section", Painted(host(), Pattern, {8, 8, 32, true, PixelStorage::kDibSection}), 7,
       false},
      {"unreachable", Painted(host(), Pattern, {8, 8, 32, false, PixelStorage::kUnreachable}), 0,
       false},
  };
  ObjectRef exporter = AsObject(Call("GetQTGraphicsExporter", {"PNGf"}));
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescriptionType(c.picture), c.type);
    // Each case gets its own file name, type0.png to type4.png, so the Exists check cannot be
    // satisfied by a file from an earlier case.
    const std::string path = dir / ("type" + std::to_string(index++) + ".png");
    EXPECT_EQ(Invoke(exporter, "SavePicture", {Item(path), c.picture}), Value(c.saved));
    EXPECT_EQ(Exists(path), c.saved);
    if (c.saved) {
      // The length is passed explicitly because the expected bytes start with zeros, which would
      // end an ordinary C string at once.
      EXPECT_EQ(Decoded(path).substr(0, 3), std::string("\x00\x00\xFF", 3));
    }
  }
  // A path that cannot be created and a nil picture are both reported through the false result.
  EXPECT_EQ(Invoke(exporter, "SavePicture", {Item("/no/such/folder/x.png"), packed}), Value(false));
  EXPECT_FALSE(Exists("/no/such/folder/x.png"));
  EXPECT_EQ(Invoke(exporter, "SavePicture", {Item(dir / "nil.png"), Nil()}), Value(false));
}

TEST_F(ExporterTest, SettingsKeepWhatIsNotSet) {
  ObjectRef exporter = AsObject(Call("GetQTGraphicsExporter", {"JPEG"}));
  ASSERT_TRUE(exporter);
  // Type and creator are set one at a time, each followed by a check of both, to show that setting
  // one does not reset the other. The original creator is read first since its value depends on
  // the exporter.
  const std::string creator = Get(exporter, "OutputFileCreator").AsString();
  Set(exporter, "OutputFileType", Value(std::string("JPEx")));
  EXPECT_EQ(Get(exporter, "OutputFileType").AsString(), "JPEx");
  EXPECT_EQ(Get(exporter, "OutputFileCreator").AsString(), creator);
  Set(exporter, "OutputFileCreator", Value(std::string("zelk")));
  EXPECT_EQ(Get(exporter, "OutputFileType").AsString(), "JPEx");
  EXPECT_EQ(Get(exporter, "OutputFileCreator").AsString(), "zelk");
  Set(exporter, "CompressionQuality", 512);
  EXPECT_EQ(Get(exporter, "CompressionQuality"), Value(512));
  Set(exporter, "DesiredTargetDataSize", 4096);
  EXPECT_EQ(Get(exporter, "DesiredTargetDataSize"), Value(4096));
}

// ---------------------------------------------------------------- the MoviePlayer extension

class PlayerTest : public MovieEditTest {
 protected:
  // As in ExporterTest, skipping returns before the base set-up; the clips these tests open need
  // the same programs.
  void SetUp() override {
    if (PeersMissing()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    MovieEditTest::SetUp();
  }
};

TEST_F(PlayerTest, MembersActOnTheControllerOfThePlayersMovie) {
  ObjectRef player = zelk::simhost::MakeMoviePlayer(host());
  // Without a movie the player has no controller: nothing happens.
  Set(player, "SelStart", 1.0);
  Set(player, "Rate", 2.0);
  // The calls pass simply by returning: without a movie each must do nothing.
  for (const char* method : {"Clear", "Copy", "Cut", "Paste", "Trim", "Undo"})
    Invoke(player, method);
  // Although 2.0 and 1.0 were set above, the getters answer zero, so nothing was stored for a
  // later movie.
  EXPECT_EQ(Get(player, "Rate"), Value(0.0));
  EXPECT_EQ(Get(player, "SelStart"), Value(0.0));
  EXPECT_EQ(Get(player, "EditingEnabled"), Value(false));
  EXPECT_EQ(Get(player, "PlaySelection"), Value(false));

  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 2.0));
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  Set(player, "Movie", movie);
  Set(player, "Rate", 2.0);
  EXPECT_EQ(Get(player, "Rate"), Value(0.0)) << "a stopped movie keeps its rate";
  Invoke(player, "Play");
  // The same assignment as before Play, now expected to take effect.
  Set(player, "Rate", 2.0);
  EXPECT_EQ(Get(player, "Rate"), Value(2.0)) << "only while it plays";
  Invoke(player, "Stop");
  Set(player, "EditingEnabled", true);
  EXPECT_EQ(Get(player, "EditingEnabled"), Value(true));
  Set(player, "SelStart", -1.0);
  EXPECT_EQ(Get(player, "SelStart"), Value(0.0)) << "a negative start selects from 0";
  // The selection now runs from 0.5 to 1.5 seconds of the 2-second clip. The Cut below removes
  // that second, leaving about 1.0, and Undo brings back 2.0; the tolerance of 0.05 allows for
  // frame boundaries.
  Set(player, "SelStart", 0.5);
  Set(player, "SelLength", 1.0);
  EXPECT_DOUBLE_EQ(Get(player, "SelStart").AsDouble(), 0.5);
  EXPECT_DOUBLE_EQ(Get(player, "SelLength").AsDouble(), 1.0);
  Set(player, "PlaySelection", true);
  EXPECT_EQ(Get(player, "PlaySelection"), Value(true));
  Invoke(player, "Cut");
  EXPECT_NEAR(Get(movie, "Duration").AsDouble(), 1.0, 0.05) << "the selection cut";
  Invoke(player, "Undo");
  EXPECT_NEAR(Get(movie, "Duration").AsDouble(), 2.0, 0.05);
  // Detaches the movie while both objects are alive. Locals are destroyed in reverse order, so
  // `movie` would otherwise be released while the player still held it.
  Set(player, "Movie", Nil());
}

// Uses an ordinary video clip, so a movie and controller are present and only the VR part is
// absent. Setters must be ignored and getters must answer zero or false.
TEST_F(PlayerTest, QuickTimeVrMembersAnswerNothingWithoutQuickTimeVr) {
  ObjectRef player = zelk::simhost::MakeMoviePlayer(host());
  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 1.0));
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  Set(player, "Movie", movie);
  for (const char* angle : {"QTVRZoom", "QTVRZoomMax", "QTVRZoomMin", "QTVRPan", "QTVRPanMax",
                            "QTVRPanMin", "QTVRTilt", "QTVRTiltMax", "QTVRTiltMin"}) {
    // A non-zero value is written first, so the zero read back shows it was dropped rather than
    // never set.
    Set(player, angle, 45.0);
    EXPECT_EQ(Get(player, angle), Value(0.0)) << angle;
  }
  for (const char* number : {"QTVRZoomSpeed", "QTVRPanTiltSpeed", "QTVRNode"}) {
    // The last value written is 25, so reading 0 afterwards cannot come from the 0 in the list.
    for (int32_t value : {0, 5, 25}) Set(player, number, value);
    EXPECT_EQ(Get(player, number), Value(0)) << number;
  }
  EXPECT_EQ(Get(player, "QTVRNodeCount"), Value(0));
  EXPECT_EQ(Invoke(player, "QTVRNodeTypePanorama", {1}), Value(false));
  EXPECT_EQ(Invoke(player, "QTVRNodeTypeObject", {1}), Value(false));
  EXPECT_EQ(Invoke(player, "QTVRHotSpotCount", {1}), Value(0));
  EXPECT_EQ(Invoke(player, "QTVRHotSpotID", {1, 1}), Value(0));
  // These two return nothing to compare; they only have to complete.
  Invoke(player, "QTVRTriggerHotSpot", {1});
  Invoke(player, "QTVRToggleHotSpotNames");
  Set(player, "Movie", Nil());
}

}  // namespace
}  // namespace movieedit_test

namespace movieedit_test {
namespace {

TEST_F(ExporterTest, FramesOfTransitionsAndQuickTimePicturesMakeAMovie) {
  // Pictures whose descriptions hold a graphics world or a QuickTime
  // picture are drawn as they are, not appended as erased frames.
  ObjectRef red = Solid(host(), kRed), blue = Solid(host(), kBlue);
  ObjectRef sequence =
      host().New("QTEffectSequence", {AsObject(Call("GetQTCrossFadeEffect")), red, blue, 2});
  // Frame 1 of 2 is the exact middle of the fade, which gives the 0x800080 checked in the movie's
  // first frame.
  Set(sequence, "Frame", 1);
  zelk::PictureDescription d{};
  // Builds a QuickTime picture from the blue bitmap, converting while the description is still
  // locked because the handle comes from it.
  zelktest::Resolved<zelk::abi::LockPictureDescription>()(blue.get(), &d);
  zelkqt::PicHandle handle = nullptr;
  ASSERT_EQ(zelkqt::PackedDibToPicture(*zelk::simhost::HostQuickTime(host()), d.handle, &handle),
            zelkqt::noErr);
  zelktest::Resolved<zelk::abi::UnlockPictureDescription>()(blue.get());
  const std::string path = dir / "transition.mov";
  {
    // The movie lives in its own block so that it is released before ffmpeg opens the file.
    ObjectRef movie = AsObject(Invoke(Item(path), "CreateMovie"));
    ASSERT_TRUE(movie);
    ObjectRef track = AsObject(Invoke(movie, "NewVideoTrack", {kWidth, kHeight, 10.0}));
    Invoke(track, "AppendPicture", {Get(sequence, "Image")});
    Invoke(track, "AppendPicture", {zelk::simhost::MakeQuickTimePicture(host(), handle)});
    // The track reference is given up before the changes are committed.
    track.Reset();
    ASSERT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  }
  const std::string rgb = Decoded(path);
  // Two appended pictures must give exactly two frames of 3600 bytes, 7200 in all; the checks
  // below rely on that length.
  ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3 * 2);
  EXPECT_EQ(rgb.substr(0, 3), std::string("\x80\x00\x80", 3)) << "the cross-fade's middle";
  // Byte 3600 begins the second frame, whose first pixel must be the QuickTime picture's blue. An
  // erased frame would not match.
  EXPECT_EQ(rgb.substr(size_t(kWidth) * kHeight * 3, 3), std::string("\x00\x00\xFF", 3));
}

}  // namespace
}  // namespace movieedit_test
