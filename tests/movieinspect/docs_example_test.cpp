// The example script of the docs, run by zelk on an ffmpeg movie, agrees
// with what ffprobe says of the same file.
#include "movie_inspect_test.h"

namespace zelktest {
namespace {

TEST(DocsExample, SummaryAgreesWithFfprobe) {
  if (Peers() == nullptr) GTEST_SKIP() << "ffmpeg and ffprobe are needed for the test movies";
  auto summary = zelkqt::test::Run({ZELK_BINARY, "--check", "--quicktime", ZELK_QUICKTIME_DIR,
                                    "--plugin", PluginPath("movieinspect"), "run",
                                    ZELK_DOCS_DIR "/movie_summary.zk", Peers()->both});
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(summary.output,
            "movie: time scale 600, 1200 units, 2 s, 2 track(s)\n"
            "track 1: vide png , 2 s, 160 x 120\n"
            "track 2: soun twos, 2 s\n");
  auto probe = zelkqt::test::Run({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_type,codec_tag_string,width,height,duration", "-of",
                                  "csv=p=0", Peers()->both});
  EXPECT_EQ(probe.output, "video,png ,160,120,2.000000\naudio,twos,2.000000\n");
}

}  // namespace
}  // namespace zelktest
