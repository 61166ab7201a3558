// The zelk command as a user runs it. Scripts in scripts/ run with --check
// beside their expected output (NAME.expected: "status N", then the
// "--- stdout" and "--- stderr" sections; a missing section means empty;
// "' plugins: ...", "' options: ..." and "' args: ..." on a script's first
// lines add plugins of the build, options and arguments);
// inspect listings are compared with the files in inspect/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zelktest {
namespace {

namespace fs = std::filesystem;

const fs::path kTests = ZELK_ZELK_TESTS;
std::string PluginPath(const std::string& name) {
  return std::string(ZELK_PLUGIN_DIR) + "/" + name + ".so";
}

const std::string kKit = std::string(ZELK_KIT_DIR) + "/zelk_kit.so";
const std::string kFlawed = std::string(ZELK_KIT_DIR) + "/zelk_flawed.so";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// How a run of zelk is constrained or driven from outside.
struct RunControl {
  rlim_t addressSpace = 0;                  // bytes zelk may map; 0: no limit
  std::function<void(pid_t)> whileRunning;  // called once zelk has started
};

// Runs zelk with `arguments` in `folder`, capturing both streams.
Outcome RunZelk(const std::vector<std::string>& arguments, const fs::path& folder = kTests,
                const RunControl& control = {}) {
  char outName[] = "/tmp/zelk-out.XXXXXX";
  char errName[] = "/tmp/zelk-err.XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  Outcome outcome;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(err, 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (control.addressSpace != 0) {
      const rlimit limit{control.addressSpace, control.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv;
    std::string binary = ZELK_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = arguments;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (control.whileRunning) control.whileRunning(child);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(out);
  close(err);
  outcome.out = ReadFile(outName);
  outcome.err = ReadFile(errName);
  unlink(outName);
  unlink(errName);
  return outcome;
}

// The words after "' options:" or "' args:" on the script's first lines.
std::vector<std::string> Directive(const std::string& source, const std::string& name) {
  std::istringstream lines(source);
  std::string line;
  const std::string prefix = "' " + name + ":";
  while (std::getline(lines, line) && line.rfind("'", 0) == 0) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream words(line.substr(prefix.size()));
    std::vector<std::string> found;
    for (std::string w; words >> w;) found.push_back(w);
    return found;
  }
  return {};
}

Outcome ParseExpected(const std::string& text) {
  Outcome expected;
  std::istringstream lines(text);
  std::string line;
  std::string* section = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("status ", 0) == 0 && section == nullptr)
      expected.status = std::stoi(line.substr(7));
    else if (line == "--- stdout")
      section = &expected.out;
    else if (line == "--- stderr")
      section = &expected.err;
    else if (section != nullptr)
      *section += line + "\n";
  }
  return expected;
}

std::vector<fs::path> Scripts() {
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(kTests / "scripts"))
    if (entry.path().extension() == ".zk") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

TEST(ZelkScripts, GiveTheirExpectedOutputStatusAndErrors) {
  const auto scripts = Scripts();
  ASSERT_FALSE(scripts.empty());
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    const std::string source = ReadFile(script);
    fs::path expectedPath = script;
    expectedPath.replace_extension(".expected");
    ASSERT_TRUE(fs::exists(expectedPath)) << "no " << expectedPath.filename();
    const Outcome expected = ParseExpected(ReadFile(expectedPath));
    // geomtypes and the kit, and the plugins the script names: other
    // plugins of the build do not change a script's output.
    std::vector<std::string> arguments = {
        "--plugin", PluginPath("geomtypes"), "--plugin", kKit, "--check", "--progress", "never"};
    for (const auto& name : Directive(source, "plugins")) {
      arguments.push_back("--plugin");
      arguments.push_back(PluginPath(name));
    }
    for (const auto& o : Directive(source, "options")) arguments.push_back(o);
    arguments.push_back("run");
    arguments.push_back(script.filename().string());
    // "$TMP" in the arguments is a fresh folder for the files a script writes.
    char folder[] = "/tmp/zelk-script.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const auto& a : Directive(source, "args")) arguments.push_back(a == "$TMP" ? folder : a);
    const Outcome got = RunZelk(arguments, script.parent_path());
    fs::remove_all(folder);
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_EQ(got.status, expected.status);
  }
}

struct InspectCase {
  std::vector<std::string> arguments;
  const char* expectedFile;
  int status;
};

