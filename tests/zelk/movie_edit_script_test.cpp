// The movieedit plugin from a zelk script, as a user runs it: two clips
// ffmpeg made, joined with a gap and saved flattened, then judged by ffprobe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zelktest {
namespace {

namespace fs = std::filesystem;

// A status of -1 means that the program did not exit by itself, for instance because a signal
// ended it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs argv[0] from PATH (or as given) with both streams captured.
Outcome RunProgram(std::vector<std::string> argv) {
  // The names depend on the process id alone, so every run in this process uses the same two
  // files. Runs must therefore follow one another and never overlap.
  const fs::path out = fs::temp_directory_path() / ("zelk-me-out." + std::to_string(getpid()));
  const fs::path err = fs::temp_directory_path() / ("zelk-me-err." + std::to_string(getpid()));
  Outcome outcome;
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> args;
    // The pointers lead into argv, which was taken by value because execvp wants writable strings;
    // it stays alive in the child until the new program replaces it.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit leaves without running the exit handlers or flushing
    // the buffers copied from the test process, and 127 is the shell's status for a command not
    // found.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the program has finished writing.
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

// One edit of a track as ffmpeg's reader reports it: media time (-1 for
// empty time) and duration in movie time units.
struct Edit {
  // In the media's own time units, unlike the duration.
  long mediaTime;
  long duration;
};

// The edit lists of every stream of `path`, by stream index.
std::vector<std::vector<Edit>> EditLists(const std::string& path) {
  // ffprobe logs to stderr, and prints the edit lists only at debug level. The pattern follows the
  // wording of that log: if it changed, no line would match and the result would be empty.
  const std::string log = RunProgram({"ffprobe", "-v", "debug", path}).err;
  const std::regex line(
      R"(Processing st: (\d+), edit list \d+ - media time: (-?\d+), duration: (\d+))");
  std::vector<std::vector<Edit>> lists;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    const size_t stream = std::stoul((*it)[1]);
    // Grows to fit the highest index seen. If stream 1 came first, there would be two lists, with
    // that of stream 0 empty until its lines turn up.
    if (lists.size() <= stream) lists.resize(stream + 1);
    lists[stream].push_back({std::stol((*it)[2]), std::stol((*it)[3])});
  }
  return lists;
}

// Asks for bare values, without section wrappers or keys. Several fields come one to a line, and
// only the newlines at the end are dropped, so width and height read as "64\n48". A failed probe
// gives "".
std::string Probed(const std::string& path, const std::string& entry) {
  std::string value = RunProgram({"ffprobe", "-v", "error", "-of", "default=nw=1:nk=1",
                                  "-show_entries", entry, path})
                          .out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// A program missing from PATH ends with status 127 in RunProgram, so this turns false and the
// tests skip instead of failing.
bool HavePeers() {
  return RunProgram({"ffmpeg", "-version"}).status == 0 &&
         RunProgram({"ffprobe", "-version"}).status == 0;
}

// A fresh folder holding first.mov and second.mov, 1.5 seconds of video and
// sound each; "" when they cannot be made.
std::string FolderOfClips() {
  // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
  char folder[] = "/tmp/zelk-movieedit.XXXXXX";
  if (mkdtemp(folder) == nullptr) return "";
  const std::string dir = folder;
  for (const char* name : {"first.mov", "second.mov"}) {
    // The two inputs become one video and one sound stream, which is why the tests expect two
    // streams. At 10 frames a second, 1.5 seconds is 15 frames of 64 x 48.
    const std::vector<std::string> make = {"ffmpeg",
                                           "-v",
                                           "error",
                                           "-y",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc=size=64x48:rate=10",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "sine=frequency=440:sample_rate=44100",
                                           "-t",
                                           "1.5",
                                           "-c:v",
                                           "mpeg4",
                                           "-c:a",
                                           "pcm_s16be",
                                           "-ac",
                                           "2",
                                           dir + "/" + name};
    if (RunProgram(make).status != 0) return "";
  }
  return dir;
}

// With --check, zelk reports leaks and leftover locks on stderr, so the tests can demand that
// stderr be empty. The script gets the folder as its argument and leaves flat.mov there.
Outcome RunJoinScript(const std::string& dir, const char* progress) {
  return RunProgram({ZELK_BINARY, "--plugin", std::string(ZELK_PLUGIN_DIR) + "/movieedit.so",
                     "--check", "--progress", progress, "run",
                     std::string(ZELK_ZELK_TESTS) + "/movies/join_with_gap.zk", dir});
}

// The 4 and the 2 match what ffprobe is asked about the saved file below: 1.5 + 1 + 1.5 = 4
// seconds, in two streams.
const char kJoinOutput[] =
    "joined 4 2\n"
    "note True two clips and a gap\n"
    "flattened True\n";

TEST(ZelkMovieEdit, TwoClipsJoinedWithAGapAreSavedFlattened) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string dir = FolderOfClips();
  ASSERT_FALSE(dir.empty());
  // The progress bar would go to stderr, which has to be empty here, so it is turned off.
  const Outcome run = RunJoinScript(dir, "never");
  EXPECT_EQ(run.out, kJoinOutput);
  EXPECT_EQ(run.err, "") << "nothing leaked, nothing left locked";
  EXPECT_EQ(run.status, 0);

  const std::string flat = dir + "/flat.mov";
  EXPECT_NEAR(std::atof(Probed(flat, "format=duration").c_str()), 4.0, 0.05);
  EXPECT_EQ(Probed(flat, "format=nb_streams"), "2");
  const auto lists = EditLists(flat);
  EXPECT_EQ(lists.size(), 2u);
  for (const auto& edits : lists) {
    // An ASSERT, since the lines after it index three edits and must not run on a shorter list.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_GE(edits[0].mediaTime, 0);
    EXPECT_EQ(edits[1].mediaTime, -1) << "the gap is empty time";
    EXPECT_GE(edits[2].mediaTime, 0);
    // 1.5 seconds, a second of nothing, 1.5 seconds.
    EXPECT_EQ(edits[0].duration, edits[2].duration);
    // Compares the ratio of 1 second to 1.5 in whole numbers, so the movie's time scale need not
    // be known. At 600 units a second, both sides would be 600 * 3 = 900 * 2 = 1800.
    EXPECT_EQ(edits[1].duration * 3, edits[0].duration * 2);
  }
  // Decodes the whole file and throws the output away; -xerror makes ffmpeg fail on an error it
  // would otherwise pass over.
  EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-xerror", "-i", flat, "-f", "null", "-"}).status,
            0);
  fs::remove_all(dir);
}

