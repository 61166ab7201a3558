// Graphics exporters: PNG, JPEG, BMP and TIFF files that another reader
// (ffmpeg) opens with the right size and pixels, from pixels, pictures and
// graphics worlds; their settings; failures that leave no file.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

// Exports one small gradient image through each graphics exporter and checks the file that
// results. `Argb` makes the image, which goes in as pixels, as a picture or as a graphics world,
// and `Read` decodes the written file with ffmpeg for comparison with the same gradient in RGB.
// Every export follows the same path: open the component, set an input, set an output file,
// export, close. The other tests cover settings, a limit on JPEG size, and failures, which must
// leave neither a partial file nor a changed destination.
constexpr int kWidth = 37, kHeight = 21;  // odd sizes: rows that need padding

// The test picture: A, R, G, B rows of gradients.
std::vector<uint8_t> Argb() {
  std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* q = &p[(size_t(y) * kWidth + x) * 4];
      // Red and blue follow x and green follows y, so swapped channels or flipped rows change the
      // result. No value wraps: the extremes are 36 * 6 = 216, 20 * 12 = 240 and 255 - 108 = 147.
      q[0] = 0xFF, q[1] = uint8_t(x * 6), q[2] = uint8_t(y * 12), q[3] = uint8_t(255 - x * 3);
    }
  return p;
}
// Drops the alpha byte of each pixel, which leaves 37 * 21 * 3 = 2331 bytes in the same layout as
// the pixels from `Read`.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& argb) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < argb.size(); i += 4) rgb.insert(rgb.end(), &argb[i + 1], &argb[i + 4]);
  return rgb;
}

// True for folders as well as files, which the check for a missing folder relies on.
bool Exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// What ffmpeg reads from an image file: "WxH" and R, G, B rows.
std::pair<std::string, std::string> Read(const std::string& path) {
  ProgramResult size = Run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                            "csv=s=x:p=0", path});
  ProgramResult pixels =
      Run({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  std::string s = size.output;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return {s, pixels.output};
}

// A different length gives 1e9, far above any limit in `kFormats`, so a file of the wrong size
// can't pass. The cast to uint8_t is needed where char is signed: a byte of 200 would otherwise
// count as -56.
double MeanError(const std::string& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < b.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(b[i]));
  return sum / double(b.size());
}

class ExporterTest : public QuickTimeTest {
 protected:
  // Undoes the dialog answers that a test may have set. It goes before the base class's TearDown
  // because it still needs the module in `qt`.
  void TearDown() override {
    Control<ZelkQTAnswerDialogsProc>(qt.module(), kAnswerDialogsExport)(-1, 0, 0, 0);
    QuickTimeTest::TearDown();
  }
  // Reads exactly four characters of `subtype`. The result is null when no exporter handles the
  // format, so callers check it before use.
  ComponentInstance Open(const char* subtype) {
    return OpenDefaultComponent(qt, GraphicsExporterComponentType,
                                FourCC({subtype[0], subtype[1], subtype[2], subtype[3], 0}));
  }
};

struct FormatCase {
  const char* subtype;
  const char* extension;
  double maxMeanError;  // 0: every pixel exactly
};
// The first three formats are lossless and must return every pixel unchanged, while JPEG may be
// off by 6 per channel on average.
const FormatCase kFormats[] = {
    {"PNGf", "png", 0},
    {"BMPf", "bmp", 0},
    {"TIFF", "tif", 0},
    {"JPEG", "jpg", 6},
};

// The three ways an image reaches an exporter.
enum class Input { Pixels, Picture, World };