TEST(ZelkInspect, ListsRegistrationsAndInconsistencies) {
  const std::string geomtypes = PluginPath("geomtypes");
  const InspectCase cases[] = {
      {{"inspect", geomtypes}, "geomtypes.txt", 0},
      {{"inspect", "--json", geomtypes}, "geomtypes.json", 0},
      {{"--host-version", "5.2", "inspect", geomtypes}, "geomtypes-5.2.txt", 0},
      {{"inspect", kKit}, "kit.txt", 0},
      {{"inspect", kFlawed}, "flawed.txt", 1},
      {{"inspect", "--json", kFlawed}, "flawed.json", 1},
      {{"inspect", ZELK_MOVIE_PROBE}, "movie_probe.txt", 0},
      {{"inspect", "--json", ZELK_MOVIE_PROBE}, "movie_probe.json", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedFile);
    const Outcome got = RunZelk(c.arguments);
    EXPECT_EQ(got.out, ReadFile(kTests / "inspect" / c.expectedFile));
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, c.status);
  }
}

struct CommandCase {
  std::vector<std::string> arguments;
  int status;
  const char* outPart;  // stdout contains this
  std::string errPart;  // stderr contains this ("" for nothing)
};

TEST(ZelkCommand, AnswersHelpUsageAndFileErrors) {
  const fs::path scratch =
      fs::temp_directory_path() / ("zelk-command-" + std::to_string(::getpid()));
  const std::string demoOut = (scratch / "demo").string();
  const std::string emptyFolder = (scratch / "empty").string();
  fs::create_directories(emptyFolder);
  // A plugin cut short, as a failed copy leaves one, and a file that is none.
  const std::string truncated = (scratch / "truncated.so").string();
  const std::string notElf = (scratch / "text.so").string();
  {
    const std::string whole = ReadFile(PluginPath("tonefx"));
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, 4096);
    std::ofstream(notElf) << "not a plugin\n";
  }
  const CommandCase cases[] = {
      {{"--help"}, 0, "usage: zelk", ""},
      {{"help"}, 0, "usage: zelk", ""},
      {{"run", "--help"}, 0, "usage: zelk [OPTIONS] run SCRIPT", ""},
      {{"help", "inspect"}, 0, "usage: zelk [--host-version V] inspect", ""},
      {{"-e", "--help"}, 0, "usage: zelk [OPTIONS] -e CODE", ""},
      {{"demo", "--help"}, 0, "usage: zelk [OPTIONS] demo", ""},
      {{}, 2, "", "zelk: name a command"},
      {{"frobnicate"}, 2, "", "zelk: unknown command 'frobnicate'"},
      {{"--bogus", "run", "x.zk"}, 2, "", "zelk: unknown option --bogus"},
      {{"--host-version", "new", "inspect", "x"}, 2, "", "--host-version needs a number"},
      {{"--pictures", "planar", "-e", "Print 1"},
       2,
       "",
       "--pictures takes packed, dib-section or packed-top-down, not 'planar'"},
      {{"--fail", "newpicture:0", "-e", "Print 1"}, 2, "", "--fail takes KIND:N, N from 1"},
      {{"--check", "--fail", "newpicture:1", "-e",
        "Dim q As Picture = GrayScale(New Picture(8, 6, 32), 2, Nil, Nil)\n"
        "If q Is Nil Then Print \"nil\""},
       0,
       "nil",
       "zelk: fail newpicture:1: event 1 of 1 failed"},
      {{"run"}, 2, "", "run needs a script file"},
      {{"inspect"}, 2, "", "inspect needs at least one plugin file"},
      {{"run", "no-such-script.zk"}, 1, "", "zelk: cannot read no-such-script.zk"},
      {{"inspect", "no-such-plugin.so"}, 1, "", "no-such-plugin.so: no such plugin file"},
      {{"--plugin", "no-such-plugin.so", "-e", "Print 1"},
       1,
       "",
       "no-such-plugin.so: no such plugin file"},
      {{"-e", "Print 1 +"},
       1,
       "",
       "-e:1:10: syntax error: an expression expected, found the end of the line"},
      {{"-e", "Print Arg(1) + Arg(2), ArgCount(), Arg(0)", "a", "b"}, 0, "ab 2 -e\n", ""},
      {{"--plugins", ZELK_PLUGIN_DIR, "demo", "--out", demoOut}, 0, "/index.html (gallery)", ""},
      {{"--plugins", emptyFolder, "demo"}, 1, "", "zelk demo: no plugins in " + emptyFolder},
      {{"--plugins", "/nonexistent", "demo"}, 2, "", "--plugins needs a folder"},
      {{"--plugins", "/nonexistent", "-e", "Print 1"}, 2, "", "--plugins needs a folder"},
      {{"--host-version", "nan", "inspect", "x"}, 2, "", "--host-version needs a number"},
      {{"--host-version", "-inf", "inspect", "x"}, 2, "", "--host-version needs a number"},
      {{"--host-version", "1e400", "inspect", "x"}, 2, "", "--host-version needs a number"},
      {{"--timeout", "0", "-e", "Print 1"}, 2, "", "--timeout needs a number of seconds"},
      {{"--timeout", "nan", "-e", "Print 1"}, 2, "", "--timeout needs a number of seconds"},
      {{"--timeout", "0.2", "-e", "Print 1\nWhile True\nWend"},
       1,
       "1\n",
       "-e:2:1: error: stopped by --timeout at line 2"},
      {{"-e", "Dim z As Double\nFor d As Double = z / z To 1.0\nNext"},
       1,
       "",
       "-e:2:1: error: the counter d cannot advance: NAN + 1 is still NAN"},
      {{"--plugin", truncated, "-e", "Print 1"}, 1, "", "truncated.so: damaged plugin file"},
      {{"inspect", truncated}, 1, "", "truncated.so: damaged plugin file"},
      {{"inspect", notElf}, 1, "", "text.so: not a plugin file (no ELF header)"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += " " + a;
    SCOPED_TRACE("zelk" + shown);
    const Outcome got = RunZelk(c.arguments);
    EXPECT_EQ(got.status, c.status);
    EXPECT_NE(got.out.find(c.outPart), std::string::npos) << got.out;
    if (c.errPart.empty())
      EXPECT_EQ(got.err, "");
    else
      EXPECT_NE(got.err.find(c.errPart), std::string::npos) << got.err;
  }
  fs::remove_all(scratch);
}

