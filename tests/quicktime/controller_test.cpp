// Movie controllers: information flags, selection and play selection in
// time records of any scale, flags, and editing with undo.
#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

// Puts a movie controller through its actions and checks the result both in the controller and in
// the movie itself. Each test starts from a fresh movie 600 units long with a controller attached.
// `Select` sets the selection through controller actions, and the tests read it back from the
// movie, so the two have to share one state. Within a test the order of calls matters, as later
// checks use the selection, flags or clipboard that earlier calls left. TearDown disposes the
// controller before its movie.
class ControllerTest : public QuickTimeTest {
 protected:
  void SetUp() override {
    QuickTimeTest::SetUp();
    movie = NewMovie(qt, newMovieActive);
    AddRawVideoTrack(qt, movie, 8, 6, 10, 100, 1000);  // 1 s: 600 in the movie's scale
    mc = NewMovieController(qt, movie, nullptr, 0);
    ASSERT_NE(mc, nullptr);
  }
  void TearDown() override {
    DisposeMovieController(qt, mc);
    DisposeMovie(qt, movie);
    QuickTimeTest::TearDown();
  }
  int32_t Info() {
    int32_t flags = -1;
    EXPECT_EQ(MCGetControllerInfo(qt, mc, &flags), noErr);
    return flags;
  }
  // Sends the start and then the length in the same record, both through `valueLow` and both
  // counted in `scale` units.
  void Select(TimeValue start, TimeValue duration, TimeScale scale) {
    TimeRecord r{uint32_t(start), 0, scale, nullptr};
    EXPECT_EQ(MCDoAction(qt, mc, mcActionSetSelectionBegin, &r), noErr);
    r.valueLow = uint32_t(duration);
    EXPECT_EQ(MCDoAction(qt, mc, mcActionSetSelectionDuration, &r), noErr);
  }

  Movie movie = nullptr;
  MovieController mc = nullptr;
};

TEST_F(ControllerTest, ReportsPlayingAndEditingInItsInformation) {
  EXPECT_EQ(MCGetIndMovie(qt, mc, 0), movie);
  EXPECT_EQ(MCGetIndMovie(qt, mc, 1), nullptr);
  EXPECT_EQ(Info() & (mcInfoIsPlaying | mcInfoEditingEnabled), 0);
  StartMovie(qt, movie);
  EXPECT_EQ(Info() & mcInfoIsPlaying, mcInfoIsPlaying);
  EXPECT_EQ(MCDoActionWithValue(qt, mc, mcActionPlay, 0), noErr);
  EXPECT_EQ(Info() & mcInfoIsPlaying, 0);
  EXPECT_EQ(MCEnableEditing(qt, mc, true), noErr);
  EXPECT_EQ(Info() & mcInfoEditingEnabled, mcInfoEditingEnabled);
  EXPECT_EQ(NewMovieController(qt, nullptr, nullptr, 0), nullptr);
}

TEST_F(ControllerTest, SelectionsTravelAsTimeRecordsOfAnyScale) {
  // The controller converts to the movie's scale: 500 at scale 1000 becomes 500 * 600 / 1000 =
  // 300, and 1 at scale 2 becomes 300. The last row has to leave 300 to 600 selected, as the
  // active segment is checked against it below.
  const struct {
    TimeValue start, duration;
    TimeScale scale;
    TimeValue movieStart, movieDuration;
  } cases[] = {{60, 120, 600, 60, 120}, {500, 250, 1000, 300, 150}, {1, 1, 2, 300, 300}};
  for (const auto& c : cases) {
    Select(c.start, c.duration, c.scale);
    TimeValue start = -1, duration = -1;
    GetMovieSelection(qt, movie, &start, &duration);
    EXPECT_EQ(start, c.movieStart);
    EXPECT_EQ(duration, c.movieDuration);
    TimeRecord begin{}, length{};
    EXPECT_EQ(MCDoAction(qt, mc, mcActionGetSelectionBegin, &begin), noErr);
    EXPECT_EQ(MCDoAction(qt, mc, mcActionGetSelectionDuration, &length), noErr);
    EXPECT_EQ(begin.valueLow, uint32_t(c.movieStart));
    EXPECT_EQ(length.valueLow, uint32_t(c.movieDuration));
    EXPECT_EQ(begin.scale, 600);
    EXPECT_EQ(begin.base, GetMovieTimeBase(qt, movie));
  }
  // Both refused calls must also leave the selection as it was, since the play selection check
  // still expects a start of 300.
  TimeRecord noScale{5, 0, 0, nullptr};
  EXPECT_EQ(MCDoAction(qt, mc, mcActionSetSelectionBegin, &noScale), paramErr);
  EXPECT_EQ(MCDoAction(qt, mc, mcActionSetSelectionBegin, nullptr), paramErr);

  // Playing the selection makes it the active segment.
  uint8_t playing = 9;
  EXPECT_EQ(MCDoAction(qt, mc, mcActionGetPlaySelection, &playing), noErr);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(MCDoActionWithValue(qt, mc, mcActionSetPlaySelection, 1), noErr);
  EXPECT_EQ(MCDoAction(qt, mc, mcActionGetPlaySelection, &playing), noErr);
  EXPECT_EQ(playing, 1);
  TimeValue start = 0, duration = 0;
  GetMovieActiveSegment(qt, movie, &start, &duration);
  EXPECT_EQ(start, 300);
  EXPECT_EQ(duration, 300);
  EXPECT_EQ(MCDoActionWithValue(qt, mc, mcActionSetPlaySelection, 0), noErr);
  // With play selection off the movie has no active segment, which is reported as a start of -1.
  GetMovieActiveSegment(qt, movie, &start, &duration);
  EXPECT_EQ(start, -1);
}

