// The images family: offscreen worlds and the current port, filling, a
// movie's frame drawn into a world, pictures of a movie at a time.
#include <windows.h>

#include <cstring>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

using ImagesTest = QuickTimeTest;

// A rectangle runs top, left, bottom, right, so the height goes in before the width: a world 4
// wide and 3 high has bounds {0, 0, 3, 4}. The caller disposes of the world. A failed creation is
// reported but doesn't stop the test.
GWorldPtr World(QT& qt, int16_t width, int16_t height, int16_t depth = 32) {
  GWorldPtr world = nullptr;
  const QDRect bounds{0, 0, height, width};
  EXPECT_EQ(NewGWorld(qt, &world, depth, &bounds, nullptr, nullptr, 0), noErr);
  return world;
}

// Pixel (x, y) of a 32-bit world as 0xAARRGGBB.
uint32_t Pixel(QT& qt, GWorldPtr world, int x, int y) {
  PixMapHandle pixels = GetGWorldPixMap(qt, world);
  // The handle is followed twice, to the master pointer and then to the record. Rows are stepped
  // by rowBytes rather than by the width: with rows of 16 bytes, pixel (3, 2) starts at 2 * 16 + 3
  // * 4 = 44.
  const uint8_t* p =
      reinterpret_cast<const uint8_t*>((*pixels)->baseAddr) + y * (*pixels)->rowBytes + x * 4;
  // Alpha comes first in memory. Putting the value together byte by byte gives the same number
  // whatever the byte order of the host.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST_F(ImagesTest, WorldsAreRefusedOutsideTheirLimits) {
  const struct {
    int16_t depth;
    QDRect bounds;
    OSErr status;
  } cases[] = {
      {8, {0, 0, 10, 10}, paramErr},        // 16, 24 and 32 bits only
      {32, {0, 0, 0, 10}, memFullErr},      // empty
      {32, {5, 0, 2, 10}, memFullErr},      // upside down
      {32, {0, 0, 10000, 10}, memFullErr},  // beyond the largest side
  };
  for (const auto& c : cases) {
    // A non-null start value shows that a refused call also clears the caller's pointer.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    EXPECT_EQ(NewGWorld(qt, &world, c.depth, &c.bounds, nullptr, nullptr, 0), c.status);
    EXPECT_EQ(world, nullptr);
  }
  // These bounds are 10 by 10 and 32 bits is an accepted depth, so the missing result pointer is
  // the one reason for the error.
  EXPECT_EQ(NewGWorld(qt, nullptr, 32, &cases[0].bounds, nullptr, nullptr, 0), paramErr);
}

