/*
 * Makes the sample movies with ffmpeg and runs the host around each test. The movies are made on
 * the first call of Peers and shared by the tests after that; when they cannot be made, SetUp
 * skips. Otherwise Restart starts a host, records the QuickTime and global memory counts the first
 * time, and only then loads the plugin. TearDown stops the host and compares the counts with those
 * records, so whatever a test creates itself must be released before it ends.
 */
#include "movie_inspect_test.h"

#include <zelkwin32/control.h>

#include "zelk/simhost/movies.h"

namespace zelktest {

using zelkqt::test::Run;

namespace {

bool Make(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv).status == 0;
}

PeerMovies* MakePeers() {
  if (!zelkqt::test::HavePeerTools()) return nullptr;
  // Static, so the folder and the paths outlive this call and the returned pointer stays valid
  // while tests run.
  static zelkqt::test::TempDir folder;
  static PeerMovies movies;
  movies.folder = folder.path();
  movies.video = folder / "video.mov";
  movies.sound = folder / "sound.mov";
  movies.both = folder / "both.mov";
  movies.edited = folder / "edited.mov";
  movies.lossless = folder / "lossless.mov";
  const std::vector<std::string> scale = {"-movie_timescale", "600"};
  // Takes its list by value and puts the time scale before the output name, because ffmpeg applies
  // options to the file named after them.
  auto with = [&](std::vector<std::string> a, const std::string& out) {
    a.insert(a.end(), scale.begin(), scale.end());
    a.push_back(out);
    return a;
  };
  // The chain stops at the first movie that fails, and then no movies are offered at all.
  const bool made = Make(with({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "10",
                               "-c:v", "png", "-video_track_timescale", "600"},
                              movies.video)) &&
                    Make(with({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t",
                               "2", "-c:a", "pcm_s16be"},
                              movies.sound)) &&
                    Make(with({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f", "lavfi",
                               "-i", "sine=frequency=440:sample_rate=22050", "-t", "2", "-c:v",
                               "png", "-c:a", "pcm_s16be"},
                              movies.both)) &&
                    Make(with({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "2",
                               "-c:v", "png", "-output_ts_offset", "1"},
                              movies.edited)) &&
                    Make(with({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=5", "-t", "1", "-c:v",
                               "png", "-pix_fmt", "rgb24", "-video_track_timescale", "600"},
                              movies.lossless));
  return made ? &movies : nullptr;
}

}  // namespace

const PeerMovies* Peers() {
  // Runs MakePeers once and remembers a null result too, so a missing tool is not looked for
  // again.
  static const PeerMovies* peers = MakePeers();
  return peers;
}

std::vector<std::vector<uint8_t>> DecodedFrames(const std::string& path, int width, int height) {
  auto decoded =
      Run({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
  std::vector<std::vector<uint8_t>> frames;
  const size_t frameBytes = size_t(width) * height * 4;
  // Takes whole frames only; for 64 x 48 that is 12288 bytes each, and a shorter rest is dropped.
  for (size_t at = 0; at + frameBytes <= decoded.output.size(); at += frameBytes)
    frames.emplace_back(decoded.output.begin() + at, decoded.output.begin() + at + frameBytes);
  return frames;
}

void MovieInspectTest::SetUp() {
  // The skip leaves module_ null, which tells TearDown that there are no counts to compare.
  if (Peers() == nullptr) GTEST_SKIP() << "ffmpeg and ffprobe are needed for the test movies";
  Restart({});
}

void MovieInspectTest::Restart(HostOptions options) {
  StopHost();
  zelkwin32::ClearRegistry();
  zelkwin32::SetSystemDirectory(ZELK_QUICKTIME_DIR);
  StartHost(options);
  zelkqt::QuickTimeLibrary* library = zelk::simhost::HostQuickTime(host());
  ASSERT_NE(library, nullptr);
  // Only the first start takes the counts, so a test that restarts the host is still measured from
  // its beginning. The keeper holds the same module loaded, so the counts can be read after the
  // host has stopped.
  if (module_ == nullptr) {
    ASSERT_TRUE(keeper_.Bind());
    module_ = library->module();
    ASSERT_EQ(keeper_.module(), module_);
    before_ = zelkqt::test::Counts(module_);
    globalHandles_ = zelkwin32::LiveGlobalHandles();
  }
  host().LoadPlugin(PluginPath("movieinspect"));
}

void MovieInspectTest::TearDown() {
  // The host goes first, since its objects may still hold movies and memory that would be counted
  // as left over.
  StopHost();
  if (module_ == nullptr) return;
  EXPECT_EQ(zelkqt::test::Counts(module_), before_) << "QuickTime objects left";
  EXPECT_EQ(zelkwin32::LiveGlobalHandles(), globalHandles_) << "global memory left";
}

ObjectRef MovieInspectTest::Open(const std::string& path) {
  std::string error;
  ObjectRef movie = zelk::simhost::OpenMovie(host(), path, &error);
  EXPECT_TRUE(movie) << path << ": " << error;
  return movie;
}

zelkqt::Movie MovieInspectTest::QuickTimeMovie(const ObjectRef& movie) {
  return static_cast<zelkqt::Movie>(zelk::simhost::QuickTimeMovieOf(host(), movie.get()));
}

zelkqt::QuickTimeLibrary& MovieInspectTest::qt() { return *zelk::simhost::HostQuickTime(host()); }

ObjectRef MovieInspectTest::Track(const ObjectRef& movie, int32_t index) {
  Value track = Call(movie, "GetTrackIndexXKT", {index});
  // A nil answer becomes an empty reference, which callers can test before using the track.
  return track.IsObject() ? track.AsObject() : ObjectRef();
}

}  // namespace zelktest
