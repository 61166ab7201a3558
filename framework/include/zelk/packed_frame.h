// The frame of an operation that reads only packed bitmaps (the plain lock):
// the source and result locked with LockPackedPicture, released in reverse
// order on every early return, and the result handed back with the plain
// form of FinishEffect.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "zelk/effect.h"

namespace zelk {

class PackedFrame {
 public:
  explicit PackedFrame(const Progress& progress) : progress_(progress) {}
  ~PackedFrame() {
    // Only failure paths get here with anything held.
    if (result_.locked) {
      UnlockPackedPicture(result_.picture, result_.description);
      host::ZELKUnlockObject(result_.picture);
    }
    if (source_.locked) UnlockPackedPicture(source_.picture, source_.description);
  }
  PackedFrame(const PackedFrame&) = delete;
  PackedFrame& operator=(const PackedFrame&) = delete;

  // False when the pixels cannot be reached (the description is then
  // released at once) or the depth is not one of `depths`.
  bool LockSource(HostObject source, std::initializer_list<int32_t> depths) {
    if (!Lock(source, source_)) return false;
    bool accepted = false;
    for (int32_t depth : depths) accepted = accepted || source_.layout.depth == depth;
    return accepted;
  }

  // newPicture at the source's size and depth, locked the same way; false
  // (with nothing new held) when it cannot be made, locked or is not laid
  // out as asked.
  bool MakeResultLikeSource() {
    const PixelLayout& in = source_.layout;
    HostObject picture = host::newPicture(in.width, in.height, in.depth);
    if (picture == nullptr) return false;
    if (!Lock(picture, result_)) {
      host::ZELKUnlockObject(picture);
      return false;
    }
    return LaidOutAs(result_.layout, in.width, in.height, in.depth);
  }

  // Unlocks the source and finishes the result with `total` for the last report.
  HostObject Finish(int32_t total) {
    UnlockPackedPicture(source_.picture, source_.description);
    source_.locked = false;
    result_.locked = false;
    return FinishEffect(result_.picture, result_.description, result_.header, total, progress_);
  }

  const PixelLayout& sourceLayout() const { return source_.layout; }
  const PixelLayout& resultLayout() const { return result_.layout; }
  const uint8_t* sourceBits() const { return source_.bits; }
  uint8_t* resultBits() const { return result_.bits; }
  const Progress& progress() const { return progress_; }

 private:
  struct Side {
    HostObject picture = nullptr;
    PictureDescription description{};
    const BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    PixelLayout layout;
    bool locked = false;
  };

  // Pixels follow the 40-byte header, after a two-entry colour table at 1 bit.
  static bool Lock(HostObject picture, Side& side) {
    side.picture = picture;
    side.header = LockPackedPicture(picture, side.description);
    if (side.header == nullptr) {
      host::unlockPictureDescription(picture);
      return false;
    }
    side.locked = true;
    side.layout = LayoutOf(side.description, *side.header);
    const size_t pixelsAt = side.layout.depth == 1 ? 48 : 40;
    // The memory behind the handle is the picture's own, locked for writing.
    side.bits = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(side.header)) + pixelsAt;
    return side.layout.RowsFit();
  }

  Progress progress_;
  Side source_;
  Side result_;
};

}  // namespace zelk
