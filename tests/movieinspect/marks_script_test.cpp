// The zelk script that lists a movie's sample descriptions, time code,
// chapters and metadata, run as a user runs it on a movie ffmpeg made.
#include <fstream>
#include <sstream>

#include "movie_inspect_test.h"
#include "saved_movies.h"

namespace zelktest {
namespace {

// Makes a two-second movie with picture, sound, time code, chapters and a title, runs the listing
// script on it through the zelk binary, and compares everything printed with a stored text.
// ReadText supplies that text in binary mode, so line endings count as they are stored. A file
// that cannot be opened reads as empty, which shows up as a failed comparison once the script
// prints anything.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(MarksScript, ListsWhatFfmpegWrote) {
  // This test has no fixture, so it has to skip by itself when the ffmpeg tools are absent.
  if (Peers() == nullptr) GTEST_SKIP() << "ffmpeg and ffprobe are needed for the test movies";
  zelkqt::test::TempDir folder;
  const std::string chapters = folder / "chapters.txt";
  std::ofstream(chapters) << ";FFMETADATA1\ntitle=Marks\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Start\n"
                             "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Middle\n";
  const std::string movie = folder / "marks.mov";
  // The inputs are numbered 0 for picture, 1 for sound and 2 for the text file, which gives both
  // title and chapters. The time code is drop frame, fitting the rate of 30000/1001, and starts
  // just before a minute: 00:00:59;28 and ;29 are followed by 00:01:00;02, so the movie crosses a
  // drop. The bitexact flag keeps ffmpeg's version out of the file, so that the expected text can
  // stay fixed.
  ASSERT_TRUE(zelkqt::test::RunFfmpeg({"-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc=size=160x120:rate=30000/1001",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=sample_rate=22050",
                                       "-i",
                                       chapters,
                                       "-map",
                                       "0",
                                       "-map",
                                       "1",
                                       "-map_metadata",
                                       "2",
                                       "-map_chapters",
                                       "2",
                                       "-t",
                                       "2",
                                       "-c:v",
                                       "png",
                                       "-c:a",
                                       "pcm_s16be",
                                       "-timecode",
                                       "00:00:59;28",
                                       "-movie_timescale",
                                       "600",
                                       "-fflags",
                                       "+bitexact",
                                       movie}));
  auto run = zelkqt::test::Run({ZELK_BINARY, "--check", "--quicktime", ZELK_QUICKTIME_DIR,
                                "--plugin", PluginPath("movieinspect"), "run",
                                ZELK_ZELK_TESTS "/movies/movie_marks.zk", movie});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so a change to the script's wording or to the ffmpeg arguments
  // above needs the expected file changed with it.
  EXPECT_EQ(run.output, ReadText(ZELK_ZELK_TESTS "/movies/movie_marks.expected"));
}

}  // namespace
}  // namespace zelktest