TEST_F(ImagesTest, FillsPaintTheCurrentPortOnly) {
  GWorldPtr world = World(qt, 4, 3);
  PixMapHandle pixels = GetGWorldPixMap(qt, world);
  // Four pixels of four bytes each.
  EXPECT_EQ((*pixels)->rowBytes, 16);
  EXPECT_EQ((*pixels)->pixelSize, 32);
  EXPECT_TRUE(LockPixels(qt, pixels));
  const Pattern solid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(qt, &red);
  // Bottom and right are exclusive: this covers rows 1 and 2 and columns 1 to 9, of which a world
  // 4 wide keeps columns 1 to 3.
  const QDRect rect{1, 1, 3, 10};  // clipped to the world
  FillRect(qt, &rect, &solid);
  EXPECT_EQ(Pixel(qt, world, 1, 1), 0u) << "the screen is the port: nothing drawn here";

  SetGWorld(qt, world, nullptr);
  CGrafPtr port = nullptr;
  // Starts non-null so that the null device checked below must come from the call.
  GDHandle device = reinterpret_cast<GDHandle>(1);
  GetGWorld(qt, &port, &device);
  EXPECT_EQ(port, world);
  EXPECT_EQ(device, nullptr);
  FillRect(qt, &rect, &solid);
  // A new world starts as all zeros, alpha included, so 0 marks a pixel that no fill has reached.
  // Pixels (1, 1) and (3, 2) are the opposite corners of the clipped rectangle, and the fill makes
  // them opaque.
  EXPECT_EQ(Pixel(qt, world, 0, 0), 0u);
  EXPECT_EQ(Pixel(qt, world, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(qt, world, 3, 2), 0xFFFF0000u);
  UnlockPixels(qt, pixels);

  DisposeGWorld(qt, world);
  GetGWorld(qt, &port, &device);
  EXPECT_EQ(port, nullptr) << "a disposed current world leaves the screen current";
  // The pointer is stale by now. It has to be recognised as no longer a world and refused, with
  // the error left for GetMoviesError.
  SetGWorld(qt, world, nullptr);
  EXPECT_EQ(GetMoviesError(qt), paramErr);
}

TEST_F(ImagesTest, OneBitWorldsKeepDarkPixelsBlack) {
  GWorldPtr world = World(qt, 20, 2);
  SetGWorld(qt, world, nullptr);
  const Pattern solid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  // The dark colour is a grey, not black, so the change to one bit has to decide which of the two
  // values is nearer.
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, dark{0x3000, 0x3000, 0x3000};
  RGBForeColor(qt, &white);
  // `part` is row 1, columns 3 to 11; its right edge, 12, is exclusive.
  const QDRect all{0, 0, 2, 20}, part{1, 3, 2, 12};
  FillRect(qt, &all, &solid);
  RGBForeColor(qt, &dark);
  FillRect(qt, &part, &solid);
  const QDRect bounds{0, 0, 2, 20};
  EXPECT_EQ(UpdateGWorld(qt, &world, 1, &bounds, nullptr, nullptr, 0), paramErr)
      << "without clipPix the depth stays";
  // Success is reported as reallocPix, not noErr, because the pixels have been allocated anew. The
  // pix map is therefore fetched after this call, and the world is passed by address.
  EXPECT_EQ(UpdateGWorld(qt, &world, 1, &bounds, nullptr, nullptr, clipPix), reallocPix);
  PixMapHandle pixels = GetGWorldPixMap(qt, world);
  EXPECT_EQ((*pixels)->pixelSize, 1);
  // 20 pixels need 20 bits, which take two 16-bit words, or 4 bytes.
  EXPECT_EQ((*pixels)->rowBytes, 4);  // whole 16-bit words
  const uint8_t* row = reinterpret_cast<const uint8_t*>((*pixels)->baseAddr);
  // White is stored as bit 0 and black as bit 1.
  EXPECT_EQ(row[0], 0);
  // With 4 bytes to a row, byte 4 opens the second row. The leftmost pixel is the highest bit, so
  // pixels 3 to 7 are the low five bits of this byte and pixels 8 to 11 the high four of the next.
  EXPECT_EQ(row[4], 0x1F);  // pixels 3 to 11 of the second row
  EXPECT_EQ(row[5], 0xF0);
  SetGWorld(qt, nullptr, nullptr);
  DisposeGWorld(qt, world);
}

// A movie of 4 x 2 raw frames, frame i all bytes i, each 100 units of 600.
Movie FramesMovie(QT& qt) {
  Movie m = NewMovie(qt, newMovieActive);
  // The three frames fill times 0 to 299, so a time t shows frame t / 100. The caller disposes of
  // the movie.
  AddRawVideoTrack(qt, m, 4, 2, 3, 100, 600);
  return m;
}

// Turns a picture into a plain vector and frees the global memory in between; the picture still
// belongs to the caller. A failed conversion leaves `memory` null and gives an empty vector.
std::vector<uint8_t> DibOf(QT& qt, PicHandle picture) {
  void* memory = nullptr;
  EXPECT_EQ(PictureToPackedDib(qt, picture, &memory), noErr);
  if (memory == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
  // The length is that of the whole memory block, so the caller's size check also covers what was
  // allocated. The copy has to be made before the block is unlocked.
  std::vector<uint8_t> dib(bytes, bytes + GlobalSize(memory));
  GlobalUnlock(memory);
  GlobalFree(memory);
  return dib;
}

TEST_F(ImagesTest, PicturesOfAMovieAtATimeBecomePackedBitmaps) {
  Movie m = FramesMovie(qt);
  for (int frame = 0; frame < 3; ++frame) {
    // Asks for the middle of each frame, at 50, 150 and 250, away from the frame boundaries.
    PicHandle picture = GetMoviePict(qt, m, frame * 100 + 50);
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> dib = DibOf(qt, picture);
    // A 40-byte header, no colour table, then 4 x 2 pixels of 4 bytes: 72 in all.
    ASSERT_EQ(dib.size(), 40u + 4 * 2 * 4);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 4);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 32);
    // Pixels are blue, green, red, alpha. All the colour bytes of a frame are equal, so the order
    // of the rows doesn't matter here.
    for (size_t i = 40; i < dib.size(); i += 4) {
      EXPECT_EQ(dib[i], frame);
      EXPECT_EQ(dib[i + 3], 0xFF);
    }
    KillPicture(qt, picture);
  }
  // Time 250 lies in the last frame, whose bytes are 2; byte 40 is the first one after the header.
  SetMoviePosterTime(qt, m, 250);
  PicHandle poster = GetMoviePosterPict(qt, m);
  EXPECT_EQ(DibOf(qt, poster)[40], 2);
  KillPicture(qt, poster);

  // The movie covers 0 to 300, so -1 and 301 lie just outside it at either end.
  EXPECT_EQ(GetMoviePict(qt, m, -1), nullptr);
  EXPECT_EQ(GetMoviesError(qt), invalidTime);
  EXPECT_EQ(GetMoviePict(qt, m, 301), nullptr);
  void* memory = reinterpret_cast<void*>(1);
  EXPECT_EQ(PictureToPackedDib(qt, nullptr, &memory), nilHandleErr);
  EXPECT_EQ(memory, nullptr);
  // A live handle, but with 3 bytes too small to be a picture. KillPicture refuses it and leaves
  // it alone, so it is still disposed of below.
  Handle notAPicture = NewHandle(qt, 3);
  KillPicture(qt, notAPicture);
  EXPECT_EQ(GetMoviesError(qt), nilHandleErr);
  DisposeHandle(qt, notAPicture);

  // Time 0 is valid in this movie, but sound alone has no area to draw, hence invalidRect and not
  // invalidTime.
  Movie sound = NewMovie(qt, newMovieActive);
  AddPcmSoundTrack(qt, sound, 1, 8000, 800);
  EXPECT_EQ(GetMoviePict(qt, sound, 0), nullptr);
  EXPECT_EQ(GetMoviesError(qt), invalidRect);
  DisposeMovie(qt, sound);
  DisposeMovie(qt, m);
}

