/*
 * Starts a simulated host with the plugin in it, and makes and inspects movie files through ffmpeg
 * and ffprobe. Start prepares the registry and system directory, starts the host, takes a baseline
 * of QuickTime object counts and then loads the plugin; TearDown stops the host and compares the
 * counts again. The module handle and the baseline are the state the two share, so a test may call
 * Start again but must leave TearDown to run last.
 */
#include "movieedit_test_support.h"

#include <zelkwin32/control.h>

#include <fstream>
#include <sstream>

#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/movies.h"

namespace movieedit_test {

using zelkqt::test::Counts;
using zelkqt::test::Run;

void MovieEditTest::Start(HostOptions options, bool withQuickTime) {
  // Registry and system directory are set before StartHost because the host looks for QuickTime as
  // it starts.
  zelkwin32::ClearRegistry();
  zelkwin32::SetSystemDirectory(withQuickTime ? ZELK_QUICKTIME_DIR : dir.path());
  // A second Start in one test drops the reference the first one took, so references do not pile
  // up.
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  StartHost(options);
  if (zelkqt::QuickTimeLibrary* qt = zelk::simhost::HostQuickTime(host())) {
    // Held for the test, so that its counts can be read after the host is gone.
    module_ = LoadLibraryA(zelkqt::test::ModulePath(qt->module()).c_str());
    // The baseline comes before LoadPlugin, so objects the plugin creates and leaves show up as a
    // difference.
    before_ = Counts(module_);
  }
  host().LoadPlugin(zelktest::PluginPath("movieedit"));
}

void MovieEditTest::TearDown() {
  // The host goes first: its live objects would otherwise still be counted.
  StopHost();
  if (module_ != nullptr) {
    EXPECT_EQ(Counts(module_), before_) << "QuickTime objects left";
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

ObjectRef MovieEditTest::Item(const std::string& path) {
  return zelk::simhost::MakeFolderItem(host(), path);
}

namespace {
ObjectRef AsObject(Value value) { return value.IsNil() ? ObjectRef() : value.AsObject(); }
}  // namespace

ObjectRef MovieEditTest::CreateMovie(const std::string& path) {
  return AsObject(Invoke(Item(path), "CreateMovie"));
}
ObjectRef MovieEditTest::OpenMovie(const std::string& path) {
  return AsObject(Invoke(Item(path), "OpenEditableMovie"));
}
int32_t MovieEditTest::ChangeCount(const ObjectRef& movie) {
  return zelk::simhost::MovieChangeCount(host(), movie.get());
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

bool Ffmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv).status == 0;
}

std::string MakeClip(const std::string& path, Clip clip, double seconds, int gop) {
  const std::string length = std::to_string(seconds);
  std::vector<std::string> arguments;
  if (clip != Clip::kSound)
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10"});
  if (clip != Clip::kVideo)
    arguments.insert(arguments.end(),
                     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"});
  // Placed after the inputs, -t is an output option and limits the finished clip.
  arguments.insert(arguments.end(), {"-t", length});
  if (clip != Clip::kSound)
    arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-g", std::to_string(gop), "-bf", "0"});
  if (clip != Clip::kVideo) arguments.insert(arguments.end(), {"-c:a", "pcm_s16be", "-ac", "2"});
  arguments.push_back(path);
  // A failure is recorded but the path is still returned, so the caller goes on to find its movie
  // nil.
  EXPECT_TRUE(Ffmpeg(arguments)) << "ffmpeg could not make " << path;
  return path;
}

std::string Probe(const std::string& path, const std::string& entries,
                  const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error", "-of", "default=nw=1"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-show_entries", entries, path});
  return Run(argv).output;
}

std::string Field(const std::string& probed, const std::string& key) {
  std::istringstream lines(probed);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

bool Decodes(const std::string& path) {
  auto result = Run({"ffmpeg", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"});
  return result.status == 0;
}

std::vector<std::string> TopLevelAtoms(const std::string& path) {
  const std::vector<uint8_t> bytes = zelkqt::test::ReadFileBytes(path);
  std::vector<std::string> types;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    // Atom sizes are big-endian and include the 8-byte header: 00 00 00 14 puts the next atom 20
    // bytes on.
    uint64_t size = (uint64_t(bytes[at]) << 24) | (uint64_t(bytes[at + 1]) << 16) |
                    (uint64_t(bytes[at + 2]) << 8) | bytes[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    // A size of 1 means the real 64-bit size follows the type.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = (size << 8) | bytes[at + 8 + i];
    }
    if (size == 0) break;  // to the end of the file
    // A size below the header's own length would stall the loop or walk it through garbage.
    if (size < 8) break;
    at += size;
  }
  return types;
}

}  // namespace movieedit_test
