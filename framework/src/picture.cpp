/*
 * Gives access to the pixels of host pictures in two steps: the host locks a description, then its
 * handle leads to the memory, through GetObjectA for a DIB section or GlobalLock for a block that
 * starts with a bitmap header. The free functions undo the first step when the second fails. The
 * lock classes remember what is held and derive a PixelLayout from it.
 */
#include "zelk/picture.h"

#include "zelk/checked_size.h"

namespace zelk {
namespace {

constexpr size_t kHeaderBytes = 40;
constexpr size_t kTwoColourTableBytes = 8;

// Steps shared by both full locks, once the description is held.
bool ReachPixels(LockedPicture& locked) {
  if (locked.description.type == kDescriptionDibSection) {
    locked.bitmap = static_cast<HBITMAP>(locked.description.handle);
    // A handle GetObjectA does not know yields no pixels, not a wild pointer.
    if (GetObjectA(locked.bitmap, sizeof(DIBSECTION), &locked.section) == 0 ||
        locked.section.dsBm.bmBits == nullptr) {
      // A failure gives the description back here, so a caller that gets false must not unlock
      // again.
      host::unlockPictureDescription(locked.picture);
      return false;
    }
    // This points into locked itself, so a copy of the struct would still refer to the first one's
    // section.
    locked.header = &locked.section.dsBmih;
    locked.bits = static_cast<uint8_t*>(locked.section.dsBm.bmBits);
    return true;
  }
  locked.lockedMemory = GlobalLock(static_cast<HGLOBAL>(locked.description.handle));
  if (locked.lockedMemory == nullptr) {
    host::unlockPictureDescription(locked.picture);
    return false;
  }
  locked.header = static_cast<const BITMAPINFOHEADER*>(locked.lockedMemory);
  locked.bits = static_cast<uint8_t*>(locked.lockedMemory) + kHeaderBytes;
  return true;
}

// A type no host writes: a description still holding it was not filled.
constexpr uint32_t kNotFilled = 0xFFFFFFFF;

}  // namespace

// The outcome is read from the type field: if the marker set beforehand is still there, the
// description is cleared and the caller has nothing to unlock.
bool LockPlainDescription(HostObject picture, PictureDescription& description) {
  description = {};
  description.type = kNotFilled;
  host::lockPictureDescription(picture, &description);
  if (description.type != kNotFilled) return true;
  description = {};
  return false;
}

// The plain lock runs only when the first call refuses, so one unlock is enough either way.
bool LockDescription(HostObject picture, PictureDescription& description) {
  description = {};
  return host::ZELKLockPictureDescription(picture, &description, kDescriptionDibSection) ||
         LockPlainDescription(picture, description);
}

bool LockPicture(HostObject picture, LockedPicture& locked) {
  locked = LockedPicture{};
  locked.picture = picture;
  return LockDescription(picture, locked.description) && ReachPixels(locked);
}

// Takes over a description the caller has already locked. If the pixels cannot be reached, that
// lock is released too.
bool LockPictureFromDescription(const PictureDescription& description, LockedPicture& locked,
                                HostObject picture) {
  locked = LockedPicture{};
  locked.description = description;
  locked.picture = picture;
  return ReachPixels(locked);
}

void UnlockPicture(LockedPicture& locked) {
  // Must mirror ReachPixels, which never passes a DIB section to GlobalLock.
  if (locked.description.type != kDescriptionDibSection)
    GlobalUnlock(static_cast<HGLOBAL>(locked.description.handle));
  host::unlockPictureDescription(locked.picture);
}

// A non-null result holds two locks, to be undone by UnlockPackedPicture with the same
// description; null holds none.
const BITMAPINFOHEADER* LockPackedPicture(HostObject picture, PictureDescription& description) {
  if (!LockPlainDescription(picture, description)) return nullptr;
  // A DIB section's handle is no global memory handle: GlobalLock refuses it.
  auto* header =
      static_cast<const BITMAPINFOHEADER*>(GlobalLock(static_cast<HGLOBAL>(description.handle)));
  if (header == nullptr) host::unlockPictureDescription(picture);
  return header;
}

void UnlockPackedPicture(HostObject picture, const PictureDescription& description) {
  GlobalUnlock(static_cast<HGLOBAL>(description.handle));
  host::unlockPictureDescription(picture);
}

MaskBits LockMaskBits(HostObject mask, int32_t width, int32_t height) {
  PictureDescription description;
  if (!LockPlainDescription(mask, description)) return {};
  if (description.width < width || description.height < height) {
    host::unlockPictureDescription(mask);
    return {};
  }
  auto memory = static_cast<HGLOBAL>(description.handle);
  auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(memory));
  if (header == nullptr) {
    host::unlockPictureDescription(mask);
    return {};
  }
  if (header->biBitCount != 1) {
    GlobalUnlock(memory);
    host::unlockPictureDescription(mask);
    return {};
  }
  MaskBits bits;
  bits.stride = RowStride(*header, description.height);
  // Widened to 64 bits so the product cannot wrap. A stride of 4 bytes covers 32 pixels, so a
  // width of 33 is refused; a negative width counts as 0.
  if (uint64_t{bits.stride} * 8 < uint64_t(width < 0 ? 0 : width)) {
    GlobalUnlock(memory);
    host::unlockPictureDescription(mask);
    return {};
  }
  bits.height = description.height;
  bits.memory = memory;
  bits.bits = reinterpret_cast<const uint8_t*>(header) + kHeaderBytes + kTwoColourTableBytes;
  host::unlockPictureDescription(mask);  // the memory stays locked
  return bits;
}