TEST_F(ImagesTest, AMovieDrawsItsCurrentFrameIntoItsWorldOnTask) {
  Movie m = FramesMovie(qt);
  GWorldPtr world = World(qt, 8, 4);
  SetMovieGWorld(qt, m, world, nullptr);
  CGrafPtr attached = nullptr;
  GDHandle device = nullptr;
  GetMovieGWorld(qt, m, &attached, &device);
  EXPECT_EQ(attached, world);
  // Time 150 is in frame 1, whose bytes are all 1; that is the 0x010101 looked for below.
  SetMovieTimeValue(qt, m, 150);
  // Columns 2 to 5 and rows 1 and 2: as large as the frame, so nothing is scaled.
  const QDRect box{1, 2, 3, 6};
  SetMovieBox(qt, m, &box);
  // Updating marks the movie for drawing; the pixels change in MoviesTask.
  EXPECT_EQ(UpdateMovie(qt, m), noErr);
  EXPECT_EQ(Pixel(qt, world, 2, 1), 0u) << "nothing is drawn before the task";
  MoviesTask(qt, m, 0);
  EXPECT_EQ(Pixel(qt, world, 2, 1), 0xFF010101u);
  EXPECT_EQ(Pixel(qt, world, 5, 2), 0xFF010101u);
  EXPECT_EQ(Pixel(qt, world, 1, 1), 0u) << "outside the box";
  EXPECT_EQ(Pixel(qt, world, 6, 1), 0u);

  // An address that is no world is refused with paramErr.
  SetMovieGWorld(qt, m, reinterpret_cast<CGrafPtr>(12345), nullptr);
  EXPECT_EQ(GetMoviesError(qt), paramErr);
  DisposeGWorld(qt, world);
  GetMovieGWorld(qt, m, &attached, &device);
  EXPECT_EQ(attached, nullptr) << "a disposed world is no movie's any more";
  // Runs the task once more with the world gone, when the movie has nowhere to draw.
  MoviesTask(qt, m, 0);
  DisposeMovie(qt, m);
}

// A packed bitmap in new global memory: `depth` bits, bottom-up, each pixel
// `colour(x, y)` as 0xRRGGBB (at 8 bits, index x of a grey ramp).
template <class Colour>
HGLOBAL PackedDib(int width, int height, int depth, Colour colour) {
  const int palette = depth == 8 ? 256 : 0;
  // Rows are padded to whole 32-bit words: two pixels of 24 bits make 48 bits, which take 8 bytes.
  const size_t rowBytes = (size_t(width) * depth + 31) / 32 * 4;
  // The caller owns the block and frees it. Being moveable, it has no usable address until it is
  // locked.
  HGLOBAL memory =
      GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + palette * 4 + rowBytes * height);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
  // The fields left at zero matter too: they mean uncompressed pixels and, at 8 bits, a full table
  // of 256 colours.
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = WORD(depth);
  std::memcpy(bytes, &info, sizeof info);
  uint8_t* table = bytes + sizeof info;
  for (int i = 0; i < palette; ++i) table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = uint8_t(i);
  uint8_t* pixels = table + palette * 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row 0 is the top of the picture but is stored last, at (height - 1) * rowBytes.
      uint8_t* p = pixels + (height - 1 - y) * rowBytes + x * (depth / 8);
      const uint32_t c = colour(x, y);
      if (depth == 8) {
        p[0] = uint8_t(x);
      } else if (depth == 16) {
        // Keeps the top five bits of each colour, red highest: 0xFF0000 becomes 0x7C00, stored low
        // byte first as 00 7C.
        const uint16_t v = uint16_t((c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31));
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
      } else {
        p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
      }
    }
  GlobalUnlock(memory);
  return memory;
}

