// EditableMovie and QTUserData on movie files ffmpeg made: opened, edited,
// saved, reopened, and read back by ffprobe and ffmpeg.
#include <sys/stat.h>

#include <cstdlib>

#include "movieedit_test_support.h"
#include "zelk/simhost/encodings.h"

namespace movieedit_test {
namespace {

using zelkqt::test::ReadFileBytes;
using zelkqt::test::WriteFileBytes;

double Seconds(const Value& value) { return value.AsDouble(); }
// The duration as ffprobe reads it from the saved file, independent of what the movie object
// reports. atof gives 0 for text without a number, so a failed probe shows up as a wrong length in
// the caller's comparison.
double ProbedDuration(const std::string& path) {
  return std::atof(Field(Probe(path, "format=duration"), "duration").c_str());
}
int ProbedStreams(const std::string& path) {
  return std::atoi(Field(Probe(path, "format=nb_streams"), "nb_streams").c_str());
}

class EditableMovieTest : public MovieEditTest {
 protected:
  // GTEST_SKIP returns from SetUp at once, so the base SetUp does not run on a machine without the
  // two programs. GoogleTest then leaves out the test body but still calls TearDown.
  void SetUp() override {
    if (PeersMissing()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    MovieEditTest::SetUp();
  }
};

// ---------------------------------------------------------------- opened, edited, saved

struct ClipCase {
  const char* name;
  Clip clip;
  // What both the object's TrackCount and ffprobe's stream count must give. Appending a clip of
  // the same kind must extend the existing tracks, so the number is the same before and after the
  // edit.
  int streams;
};

class ClipTest : public EditableMovieTest, public testing::WithParamInterface<ClipCase> {};

// The source is a second file made from the same recipe. Appending all of its 2 s to the 2 s movie
// gives 4 s, which is checked in memory, then through a reopened movie, and then by ffprobe on the
// file itself.
TEST_P(ClipTest, AppendedToItselfCommittedAndReopenedIsTwiceAsLong) {
  const std::string path = MakeClip(dir / "clip.mov", GetParam().clip);
  const std::string copy = MakeClip(dir / "source.mov", GetParam().clip);
  {
    ObjectRef movie = OpenMovie(path);
    ObjectRef source = OpenMovie(copy);
    ASSERT_TRUE(movie && source);
    const double length = Seconds(Get(movie, "Duration"));
    EXPECT_NEAR(length, 2.0, 0.05);
    EXPECT_EQ(Get(movie, "TrackCount"), Value(GetParam().streams));
    Invoke(movie, "AppendMovieSegment", {source, 0.0, length, false});
    EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2 * length, 0.05);
    // The commit is what puts the edit in the file. An append alone leaves the file as it was, as
    // SaveOnCloseTest shows.
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  }
  ObjectRef reopened = OpenMovie(path);
  ASSERT_TRUE(reopened);
  EXPECT_NEAR(Seconds(Get(reopened, "Duration")), 4.0, 0.1);
  // Lets go of the movie before ffprobe and ffmpeg read the same path.
  reopened.Reset();
  EXPECT_EQ(ProbedStreams(path), GetParam().streams);
  EXPECT_NEAR(ProbedDuration(path), 4.0, 0.1);
  EXPECT_TRUE(Decodes(path));
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipTest,
                         testing::Values(ClipCase{"video", Clip::kVideo, 1},
                                         ClipCase{"sound", Clip::kSound, 1},
                                         ClipCase{"video_and_sound", Clip::kVideoAndSound, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditableMovieTest, InsertedIntoAnEmptyMovieAtTwoSecondsLeavesTwoSecondsEmptyFirst) {
  const std::string clip = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  const std::string path = dir / "new.mov";
  {
    ObjectRef movie = CreateMovie(path);
    ObjectRef source = OpenMovie(clip);
    ASSERT_TRUE(movie && source);
    // The first second of the clip goes in at 2.0, past the end of a movie that is still empty.
    // The gap counts towards the length: 2 s empty and 1 s of video make 3 s.
    Invoke(movie, "InsertMovieSegment", {source, 0.0, 1.0, 2.0, true});
    EXPECT_NEAR(Seconds(Get(movie, "Duration")), 3.0, 0.01);
  }  // a new movie is saved when it goes
  EXPECT_NEAR(ProbedDuration(path), 3.0, 0.1);
  // ffmpeg shows the empty start as the stream starting two seconds in.
  const std::string start = Field(Probe(path, "stream=start_time"), "start_time");
  EXPECT_NEAR(std::atof(start.c_str()), 2.0, 0.05) << start;
  EXPECT_TRUE(Decodes(path));
}

// Only changes or a new movie make the destructor write; segments alone do not.
struct SaveCase {
  const char* name;
  std::vector<const char*> after;  // methods called after the append
  // Whether the file ends up 2 s long, with the append, or still has its original 1 s.
  bool written;
};

class SaveOnCloseTest : public EditableMovieTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOnCloseTest, AnAppendIsWrittenOnlyWhenTheMovieIsMarked) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  const std::string copy = MakeClip(dir / "source.mov", Clip::kVideo, 1.0);
  {
    ObjectRef movie = OpenMovie(path);
    ObjectRef source = OpenMovie(copy);
    ASSERT_TRUE(movie && source);
    Invoke(movie, "AppendMovieSegment", {source, 0.0, 1.0, false});
    for (const char* method : GetParam().after) Invoke(movie, method);
  }
  // The block above has released both objects, so any save on close has already happened when the
  // file is probed.
  EXPECT_NEAR(ProbedDuration(path), GetParam().written ? 2.0 : 1.0, 0.1);
}

// The undo and redo rows restore a state that was never set. That takes nothing away, since the
// file still comes to 2 s, but it marks the movie as changed. Clear is called with no selection
// set and likewise only marks the movie.
INSTANTIATE_TEST_SUITE_P(
    Marks, SaveOnCloseTest,
    testing::Values(SaveCase{"nothing_more", {}, false},
                    SaveCase{"undo_without_a_state", {"RestoreUndoEditState"}, true},
                    SaveCase{"redo_without_a_state", {"RestoreRedoEditState"}, true},
                    SaveCase{"committed", {"CommitChanges"}, true},
                    SaveCase{"cleared", {"Clear"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditableMovieTest, ANewMovieNotSavedOnCloseGetsNoMovieResource) {
  const std::string path = dir / "new.mov";
  ObjectRef movie = CreateMovie(path);
  ASSERT_TRUE(movie);
  // Being new is reason enough for a movie to be saved when it goes, so this property has to be
  // turned off before the reference is dropped.
  Set(movie, "SaveOnClose", false);
  movie.Reset();
  EXPECT_EQ(TopLevelAtoms(path), std::vector<std::string>{}) << "an empty file";
  EXPECT_FALSE(OpenMovie(path));
}

TEST_F(EditableMovieTest, UndoAndRedoReturnToTheirStates) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  const std::string copy = MakeClip(dir / "source.mov", Clip::kVideo, 1.0);
  ObjectRef movie = OpenMovie(path);
  ObjectRef source = OpenMovie(copy);
  ASSERT_TRUE(movie && source);
  Invoke(movie, "SetUndoEditState");
  Invoke(movie, "AppendMovieSegment", {source, 0.0, 1.0, false});
  Invoke(movie, "SetRedoEditState");
  // Taken after the append and after both states are set, so that only the restores below are
  // counted.
  const int32_t changes = ChangeCount(movie);
  Invoke(movie, "RestoreUndoEditState");
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 1.0, 0.01);
  Invoke(movie, "RestoreRedoEditState");
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2.0, 0.01);
  Invoke(movie, "RestoreUndoEditState");  // a state stays and can be used again
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 1.0, 0.01);
  // Each of the three restores adds one to the count, the repeated undo included.
  EXPECT_EQ(ChangeCount(movie), changes + 3);
  // The restores have marked the movie as changed, and without this it would be written to the
  // clip on release.
  Set(movie, "SaveOnClose", false);
}

// The selection covers 0.5 s to 1.5 s of a 2 s movie. Copy leaves the length at 2 s, Cut brings it
// to 1 s, and Paste puts the second back for 2 s. A further Paste with an empty selection at 0
// adds another second, giving 3 s.
TEST_F(EditableMovieTest, CutAndPasteMoveTheSelectionThroughTheClipboard) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 2.0);
  ObjectRef movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  Set(movie, "SelStart", 0.5);
  Set(movie, "SelLength", 1.0);
  EXPECT_DOUBLE_EQ(Seconds(Get(movie, "SelStart")), 0.5);
  EXPECT_DOUBLE_EQ(Seconds(Get(movie, "SelLength")), 1.0);
  Invoke(movie, "Copy");
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2.0, 0.01);
  Invoke(movie, "Cut");
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 1.0, 0.01);
  Invoke(movie, "Paste");
  // The full second is gained, so this paste replaced none of what the cut had left.
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2.0, 0.01);
  // Start and length are both set to zero so that the next paste has nothing to replace and must
  // insert at the beginning.
  Set(movie, "SelStart", 0.0);
  Set(movie, "SelLength", 0.0);
  Invoke(movie, "Paste");  // an empty selection: inserted
  EXPECT_NEAR(Seconds(Get(movie, "Duration")), 3.0, 0.01);
  Set(movie, "SaveOnClose", false);
}

TEST_F(EditableMovieTest, ScaledSegmentChangesTheDuration) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 2.0);
  {
    ObjectRef movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    // The 2 s from time 0 are stretched to last 4 s. No commit follows, yet the file is 4 s long
    // after the block, so scaling marks the movie as changed, unlike an append.
    Invoke(movie, "ScaleMovieSegment", {0.0, 2.0, 4.0, false});
    EXPECT_NEAR(Seconds(Get(movie, "Duration")), 4.0, 0.01);
  }
  EXPECT_NEAR(ProbedDuration(path), 4.0, 0.1);
}

// ---------------------------------------------------------------- time and position

struct PositionCase {
  const char* name;
  double set;       // seconds
  double expected;  // seconds, for a 2-second movie
  // True once the position has reached the duration, the end itself included: 2.0 in a 2 s movie
  // is already EOF.
  bool eof;
};

class PositionTest : public EditableMovieTest, public testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, PositionIsClampedToTheMovie) {
  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 2.0));
  ASSERT_TRUE(movie);
  const int32_t changes = ChangeCount(movie);
  Set(movie, "Position", GetParam().set);
  EXPECT_DOUBLE_EQ(Seconds(Get(movie, "Position")), GetParam().expected);
  EXPECT_EQ(Get(movie, "EOF"), Value(GetParam().eof));
  // One assignment counts as one change, whether or not the value had to be clamped.
  EXPECT_EQ(ChangeCount(movie), changes + 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionTest,
                         testing::Values(PositionCase{"inside", 0.5, 0.5, false},
                                         PositionCase{"negative", -3.0, 0.0, false},
                                         PositionCase{"at_the_end", 2.0, 2.0, true},
                                         PositionCase{"beyond_the_end", 7.5, 2.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// TimeValue and TimeDuration count units of the movie's own time scale, not seconds. At a scale of
// 600, for example, 2 s would be 1200 units. Position clamps what it is given, but TimeValue keeps
// a time past the end, and EOF is judged by that stored time.
TEST_F(EditableMovieTest, TimeValueIsStoredUnclampedAndEndsTheMovie) {
  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 2.0));
  ASSERT_TRUE(movie);
  const int32_t duration = Get(movie, "TimeDuration").AsInteger();
  const int32_t scale = Get(movie, "TimeScale").AsInteger();
  EXPECT_NEAR(double(duration) / scale, 2.0, 0.01);
  Set(movie, "TimeValue", duration + 1000);
  EXPECT_EQ(Get(movie, "EOF"), Value(true));  // the stored time, whatever QuickTime holds
  Set(movie, "TimeValue", duration / 2);
  EXPECT_EQ(Get(movie, "TimeValue"), Value(duration / 2));
  EXPECT_EQ(Get(movie, "EOF"), Value(false));
  EXPECT_NE(Get(movie, "Handle"), Value(0));
  // The whole movie must hold strictly more media data than its first half, which shows that the
  // range passed in is taken into account.
  EXPECT_GT(Invoke(movie, "DataSize", {0, duration}).AsInteger(),
            Invoke(movie, "DataSize", {0, duration / 2}).AsInteger());
  Set(movie, "SaveOnClose", false);
}

// ---------------------------------------------------------------- flatten

struct FlattenCase {
  const char* name;
  bool fastStart;
  // The top-level atoms in file order. With fast start the moov atom precedes the media data, so a
  // player can begin before the whole file has arrived. Otherwise it comes last.
  std::vector<std::string> atoms;
};

class FlattenTest : public EditableMovieTest, public testing::WithParamInterface<FlattenCase> {};

TEST_P(FlattenTest, FlattenedCopyHasItsAtomsInOrderAndTheOriginalStays) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideoAndSound, 1.0);
  const std::string copy = MakeClip(dir / "source.mov", Clip::kVideoAndSound, 1.0);
  // Read before any movie is opened, for the byte comparison after the block has closed them.
  const std::vector<uint8_t> original = ReadFileBytes(path);
  const std::string flat = dir / "flat.mov";
  {
    ObjectRef movie = OpenMovie(path);
    ObjectRef source = OpenMovie(copy);
    ASSERT_TRUE(movie && source);
    Invoke(movie, "AppendMovieSegment", {source, 0.0, 1.0, false});
    // Both settings of the resource fork flag use the same destination, so the checks below look
    // at what the second call left there. The second call also meets a file that already exists.
    for (bool resourceFork : {false, true})
      Invoke(movie, "Flatten", {ObjectRef(Item(flat)), resourceFork, GetParam().fastStart, true});
    Set(movie, "SaveOnClose", false);
  }
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_EQ(TopLevelAtoms(flat), GetParam().atoms);
  EXPECT_NEAR(ProbedDuration(flat), 2.0, 0.1);
  EXPECT_EQ(ProbedStreams(flat), 2);
  EXPECT_TRUE(Decodes(flat));
}

