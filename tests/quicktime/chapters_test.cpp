// Chapter tracks: text tracks that other tracks point to with a 'chap'
// reference, read as the movie plugins read them (track time to media time,
// the text sample there) and written for other tools to read.
#include <cstring>
#include <fstream>

#include "saved_movies.h"

namespace zelkqt::test {
namespace {

constexpr OSType kChapter = FourCC("chap");

using ChapterTest = QuickTimeTest;

// The text at track time `t`: a 16-bit big-endian length, then the text,
// limited to the bytes the sample holds.
std::string ChapterAt(QT& qt, Track chapters, TimeValue t, OSErr* status = nullptr) {
  Handle h = NewHandle(qt, 0);
  TimeValue mediaTime = TrackTimeToMediaTime(qt, t, chapters);
  OSErr err = GetMediaSample(qt, GetTrackMedia(qt, chapters), h, 0, nullptr, mediaTime, nullptr,
                             nullptr, nullptr, nullptr, 0, nullptr, nullptr);
  if (status) *status = err;
  std::string text;
  std::vector<uint8_t> bytes = BytesOf(qt, h);
  if (err == noErr && bytes.size() >= 2) {
    size_t length = std::min<size_t>((size_t(bytes[0]) << 8) | bytes[1], bytes.size() - 2);
    text.assign(bytes.begin() + 2, bytes.begin() + 2 + ptrdiff_t(length));
  }
  DisposeHandle(qt, h);
  return text;
}

// A text description of the default style, memory order.
std::vector<uint8_t> TextDescriptionBytes() {
  std::vector<uint8_t> bytes(sizeof(TextDescription));
  auto* d = reinterpret_cast<TextDescription*>(bytes.data());
  d->descSize = int32_t(bytes.size());
  d->dataFormat = TextMediaType;
  d->dataRefIndex = 1;
  d->size = 12;
  return bytes;
}

// A chapter track of `titles`, one per `each` movie units, for `video`.
Track AddChapters(QT& qt, Movie movie, Track video, const std::vector<std::string>& titles,
                  TimeValue each) {
  Track track = NewMovieTrack(qt, movie, 0, 0, 0);
  Media media = NewTrackMedia(qt, track, TextMediaType, GetMovieTimeScale(qt, movie), nullptr, 0);
  Handle desc = HandleOf(qt, TextDescriptionBytes());
  EXPECT_EQ(BeginMediaEdits(qt, media), noErr);
  for (const std::string& title : titles) {
    std::vector<uint8_t> sample(2 + title.size());
    sample[0] = uint8_t(title.size() >> 8);
    sample[1] = uint8_t(title.size());
    std::copy(title.begin(), title.end(), sample.begin() + 2);
    Handle h = HandleOf(qt, sample);
    EXPECT_EQ(AddMediaSample(qt, media, h, 0, int32_t(sample.size()), each, desc, 1, 0, nullptr),
              noErr);
    DisposeHandle(qt, h);
  }
  EXPECT_EQ(EndMediaEdits(qt, media), noErr);
  EXPECT_EQ(InsertMediaIntoTrack(qt, track, 0, 0, GetMediaDuration(qt, media), 0x10000), noErr);
  EXPECT_EQ(AddTrackReference(qt, video, track, kChapter, nullptr), noErr);
  SetTrackEnabled(qt, track, false);
  DisposeHandle(qt, desc);
  return track;
}

// A text sample says how long its text is; what follows is not text.
TEST_F(ChapterTest, TextSamplesGiveTheirTextAtTrackTimes) {
  Movie movie = NewMovie(qt, 0);
  Track video = AddRawVideoTrack(qt, movie, 8, 8, 6, 100, 600);
  Track chapters = AddChapters(qt, movie, video, {"Intro", "", "The end"}, 200);
  Media media = GetTrackMedia(qt, chapters);
  // A sample of five letters followed by a style atom.
  std::vector<uint8_t> styled = {0, 5, 'T', 'i', 't', 'l', 'e', 0, 0, 0, 12, 's', 't', 'y', 'l'};
  Handle h = HandleOf(qt, styled);
  ASSERT_EQ(AddMediaSample(qt, media, h, 0, int32_t(styled.size()), 100, nullptr, 1, 0, nullptr),
            noErr);
  ASSERT_EQ(InsertMediaIntoTrack(qt, chapters, 600, 600, 100, 0x10000), noErr);
  DisposeHandle(qt, h);
  // One that claims more text than it holds.
  std::vector<uint8_t> overlong = {0, 200, 'a', 'b'};
  h = HandleOf(qt, overlong);
  ASSERT_EQ(AddMediaSample(qt, media, h, 0, 4, 100, nullptr, 1, 0, nullptr), noErr);
  ASSERT_EQ(InsertMediaIntoTrack(qt, chapters, 700, 700, 100, 0x10000), noErr);
  DisposeHandle(qt, h);

  EXPECT_EQ(GetTrackReference(qt, video, kChapter, 1), chapters);
  struct Case {
    TimeValue t;
    const char* text;
  } cases[] = {{0, "Intro"},     {199, "Intro"}, {200, ""},
               {450, "The end"}, {650, "Title"}, {799, "ab"}};
  for (const Case& c : cases) EXPECT_EQ(ChapterAt(qt, chapters, c.t), c.text) << c.t;
  OSErr status = noErr;
  EXPECT_EQ(ChapterAt(qt, chapters, 5000, &status), "");
  EXPECT_NE(status, noErr) << "past the track's end";
  DisposeMovie(qt, movie);
}

// Chapter and time code tracks are found by media type or by what they
// show, and a text track is placed below the picture by moving its matrix.
TEST_F(ChapterTest, TracksAreFoundByKindAndPlacedBelowThePicture) {
  Movie movie = NewMovie(qt, 0);
  Track video = AddRawVideoTrack(qt, movie, 8, 8, 6, 100, 600);
  Track sound = AddPcmSoundTrack(qt, movie, 1, 8000, 8000);
  Track chapters = AddChapters(qt, movie, video, {"One", "Two"}, 300);  // disabled
  struct Case {
    int32_t index;
    OSType type;
    int32_t flags;
    Track found;
  } cases[] = {
      {1, VideoMediaType, movieTrackMediaType, video},
      {1, TextMediaType, movieTrackMediaType, chapters},
      {1, TextMediaType, movieTrackMediaType | movieTrackEnabledOnly, nullptr},
      {2, VideoMediaType, movieTrackMediaType, nullptr},
      {1, VisualMediaCharacteristic, movieTrackCharacteristic, video},
      {2, VisualMediaCharacteristic, movieTrackCharacteristic, chapters},
      {1, AudioMediaCharacteristic, movieTrackCharacteristic, sound},
      {1, FourCC("smel"), movieTrackCharacteristic, nullptr},
      {0, VideoMediaType, movieTrackMediaType, nullptr},
      {1, VideoMediaType, 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMovieIndTrackType(qt, movie, c.index, c.type, c.flags), c.found)
        << c.index << " " << c.flags;
  }

  MatrixRecord m{};
  GetTrackMatrix(qt, chapters, &m);
  EXPECT_EQ(TranslateMatrix(qt, &m, 0, 8 << 16), noErr);
  EXPECT_EQ(m.matrix[2][1], 8 << 16);
  EXPECT_EQ(m.matrix[0][0], 1 << 16) << "only the move changes";
  MatrixRecord kept = m;
  EXPECT_EQ(TranslateMatrix(qt, &m, 0, INT32_MAX), paramErr) << "past the 16.16 range";
  EXPECT_EQ(std::memcmp(&m, &kept, sizeof m), 0);
  EXPECT_EQ(TranslateMatrix(qt, nullptr, 0, 0), paramErr);
  DisposeMovie(qt, movie);
}

// Chapters made here are ffprobe's chapters, and come back from the file.
TEST_F(ChapterTest, SavedChaptersAreSeenByFfprobeAndReadBack) {
  Movie movie = NewMovie(qt, 0);
  Track video = AddRawVideoTrack(qt, movie, 16, 16, 6, 100, 600);
  AddChapters(qt, movie, video, {"Opening", "Middle", "Credits"}, 200);
  std::string path = dir / "chapters.mov";
  ASSERT_TRUE(SaveMovieAs(qt, movie, path));
  DisposeMovie(qt, movie);

  movie = OpenMovieAt(qt, path);
  ASSERT_NE(movie, nullptr);
  Track chapters = GetTrackReference(qt, GetMovieIndTrack(qt, movie, 1), kChapter, 1);
  ASSERT_NE(chapters, nullptr);
  EXPECT_FALSE(GetTrackEnabled(qt, chapters));
  EXPECT_EQ(ChapterAt(qt, chapters, 300), "Middle");
  DisposeMovie(qt, movie);

  if (!HavePeerTools()) GTEST_SKIP() << "ffprobe is not on PATH";
  ProgramResult r = test::Run({"ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", path});
  EXPECT_EQ(r.output,
            "0,1/600,0,0.000000,200,0.333333,Opening\n"
            "1,1/600,200,0.333333,400,0.666667,Middle\n"
            "2,1/600,400,0.666667,600,1.000000,Credits\n");
}

// The chapters ffmpeg writes from a metadata file open with their titles
// and start times.
TEST_F(ChapterTest, FfmpegChaptersAreReadBack) {
  if (!HavePeerTools()) GTEST_SKIP() << "ffmpeg is not on PATH";
  std::string chaptersFile = dir / "chapters.txt";
  std::ofstream(chaptersFile) << ";FFMETADATA1\n"
                                 "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Intro\n"
                                 "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\n"
                                 "title=Der Hauptteil\n";
  std::string path = dir / "ffmpeg-chapters.mov";
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-i", chaptersFile,
                         "-map", "0", "-map_chapters", "1", "-t", "3", "-c:v", "mjpeg", path}));
  Movie movie = OpenMovieAt(qt, path);
  ASSERT_NE(movie, nullptr);
  Track chapters = nullptr;
  for (int i = 1; i <= GetMovieTrackCount(qt, movie) && chapters == nullptr; ++i) {
    chapters = GetTrackReference(qt, GetMovieIndTrack(qt, movie, i), kChapter, 1);
  }
  ASSERT_NE(chapters, nullptr);
  OSType type = 0;
  GetMediaHandlerDescription(qt, GetTrackMedia(qt, chapters), &type, nullptr, nullptr);
  EXPECT_EQ(type, TextMediaType);
  TimeScale scale = GetMovieTimeScale(qt, movie);
  EXPECT_EQ(ChapterAt(qt, chapters, 0), "Intro");
  EXPECT_EQ(ChapterAt(qt, chapters, scale * 3 / 2 - 1), "Intro");
  EXPECT_EQ(ChapterAt(qt, chapters, scale * 3 / 2), "Der Hauptteil");
  TimeValue next = -1, duration = 0;
  GetTrackNextInterestingTime(qt, chapters, nextTimeMediaSample, 0, 0x10000, &next, &duration);
  EXPECT_EQ(next, scale * 3 / 2) << "the second chapter starts after 1.5 seconds";
  DisposeMovie(qt, movie);
}

}  // namespace
}  // namespace zelkqt::test
