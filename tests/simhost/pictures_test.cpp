// Host pictures: storage forms, description locks, newPicture's promises,
// pictures built from packed bitmaps, and picture files.
#include <filesystem>

#include "host_routine.h"
#include "peak_memory.h"
#include "picture_test.h"
#include "zelk/host_routines.h"
#include "zelk/imagefiles.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using zelk::PictureDescription;

class Pictures : public HostTest {
 protected:
  void SetUp() override { StartHost(); }
};

// At 32 bits a row of 3 pixels is 12 bytes and needs no padding, so 2 rows make 24. At 24 bits a
// row is 9 bytes, rounded up to 12, which makes 24 again.
TEST_F(Pictures, NewPictureIsBottomUpPackedWithAKnownFourthByte) {
  auto newPicture = Resolved<zelk::abi::NewPicture>();
  ObjectRef p = ObjectRef::Adopt(newPicture(3, 2, 32));
  auto view = PictureView::Of(host(), p.get());
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->topDown());
  EXPECT_EQ(view->header().biSizeImage, 24u);
  // The colour bytes start at 0 and the fourth byte at 0xA5. Since that is neither 0 nor 255, a
  // test can tell whether a routine wrote the byte or left it alone.
  EXPECT_EQ(view->Pixel(2, 1), 0xA5000000u);

  ObjectRef narrow = ObjectRef::Adopt(newPicture(3, 2, 24));
  EXPECT_EQ(PictureView::Of(host(), narrow.get())->header().biSizeImage, 24u)
      << "rows padded to 12";
}

TEST_F(Pictures, NewPictureRefusesWhatItCannotHold) {
  auto newPicture = Resolved<zelk::abi::NewPicture>();
  // In the last three rows the true size passes 32 bits: 1073741825 x 4 is 2^32 + 4 and would wrap
  // to 4, 1431655766 x 3 is 2^32 + 2 and would wrap to 2, and 2147483647 x 2, padded to a multiple
  // of 4, is 2^32 and would wrap to 0. Each would then look like a small picture.
  const int32_t sizes[][3] = {{0, 5, 32},
                              {5, -1, 32},
                              {5, 5, 7},
                              {65536, 65536, 32},
                              {0x7fffffff, 2, 32},
                              // Rows of 4 GiB and more, whose byte counts wrap round in 32 bits.
                              {1073741825, 1, 32},
                              {1431655766, 1, 24},
                              {2147483647, 1, 16}};
  for (const auto& s : sizes) {
    EXPECT_EQ(newPicture(s[0], s[1], s[2]), nullptr) << s[0] << "x" << s[1] << "x" << s[2];
    EXPECT_FALSE(MakePicture(host(), {s[0], s[1], s[2]}));
  }
  // The failure is used up by one call: the next newPicture answers null for a size it could hold,
  // and the one after it succeeds.
  zelk::simhost::FailNextNewPictures(host(), 1);
  EXPECT_EQ(newPicture(2, 2, 32), nullptr);
  ObjectRef ok = ObjectRef::Adopt(newPicture(2, 2, 32));
  EXPECT_TRUE(ok);
}

TEST_F(Pictures, DescriptionsFollowTheStorage) {
  auto lock = Resolved<zelk::abi::LockPictureDescription>();
  auto lockAs = Resolved<zelk::abi::LockPictureDescriptionAs>();
  auto unlock = Resolved<zelk::abi::UnlockPictureDescription>();
  ObjectRef packed = MakePicture(host(), {4, 3, 24});
  ObjectRef section = MakePicture(host(), {4, 3, 32, true, PixelStorage::kDibSection});
  ObjectRef unreachable = MakePicture(host(), {4, 3, 32, false, PixelStorage::kUnreachable});

  PictureDescription d{};
  // Type 7 asks for a DIB section, which a packed picture cannot give. A refused request takes no
  // lock, so none is undone here, and the count of 1 checked below comes from the plain lock
  // alone.
  EXPECT_FALSE(lockAs(packed.get(), &d, 7));
  lock(packed.get(), &d);
  EXPECT_EQ(d.type, 5u);
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), packed.get()), 1);
  unlock(packed.get());

  ASSERT_TRUE(lockAs(section.get(), &d, 7));
  EXPECT_EQ(d.type, 7u);
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section handle; for another bitmap it
  // returns the smaller size of a BITMAP. The returned size therefore proves what kind of handle
  // this is.
  EXPECT_EQ(GetObjectA(d.handle, sizeof ds, &ds), int(sizeof ds));
  // A negative height is how a bitmap header says that its rows run top-down.
  EXPECT_EQ(ds.dsBmih.biHeight, -3);
  unlock(section.get());
  // After this switch the same section picture refuses the request it has just granted, so a
  // caller's fallback can be tested.
  zelk::simhost::SetAnswersDibSectionLock(host(), section.get(), false);
  EXPECT_FALSE(lockAs(section.get(), &d, 7));

  // Locking a picture without reachable pixels still works but yields type 0 and a null handle, so
  // a caller has to look at the type before using the handle. The lock is paired with an unlock
  // like any other.
  lock(unreachable.get(), &d);
  EXPECT_EQ(d.type, 0u);
  EXPECT_EQ(d.handle, nullptr);
  unlock(unreachable.get());
}

