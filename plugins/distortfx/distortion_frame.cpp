// The frame shared by the distortions: packed 32-bit source and result.
#include "distortfx.h"

namespace distortfx {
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

DistortionFrame::~DistortionFrame() {
  // Only failure paths get here with anything held.
  if (resultLocked_) {
    zelk::UnlockPackedPicture(result_.picture, result_.description);
    zelk::host::ZELKUnlockObject(result_.picture);
  }
  if (sourceLocked_) zelk::UnlockPackedPicture(source_.picture, source_.description);
}

bool DistortionFrame::LockSource(HostObject source) {
  sourceLocked_ = LockPacked(source, source_);
  return sourceLocked_;
}

bool DistortionFrame::SourceIs32Bits() const {
  return source_.layout.depth == 32 && source_.layout.RowsFit();
}

bool DistortionFrame::MakeResult() {
  HostObject picture =
      zelk::host::newPicture(source_.layout.width, source_.layout.height, 32);
  if (picture == nullptr) return false;
  if (!LockPacked(picture, result_)) {
    zelk::host::ZELKUnlockObject(picture);
    return false;
  }
  resultLocked_ = true;
  return result_.layout.RowsFit();
}

HostObject DistortionFrame::Finish(int32_t total, const Progress& progress) {
  zelk::UnlockPackedPicture(source_.picture, source_.description);
  sourceLocked_ = false;
  resultLocked_ = false;
  return zelk::FinishEffect(result_.picture, result_.description, result_.header, total,
                            progress);
}

}  // namespace distortfx
