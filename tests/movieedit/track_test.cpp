// QTTrack, QTSoundTrack and QT3DAudio on movies ffmpeg made and on new
// sound tracks.
#include <cstdlib>
#include <sstream>

#include "movieedit_test_support.h"

namespace movieedit_test {
namespace {

// Turns a nil result into an empty reference, so a test can check it with ASSERT_TRUE or
// EXPECT_FALSE instead of calling AsObject on nil.
ObjectRef AsObject(const Value& value) { return value.IsNil() ? ObjectRef() : value.AsObject(); }

class TrackTest : public MovieEditTest {
 protected:
  void SetUp() override {
    // The skip comes before the base SetUp, so no host is started when the tools are missing.
    if (PeersMissing()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    MovieEditTest::SetUp();
  }
  // An opened movie of video and sound that is never saved.
  ObjectRef OpenScratch(Clip clip = Clip::kVideoAndSound, double seconds = 2.0, int gop = 5) {
    // The file name is fixed, so a second call in the same test would write over the first clip.
    ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", clip, seconds, gop));
    // Without this, edits a test makes could be written to the file when the movie closes.
    if (movie) Set(movie, "SaveOnClose", false);
    return movie;
  }
  ObjectRef Track(const ObjectRef& movie, int32_t index) {
    return AsObject(Invoke(movie, "Track", {index}));
  }
  ObjectRef SoundTrack(const ObjectRef& movie, int32_t index) {
    return AsObject(Invoke(movie, "SoundTrack", {index}));
  }
  // The index of the track of that media type.
  int32_t IndexOf(const ObjectRef& movie, const std::string& type) {
    // Track numbers start at 1 and run up to and including TrackCount.
    for (int32_t i = 1; i <= Get(movie, "TrackCount").AsInteger(); ++i)
      if (Get(Track(movie, i), "MediaType").AsString() == type) return i;
    // Zero is no valid track number. Track and SoundTrack give nil for it, so a missing media type
    // ends in the caller's check of the object.
    return 0;
  }
};

TEST_F(TrackTest, TracksReportTheirMediaAndMissingOnesAreNil) {
  ObjectRef movie = OpenScratch();
  ASSERT_TRUE(movie);
  ASSERT_EQ(Get(movie, "TrackCount"), Value(2));
  // With two tracks the valid numbers are 1 and 2; these are the neighbours on both sides and a
  // negative one.
  for (int32_t index : {0, 3, -1}) {
    EXPECT_FALSE(Track(movie, index)) << index;
    EXPECT_FALSE(SoundTrack(movie, index)) << index;
  }
  // Tracks are looked up by media type, so the test does not depend on the order in which ffmpeg
  // wrote them.
  ObjectRef video = Track(movie, IndexOf(movie, "vide"));
  ObjectRef sound = Track(movie, IndexOf(movie, "soun"));
  ASSERT_TRUE(video && sound);
  EXPECT_NE(Get(video, "TrackID"), Get(sound, "TrackID"));
  EXPECT_NEAR(Get(video, "Duration").AsDouble(), 2.0, 0.05);
  EXPECT_EQ(Get(sound, "TimeScale"), Value(44100));
  // Two seconds at 44100 units a second are 88200. The margin of 1024 units is about 23
  // milliseconds.
  EXPECT_NEAR(Get(sound, "TimeDuration").AsInteger(), 88200, 1024);
  EXPECT_FALSE(SoundTrack(movie, IndexOf(movie, "vide"))) << "a video track is no sound track";
  // Read just before the change, so that exactly one step can be expected from setting one
  // property.
  const int32_t changes = ChangeCount(movie);
  Set(video, "Enabled", false);
  EXPECT_EQ(Get(video, "Enabled"), Value(false));
  EXPECT_EQ(ChangeCount(movie), changes + 1);
  EXPECT_GT(Invoke(video, "DataSize", {0, Get(movie, "TimeDuration").AsInteger()}).AsInteger(), 0);
  // An offset is empty time before the track, in movie units, and lengthens the movie.
  const int32_t scale = Get(movie, "TimeScale").AsInteger();
  // As many units as the time scale make one second, so the two-second movie grows to three.
  Set(video, "TrackOffset", scale);
  EXPECT_EQ(Get(video, "TrackOffset"), Value(scale));
  EXPECT_NEAR(Get(movie, "Duration").AsDouble(), 3.0, 0.05);
}

TEST_F(TrackTest, TrackObjectsKeepTheirMovieAlive) {
  ObjectRef movie = OpenScratch();
  ASSERT_TRUE(movie);
  ObjectRef track = Track(movie, 1);
  // Kept only to ask the host about the object after the test has given up its own reference; it
  // is not used to reach the movie.
  void* const raw = movie.get();
  movie.Reset();
  EXPECT_TRUE(host().IsLive(raw));
  EXPECT_GT(Get(track, "Duration").AsDouble(), 0.0);
}

TEST_F(TrackTest, DeletedTrackGivesNothingAndLeavesTheMovie) {
  ObjectRef movie = OpenScratch();
  ASSERT_TRUE(movie);
  ObjectRef sound = SoundTrack(movie, IndexOf(movie, "soun"));
  ASSERT_TRUE(sound);
  // Delete removes the track from the movie, but the script object stays usable. Its getters then
  // answer zero or an empty string, and Get3D answers nil.
  Invoke(sound, "Delete");
  EXPECT_EQ(Get(movie, "TrackCount"), Value(1));
  EXPECT_EQ(Get(sound, "Duration"), Value(0.0));
  EXPECT_EQ(Get(sound, "TrackID"), Value(0));
  EXPECT_EQ(Get(sound, "MediaType").AsString(), "");
  EXPECT_EQ(Get(sound, "Balance"), Value(0));
  EXPECT_FALSE(AsObject(Invoke(sound, "Get3D")));
  // Deleting again and editing a deleted track must pass quietly; an exception here would fail the
  // test.
  Invoke(sound, "Delete");
  Invoke(sound, "DeleteTrackSegment", {0.0, 1.0});
}

TEST_F(TrackTest, DeletedSegmentShortensTheTrack) {
  ObjectRef movie = OpenScratch(Clip::kSound);
  ASSERT_TRUE(movie);
  ObjectRef sound = SoundTrack(movie, 1);
  ASSERT_TRUE(sound);
  // The arguments are a start and a length: one second is cut out from 0.5, and 2.0 - 1.0 leaves
  // 1.0. Were the second an end, 1.5 seconds would remain.
  Invoke(sound, "DeleteTrackSegment", {0.5, 1.0});
  EXPECT_NEAR(Get(sound, "Duration").AsDouble(), 1.0, 0.05);
}

// ---------------------------------------------------------------- sample search

// Times (seconds) of the video packets ffprobe lists, all or key frames only.
std::vector<double> ProbedFrames(const std::string& path, bool keyOnly) {
  // The csv form without a section name gives lines such as "0.700000,K__": the time, a comma,
  // then the flags, where K marks a key frame.
  std::istringstream lines(
      Probe(path, "packet=pts_time,flags", {"-select_streams", "v:0", "-of", "csv=p=0"}));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    // Lines without a comma, such as blank ones, hold no packet.
    if (comma == std::string::npos) continue;
    // The search for K starts at the comma, and atof stops there, so the whole line can be passed
    // to it.
    if (!keyOnly || line.find('K', comma) != std::string::npos)
      times.push_back(std::atof(line.c_str()));
  }
  return times;
}

// Steps `next` until EOF; how many times it landed before the end.
int StepsToEnd(Host& host, const ObjectRef& movie, const ObjectRef& track, const char* next) {
  // The limit of 1000 ends the loop if the search never reaches the end. The step that reaches the
  // end is counted too, so starting on the first of three key frames gives 3: to the second, to
  // the third, to the end.
  int steps = 0;
  for (; steps < 1000 && !host.Get(movie, "EOF").AsBoolean(); ++steps) host.Invoke(track, next);
  return steps;
}

TEST_F(TrackTest, SampleAndKeyFrameSearchMeetsEveryFrameFfprobeLists) {
  // Two seconds at 10 frames a second make 20 frames. The key frame distance of 7 does not divide
  // 20, so the last group is shorter than the others.
  const std::string path = MakeClip(dir / "key.mov", Clip::kVideo, 2.0, 7);
  const std::vector<double> frames = ProbedFrames(path, false);
  const std::vector<double> keys = ProbedFrames(path, true);
  // The exact counts are checked first, so that a clip of another shape is reported here and not
  // as a failed search. It also makes keys[1] below valid.
  ASSERT_EQ(frames.size(), 20u);
  ASSERT_EQ(keys.size(), 3u);  // frames 0, 7, 14
  ObjectRef movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  ObjectRef video = Track(movie, 1);

  Invoke(video, "FindFirstKeyFrame");
  EXPECT_EQ(Get(movie, "EOF"), Value(false));
  EXPECT_EQ(StepsToEnd(host(), movie, video, "FindNextKeyFrame"), int(keys.size()));
  // Moves back to the start; the key frame search before it has left the movie at its end.
  Invoke(video, "FindFirstSample");
  EXPECT_EQ(StepsToEnd(host(), movie, video, "FindNextSample"), int(frames.size()));
  // The search starts from the position set last, not from where the last one ended.
  Set(movie, "Position", keys[1]);
  // keys[1] is frame 7 at 0.7 seconds. From there the search goes to frame 14 and then to the end:
  // two steps, one fewer than from the start.
  EXPECT_EQ(StepsToEnd(host(), movie, video, "FindNextKeyFrame"), int(keys.size()) - 1);
}

// ---------------------------------------------------------------- sound tracks

TEST_F(TrackTest, SoundTrackReadsItsFormatFromTheMedia) {
  ObjectRef movie = OpenScratch(Clip::kSound);
  ASSERT_TRUE(movie);
  ObjectRef sound = SoundTrack(movie, 1);
  ASSERT_TRUE(sound);
  EXPECT_EQ(Get(sound, "SampleRate"), Value(44100));
  EXPECT_EQ(Get(sound, "SampleSize"), Value(16));
  EXPECT_EQ(Get(sound, "Stereo"), Value(true));
  // The clip's 16-bit big-endian samples carry this code. A new track without samples reports
  // "NONE" instead, as the next test expects.
  EXPECT_EQ(Get(sound, "Compressor").AsString(), "twos");
  EXPECT_EQ(Get(sound, "Volume"), Value(256));
}

TEST_F(TrackTest, NewSoundTrackReportsItsDefaultsUntilItsMediaHasADescription) {
  const std::string path = dir / "new.mov";
  ObjectRef movie = CreateMovie(path);
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  // Nothing is inserted into this track, so the values below cannot come from sound data.
  ObjectRef sound = AsObject(Invoke(movie, "NewSoundTrack"));
  ASSERT_TRUE(sound);
  EXPECT_EQ(Get(sound, "Stereo"), Value(true));
  EXPECT_EQ(Get(sound, "SampleSize"), Value(16));
  EXPECT_EQ(Get(sound, "SampleRate"), Value(44100));
  EXPECT_EQ(Get(sound, "Compressor").AsString(), "NONE");
  EXPECT_EQ(Get(sound, "TimeScale"), Value(44100));
  EXPECT_EQ(Get(sound, "Volume"), Value(256));
  for (const char* tone : {"Balance", "Bass", "Treble"}) EXPECT_EQ(Get(sound, tone), Value(0));
  // The track counts as part of the movie even while it is empty.
  EXPECT_EQ(Get(movie, "TrackCount"), Value(1));
}

// One property written and read back; `set` and `read` differ where the plugin limits the value.
struct SettingCase {
  const char* property;
  int32_t set;
  int32_t read;
};

class SoundSettingTest : public TrackTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(SoundSettingTest, SetValueReadsBackAsStored) {
  ObjectRef movie = OpenScratch(Clip::kSound);
  ASSERT_TRUE(movie);
  ObjectRef sound = SoundTrack(movie, 1);
  Set(sound, GetParam().property, GetParam().set);
  EXPECT_EQ(Get(sound, GetParam().property), Value(GetParam().read));
  // The track itself holds the value: another object of it reads the same.
  EXPECT_EQ(Get(SoundTrack(movie, 1), GetParam().property), Value(GetParam().read));
}

// Volume is cut off at 512, so 1000 reads as 512, while -5 is kept as it is. The index goes into
// the test name because properties repeat and GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    Settings, SoundSettingTest,
    testing::Values(SettingCase{"Volume", 1000, 512}, SettingCase{"Volume", 512, 512},
                    SettingCase{"Volume", -5, -5}, SettingCase{"Volume", 100, 100},
                    SettingCase{"Balance", -64, -64}, SettingCase{"Balance", 127, 127},
                    SettingCase{"Bass", 40, 40}, SettingCase{"Treble", -30, -30}),
    [](const auto& info) {
      return std::string(info.param.property) + "_" + std::to_string(info.index);
    });

TEST_F(TrackTest, BassAndTrebleAreSetTogetherWithoutLosingTheOther) {
  ObjectRef movie = OpenScratch(Clip::kSound);
  ObjectRef sound = SoundTrack(movie, 1);
  ASSERT_TRUE(sound);
  // Both values are read only after both are set; a Treble setter that wrote a fresh pair would
  // put Bass back to 0.
  Set(sound, "Bass", 12);
  Set(sound, "Treble", -7);
  EXPECT_EQ(Get(sound, "Bass"), Value(12));
  EXPECT_EQ(Get(sound, "Treble"), Value(-7));
}

// ---------------------------------------------------------------- sound segments

TEST_F(TrackTest, SoundSegmentsJoinTwoMoviesWithAGap) {
  const std::string path = dir / "joined.mov";
  const std::string clip = MakeClip(dir / "clip.mov", Clip::kSound, 1.0);
  {
    // The inner scope releases both movies and their tracks before ffprobe and ffmpeg read the
    // joined file.
    ObjectRef source = OpenMovie(clip);
    ASSERT_TRUE(source);
    Set(source, "SaveOnClose", false);
    ObjectRef from = SoundTrack(source, 1);
    ObjectRef movie = CreateMovie(path);
    ObjectRef sound = AsObject(Invoke(movie, "NewSoundTrack"));
    ASSERT_TRUE(sound);
    // The numbers are start and length in the source, then the position in this track. One second
    // placed at 0.5 in an empty track leaves half a second of silence in front, so the track lasts
    // 1.5.
    Invoke(sound, "InsertSoundTrackSegment", {from, 0.0, 1.0, 0.5, true, true});
    EXPECT_NEAR(Get(sound, "Duration").AsDouble(), 1.5, 0.01);
    // Position and length: the gap runs from 1.5 to 2.0. The half second appended next then ends
    // at 2.5.
    Invoke(sound, "InsertEmptySoundTrackSegment", {1.5, 0.5});
    Invoke(sound, "AppendSoundTrackSegment", {from, 0.0, 0.5, false, false});
    EXPECT_NEAR(Get(sound, "Duration").AsDouble(), 2.5, 0.01);
    EXPECT_EQ(Get(sound, "Compressor").AsString(), "twos");
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  }
  // If ffprobe gives no duration, Field returns an empty string, atof makes it 0 and the check
  // fails.
  EXPECT_NEAR(std::atof(Field(Probe(path, "format=duration"), "duration").c_str()), 2.5, 0.1);
  EXPECT_TRUE(Decodes(path));
}

TEST_F(TrackTest, SoundSegmentInsertedAtTheStartOfANewTrackHasNoGap) {
  ObjectRef source = OpenScratch(Clip::kSound, 1.0);
  ASSERT_TRUE(source);
  ObjectRef from = SoundTrack(source, 1);
  ObjectRef movie = CreateMovie(dir / "new.mov");
  ASSERT_TRUE(movie);
  Set(movie, "SaveOnClose", false);
  ObjectRef sound = AsObject(Invoke(movie, "NewSoundTrack"));
  // Half a second is taken from 0.25 on and put at position 0. Track and movie must both last 0.5,
  // which shows that no empty time was added in front.
  Invoke(sound, "InsertSoundTrackSegment", {from, 0.25, 0.5, 0.0, true, false});
  EXPECT_NEAR(Get(sound, "Duration").AsDouble(), 0.5, 0.01);
  EXPECT_NEAR(Get(movie, "Duration").AsDouble(), 0.5, 0.01);
}

// ---------------------------------------------------------------- 3D sound settings

struct ThreeDCase {
  // Both sides are Values, so that one table can hold booleans, integers and doubles.
  const char* property;
  Value set;
  Value read;
};

// Built on MovieEditTest and not on TrackTest: these settings need no movie file, so the cases run
// without ffmpeg too.
class ThreeDAudioTest : public MovieEditTest, public testing::WithParamInterface<ThreeDCase> {};

TEST_P(ThreeDAudioTest, SetValuesAreClampedAsTheyAreStored) {
  ObjectRef audio = host().New("QT3DAudio");
  Set(audio, GetParam().property, GetParam().set);
  EXPECT_EQ(Get(audio, GetParam().property), GetParam().read);
}

// Humidity is held within 0 to 100, and a Medium other than 0 or 1 or a SourceMode outside 0 to 3
// becomes 0. RoomReflectivity turns 0.0 and 3.0 into -1.0 but keeps -0.25. RoomSize is stored in
// single precision, so 0.1 comes back as double(0.1f), which is not equal to 0.1.
INSTANTIATE_TEST_SUITE_P(
    Clamps, ThreeDAudioTest,
    testing::Values(ThreeDCase{"CPULoad", true, true}, ThreeDCase{"Medium", 1, 1},
                    ThreeDCase{"Medium", 2, 0}, ThreeDCase{"Medium", -1, 0},
                    ThreeDCase{"Humidity", 150.0, 100.0}, ThreeDCase{"Humidity", -4.0, 0.0},
                    ThreeDCase{"Humidity", 42.5, 42.5}, ThreeDCase{"RoomReflectivity", 3.0, -1.0},
                    ThreeDCase{"RoomReflectivity", 0.0, -1.0},
                    ThreeDCase{"RoomReflectivity", -0.25, -0.25}, ThreeDCase{"SourceMode", 3, 3},
                    ThreeDCase{"SourceMode", 4, 0}, ThreeDCase{"SourceMode", -1, 0},
                    ThreeDCase{"LocationDistance", 2.5, 2.5},
                    ThreeDCase{"LocationDistance", -2.0, 0.0},
                    ThreeDCase{"RoomSize", 0.1, double(0.1f)},
                    ThreeDCase{"LocationListenerVelocity", -3.0, -3.0}),
    [](const auto& info) {
      return std::string(info.param.property) + "_" + std::to_string(info.index);
    });

TEST_F(MovieEditTest, NewThreeDAudioHasItsDefaultsAndADistanceOfZeroSelectsMode2) {
  ObjectRef audio = host().New("QT3DAudio");
  struct Row {
    const char* property;
    Value value;
  };
  for (const Row& row : {Row{"CPULoad", false}, Row{"Medium", 0}, Row{"RoomReflectivity", -1.0},
                         Row{"ReferenceDistance", 1.0}, Row{"LocationDistance", 1.0},
                         Row{"LocationProjectionAngle", 1.0}, Row{"SourceMode", 0}})
    EXPECT_EQ(Get(audio, row.property), row.value) << row.property;
  // The setter has a side effect: -2.0 is stored as distance 0, and that also moves SourceMode
  // from its default 0 to 2.
  Set(audio, "LocationDistance", -2.0);
  EXPECT_EQ(Get(audio, "SourceMode"), Value(2));
}

TEST_F(TrackTest, ThreeDSettingsGoToTheTrackAndComeBack) {
  ObjectRef movie = OpenScratch(Clip::kSound);
  ObjectRef sound = SoundTrack(movie, 1);
  ASSERT_TRUE(sound);
  EXPECT_FALSE(AsObject(Invoke(sound, "Get3D"))) << "no settings yet";
  ObjectRef audio = host().New("QT3DAudio");
  Set(audio, "Humidity", 55.0);
  Set(audio, "LocationAzimuth", 0.75);
  Set(audio, "SourceMode", 1);
  Set(audio, "CPULoad", true);
  Invoke(sound, "Set3D", {audio});
  ObjectRef back = AsObject(Invoke(sound, "Get3D"));
  ASSERT_TRUE(back);
  // RoomReflectivity and LocationDistance were not set above, so their defaults have to survive
  // the round trip as well.
  for (const char* property : {"Humidity", "LocationAzimuth", "SourceMode", "CPULoad",
                               "RoomReflectivity", "LocationDistance"})
    EXPECT_EQ(Get(back, property), Get(audio, property)) << property;
  // Nil is accepted as an argument; the check is that no exception comes out.
  Invoke(sound, "Set3D", {Nil{}});
}

}  // namespace
}  // namespace movieedit_test
