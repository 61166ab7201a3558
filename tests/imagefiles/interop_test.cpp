// Files exchanged with another implementation: ffmpeg reads the files written
// here, and the files ffmpeg writes in each pixel format are read here to the
// same pixels ffmpeg reads from them. Skipped where ffmpeg is not installed.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "test_images.h"

// Both tests stop early without ffmpeg and otherwise work through files in a temporary folder.
// RunProgram starts ffmpeg and waits for it, so its output files can be read as soon as it
// returns. FfmpegDecode turns a list of pictures into raw BGRA, and MaxDifference compares such
// pixels byte by byte against the tolerance of the case. Cases, file names and decoded pixels are
// matched by index, so their order must stay the same.
extern char** environ;

namespace zelk::imagefiles {
namespace {

using testing::Bytes;

// At 24 bits a row is 37 * 3 = 111 bytes, padded to 112; at 1 bit it is 5 bytes, the last only
// partly used, padded to 8.
constexpr int32_t kWidth = 37, kHeight = 23;  // odd, so rows need padding

// Runs a program found on PATH with the given arguments (no shell); its exit
// status, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& args) {
  // The pointers borrow the strings in args, which outlive the call, and the list must end with a
  // null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting also reaps the child. One that was killed by a signal has no exit status and gives -1,
  // so it cannot pass for a success.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HaveFfmpeg() {
  // A local static is set once, so ffmpeg is probed a single time per process.
  static const bool have =
      RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "quiet", "-version"}) == 0;
  return have;
}

std::vector<std::string> Ffmpeg() {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

// ffmpeg's reading of each file, as BGRA pixels, in one run.
std::vector<Bytes> FfmpegDecode(const std::vector<std::string>& files,
                                const testing::TempDir& dir) {
  std::vector<std::string> args = Ffmpeg();
  // All inputs come before the first output, because ffmpeg applies options to the next file
  // named; input i is then mapped to output i.
  for (const std::string& f : files) args.insert(args.end(), {"-i", f});
  for (size_t i = 0; i < files.size(); ++i) {
    args.insert(args.end(), {"-map", std::to_string(i), "-f", "rawvideo", "-pix_fmt", "bgra",
                             dir.File("ref" + std::to_string(i) + ".raw")});
  }
  EXPECT_EQ(RunProgram(args), 0);
  std::vector<Bytes> pixels;
  for (size_t i = 0; i < files.size(); ++i)
    pixels.push_back(testing::ReadFileBytes(dir.File("ref" + std::to_string(i) + ".raw")));
  return pixels;
}

int MaxDifference(const Bytes& a, const Bytes& b, bool withAlpha) {
  // Two bytes differ by at most 255, so 256 exceeds each tolerance used here.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (withAlpha || i % 4 != 3) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}

TEST(Interop, FfmpegReadsWhatIsWrittenHere) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  testing::TempDir dir;
  const Image original = testing::Gradient(kWidth, kHeight, true);
  struct Case {
    const char* name;
    Format format;
    BmpDepth depth;
    bool alphaKept;
    int tolerance;
  };
  // The 24-bit BMP and the JPEG cannot hold alpha, so theirs is not compared. Only the JPEG is
  // lossy and gets a tolerance.
  const Case cases[] = {
      {"a.png", Format::Png, BmpDepth::Bits24, true, 0},
      {"b.bmp", Format::Bmp, BmpDepth::Bits24, false, 0},
      {"c.bmp", Format::Bmp, BmpDepth::Bits32, true, 0},
      {"d.jpg", Format::Jpeg, BmpDepth::Bits24, false, 12},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(dir.File(c.name));
    ASSERT_TRUE(SaveImage(files.back(), original, c.format, 95, c.depth));
  }
  const std::vector<Bytes> seen = FfmpegDecode(files, dir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_LE(MaxDifference(seen[i], original.pixels, cases[i].alphaKept), cases[i].tolerance)
        << cases[i].name;
  }
}

// The reference is ffmpeg's own reading of each file, not the source picture. What is lost in
// writing grey, palette or JPEG files affects both sides alike, and only the difference between
// the two readers counts.
TEST(Interop, FilesFfmpegWritesReadAsFfmpegReadsThem) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  testing::TempDir dir;
  const std::string source = dir.File("source.raw");
  testing::WriteFileBytes(source, testing::Gradient(kWidth, kHeight, true).pixels);
  struct Case {
    std::string name;
    const char* pixelFormat;
    int tolerance;  // expanding fewer bits, both round; ffmpeg truncates 16 to 8 bits, libpng
                    // rounds
  };
  const Case cases[] = {
      {"bgr24.bmp", "bgr24", 0},     {"bgra.bmp", "bgra", 0},       {"bgr0.bmp", "bgr0", 0},
      {"rgb565.bmp", "rgb565le", 1}, {"rgb555.bmp", "rgb555le", 1}, {"pal8.bmp", "pal8", 0},
      {"gray.bmp", "gray", 0},       {"monob.bmp", "monob", 0},     {"rgb24.png", "rgb24", 0},
      {"rgba.png", "rgba", 0},       {"gray.png", "gray", 0},       {"ya8.png", "ya8", 0},
      {"gray16.png", "gray16be", 1}, {"rgb48.png", "rgb48be", 1},   {"rgba64.png", "rgba64be", 1},
      {"pal8.png", "pal8", 0},       {"monob.png", "monob", 0},     {"yuv444.jpg", "yuvj444p", 3},
      {"gray.jpg", "gray", 3},
  };
  std::vector<std::string> args = Ffmpeg();
  // Raw pixels have no header, so format and size must be given before the input.
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                           std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", source});
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(dir.File(c.name));
    args.insert(args.end(), {"-map", "0", "-pix_fmt", c.pixelFormat, files.back()});
  }
  ASSERT_EQ(RunProgram(args), 0);
  const std::vector<Bytes> seen = FfmpegDecode(files, dir);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Result<Image> loaded = LoadImage(files[i]);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(loaded.value->width, kWidth);
    EXPECT_EQ(loaded.value->height, kHeight);
    // Alpha is compared for each format, so pictures without it must come out equally opaque on
    // both sides.
    EXPECT_LE(MaxDifference(loaded.value->pixels, seen[i], true), cases[i].tolerance);
  }
}

}  // namespace
}  // namespace zelk::imagefiles
