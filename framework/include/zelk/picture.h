// Picture exchange: reaching a host picture's pixels, addressing them, and
// releasing them again.
//
// A host picture's pixels are a Windows bitmap: a packed device-independent
// bitmap in global memory (header, colour table at 1 bit, pixels) or a DIB
// section. Rows are padded; the row stride comes from the header's
// biSizeImage divided by the height. A positive biHeight means bottom-up
// storage (the first row in memory is the bottom row of the image).
#pragma once

#include <windows.h>

#include <cstdint>

#include "zelk/checked_size.h"
#include "zelk/host_routines.h"
#include "zelk/one_bit.h"

namespace zelk {

// One locked picture, on the stack of the effect that locked it.
struct LockedPicture {
  HostObject picture = nullptr;
  PictureDescription description{};
  uint8_t* bits = nullptr;       // first pixel byte (memory row 0)
  void* lockedMemory = nullptr;  // GlobalLock's result (packed DIBs only)
  const BITMAPINFOHEADER* header = nullptr;
  HBITMAP bitmap = nullptr;  // type 7 only
  DIBSECTION section{};      // type 7 only
};
static_assert(sizeof(DIBSECTION) == 84);

// A picture's description, locked: lockPictureDescription's, or with
// LockDescription the DIB-section form when ZELKLockPictureDescription gives
// it. False when the host filled nothing, which leaves nothing to unlock.
bool LockPlainDescription(HostObject picture, PictureDescription& description);
bool LockDescription(HostObject picture, PictureDescription& description);

// The full lock: a DIB section when ZELKLockPictureDescription offers one,
// else the description from lockPictureDescription and its global memory.
// False when the pixels cannot be reached, with the description released.
bool LockPicture(HostObject picture, LockedPicture& locked);
// The same for a description the caller already holds (its lock passes to `locked`).
bool LockPictureFromDescription(const PictureDescription& description, LockedPicture& locked,
                                HostObject picture);
void UnlockPicture(LockedPicture& locked);

// The plain lock: lockPictureDescription and GlobalLock only, so only packed
// DIBs are reached (a DIB section gives null, with nothing left locked).
// Pixels follow the header at +40, or +48 at 1 bit per pixel.
const BITMAPINFOHEADER* LockPackedPicture(HostObject picture, PictureDescription& description);
void UnlockPackedPicture(HostObject picture, const PictureDescription& description);

// A locked 1-bit mask: its first pixel byte and row stride; `memory` stays
// locked until ReleaseMaskBits.
struct MaskBits {
  const uint8_t* bits = nullptr;
  uint32_t stride = 0;
  int32_t height = 0;  // rows of the mask, from its description
  HGLOBAL memory = nullptr;
  explicit operator bool() const { return bits != nullptr; }
  // Pixel x of memory row y.
  bool IsSet(int32_t x, int32_t y) const { return OneBitPixel(bits + size_t(y) * stride, x); }
};
// A 1-bit packed mask at least `width` × `height` pixels, or an empty result
// with nothing left locked. A mask whose row stride cannot hold `width` bits
// is refused too: its rows would be read past their end.
MaskBits LockMaskBits(HostObject mask, int32_t width, int32_t height);
void ReleaseMaskBits(MaskBits& mask);

// How rows and pixels of a locked bitmap are laid out.
struct PixelLayout {
  int32_t width = 0;          // pixels
  int32_t height = 0;         // rows
  int32_t depth = 0;          // bits per pixel, from the header
  uint32_t stride = 0;        // bytes from one row to the next
  int32_t bytesPerPixel = 0;  // depth / 8
  int32_t padding = 0;        // stride - width * bytesPerPixel
  bool bottomUp = false;      // first memory row is the bottom of the image

