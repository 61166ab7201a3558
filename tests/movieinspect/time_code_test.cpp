// Time codes: the creation parameters' defaults, QTTimeCodeXKT's views of
// its definition and record, time code tracks added to movies (and seen by
// ffprobe), read, converted both ways at the drop-frame edges, shown,
// hidden and deleted, and the handler's answers to out-of-range input.
#include "movie_inspect_test.h"
#include "saved_movies.h"
#include "zelk/simhost/folder_items.h"

namespace zelktest {
namespace {

namespace qt = zelkqt;
using zelk::simhost::MakeFolderItem;

// Helpers shared by the time code tests. Most movies here are the video movie with a track added
// from a creation parameters object; the track is then found by its media type and asked to
// convert QTTimeCodeXKT objects. Conversions report their outcome through the track's Lasterror,
// so tests read that after the call. Track references are counted through QuickTime itself,
// independently of the plugin.
class TimeCodeTest : public MovieInspectTest {
 protected:
  // The video movie with a time code track of the default parameters
  // (29.97 frames a second, drop frame) changed by `change`.
  ObjectRef MovieWithTimeCode(const std::function<void(const ObjectRef&)>& change = {}) {
    ObjectRef movie = Open(Peers()->video);
    ObjectRef parameters = host().New("QTTimeCodeCreationParametersXKT");
    if (change) change(parameters);
    EXPECT_EQ(Call(movie, "AddTimeCodeToMovieXKT", {parameters}).AsInteger(), 0);
    return movie;
  }
  // Gives the first track whose media type is 'tmcd', searching from track 1, or an empty
  // reference when there is none. Callers that go on to use the track after a doubtful step check
  // it first.
  ObjectRef TimeCodeTrack(const ObjectRef& movie) {
    const int32_t count = Call(movie, "TrackCountXKT").AsInteger();
    for (int32_t i = 1; i <= count; ++i) {
      ObjectRef track = Track(movie, i);
      if (Call(track, "MediaType").AsString() == "tmcd") return track;
    }
    return {};
  }
  // A time code of the 29.97 drop-frame definition.
  ObjectRef DropFrameCode() {
    ObjectRef code = host().New("QTTimeCodeXKT");
    Set(code, "Flags", qt::tcDropFrame | qt::tc24HourMax);
    Set(code, "TimeScale", 2997);
    Set(code, "FrameDuration", 100);
    Set(code, "NumberOfFrames", 30);
    return code;
  }
  // Works on time codes and on creation parameters alike, because both have these four properties.
  // Values are passed on unchecked, so tests can also store out-of-range ones.
  void SetTime(const ObjectRef& code, int32_t h, int32_t m, int32_t s, int32_t f) {
    Set(code, "Hours", h);
    Set(code, "Minutes", m);
    Set(code, "Seconds", s);
    Set(code, "Frames", f);
  }
  int32_t LastError(const ObjectRef& track) { return Get(track, "Lasterror").AsInteger(); }
  // Adds up the 'tmcd' references of all tracks in the movie. Each time code track added to the
  // video movie accounts for one, so two additions give 2.
  int32_t TimeCodeReferences(const ObjectRef& movie) {
    qt::Movie m = QuickTimeMovie(movie);
    int32_t references = 0;
    for (int32_t i = 1; i <= qt::GetMovieTrackCount(qt(), m); ++i)
      references +=
          qt::GetTrackReferenceCount(qt(), qt::GetMovieIndTrack(qt(), m, i), qt::FourCC("tmcd"));
    return references;
  }
};

TEST_F(TimeCodeTest, CreationParametersDefaults) {
  ObjectRef p = host().New("QTTimeCodeCreationParametersXKT");
  const struct {
    const char* property;
    Value expected;
  } defaults[] = {
      {"Height", 20},
      {"IsNeg", false},
      {"FrameDuration", 100},
      {"NumberOfFrames", 30},
      {"DropFrames", true},
      {"Hours", 0},
      {"Minutes", 0},
      {"Seconds", 0},
      {"Frames", 0},
      {"UseTimeCode", true},
      {"Use24Hours", true},
      {"TimeScale", 2997},
      {"CounterStartValue", 0},
      {"DisplayBelowVideo", true},
      {"DisplayTimeCode", false},
      {"FontFace", -1},
      {"FontSize", -1},
      {"FontForeColor", 0},
      {"FontBackColor", 0xFFFFFF},
  };
  for (const auto& d : defaults)
    EXPECT_EQ(Get(p, d.property), d.expected) << d.property << " " << Get(p, d.property).ToString();
  EXPECT_EQ(Get(p, "SourceName"), Value("XKT Zelkon Plugin", 0x600));
  EXPECT_EQ(Get(p, "FontName"), Value("Monaco", 0x600));
  Call(p, "Close");
  EXPECT_TRUE(SameAnswer(Get(p, "FontName"), kNilString)) << "Close drops the strings";
}

// Flag views, the byte fields and the counter over one record.
TEST_F(TimeCodeTest, FlagsBytesAndCounter) {
  ObjectRef code = host().New("QTTimeCodeXKT");
  // UseTimeCode is the inverse of flag 8: with the bit set it reads false, and setting it to true
  // clears the bit.
  Set(code, "Flags", 8);
  EXPECT_FALSE(Get(code, "UseTimeCode").AsBoolean());
  Set(code, "UseTimeCode", true);
  EXPECT_EQ(Get(code, "Flags").AsInteger(), 0);
  EXPECT_TRUE(Get(code, "UseTimeCode").AsBoolean());
  const struct {
    const char* view;
    int32_t flag;
  } views[] = {{"DropFrames", 1}, {"Use24Hours", 2}, {"IsNeg", 4}};
  // Each view is tried from both sides. Starting at 0 it must set its own bit only; starting at
  // 0xF it must clear only that one, so DropFrames leaves 14, Use24Hours 13 and IsNeg 11.
  for (const auto& v : views) {
    Set(code, "Flags", 0);
    Set(code, v.view, true);
    EXPECT_EQ(Get(code, "Flags").AsInteger(), v.flag) << v.view;
    Set(code, "Flags", 0xF);
    Set(code, v.view, false);
    EXPECT_EQ(Get(code, "Flags").AsInteger(), 0xF & ~v.flag) << v.view;
  }
  // The counter and the four time fields are the same four bytes, with hours lowest, so writing
  // either side changes what the other reads.
  SetTime(code, 1, 2, 3, 4);
  EXPECT_EQ(Get(code, "Counter").AsInteger(), 0x04030201) << "bytes 0 to 3, little-endian";
  // The bytes from the lowest up are 01, 7F, FF and 80. The last two have their top bit set and
  // would come out negative if they were sign-extended.
  Set(code, "Counter", int32_t(0x80FF7F01));
  EXPECT_EQ(Get(code, "Hours").AsInteger(), 1);
  EXPECT_EQ(Get(code, "Minutes").AsInteger(), 0x7F);
  EXPECT_EQ(Get(code, "Seconds").AsInteger(), 0xFF) << "zero-extended";
  EXPECT_EQ(Get(code, "Frames").AsInteger(), 0x80);
  // The field is one byte wide: 300 is stored as 44.
  Set(code, "NumberOfFrames", 300);
  EXPECT_EQ(Get(code, "NumberOfFrames").AsInteger(), 300 & 0xFF) << "the low 8 bits";
  Set(code, "Minutes", 128 + 5);
  EXPECT_EQ(Get(code, "Minutes").AsInteger(), 133) << "the sign bit shows as 128";
}

// Frame numbers and records at the drop-frame edges, both ways, and what
// the handler says of numbers and fields it cannot hold.
TEST_F(TimeCodeTest, ConversionsBothWays) {
  ObjectRef movie = MovieWithTimeCode();
  ObjectRef track = TimeCodeTrack(movie);
  ASSERT_TRUE(track);
  constexpr int32_t kWrap = qt::tc24HourMax, kNegative = qt::tcNegTimesOK;
  // Drop frame skips two numbers in each minute except every tenth: 24 hours of 30 frames a second
  // are 2592000 numbers, less 2 for each of 1296 minutes, which leaves 2589408.
  constexpr int32_t kFramesADay = 2589408;
  const struct {
    int32_t frame;
    int32_t flags;     // beside drop frame
    const char* text;  // null: not checked
    int32_t status;
  } frames[] = {
      {1799, kWrap, "00:00:59;29", 0},
      {1800, kWrap, "00:01:00;02", 0},   // ;00 and ;01 are skipped
      {17982, kWrap, "00:10:00;00", 0},  // every tenth minute keeps them
      {0, kWrap, "00:00:00;00", 0},
      {kFramesADay - 1, kWrap, "23:59:59;29", 0},
      {kFramesADay, kWrap, "00:00:00;00", 0},  // the 24-hour wrap
      {INT32_MAX, kWrap, "08:00:42;19", 0},    // far past 24 hours, wrapped
      {-1, kWrap, "23:59:59;29", 0},           // negative, wrapped
      {kFramesADay, 0, "24:00:00;00", 0},      // no wrap: hours go on
      {INT32_MAX, 0, nullptr, qt::timeCodeOutOfRange},
      {-1, 0, nullptr, qt::timeCodeOutOfRange},  // negative times not allowed
      {-1, kNegative, nullptr, 0},
  };
  for (const auto& f : frames) {
    ObjectRef code = DropFrameCode();
    // Replaces the flags that DropFrameCode set, so a row with 0 really has no 24-hour wrap.
    Set(code, "Flags", qt::tcDropFrame | f.flags);
    Set(code, "FrameNumber", f.frame);
    Call(track, "FrameNumberToTimeCode", {code});
    EXPECT_EQ(LastError(track), f.status) << f.frame << " flags " << f.flags;
    // A number that was refused has no text and no way back to check.
    if (f.status != 0) continue;
    if (f.text != nullptr) {
      EXPECT_EQ(Call(track, "TimeCodeToString", {code}), Value(f.text, 0x600)) << f.frame;
    }
    // The frame number is overwritten with -7 so that the way back has to compute it from the time
    // fields and cannot simply leave the input standing.
    Set(code, "FrameNumber", -7);
    Call(track, "TimeCodeToFrameNumber", {code});
    EXPECT_EQ(LastError(track), 0);
    // With the wrap a number comes back reduced to one day. The remainder in C++ keeps the sign of
    // the dividend, so a day is added before the second remainder: -1 becomes 2589407. Without the
    // wrap the number comes back unchanged, -1 included.
    const int32_t expected =
        f.flags == kWrap ? (f.frame % kFramesADay + kFramesADay) % kFramesADay : f.frame;
    EXPECT_EQ(Get(code, "FrameNumber").AsInteger(), expected) << f.frame;
  }
  // Only the first row is valid, 00:01:00;02, which is why a success is compared with 1800 below.
  // The next two name the numbers dropped at the start of minute 1, and they have a status of
  // their own, apart from the range errors.
  const struct {
    int32_t h, m, s, f;
    int32_t status;
  } records[] = {
      {0, 1, 0, 2, 0},
      {0, 1, 0, 0, qt::timeCodeNoSuchDropFrame},
      {0, 1, 0, 1, qt::timeCodeNoSuchDropFrame},
      {0, 0, 0, 30, qt::timeCodeOutOfRange},
      {0, 60, 0, 0, qt::timeCodeOutOfRange},
      {0, 0, 75, 0, qt::timeCodeOutOfRange},
      {24, 0, 0, 0, qt::timeCodeOutOfRange},
      {0, 128 + 1, 0, 0, qt::timeCodeOutOfRange},  // negative, not allowed here
  };
  for (const auto& r : records) {
    ObjectRef code = DropFrameCode();
    SetTime(code, r.h, r.m, r.s, r.f);
    // The marker shows whether the call wrote a result: a refused record must leave it at -7.
    Set(code, "FrameNumber", -7);
    Call(track, "TimeCodeToFrameNumber", {code});
    EXPECT_EQ(LastError(track), r.status) << r.h << ":" << r.m << ":" << r.s << ";" << r.f;
    if (r.status == 0) {
      EXPECT_EQ(Get(code, "FrameNumber").AsInteger(), 1800);
    }
    if (r.status != 0) {
      EXPECT_EQ(Get(code, "FrameNumber").AsInteger(), -7) << "left as it was";
    }
  }
  // No time code, or a track whose handler is not a time code handler.
  const struct {
    const char* method;
    Value nothing;
  } methods[] = {{"FrameNumberToTimeCode", Value()},
                 {"TimeCodeToFrameNumber", Value()},
                 {"TimeCodeToString", kNilString}};
  ObjectRef video = Track(movie, 1);
  for (const auto& m : methods) {
    // Starting from 7 proves that the call itself stored the -1.
    Set(track, "Lasterror", 7);
    EXPECT_TRUE(SameAnswer(Call(track, m.method, {Value(Nil{})}), m.nothing)) << m.method;
    EXPECT_EQ(LastError(track), -1) << m.method;
    Call(video, m.method, {DropFrameCode()});
    EXPECT_NE(LastError(video), 0) << m.method << " on a video track";
  }
}

// The track as added: its time code read back, the reference from the
// video track, its size, and ffprobe's reading of the saved file.
TEST_F(TimeCodeTest, AddedTrackReadsBackAndShowsInFfprobe) {
  // The start time uses four different numbers, so swapped fields would show in the string, in the
  // object and in the saved file.
  ObjectRef movie = MovieWithTimeCode([&](const ObjectRef& p) {
    SetTime(p, 1, 2, 3, 4);
    Set(p, "SourceName", "Camera A");
    Set(p, "DisplayTimeCode", true);
  });
  EXPECT_TRUE(Call(movie, "HasTimeCodeTrackXKT").AsBoolean());
  EXPECT_EQ(TimeCodeReferences(movie), 1);
  EXPECT_TRUE(Call(movie, "TimeCodeDisplayedXKT").AsBoolean());
  EXPECT_EQ(Call(movie, "CurrentTimeCodeStringXKT"), Value("01:02:03;04", 0x600));
  ObjectRef track = TimeCodeTrack(movie);
  ASSERT_TRUE(track);
  EXPECT_EQ(Call(track, "Height").AsInteger(), 14) << "Monaco 12: ascent 9, descent 3, 2 more";
  EXPECT_EQ(Call(track, "Width").AsInteger(), 320);
  Value code = Call(track, "TimeCodeAtTime", {0});
  ASSERT_TRUE(code.IsObject());
  EXPECT_EQ(LastError(track), 0);
  EXPECT_EQ(Get(code.AsObject(), "Hours").AsInteger(), 1);
  EXPECT_EQ(Get(code.AsObject(), "Frames").AsInteger(), 4);
  EXPECT_EQ(Get(code.AsObject(), "TimeScale").AsInteger(), 2997);
  EXPECT_TRUE(Get(code.AsObject(), "DropFrames").AsBoolean());
  // The source name comes back with encoding 0, while the time strings made by the plugin carry
  // 0x600.
  EXPECT_EQ(Get(code.AsObject(), "SourceName"), Value("Camera A", 0));
  EXPECT_EQ(Call(track, "TimeCodeToString", {code}), Value("01:02:03;04", 0x600));
  // The movie has not been moved from its start, so the current time code equals the one at time
  // 0.
  Value current = Call(track, "CurrentTimeCode");
  ASSERT_TRUE(current.IsObject());
  EXPECT_EQ(Get(current.AsObject(), "FrameNumber"), Get(code.AsObject(), "FrameNumber"));

  // Hiding works by disabling the track, which stays in the movie and is still found.
  Set(movie, "TimeCodeDisplayedXKT", false);
  EXPECT_FALSE(Call(movie, "TimeCodeDisplayedXKT").AsBoolean());
  EXPECT_FALSE(Call(track, "TrackEnabled").AsBoolean());
  EXPECT_TRUE(Call(movie, "HasTimeCodeTrackXKT").AsBoolean()) << "hidden, not gone";

  const std::string path = scratch / "timecode.mov";
  // The movie is saved while the time code is hidden, so the reading by ffprobe also shows that a
  // disabled track keeps its start time in the file.
  EXPECT_EQ(Call(movie, "SaveXKT", {MakeFolderItem(host(), path), true, false}).AsInteger(), 0);
  EXPECT_EQ(qt::test::ProbeEntry(path, "stream_tags=timecode", "timecode"), "01:02:03;04");
}

// The height asked for is kept unless the font needs more.
TEST_F(TimeCodeTest, HeightsAndTheSoundOnlyMovie) {
  // The height kept is the larger of the one asked for and the one the font needs. A size of -1
  // needs 14, so 10 and -3 are raised to 14 while 20 and 100000 stay; 24 points need 26, which
  // again exceeds 10.
  const struct {
    int32_t asked, size, kept;
  } heights[] = {{20, -1, 20}, {10, -1, 14}, {10, 24, 26}, {-3, -1, 14}, {100000, -1, 100000}};
  for (const auto& h : heights) {
    ObjectRef movie = Open(Peers()->video);
    ObjectRef p = host().New("QTTimeCodeCreationParametersXKT");
    Set(p, "Height", h.asked);
    Set(p, "FontSize", h.size);
    EXPECT_EQ(Call(movie, "AddTimeCodeToMovieXKT", {p}).AsInteger(), 0);
    // The call writes the height it settled on back into the parameters object.
    EXPECT_EQ(Get(p, "Height").AsInteger(), h.kept) << h.asked;
    // The track's own height follows the handler's font (24 points: 18 + 6 + 2).
    EXPECT_EQ(Call(TimeCodeTrack(movie), "Height").AsInteger(), h.size == 24 ? 26 : 14);
  }
  ObjectRef sound = Open(Peers()->sound);
  ObjectRef p = host().New("QTTimeCodeCreationParametersXKT");
  // A movie with sound only is refused with -2030 and keeps its single track.
  EXPECT_EQ(Call(sound, "AddTimeCodeToMovieXKT", {p}).AsInteger(), -2030);
  EXPECT_EQ(Call(sound, "TrackCountXKT").AsInteger(), 1) << "nothing added";
  EXPECT_FALSE(Call(sound, "HasTimeCodeTrackXKT").AsBoolean());
  ObjectRef video = Open(Peers()->video);
  // Nil parameters are refused as a parameter error, again without adding a track.
  EXPECT_EQ(Call(video, "AddTimeCodeToMovieXKT", {Value(Nil{})}).AsInteger(), qt::paramErr);
  EXPECT_EQ(Call(video, "TrackCountXKT").AsInteger(), 1);
}

// Start fields the definition cannot hold: the handler's status, and no
// time code reference made.
TEST_F(TimeCodeTest, OutOfRangeStartFields) {
  const struct {
    const char* field;
    int32_t value;
  } cases[] = {{"Minutes", 75}, {"Frames", 30}, {"Hours", 200}};
  // Each case spoils one field and leaves the other defaults alone, so the status can only come
  // from that field.
  for (const auto& c : cases) {
    ObjectRef movie = Open(Peers()->video);
    ObjectRef p = host().New("QTTimeCodeCreationParametersXKT");
    Set(p, c.field, c.value);
    EXPECT_EQ(Call(movie, "AddTimeCodeToMovieXKT", {p}).AsInteger(), qt::timeCodeOutOfRange)
        << c.field;
    EXPECT_EQ(TimeCodeReferences(movie), 0) << c.field;
  }
  // Counter mode takes any start.
  ObjectRef movie = MovieWithTimeCode([&](const ObjectRef& p) {
    Set(p, "UseTimeCode", false);
    Set(p, "CounterStartValue", 500);
  });
  Value code = Call(TimeCodeTrack(movie), "TimeCodeAtTime", {0});
  ASSERT_TRUE(code.IsObject());
  EXPECT_FALSE(Get(code.AsObject(), "UseTimeCode").AsBoolean());
  EXPECT_EQ(Get(code.AsObject(), "Counter").AsInteger(), 500);
}

TEST_F(TimeCodeTest, DeletingEveryTimeCodeTrack) {
  ObjectRef movie = MovieWithTimeCode();
  ObjectRef p = host().New("QTTimeCodeCreationParametersXKT");
  // A second time code track is added, so that deletion has to deal with more than one. With the
  // video track that makes three.
  EXPECT_EQ(Call(movie, "AddTimeCodeToMovieXKT", {p}).AsInteger(), 0);
  EXPECT_EQ(Call(movie, "TrackCountXKT").AsInteger(), 3);
  EXPECT_EQ(TimeCodeReferences(movie), 2);
  Call(movie, "DeleteTimeCodeTracksXKT");
  EXPECT_EQ(Call(movie, "TrackCountXKT").AsInteger(), 1);
  EXPECT_FALSE(Call(movie, "HasTimeCodeTrackXKT").AsBoolean());
  EXPECT_EQ(TimeCodeReferences(movie), 0) << "no 'tmcd' reference left";
  EXPECT_TRUE(SameAnswer(Call(movie, "CurrentTimeCodeStringXKT"), kNilString));
  EXPECT_FALSE(Call(movie, "TimeCodeDisplayedXKT").AsBoolean());
  // With no time code track left, both calls must simply return; the test passes if neither fails.
  Set(movie, "TimeCodeDisplayedXKT", true);  // no track: nothing
  Call(movie, "DeleteTimeCodeTracksXKT");
}

// A time code track ffmpeg wrote, read through the same members.
TEST_F(TimeCodeTest, FfmpegTimeCodeTrack) {
  const std::string path = scratch / "ffmpeg_timecode.mov";
  // The semicolon in the start time asks ffmpeg for drop frame, and 30000/1001 is the 29.97 rate
  // it needs. The start lies two frames before a minute edge.
  ASSERT_TRUE(qt::test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001", "-t",
                                   "1", "-c:v", "png", "-timecode", "00:00:59;28", path}));
  ObjectRef movie = Open(path);
  // The plugin's first QuickTime call: it binds QuickTime and answers at once.
  ASSERT_TRUE(Call(movie, "HasTimeCodeTrackXKT").AsBoolean());
  ObjectRef track = TimeCodeTrack(movie);
  Value code = Call(track, "TimeCodeAtTime", {0});
  ASSERT_TRUE(code.IsObject());
  EXPECT_EQ(Call(track, "TimeCodeToString", {code}), Value("00:00:59;28", 0x600));
  // 59 seconds of 30 frames plus 28 make 1798; nothing has been dropped yet in minute 0.
  EXPECT_EQ(Get(code.AsObject(), "FrameNumber").AsInteger(), 1798);
  // Converts with the definition that ffmpeg wrote: two frames on, the number crosses the minute
  // edge and ;00 and ;01 are skipped.
  Set(code.AsObject(), "FrameNumber", 1800);
  Call(track, "FrameNumberToTimeCode", {code});
  EXPECT_EQ(Call(track, "TimeCodeToString", {code}), Value("00:01:00;02", 0x600));
  // The object was a copy, so changing it has not moved the movie's own time code.
  EXPECT_EQ(Call(movie, "CurrentTimeCodeStringXKT"), Value("00:00:59;28", 0x600));
}

}  // namespace
}  // namespace zelktest