// ShowProgress asks QuickTime for its progress dialog, which zelk draws as its bar.
TEST(ZelkMovieEdit, ShowProgressDrawsTheBarToTheEnd) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string dir = FolderOfClips();
  ASSERT_FALSE(dir.empty());
  const Outcome run = RunJoinScript(dir, "always");
  // The checks below need only the captured output, so the folder can go before any of them fails.
  fs::remove_all(dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kJoinOutput) << "the bar goes to stderr only";
  // A carriage return starts each drawing over on the same line, and the last string returns once
  // more and erases the line after 100%.
  for (const char* drawn :
       {"\rEditableMovie.InsertMovieSegment [", "\rEditableMovie.Flatten [", "] 100%\r\033[K"})
    EXPECT_NE(run.err.find(drawn), std::string::npos) << drawn << " in " << run.err;
  EXPECT_NE(run.err.find("\rEditableMovie.Flatten [" + std::string(15, '#')), std::string::npos)
      << "steps between the ends";
}

// Frames from pictures and a cross-fade, a refused codec and an export.
TEST(ZelkMovieEdit, PicturesAndAFadeBecomeAMovieAndAPng) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string dir = FolderOfClips();
  ASSERT_FALSE(dir.empty());
  // No --progress option is needed: stderr goes to a file, not a terminal, so the bar is not drawn
  // by default.
  const Outcome run = RunProgram(
      {ZELK_BINARY, "--plugin", std::string(ZELK_PLUGIN_DIR) + "/movieedit.so", "--check", "run",
       std::string(ZELK_ZELK_TESTS) + "/movies/frames_and_fades.zk", dir});
  EXPECT_EQ(run.out,
            "no codec xxxx\n"
            "frames 10 12.5\n"
            "saved True\n"
            "exported True png\n");
  EXPECT_EQ(run.err, "") << "nothing leaked, nothing left locked";
  EXPECT_EQ(run.status, 0);
  const std::string made = dir + "/made.mov";
  EXPECT_EQ(Probed(made, "stream=codec_name"), "png");
  // ffprobe gives the rate as a fraction: 25/2 is the 12.5 that the script printed.
  EXPECT_EQ(Probed(made, "stream=r_frame_rate"), "25/2");
  // Run directly because Probed does not pass -count_frames, which makes ffprobe decode the stream
  // and count what it reads. The output is not trimmed here, hence the newline in the expected
  // text.
  EXPECT_EQ(RunProgram({"ffprobe", "-v", "error", "-count_frames", "-of", "default=nw=1:nk=1",
                        "-show_entries", "stream=nb_read_frames", made})
                .out,
            "5\n");
  // The exported picture keeps the 64 x 48 size of the clips.
  EXPECT_EQ(Probed(dir + "/middle.png", "stream=width,height"), "64\n48");
  fs::remove_all(dir);
}