// Only the memory is unlocked, because LockMaskBits already gave back the description. Clearing
// the struct keeps a second call from unlocking twice.
void ReleaseMaskBits(MaskBits& mask) {
  if (mask.memory != nullptr) GlobalUnlock(mask.memory);
  mask = {};
}

bool PictureLock::Took(bool reached) {
  held_ = reached;
  if (held_) layout_ = LayoutOf(locked_);
  return held_;
}

bool PictureLock::Lock(HostObject picture) {
  Unlock();
  return Took(LockPicture(picture, locked_));
}

bool PictureLock::LockFromDescription(const PictureDescription& description, HostObject picture) {
  Unlock();
  return Took(LockPictureFromDescription(description, locked_, picture));
}

void PictureLock::Unlock() {
  if (held_) UnlockPicture(locked_);
  held_ = false;
}

bool PackedPictureLock::Lock(HostObject picture) {
  Unlock();
  picture_ = picture;
  // A non-null header_ doubles as the mark that the lock is held, which Unlock tests and clears.
  header_ = LockPackedPicture(picture, description_);
  if (header_ == nullptr) return false;
  layout_ = LayoutOf(description_, *header_);
  // The memory behind the handle is the picture's own, locked for writing.
  auto* start = reinterpret_cast<uint8_t*>(const_cast<BITMAPINFOHEADER*>(header_));
  bits_ = start + kHeaderBytes + (layout_.depth == 1 ? kTwoColourTableBytes : 0);
  return true;
}

void PackedPictureLock::Unlock() {
  if (header_ != nullptr) UnlockPackedPicture(picture_, description_);
  header_ = nullptr;
  bits_ = nullptr;
}

bool MaskBitsLock::Lock(HostObject mask, int32_t width, int32_t height) {
  Unlock();
  bits_ = LockMaskBits(mask, width, height);
  return held();
}

// An image of 48 bytes over 3 rows gives 16. Height 0 yields 0 instead of a division by zero.
uint32_t RowStride(const BITMAPINFOHEADER& header, int32_t descriptionHeight) {
  if (descriptionHeight == 0) return 0;
  return header.biSizeImage / static_cast<uint32_t>(descriptionHeight);
}

// For 5 pixels of 24 bits in a 16-byte stride, a row uses 5 * 24 / 8 = 15 bytes and the padding is
// 1. At depth 1, bytesPerPixel comes out as 0.
PixelLayout LayoutOf(const PictureDescription& description, const BITMAPINFOHEADER& header) {
  PixelLayout layout;
  layout.width = description.width;
  layout.height = description.height;
  layout.depth = header.biBitCount;
  layout.stride = RowStride(header, description.height);
  layout.bytesPerPixel = layout.depth / 8;
  // 0 when a row does not fit its stride, which RowsFit refuses.
  layout.padding = (CheckedSize(layout.stride) - CheckedSize(layout.width) * layout.depth / 8)
                       .As<int32_t>()
                       .value_or(0);
  // A positive biHeight means the picture's last row comes first in memory.
  layout.bottomUp = header.biHeight > 0;
  return layout;
}

PixelLayout LayoutOf(const LockedPicture& locked) {
  return LayoutOf(locked.description, *locked.header);
}

}  // namespace zelk
