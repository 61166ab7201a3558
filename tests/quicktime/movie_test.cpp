// Movies, tracks and edits in memory, through the same wrappers the movie
// plugins call.
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using MovieTest = QuickTimeTest;

// A snapshot of a track's edit list in two parallel lists: entry i of both belongs to edit i + 1.
// An edit that shows nothing has the media time -1.
struct Edits {
  std::vector<TimeValue> durations;
  std::vector<TimeValue> mediaTimes;
};

// Walks the edits by their one-based index. The rate is fetched because the call returns it, but
// it is not kept. The result does not follow later changes, so the tests call this again after
// each edit.
Edits EditsOf(QT& qt, Track t) {
  Edits e;
  for (int32_t i = 1; i <= GetTrackEditCount(qt, t); ++i) {
    TimeValue duration = 0, mediaTime = 0;
    Fixed rate = 0;
    EXPECT_EQ(GetTrackEdit(qt, t, i, &duration, &mediaTime, &rate), noErr);
    e.durations.push_back(duration);
    e.mediaTimes.push_back(mediaTime);
  }
  return e;
}

// A rate of 0x10000 is 1.0 in 16.16 fixed point, and a volume of 256 is 1.0 in 8.8. Creating a
// movie must not count as changing it.
TEST_F(MovieTest, NewMovieHasDefaults) {
  Movie m = NewMovie(qt, newMovieActive);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMovieTimeScale(qt, m), 600);
  EXPECT_EQ(GetMovieDuration(qt, m), 0);
  EXPECT_EQ(GetMovieTrackCount(qt, m), 0);
  EXPECT_TRUE(GetMovieActive(qt, m));
  EXPECT_EQ(GetMoviePreferredRate(qt, m), 0x10000);
  EXPECT_EQ(GetMovieVolume(qt, m), 256);
  EXPECT_EQ(GetMovieLoadState(qt, m), kMovieLoadStateComplete);
  EXPECT_FALSE(HasMovieChanged(qt, m));
  DisposeMovie(qt, m);
}

