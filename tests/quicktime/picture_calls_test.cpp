// Pictures from packed bitmaps of every row order and depth, and drawn
// scaled into graphics worlds.
#include <array>
#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using PictureCallsTest = QuickTimeTest;

// B, G, R of pixel (x, y) of the test bitmaps.
std::array<uint8_t, 3> Colour(int x, int y) {
  // The factors give neighbouring pixels different values, so swapped rows, columns or channels
  // show up. The bitmaps here are small enough for all three to fit in a byte.
  return {uint8_t(x * 20), uint8_t(y * 30), uint8_t(200 - x - y)};
}

// Builds a header followed by the rows in movable global memory, which the caller frees. A cut
// leaves that many bytes off the end while the header still claims the full size.
HGLOBAL PackedBitmap(int width, int height, int bits, bool topDown, size_t cut = 0) {
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and take 16.
  const size_t rowBytes = (size_t(width) * bits / 8 + 3) & ~size_t(3);
  const size_t size = sizeof(BITMAPINFOHEADER) + rowBytes * height - cut;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  // A negative height marks rows stored from the top down.
  info.biHeight = topDown ? -height : height;
  info.biPlanes = 1;
  info.biBitCount = WORD(bits);
  info.biCompression = BI_RGB;
  memcpy(bytes, &info, sizeof info);
  // Pixels only where there are three bytes for them.
  for (int y = 0; y < height && cut == 0 && bits >= 24; ++y) {
    // Bottom-up bitmaps store the last row first: with height 3, row 0 goes to position 2.
    uint8_t* row = bytes + sizeof info + size_t(topDown ? y : height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) memcpy(row + x * bits / 8, Colour(x, y).data(), 3);
  }
  GlobalUnlock(memory);
  return memory;
}

TEST_F(PictureCallsTest, PicturesComeFromPackedBitmapsOfEitherRowOrder) {
  const struct {
    int width, height, bits;
    bool topDown;
  } cases[] = {{5, 3, 24, false}, {5, 3, 24, true}, {4, 2, 32, false}, {7, 1, 32, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, top-down " + std::to_string(c.topDown));
    HGLOBAL dib = PackedBitmap(c.width, c.height, c.bits, c.topDown);
    PicHandle picture = nullptr;
    ASSERT_EQ(PackedDibToPicture(qt, dib, &picture), noErr);
    // Freed before the picture is looked at, so the picture must hold its own pixels.
    GlobalFree(dib);
    const auto* header = reinterpret_cast<const PictureHeader*>(*picture);
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    const auto* bgra = reinterpret_cast<const uint8_t*>(*picture) + sizeof(PictureHeader);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Picture rows run from the top down with four bytes a pixel and no padding, whatever the
        // order in the bitmap.
        const uint8_t* p = bgra + (size_t(y) * c.width + x) * 4;
        const std::array<uint8_t, 3> expected = Colour(x, y);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                  std::vector<uint8_t>(expected.begin(), expected.end()));
        // The fourth byte is zero in the 32-bit bitmaps, so the conversion has to set it to opaque
        // itself.
        EXPECT_EQ(p[3], 0xFF);
      }
    KillPicture(qt, picture);
  }
}

TEST_F(PictureCallsTest, BitmapsThatCannotBeReadMakeNoPicture) {
  const struct {
    const char* what;
    HGLOBAL dib;
  } cases[] = {
      {"8 bits", PackedBitmap(4, 4, 8, false)},
      {"rows cut short", PackedBitmap(4, 4, 24, false, 5)},
      {"no pixels", PackedBitmap(0, 4, 24, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Not null, to prove that a failing call resets the output.
    PicHandle picture = reinterpret_cast<PicHandle>(1);
    EXPECT_EQ(PackedDibToPicture(qt, c.dib, &picture), paramErr);
    EXPECT_EQ(picture, nullptr);
    GlobalFree(c.dib);
  }
  EXPECT_EQ(PackedDibToPicture(qt, nullptr, nullptr), paramErr);
}

TEST_F(PictureCallsTest, DrawsPicturesScaledIntoTheCurrentWorld) {
  // A picture of a left and a right half, drawn twice its size.
  std::vector<uint8_t> bytes(sizeof(PictureHeader));
  PictureHeader header{10, 10};
  memcpy(bytes.data(), &header, sizeof header);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      bytes.insert(bytes.end(), {uint8_t(x < 5 ? 250 : 0), 0, uint8_t(x < 5 ? 0 : 250), 0xFF});
  PicHandle picture = HandleOf(qt, bytes);
  GWorldPtr world = nullptr;
  // The order is top, left, bottom, right, so the target is 20 x 20 and the halves meet at x = 15.
  QDRect bounds{0, 0, 30, 30}, target{5, 5, 25, 25};
  ASSERT_EQ(NewGWorld(qt, &world, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(DrawPicture(qt, picture, &target), paramErr) << "the screen is not drawn into";
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // The port in use is put back after drawing, before the world is disposed of.
  GetGWorld(qt, &savedPort, &savedDevice);
  SetGWorld(qt, world, nullptr);
  EXPECT_EQ(DrawPicture(qt, picture, &target), noErr);
  SetGWorld(qt, savedPort, savedDevice);
  PixMapHandle pixels = GetGWorldPixMap(qt, world);
  auto at = [&](int x, int y) {
    // The channel checks below read byte 1 as red and byte 3 as blue. The pointer is valid only
    // until the world is disposed of.
    return reinterpret_cast<const uint8_t*>((*pixels)->baseAddr + y * (*pixels)->rowBytes + x * 4);
  };
  EXPECT_EQ(at(2, 2)[1], 0) << "outside the rectangle stays";
  // The limits leave 5 levels of room for rounding when scaling, and the points lie well away from
  // the seam.
  EXPECT_GE(at(8, 15)[3], 245) << "left half: blue";
  EXPECT_LE(at(8, 15)[1], 5);
  EXPECT_GE(at(21, 15)[1], 245) << "right half: red";
  EXPECT_LE(at(21, 15)[3], 5);
  EXPECT_EQ(at(27, 15)[1], 0);
  DisposeGWorld(qt, world);
  DisposeHandle(qt, picture);
}

}  // namespace
}  // namespace zelkqt::test