TEST_F(ExporterTest, WritesFilesOtherReadersOpenFromEveryInput) {
  std::vector<uint8_t> argb = Argb(), rgb = Rgb(argb);
  for (const FormatCase& f : kFormats) {
    for (Input input : {Input::Pixels, Input::Picture, Input::World}) {
      SCOPED_TRACE(std::string(f.subtype) + " from input " + std::to_string(int(input)));
      ComponentInstance ex = Open(f.subtype);
      ASSERT_NE(ex, nullptr);
      OSType ext = 0;
      EXPECT_EQ(GraphicsExportGetDefaultFileNameExtension(qt, ex, &ext), noErr);
      // The extensions have three letters, so the last byte of the code must be 0 for the string
      // to end there and match.
      char text[5] = {char(ext >> 24), char(ext >> 16), char(ext >> 8), char(ext), 0};
      EXPECT_STREQ(text, f.extension);

      // The exporter gets its own copy, so nothing it might do to the pixels can alter the data
      // used for the other inputs.
      std::vector<uint8_t> copy = argb;
      PixMap map{reinterpret_cast<char*>(copy.data()), kWidth * 4, {0, 0, kHeight, kWidth}, 32, 0};
      // A handle is a pointer to a pointer, so `&master` serves as one without allocating. `copy`,
      // `map` and `master` must therefore outlive the export below.
      PixMap* master = &map;
      Handle picture = nullptr;
      GWorldPtr world = nullptr;
      switch (input) {
        case Input::Pixels:
          EXPECT_EQ(GraphicsExportSetInputPixels(qt, ex, &master), noErr);
          break;
        case Input::Picture: {
          // A picture holds its size, then B, G, R, A rows.
          std::vector<uint8_t> bytes(sizeof(PictureHeader));
          PictureHeader header{kWidth, kHeight};
          memcpy(bytes.data(), &header, sizeof header);
          for (size_t i = 0; i < argb.size(); i += 4)
            bytes.insert(bytes.end(), {argb[i + 3], argb[i + 2], argb[i + 1], argb[i]});
          picture = HandleOf(qt, bytes);
          EXPECT_EQ(GraphicsExportSetInputPicture(qt, ex, picture), noErr);
          break;
        }
        case Input::World: {
          QDRect bounds{0, 0, kHeight, kWidth};
          ASSERT_EQ(NewGWorld(qt, &world, 32, &bounds, nullptr, nullptr, 0), noErr);
          PixMapHandle pixels = GetGWorldPixMap(qt, world);
          ASSERT_TRUE(LockPixels(qt, pixels));
          // Copied row by row, since the world's `rowBytes` may be more than the 37 * 4 = 148
          // bytes of a source row.
          for (int y = 0; y < kHeight; ++y)
            memcpy((*pixels)->baseAddr + y * (*pixels)->rowBytes, &argb[size_t(y) * kWidth * 4],
                   kWidth * 4);
          UnlockPixels(qt, pixels);
          EXPECT_EQ(GraphicsExportSetInputGWorld(qt, ex, world), noErr);
          break;
        }
      }
      std::string path =
          dir / (std::string("out-") + std::to_string(int(input)) + "." + f.extension);
      FSSpec fileLocation = FileLocation(qt, path);
      EXPECT_EQ(GraphicsExportSetOutputFile(qt, ex, &fileLocation), noErr);
      uint32_t written = 0;
      EXPECT_EQ(GraphicsExportDoExport(qt, ex, &written), noErr);
      EXPECT_GT(written, 0u);
      EXPECT_FALSE(Exists(path + ".partial"));
      // The inputs are released only after the export, so the exporter can still read them while
      // it writes.
      if (picture != nullptr) DisposeHandle(qt, picture);
      if (world != nullptr) DisposeGWorld(qt, world);
      EXPECT_EQ(CloseComponent(qt, ex), noErr);
      // Without ffmpeg only the decoding is skipped; by now the export has been checked and its
      // resources released.
      if (!HavePeerTools()) continue;
      auto [size, pixels] = Read(path);
      EXPECT_EQ(size, std::to_string(kWidth) + "x" + std::to_string(kHeight));
      if (f.maxMeanError == 0) {
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.end()), rgb);
      } else {
        EXPECT_LE(MeanError(pixels, rgb), f.maxMeanError);
      }
    }
  }
}

TEST_F(ExporterTest, KeepsItsSettings) {
  ComponentInstance ex = Open("JPEG");
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(ComponentFunctionImplemented(qt, ex, int16_t(ExportCall::RequestSettings)));
  EXPECT_FALSE(ComponentFunctionImplemented(qt, ex, 99));
  OSType type = 0, creator = 0;
  EXPECT_EQ(GraphicsExportGetOutputFileTypeAndCreator(qt, ex, &type, &creator), noErr);
  EXPECT_EQ(type, FourCC("JPEG"));
  EXPECT_EQ(GraphicsExportSetOutputFileTypeAndCreator(qt, ex, FourCC("JPEG"), FourCC("zelk")),
            noErr);
  EXPECT_EQ(GraphicsExportGetOutputFileTypeAndCreator(qt, ex, &type, &creator), noErr);
  EXPECT_EQ(creator, FourCC("zelk"));

  const struct { CodecQ set, read; } qualities[] = {{0, 0}, {512, 512}, {1024, 1024}, {5000, 1024}};
  for (const auto& q : qualities) {
    // Starts at 1, a value no row expects, so a getter that writes nothing is noticed. The last
    // row shows the upper limit: 5000 is stored as 1024.
    CodecQ read = 1;
    EXPECT_EQ(GraphicsExportSetCompressionQuality(qt, ex, q.set), noErr);
    EXPECT_EQ(GraphicsExportGetCompressionQuality(qt, ex, &read), noErr);
    EXPECT_EQ(read, q.read) << "set " << q.set;
  }
  uint32_t target = 1;
  EXPECT_EQ(GraphicsExportGetTargetDataSize(qt, ex, &target), noErr);
  EXPECT_EQ(target, 0u);

  // The settings dialog answers as told: cancelled, or accepted with a quality.
  auto answer = Control<ZelkQTAnswerDialogsProc>(qt.module(), kAnswerDialogsExport);
  answer(1, 0, 0, 0);
  EXPECT_EQ(GraphicsExportRequestSettings(qt, ex), userCanceledErr);
  // The first argument picks the outcome, 1 to cancel and 2 to accept, and the last is the quality
  // the accepted dialog stores.
  answer(2, 0, 0, 300);
  EXPECT_EQ(GraphicsExportRequestSettings(qt, ex), noErr);
  CodecQ read = 0;
  EXPECT_EQ(GraphicsExportGetCompressionQuality(qt, ex, &read), noErr);
  EXPECT_EQ(read, 300u);
  EXPECT_EQ(CloseComponent(qt, ex), noErr);
  EXPECT_EQ(Open("GIFf"), nullptr) << "no exporter for that format";
}