// Simple settable movie values: what is set is read back.
struct MovieValue {
  // Added to each failure message, since all rows run in the same test body.
  const char* name;
  // Every setter takes an int32_t so that one signature fits all rows; the lambdas narrow it to
  // the type the real call wants.
  void (*set)(QT&, Movie, int32_t);
  int32_t (*get)(QT&, Movie);
  // Must differ from the default of a new movie, or a setter that does nothing would pass.
  int32_t value;
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// MovieValue. The volume of -128 checks that the sign survives the trip through int16_t, and
// Active uses 0 because the test creates its movies active.
const MovieValue kMovieValues[] = {
    {"Rate", [](QT& q, Movie m, int32_t v) { SetMovieRate(q, m, v); },
     [](QT& q, Movie m) { return GetMovieRate(q, m); }, 0x8000},
    {"PreferredRate", [](QT& q, Movie m, int32_t v) { SetMoviePreferredRate(q, m, v); },
     [](QT& q, Movie m) { return GetMoviePreferredRate(q, m); }, 0x20000},
    {"Volume", [](QT& q, Movie m, int32_t v) { SetMovieVolume(q, m, int16_t(v)); },
     [](QT& q, Movie m) { return int32_t(GetMovieVolume(q, m)); }, -128},
    {"PreferredVolume",
     [](QT& q, Movie m, int32_t v) { SetMoviePreferredVolume(q, m, int16_t(v)); },
     [](QT& q, Movie m) { return int32_t(GetMoviePreferredVolume(q, m)); }, 200},
    {"PosterTime", [](QT& q, Movie m, int32_t v) { SetMoviePosterTime(q, m, v); },
     [](QT& q, Movie m) { return GetMoviePosterTime(q, m); }, 300},
    {"TimeScale", [](QT& q, Movie m, int32_t v) { SetMovieTimeScale(q, m, v); },
     [](QT& q, Movie m) { return GetMovieTimeScale(q, m); }, 1000},
    {"Active", [](QT& q, Movie m, int32_t v) { SetMovieActive(q, m, v != 0); },
     [](QT& q, Movie m) { return int32_t(GetMovieActive(q, m)); }, 0},
};

TEST_F(MovieTest, SettableValuesReadBack) {
  for (const MovieValue& v : kMovieValues) {
    // Each row gets its own movie, so that one setting, such as the time scale, cannot affect the
    // value read for another.
    Movie m = NewMovie(qt, newMovieActive);
    v.set(qt, m, v.value);
    // The setters return nothing here, so the error is asked for separately, before the getter
    // makes another call.
    EXPECT_EQ(GetMoviesError(qt), noErr) << v.name;
    EXPECT_EQ(v.get(qt, m), v.value) << v.name;
    DisposeMovie(qt, m);
  }
}

// The third argument is the hint bits and the fourth the mask. The first call sets 0x140; the
// second passes no bits with mask 0x100, which clears 0x100 and must leave 0x40 alone.
TEST_F(MovieTest, PlayHintsChangeOnlyTheMaskedBits) {
  Movie m = NewMovie(qt, 0);
  SetMoviePlayHints(qt, m, 0x100 | 0x40, 0x100 | 0x40);
  SetMoviePlayHints(qt, m, 0, 0x100);
  EXPECT_EQ(GetMoviePlayHints(qt, m), 0x40u);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, TimeAndSelection) {
  Movie m = NewMovie(qt, newMovieActive);
  // Ten frames of 60 units at media scale 600 make 600 units, which is also 600 in the movie's
  // default time scale.
  AddRawVideoTrack(qt, m, 4, 4, 10, 60, 600);  // 1 s
  SetMovieTimeValue(qt, m, 2000);
  EXPECT_EQ(GetMovieTime(qt, m, nullptr), 600) << "times are kept within the movie";
  // The time comes as a value and its scale: 1 at scale 2 is half a second, so it reads back as
  // 300 in the movie's scale of 600.
  SetMovieTime(qt, m, 1, 2, GetMovieTimeBase(qt, m));  // half a second
  EXPECT_EQ(GetMovieTime(qt, m, nullptr), 300);
  // With a record passed in, the call returns the same time and also fills in the scale and the
  // time base.
  TimeRecord record{};
  EXPECT_EQ(GetMovieTime(qt, m, &record), 300);
  EXPECT_EQ(record.scale, 600);
  EXPECT_EQ(record.base, GetMovieTimeBase(qt, m));
  EXPECT_FALSE(IsMovieDone(qt, m));
  GoToEndOfMovie(qt, m);
  EXPECT_TRUE(IsMovieDone(qt, m));
  GoToBeginningOfMovie(qt, m);
  EXPECT_EQ(GetMovieTime(qt, m, nullptr), 0);
  SetMovieSelection(qt, m, 120, 240);
  TimeValue start = 0, duration = 0;
  GetMovieSelection(qt, m, &start, &duration);
  EXPECT_EQ(start, 120);
  EXPECT_EQ(duration, 240);
  // From here on the movie's end is the end of the active segment: 60 + 120 = 180, not the full
  // duration of 600. The going to the end below depends on this.
  SetMovieActiveSegment(qt, m, 60, 120);
  GetMovieActiveSegment(qt, m, &start, &duration);
  EXPECT_EQ(start, 60);
  EXPECT_EQ(duration, 120);
  GoToEndOfMovie(qt, m);
  EXPECT_EQ(GetMovieTime(qt, m, nullptr), 180);
  // Starting uses the preferred rate, which is still the default 1.0, and stopping sets the rate
  // back to 0.
  StartMovie(qt, m);
  EXPECT_EQ(GetMovieRate(qt, m), 0x10000);
  StopMovie(qt, m);
  EXPECT_EQ(GetMovieRate(qt, m), 0);
  EXPECT_EQ(UpdateMovie(qt, m), noErr);
  MoviesTask(qt, m, 0);
  EXPECT_EQ(LoadMovieIntoRam(qt, m, 0, 600, 0), noErr);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, BoxFollowsNaturalBoundsUntilSet) {
  Movie m = NewMovie(qt, 0);
  // One frame of 32 x 24. With no box set, the natural bounds and the box must agree.
  AddRawVideoTrack(qt, m, 32, 24, 1, 600, 600);
  QDRect r{};
  GetMovieNaturalBoundsRect(qt, m, &r);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 24);
  GetMovieBox(qt, m, &r);
  EXPECT_EQ(r.right, 32);
  // The width is 84 - 20 = 64 against 32 and the height 58 - 10 = 48 against 24, so the scale is
  // 2.0 in both directions.
  QDRect box{10, 20, 58, 84};  // top, left, bottom, right: doubled in size
  SetMovieBox(qt, m, &box);
  GetMovieBox(qt, m, &r);
  EXPECT_EQ(std::memcmp(&r, &box, sizeof r), 0);
  // Setting the box is expected to show up in the movie matrix: 0x20000 is the horizontal scale of
  // 2.0 in 16.16, and the horizontal move is the left edge of the box, 20.
  MatrixRecord matrix{};
  GetMovieMatrix(qt, m, &matrix);
  EXPECT_EQ(matrix.matrix[0][0], 0x20000);
  EXPECT_EQ(matrix.matrix[2][0], 20 << 16);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, TrackSettings) {
  Movie m = NewMovie(qt, 0);
  // Two frames of 600 units give a track of 1200 units, the base for the offset checks below.
  Track t = AddRawVideoTrack(qt, m, 16, 8, 2, 600, 600);
  Fixed w = 0, h = 0;
  GetTrackDimensions(qt, t, &w, &h);
  EXPECT_EQ(w, 16 << 16);
  EXPECT_EQ(h, 8 << 16);
  SetTrackDimensions(qt, t, 20 << 16, 10 << 16);
  GetTrackDimensions(qt, t, &w, &h);
  EXPECT_EQ(w, 20 << 16);
  SetTrackEnabled(qt, t, false);
  EXPECT_FALSE(GetTrackEnabled(qt, t));
  SetTrackVolume(qt, t, -5);
  EXPECT_EQ(GetTrackVolume(qt, t), -5);
  SetTrackLayer(qt, t, -1);
  EXPECT_EQ(GetTrackLayer(qt, t), -1);
  EXPECT_NE(GetTrackCreationTime(qt, t), 0u);
  // Both times may fall in the same second, so equal values must pass.
  EXPECT_GE(GetTrackModificationTime(qt, t), GetTrackCreationTime(qt, t));
  // The offset is empty time before the track's first edit.
  EXPECT_EQ(GetTrackOffset(qt, t), 0);
  // Sets the offset rather than adding to it: 300 + 1200 = 1500, and going back to 0 gives 1200
  // again.
  SetTrackOffset(qt, t, 300);
  EXPECT_EQ(GetTrackOffset(qt, t), 300);
  EXPECT_EQ(GetTrackDuration(qt, t), 1500);
  SetTrackOffset(qt, t, 0);
  EXPECT_EQ(GetTrackDuration(qt, t), 1200);
  // The edits above have marked the movie as changed; clearing the mark must hold until something
  // else is changed.
  EXPECT_TRUE(HasMovieChanged(qt, m));
  ClearMovieChanged(qt, m);
  EXPECT_FALSE(HasMovieChanged(qt, m));
  DisposeMovieTrack(qt, t);
  EXPECT_EQ(GetMovieTrackCount(qt, m), 0);
  // The track is gone but its old value is passed once more on purpose. The call must answer 0 and
  // leave invalidTrack as the error, which has to be read before any other movie call.
  EXPECT_EQ(GetTrackDuration(qt, t), 0);
  EXPECT_EQ(GetMoviesError(qt), invalidTrack);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, NextInterestingTimes) {
  Movie m = NewMovie(qt, 0);
  // Frames of 100 units at media scale 600; every third one a sync sample.
  Track t = NewMovieTrack(qt, m, 4 << 16, 4 << 16, 0);
  // The media scale equals the movie's default of 600, so media times and track times are the same
  // numbers in the cases below.
  Media media = NewTrackMedia(qt, t, VideoMediaType, 600, nullptr, 0);
  Handle desc = HandleOf(qt, RawImageDescription(4, 4));
  // One 4 x 4 frame with three bytes a pixel: 48 bytes. The same handle serves for all nine
  // samples.
  Handle frame = NewHandleClear(qt, 48);
  for (int i = 0; i < 9; ++i) {
    // The remainder is 0 for frames 0, 3 and 6, so the sync samples start at 0, 300 and 600.
    ASSERT_EQ(AddMediaSample(qt, media, frame, 0, 48, 100, desc, 1, i % 3 ? mediaSampleNotSync : 0,
                             nullptr),
              noErr);
  }
  ASSERT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 900, 0x10000), noErr);
  // 800 samples at 8000 a second last 60 movie units. The track matters only to the movie-level
  // searches at the end.
  Track sound = AddPcmSoundTrack(qt, m, 1, 8000, 800);
  // One search and its expected answer. A search that finds nothing gives time -1 and duration 0.
  // Without nextTimeEdgeOK a sample starting exactly at the given time is passed over, so from 0
  // the answer is 100 and not 0. From 700 there is no later sync sample, as the last one starts at
  // 600. A negative rate searches backwards: from 500 it finds 400.
  struct Case {
    int16_t flags;
    TimeValue from;
    Fixed rate;
    TimeValue time, duration;
  } cases[] = {
      {nextTimeMediaSample | nextTimeEdgeOK, 0, 0x10000, 0, 100},
      {nextTimeMediaSample, 0, 0x10000, 100, 100},
      {nextTimeMediaSample, 150, 0x10000, 200, 100},
      {nextTimeStep, 200, 0x10000, 300, 100},
      {nextTimeSyncSample | nextTimeEdgeOK, 0, 0x10000, 0, 100},
      {nextTimeSyncSample, 0, 0x10000, 300, 100},
      {nextTimeSyncSample, 700, 0x10000, -1, 0},
      {nextTimeMediaSample, 500, -0x10000, 400, 100},
      {nextTimeMediaSample, 900, 0x10000, -1, 0},
  };
  for (const Case& c : cases) {
    // Starting values that no case expects, so an output left unwritten fails the check.
    TimeValue time = 12345, duration = 12345;
    GetTrackNextInterestingTime(qt, t, c.flags, c.from, c.rate, &time, &duration);
    EXPECT_EQ(time, c.time) << "flags " << c.flags << " from " << c.from;
    EXPECT_EQ(duration, c.duration) << "flags " << c.flags << " from " << c.from;
  }
  // The movie-level search only looks at the media types asked for.
  OSType video = VideoMediaType;
  TimeValue time = 0, duration = 0;
  // Only video is asked for, so the sound samples do not count, and the next frame after 100
  // starts at 200. The rate of 0 is expected to search forwards.
  GetMovieNextInterestingTime(qt, m, nextTimeStep, 1, &video, 100, 0, &time, &duration);
  EXPECT_EQ(time, 200);
  EXPECT_EQ(duration, 100);
  // With no list of media types the sound track takes part. Its samples are 600 / 8000 = 0.075
  // units apart, so the next whole unit after 10 is the answer, long before the next frame at 100.
  GetMovieNextInterestingTime(qt, m, nextTimeMediaSample, 0, nullptr, 10, 0x10000, &time,
                              &duration);
  EXPECT_EQ(time, 11) << "a sound sample starts every 0.075 units";
  (void)sound;
  DisposeHandle(qt, desc);
  DisposeHandle(qt, frame);
  DisposeMovie(qt, m);
}

