#include "zelk/effect.h"

#include "zelk/binding.h"

namespace zelk {

Progress FetchProgressRoutine(HostObject progress) {
  if (progress == nullptr) return {};
  auto routine = reinterpret_cast<ProgressRoutine>(
      host::GetInterfaceRoutine(progress, "IProgressHandler", "OnProgress"));
  return {routine, routine != nullptr ? progress : nullptr};
}

namespace {

// Shared tail of both FinishEffect forms; `unlock` releases the result's locks.
template <class Unlock>
HostObject Finish(HostObject picture, const void* packedDib, int32_t total,
                  const Progress& progress, Unlock unlock) {
  if (ChosenFinishingVariant() == FinishingVariant::kRebuild) {
    HostObject built = host::ZELKBuildPictureFromDIB(const_cast<void*>(packedDib), 0);
    unlock();
    progress.Report(total, total);
    host::ZELKUnlockObject(picture);
    return built;
  }
  unlock();
  progress.Report(total, total);
  return picture;
}

}  // namespace

HostObject FinishEffect(LockedPicture& result, int32_t total, const Progress& progress) {
  return Finish(result.picture, result.header, total, progress, [&] { UnlockPicture(result); });
}

HostObject FinishEffect(HostObject picture, const PictureDescription& description,
                        const BITMAPINFOHEADER* header, int32_t total, const Progress& progress) {
  return Finish(picture, header, total, progress,
                [&] { UnlockPackedPicture(picture, description); });
}

EffectFrame::~EffectFrame() {
  // Only failure paths get here with anything held.
  if (resultLocked_) {
    UnlockPicture(result_);
    host::ZELKUnlockObject(result_.picture);
  }
  if (sourceLocked_) UnlockPicture(source_);
  // A result that could not be locked goes after the source is released.
  if (unlockableResult_ != nullptr) host::ZELKUnlockObject(unlockableResult_);
}

bool EffectFrame::LockSource(HostObject source, std::initializer_list<int32_t> depths) {
  if (!LockPicture(source, source_)) return false;
  sourceLocked_ = true;
  sourceLayout_ = LayoutOf(source_);
  bool accepted = false;
  for (int32_t depth : depths) accepted = accepted || sourceLayout_.depth == depth;
  return accepted && sourceLayout_.RowsFit();
}

bool EffectFrame::MakeResult(int32_t width, int32_t height, int32_t depth) {
  HostObject picture = host::newPicture(width, height, depth);
  if (picture == nullptr) return false;
  if (!LockPicture(picture, result_)) {
    unlockableResult_ = picture;
    return false;
  }
  resultLocked_ = true;
  resultLayout_ = LayoutOf(result_);
  // A result laid out otherwise than asked would be written past its rows.
  return resultLayout_.RowsFit() && LaidOutAs(resultLayout_, width, height, depth);
}

bool EffectFrame::MakeResultLikeSource() {
  return MakeResult(source_.description.width, source_.description.height, sourceLayout_.depth);
}

HostObject EffectFrame::Finish(int32_t total, SourceUnlock unlock) {
  auto unlockSource = [this] {
    if (sourceLocked_) UnlockPicture(source_);
    sourceLocked_ = false;
  };
  if (unlock == SourceUnlock::kBeforeFinishing) unlockSource();
  resultLocked_ = false;
  HostObject finished = FinishEffect(result_, total, progress_);
  if (unlock == SourceUnlock::kAfterFinishing) unlockSource();
  return finished;
}

ColourMask::State ColourMask::Lock(HostObject mask, int32_t sourceWidth, int32_t sourceHeight) {
  if (mask == nullptr) return State::kNone;
  PictureDescription description{};
  if (!host::ZELKLockPictureDescription(mask, &description, kDescriptionDibSection))
    host::lockPictureDescription(mask, &description);
  if (description.width < sourceWidth || description.height < sourceHeight ||
      (description.depth != 24 && description.depth != 32)) {
    host::unlockPictureDescription(mask);
    return State::kSkipLoop;
  }
  if (!LockPictureFromDescription(description, locked_, mask)) return State::kSkipLoop;
  maskLocked_ = true;
  layout_ = LayoutOf(locked_);
  // The mask's own header decides how its pixels are read.
  if ((layout_.depth != 24 && layout_.depth != 32) || !layout_.RowsFit()) {
    Unlock();
    return State::kSkipLoop;
  }
  return State::kUsable;
}

void ColourMask::Unlock() {
  if (!maskLocked_) return;
  UnlockPicture(locked_);
  maskLocked_ = false;
}

}  // namespace zelk