// A 1 x 2 BMP file, red above blue on screen, its rows stored `topDown` or bottom-up.
void WriteTwoRowBmp(const fs::path& path, bool topDown) {
  auto word = [](std::string& to, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>(v >> (8 * i) & 255);
  };
  std::string file = "BM";
  word(file, 14 + 40 + 8, 4);
  word(file, 0, 4);
  word(file, 14 + 40, 4);
  word(file, 40, 4);
  word(file, 1, 4);                                        // width
  word(file, static_cast<uint32_t>(topDown ? -2 : 2), 4);  // height: negative for top-down
  word(file, 1, 2);
  word(file, 32, 2);
  for (uint32_t v : {0u, 8u, 2835u, 2835u, 0u, 0u}) word(file, v, 4);
  const uint32_t red = 0x00FF0000, blue = 0x000000FF;
  word(file, topDown ? red : blue, 4);
  word(file, topDown ? blue : red, 4);
  std::ofstream(path, std::ios::binary) << file;
}

struct RowOrderCase {
  bool fileTopDown;
  const char* pictures;
  const char* load;  // the LoadPicture call
  const char* storage;
};

TEST(ZelkPictures, LoadPictureKeepsABmpsRowOrderWhenAsked) {
  const fs::path folder = fs::temp_directory_path() / ("zelk-bmp-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  WriteTwoRowBmp(folder / "top-down.bmp", true);
  WriteTwoRowBmp(folder / "bottom-up.bmp", false);
  const RowOrderCase cases[] = {
      {true, "packed", "LoadPicture(f, True)", "packed, top-down"},
      {true, "packed", "LoadPicture(f, False)", "packed, bottom-up"},
      {true, "packed", "LoadPicture(f)", "packed, bottom-up"},
      {false, "packed", "LoadPicture(f, True)", "packed, bottom-up"},
      {false, "packed-top-down", "LoadPicture(f, True)", "packed, bottom-up"},
      {false, "packed-top-down", "LoadPicture(f)", "packed, top-down"},
      {true, "dib-section", "LoadPicture(f, True)", "DIB section, top-down"},
      {false, "dib-section", "LoadPicture(f, True)", "DIB section, bottom-up"},
      {false, "dib-section", "LoadPicture(f)", "DIB section, top-down"},
  };
  for (const auto& c : cases) {
    const std::string file = (folder / (c.fileTopDown ? "top-down.bmp" : "bottom-up.bmp")).string();
    SCOPED_TRACE(file + " --pictures " + c.pictures + " " + c.load);
    const std::string code = std::string("Dim f As String = Arg(1)\nDim p As Picture = ") + c.load +
                             "\nPrint p.Storage + \";\", Hex(p.Pixel(0, 0)), Hex(p.Pixel(0, 1))";
    const Outcome got = RunZelk({"--check", "--pictures", c.pictures, "-e", code, file});
    EXPECT_EQ(got.err, "");
    // Whatever the storage, row 0 is the top row on screen.
    EXPECT_EQ(got.out, std::string(c.storage) + "; FF0000 FF\n");
  }
  fs::remove_all(folder);
}

// Ctrl-C stops the script, not zelk: the run ends with the place it stopped
// and the --check report.
TEST(ZelkCommand, StopsTheScriptOnCtrlC) {
  const fs::path started =
      fs::temp_directory_path() / ("zelk-started-" + std::to_string(::getpid()) + ".bmp");
  const std::string code =
      "Class Loop\n  Dim other As Loop\nEnd Class\nDim a As New Loop\na.other = a\n"
      "SavePicture New Picture(1, 1, 32), Arg(1)\nWhile True\nWend";
  RunControl control;
  control.whileRunning = [&](pid_t zelk) {
    // Interrupt once the script runs (it has written its file), not before.
    for (int i = 0; i < 1000 && !fs::exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(zelk, SIGINT);
  };
  const Outcome got = RunZelk({"--check", "-e", code, started.string()}, kTests, control);
  fs::remove(started);
  EXPECT_EQ(got.status, 130);
  EXPECT_EQ(got.err,
            "-e:7:1: error: interrupted at line 7\n"
            "zelk: check: leaked: Loop #1 with 1 reference(s)\n");
}

// Running out of memory is an error like any other (status 1), not an abort.
TEST(ZelkCommand, ReportsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps far more than any limit leaves";
#else
  const fs::path script =
      fs::temp_directory_path() / ("zelk-large-" + std::to_string(::getpid()) + ".zk");
  {
    std::ofstream out(script);
    out << "Dim x As Integer\n";
    for (int i = 0; i < 1600000; ++i) out << "x = x + 1\n";
  }
  RunControl control;
  control.addressSpace = rlim_t{160} << 20;  // far less than this 16 MB script needs
  const Outcome got = RunZelk({"run", script.string()}, kTests, control);
  fs::remove(script);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "zelk: " + script.string() + ": out of memory\n");

  // A script whose text alone does not fit: none of it runs, not the part read.
  {
    std::ofstream out(script);
    out << "Print 1\n'" << std::string(size_t{200} << 20, 'x') << "\nPrint 2\n";
  }
  const Outcome unread = RunZelk({"run", script.string()}, kTests, control);
  fs::remove(script);
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.out, "");
  EXPECT_EQ(unread.err, "zelk: out of memory\n");
#endif
}

