// The Movie members: timing and units, selection and active segment, play
// hints, rate and volume, size, next interesting times, tracks, saving, and
// the nothing values of a Movie that wraps no QuickTime movie.
#include "movie_inspect_test.h"
#include "zelk/simhost/folder_items.h"

namespace zelktest {
namespace {

using zelk::simhost::MakeFolderItem;

// Adds no state of its own: the host each test talks to, and the leak counts taken afterwards,
// come from MovieInspectTest.
class MovieExtension : public MovieInspectTest {};

// The FramesXKT names count units of the movie time scale, not pictures. The video movie runs 10 s
// at 600 units a second, so its length is 6000 although it holds 100 pictures.
TEST_F(MovieExtension, TimingIsInUnitsAndSecondsOfTheMovieTimeScale) {
  ObjectRef movie = Open(Peers()->video);
  EXPECT_EQ(Call(movie, "TimeScaleXKT").AsInteger(), 600);
  EXPECT_EQ(Call(movie, "DurationFramesXKT").AsDouble(), 6000.0);
  EXPECT_EQ(Call(movie, "DurationXKT").AsDouble(), 10.0);
  EXPECT_EQ(Call(movie, "LoadStateXKT").AsInteger(), zelkqt::kMovieLoadStateComplete);
  EXPECT_EQ(Call(movie, "UpdateXKT").AsInteger(), 0);

  Set(movie, "TimeXKT", 1234);
  EXPECT_EQ(Get(movie, "TimeXKT").AsInteger(), 1234);
  Set(movie, "PosterTimeXKT", 600);
  EXPECT_EQ(Get(movie, "PosterTimeXKT").AsInteger(), 600);
  EXPECT_EQ(Call(movie, "LoadIntoRamXKT", {1.5, 2.0, 0}).AsInteger(), 0);
  EXPECT_EQ(Call(movie, "LoadIntoRamFramesXKT", {0.0, 600.0, 0}).AsInteger(), 0);
  // A negative start is QuickTime's to refuse.
  EXPECT_EQ(Call(movie, "LoadIntoRamFramesXKT", {-1.0, 600.0, 0}).AsInteger(), zelkqt::invalidTime);
}

// Converting seconds to units drops the fraction. 1.9999 s times 600 is 1199.94 and becomes 1199,
// where rounding would give 1200; 0.5 s is exactly 300.
TEST_F(MovieExtension, SecondsBecomeUnitsByTruncation) {
  ObjectRef movie = Open(Peers()->video);
  Call(movie, "SetActiveSegmentXKT", {1.9999, 0.5});
  // CallByRef writes the answers back into this vector, so the method needs one element for the
  // start and one for the duration.
  std::vector<Value> frames = {0, 0};
  CallByRef(movie, "GetActiveSegmentFramesXKT", frames);
  EXPECT_EQ(frames[0].AsInteger(), 1199);
  EXPECT_EQ(frames[1].AsInteger(), 300);
  std::vector<Value> seconds = {0.0, 0.0};
  CallByRef(movie, "GetActiveSegmentXKT", seconds);
  // The fraction lost on the way in does not come back: the seconds form divides the stored units
  // by the time scale, which gives 1199 / 600 and not 1.9999. The same division on both sides
  // allows an exact comparison.
  EXPECT_EQ(seconds[0].AsDouble(), 1199 / 600.0);
  EXPECT_EQ(seconds[1].AsDouble(), 0.5);

  // The vector still holds 1199 and 300 here, so 60 and 120 can only come from the new call.
  Call(movie, "SetActiveSegmentFramesXKT", {60, 120});
  CallByRef(movie, "GetActiveSegmentFramesXKT", frames);
  EXPECT_EQ(frames[0].AsInteger(), 60);
  EXPECT_EQ(frames[1].AsInteger(), 120);
}

TEST_F(MovieExtension, SelectionSettersChangeOnePartEach) {
  ObjectRef movie = Open(Peers()->video);
  // The rows build on each other, and each one lists both parts of the selection so that a setter
  // disturbing the other part shows up. 2.5 s moves the start to 1500 and leaves the length at
  // 300; 0.9999 s is 599.94 units and gives 599; -0.001 s is -0.6 units and gives 0, where
  // rounding down would give -1.
  const struct {
    const char* property;
    Value value;
    int32_t start, duration;  // units after the assignment
  } steps[] = {
      {"SelectionStartFramesXKT", 600, 600, 0}, {"SelectionLengthFramesXKT", 300, 600, 300},
      {"SelectionStartXKT", 2.5, 1500, 300},    {"SelectionLengthXKT", 0.9999, 1500, 599},
      {"SelectionStartXKT", -0.001, 0, 599},  // truncated toward zero
  };
  for (const auto& step : steps) {
    Set(movie, step.property, step.value);
    EXPECT_EQ(Get(movie, "SelectionStartFramesXKT").AsInteger(), step.start) << step.property;
    EXPECT_EQ(Get(movie, "SelectionLengthFramesXKT").AsInteger(), step.duration) << step.property;
  }
  // Reads the state the last row left, start 0 and length 599, through the getters in seconds.
  EXPECT_EQ(Get(movie, "SelectionLengthXKT").AsDouble(), 599 / 600.0);
  EXPECT_EQ(Get(movie, "SelectionStartXKT").AsDouble(), 0.0);
}

// The hints are read straight from QuickTime, because what matters is the bits that reach the
// movie.
TEST_F(MovieExtension, EachHintMethodSetsAndClearsItsOwnBit) {
  ObjectRef movie = Open(Peers()->video);
  const struct {
    const char* method;
    uint32_t mask;
  } hints[] = {
      {"SetHighQualityXKT", 0x100},
      {"SetHintsSingleFieldXKT", 0x100000},
      {"SetHintsDeinterlaceFieldsXKT", 0x4000000},
      {"SetAllowBlackliningXKT", 0x4000},
      {"SetAllowInterlaceXKT", 0x40},
      {"SetPlayingEveryFrameXKT", 0x40000},
  };
  // The exact comparison below relies on a freshly opened movie having no hints set.
  uint32_t all = 0;
  // Bits pile up from call to call. After the second row the movie must hold 0x100100, so a method
  // that replaced the whole word instead of adding its own bit would fail there.
  for (const auto& hint : hints) {
    Call(movie, hint.method, {true});
    all |= hint.mask;
    EXPECT_EQ(zelkqt::GetMoviePlayHints(qt(), QuickTimeMovie(movie)), all) << hint.method;
  }
  // Clearing goes in the same order, so the first call must remove 0x100 and keep the other five
  // bits; after the last one the word is 0 again.
  for (const auto& hint : hints) {
    Call(movie, hint.method, {false});
    all &= ~hint.mask;
    EXPECT_EQ(zelkqt::GetMoviePlayHints(qt(), QuickTimeMovie(movie)), all) << hint.method;
  }
}

TEST_F(MovieExtension, RatesVolumesAndPlayback) {
  ObjectRef movie = Open(Peers()->both);
  const struct {
    const char* property;
    int32_t value, readBack;
  } values[] = {
      {"PreferredRateXKT", 0x20000, 0x20000},
      {"PreferredVolumeXKT", 128, 128},
      {"VolumeXKT", 0x10100, 0x100},  // only the low 16 bits reach QuickTime
      {"VolumeXKT", -1, -1},          // and come back sign-extended
  };
  // 0x10100 loses its upper half and reads back as 0x100, while -1 keeps 0xFFFF, which is -1 again
  // as a signed 16-bit number.
  for (const auto& v : values) {
    Set(movie, v.property, v.value);
    EXPECT_EQ(Get(movie, v.property).AsInteger(), v.readBack) << v.property;
  }
  Call(movie, "PlayXKT");
  // Only a nonzero rate is asked for, since PlayXKT picks the rate itself.
  EXPECT_NE(Get(movie, "RateXKT").AsInteger(), 0);
  Call(movie, "StopXKT");
  EXPECT_EQ(Get(movie, "RateXKT").AsInteger(), 0);
  // QuickTime rates are 16.16 fixed-point numbers, so 0x10000 is normal speed. Assigning it sets
  // the movie running without PlayXKT.
  Set(movie, "RateXKT", 0x10000);
  EXPECT_EQ(Get(movie, "RateXKT").AsInteger(), 0x10000);
  // Stopping first matters: with a nonzero rate the time could move on between the jumps below and
  // the exact check for time 0.
  Call(movie, "StopXKT");
  Call(movie, "GoToEndXKT");
  EXPECT_TRUE(Call(movie, "IsMovieDoneXKT").AsBoolean());
  Call(movie, "GoToBeginningXKT");
  EXPECT_FALSE(Call(movie, "IsMovieDoneXKT").AsBoolean());
  EXPECT_EQ(Get(movie, "TimeXKT").AsInteger(), 0);
  Set(movie, "ActiveXKT", false);
  EXPECT_FALSE(Get(movie, "ActiveXKT").AsBoolean());
  Set(movie, "ActiveXKT", true);
  EXPECT_TRUE(Get(movie, "ActiveXKT").AsBoolean());
}

TEST_F(MovieExtension, NextVideoSampleCountsOneAtTheGivenTimeOnlyFromZero) {
  ObjectRef movie = Open(Peers()->video);  // a frame every 60 units
  const struct {
    int32_t from;
    std::vector<Value> extra;
    int32_t found;
  } cases[] = {
      {0, {}, 0},     // the edge flag: the sample at 0 counts
      {1, {}, 60},    // no edge flag
      {60, {}, 120},  // nor at a later sample's start
      {0, {1.0}, 0},  // the form with a rate, likewise
      {120, {1.0}, 180},
  };
  for (const auto& c : cases) {
    // The first element carries the time to search from and comes back as the time found; the
    // second comes back as the sample's duration, 600 / 10 = 60 units. The vector is rebuilt for
    // each case because the call overwrites it.
    std::vector<Value> arguments = {c.from, 0};
    // A trailing rate selects the longer form of the method; without it the call has two
    // arguments.
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_TRUE(CallByRef(movie, "NextInterestingVideoTimeXKT", arguments).AsBoolean());
    EXPECT_EQ(arguments[0].AsInteger(), c.found) << "from " << c.from;
    EXPECT_EQ(arguments[1].AsInteger(), 60) << "from " << c.from;
  }
}

TEST_F(MovieExtension, WidthAndHeightMoveOnlyTheFarEdges) {
  ObjectRef movie = Open(Peers()->video);
  // QDRect lists top, left, bottom, right, so this box is 320 wide and 240 high with its corner
  // away from 0. With a corner at 0 a setter that stored the size directly as the far edge would
  // pass unnoticed.
  const zelkqt::QDRect box{5, 10, 245, 330};
  zelkqt::SetMovieBox(qt(), QuickTimeMovie(movie), &box);
  EXPECT_EQ(Get(movie, "MovieWidthXKT").AsInteger(), 320);
  // The new right edge is 10 + 160 = 170 and the new bottom edge 5 + 100 = 105; left and top must
  // not move.
  Set(movie, "MovieWidthXKT", 160);
  Set(movie, "MovieHeightXKT", 100);
  zelkqt::QDRect now{};
  zelkqt::GetMovieBox(qt(), QuickTimeMovie(movie), &now);
  EXPECT_EQ(now.left, 10);
  EXPECT_EQ(now.top, 5);
  EXPECT_EQ(now.right, 170);
  EXPECT_EQ(now.bottom, 105);
  // Widening again brings the right edge back to 10 + 320 = 330, and the height set before stays
  // at 100.
  Set(movie, "MovieWidthXKT", 320);
  zelkqt::GetMovieBox(qt(), QuickTimeMovie(movie), &now);
  EXPECT_EQ(now.right, 330);
  EXPECT_EQ(Get(movie, "MovieWidthXKT").AsInteger(), 320);
  EXPECT_EQ(Get(movie, "MovieHeightXKT").AsInteger(), 100);
}

TEST_F(MovieExtension, TracksByIndexAndIdWithinTheMovieOnly) {
  const struct {
    std::string path;
    int32_t tracks;
  } movies[] = {{Peers()->video, 1}, {Peers()->sound, 1}, {Peers()->both, 2}};
  for (const auto& m : movies) {
    ObjectRef movie = Open(m.path);
    EXPECT_EQ(Call(movie, "TrackCountXKT").AsInteger(), m.tracks) << m.path;
    // Indexes start at 1, so 0, a negative number and one past the last track all give nil instead
    // of a track.
    for (int32_t index : {0, -1, m.tracks + 1})
      EXPECT_TRUE(Call(movie, "GetTrackIndexXKT", {index}).IsNil()) << index;
    for (int32_t index = 1; index <= m.tracks; ++index) {
      ObjectRef track = Track(movie, index);
      ASSERT_TRUE(track);
      const int32_t id = Call(track, "TrackID").AsInteger();
      ObjectRef byId = Call(movie, "GetTrackIDXKT", {id}).AsObject();
      // The two lookups are compared by the QuickTime handle they wrap, so the test does not
      // depend on whether they return the same host object.
      EXPECT_EQ(Get(byId, "TrackHandle").AsInteger(), Get(track, "TrackHandle").AsInteger());
      EXPECT_EQ(Get(byId, "Movie").AsObject(), movie);
    }
    // An id that no track of the movie carries gives nil, like an index out of range.
    EXPECT_TRUE(Call(movie, "GetTrackIDXKT", {999}).IsNil());
  }
}

TEST_F(MovieExtension, SelectionsAddedFromAnotherMovieAndDeleted) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef source = Open(Peers()->both);
  // Selects the first second of the source, 600 units, which is what gets added below.
  Set(source, "SelectionLengthFramesXKT", 600);
  // The insertion point is the very end of the movie, so the added second lengthens it from 6000
  // to 6600 units.
  Set(movie, "SelectionStartFramesXKT", 6000);
  // Moving the selection does not count as a change; only the edit that follows does.
  EXPECT_FALSE(Call(movie, "HasMovieChangedXKT").AsBoolean());
  EXPECT_EQ(Call(movie, "AddMovieSelectionXKT", {source}).AsInteger(), 0);
  EXPECT_EQ(Call(movie, "DurationFramesXKT").AsDouble(), 6600.0);
  EXPECT_TRUE(Call(movie, "HasMovieChangedXKT").AsBoolean());
  Call(movie, "ClearMovieChangedXKT");
  EXPECT_FALSE(Call(movie, "HasMovieChangedXKT").AsBoolean());
  EXPECT_EQ(Call(movie, "AddMovieSelectionXKT", {Nil{}}).AsInteger(), -1);