// The steps build on each other: each expected edit list follows from the one before, so changing
// or moving one edit changes all the numbers after it.
TEST_F(MovieTest, SegmentEditsReshapeTheEditList) {
  Movie m = NewMovie(qt, 0);
  Track t = AddRawVideoTrack(qt, m, 4, 4, 10, 60, 600);  // media 0..600, 1 s
  // Empty time goes in front as an edit of its own with media time -1; the existing edit is moved,
  // not altered.
  EXPECT_EQ(InsertEmptyMovieSegment(qt, m, 0, 300), noErr);
  EXPECT_EQ(EditsOf(qt, t).durations, (std::vector<TimeValue>{300, 600}));
  EXPECT_EQ(EditsOf(qt, t).mediaTimes, (std::vector<TimeValue>{-1, 0}));
  // The track shows media 0 from movie time 300, so deleting 400 to 500 takes out media 100 to
  // 200. The edit splits into 100 units from media 0 and 400 units from media 200.
  EXPECT_EQ(DeleteMovieSegment(qt, m, 400, 100), noErr);
  EXPECT_EQ(EditsOf(qt, t).durations, (std::vector<TimeValue>{300, 100, 400}));
  EXPECT_EQ(EditsOf(qt, t).mediaTimes, (std::vector<TimeValue>{-1, 0, 200}));
  // Stretches the edit at 300 from 100 to 200 units. Only its duration grows, as it still starts
  // at media 0, and the movie becomes 300 + 200 + 400 = 900.
  EXPECT_EQ(ScaleMovieSegment(qt, m, 300, 100, 200), noErr);
  EXPECT_EQ(EditsOf(qt, t).durations, (std::vector<TimeValue>{300, 200, 400}));
  EXPECT_EQ(GetMovieDuration(qt, m), 900);
  // A segment without length cannot be stretched to 10, and a start before the movie is refused.
  // Neither call may change the movie, since the next sums count on 900.
  EXPECT_EQ(ScaleMovieSegment(qt, m, 0, 0, 10), invalidDuration);
  EXPECT_EQ(DeleteMovieSegment(qt, m, -1, 10), invalidTime);
  // A segment of the movie into itself, and into another movie.
  EXPECT_EQ(InsertMovieSegment(qt, m, m, 300, 200, 0), noErr);
  EXPECT_EQ(GetMovieDuration(qt, m), 1100);
  Movie other = NewMovie(qt, 0);
  EXPECT_EQ(InsertMovieSegment(qt, m, other, 0, 1100, 1200), noErr);
  EXPECT_EQ(GetMovieTrackCount(qt, other), 1);
  EXPECT_EQ(GetMovieDuration(qt, other), 2300);
  Track copied = GetMovieIndTrack(qt, other, 1);
  EXPECT_EQ(EditsOf(qt, copied).mediaTimes.front(), -1)
      << "empty time before the inserted material";
  // The copied segment now begins with material and not with empty time, so the first edit is
  // exactly the 1200 units in front of it.
  EXPECT_EQ(EditsOf(qt, copied).durations.front(), 1200 + 0);
  // Each edit brings the samples it shows: 2 + 2 for the two copies of
  // media [0, 100), 7 for media [200, 600).
  EXPECT_EQ(GetMediaSampleCount(qt, GetTrackMedia(qt, copied)), 11);
  DisposeMovie(qt, other);
  DisposeMovie(qt, m);
}

