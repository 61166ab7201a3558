// User data lists: items and international texts.
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using UserDataTest = QuickTimeTest;

// Runs one movie list through its life: plain items are added, counted, read by 1-based index and
// removed, then texts are stored by region code within one item. At the end a track's list and a
// standalone list are shown to be separate from the movie's.
TEST_F(UserDataTest, UserDataItemsAndTexts) {
  Movie m = NewMovie(qt, 0);
  UserData ud = GetMovieUserData(qt, m);
  ASSERT_NE(ud, nullptr);
  const OSType kInfo = FourCC(
      "\xA9"
      "inf");
  Handle one = HandleOf(qt, {'o', 'n', 'e'});
  Handle two = HandleOf(qt, {'t', 'w', 'o', '!'});
  EXPECT_EQ(AddUserData(qt, ud, one, FourCC("zelk")), noErr);
  EXPECT_EQ(AddUserData(qt, ud, two, FourCC("zelk")), noErr);
  EXPECT_EQ(CountUserDataType(qt, ud, FourCC("zelk")), 2);
  Handle out = NewHandle(qt, 0);
  EXPECT_EQ(GetUserData(qt, ud, out, FourCC("zelk"), 2), noErr);
  EXPECT_EQ(BytesOf(qt, out), (std::vector<uint8_t>{'t', 'w', 'o', '!'}));
  EXPECT_EQ(GetUserData(qt, ud, out, FourCC("zelk"), 3), userDataItemNotFound);
  EXPECT_EQ(RemoveUserData(qt, ud, FourCC("zelk"), 1), noErr);
  // Removing item 1 moves the second item down to index 1, so indices kept across a removal are
  // out of date.
  EXPECT_EQ(GetUserData(qt, ud, out, FourCC("zelk"), 1), noErr);
  EXPECT_EQ(BytesOf(qt, out), (std::vector<uint8_t>{'t', 'w', 'o', '!'}));

  // Texts: one item holds one text per region code.
  EXPECT_EQ(AddUserDataText(qt, ud, one, kInfo, 1, 0), noErr);
  EXPECT_EQ(AddUserDataText(qt, ud, two, kInfo, 1, 3), noErr);
  // The list has one item of this type, so index 3 would leave a gap and is refused; the count
  // stays at 1.
  EXPECT_EQ(AddUserDataText(qt, ud, two, kInfo, 3, 0), userDataItemNotFound);
  EXPECT_EQ(CountUserDataType(qt, ud, kInfo), 1);
  EXPECT_EQ(GetUserDataText(qt, ud, out, kInfo, 1, 3), noErr);
  EXPECT_EQ(BytesOf(qt, out), (std::vector<uint8_t>{'t', 'w', 'o', '!'}));
  EXPECT_EQ(GetUserDataText(qt, ud, out, kInfo, 1, 0), noErr);
  EXPECT_EQ(BytesOf(qt, out), (std::vector<uint8_t>{'o', 'n', 'e'}));
  EXPECT_EQ(GetUserDataText(qt, ud, out, kInfo, 1, 7), userDataItemNotFound);
  EXPECT_EQ(GetUserData(qt, ud, out, kInfo, 1), noErr);
  // Read raw, the item is a run of texts, each with a two-byte length and a two-byte region code,
  // high byte first: 0 3 0 0 precedes \"one\", 0 4 0 3 precedes \"two!\".
  EXPECT_EQ(BytesOf(qt, out),
            (std::vector<uint8_t>{0, 3, 0, 0, 'o', 'n', 'e', 0, 4, 0, 3, 't', 'w', 'o', '!'}));
  EXPECT_EQ(RemoveUserDataText(qt, ud, kInfo, 1, 0), noErr);
  // Removing the last text removes the item as well, so the type disappears from the list.
  EXPECT_EQ(RemoveUserDataText(qt, ud, kInfo, 1, 3), noErr);
  EXPECT_EQ(CountUserDataType(qt, ud, kInfo), 0);
  EXPECT_EQ(GetNextUserDataType(qt, ud, 0), FourCC("zelk"));

  // Tracks have lists of their own; lists made alone are disposed alone.
  Track t = AddRawVideoTrack(qt, m, 4, 4, 1, 60, 600);
  UserData trackData = GetTrackUserData(qt, t);
  EXPECT_NE(trackData, ud);
  EXPECT_EQ(CountUserDataType(qt, trackData, FourCC("zelk")), 0);
  UserData alone = nullptr;
  EXPECT_EQ(NewUserData(qt, &alone), noErr);
  EXPECT_EQ(AddUserData(qt, alone, one, FourCC("name")), noErr);
  EXPECT_EQ(DisposeUserData(qt, alone), noErr);
  // The count has no status of its own, so the refusal of a disposed list shows as 0 here and as
  // paramErr from GetMoviesError.
  EXPECT_EQ(CountUserDataType(qt, alone, FourCC("name")), 0);
  EXPECT_EQ(GetMoviesError(qt), paramErr);
  for (Handle h : {one, two, out}) DisposeHandle(qt, h);
  DisposeMovie(qt, m);
}
}  // namespace
}  // namespace zelkqt::test