// movieinspect on what movieedit made: a movie opened for editing, one built
// from it (a second's gap, then the clip), resized, saved and opened again.
TEST(ZelkMovieEdit, MoviesItMadeAreReadByMovieinspect) {
  if (!HavePeers()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
  const std::string dir = FolderOfClips();
  ASSERT_FALSE(dir.empty());
  const Outcome run =
      RunProgram({ZELK_BINARY, "--plugin", std::string(ZELK_PLUGIN_DIR) + "/movieedit.so",
                  "--plugin", std::string(ZELK_PLUGIN_DIR) + "/movieinspect.so", "--check", "run",
                  std::string(ZELK_ZELK_TESTS) + "/movies/edited_then_inspected.zk", dir});
  // The gap adds a second to the movie, from 1.5 to 2.5, while the figure of 1500 in the track
  // lines stays. Resizing doubles 64 x 48 to 128 x 96, and the reopened file must show that size
  // in the movie, its video track and its picture; the sound track has no size.
  EXPECT_EQ(run.out,
            "opened 2 1000 1.5 64 48\n"
            "  track 1 vide mp4v 1500 64 48 True 0\n"
            "  track 2 soun twos 1500 0 0 True 0\n"
            "  picture 64 48\n"
            "joined 2 600 2.5 64 48\n"
            "  track 1 vide mp4v 1500 64 48 True 0\n"
            "  track 2 soun twos 1500 0 0 True 0\n"
            "  picture 64 48\n"
            "resized 128 96 128 96\n"
            "saved True\n"
            "reopened 2 600 2.5 128 96\n"
            "  track 1 vide mp4v 1500 128 96 True 0\n"
            "  track 2 soun twos 1500 0 0 True 0\n"
            "  picture 128 96\n");
  EXPECT_EQ(run.err, "") << "nothing leaked, nothing left locked";
  EXPECT_EQ(run.status, 0);
  // ffprobe has to agree with the script about the saved file: two streams, and 1 + 1.5 = 2.5
  // seconds within a twentieth of a second.
  EXPECT_EQ(Probed(dir + "/joined.mov", "format=nb_streams"), "2");
  EXPECT_NEAR(std::atof(Probed(dir + "/joined.mov", "format=duration").c_str()), 2.5, 0.05);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelktest
