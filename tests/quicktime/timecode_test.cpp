// Time code media: the handler's conversions, a time code track built as
// the movie plugins build one, and time code tracks of other tools.
#include <cstring>

#include "saved_movies.h"

namespace zelkqt::test {
namespace {

// Checks time code media from both ends: conversions between frame numbers, records and text, and
// whole tracks that are built here, saved and reopened, or written by ffmpeg. The fixture gives
// its tests a movie with one second of video; AddTimeCodeTrack adds a time code track to it, and
// HandlerOf yields the media handler that the TC calls go through. A track built here stores just
// its first frame number, so the code at a later time is that number plus the frames elapsed, read
// by the definition in the sample description. Text and SourceName turn results into strings that
// can be compared directly.
constexpr OSType kName = FourCC("name");
constexpr OSType kTimeCodeReference = FourCC("tmcd");

// The fields are flags, time scale, frame duration, frames counted per second, and a pad byte. The
// true rate is scale over duration, here 2997 / 100 = 29.97, while codes count 30 a second;
// dropping frame numbers makes up the difference.
const TimeCodeDef kDrop2997{tcDropFrame | tc24HourMax, 2997, 100, 30, 0};
const TimeCodeDef kPal{0, 2500, 100, 25, 0};
const TimeCodeDef kNegative30{tcNegTimesOK, 3000, 100, 30, 0};
const TimeCodeDef kCounter{tcCounter, 2997, 100, 30, 0};
const TimeCodeDef kPlain30{0, 3000, 100, 30, 0};

// The record is cleared before its time is set, because SameRecord compares raw bytes. A negative
// time has the top bit of the minutes set, so a minutes argument of 0x81 means minus one minute.
TimeCodeRecord Hmsf(uint8_t h, uint8_t m, uint8_t s, uint8_t f) {
  TimeCodeRecord r{};
  r.t = TimeCodeTime{h, m, s, f};
  return r;
}
// Comparing bytes serves both readings of the record, the time and the counter, without having to
// know which one the definition selects.
bool SameRecord(const TimeCodeRecord& a, const TimeCodeRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The time code sample description of `def`, 38 bytes in memory order.
std::vector<uint8_t> TimeCodeDescriptionBytes(const TimeCodeDef& def) {
  // Clearing the struct leaves the fields not set below at zero. The result is the fixed part
  // only; a source name is added later, through TCSetSourceRef, and makes the description longer.
  TimeCodeDescription d{};
  d.descSize = sizeof d;
  d.dataFormat = TimeCodeMediaType;
  d.dataRefIndex = 1;
  d.timeCodeDef = def;
  std::vector<uint8_t> bytes(sizeof d);
  std::memcpy(bytes.data(), &d, sizeof d);
  return bytes;
}

// Owns one movie per test. The video track must exist before AddTimeCodeTrack is called, which
// takes its width, its position and its duration from the picture and the movie.
class TimeCodeTest : public QuickTimeTest {
 protected:
  void SetUp() override {
    QuickTimeTest::SetUp();
    movie = NewMovie(qt, 0);
    // 30 frames of 20 units each at 600 units a second make 600 units, so the valid times run from
    // 0 to 599.
    video = AddRawVideoTrack(qt, movie, 32, 24, 30, 20, 600);  // one second
  }
  // Undoes SetUp in reverse order: the movie goes before the base fixture is torn down. It is
  // still null if SetUp stopped early.
  void TearDown() override {
    if (movie != nullptr) DisposeMovie(qt, movie);
    QuickTimeTest::TearDown();
  }

  // A time code track for the video as the movie plugins add one: its
  // height from the font's metrics, placed below the picture, the
  // description with its source named, one sample holding the first frame
  // number (most significant byte first), a 'tmcd' reference from the video.
  Track AddTimeCodeTrack(const TimeCodeDef& def, const TimeCodeRecord& start,
                         const std::string& sourceName, const std::string& font = "Monaco") {
    // GetFNum takes a Pascal string, a length byte followed by the characters, so a font name can
    // have at most 255 of them.
    std::vector<uint8_t> fontName = {uint8_t(font.size())};
    fontName.insert(fontName.end(), font.begin(), font.end());
    int16_t fontNumber = -1;
    GetFNum(qt, fontName.data(), &fontNumber);
    // GetFontInfo measures with the current font, face and size, so all three have to be set
    // before it is called.
    TextFont(qt, fontNumber);
    TextFace(qt, 0);
    TextSize(qt, 12);
    FontInfo info{};
    GetFontInfo(qt, &info);
    Track picture = GetMovieIndTrackType(qt, movie, 1, VideoMediaType, movieTrackMediaType);
    EXPECT_EQ(picture, video);
    Fixed width = 0, height = 0;
    GetTrackDimensions(qt, picture, &width, &height);
    // Dimensions are 16.16 fixed point, hence the shifts by 16 where this pixel count is used. An
    // ascent of 9 and a descent of 3 give 14 pixels with the two extra.
    int32_t textHeight = info.ascent + info.descent + 2;
    Track track = NewMovieTrack(qt, movie, width, textHeight << 16, 0);
    Media media =
        NewTrackMedia(qt, track, TimeCodeMediaType, GetMovieTimeScale(qt, movie), nullptr, 0);
    MediaHandler handler = GetMediaHandler(qt, media);
    // Reading the options first and changing only the font keeps the handler's defaults for the
    // rest; TrackAnswersTimeCodesAndItsSource relies on that when it checks the size and the
    // background colour.
    TCTextOptions options{};
    EXPECT_EQ(TCGetDisplayOptions(qt, handler, &options), noErr);
    options.txFont = fontNumber;
    EXPECT_EQ(TCSetDisplayOptions(qt, handler, &options), noErr);
    SetTrackDimensions(qt, track, width, textHeight << 16);
    MatrixRecord matrix{};
    GetTrackMatrix(qt, track, &matrix);
    // The picture's height is added to the vertical offset, already in fixed point: a 24-pixel
    // picture moves the text down by 24 << 16.
    EXPECT_EQ(TranslateMatrix(qt, &matrix, 0, height), noErr);
    SetTrackMatrix(qt, track, &matrix);
    SetTrackEnabled(qt, track, false);
    // The third argument is the mask of flags to change and the second their new values, so this
    // clears the show flag and leaves the others alone.
    EXPECT_EQ(TCSetTimeCodeFlags(qt, handler, 0, tcdfShowTimeCode), noErr);

    EXPECT_EQ(BeginMediaEdits(qt, media), noErr);
    Handle desc = HandleOf(qt, TimeCodeDescriptionBytes(def));
    UserData source = nullptr;
    EXPECT_EQ(NewUserData(qt, &source), noErr);
    Handle name = HandleOf(qt, std::vector<uint8_t>(sourceName.begin(), sourceName.end()));
    EXPECT_EQ(AddUserDataText(qt, source, name, kName, 1, 0), noErr);
    // This rewrites the description handle to include the source's user data, so it has to come
    // before AddMediaSample, which stores the description along with the sample.
    EXPECT_EQ(TCSetSourceRef(qt, handler, desc, source), noErr);
    // Both can go at once: the description holds its own copy of the name, which the tests read
    // back later.
    DisposeHandle(qt, name);
    DisposeUserData(qt, source);
    int32_t frame = 0;
    // The start code becomes a plain count. For 00:00:59;28 that is 59 * 30 + 28 = 1798, stored
    // below as the bytes 00 00 07 06.
    EXPECT_EQ(TCTimeCodeToFrameNumber(qt, handler, &def, &start, &frame), noErr);
    Handle sample = HandleOf(
        qt, {uint8_t(frame >> 24), uint8_t(frame >> 16), uint8_t(frame >> 8), uint8_t(frame)});
    // One sample spans the whole movie. The media was created with the movie's time scale, so the
    // same number serves as the sample's duration and as the length of the edit, inserted at rate
    // 1.0 (0x10000).
    TimeValue duration = GetMovieDuration(qt, movie);
    EXPECT_EQ(AddMediaSample(qt, media, sample, 0, 4, duration, desc, 1, 0, nullptr), noErr);
    EXPECT_EQ(EndMediaEdits(qt, media), noErr);
    EXPECT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, duration, 0x10000), noErr);
    // The reference runs from the video to the time code track. It is how a reader finds the time
    // code that belongs to a picture, and what the deletion test has to remove again.
    EXPECT_EQ(AddTrackReference(qt, video, track, kTimeCodeReference, nullptr), noErr);
    DisposeHandle(qt, desc);
    DisposeHandle(qt, sample);
    return track;
  }