// The sequences the movie plugins run for segment inserts.
TEST_F(MovieTest, InsertingIntoAnEmptyMovieLeavesEmptyTimeFirst) {
  Movie source = NewMovie(qt, 0);
  AddRawVideoTrack(qt, source, 4, 4, 10, 60, 600);
  Movie dest = NewMovie(qt, newMovieActive);
  // An empty movie has no tracks to take empty time ...
  EXPECT_EQ(InsertEmptyMovieSegment(qt, dest, 0, 1200), noErr);
  EXPECT_EQ(GetMovieDuration(qt, dest), 0);
  // ... so the inserted material's new track starts with it.
  EXPECT_EQ(InsertMovieSegment(qt, source, dest, 0, 600, 1200), noErr);
  ASSERT_EQ(GetMovieTrackCount(qt, dest), 1);
  // The empty time is found as the offset of the new track, and 1200 + 600 gives the movie
  // duration of 1800.
  EXPECT_EQ(GetTrackOffset(qt, GetMovieIndTrack(qt, dest, 1)), 1200);
  EXPECT_EQ(GetMovieDuration(qt, dest), 1800);
  DisposeMovie(qt, source);
  DisposeMovie(qt, dest);
}

TEST_F(MovieTest, SoundSegmentsGoIntoANewSoundTrack) {
  Movie source = NewMovie(qt, 0);
  Track from = AddPcmSoundTrack(qt, source, 2, 8000, 8000);
  Movie dest = NewMovie(qt, 0);
  Track to = NewMovieTrack(qt, dest, 0, 0, 256);
  // Created with a scale other than the source's 8000, so that the change of scale below has
  // something to do.
  Media media = NewTrackMedia(qt, to, SoundMediaType, 44100, nullptr, 0);
  // The samples copied by the segment insert go into this media, so the insert happens between
  // BeginMediaEdits and EndMediaEdits.
  ASSERT_EQ(BeginMediaEdits(qt, media), noErr);
  // An empty track takes the source's time scale, then empty time, then the segment.
  SetMediaTimeScale(qt, media, GetMediaTimeScale(qt, GetTrackMedia(qt, from)));
  EXPECT_EQ(GetMediaTimeScale(qt, media), 8000);
  EXPECT_EQ(InsertEmptyTrackSegment(qt, to, 0, 300), noErr);
  // Takes 300 to 600 of the source, half a second, and puts it right after the 300 units of empty
  // time.
  EXPECT_EQ(InsertTrackSegment(qt, from, to, 0, 300, 300), noErr);
  EXPECT_EQ(EndMediaEdits(qt, media), noErr);
  EXPECT_EQ(GetTrackDuration(qt, to), 600);
  EXPECT_EQ(GetTrackOffset(qt, to), 300);
  // Half a second at 8000 a second is 4000 samples. Only the part used is copied, not all 8000,
  // and at media scale 8000 the duration is the same number.
  EXPECT_EQ(GetMediaSampleCount(qt, media), 4000);
  EXPECT_EQ(GetMediaDuration(qt, media), 4000);
  EXPECT_EQ(GetMediaSampleDescriptionCount(qt, media), 1);
  DisposeMovie(qt, source);
  DisposeMovie(qt, dest);
}