  // Both parts are set again, so the delete does not depend on what selection the addition left
  // behind. Removing 600 units brings 6600 back to 6000.
  Set(movie, "SelectionStartFramesXKT", 0);
  Set(movie, "SelectionLengthFramesXKT", 600);
  EXPECT_EQ(Call(movie, "DeleteMovieSelectionXKT").AsInteger(), 0);
  EXPECT_EQ(Call(movie, "DurationFramesXKT").AsDouble(), 6000.0);
}

// What ffprobe says of a file: its streams' codec types and its duration.
std::string Probe(const std::string& path) {
  auto result = zelkqt::test::Run({"ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_type:format=duration", "-of", "csv=p=0", path});
  // A failed run gives a fixed word instead of partial output, so it can be told apart from a real
  // description.
  return result.status == 0 ? result.output : "refused";
}

TEST_F(MovieExtension, SavedAndFlattenedFilesAreMoviesFfprobeReads) {
  ObjectRef movie = Open(Peers()->both);
  const std::string expected = Probe(Peers()->both);
  // Needed before the loop: if the source itself could not be read, a saved file that also fails
  // would give "refused" too and compare equal.
  ASSERT_NE(expected, "refused");
  const struct {
    const char* name;
    const char* method;
    std::vector<Value> arguments;  // after the file
  } saves[] = {
      {"flat.mov", "SaveXKT", {true, false}},
      {"active.mov", "SaveXKT", {true, true}},
      {"flattened.mov", "FlattenMovieXKT", {Nil{}, true, Nil{}}},
      {"named.mov", "FlattenMovieXKT", {Value("ab"), true, Value("resource")}},
  };
  for (const auto& save : saves) {
    const std::string path = scratch / save.name;
    // The file goes first in both methods; the rest of each row follows it.
    std::vector<Value> arguments = {MakeFolderItem(host(), path)};
    arguments.insert(arguments.end(), save.arguments.begin(), save.arguments.end());
    EXPECT_EQ(Call(movie, save.method, arguments).AsInteger(), 0) << save.name;
    // Equal text means the same stream types in the same order and the same duration.
    EXPECT_EQ(Probe(path), expected) << save.name;
  }
  // Without replacing, an existing file stays as it was.
  std::vector<Value> again = {MakeFolderItem(host(), scratch / "named.mov"), Nil{}, false, Nil{}};
  // Depends on the loop above having written named.mov. The third argument is the replace flag,
  // false here, so the existing name is an error.
  EXPECT_EQ(Call(movie, "FlattenMovieXKT", again).AsInteger(), zelkqt::dupFNErr);
  // Without a file both methods answer -1, their own value and not a QuickTime error.
  EXPECT_EQ(Call(movie, "SaveXKT", {Nil{}, true, false}).AsInteger(), -1);
  EXPECT_EQ(Call(movie, "FlattenMovieXKT", {Nil{}, Nil{}, true, Nil{}}).AsInteger(), -1);
}

TEST_F(MovieExtension, ResourceSaveWritesAMovieTheHostOpensAgain) {
  ObjectRef movie = Open(Peers()->video);
  const std::string path = scratch / "reference.mov";
  // The first flag is false here, unlike the saves above, and the result is read back by the host
  // and not by ffprobe.
  EXPECT_EQ(Call(movie, "SaveXKT", {MakeFolderItem(host(), path), false, false}).AsInteger(), 0);
  ObjectRef reopened = Open(path);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(Call(reopened, "DurationXKT").AsDouble(), 10.0);
  EXPECT_EQ(Call(reopened, "TrackCountXKT").AsInteger(), 1);
}

TEST_F(MovieExtension, AnEditListsEmptyTimeComesFirst) {
  ObjectRef movie = Open(Peers()->edited);  // 1 s of nothing, then 2 s of video
  // The empty second counts toward the length: 1 s + 2 s = 3 s.
  EXPECT_EQ(Call(movie, "DurationXKT").AsDouble(), 3.0);
  ObjectRef track = Track(movie, 1);
  // The offset is in movie units, so 1 s of empty time is 600.
  EXPECT_EQ(Get(track, "TimeOffset").AsInteger(), 600);
  std::vector<Value> next = {0, 0};
  // The search starts at 0, where a sample would count, but none lies there, so it runs on to unit
  // 600.
  EXPECT_TRUE(CallByRef(movie, "NextInterestingVideoTimeXKT", next).AsBoolean());
  EXPECT_EQ(next[0].AsInteger(), 600) << "the first frame after the empty edit";
  EXPECT_EQ(next[1].AsInteger(), 60);
}

TEST_F(MovieExtension, HugeBoxesStayWithinSixteenBitsAndDrawOnlyIntoTheWorld) {
  ObjectRef movie = Open(Peers()->video);
  Set(movie, "MovieWidthXKT", 100000);  // right := left + value, as a 16-bit field
  // 100000 keeps only its low 16 bits, 34464, which reads as -31072 when signed.
  EXPECT_EQ(Get(movie, "MovieWidthXKT").AsInteger(), int16_t(100000));
  Set(movie, "MovieHeightXKT", 2147483647);  // the sum wraps as host integers do
  // The low 16 bits are 0xFFFF, so the height reads -1. With both sizes negative the box is empty,
  // which is why no picture follows.
  EXPECT_EQ(Get(movie, "MovieHeightXKT").AsInteger(), int16_t(0x7FFFFFFF));
  EXPECT_TRUE(Call(movie, "MoviePictureXKT", {0.0}).IsNil()) << "no picture of an empty box";
  zelkqt::GWorldPtr world = nullptr;
  const zelkqt::QDRect bounds{0, 0, 4, 4};
  ASSERT_EQ(zelkqt::NewGWorld(qt(), &world, 32, &bounds, nullptr, nullptr, 0), 0);
  // The plugin takes the world as a 32-bit Integer, so the pointer has to fit into one.
  const int32_t word = int32_t(reinterpret_cast<uintptr_t>(world));
  // The arguments after the world are left, top, width and height. This rectangle runs from -30000
  // to 2767 both ways and covers the 4 x 4 world many times over.
  EXPECT_EQ(
      Call(movie, "DrawMovieGWorldIntoRectXKT", {word, -30000, -30000, 32767, 32767}).AsInteger(),
      0);
  // Here left plus width and top plus height pass the 32-bit range; the call must still return
  // normally.
  EXPECT_EQ(Call(movie, "DrawMovieGWorldIntoRectXKT",
                 {word, 2147483647, 2147483647, 2147483647, 2147483647})
                .AsInteger(),
            0);
  // TearDown compares the QuickTime object counts with those at the start, so the world has to go
  // before the test ends.
  zelkqt::DisposeGWorld(qt(), world);
}

TEST_F(MovieExtension, AMovieWithoutQuickTimeMovieGivesNothingValues) {
  // A Movie made with New, not opened from a file, has no QuickTime movie behind it.
  ObjectRef empty = host().New("Movie");
  ASSERT_TRUE(empty);
  // Properties are read here through Call, by name and without arguments, so one table serves them
  // and the methods. The world word 1 is no real address: it only gets past the test for 0, and
  // the missing movie must be noticed before anything is drawn into it.
  const struct {
    const char* method;
    std::vector<Value> arguments;
    Value nothing;
  } cases[] = {
      {"TimeScaleXKT", {}, 0},
      {"DurationXKT", {}, -1.0},
      {"DurationFramesXKT", {}, -1.0},
      {"TimeXKT", {}, -1},
      {"PosterTimeXKT", {}, -1},
      {"LoadStateXKT", {}, -1},
      {"UpdateXKT", {}, -1},
      {"TrackCountXKT", {}, -1},
      {"GetTrackIndexXKT", {1}, Nil{}},
      {"GetTrackIDXKT", {1}, Nil{}},
      {"RateXKT", {}, -1},
      {"PreferredRateXKT", {}, -1},
      {"VolumeXKT", {}, 0},
      {"PreferredVolumeXKT", {}, 0},
      {"ActiveXKT", {}, false},
      {"IsMovieDoneXKT", {}, false},
      {"HasMovieChangedXKT", {}, false},
      {"SelectionStartXKT", {}, 0.0},
      {"SelectionLengthXKT", {}, 0.0},
      {"SelectionStartFramesXKT", {}, 0},
      {"SelectionLengthFramesXKT", {}, 0},
      {"MovieWidthXKT", {}, 0},
      {"MovieHeightXKT", {}, 0},
      {"LoadIntoRamXKT", {0.0, 1.0, 0}, -1},
      {"LoadIntoRamFramesXKT", {0.0, 1.0, 0}, -1},
      {"DeleteMovieSelectionXKT", {}, -1},
      {"PosterPictureXKT", {}, Nil{}},
      {"MoviePictureXKT", {0.0}, Nil{}},
      {"MoviePictureFramesXKT", {0.0}, Nil{}},
      {"DrawMovieGWorldXKT", {0}, -1},  // no world: -1 before the movie is looked for
      {"DrawMovieGWorldXKT", {1}, -2},
      {"ShowMovieGWorldIntoRectXKT", {1, 0, 0, 10, 10}, -2},
      {"DrawMovieXKT", {Nil{}}, -1},
      {"SaveXKT", {MakeFolderItem(host(), scratch / "x.mov"), true, false}, -1},
      {"FlattenMovieXKT", {MakeFolderItem(host(), scratch / "x.mov"), Nil{}, true, Nil{}}, -1},
  };
  for (const auto& c : cases) {
    Value answer = Call(empty, c.method, c.arguments);
    EXPECT_EQ(answer, c.nothing) << c.method;
  }
  // Starts from 5 so that the zeros below prove the method wrote to both arguments.
  std::vector<Value> segment = {5, 5};
  CallByRef(empty, "GetActiveSegmentFramesXKT", segment);
  EXPECT_EQ(segment[0].AsInteger(), 0);
  EXPECT_EQ(segment[1].AsInteger(), 0);
  std::vector<Value> next = {0, 0};
  EXPECT_FALSE(CallByRef(empty, "NextInterestingVideoTimeXKT", next).AsBoolean());
  // Setters and actions do nothing.
  for (const char* action :
       {"PlayXKT", "StopXKT", "GoToBeginningXKT", "GoToEndXKT", "ClearMovieChangedXKT"})
    Call(empty, action);
  // Nothing is read back; it is enough that these calls return and leave nothing for TearDown to
  // find.
  Set(empty, "TimeXKT", 5);
  Set(empty, "MovieWidthXKT", 5);
}

}  // namespace
}  // namespace zelktest
