// zelk demo writes every file it promises: one PNG per effect and the
// original, a thumbnail of each, the gallery page, the contact sheet and
// the movie of some of the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zelk/imagefiles.h"

namespace {

namespace fs = std::filesystem;

// Runs the demo command once into a scratch directory and reads the results back from disk. Each
// name below is a file stem that must load as a full PNG and as a thumbnail, and must be linked
// from the page, so a new entry needs all three. The movie checks run only where ffprobe can be
// started.
const char* const kPictures[] = {
    "original",
    "invert",
    "grayscale",
    "brightness",
    "contrast",
    "colorfilter",
    "sepia",
    "blend",
    "ensure-bits",
    "pagecurl",
    "pagecurl-horizontal",
    "twirl",
    "surfacewave",
    "motionblur-linear",
    "motionblur-zoom",
    "bilinearscale",
    "stretch-horizontal",
    "stretch-vertical",
    "rotate",
    "rotate-90",
    "flip-horizontal",
    "flip-vertical",
    "wave",
    "pixelate",
};

// The standard output of a shell command.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

TEST(Demo, WritesEveryPictureTheGalleryAndTheContactSheet) {
  // The process id keeps test runs that happen at the same time out of each other's directory.
  const fs::path out = fs::temp_directory_path() / ("zelk-demo-test-" + std::to_string(::getpid()));
  fs::remove_all(out);
  // The log lies beside the directory, not in it: the shell opens it before the demo starts, when
  // the directory has just been removed.
  const std::string command = std::string(ZELK_BINARY) + " demo --out " + out.string() + " > " +
                              (out.string() + ".log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "see " << out.string() << ".log";

  std::ifstream html(out / "index.html");
  std::stringstream page;
  page << html.rdbuf();
  for (const char* name : kPictures) {
    const std::string file = std::string(name) + ".png";
    auto full = zelk::imagefiles::LoadImage((out / file).string());
    ASSERT_TRUE(full) << full.error;
    auto thumb = zelk::imagefiles::LoadImage((out / "thumbs" / file).string());
    ASSERT_TRUE(thumb) << thumb.error;
    EXPECT_EQ(thumb.value->width, 160) << file;
    EXPECT_NE(page.str().find("href=\"" + file + "\""), std::string::npos) << file;
  }
  auto sheet = zelk::imagefiles::LoadImage((out / "contact-sheet.png").string());
  ASSERT_TRUE(sheet) << sheet.error;
  // The 24 pictures fill 6 columns by 4 rows. A column of 164 is the 160-pixel thumbnail plus 4,
  // and a last 4 closes the sheet: 988 x 500.
  EXPECT_EQ(sheet.value->width, 6 * 164 + 4);
  EXPECT_EQ(sheet.value->height, 4 * 124 + 4);
  auto original = zelk::imagefiles::LoadImage((out / "original.png").string());
  EXPECT_EQ(original.value->width, 320);

  // demo.mov: five pictures held ten frames each, four transitions of seven.
  EXPECT_NE(page.str().find("href=\"demo.mov\""), std::string::npos);
  if (std::system("ffprobe -version > /dev/null 2>&1") == 0) {
    const std::string movie = (out / "demo.mov").string();
    // -count_frames makes ffprobe decode the stream and count, so the 78 frames (5 * 10 + 4 * 7)
    // were really read.
    const std::string probed = Output(
        "ffprobe -v error -count_frames -select_streams v:0 "
        "-show_entries stream=codec_name,width,height,r_frame_rate,"
        "nb_read_frames -of default=nw=1 '" +
        movie + "'");
    EXPECT_EQ(probed,
              "codec_name=png\nwidth=320\nheight=240\nr_frame_rate=15/1\nnb_read_frames=78\n");
    EXPECT_EQ(std::system(("ffmpeg -v error -xerror -i '" + movie + "' -f null -").c_str()), 0);
  }
  // A failed ASSERT returns before this point and so leaves the pictures and the log for
  // inspection.
  fs::remove_all(out);
  fs::remove(out.string() + ".log");
}

}  // namespace