  MediaHandler HandlerOf(Track track) { return GetMediaHandler(qt, GetTrackMedia(qt, track)); }

  // The text comes back as a Pascal string, so 256 bytes hold the longest one possible. A failed
  // conversion yields \"(refused)\", which no valid code looks like, and lets tests compare both
  // outcomes the same way.
  std::string Text(MediaHandler h, const TimeCodeDef& def, const TimeCodeRecord& rec) {
    uint8_t text[256] = {};
    if (TCTimeCodeToString(qt, h, &def, &rec, text) != noErr) return "(refused)";
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }

  // The source's name as the movie plugins read it.
  std::string SourceName(UserData source) {
    // The handle starts larger than the text and is resized by the call, so its size afterwards is
    // the length of the name. Any failure gives an empty string.
    Handle h = NewHandleClear(qt, 1024);
    std::string name;
    if (GetUserDataText(qt, source, h, kName, 1, 0) == noErr) {
      std::vector<uint8_t> bytes = BytesOf(qt, h);
      name.assign(bytes.begin(), bytes.end());
    }
    DisposeHandle(qt, h);
    return name;
  }

  // The fixture disposes this movie; the video track below belongs to it and is not disposed
  // separately.
  Movie movie = nullptr;
  Track video = nullptr;
};

// Frame numbers and records both ways, and their text.
TEST_F(TimeCodeTest, FramesRecordsAndTextConvert) {
  // The track is needed only to obtain a handler. The conversions use the definition passed to
  // them, so rows for 25 frames a second or for counters work through this drop-frame track's
  // handler.
  Track track = AddTimeCodeTrack(kDrop2997, Hmsf(0, 0, 0, 0), "tape");
  MediaHandler h = HandlerOf(track);
  // Drop frame skips two numbers in every minute except each tenth. Frame 1800 would be
  // 00:01:00;00 and becomes ;02; ten minutes hold 18000 - 18 = 17982 frames, and an hour six times
  // that, 107892. At 25 frames a second, 01:01:02:03 is 90000 for the hour, 25 * 62 for the minute
  // and two seconds, and 3.
  struct Case {
    const char* what;
    const TimeCodeDef& def;
    int32_t frame;
    TimeCodeRecord rec;
    const char* text;
  } cases[] = {
      {"last frame of the first minute", kDrop2997, 1799, Hmsf(0, 0, 59, 29), "00:00:59;29"},
      {"next minute skips ;00 and ;01", kDrop2997, 1800, Hmsf(0, 1, 0, 2), "00:01:00;02"},
      {"tenth minute keeps ;00", kDrop2997, 17982, Hmsf(0, 10, 0, 0), "00:10:00;00"},
      {"an hour of drop frames", kDrop2997, 107892, Hmsf(1, 0, 0, 0), "01:00:00;00"},
      {"25 frames a second", kPal, 90000 + 25 * 62 + 3, Hmsf(1, 1, 2, 3), "01:01:02:03"},
      {"negative, sign in the minutes", kNegative30, -1800, Hmsf(0, 0x81, 0, 0), "-00:01:00:00"},
      {"counter", kCounter, 12345, TimeCodeRecord{.counter = 12345}, "12345"},
  };
  for (const Case& c : cases) {
    TimeCodeRecord rec{};
    EXPECT_EQ(TCFrameNumberToTimeCode(qt, h, c.frame, &c.def, &rec), noErr) << c.what;
    EXPECT_TRUE(SameRecord(rec, c.rec)) << c.what;
    // Starts at a value that is no row's answer, so a call that reports success without writing is
    // caught.
    int32_t frame = -7;
    EXPECT_EQ(TCTimeCodeToFrameNumber(qt, h, &c.def, &c.rec, &frame), noErr) << c.what;
    EXPECT_EQ(frame, c.frame) << c.what;
    EXPECT_EQ(Text(h, c.def, c.rec), c.text) << c.what;
  }
}

// Every frame number lands on a drop-frame code that exists and comes back.
TEST_F(TimeCodeTest, DropFrameNumbersNeverNameASkippedCode) {
  MediaHandler h = HandlerOf(AddTimeCodeTrack(kDrop2997, Hmsf(0, 0, 0, 0), "tape"));
  // The skipping pattern repeats every ten minutes, 17982 frames, so three rounds cover the
  // pattern and the passages from one round to the next.
  for (int32_t frame = 0; frame < 3 * 17982; ++frame) {
    TimeCodeRecord rec{};
    ASSERT_EQ(TCFrameNumberToTimeCode(qt, h, frame, &kDrop2997, &rec), noErr) << frame;
    // Only the first second of a minute not divisible by ten lacks frames 0 and 1. The round trip
    // below would not notice a conversion that used those codes consistently in both directions.
    if (rec.t.minutes % 10 != 0 && rec.t.seconds == 0) {
      ASSERT_GE(rec.t.frames, 2) << frame;
    }
    // These checks are ASSERTs so that one wrong rule stops the loop at its first frame instead of
    // reporting tens of thousands.
    int32_t back = -1;
    ASSERT_EQ(TCTimeCodeToFrameNumber(qt, h, &kDrop2997, &rec, &back), noErr) << frame;
    ASSERT_EQ(back, frame);
  }
}

// Past the day, before zero, and records that name nothing.
TEST_F(TimeCodeTest, OutOfRangeFramesAndRecordsGiveStatuses) {
  MediaHandler h = HandlerOf(AddTimeCodeTrack(kDrop2997, Hmsf(0, 0, 0, 0), "tape"));
  // Wrapping depends on tc24HourMax. With it, frame -1 becomes the last code of the day,
  // 23:59:59;29; kPlain30 lacks it, so 30 * 3600 * 30 = 3240000 frames stay at hour 30.
  const int32_t kDropFramesPerDay = 107892 * 24;
  struct Wraps {
    const char* what;
    const TimeCodeDef& def;
    int32_t frame;
    TimeCodeRecord rec;
  } wraps[] = {
      {"a day later wraps to the same code", kDrop2997, kDropFramesPerDay + 1800, Hmsf(0, 1, 0, 2)},
      {"before zero wraps to the day's end", kDrop2997, -1, Hmsf(23, 59, 59, 29)},
      {"beyond 24 hours without wrapping", kPlain30, 30 * 3600 * 30, Hmsf(30, 0, 0, 0)},
  };
  for (const Wraps& c : wraps) {
    TimeCodeRecord rec{};
    EXPECT_EQ(TCFrameNumberToTimeCode(qt, h, c.frame, &c.def, &rec), noErr) << c.what;
    EXPECT_TRUE(SameRecord(rec, c.rec)) << c.what;
  }

  // Hours are held in one byte. At 108000 frames an hour, INT32_MAX is more than 19000 hours,
  // which must give a status and not a truncated hour.
  struct Refused {
    const char* what;
    const TimeCodeDef& def;
    int32_t frame;
    OSErr status;
  } refusedFrames[] = {
      {"negative without negative times", kPlain30, -1, timeCodeOutOfRange},
      {"past 255 hours", kPlain30, INT32_MAX, timeCodeOutOfRange},
      {"negative counter", kCounter, -5, timeCodeOutOfRange},
  };
  for (const Refused& c : refusedFrames) {
    TimeCodeRecord rec{};
    EXPECT_EQ(TCFrameNumberToTimeCode(qt, h, c.frame, &c.def, &rec), c.status) << c.what;
  }

  // Neither definition describes a usable rate, so the fault lies in the parameters: the status is
  // paramErr although the record itself, one second, would be in range.
  const TimeCodeDef noFrames{0, 3000, 100, 0, 0};
  const TimeCodeDef noDuration{0, 3000, 0, 30, 0};
  // Minutes of 0x80 with one second stand for minus one second, which kPlain30 does not allow.
  // 00:01:00;00 is within every field's range but is a number that drop frame skips, and so has a
  // status of its own.
  struct BadRecord {
    const char* what;
    const TimeCodeDef& def;
    TimeCodeRecord rec;
    OSErr status;
  } badRecords[] = {
      {"seconds 60", kPlain30, Hmsf(0, 0, 60, 0), timeCodeOutOfRange},
      {"minutes 60", kPlain30, Hmsf(0, 60, 0, 0), timeCodeOutOfRange},
      {"frames at the rate", kPlain30, Hmsf(0, 0, 0, 30), timeCodeOutOfRange},
      {"hour 24 of a 24-hour clock", kDrop2997, Hmsf(24, 0, 0, 0), timeCodeOutOfRange},
      {"negative where not allowed", kPlain30, Hmsf(0, 0x80, 1, 0), timeCodeOutOfRange},
      {"a skipped drop-frame code", kDrop2997, Hmsf(0, 1, 0, 0), timeCodeNoSuchDropFrame},
      {"no frames per second", noFrames, Hmsf(0, 0, 1, 0), paramErr},
      {"no frame duration", noDuration, Hmsf(0, 0, 1, 0), paramErr},
  };
  for (const BadRecord& c : badRecords) {
    // 77 must survive the call: on failure the output is left untouched.
    int32_t frame = 77;
    EXPECT_EQ(TCTimeCodeToFrameNumber(qt, h, &c.def, &c.rec, &frame), c.status) << c.what;
    EXPECT_EQ(frame, 77) << c.what << ": nothing written";
    EXPECT_EQ(Text(h, c.def, c.rec), "(refused)") << c.what;
  }
  int32_t frame = 0;
  EXPECT_EQ(TCTimeCodeToFrameNumber(qt, h, nullptr, &badRecords[0].rec, &frame), paramErr);
  EXPECT_EQ(TCFrameNumberToTimeCode(qt, h, 0, &kPlain30, nullptr), paramErr);
  // Handlers of other media have no time code calls.
  int32_t flags = 0;
  EXPECT_EQ(TCGetTimeCodeFlags(qt, HandlerOf(video), &flags), badComponentSelector);
}

// A time code track: the time code at a time and now, its source, the
// handler's flags and text options.
TEST_F(TimeCodeTest, TrackAnswersTimeCodesAndItsSource) {
  // The track starts at frame 59 * 30 + 28 = 1798, two frames before a minute change, so the times
  // below also cross a skipped code.
  Track track = AddTimeCodeTrack(kDrop2997, Hmsf(0, 0, 59, 28), "Reel 7");
  MediaHandler h = HandlerOf(track);
  EXPECT_EQ(GetTrackReference(qt, video, kTimeCodeReference, 1), track);

  int32_t frame = 0;
  TimeCodeDef def{};
  TimeCodeRecord rec{};
  UserData source = nullptr;
  // A frame lasts 1/29.97 s, a little over 20 units of 600 a second.
  ASSERT_EQ(TCGetTimeCodeAtTime(qt, h, 40, &frame, &def, &rec, nullptr), noErr);
  EXPECT_EQ(frame, 1798 + 1) << "40 units are not yet two frames";
  // 40 units are 40 * 29.97 / 600 = 1.998 frames, which counts as one; 41 units are 2.048, which
  // counts as two. Frame 1800 is then shown as 00:01:00;02.
  ASSERT_EQ(TCGetTimeCodeAtTime(qt, h, 41, &frame, &def, &rec, nullptr), noErr);
  EXPECT_EQ(frame, 1798 + 2);
  EXPECT_EQ(std::memcmp(&def, &kDrop2997, sizeof def), 0);
  EXPECT_EQ(Text(h, def, rec), "00:01:00;02");
  // The source is returned as a user data list that the caller has to dispose; passing null for
  // it, as above, leaves it out.
  ASSERT_EQ(TCGetTimeCodeAtTime(qt, h, 0, &frame, &def, &rec, &source), noErr);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(SourceName(source), "Reel 7");
  EXPECT_EQ(DisposeUserData(qt, source), noErr);
  EXPECT_EQ(TCGetTimeCodeAtTime(qt, h, 600, &frame, &def, &rec, nullptr), invalidTime)
      << "past the media's end";

  // 21 units are 1.049 frames, just past the first frame boundary; at 20 units, 0.999, the code
  // would still be ;28.
  SetMovieTimeValue(qt, movie, 21);
  ASSERT_EQ(TCGetCurrentTimeCode(qt, h, &frame, &def, &rec, nullptr), noErr);
  EXPECT_EQ(Text(h, def, rec), "00:00:59;29");

  int32_t flags = -1;
  EXPECT_EQ(TCGetTimeCodeFlags(qt, h, &flags), noErr);
  EXPECT_EQ(flags, 0);
  // The bits of 6 are set in the value but not in the mask, so they must be ignored.
  EXPECT_EQ(TCSetTimeCodeFlags(qt, h, tcdfShowTimeCode | 6, tcdfShowTimeCode), noErr);
  EXPECT_EQ(TCGetTimeCodeFlags(qt, h, &flags), noErr);
  EXPECT_EQ(flags, tcdfShowTimeCode) << "only the bits of the mask change";

  TCTextOptions options{};
  EXPECT_EQ(TCGetDisplayOptions(qt, h, &options), noErr);
  // AddTimeCodeTrack sets the font alone, so the size and the background found here are the
  // handler's defaults.
  EXPECT_EQ(options.txSize, 12);
  EXPECT_EQ(options.backColor.red, 0xFFFF);
  options.txFont = 4;
  options.txFace = 1;
  options.foreColor = {0xFFFF, 0, 0};
  EXPECT_EQ(TCSetDisplayOptions(qt, h, &options), noErr);
  TCTextOptions back{};
  EXPECT_EQ(TCGetDisplayOptions(qt, h, &back), noErr);
  EXPECT_EQ(std::memcmp(&back, &options, sizeof back), 0);
  EXPECT_EQ(TCSetDisplayOptions(qt, h, nullptr), paramErr);

  // The source reference of the description itself.
  Handle desc = NewHandle(qt, 0);
  GetMediaSampleDescription(qt, GetTrackMedia(qt, track), 1, desc);
  // The source's user data follows the fixed part of the description, which is why the handle is
  // larger than the struct.
  EXPECT_GT(GetHandleSize(qt, desc), int32_t(sizeof(TimeCodeDescription)));
  ASSERT_EQ(TCGetSourceRef(qt, h, desc, &source), noErr);
  EXPECT_EQ(SourceName(source), "Reel 7");
  DisposeUserData(qt, source);
  // Cutting off everything after the fixed part removes the source. The call still succeeds, and
  // has to overwrite the stale pointer left by the list disposed above with null.
  SetHandleSize(qt, desc, sizeof(TimeCodeDescription));
  ASSERT_EQ(TCGetSourceRef(qt, h, desc, &source), noErr);
  EXPECT_EQ(source, nullptr) << "a description without a source";
  SetHandleSize(qt, desc, 20);
  EXPECT_EQ(TCSetSourceRef(qt, h, desc, nullptr), paramErr) << "too short for a description";
  DisposeHandle(qt, desc);
}

// The track sits below the picture, as tall as its text, hidden; deleting
// time code tracks removes every reference to them.
TEST_F(TimeCodeTest, TracksArePlacedAndDeletedWithTheirReferences) {
  Track first = AddTimeCodeTrack(kDrop2997, Hmsf(0, 0, 0, 0), "A");
  // GetFNum finds no such name. The track is built all the same, and the handler ends up with the
  // system font number.
  Track second = AddTimeCodeTrack(kPal, Hmsf(1, 0, 0, 0), "B", "No Such Font");
  Fixed width = 0, height = 0;
  GetTrackDimensions(qt, first, &width, &height);
  EXPECT_EQ(width, 32 << 16);
  EXPECT_EQ(height, (9 + 3 + 2) << 16) << "a 12-point font: ascent 9, descent 3";
  MatrixRecord matrix{};
  GetTrackMatrix(qt, first, &matrix);
  EXPECT_EQ(matrix.matrix[2][1], 24 << 16) << "below the 24-pixel picture";
  EXPECT_FALSE(GetTrackEnabled(qt, first));
  TCTextOptions options{};
  EXPECT_EQ(TCGetDisplayOptions(qt, HandlerOf(second), &options), noErr);
  EXPECT_EQ(options.txFont, kSystemFontNumber) << "an unknown font is the system font";
  EXPECT_EQ(GetTrackReferenceCount(qt, video, kTimeCodeReference), 2);

  // As the movie plugins delete them: while there is a time code track, drop
  // every reference to it (each type, indices downward), then the track.
  while (Track tc = GetMovieIndTrackType(qt, movie, 1, TimeCodeMediaType, movieTrackMediaType)) {
    for (int i = 1; i <= GetMovieTrackCount(qt, movie); ++i) {
      Track t = GetMovieIndTrack(qt, movie, i);
      if (t == tc) continue;
      // In the last round, the type passed back in has just lost its final reference, so the walk
      // also has to continue from a type that is no longer there.
      for (OSType type = GetNextTrackReferenceType(qt, t, 0); type != 0;
           type = GetNextTrackReferenceType(qt, t, type)) {
        // Deleting a reference renumbers those after it. Counting up would skip the one that moves
        // into the freed index.
        for (int32_t r = GetTrackReferenceCount(qt, t, type); r >= 1; --r) {
          if (GetTrackReference(qt, t, type, r) == tc) {
            EXPECT_EQ(DeleteTrackReference(qt, t, type, r), noErr);
          }
        }
      }
    }
    DisposeMovieTrack(qt, tc);
  }
  EXPECT_EQ(GetMovieTrackCount(qt, movie), 1);
  EXPECT_EQ(GetTrackReferenceCount(qt, video, kTimeCodeReference), 0);
  EXPECT_EQ(GetNextTrackReferenceType(qt, video, 0), 0u);
}

// A description too short for its definition is damage, not a time code.
TEST_F(TimeCodeTest, ShortDescriptionsGiveStatuses) {
  Track track = NewMovieTrack(qt, movie, 0, 0, 0);
  Media media = NewTrackMedia(qt, track, TimeCodeMediaType, 600, nullptr, 0);
  std::vector<uint8_t> shortDesc = TimeCodeDescriptionBytes(kDrop2997);
  shortDesc.resize(24);
  // The size field has to agree with the shortened bytes, or it would claim 38 bytes in a 24-byte
  // handle. It is in memory order, low byte first, and sizes under 256 need only this byte.
  shortDesc[0] = 24;
  Handle desc = HandleOf(qt, shortDesc);
  Handle sample = HandleOf(qt, {0, 0, 0, 1});
  // The sample is accepted with the short description; the damage is reported only when a time
  // code is read from it.
  ASSERT_EQ(AddMediaSample(qt, media, sample, 0, 4, 600, desc, 1, 0, nullptr), noErr);
  int32_t frame = 0;
  TimeCodeDef def{};
  TimeCodeRecord rec{};
  UserData source = nullptr;
  EXPECT_EQ(TCGetTimeCodeAtTime(qt, GetMediaHandler(qt, media), 0, &frame, &def, &rec, &source),
            invalidMedia);
  EXPECT_EQ(source, nullptr);
  DisposeHandle(qt, desc);
  DisposeHandle(qt, sample);
}

// Saved, the track keeps its time code and source and ffprobe shows them.
TEST_F(TimeCodeTest, SavedTrackIsSeenByFfprobeAndReopens) {
  Track added = AddTimeCodeTrack(kDrop2997, Hmsf(1, 2, 3, 4), "Reel 9");
  // Each value differs from the defaults seen elsewhere in these tests, so options that were not
  // saved cannot pass as restored ones.
  const TCTextOptions options{4, 1, 10, 0, {0xFFFF, 0, 0}, {0, 0, 0x8000}};
  EXPECT_EQ(TCSetDisplayOptions(qt, HandlerOf(added), &options), noErr);
  EXPECT_EQ(TCSetTimeCodeFlags(qt, HandlerOf(added), tcdfShowTimeCode, tcdfShowTimeCode), noErr);
  SetTrackEnabled(qt, added, true);
  std::string path = dir / "timecode.mov";
  ASSERT_TRUE(SaveMovieAs(qt, movie, path));
  Movie reopened = OpenMovieAt(qt, path);
  ASSERT_NE(reopened, nullptr);
  Track track = nullptr;
  // The reopened movie has new track objects, so the track is looked up by its media type and not
  // through the one added above.
  for (int i = 1; i <= GetMovieTrackCount(qt, reopened); ++i) {
    Track t = GetMovieIndTrack(qt, reopened, i);
    OSType type = 0;
    GetMediaHandlerDescription(qt, GetTrackMedia(qt, t), &type, nullptr, nullptr);
    if (type == TimeCodeMediaType) track = t;
  }
  ASSERT_NE(track, nullptr);
  MediaHandler h = HandlerOf(track);
  int32_t frame = 0;
  TimeCodeDef def{};
  TimeCodeRecord rec{};
  UserData source = nullptr;
  ASSERT_EQ(TCGetTimeCodeAtTime(qt, h, 0, &frame, &def, &rec, &source), noErr);
  EXPECT_EQ(Text(h, def, rec), "01:02:03;04");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(SourceName(source), "Reel 9");
  DisposeUserData(qt, source);
  TCTextOptions back{};
  EXPECT_EQ(TCGetDisplayOptions(qt, h, &back), noErr);
  EXPECT_EQ(std::memcmp(&back, &options, sizeof back), 0) << "the text options are kept";
  int32_t flags = 0;
  EXPECT_EQ(TCGetTimeCodeFlags(qt, h, &flags), noErr);
  EXPECT_EQ(flags, tcdfShowTimeCode) << "an enabled time code track is shown";
  DisposeMovie(qt, reopened);

  // The skip comes after the checks that need no outside tool, so these run everywhere; only the
  // ffprobe comparison depends on it.
  if (!HavePeerTools()) GTEST_SKIP() << "ffprobe is not on PATH";
  EXPECT_EQ(ProbeEntry(path, "stream_tags=timecode", "timecode"), "01:02:03;04");
  EXPECT_EQ(ProbeEntry(path, "stream_tags=reel_name", "reel_name"), "Reel 9");
}

// ffmpeg's time code tracks open and give the time code ffprobe shows.
TEST_F(TimeCodeTest, FfmpegTimeCodeTracksOpen) {
  if (!HavePeerTools()) GTEST_SKIP() << "ffmpeg is not on PATH";
  // A semicolon before the frames asks ffmpeg for drop frame, which goes with 30000/1001; the
  // other two rates count every number.
  struct Case {
    const char* rate;
    const char* timecode;
  } cases[] = {{"30000/1001", "01:02:03;04"}, {"25", "10:00:00:00"}, {"30", "00:59:59:29"}};
  for (const Case& c : cases) {
    std::string path = dir / "ffmpeg-timecode.mov";
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", std::string("testsrc=size=32x24:rate=") + c.rate,
                           "-t", "1", "-c:v", "mjpeg", "-timecode", c.timecode, "-metadata:s:v",
                           "reel_name=Tape 3", path}))
        << c.rate;
    // Confirms first that ffmpeg really wrote the requested code, so that a mismatch further down
    // points to the reading of the track.
    std::string shown = ProbeEntry(path, "stream_tags=timecode", "timecode");
    ASSERT_EQ(shown, c.timecode);
    Movie m = OpenMovieAt(qt, path);
    ASSERT_NE(m, nullptr) << c.rate;
    Track v = GetMovieIndTrack(qt, m, 1);
    // The time code track is reached through the video's reference, so this also checks that
    // references written by ffmpeg are resolved.
    Track track = GetTrackReference(qt, v, kTimeCodeReference, 1);
    ASSERT_NE(track, nullptr) << c.rate << ": the video refers to its time code";
    MediaHandler h = HandlerOf(track);
    int32_t frame = 0;
    TimeCodeDef def{};
    TimeCodeRecord rec{};
    UserData source = nullptr;
    ASSERT_EQ(TCGetTimeCodeAtTime(qt, h, 0, &frame, &def, &rec, &source), noErr) << c.rate;
    EXPECT_EQ(Text(h, def, rec), shown) << c.rate;
    ASSERT_NE(source, nullptr) << c.rate << ": the reel's name";
    EXPECT_EQ(SourceName(source), "Tape 3");
    DisposeUserData(qt, source);
    DisposeMovie(qt, m);
  }
}

}  // namespace
}  // namespace zelkqt::test