  // Whether a row of `width` pixels fits in the stride (a host that leaves
  // biSizeImage 0 gives a stride of 0, which no loop may walk).
  bool RowsFit() const { return (CheckedSize(width) * depth).AtMost(CheckedSize(stride) * 8); }
  uint8_t* Row(uint8_t* bits, int32_t y) const { return bits + size_t(y) * stride; }
  const uint8_t* Row(const uint8_t* bits, int32_t y) const { return bits + size_t(y) * stride; }
};

// Where a result row goes in memory. Effects work in the source's storage
// order; a result the host made in the other row order (new pictures are
// bottom-up, a source may be top-down) takes row y at memory row rows-1-y, so
// that it shows on screen as the effect made it.
struct RowOrder {
  bool reversed = false;
  int32_t rows = 0;
  int32_t MemoryRow(int32_t row) const { return reversed ? rows - 1 - row : row; }
  static RowOrder For(const PixelLayout& source, const PixelLayout& result) {
    return {source.bottomUp != result.bottomUp, result.height};
  }
};

// Whether the host made a picture exactly as asked (another layout would be
// written past its rows).
inline bool LaidOutAs(const PixelLayout& layout, int32_t width, int32_t height, int32_t depth) {
  return layout.width == width && layout.height == height && layout.depth == depth;
}

// Row stride = biSizeImage / description height (0 for a height of 0).
uint32_t RowStride(const BITMAPINFOHEADER& header, int32_t descriptionHeight);
PixelLayout LayoutOf(const LockedPicture& locked);
PixelLayout LayoutOf(const PictureDescription& description, const BITMAPINFOHEADER& header);

// Scoped holders of the three lock forms. Each releases what it holds when it
// goes, so every early return lets go of it; Unlock() releases it earlier,
// where the order of releases matters. Unlock() on a holder that holds
// nothing does nothing. Holders are neither copied nor moved: a DIB
// section's header lives inside the holder.

// The full lock (LockPicture).
class PictureLock {
 public:
  PictureLock() = default;
  ~PictureLock() { Unlock(); }
  PictureLock(const PictureLock&) = delete;
  PictureLock& operator=(const PictureLock&) = delete;

  // False, with nothing held, when the pixels cannot be reached.
  bool Lock(HostObject picture);
  // For a description the caller holds; its lock passes to the holder, and
  // is released at once when the pixels cannot be reached.
  bool LockFromDescription(const PictureDescription& description, HostObject picture);
  void Unlock();

  bool held() const { return held_; }
  HostObject picture() const { return locked_.picture; }
  const PictureDescription& description() const { return locked_.description; }
  const BITMAPINFOHEADER* header() const { return locked_.header; }
  const PixelLayout& layout() const { return layout_; }
  uint8_t* bits() const { return locked_.bits; }

 private:
  bool Took(bool reached);

  LockedPicture locked_;
  PixelLayout layout_;
  bool held_ = false;
};

// The plain lock (LockPackedPicture): packed bitmaps only.
class PackedPictureLock {
 public:
  PackedPictureLock() = default;
  ~PackedPictureLock() { Unlock(); }
  PackedPictureLock(const PackedPictureLock&) = delete;
  PackedPictureLock& operator=(const PackedPictureLock&) = delete;

  // False, with the description released, when the pixels cannot be reached.
  bool Lock(HostObject picture);
  void Unlock();

  bool held() const { return header_ != nullptr; }
  HostObject picture() const { return picture_; }
  const PictureDescription& description() const { return description_; }
  const BITMAPINFOHEADER* header() const { return header_; }
  const PixelLayout& layout() const { return layout_; }
  uint8_t* bits() const { return bits_; }

 private:
  HostObject picture_ = nullptr;
  PictureDescription description_{};
  const BITMAPINFOHEADER* header_ = nullptr;
  PixelLayout layout_;
  uint8_t* bits_ = nullptr;
};

// A 1-bit mask (LockMaskBits); its memory stays locked while held.
class MaskBitsLock {
 public:
  MaskBitsLock() = default;
  ~MaskBitsLock() { Unlock(); }
  MaskBitsLock(const MaskBitsLock&) = delete;
  MaskBitsLock& operator=(const MaskBitsLock&) = delete;

  // False, with nothing held, for a mask smaller than `width` × `height`,
  // not reachable or not 1 bit deep.
  bool Lock(HostObject mask, int32_t width, int32_t height);
  void Unlock() { ReleaseMaskBits(bits_); }

  bool held() const { return static_cast<bool>(bits_); }
  // Empty (no bits) when nothing is held.
  const MaskBits& bits() const { return bits_; }

 private:
  MaskBits bits_;
};

}  // namespace zelk