TEST_F(Pictures, AuditReportsALockLeftBehind) {
  ObjectRef p = MakePicture(host(), {2, 2, 32});
  PictureDescription d{};
  Resolved<zelk::abi::LockPictureDescription>()(p.get(), &d);
  // Adds a third thing left behind, next to the reference and the description lock. The audit
  // lists them in that order, and the comparison is exact.
  void* pixels = GlobalLock(d.handle);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(host().Audit(), (std::vector<std::string>{"leaked: Picture #1 with 1 reference(s)",
                                                      "Picture #1 left with 1 description lock(s)",
                                                      "1 global memory handle(s) left locked"}));
  // Undone in reverse: the memory belongs to the description and the description to the picture,
  // so the picture's reference goes last.
  GlobalUnlock(d.handle);
  Resolved<zelk::abi::UnlockPictureDescription>()(p.get());
  p.Reset();
  EXPECT_TRUE(host().Audit().empty());
}

TEST_F(Pictures, BuildsPicturesFromPackedBitmapsInBothForms) {
  ObjectRef source = FilledPicture(host(), {3, 2, 24, true},
                                   [](int32_t x, int32_t y) { return Bgr(x * 10, y * 20, 7); });
  PictureDescription d{};
  Resolved<zelk::abi::LockPictureDescription>()(source.get(), &d);
  void* dib = GlobalLock(d.handle);
  auto build = Resolved<zelk::abi::BuildPictureFromDib>();
  // The second argument tells what the first one is: 0 for the address of a packed bitmap, 1 for a
  // global memory handle.
  ObjectRef fromAddress = ObjectRef::Adopt(build(dib, 0));
  GlobalUnlock(d.handle);
  // The test's own GlobalLock is dropped by now, but the description stays locked until both
  // copies are made, since d.handle comes from it.
  ObjectRef fromHandle = ObjectRef::Adopt(build(d.handle, 1));
  Resolved<zelk::abi::UnlockPictureDescription>()(source.get());
  for (const ObjectRef* copy : {&fromAddress, &fromHandle}) {
    auto view = PictureView::Of(host(), copy->get());
    ASSERT_TRUE(view);
    // The row order of the source must carry over. A build that lost it would show the picture
    // upside down.
    EXPECT_TRUE(view->topDown());
    EXPECT_EQ(view->Pixel(2, 1), Bgr(20, 20, 7));
  }
  EXPECT_EQ(build(nullptr, 0), nullptr);
  EXPECT_EQ(build(d.handle, 5), nullptr);
  BITMAPINFOHEADER bad{};
  bad.biSize = 40;
  // A negative height is legal and means top-down rows; a negative width has no meaning and is
  // refused.
  bad.biWidth = -3;
  bad.biHeight = 2;
  bad.biBitCount = 24;
  EXPECT_EQ(build(&bad, 0), nullptr);
}

TEST_F(Pictures, RefusesAPackedBitmapWhoseHeaderSizeWrapsTheOffsetRound) {
  // A 2 x 2 24-bit bitmap whose header claims 0xFFFFFFF0 bytes: header size
  // plus pixel bytes is 0 in 32 bits, which looks like room to spare.
  HGLOBAL memory = GlobalAlloc(GHND, 64);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
  *header = {};
  // A row of 2 pixels is 6 bytes, padded to 8, so the pixels take 16. 0xFFFFFFF0 + 16 is 2^32,
  // which a 32-bit sum would compare with the 64-byte block as 0.
  header->biSize = 0xFFFFFFF0u;
  header->biWidth = 2;
  header->biHeight = 2;
  header->biBitCount = 24;
  GlobalUnlock(memory);
  EXPECT_EQ(Resolved<zelk::abi::BuildPictureFromDib>()(memory, 1), nullptr);
  // The refused build leaves the block with the test, which has to free it.
  GlobalFree(memory);
}