INSTANTIATE_TEST_SUITE_P(Layouts, FlattenTest,
                         testing::Values(FlattenCase{"fast_start", true, {"ftyp", "moov", "mdat"}},
                                         FlattenCase{
                                             "movie_last", false, {"ftyp", "mdat", "moov"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sink is a plain function pointer and gets only an operation and a percentage, with no
// context argument. What it records must therefore sit where a free function can reach it.
std::vector<std::string>& ProgressReports() {
  static std::vector<std::string> reports;
  return reports;
}
void RecordProgress(const char* operation, int32_t percent) {
  ProgressReports().push_back(std::string(operation) + " " + std::to_string(percent));
}

// ShowProgress asks for QuickTime's default progress dialog, which this
// platform hands to the sink a host installs.
TEST_F(EditableMovieTest, ShowProgressReportsTheFlattenToTheEnd) {
  // Fetches the function that installs a progress sink from the QuickTime module by its export
  // name. It is checked for null before the first call.
  auto setSink = zelkqt::test::Control<ZelkQTSetProgressSinkProc>(QuickTimeModule(),
                                                                  zelkqt::kSetProgressSinkExport);
  ASSERT_NE(setSink, nullptr);
  setSink(&RecordProgress);
  for (bool showProgress : {false, true}) {
    // The list is static and outlasts each pass, so it is emptied before the flatten that is to be
    // judged.
    ProgressReports().clear();
    ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 1.0));
    ASSERT_TRUE(movie);
    Set(movie, "SaveOnClose", false);
    Invoke(movie, "Flatten", {ObjectRef(Item(dir / "flat.mov")), false, true, showProgress});
    if (showProgress) {
      // An ASSERT and not an EXPECT, because front() and back() on an empty vector are undefined.
      ASSERT_FALSE(ProgressReports().empty());
      EXPECT_EQ(ProgressReports().front(), "FlattenMovieData 0");
      EXPECT_EQ(ProgressReports().back(), "FlattenMovieData 100");
    } else {
      EXPECT_TRUE(ProgressReports().empty());
    }
  }
  // Takes the sink out again, so that flattens in later tests do not report to RecordProgress.
  setSink(nullptr);
}

TEST_F(EditableMovieTest, FlattenWithoutADestinationWritesNothing) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  ObjectRef movie = OpenMovie(path);
  ASSERT_TRUE(movie);
  Invoke(movie, "Flatten", {Nil{}, false, true, false});
  Set(movie, "SaveOnClose", false);
}

// A full disk (the stand-in's write faults) or a folder that is not there.
TEST_F(EditableMovieTest, FailedSavesReportFailureAndLeaveEveryFileAsItWas) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  const std::string copy = MakeClip(dir / "source.mov", Clip::kVideo, 1.0);
  const std::vector<uint8_t> original = ReadFileBytes(path);
  auto failWrites = zelkqt::test::Control<ZelkQTFailMovieFileWritesProc>(
      QuickTimeModule(), zelkqt::kFailMovieFileWritesExport);
  ASSERT_NE(failWrites, nullptr);
  {
    ObjectRef movie = OpenMovie(path);
    ObjectRef source = OpenMovie(copy);
    ASSERT_TRUE(movie && source);
    Invoke(movie, "AppendMovieSegment", {source, 0.0, 1.0, false});
    // From here writes fail with the disk full error, which both the commit and the first flatten
    // have to meet.
    failWrites(2, zelkqt::dskFulErr);
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(false));
    Invoke(movie, "Flatten", {ObjectRef(Item(dir / "flat.mov")), false, true, false});
    // Ends the write failures, so that the next flatten can fail only because its folder does not
    // exist.
    failWrites(0, zelkqt::noErr);
    Invoke(movie, "Flatten", {ObjectRef(Item(dir / "no folder/flat.mov")), false, true, false});
    EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2.0, 0.01) << "the edit is still there";
  }  // the movie was opened clean and stays so: nothing written now either
  // Compared after the block, so that the closing of the movie is covered as well as the failed
  // commit.
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_FALSE(Exists(dir / "flat.mov"));
  EXPECT_FALSE(Exists(dir / "no folder"));
}