TEST_F(ExporterTest, ATargetSizeMakesASmallerJpeg) {
  std::vector<uint8_t> argb = Argb();
  PixMap map{reinterpret_cast<char*>(argb.data()), kWidth * 4, {0, 0, kHeight, kWidth}, 32, 0};
  PixMap* master = &map;
  uint32_t sizes[2] = {};
  // Both runs use the highest quality, so only the target differs. Target 0 sets no limit and
  // fills `sizes[0]`; 700 fills `sizes[1]`. The first must exceed 700, or the second would meet
  // its limit without any effort by the exporter.
  for (uint32_t target : {0u, 700u}) {
    ComponentInstance ex = Open("JPEG");
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(GraphicsExportSetInputPixels(qt, ex, &master), noErr);
    EXPECT_EQ(GraphicsExportSetCompressionQuality(qt, ex, codecMaxQuality), noErr);
    EXPECT_EQ(GraphicsExportSetTargetDataSize(qt, ex, target), noErr);
    FSSpec fileLocation = FileLocation(qt, dir / ("target" + std::to_string(target) + ".jpg"));
    EXPECT_EQ(GraphicsExportSetOutputFile(qt, ex, &fileLocation), noErr);
    EXPECT_EQ(GraphicsExportDoExport(qt, ex, &sizes[target != 0]), noErr);
    EXPECT_EQ(CloseComponent(qt, ex), noErr);
  }
  EXPECT_GT(sizes[0], 700u);
  EXPECT_LE(sizes[1], 700u);
}

TEST_F(ExporterTest, FailuresLeaveNoFile) {
  std::vector<uint8_t> argb = Argb();
  PixMap map{reinterpret_cast<char*>(argb.data()), kWidth * 4, {0, 0, kHeight, kWidth}, 32, 0};
  PixMap* master = &map;
  // The eight bytes are just the header, and one pixel would need four more.
  Handle tooShort = HandleOf(qt, {1, 0, 0, 0, 1, 0, 0, 0});  // a 1 x 1 picture without pixels
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.subtype);
    ComponentInstance ex = Open(f.subtype);
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(GraphicsExportDoExport(qt, ex, nullptr), paramErr) << "no input, no output file";
    EXPECT_EQ(GraphicsExportSetInputPicture(qt, ex, tooShort), paramErr);
    EXPECT_EQ(GraphicsExportSetInputGWorld(qt, ex, nullptr), paramErr);
    // From here the input is valid, so the remaining failures can only come from the destination.
    EXPECT_EQ(GraphicsExportSetInputPixels(qt, ex, &master), noErr);
    EXPECT_EQ(GraphicsExportDoExport(qt, ex, nullptr), paramErr) << "no output file";
    // A destination in a missing folder, and one that is a folder.
    std::string folder = dir / (std::string("folder.") + f.extension);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (std::string path : {dir / "missing-folder/out." + f.extension, folder}) {
      FSSpec fileLocation{};
      strncpy(fileLocation.path, path.c_str(), kMaxPathBytes);
      // Setting a path that can't be written still succeeds; the error appears only when the
      // export runs.
      EXPECT_EQ(GraphicsExportSetOutputFile(qt, ex, &fileLocation), noErr);
      EXPECT_NE(GraphicsExportDoExport(qt, ex, nullptr), noErr) << path;
      EXPECT_FALSE(Exists(path + ".partial"));
    }
    EXPECT_FALSE(Exists(dir / "missing-folder"));
    struct stat s;
    EXPECT_TRUE(stat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) << "the folder stays";
    // A read-only file is not replaced, even by root.
    std::string readOnly = dir / "read-only." + f.extension;
    WriteFileBytes(readOnly, {'k', 'e', 'p', 't'});
    // File modes don't stop root from opening a file for writing, so the exporter has to refuse on
    // the mode itself. The checks below make sure that content and mode are both unchanged.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    FSSpec fileLocation{};
    strncpy(fileLocation.path, readOnly.c_str(), kMaxPathBytes);
    EXPECT_EQ(GraphicsExportSetOutputFile(qt, ex, &fileLocation), noErr);
    EXPECT_EQ(GraphicsExportDoExport(qt, ex, nullptr), wrPermErr);
    EXPECT_EQ(ReadFileBytes(readOnly), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_TRUE(stat(readOnly.c_str(), &s) == 0 && (s.st_mode & 07777) == 0444);
    EXPECT_FALSE(Exists(readOnly + ".partial"));
    EXPECT_EQ(CloseComponent(qt, ex), noErr);
  }
  DisposeHandle(qt, tooShort);
}

}  // namespace
}  // namespace zelkqt::test
