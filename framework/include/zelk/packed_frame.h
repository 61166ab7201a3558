// The frame of an operation that reads only packed bitmaps (the plain lock):
// the source and result locked with LockPackedPicture, released in reverse
// order on every early return, and the result handed back with the plain
// form of FinishEffect.
//
// Most operations fetch the progress routine first and pass it in. Those
// that lock the source first and fetch the routine next make the frame
// without one, lock with LockSource(source), call SetProgress, and then
// check the depth with SourceHasDepth.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "zelk/effect.h"

namespace zelk {

class PackedFrame {
 public:
  PackedFrame() = default;
  explicit PackedFrame(const Progress& progress) : progress_(progress) {}
  ~PackedFrame() {
    // Only failure paths get here with anything held.
    if (result_.locked) {
      UnlockPackedPicture(result_.picture, result_.description);
      host::ZELKUnlockObject(result_.picture);
    }
    if (source_.locked) UnlockPackedPicture(source_.picture, source_.description);
    // A result that could not be locked goes after the source is released.
    if (unlockableResult_ != nullptr) host::ZELKUnlockObject(unlockableResult_);
  }
  PackedFrame(const PackedFrame&) = delete;
  PackedFrame& operator=(const PackedFrame&) = delete;

  // False when the pixels cannot be reached (the description is then
  // released at once) or SourceHasDepth(depths) is false.
  bool LockSource(HostObject source, std::initializer_list<int32_t> depths) {
    return LockSource(source) && SourceHasDepth(depths);
  }
  // The lock alone: false only when the pixels cannot be reached.
  bool LockSource(HostObject source) { return Lock(source, source_); }
  // Whether the locked source's depth is one of `depths` and its rows fit its stride.
  bool SourceHasDepth(std::initializer_list<int32_t> depths) const {
    if (!source_.layout.RowsFit()) return false;
    for (int32_t depth : depths)
      if (source_.layout.depth == depth) return true;
    return false;
  }
  // The routine fetched once the source is locked, for frames made without one.
  void SetProgress(const Progress& progress) { progress_ = progress; }

  // newPicture(width, height, depth), locked the same way; false (with
  // nothing new held) when it cannot be made, locked or is not laid out as
  // asked.
  bool MakeResult(int32_t width, int32_t height, int32_t depth) {
    HostObject picture = host::newPicture(width, height, depth);
    if (picture == nullptr) return false;
    if (!Lock(picture, result_)) {
      unlockableResult_ = picture;
      return false;
    }
    return result_.layout.RowsFit() && LaidOutAs(result_.layout, width, height, depth);
  }
  // A result at the source's size and depth.
  bool MakeResultLikeSource() {
    const PixelLayout& in = source_.layout;
    return MakeResult(in.width, in.height, in.depth);
  }

  using SourceUnlock = zelk::SourceUnlock;
  // Finishes the result with `total` for the last report and unlocks the source.
  HostObject Finish(int32_t total, SourceUnlock unlock = SourceUnlock::kBeforeFinishing) {
    if (unlock == SourceUnlock::kBeforeFinishing) UnlockSource();
    result_.locked = false;
    HostObject finished =
        FinishEffect(result_.picture, result_.description, result_.header, total, progress_);
    if (unlock == SourceUnlock::kAfterFinishing) UnlockSource();
    return finished;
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

  void UnlockSource() {
    UnlockPackedPicture(source_.picture, source_.description);
    source_.locked = false;
  }

  // Pixels follow the 40-byte header, after a two-entry colour table at 1 bit.
  // False, with the description released, when the pixels cannot be reached.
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
    return true;
  }

  Progress progress_;
  Side source_;
  Side result_;
  HostObject unlockableResult_ = nullptr;
};

}  // namespace zelk
