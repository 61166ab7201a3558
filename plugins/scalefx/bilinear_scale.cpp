// BilinearScale: a new width and height. Shrinking in both directions runs
// the two area-averaging stretches one after the other (only the vertical one
// reports progress); any enlargement is one bilinear pass over both axes.
//
// The source is locked first, to learn its size, and the progress routine is
// fetched only for the single pass: the frame is made without a routine and
// given one once the pass is chosen.
#include "scalefx.h"

namespace scalefx {
namespace {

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
  zelk::EffectFrame frame;
  if (!frame.LockSource(src, {24, 32}) || !HasPixels(frame.sourceLayout())) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  if (dstWidth <= in.width && dstHeight <= in.height) {
    frame.UnlockSource();
    return ShrinkBothWays(src, dstWidth, dstHeight, progressObject);
  }

  frame.SetProgress(zelk::FetchProgressRoutine(progressObject));
  if (!frame.MakeResult(dstWidth, dstHeight, in.depth)) return nullptr;
  BilinearPass(in, frame.sourceBits(), frame.resultLayout(), frame.resultBits(), frame.progress());
  return frame.Finish(dstHeight);
}

}  // namespace scalefx
