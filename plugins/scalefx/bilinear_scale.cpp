// BilinearScale: a new width and height. Shrinking in both directions runs
// the two area-averaging stretches one after the other (only the vertical one
// reports progress); any enlargement is one bilinear pass over both axes.
//
// The source is locked first, to learn its size, and the progress routine is
// fetched only for the single pass; EffectFrame fetches before it locks, so
// this effect holds its pictures itself.
#include "scalefx.h"

namespace scalefx {
namespace {

using zelk::LockedPicture;

bool AcceptedDepth(const PixelLayout& layout) {
  return (layout.depth == 24 || layout.depth == 32) && layout.RowsFit() && HasPixels(layout);
}

// Both stretches in turn; the intermediate picture's reference is dropped.
HostObject ShrinkBothWays(HostObject src, int32_t dstWidth, int32_t dstHeight,
                          HostObject progressObject) {
  HostObject narrowed = StretchHorizontal(src, dstWidth, nullptr);
  if (narrowed == nullptr) return nullptr;
  HostObject result = StretchVertical(narrowed, dstHeight, progressObject);
  zelk::host::ZELKUnlockObject(narrowed);
  return result;
}

}  // namespace

HostObject BilinearScale(HostObject src, int32_t dstWidth, int32_t dstHeight,
                         HostObject progressObject) {
  if (src == nullptr || dstWidth < 1 || dstHeight < 1) return nullptr;
  LockedPicture source;
  if (!zelk::LockPicture(src, source)) return nullptr;
  const PixelLayout in = zelk::LayoutOf(source);
  if (!AcceptedDepth(in)) {
    zelk::UnlockPicture(source);
    return nullptr;
  }
  if (dstWidth <= in.width && dstHeight <= in.height) {
    zelk::UnlockPicture(source);
    return ShrinkBothWays(src, dstWidth, dstHeight, progressObject);
  }

  const Progress progress = zelk::FetchProgressRoutine(progressObject);
  HostObject picture = zelk::host::newPicture(dstWidth, dstHeight, in.depth);
  if (picture == nullptr) {
    zelk::UnlockPicture(source);
    return nullptr;
  }
  LockedPicture result;
  if (!zelk::LockPicture(picture, result)) {
    zelk::host::ZELKUnlockObject(picture);
    zelk::UnlockPicture(source);
    return nullptr;
  }
  const PixelLayout out = zelk::LayoutOf(result);
  // A result laid out otherwise than asked would be written past its rows.
  if (!out.RowsFit() || !zelk::LaidOutAs(out, dstWidth, dstHeight, in.depth)) {
    zelk::UnlockPicture(result);
    zelk::host::ZELKUnlockObject(picture);
    zelk::UnlockPicture(source);
    return nullptr;
  }
  BilinearPass(in, source.bits, out, result.bits, progress);
  zelk::UnlockPicture(source);
  return zelk::FinishEffect(result, dstHeight, progress);
}

}  // namespace scalefx