TEST_F(ImagesTest, PicturesFromPackedBitmapsDrawScaledIntoWorldsOfEachDepth) {
  // Two columns: red on the left, blue on the right; drawn doubled into
  // a world after it is erased, so that the rest stays white.
  auto columns = [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; };
  for (int depth : {16, 24, 32}) {
    SCOPED_TRACE(depth);
    HGLOBAL dib = PackedDib(2, 1, depth, columns);
    PicHandle picture = nullptr;
    ASSERT_EQ(PackedDibToPicture(qt, dib, &picture), noErr);
    // The bitmap goes before the picture is drawn, so the picture must hold its own copy of the
    // pixels.
    GlobalFree(dib);
    const auto* header = reinterpret_cast<const PictureHeader*>(*picture);
    EXPECT_EQ(header->width, 2);
    EXPECT_EQ(header->height, 1);
    GWorldPtr world = World(qt, 6, 2, int16_t(depth));
    PixMapHandle pixels = GetGWorldPixMap(qt, world);
    EXPECT_EQ((*pixels)->pixelSize, depth);
    // At 24 bits six pixels take 18 bytes, which are padded to 20.
    EXPECT_EQ((*pixels)->rowBytes % 4, 0) << "rows of whole words";
    SetGWorld(qt, world, nullptr);
    // The 2 x 1 picture fills 4 x 2 pixels: columns 0 and 1 turn red, 2 and 3 blue, and 4 and 5
    // keep the erased white.
    const QDRect all{0, 0, 2, 6}, left{0, 0, 2, 4};
    EraseRect(qt, &all);
    DrawPicture(qt, picture, &left);
    SetGWorld(qt, nullptr, nullptr);
    // Read back as a 32-bit world sees it: copy the world into one.
    GWorldPtr wide = World(qt, 6, 2);
    // Both pix maps are passed in, so this works although the screen is the current port again.
    // The copy also makes the pixels opaque, even from depths without alpha.
    CopyBits(qt, pixels, GetGWorldPixMap(qt, wide), nullptr, &all, 0, nullptr);
    for (int y : {0, 1}) {
      EXPECT_EQ(Pixel(qt, wide, 0, y), 0xFFFF0000u);
      EXPECT_EQ(Pixel(qt, wide, 1, y), 0xFFFF0000u);
      EXPECT_EQ(Pixel(qt, wide, 3, y), 0xFF0000FFu);
      EXPECT_EQ(Pixel(qt, wide, 5, y), 0xFFFFFFFFu) << "erased";
    }
    DisposeGWorld(qt, wide);
    DisposeGWorld(qt, world);
    KillPicture(qt, picture);
  }
}

TEST_F(ImagesTest, PackedBitmapsOfOtherFormsAreReadOrRefused) {
  HGLOBAL grey = PackedDib(4, 2, 8, [](int, int) { return 0u; });
  PicHandle picture = nullptr;
  ASSERT_EQ(PackedDibToPicture(qt, grey, &picture), noErr);
  // The pixels follow the picture's header directly, four bytes each, so index 3 * 4 is the blue
  // of pixel 3. Both rows are alike, so it doesn't matter which one comes first.
  const auto* bgra = reinterpret_cast<const uint8_t*>(*picture) + sizeof(PictureHeader);
  EXPECT_EQ(bgra[3 * 4], 3) << "entry 3 of the grey ramp";
  KillPicture(qt, picture);
  // Truncated: the header promises more rows than the memory holds.
  auto* bytes = static_cast<BITMAPINFOHEADER*>(GlobalLock(grey));
  // 4000 rows of 4 bytes would need 16000 bytes where the block has room for two rows.
  bytes->biHeight = 4000;
  GlobalUnlock(grey);
  picture = reinterpret_cast<PicHandle>(1);
  EXPECT_EQ(PackedDibToPicture(qt, grey, &picture), paramErr);
  EXPECT_EQ(picture, nullptr);
  GlobalFree(grey);
  EXPECT_EQ(PackedDibToPicture(qt, nullptr, &picture), paramErr);
}

}  // namespace
}  // namespace zelkqt::test