TEST_F(Pictures, FilesRoundTripThroughEveryDepth) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "zelk-pictures-test.png").string();
  for (int32_t depth : {1, 8, 16, 24, 32}) {
    // Only depth 24 is stored top-down here, so saving is tried with both row orders.
    ObjectRef p = FilledPicture(host(), {5, 4, depth, depth == 24},
                                [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    std::string error;
    ASSERT_TRUE(zelk::simhost::SavePictureFile(host(), p.get(), path, &error)) << error;
    ObjectRef loaded = zelk::simhost::LoadPictureFile(host(), path, &error);
    ASSERT_TRUE(loaded) << error;
    auto in = PictureView::Of(host(), p.get());
    auto out = PictureView::Of(host(), loaded.get());
    EXPECT_EQ(out->depth(), 32);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        // Rows are compared as seen on the screen, because either picture may be bottom-up: with 4
        // rows, screen row y is then stored row 3 - y.
        const int32_t inRow = in->topDown() ? y : 3 - y, outRow = out->topDown() ? y : 3 - y;
        // Pixel gives a table index at 1 and 8 bits and a packed colour at the other depths, so
        // the raw values cannot be compared. Zero against nonzero is what they share.
        const uint32_t expected = in->Pixel(x, inRow) != 0 ? 0xFFFFFFu : 0u;
        EXPECT_EQ(out->Pixel(x, outRow) & 0xFFFFFF, expected) << depth << " at " << x << "," << y;
      }
  }
  std::filesystem::remove(path);
  std::string error;
  EXPECT_FALSE(zelk::simhost::LoadPictureFile(host(), "/nonexistent.png", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Pictures, FileFailuresNameTheirRealCause) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "zelk-pictures-cause-test.png").string();
  std::string error;
  ObjectRef small = MakePicture(host(), {3, 2, 32});
  ASSERT_TRUE(zelk::simhost::SavePictureFile(host(), small.get(), path, &error)) << error;
  // Set after the save, so the one failure falls on the load. The message gives 3x2, which shows
  // that the image's size was already known when memory ran out.
  zelkwin32::FailNextGlobalAllocs(1);
  EXPECT_FALSE(zelk::simhost::LoadPictureFile(host(), path, &error));
  EXPECT_EQ(error, path + ": not enough memory for a 3x2 picture");
  std::filesystem::remove(path);

  // 32768 x 32768 at 1 bit is 128 MiB, but 4 GiB at the 32 bits a file is
  // saved from: a byte count that wraps round to 0 in 32 bits.
  ObjectRef huge = MakePicture(host(), {32768, 32768, 1});
  ASSERT_TRUE(huge);
  EXPECT_FALSE(zelk::simhost::SavePictureFile(host(), huge.get(), path, &error));
  // The limit is 2^28 pixels and this picture has 2^30, four times as many.
  EXPECT_EQ(error, path + ": too large to save (32768x32768 pixels, at most 268435456)");
  // The first file was removed above, so one found here would come from the refused save.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Pictures, ALoadedPictureIsHeldOnceWhileItIsDecoded) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "zelk-pictures-once-test.png").string();
  {
    // The scope frees these 64 MiB before PeakMemory starts, so that they do not count towards the
    // load.
    zelk::imagefiles::Image image;
    image.width = image.height = 4096;  // 64 MiB of pixels, a small file
    image.pixels.assign(size_t(4096) * 4096 * 4, 0xFF);
    ASSERT_TRUE(zelk::imagefiles::SaveImage(path, image));
  }
  PeakMemory peak;
  std::string error;
  ObjectRef loaded = zelk::simhost::LoadPictureFile(host(), path, &error);
  ASSERT_TRUE(loaded) << error;
  // One decoded picture is 4096 x 4096 x 4 bytes, or 64 MiB. The limit lies between that and the
  // 128 MiB of two copies, with room for the decoder's smaller needs.
  EXPECT_LT(peak.GrowthMiB(), 96) << "a decoded copy besides the picture would be 128 MiB";
  // Compares all four bytes, so the file's fourth channel has to come through the load as well.
  EXPECT_EQ(PictureView::Of(host(), loaded.get())->Pixel(4095, 0), 0xFFFFFFFFu);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zelktest