TEST_F(MovieTest, ClipboardAndEditStates) {
  Movie m = NewMovie(qt, newMovieActive);
  AddRawVideoTrack(qt, m, 4, 4, 10, 60, 600);
  // Must be taken before the cut, as it is the state the undo steps below return to.
  MovieEditState original = NewMovieEditState(qt, m);
  ASSERT_NE(original, nullptr);

  // Selects 120 to 300. The cut moves these 180 units into a new movie and leaves 600 - 180 = 420.
  SetMovieSelection(qt, m, 120, 180);
  Movie cut = CutMovieSelection(qt, m);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(GetMovieDuration(qt, cut), 180);
  EXPECT_EQ(GetMovieDuration(qt, m), 420);
  TimeValue start = 0, duration = 0;
  GetMovieSelection(qt, m, &start, &duration);
  EXPECT_EQ(duration, 0);
  EXPECT_EQ(PutMovieOnScrap(qt, cut, 0), noErr);
  // The cut movie is disposed of before the scrap is read, so the scrap has to hold its own copy.
  DisposeMovie(qt, cut);
  MovieEditState afterCut = NewMovieEditState(qt, m);

  Movie pasted = NewMovieFromScrap(qt, 0);
  ASSERT_NE(pasted, nullptr);
  // An empty selection at 0 makes the paste insert at the start without replacing anything: 420 +
  // 180 = 600.
  SetMovieSelection(qt, m, 0, 0);
  PasteMovieSelection(qt, m, pasted);
  EXPECT_EQ(GetMoviesError(qt), noErr);
  EXPECT_EQ(GetMovieDuration(qt, m), 600);
  GetMovieSelection(qt, m, &start, &duration);
  EXPECT_EQ(duration, 180) << "the pasted material is selected";
  DisposeMovie(qt, pasted);

  // Works on the selection the paste has left behind, so no selection is set here. Copying leaves
  // the movie as it is, while clearing takes the 180 units out again.
  Movie copy = CopyMovieSelection(qt, m);
  EXPECT_EQ(GetMovieDuration(qt, copy), 180);
  DisposeMovie(qt, copy);
  ClearMovieSelection(qt, m);
  EXPECT_EQ(GetMovieDuration(qt, m), 420);

  // Undo to the original, redo to the state after the cut, again and again.
  EXPECT_EQ(UseMovieEditState(qt, m, original), noErr);
  EXPECT_EQ(GetMovieDuration(qt, m), 600);
  EXPECT_EQ(UseMovieEditState(qt, m, afterCut), noErr);
  EXPECT_EQ(GetMovieDuration(qt, m), 420);
  EXPECT_EQ(UseMovieEditState(qt, m, original), noErr);
  EXPECT_EQ(GetMovieDuration(qt, m), 600);
  EXPECT_EQ(DisposeMovieEditState(qt, original), noErr);
  EXPECT_EQ(DisposeMovieEditState(qt, afterCut), noErr);
  // A state disposed of once must be recognised as invalid, both when it is disposed of again and
  // when it is used.
  EXPECT_EQ(DisposeMovieEditState(qt, afterCut), invalidEditState);
  EXPECT_EQ(UseMovieEditState(qt, m, afterCut), invalidEditState);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, EditStatesBringBackDeletedTracks) {
  Movie m = NewMovie(qt, 0);
  Track t = AddRawVideoTrack(qt, m, 4, 4, 2, 60, 600);
  // The state is taken while the video track is the only one. Applying it must bring that track
  // back and also remove the sound track added later.
  MovieEditState state = NewMovieEditState(qt, m);
  DisposeMovieTrack(qt, t);
  AddPcmSoundTrack(qt, m, 1, 8000, 100);
  EXPECT_EQ(UseMovieEditState(qt, m, state), noErr);
  ASSERT_EQ(GetMovieTrackCount(qt, m), 1);
  // The track is looked up again by index, because the old value t belonged to the track that was
  // disposed of. The media type is checked since a count of 1 would also fit a lone sound track.
  Media media = GetTrackMedia(qt, GetMovieIndTrack(qt, m, 1));
  OSType type = 0;
  GetMediaHandlerDescription(qt, media, &type, nullptr, nullptr);
  EXPECT_EQ(type, VideoMediaType);
  EXPECT_EQ(GetMediaSampleCount(qt, media), 2);
  DisposeMovieEditState(qt, state);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, TrackSegmentsAndClones) {
  Movie m = NewMovie(qt, 0);
  Track a = AddRawVideoTrack(qt, m, 4, 4, 10, 60, 600);
  Track b = AddRawVideoTrack(qt, m, 4, 4, 5, 60, 600);
  // Track b is 5 * 60 = 300 units long, so this appends 120 units of a at its end: 420.
  EXPECT_EQ(InsertTrackSegment(qt, a, b, 0, 120, 300), noErr);
  EXPECT_EQ(GetTrackDuration(qt, b), 420);
  EXPECT_EQ(InsertEmptyTrackSegment(qt, b, 0, 60), noErr);
  EXPECT_EQ(GetTrackDuration(qt, b), 480);
  // Removes the empty time just added, so the scaling starts again from exactly 420 and doubles
  // it.
  EXPECT_EQ(DeleteTrackSegment(qt, b, 0, 60), noErr);
  EXPECT_EQ(ScaleTrackSegment(qt, b, 0, 420, 840), noErr);
  EXPECT_EQ(GetTrackDuration(qt, b), 840);
  Track sound = AddPcmSoundTrack(qt, m, 1, 8000, 800);
  // A track holds one kind of media, so sound cannot go into a video track.
  EXPECT_EQ(InsertTrackSegment(qt, sound, b, 0, 60, 0), mediaTypesDontMatch);

  Movie other = NewMovie(qt, 0);
  Track clone = nullptr;
  EXPECT_EQ(AddClonedTrackToMovie(qt, a, other, 0, &clone), noErr);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(GetTrackDuration(qt, clone), 600);
  EXPECT_EQ(GetMediaSampleCount(qt, GetTrackMedia(qt, clone)), 10);
  EXPECT_EQ(GetTrackMovie(qt, clone), other);
  // The clone belongs to the other movie and goes with it; the value kept here must then be
  // rejected like that of any disposed track.
  DisposeMovie(qt, other);
  EXPECT_EQ(GetTrackDuration(qt, clone), 0) << "tracks die with their movie";
  EXPECT_EQ(GetMoviesError(qt), invalidTrack);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, TrackReferences) {
  Movie m = NewMovie(qt, 0);
  Track video = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  Track tc = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  Track chapters = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  int32_t index = 0;
  // The index given back counts within one reference type, starting at 1.
  EXPECT_EQ(AddTrackReference(qt, video, tc, FourCC("tmcd"), &index), noErr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(AddTrackReference(qt, video, chapters, FourCC("chap"), &index), noErr);
  // The third reference overall, but only the second of type tmcd, hence index 2. The same track
  // may be referred to under several types.
  EXPECT_EQ(AddTrackReference(qt, video, chapters, FourCC("tmcd"), &index), noErr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(GetTrackReferenceCount(qt, video, FourCC("tmcd")), 2);
  // The types are walked by passing in the last one found: 0 starts the walk, and 0 as the answer
  // ends it.
  EXPECT_EQ(GetNextTrackReferenceType(qt, video, 0), FourCC("tmcd"));
  EXPECT_EQ(GetNextTrackReferenceType(qt, video, FourCC("tmcd")), FourCC("chap"));
  EXPECT_EQ(GetNextTrackReferenceType(qt, video, FourCC("chap")), 0u);
  EXPECT_EQ(GetTrackReference(qt, video, FourCC("tmcd"), 2), chapters);
  // The references behind the deleted one move up, so chapters goes from index 2 to 1.
  EXPECT_EQ(DeleteTrackReference(qt, video, FourCC("tmcd"), 1), noErr);
  EXPECT_EQ(GetTrackReference(qt, video, FourCC("tmcd"), 1), chapters);
  EXPECT_EQ(DeleteTrackReference(qt, video, FourCC("tmcd"), 5), badTrackIndex);
  // A track may not refer to itself.
  EXPECT_EQ(AddTrackReference(qt, video, video, FourCC("tmcd"), &index), paramErr);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, SoundLocalizationSettingsRoundTrip) {
  Movie m = NewMovie(qt, 0);
  Track sound = AddPcmSoundTrack(qt, m, 2, 8000, 800);
  Track video = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  // Not null and never dereferenced, so the null seen below must have been written by the call.
  Handle out = reinterpret_cast<Handle>(uintptr_t(1));
  EXPECT_EQ(GetTrackSoundLocalizationSettings(qt, sound, &out), noErr);
  EXPECT_EQ(out, nullptr) << "no settings yet";
  SSpLocalizationData data{};
  data.roomReflectivity = -1.0f;
  data.distance = 2.5f;
  data.virtualSourceCount = 3;
  // A value far into the array lets the comparison below notice a copy that stops early.
  data.virtualSources[111] = 9;
  Handle in = NewHandle(qt, sizeof data);
  std::memcpy(*in, &data, sizeof data);
  EXPECT_EQ(SetTrackSoundLocalizationSettings(qt, sound, in), noErr);
  EXPECT_EQ(SetTrackSoundLocalizationSettings(qt, video, in), paramErr);
  EXPECT_EQ(GetTrackSoundLocalizationSettings(qt, sound, &out), noErr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(GetHandleSize(qt, out), 196);
  EXPECT_EQ(std::memcmp(*out, &data, sizeof data), 0);
  // Both handles are disposed of here: the one given to the setter and the one received from the
  // getter.
  DisposeHandle(qt, in);
  DisposeHandle(qt, out);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, AddSelectionLaysTracksSideBySide) {
  Movie m = NewMovie(qt, 0);
  AddRawVideoTrack(qt, m, 4, 4, 10, 60, 600);
  Movie sound = NewMovie(qt, 0);
  AddPcmSoundTrack(qt, sound, 1, 8000, 4000);  // half a second
  // Selects the whole half second, 300 units; only the selected part is added.
  SetMovieSelection(qt, sound, 0, 300);
  // An empty selection marks the place where the added material starts.
  SetMovieSelection(qt, m, 120, 0);
  AddMovieSelection(qt, m, sound);
  EXPECT_EQ(GetMoviesError(qt), noErr);
  ASSERT_EQ(GetMovieTrackCount(qt, m), 2);
  Track added = GetMovieIndTrack(qt, m, 2);
  EXPECT_EQ(GetTrackOffset(qt, added), 120);
  // 120 units of empty time and 300 of sound. The movie stays at 600, because the sound lies
  // beside the video instead of pushing it back as a paste would.
  EXPECT_EQ(GetTrackDuration(qt, added), 420);
  EXPECT_EQ(GetMovieDuration(qt, m), 600) << "nothing moved";
  DisposeMovie(qt, sound);
  DisposeMovie(qt, m);
}

TEST_F(MovieTest, QuadToQuadMatrixMapsCorners) {
  // The track rectangle 100 x 50 onto (10, 20) to (60, 120): scale and move.
  Fixed source[8] = {0, 0, 100 << 16, 0, 100 << 16, 50 << 16, 0, 50 << 16};
  // Corners are x, y pairs in the same order as in source: top left, top right, bottom right,
  // bottom left.
  Fixed dest[8] = {10 << 16, 20 << 16,  60 << 16, 20 << 16,
                   60 << 16, 120 << 16, 10 << 16, 120 << 16};
  MatrixRecord m{};
  ASSERT_EQ(QuadToQuadMatrix(qt, source, dest, &m), noErr);
  EXPECT_EQ(m.matrix[0][0], 0x8000);   // x scale 0.5
  EXPECT_EQ(m.matrix[1][1], 0x20000);  // y scale 2
  EXPECT_EQ(m.matrix[2][0], 10 << 16);
  EXPECT_EQ(m.matrix[2][1], 20 << 16);
  EXPECT_EQ(m.matrix[0][1], 0);
  EXPECT_EQ(m.matrix[0][2], 0);
  // The last column of the matrix is 2.30 fixed point, not 16.16, so this is 1.0.
  EXPECT_EQ(m.matrix[2][2], 0x40000000);
  // Four points on one line enclose no area, so no matrix can map them onto the rectangle.
  Fixed line[8] = {0, 0, 1 << 16, 0, 2 << 16, 0, 3 << 16, 0};
  EXPECT_EQ(QuadToQuadMatrix(qt, line, dest, &m), paramErr);
}

}  // namespace
}  // namespace zelkqt::test
