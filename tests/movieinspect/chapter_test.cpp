// Chapter tracks: found from the movie and from a track through 'chap'
// references, their texts read at movie times, on chapters ffmpeg wrote
// and on text samples made here, short and damaged ones among them.
#include <cstring>
#include <fstream>

#include "movie_inspect_test.h"
#include "saved_movies.h"

namespace zelktest {
namespace {

namespace qt = zelkqt;
using Bytes = std::vector<uint8_t>;

// Builds a small movie whose video track points at a text track through a 'chap' reference, saves
// it, and reads the chapters back through the scripted classes. SaveWithTextSamples works on
// QuickTime directly and disposes of its movie before it returns, so the tests see only what came
// out of the file. They then ask the movie or a track for its chapter track, and that object for
// the text at a time, counted at 600 units a second. The last test does the same with chapters
// that ffmpeg wrote.
class ChapterTest : public MovieInspectTest {
 protected:
  // A video track and a text track of `samples`, one second each, with a
  // 'chap' reference from the video track to the text track.
  std::string SaveWithTextSamples(const std::vector<Bytes>& samples) {
    qt::Movie movie = qt::NewMovie(qt(), 0);
    qt::test::AddRawVideoTrack(qt(), movie, 16, 16, 2, 600, 600);
    qt::Track text = qt::NewMovieTrack(qt(), movie, 0, 0, 0);
    qt::Media media = qt::NewTrackMedia(qt(), text, qt::TextMediaType, 600, nullptr, 0);
    // The vector starts zeroed, so every field stays 0 except the data format and the size set
    // below.
    Bytes description(sizeof(qt::TextDescription));
    reinterpret_cast<qt::TextDescription*>(description.data())->dataFormat = qt::TextMediaType;
    // A sample description begins with its own size in four bytes, in the machine's byte order.
    const int32_t size = int32_t(description.size());
    std::memcpy(description.data(), &size, 4);
    qt::Handle desc = qt::test::HandleOf(qt(), description);
    for (const Bytes& s : samples) {
      qt::Handle sample = qt::test::HandleOf(qt(), s);
      // Each sample lasts 600 units of a media that counts 600 a second, so sample i covers 600 *
      // i up to, but not including, 600 * (i + 1).
      EXPECT_EQ(
          qt::AddMediaSample(qt(), media, sample, 0, int32_t(s.size()), 600, desc, 1, 0, nullptr),
          qt::noErr);
      qt::DisposeHandle(qt(), sample);
    }
    qt::DisposeHandle(qt(), desc);
    const int32_t duration = int32_t(600 * samples.size());
    EXPECT_EQ(qt::InsertMediaIntoTrack(qt(), text, 0, 0, duration, 0x10000), qt::noErr);
    int32_t index = 0;
    // The direction matters: the reference is stored in track 1, the video, and points at the text
    // track.
    EXPECT_EQ(qt::AddTrackReference(qt(), qt::GetMovieIndTrack(qt(), movie, 1), text,
                                    qt::FourCC("chap"), &index),
              qt::noErr);
    const std::string path = scratch / "chapters.mov";
    EXPECT_TRUE(qt::test::SaveMovieAs(qt(), movie, path));
    qt::DisposeMovie(qt(), movie);
    return path;
  }
  std::string ClassOf(const Value& object) {
    // Anything that is not an object answers "nil", so a failed ASSERT_EQ prints a readable name
    // and Object() is not called on it.
    return object.IsObject() ? host().ClassOf(object.Object())->name : "nil";
  }
};

// The length goes first, high byte first, and is not checked against the text. TextSample("Cut",
// 200) gives 00 C8 and then three letters, which is how the damaged samples are made.
Bytes TextSample(const std::string& declaredAs, uint16_t length) {
  Bytes b = {uint8_t(length >> 8), uint8_t(length)};
  b.insert(b.end(), declaredAs.begin(), declaredAs.end());
  return b;
}

// Lengths as the sample's first two bytes say, cut to the bytes it holds.
TEST_F(ChapterTest, TextOfEachSample) {
  // The first case also pins the byte order: 00 05 read backwards would be 1280, and the cut to
  // the bytes held would then give the whole text instead of "Hello".
  const struct {
    Bytes sample;
    Value text;
  } cases[] = {
      {TextSample("Hello, and more", 5), Value("Hello", 0x600)},
      {TextSample("Intro", 5), Value("Intro", 0x600)},
      {TextSample("Cut", 200), Value("Cut", 0x600)},  // claims more than it holds
      {TextSample("", 0), kNilString},
      {Bytes{0x00}, kNilString},  // not even the length
      {TextSample("wide", 0x0104), Value("wide", 0x600)},
  };
  std::vector<Bytes> samples;
  for (const auto& c : cases) samples.push_back(c.sample);
  ObjectRef movie = Open(SaveWithTextSamples(samples));
  Value chapters = Call(movie, "ChapterTrackXKT");
  ASSERT_EQ(ClassOf(chapters), "QTChapterTrackXKT");
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The middle of each sample, 300 for the first and 3300 for the sixth, so no case depends on
    // how a boundary is treated.
    const int32_t at = int32_t(600 * i + 300);
    Value text = Call(chapters.AsObject(), "ChapterText", {at});
    EXPECT_TRUE(SameAnswer(text, cases[i].text)) << i << ": " << text.ToString();
    if (cases[i].text != kNilString) {
      EXPECT_EQ(text.Encoding(), 0x600u);
    }
    // Short and overclaiming samples are not errors: they give what text they have, and Lasterror
    // stays 0.
    EXPECT_EQ(Get(chapters.AsObject(), "Lasterror").AsInteger(), 0) << i;
  }
  // Six samples end at 3600, so 60000 lies far behind them and has to leave an error.
  Call(chapters.AsObject(), "ChapterText", {60000});
  EXPECT_NE(Get(chapters.AsObject(), "Lasterror").AsInteger(), 0) << "past the last sample";
}

// Which track points where, from both ends.
TEST_F(ChapterTest, FoundFromTheMovieAndFromTracks) {
  ObjectRef movie = Open(SaveWithTextSamples({TextSample("One", 3)}));
  ObjectRef video = Track(movie, 1), text = Track(movie, 2);
  EXPECT_TRUE(Call(movie, "HasQTChapterTrackXKT").AsBoolean());
  EXPECT_TRUE(Call(video, "HasChapterTrack").AsBoolean());
  EXPECT_FALSE(Call(text, "HasChapterTrack").AsBoolean());
  EXPECT_TRUE(Call(text, "IsChapterTrack").AsBoolean());
  EXPECT_FALSE(Call(video, "IsChapterTrack").AsBoolean());
  Value fromTrack = Call(video, "ChapterTrack");
  ASSERT_EQ(ClassOf(fromTrack), "QTChapterTrackXKT");
  // Equal handles show that the answer stands for the very text track of this movie, not merely
  // for some chapter track.
  EXPECT_EQ(Get(fromTrack.AsObject(), "TrackHandle"), Get(text, "TrackHandle"));
  EXPECT_EQ(Get(fromTrack.AsObject(), "Movie").Object(), movie.get());
  // The text track is pointed at but holds no reference of its own, so it has no chapter track.
  EXPECT_TRUE(Call(text, "ChapterTrack").IsNil());
  // A disabled track's chapters are not the movie's.
  Set(video, "TrackEnabled", false);
  // Only the video track holds a reference, so with it disabled the movie finds no chapters.
  EXPECT_FALSE(Call(movie, "HasQTChapterTrackXKT").AsBoolean());
  EXPECT_TRUE(Call(movie, "ChapterTrackXKT").IsNil());

  ObjectRef plain = Open(Peers()->video);
  EXPECT_FALSE(Call(plain, "HasQTChapterTrackXKT").AsBoolean());
  EXPECT_FALSE(Call(Track(plain, 1), "HasChapterTrack").AsBoolean());
  // A track object made by New belongs to no movie; the questions must still be answered, with
  // false or nil.
  ObjectRef none = host().New("QTTrackXKT");
  EXPECT_FALSE(Call(none, "HasChapterTrack").AsBoolean());
  EXPECT_FALSE(Call(none, "IsChapterTrack").AsBoolean());
  EXPECT_TRUE(Call(none, "ChapterTrack").IsNil());
}

// Chapters ffmpeg wrote: their names at their start times.
TEST_F(ChapterTest, ChaptersFfmpegWrote) {
  const std::string chapters = scratch / "chapters.txt";
  // The unnamed stream is closed at the end of this statement, so the text is on disk before
  // ffmpeg reads it.
  std::ofstream(chapters) << ";FFMETADATA1\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Opening\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Finale\n";
  const std::string path = scratch / "ffmpeg_chapters.mov";
  // Streams come from input 0 and chapters from input 1. The movie time scale of 600 puts the
  // second chapter, at 1000 ms, at time 600.
  ASSERT_TRUE(qt::test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-i",
                                   chapters, "-map", "0", "-map_chapters", "1", "-t", "2", "-c:v",
                                   "png", "-movie_timescale", "600", path}));
  ObjectRef movie = Open(path);
  Value track = Call(movie, "ChapterTrackXKT");
  ASSERT_TRUE(track.IsObject());
  // Both sides of the change are asked: 599 is the last unit of the first chapter, 600 the first
  // of the second, and 1199 the last unit of the two seconds.
  const struct {
    int32_t time;
    const char* title;
  } cases[] = {{0, "Opening"}, {599, "Opening"}, {600, "Finale"}, {1199, "Finale"}};
  for (const auto& c : cases)
    EXPECT_EQ(Call(track.AsObject(), "ChapterText", {c.time}).AsString(), c.title) << c.time;
}

}  // namespace
}  // namespace zelktest
