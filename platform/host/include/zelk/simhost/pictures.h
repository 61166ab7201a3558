// Host pictures: Picture objects whose pixels live where a real host keeps
// them, in a packed device-independent bitmap in global memory, in a DIB
// section, or out of the plugins' reach; the picture routines offered to
// plugins; and views that let tests read and write pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

enum class PixelStorage {
  kPackedDib,    // description type 5: a global memory handle holding header + pixels
  kDibSection,   // description type 7: an HBITMAP made by CreateDIBSection
  kUnreachable,  // description type 0: no bitmap a plugin can reach
};

struct PictureShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 32;    // 1, 8, 16, 24 or 32
  bool topDown = false;  // first row in memory is the top row (negative biHeight)
  PixelStorage storage = PixelStorage::kPackedDib;
};

// Description types the host hands out.
inline constexpr uint32_t kPackedDescriptionType = 5;
inline constexpr uint32_t kDescriptionQuickTimePicture = 1;  // handle: a QuickTime picture
inline constexpr uint32_t kDescriptionQuickTimeWorld = 4;    // handle: a QuickTime graphics world

// The fourth byte newPicture writes into every 32-bit pixel, so that tests
// can prove an effect left it alone.
inline constexpr uint8_t kNewPictureFourthByte = 0xA5;

// Largest picture the host makes, in bytes of pixels.
inline constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;

// Row stride of a bitmap: rows padded to whole 32-bit words; 0 for a row
// that no 32-bit stride can hold.
uint32_t DibStride(int32_t width, int32_t depth);

// Whether `shape` is a picture the host makes: positive dimensions, a depth
// it knows and at most kMaxPictureBytes of pixels, every size checked before
// it is narrowed. MakePicture can still fail for want of memory.
bool WithinPictureLimits(const PictureShape& shape);

// Adds the Picture class and the picture routines to `host`; Host does it
// when it starts.
void InstallPictures(Host& host);

// A new picture with zeroed pixels (32-bit: fourth byte 0 as well), or nil
// when `shape` asks for a picture the host cannot make.
ObjectRef MakePicture(Host& host, const PictureShape& shape);

// A picture that takes over a QuickTime picture handle: its description is
// type 1 with that handle, which dies with the picture; its own pixels are
// a copy. Nil (the handle disposed) when QuickTime cannot read it.
ObjectRef MakeQuickTimePicture(Host& host, void* pictureHandle);

// How ZELKLockPictureDescription(picture, d, 7) answers for a DIB-section
// picture: true with a type-7 description (the default), or false.
void SetAnswersDibSectionLock(Host& host, void* picture, bool answers);

// The next `count` calls of newPicture fail (nil).
void FailNextNewPictures(Host& host, int count);

// Description locks outstanding on one picture, and on all of them.
int DescriptionLocks(const Host& host, void* picture);

// Direct access to a picture's pixels for tests and the zelk command.
class PictureView {
 public:
  // A view of `picture`, or nullopt for a nil, dead or non-picture object.
  static std::optional<PictureView> Of(const Host& host, void* picture);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t depth() const { return depth_; }
  bool topDown() const { return topDown_; }
  PixelStorage storage() const { return storage_; }
  uint32_t stride() const { return stride_; }
  // Memory row `row` (0 is first in memory), or null when unreachable.
  uint8_t* MemoryRow(int32_t row) const;
  // The row shown at `y` from the top of the screen.
  uint8_t* ScreenRow(int32_t y) const { return MemoryRow(topDown_ ? y : height_ - 1 - y); }
  const BITMAPINFOHEADER& header() const { return header_; }
  // The colour table at 1 and 8 bits of a packed picture, else null.
  RGBQUAD* palette() const { return palette_; }

  // Blue, green, red, fourth byte of pixel (x, memory row y) at 24/32 bits
  // (fourth byte 0 at 24), the palette index at 1 and 8 bits, 555 expanded at 16.
  uint32_t Pixel(int32_t x, int32_t memoryRow) const;
  // The colour of pixel (x, memory row y) as 0x00RRGGBB (blue in the low
  // byte): the palette entry at 1 and 8 bits, the pixel's own bytes otherwise.
  uint32_t Colour(int32_t x, int32_t memoryRow) const;
  // Entry `index` of the colour table at 1 and 8 bits, or of the table the
  // host gives every new picture of that depth when the view has none (a DIB
  // section): black and white at 1 bit, a grey ramp at 8.
  uint32_t TableColour(uint32_t index) const;
  void SetPixel(int32_t x, int32_t memoryRow, uint32_t bgra) const;

 private:
  int32_t width_ = 0, height_ = 0, depth_ = 0;
  bool topDown_ = false;
  PixelStorage storage_ = PixelStorage::kUnreachable;
  uint32_t stride_ = 0;
  uint8_t* bits_ = nullptr;
  RGBQUAD* palette_ = nullptr;
  BITMAPINFOHEADER header_{};
};

}  // namespace zelk::simhost

namespace zelk::simhost {

// How LoadPictureFile keeps what it reads: in `storage`, in `topDown` row
// order, or with `fileRowOrder` a BMP in the row order of its file.
struct LoadedPictureForm {
  PixelStorage storage = PixelStorage::kPackedDib;
  bool topDown = false;
  bool fileRowOrder = false;
};

// A picture loaded from a PNG, JPEG or BMP file: 32 bits (bottom-up and
// packed unless `form` says otherwise), the file's alpha in the fourth byte.
// Nil with `error` set on failure.
ObjectRef LoadPictureFile(Host& host, const std::string& path, std::string* error,
                          const LoadedPictureForm& form = {});
// Writes any picture (every depth, both row orders) to a file whose format
// follows the extension; false with `error` set on failure.
bool SavePictureFile(Host& host, void* picture, const std::string& path, std::string* error);

}  // namespace zelk::simhost
