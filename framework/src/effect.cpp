/*
 * Covers the shared ends of an effect: finding the caller's progress routine, locking an optional
 * mask, and turning the locked result into the picture to return. FinishEffect follows the
 * finishing variant chosen at entry, so that choice must be made before an effect runs.
 */
#include "zelk/effect.h"

#include "zelk/binding.h"

namespace zelk {

Progress FetchProgressRoutine(HostObject progress) {
  if (progress == nullptr) return {};
  auto routine = reinterpret_cast<ProgressRoutine>(
      host::GetInterfaceRoutine(progress, "IProgressHandler", "OnProgress"));
  // The object is kept only when its routine was found, so the pair is either complete or empty.
  return {routine, routine != nullptr ? progress : nullptr};
}

namespace {

// Both lock forms hand their result back alike.
template <class Lock>
HostObject FinishLocked(Lock& result, int32_t total, const Progress& progress) {
  const HostObject picture = result.picture();
  if (ChosenFinishingVariant() == FinishingVariant::kRebuild) {
    // The packed bitmap the host builds from: the header, followed by the pixels.
    HostObject built =
        host::ZELKBuildPictureFromDIB(const_cast<BITMAPINFOHEADER*>(result.header()), 0);
    // The build above reads the locked header and pixels, so this unlock has to come after it.
    result.Unlock();
    progress.Report(total, total);
    // The caller receives the built picture instead, so the one it was built from is let go here.
    host::ZELKUnlockObject(picture);
    return built;
  }
  result.Unlock();
  progress.Report(total, total);
  return picture;
}

}  // namespace

HostObject FinishEffect(PictureLock& result, int32_t total, const Progress& progress) {
  return FinishLocked(result, total, progress);
}

HostObject FinishEffect(PackedPictureLock& result, int32_t total, const Progress& progress) {
  return FinishLocked(result, total, progress);
}

ColourMask::State ColourMask::Lock(HostObject mask, int32_t sourceWidth, int32_t sourceHeight) {
  if (mask == nullptr) return State::kNone;
  PictureDescription description;
  if (!LockDescription(mask, description)) return State::kSkipLoop;
  // A mask may be larger than the source but not smaller: for a 100 x 80 source, 120 x 80 passes
  // and 100 x 79 does not.
  if (description.width < sourceWidth || description.height < sourceHeight ||
      (description.depth != 24 && description.depth != 32)) {
    // locked_ has not taken over the description yet, so it is released directly; later failures
    // go through Unlock.
    host::unlockPictureDescription(mask);
    return State::kSkipLoop;
  }
  if (!locked_.LockFromDescription(description, mask)) return State::kSkipLoop;
  // The mask's own header decides how its pixels are read.
  const PixelLayout& layout = locked_.layout();
  if ((layout.depth != 24 && layout.depth != 32) || !layout.RowsFit()) {
    Unlock();
    return State::kSkipLoop;
  }
  return State::kUsable;
}

}  // namespace zelk