// The lines "NAME: digest" that storage/effects.zk prints, by NAME.
std::map<std::string, std::string> EffectDigests(const std::string& pictures) {
  std::vector<std::string> arguments = {"--check", "--progress", "never", "--pictures", pictures};
  for (const char* plugin :
       {"geomtypes", "tonefx", "curlfx", "distortfx", "scalefx", "rotatefx", "wavefx"}) {
    arguments.push_back("--plugin");
    arguments.push_back(PluginPath(plugin));
  }
  arguments.push_back("run");
  arguments.push_back((kTests / "storage" / "effects.zk").string());
  const Outcome run = RunZelk(arguments);
  EXPECT_EQ(run.status, 0) << pictures << ": " << run.err;
  EXPECT_EQ(run.err, "") << pictures;
  std::map<std::string, std::string> digests;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (auto colon = line.find(": "); colon != std::string::npos)
      digests[line.substr(0, colon)] = line.substr(colon + 2);
  return digests;
}

// What a bottom-up result shows on screen, found in a top-down run: the same
// effect's line (same on screen), NAME~ (it works in storage order, so a
// top-down picture shows it upside down), NAME^ (its mask rows are taken from
// the other end of a bottom-up source), or another call the rules map it to.
struct StorageCase {
  const char* bottomUp;
  const char* topDown;
  bool packedOnly;  // reached only through the plain lock: Nil for a DIB section
};

