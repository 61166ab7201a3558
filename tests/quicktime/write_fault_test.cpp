// The stand-in's write faults: a movie file write that fails (a full disk)
// reports its status and leaves the file it would have replaced as it was.
#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

class WriteFaultTest : public QuickTimeTest {
 protected:
  void FailWrites(int count, OSErr status) {
    auto fail = Control<ZelkQTFailMovieFileWritesProc>(qt.module(), kFailMovieFileWritesExport);
    ASSERT_NE(fail, nullptr);
    fail(count, status);
  }
  void TearDown() override {
    FailWrites(0, noErr);
    QuickTimeTest::TearDown();
  }
};

TEST_F(WriteFaultTest, FailedWritesKeepTheOldFileAndLaterWritesSucceed) {
  const std::string path = dir / "movie.mov";
  FSSpec fileLocation = FileLocation(qt, path);
  int16_t fileRef = 0;
  Movie movie = nullptr;
  ASSERT_EQ(CreateMovieFile(qt, &fileLocation, FourCC("TVOD"), 0, 0x90000001u, &fileRef, &movie),
            noErr);
  AddRawVideoTrack(qt, movie, 8, 6, 3, 100, 600);
  int16_t resourceId = movieInDataForkResID;
  ASSERT_EQ(AddMovieResource(qt, movie, fileRef, &resourceId, nullptr), noErr);
  // New samples go into the file as they are added; its movie atom only with a write.
  AddRawVideoTrack(qt, movie, 8, 6, 2, 100, 600);
  const std::vector<uint8_t> saved = ReadFileBytes(path);

  struct Row {
    const char* step;
    OSErr status;
  };
  FailWrites(2, dskFulErr);
  for (const Row& row :
       {Row{"update", dskFulErr}, Row{"flatten", dskFulErr}, Row{"update", noErr}}) {
    SCOPED_TRACE(row.step);
    if (std::string(row.step) == "update") {
      EXPECT_EQ(UpdateMovieResource(qt, movie, fileRef, movieInDataForkResID, nullptr), row.status);
      if (row.status != noErr) {
        EXPECT_EQ(ReadFileBytes(path), saved);
      }
    } else {
      FSSpec flatLocation = FileLocation(qt, dir / "flat.mov");
      EXPECT_EQ(FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &flatLocation,
                                 FourCC("TVOD"), 0, 0x90000000u),
                nullptr);
      EXPECT_EQ(GetMoviesError(qt), row.status);
      EXPECT_TRUE(ReadFileBytes(dir / "flat.mov").empty()) << "no file is left behind";
    }
  }
  EXPECT_NE(ReadFileBytes(path), saved) << "the third write went through";
  DisposeMovie(qt, movie);
  EXPECT_EQ(CloseMovieFile(qt, fileRef), noErr);
}

}  // namespace
}  // namespace zelkqt::test