TEST_F(ControllerTest, KeepsPlainAndExtendedFlagsApart) {
  constexpr int32_t hotSpotNames = 0x200000;
  // The value passed in picks the set to read: the extended flags when it holds
  // mcFlagsUseExtendedFlags, otherwise the plain ones.
  int32_t flags = mcFlagsUseExtendedFlags;
  EXPECT_EQ(MCDoAction(qt, mc, mcActionGetFlags, &flags), noErr);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(MCDoActionWithValue(qt, mc, mcActionSetFlags, mcFlagsUseExtendedFlags | hotSpotNames),
            noErr);
  // The mask comes to 0x8, without the selecting bit, so this writes the plain flags and must not
  // disturb hotSpotNames.
  EXPECT_EQ(MCDoActionWithValue(qt, mc, mcActionSetFlags, 0x7FFFFFFF & 0x8), noErr);
  flags = mcFlagsUseExtendedFlags;
  EXPECT_EQ(MCDoAction(qt, mc, mcActionGetFlags, &flags), noErr);
  EXPECT_EQ(flags, hotSpotNames);
  flags = 0;
  EXPECT_EQ(MCDoAction(qt, mc, mcActionGetFlags, &flags), noErr);
  EXPECT_EQ(flags, 0x8);
  EXPECT_EQ(MCDoAction(qt, mc, 9999, nullptr), noErr) << "an action it does not take is ignored";
}

TEST_F(ControllerTest, EditsOnlyWhenEnabledAndUndoes) {
  Select(100, 200, 600);
  // The selection is already in place, so the refusals come from editing being off, and the
  // unchanged 600 shows that nothing was removed.
  EXPECT_EQ(MCCut(qt, mc), nullptr) << "editing is off";
  EXPECT_EQ(MCClear(qt, mc), paramErr);
  EXPECT_EQ(GetMovieDuration(qt, movie), 600);
  EXPECT_EQ(MCEnableEditing(qt, mc, true), noErr);

  // Each step on the selection from 100 of 200 (or of none), and the
  // movie's duration after it.
  struct Step {
    const char* what;
    int32_t (*run)(QuickTimeLibrary&, MovieController);
    TimeValue duration;
    TimeValue selected = 200;
  };
  // The rows build on each other: 600 - 200 = 400 after the cut, 600 after the undo, 400 when a
  // second MCUndo redoes it. The paste then selects nothing, so its 200 units are inserted without
  // replacing any: 400 + 200 = 600.
  const Step steps[] = {
      {"cut 200",
       [](QuickTimeLibrary& qt, MovieController mc) {
         Movie cut = MCCut(qt, mc);
         EXPECT_EQ(GetMovieDuration(qt, cut), 200);
         // The paste step further down takes its movie from the scrap, so the cut has to go there
         // before it is disposed.
         EXPECT_EQ(PutMovieOnScrap(qt, cut, 0), noErr);
         DisposeMovie(qt, cut);
         return int32_t(noErr);
       },
       400},
      {"undo the cut", MCUndo, 600},
      {"redo the cut", MCUndo, 400},
      {"paste the clipboard",
       [](QuickTimeLibrary& qt, MovieController mc) { return MCPaste(qt, mc, nullptr); }, 600, 0},
      {"copy changes nothing",
       [](QuickTimeLibrary& qt, MovieController mc) {
         Movie copy = MCCopy(qt, mc);
         EXPECT_NE(copy, nullptr);
         DisposeMovie(qt, copy);
         return int32_t(noErr);
       },
       600},
      {"clear", MCClear, 400},
      {"undo the clear", MCUndo, 600},
      {"trim to the selection", MCTrim, 200},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // This also runs before the undo steps, so setting a selection must not discard the edit
    // waiting to be undone.
    Select(100, s.selected, 600);
    EXPECT_EQ(s.run(qt, mc), noErr);
    EXPECT_EQ(GetMovieDuration(qt, movie), s.duration);
  }
  // Trimming kept only 100 to 300, so the selection now begins at 0 and spans the whole movie.
  TimeValue start = -1, duration = -1;
  GetMovieSelection(qt, movie, &start, &duration);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(duration, 200);
}

TEST_F(ControllerTest, AControllerWhoseMovieIsGoneAnswersNothing) {
  // This second controller is closed within the test, while `mc` is left for TearDown to dispose.
  MovieController other = NewMovieController(qt, movie, nullptr, 0);
  DisposeMovie(qt, movie);
  int32_t flags = -1;
  EXPECT_EQ(MCGetControllerInfo(qt, other, &flags), invalidMovie);
  EXPECT_EQ(MCGetIndMovie(qt, other, 0), nullptr);
  EXPECT_EQ(MCCut(qt, other), nullptr);
  EXPECT_EQ(CloseComponent(qt, other), noErr) << "a controller is a component";
  DisposeMovieController(qt, other);
  EXPECT_EQ(GetMoviesError(qt), invalidComponentID);
  movie = NewMovie(qt, 0);  // for TearDown
}

}  // namespace
}  // namespace zelkqt::test