TEST(ZelkPictures, EffectsFollowTheirRowOrderRulesInEveryStorage) {
  const auto bottomUp = EffectDigests("packed");
  const auto dibSection = EffectDigests("dib-section");
  const auto packedTopDown = EffectDigests("packed-top-down");
  EXPECT_EQ(bottomUp.at("source"), "packed, bottom-up; mask: packed, bottom-up");
  EXPECT_EQ(dibSection.at("source"), "DIB section, top-down; mask: packed, top-down");
  EXPECT_EQ(packedTopDown.at("source"), "packed, top-down; mask: packed, top-down");
  const StorageCase cases[] = {
      // Pixel by pixel, and masks paired with the source in its own storage.
      {"InvertPicture", "InvertPicture", true},
      {"InvertPicture mask", "InvertPicture mask", true},
      {"GrayScale", "GrayScale", false},
      {"Brightness mask", "Brightness mask", false},
      {"Contrast", "Contrast", false},
      {"ColorFilter mask", "ColorFilter mask", false},
      {"Sepia", "Sepia", false},
      {"EnsurePictureBits", "EnsurePictureBits", false},
      {"StretchHorizontal", "StretchHorizontal", false},
      {"FlipHorizontal", "FlipHorizontal", true},
      {"FlipVertical", "FlipVertical", true},
      // Corrected for the storage order: the same on screen.
      {"RotatePicture 90", "RotatePicture 90", false},
      {"RotatePicture 180", "RotatePicture 180", false},
      {"RotatePicture 270", "RotatePicture 270", false},
      {"MotionBlur linear 0", "MotionBlur linear 0", false},
      {"MotionBlur linear 90", "MotionBlur linear 90", false},
      {"PageCurl 0", "PageCurl 0", true},
      {"PageCurl 1", "PageCurl 1", true},
      {"PageCurl 2", "PageCurl 2", true},
      {"PageCurl 3 horizontal", "PageCurl 3 horizontal", true},
      {"PageCurl selection", "PageCurl selection", true},
      // A fill picture of the source's size at (0, 0) covers it in both orders.
      {"Blend", "Blend", false},
      // Storage order: upside down on screen.
      {"Twirl", "Twirl~", true},
      {"Twirl mask", "Twirl mask~", true},
      {"SurfaceWave", "SurfaceWave~", true},
      {"Wave", "Wave~", true},
      {"Pixelate mask", "Pixelate mask~", true},
      {"MotionBlur rotational", "MotionBlur rotational~", false},
      {"MotionBlur zoom", "MotionBlur zoom~", false},
      {"BilinearScale", "BilinearScale~", false},
      {"StretchVertical", "StretchVertical~", false},
      // A bottom-up source reads its mask from the other end.
      {"MotionBlur linear mask", "MotionBlur linear mask^", false},
      // A bottom-up fill picture's location changes sign: 8 x 6 at (3, 2) on
      // 20 x 15 lands where a top-down one at (3, 15 - 6 + 2) does, and its
      // 1-bit mask is read from the other end.
      {"Blend small at 3, 2", "Blend small at 3, 11", false},
      {"Blend small masked at 3, 2", "Blend small masked at 3, 11^", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bottomUp);
    const std::string shown = bottomUp.at(c.bottomUp);
    ASSERT_NE(shown, "Nil");
    EXPECT_EQ(packedTopDown.at(c.topDown), shown);
    EXPECT_EQ(dibSection.at(c.topDown), c.packedOnly ? "Nil" : shown);
    // Where the rules map a result elsewhere, the plain comparison must fail.
    if (std::string(c.bottomUp) != c.topDown) {
      EXPECT_NE(packedTopDown.at(c.bottomUp), shown);
    }
  }
  // The general rotation samples whole pixels in storage coordinates: its
  // results agree in size on screen, not pixel for pixel.
  for (const char* general : {"RotatePicture 30", "RotatePicture 30 bilinear"}) {
    SCOPED_TRACE(general);
    const std::string size = bottomUp.at(general).substr(0, bottomUp.at(general).find(' '));
    EXPECT_EQ(dibSection.at(general).substr(0, size.size() + 1), size + " ");
  }
}