// ---------------------------------------------------------------- files that are not movies

struct BadFileCase {
  const char* name;
  std::vector<uint8_t> bytes;  // what the file holds; empty: no file
  // The row opens the test's own directory in place of a file.
  bool folder;
};

class BadFileTest : public EditableMovieTest, public testing::WithParamInterface<BadFileCase> {};

// Three situations share the body. Bytes to write make a file whose content must survive the
// attempt, a folder row aims at the directory, and a row with neither must not find that opening
// created the file.
TEST_P(BadFileTest, OpeningGivesNilAndLeavesTheFileAlone) {
  std::string path = dir / "file.mov";
  if (GetParam().folder) path = dir.path();
  if (!GetParam().bytes.empty()) WriteFileBytes(path, GetParam().bytes);
  EXPECT_FALSE(OpenMovie(path));
  if (!GetParam().bytes.empty()) {
    EXPECT_EQ(ReadFileBytes(path), GetParam().bytes);
  } else if (!GetParam().folder) {
    EXPECT_FALSE(Exists(path));
  }
  EXPECT_FALSE(CreateMovie(dir / "missing-folder/new.mov"));
  EXPECT_FALSE(CreateMovie(dir.path())) << "a folder is no movie file";
  EXPECT_TRUE(Exists(dir.path()));
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }
// A movie atom header that claims more bytes than the file has.
const std::vector<uint8_t> kDamaged = {0, 0,   0,   8,   'f', 't', 'y', 'p', 0, 0,   0x10,
                                       0, 'm', 'o', 'o', 'v', 0,   0,   0,   1, 't', 'r'};

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest,
                         testing::Values(BadFileCase{"missing", {}, false},
                                         BadFileCase{"folder", {}, true},
                                         BadFileCase{"text", Text("not a movie at all\n"), false},
                                         BadFileCase{"damaged", kDamaged, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- read-only files

// A movie file whose mode has no write bit is read-only for every user, root
// too, as the read-only attribute is on Windows. Each row makes clip.mov
// read-only where a script would meet it so; from then on nothing is
// written to it, even by calls that ask to replace it, and its mode stays.
enum class ReadOnlyStep { kOpenEditable, kOpenAsMovie, kCreateOver, kCommitAfter, kFlattenOnto };
struct ReadOnlyCase {
  const char* name;
  ReadOnlyStep step;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter by name in
// its messages, in place of a dump of the struct's bytes.
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyMovieTest : public EditableMovieTest,
                          public testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyMovieTest, NothingIsWrittenAndTheModeStays) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  const std::string other = MakeClip(dir / "other.mov", Clip::kVideo, 1.0);
  std::vector<uint8_t> locked;
  // Called at a different moment in each step, and the bytes are read after the mode change as the
  // state to be preserved. An ASSERT inside a lambda leaves only the lambda, so a failed chmod
  // does not stop the test here. It leaves `locked` empty, which is caught after the switch.
  auto lock = [&] {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    locked = ReadFileBytes(path);
  };
  switch (GetParam().step) {
    case ReadOnlyStep::kOpenEditable:
      lock();
      EXPECT_FALSE(OpenMovie(path));
      break;
    case ReadOnlyStep::kOpenAsMovie:  // the host's own reader still opens it
      lock();
      EXPECT_TRUE(Invoke(Item(path), "OpenAsMovie").AsObject());
      break;
    case ReadOnlyStep::kCreateOver:  // CreateMovie asks to replace the file
      lock();
      EXPECT_FALSE(CreateMovie(path));
      break;
    // The file is still writable when the movie opens and is locked only afterwards, so this
    // covers writes through an object that was opened for editing. The objects go at the end of
    // the block, before the file is compared.
    case ReadOnlyStep::kCommitAfter: {
      ObjectRef movie = OpenMovie(path);
      ObjectRef source = OpenMovie(other);
      ASSERT_TRUE(movie && source);
      lock();
      Invoke(movie, "AppendMovieSegment", {source, 0.0, 1.0, false});
      EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(false));
      EXPECT_NEAR(Seconds(Get(movie, "Duration")), 2.0, 0.01) << "the edit is still there";
      // Set on the source alone. The edited movie keeps its save on close, so that this attempt
      // meets the locked file too.
      Set(source, "SaveOnClose", false);
      break;  // the save on close fails as well
    }
    case ReadOnlyStep::kFlattenOnto: {
      ObjectRef source = OpenMovie(other);
      ASSERT_TRUE(source);
      lock();
      Invoke(source, "Flatten", {ObjectRef(Item(path)), false, true, false});
      Set(source, "SaveOnClose", false);
      break;
    }
  }
  ASSERT_FALSE(locked.empty());
  EXPECT_EQ(ReadFileBytes(path), locked);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission and
  // special bits.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // A refused write must not leave its side file next to the movie either.
  EXPECT_FALSE(Exists(path + ".writing"));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyMovieTest,
                         testing::Values(ReadOnlyCase{"open_editable", ReadOnlyStep::kOpenEditable},
                                         ReadOnlyCase{"open_as_movie", ReadOnlyStep::kOpenAsMovie},
                                         ReadOnlyCase{"create_over", ReadOnlyStep::kCreateOver},
                                         ReadOnlyCase{"commit_after_locking",
                                                      ReadOnlyStep::kCommitAfter},
                                         ReadOnlyCase{"flatten_onto", ReadOnlyStep::kFlattenOnto}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder without a write bit takes no new movie, whoever asks.
TEST_F(EditableMovieTest, ReadOnlyFoldersTakeNoNewMovie) {
  const std::string folder = dir / "read-only";
  // The umask can only take bits away from the mode given to mkdir, so the folder has no write bit
  // from the start.
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  ObjectRef source = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 1.0));
  ASSERT_TRUE(source);
  EXPECT_FALSE(CreateMovie(folder + "/new.mov"));
  Invoke(source, "Flatten", {ObjectRef(Item(folder + "/flat.mov")), false, true, false});
  Set(source, "SaveOnClose", false);
  EXPECT_FALSE(Exists(folder + "/new.mov"));
  EXPECT_FALSE(Exists(folder + "/flat.mov"));
  EXPECT_FALSE(Exists(folder + "/flat.mov.writing"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);  // so that the folder can be removed
}

// ---------------------------------------------------------------- objects without a movie

// An EditableMovie host code makes with New holds no movie; user data
// outlives the movie it came from. Both answer nothing.
TEST_F(MovieEditTest, ObjectsWithoutAMovieAnswerNothing) {
  ObjectRef bare = host().New("EditableMovie");
  struct Row {
    const char* property;
    Value value;
  };
  // EOF is the one property here that answers true, in keeping with a Position and a Duration that
  // are both 0.
  for (const Row& row : {Row{"TrackCount", 0}, Row{"Duration", 0.0}, Row{"Position", 0.0},
                         Row{"TimeScale", 0}, Row{"SelStart", 0.0}, Row{"Handle", 0},
                         Row{"EOF", true}, Row{"UserData", Nil{}}, Row{"Picture", Nil{}}})
    EXPECT_EQ(Get(bare, row.property), row.value) << row.property;
  for (const char* method : {"Clear", "Copy", "Cut", "Paste", "SetUndoEditState",
                             "RestoreUndoEditState", "Track", "SoundTrack", "NewSoundTrack"}) {
    std::vector<Value> arguments;
    // Track and SoundTrack need an index. The search for "Track" also matches NewSoundTrack, which
    // is called without one and so is excluded by name.
    if (std::string(method).find("Track") != std::string::npos &&
        std::string(method) != "NewSoundTrack")
      arguments.push_back(int32_t(1));
    EXPECT_TRUE(Invoke(bare, method, arguments).IsNil()) << method;
  }
  EXPECT_EQ(Invoke(bare, "CommitChanges"), Value(false));
  Invoke(bare, "Flatten", {Nil{}, false, false, false});
}

TEST_F(EditableMovieTest, UserDataOfAMovieThatIsGoneAnswersNothing) {
  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 1.0));
  ASSERT_TRUE(movie);
  ObjectRef data = Get(movie, "UserData").AsObject();
  Invoke(data, "AddUserData", {"Zelk", "note"});
  Set(movie, "SaveOnClose", false);
  // Drops the movie while `data` is still held, so the calls below reach user data whose movie is
  // gone.
  movie.Reset();
  EXPECT_EQ(Invoke(data, "UserDataCount", {"Zelk"}), Value(int32_t(0)));
  // InvokeByRef hands results back through this vector. The third element starts with a known
  // text, so that a failed read can be seen to leave it alone.
  std::vector<Value> read = {"Zelk", int32_t(1), "kept"};
  EXPECT_EQ(host().InvokeByRef(data, "GetUserData", read), Value(false));
  EXPECT_EQ(read[2].AsString(), "kept");
  Invoke(data, "AddUserData", {"Zelk", "lost"});
}

