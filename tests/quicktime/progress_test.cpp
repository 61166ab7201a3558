// The default progress dialog of long movie operations, as reports to the
// sink a host installs.
#include <string>
#include <vector>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

std::vector<std::pair<std::string, int32_t>>& Reports() {
  static std::vector<std::pair<std::string, int32_t>> reports;
  return reports;
}
void Record(const char* operation, int32_t percent) { Reports().emplace_back(operation, percent); }

class ProgressTest : public QuickTimeTest {
 protected:
  void SetUp() override {
    QuickTimeTest::SetUp();
    Reports().clear();
    SetSink(&Record);
  }
  void TearDown() override {
    SetSink(nullptr);
    QuickTimeTest::TearDown();
  }
  void SetSink(ZelkQTProgressSink sink) {
    auto set = Control<ZelkQTSetProgressSinkProc>(qt.module(), kSetProgressSinkExport);
    ASSERT_NE(set, nullptr);
    set(sink);
  }
  // The percents reported for `operation`, in order.
  static std::vector<int32_t> PercentsOf(const std::string& operation) {
    std::vector<int32_t> percents;
    for (const auto& [name, percent] : Reports())
      if (name == operation) percents.push_back(percent);
    return percents;
  }
};

TEST_F(ProgressTest, DefaultDialogReportsRisingPercentsToTheEnd) {
  Movie movie = NewMovie(qt, newMovieActive);
  AddRawVideoTrack(qt, movie, 64, 48, 30, 20, 600);
  SetMovieProgressProc(qt, movie, -1, 0);
  FSSpec fileLocation = FileLocation(qt, dir / "flat.mov");
  Movie flat = FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                                0, 0x90000000u);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(InsertMovieSegment(qt, flat, movie, 0, 300, 0), noErr);
  ASSERT_EQ(ScaleMovieSegment(qt, movie, 0, 300, 600), noErr);
  for (const char* operation : {"FlattenMovieData", "InsertMovieSegment", "ScaleMovieSegment"}) {
    const std::vector<int32_t> percents = PercentsOf(operation);
    ASSERT_GE(percents.size(), 2u) << operation;
    EXPECT_EQ(percents.front(), 0) << operation;
    EXPECT_EQ(percents.back(), 100) << operation;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << operation;
  }
  EXPECT_GT(PercentsOf("FlattenMovieData").size(), 2u) << "steps between, as the bytes go out";
  DisposeMovie(qt, flat);
  DisposeMovie(qt, movie);
}

TEST_F(ProgressTest, OnlyMoviesShowingTheDefaultDialogReportAndFailuresNeverFinish) {
  Movie movie = NewMovie(qt, newMovieActive);
  AddRawVideoTrack(qt, movie, 8, 6, 3, 100, 600);
  struct Row {
    int32_t proc;
    bool reported;
  };
  for (const Row& row : {Row{0, false}, Row{-1, true}, Row{0, false}}) {
    Reports().clear();
    SetMovieProgressProc(qt, movie, row.proc, 0);
    EXPECT_EQ(ScaleMovieSegment(qt, movie, 0, 300, 300), noErr);
    EXPECT_EQ(!Reports().empty(), row.reported) << "procedure " << row.proc;
  }
  SetMovieProgressProc(qt, movie, -1, 0);
  Reports().clear();
  FSSpec fileLocation = FileLocation(qt, dir / "flat.mov");
  Control<ZelkQTFailMovieFileWritesProc>(qt.module(), kFailMovieFileWritesExport)(1, dskFulErr);
  EXPECT_EQ(FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"), 0,
                             0x90000000u),
            nullptr);
  EXPECT_EQ(PercentsOf("FlattenMovieData").back(), 99) << "a full disk: never finished";
  DisposeMovie(qt, movie);
}

}  // namespace
}  // namespace zelkqt::test
