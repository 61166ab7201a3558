// The marks zelk demo puts on its movie, put on a movie ffmpeg made, saved,
// and read back by ffprobe and by movieinspect.
#include <filesystem>

#include "demo_movie_marks.h"
#include "movie_inspect_test.h"
#include "saved_movies.h"
#include "zelk/simhost/folder_items.h"

namespace zelktest {
namespace {

using DemoMarksTest = MovieInspectTest;

// Puts the demo's marks on test movies and checks the files that result. MarkDemoMovie works on an
// open movie and answers an empty string or a message; MarkDemoMovieFile works on a path, answers
// whether it marked the file and fills in an error text. The first test saves the marked movie,
// asks ffprobe about it and opens it again, and the others cover a movie with sound only, which
// must be refused.
TEST_F(DemoMarksTest, TimeCodeChaptersAndTitleReachTheFile) {
  ObjectRef movie = Open(Peers()->video);
  EXPECT_EQ(zelk::cli::MarkDemoMovie(host(), movie, "Zelkon demo"), "");
  const std::string path = scratch / "demo.mov";
  EXPECT_EQ(Call(movie, "SaveXKT", {zelk::simhost::MakeFolderItem(host(), path), true, false})
                .AsInteger(),
            0);
  using zelkqt::test::ProbeEntry;
  EXPECT_EQ(ProbeEntry(path, "stream_tags=timecode", "timecode"), "01:00:00;00");
  EXPECT_EQ(ProbeEntry(path, "format_tags=title", "title"), "Zelkon demo");
  auto chapters =
      zelkqt::test::Run({"ffprobe", "-v", "error", "-show_entries",
                         "chapter=start_time:chapter_tags=title", "-of", "csv=p=0", path});
  // The second chapter starts at 5 seconds, which is 3000 at 600 units a second, the time asked
  // for below.
  EXPECT_EQ(chapters.output, "0.000000,Opening\n5.000000,Second half\n");

  ObjectRef again = Open(path);
  EXPECT_TRUE(Call(again, "HasTimeCodeTrackXKT").AsBoolean());
  EXPECT_TRUE(Call(again, "TimeCodeDisplayedXKT").AsBoolean());
  Value chapterTrack = Call(again, "ChapterTrackXKT");
  ASSERT_TRUE(chapterTrack.IsObject());
  EXPECT_EQ(Call(chapterTrack.AsObject(), "ChapterText", {3000}).AsString(), "Second half");
}

TEST_F(DemoMarksTest, AMovieWithoutPictureIsRefused) {
  ObjectRef sound = Open(Peers()->sound);
  // The message names the step that failed and ends with its status, so the refusal is known to
  // come from the time code track.
  EXPECT_EQ(zelk::cli::MarkDemoMovie(host(), sound, "x"), "no time code track: -2030");
}

// In place: marked when it can be, left as it was when it cannot.
TEST_F(DemoMarksTest, FilesMarkedInPlaceOrLeftAsTheyWere) {
  const struct {
    const std::string* source;
    bool marked;
  } cases[] = {{&Peers()->video, true}, {&Peers()->sound, false}};
  for (const auto& c : cases) {
    // Both rounds use the same path, so the copy has to replace the marked file of the first
    // round.
    const std::string path = scratch / "in_place.mov";
    zelkqt::test::CopyFile(*c.source, path);
    // Taken before the marking, so that a refused file can be compared byte for byte.
    const auto before = zelkqt::test::ReadFileBytes(path);
    std::string error;
    EXPECT_EQ(zelk::cli::MarkDemoMovieFile(host(), path, error), c.marked) << error;
    // No file of this name may stay beside the movie, whether the marking worked or not.
    EXPECT_FALSE(std::filesystem::exists(path + ".marked"));
    if (c.marked) {
      EXPECT_EQ(zelkqt::test::ProbeEntry(path, "format_tags=title", "title"),
                "Zelkon imaging plugins");
    } else {
      EXPECT_EQ(zelkqt::test::ReadFileBytes(path), before);
      EXPECT_NE(error.find("-2030"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace zelktest