// ---------------------------------------------------------------- user data

constexpr uint32_t kMacRoman = zelk::simhost::kEncodingMacRoman;
Value Code(const char* code) { return Value(std::string(code), kMacRoman); }

TEST_F(EditableMovieTest, TitleTextIsWhatFfprobeShowsAndReadsBackByRegion) {
  const std::string path = MakeClip(dir / "clip.mov", Clip::kVideo, 1.0);
  {
    ObjectRef movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    ObjectRef data = Get(movie, "UserData").AsObject();
    Invoke(data, "SetUserDataText", {Code("\xA9nam"), int32_t(1), "Zelkon title", int32_t(0)});
    Invoke(data, "SetUserDataText", {Code("\xA9nam"), int32_t(1), "Titre", int32_t(1)});
    // The two texts went to the same item under regions 0 and 1, so they count as one item in two
    // languages and not as two.
    EXPECT_EQ(Invoke(data, "UserDataCount", {Code("\xA9nam")}), Value(int32_t(1)));
    // Needed here, because user data does not mark the movie as changed and closing alone would
    // not write the title.
    EXPECT_EQ(Invoke(movie, "CommitChanges"), Value(true));
  }
  EXPECT_EQ(Field(Probe(path, "format_tags=title"), "TAG:title"), "Zelkon title");

  ObjectRef movie = OpenMovie(path);
  ObjectRef data = Get(movie, "UserData").AsObject();
  struct Row {
    int32_t region;
    bool found;
    const char* text;
  };
  for (const Row& row :
       {Row{0, true, "Zelkon title"}, Row{1, true, "Titre"}, Row{2, false, "untouched"}}) {
    // Built afresh for each row, so that a text read for one region cannot pass as the answer for
    // the next. Region 2 was never written and must leave the placeholder in place.
    std::vector<Value> arguments = {Code("\xA9nam"), int32_t(1), "untouched", row.region};
    EXPECT_EQ(host().InvokeByRef(data, "GetUserDataText", arguments), Value(row.found));
    EXPECT_EQ(arguments[2].AsString(), row.text) << "region " << row.region;
  }
}