TEST(ZelkCommand, DrawsAProgressBarFromThePluginsReports) {
  const std::string code = "Print KitCountDown(4, Nil)";
  const Outcome shown = RunZelk({"--plugin", kKit, "--progress", "always", "--check", "-e", code});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "4\n") << "the bar goes to stderr only";
  EXPECT_NE(
      shown.err.find("\rKitCountDown [" + std::string(15, '#') + std::string(15, ' ') + "]  50%"),
      std::string::npos)
      << shown.err;
  EXPECT_NE(shown.err.find("] 100%\r\033[K"), std::string::npos)
      << "drawn to the end, then cleared";
  // Without a terminal (auto) or with never, the handler stays Nil.
  for (const char* when : {"auto", "never"}) {
    const Outcome quiet = RunZelk({"--plugin", kKit, "--progress", when, "-e", code});
    EXPECT_EQ(quiet.out, "-1\n") << when;
    EXPECT_EQ(quiet.err, "") << when;
  }
}

// A movie file ffmpeg makes in `folder`, as host code would be handed one.
bool MakeMovie(const std::string& path) {
  const Outcome made = [&] {
    Outcome o;
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=size=32x24:rate=10:duration=1", "-c:v", "rawvideo", "-pix_fmt", "rgb24",
             path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
  }();
  return made.status == 0;
}

TEST(ZelkMovies, ScriptsUseTheHostsMoviesPlayersStringsAndExceptions) {
  char folder[] = "/tmp/zelk movies.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string movie = std::string(folder) + "/ten frames.mov";
  if (!MakeMovie(movie)) {
    fs::remove_all(folder);
    GTEST_SKIP() << "ffmpeg is not on PATH";
  }
  const std::string code =
      "Dim f As FolderItem = GetFolderItem(Arg(1))\n"
      "Dim m As Movie = f.OpenAsMovie\n"
      "Print m.Duration, m.ProbeUnits > 0\n"
      "Dim p As New MoviePlayer\n"
      "p.Movie = m\n"
      "p.Play\n"
      "Print p.IsPlaying, p.ProbeController <> 0\n"
      "p.Stop\n"
      "p.Step 3\n"
      "Print p.IsPlaying, p.Position\n"
      "Dim pm As ProbeMovie = f.OpenProbeMovie\n"
      "pm.Edit\n"
      "pm.Edit\n"
      "pm.Label = \"take one\"\n"
      "Print pm.Edits, pm.ProbeChangeCount, pm.Label, pm.Duration\n"
      "Dim s As String = \"unchanged\"\n"
      "Print ConvertTo(\"caf\xC3\xA9\", 0, s), Len(s), ConvertTo(\"caf\xC3\xA9\", &h600, s), s\n"
      "Print DescribeString(\"abc\"), CodeOf(\"vide\") = &h76696465\n"
      "Print ProbeMovie.CodecH264, ProbeMovie.DepthMillions\n"
      "Try\n"
      "  Print RaiseNew(\"UnsupportedFormatException\")\n"
      "Catch e As UnsupportedFormatException\n"
      "  Print \"caught\", e.Message = \"\"\n"
      "End Try\n"
      "Try\n"
      "  pm.Codec = \"xxxx\"\n"
      "Catch e As RuntimeException\n"
      "  Print \"refused\", pm.Codec\n"
      "End Try\n"
      "Print GetFolderItem(Arg(1) + \".missing\").OpenAsMovie Is Nil\n"
      "KeepString \"kept\"\n";
  const Outcome run = RunZelk({"--plugin", ZELK_MOVIE_PROBE, "--check", "-e", code, movie});
  fs::remove_all(folder);
  EXPECT_EQ(run.out,
            "1 True\n"
            "True True\n"
            "False 0.3\n"
            "2 2 take one 1\n"
            "True 4 False caf\x8E\n"
            "length 3, length byte 3, zero byte 0, encoding 0x8000100 True\n"
            "avc1 24\n"
            "caught True\n"
            "refused xxxx\n"
            "True\n");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("zelk: check: leaked: String #"), std::string::npos) << run.err;
}

TEST(ZelkMovies, AnUncaughtExceptionIsReportedWithItsClassLineAndColumn) {
  const Outcome run = RunZelk(
      {"--plugin", ZELK_MOVIE_PROBE, "--check", "-e", "Print 1\nPrint RaiseNew(\"IOException\")"});
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.err, "-e:2:7: error: uncaught IOException raised by RaiseNew\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace zelktest
