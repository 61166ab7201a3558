// The frame shared by Wave and Pixelate: packed 32-bit source and result and
// a 1-bit mask, and the plugin's own newPicture.
#include "wavefx.h"

namespace wavefx {
namespace {

constexpr size_t kHeaderBytes = 40;  // pixels follow the header at 32 bits

// The plain lock of `picture` into `held`; on failure the description is released.
bool LockPacked(HostObject picture, PackedPicture& held) {
  held = PackedPicture{};
  held.picture = picture;
  held.header = zelk::LockPackedPicture(picture, held.description);
  if (held.header == nullptr) {
    zelk::host::unlockPictureDescription(picture);
    return false;
  }
  held.layout = zelk::LayoutOf(held.description, *held.header);
  held.bits = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(held.header)) + kHeaderBytes;
  return true;
}

}  // namespace

HostObject NewPicture(int32_t width, int32_t height, int32_t /*depth*/) {
  return zelk::host::newPicture(width, height, 32);
}

WaveFrame::~WaveFrame() {
  // Only failure paths get here with anything held.
  zelk::ReleaseMaskBits(mask_);
  if (resultLocked_) {
    zelk::UnlockPackedPicture(result_.picture, result_.description);
    zelk::host::ZELKUnlockObject(result_.picture);
  }
  if (sourceLocked_) zelk::UnlockPackedPicture(source_.picture, source_.description);
}

bool WaveFrame::LockSource(HostObject source) {
  sourceLocked_ = LockPacked(source, source_);
  return sourceLocked_;
}

bool WaveFrame::SourceIs32Bits() const {
  return source_.layout.depth == 32 && source_.layout.RowsFit();
}

bool WaveFrame::MakeResult() {
  HostObject picture = NewPicture(source_.layout.width, source_.layout.height, 32);
  if (picture == nullptr) return false;
  if (!LockPacked(picture, result_)) {
    zelk::host::ZELKUnlockObject(picture);
    return false;
  }
  resultLocked_ = true;
  return result_.layout.RowsFit();
}

bool WaveFrame::LockMask(HostObject mask) {
  if (mask == nullptr) return true;
  mask_ = zelk::LockMaskBits(mask, source_.layout.width, source_.layout.height);
  return static_cast<bool>(mask_);
}

HostObject WaveFrame::Finish(int32_t total, const Progress& progress) {
  zelk::ReleaseMaskBits(mask_);
  resultLocked_ = false;
  HostObject finished = zelk::FinishEffect(result_.picture, result_.description, result_.header,
                                           total, progress);
  zelk::UnlockPackedPicture(source_.picture, source_.description);
  sourceLocked_ = false;
  return finished;
}

}  // namespace wavefx