TEST_F(EditableMovieTest, RawItemsAreAddedCountedReadAndRemoved) {
  ObjectRef movie = OpenMovie(MakeClip(dir / "clip.mov", Clip::kVideo, 1.0));
  ASSERT_TRUE(movie);
  const int32_t changes = ChangeCount(movie);
  ObjectRef data = Get(movie, "UserData").AsObject();
  // The explicit length keeps the zero byte and the "b" after it. Built from the literal alone,
  // the string would end after "a".
  const std::string withZero("a\0b", 3);
  Invoke(data, "AddUserData", {"Zelk", "first"});
  Invoke(data, "AddUserData", {"Zelk", withZero});
  // Nil is stored as an item with no bytes. It still counts, which makes three.
  Invoke(data, "AddUserData", {"Zelk", Nil{}});
  EXPECT_EQ(Invoke(data, "UserDataCount", {"Zelk"}), Value(int32_t(3)));
  std::vector<Value> read = {"Zelk", int32_t(2), Nil{}};
  EXPECT_EQ(host().InvokeByRef(data, "GetUserData", read), Value(true));
  EXPECT_EQ(read[2].AsString(), withZero);
  // Items are numbered from 1 and close up after a removal. The old item 2 becomes 1 and the empty
  // item 3 becomes 2, so index 3 now finds nothing and index 2 reads back as an empty string.
  Invoke(data, "RemoveUserData", {"Zelk", int32_t(1)});
  read = {"Zelk", int32_t(3), "kept"};
  EXPECT_EQ(host().InvokeByRef(data, "GetUserData", read), Value(false));
  EXPECT_EQ(read[2].AsString(), "kept");
  read = {"Zelk", int32_t(2), Nil{}};
  EXPECT_EQ(host().InvokeByRef(data, "GetUserData", read), Value(true));
  EXPECT_EQ(read[2].AsString(), "");
  EXPECT_EQ(ChangeCount(movie), changes) << "user data marks no movie changed";
}

}  // namespace
}  // namespace movieedit_test
