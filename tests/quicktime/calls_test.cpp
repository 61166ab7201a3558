// Calls every family shares: memory handles, the dispatcher's answer to
// selectors it does not know, and the statuses of objects that are gone.
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using SharedCallsTest = QuickTimeTest;

// Walks one handle through its life in order: cleared on creation, grown, refused while locked,
// shrunk to nothing, disposed. Each MemError read reports on the memory call just before it, so
// another call in between would hide the status.
TEST_F(SharedCallsTest, HandlesResizeLockAndDispose) {
  Handle h = NewHandleClear(qt, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(qt, h), 10);
  EXPECT_EQ(BytesOf(qt, h), std::vector<uint8_t>(10, 0));
  (*h)[9] = 7;
  SetHandleSize(qt, h, 20);
  EXPECT_EQ(MemError(qt), noErr);
  EXPECT_EQ(GetHandleSize(qt, h), 20);
  // Byte 9 was the last of the old ten, so finding the 7 here shows the whole block survived. The
  // handle is dereferenced afresh because growing may move the block.
  EXPECT_EQ((*h)[9], 7);
  HLock(qt, h);
  SetHandleSize(qt, h, 4000);  // a locked block cannot move
  EXPECT_EQ(MemError(qt), memFullErr);
  HUnlock(qt, h);
  SetHandleSize(qt, h, 0);
  EXPECT_EQ(GetHandleSize(qt, h), 0);
  DisposeHandle(qt, h);
  EXPECT_EQ(MemError(qt), noErr);
  // An emptied handle is still live, but a disposed one is not: a second disposal reports
  // nilHandleErr and its size reads as 0.
  DisposeHandle(qt, h);
  EXPECT_EQ(MemError(qt), nilHandleErr);
  EXPECT_EQ(GetHandleSize(qt, h), 0);
  EXPECT_EQ(NewHandle(qt, -1), nullptr);
}

TEST_F(SharedCallsTest, UnknownSelectorsAreRefused) {
  EXPECT_EQ(qt.Call<Selector(0x00000999)>(), badComponentSelector);
  EXPECT_EQ(GetMoviesError(qt), badComponentSelector);
}

TEST_F(SharedCallsTest, DeadObjectsGiveErrorStatuses) {
  Movie m = NewMovie(qt, 0);
  // The track, media and user data are taken while the movie lives, because disposing of it ends
  // them too.
  Track t = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  Media media = GetTrackMedia(qt, t);
  UserData ud = GetMovieUserData(qt, m);
  DisposeMovie(qt, m);
  Movie fake = reinterpret_cast<Movie>(uintptr_t(0xDEAD0));
  for (Movie dead : {Movie(nullptr), m, fake}) {
    // Calls that return a value give 0 or null and leave the reason in GetMoviesError; calls that
    // return a status give it directly.
    EXPECT_EQ(GetMovieDuration(qt, dead), 0);
    EXPECT_EQ(GetMoviesError(qt), invalidMovie);
    EXPECT_EQ(InsertEmptyMovieSegment(qt, dead, 0, 10), invalidMovie);
    EXPECT_EQ(NewMovieTrack(qt, dead, 0, 0, 0), nullptr);
    EXPECT_EQ(CutMovieSelection(qt, dead), nullptr);
    EXPECT_EQ(GetMoviesError(qt), invalidMovie);
  }
  DisposeMovie(qt, m);
  EXPECT_EQ(GetMoviesError(qt), invalidMovie);
  EXPECT_EQ(GetTrackMedia(qt, t), nullptr);
  EXPECT_EQ(GetMoviesError(qt), invalidTrack);
  EXPECT_EQ(InsertMediaIntoTrack(qt, t, 0, 0, 60, 0x10000), invalidTrack);
  EXPECT_EQ(GetMediaDuration(qt, media), 0);
  EXPECT_EQ(GetMoviesError(qt), invalidMedia);
  EXPECT_EQ(BeginMediaEdits(qt, media), invalidMedia);
  EXPECT_EQ(CountUserDataType(qt, ud, FourCC("name")), 0);
  EXPECT_EQ(GetMoviesError(qt), paramErr);
  EXPECT_EQ(GetMediaSample(qt, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                           0, nullptr, nullptr),
            invalidMedia);
}
}  // namespace
}  // namespace zelkqt::test
