// StretchHorizontal: a new width, the same height. Shrinking averages each
// row by area; widening is one bilinear pass.
#include "scalefx.h"
#include "zelk/rows.h"

namespace scalefx {

// Resizes rows only: it checks the arguments, locks the source, makes a result of equal height,
// then fills it by one of two filters chosen by width.
HostObject StretchHorizontal(HostObject src, int32_t dstWidth, HostObject progressObject) {
  if (src == nullptr || dstWidth < 1) return nullptr;
  const Progress progress = zelk::FetchProgressRoutine(progressObject);
  zelk::EffectFrame frame(progress);
  if (!frame.LockSource(src, {24, 32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  if (!HasPixels(in)) return nullptr;
  if (!frame.MakeResult(dstWidth, in.height, in.depth)) return nullptr;
  const PixelLayout& out = frame.resultLayout();

  // Equal widths average too, since AverageLine accepts n >= m >= 1: 10 to 4 or 10 to 10 averages,
  // 4 to 10 interpolates.
  if (dstWidth <= in.width) {
    const int32_t bpp = in.bytesPerPixel;
    const zelk::RowOrder order = zelk::RowOrder::For(in, out);
    const auto row = [&](int32_t y) {
      AverageLine(in.Row(frame.sourceBits(), y), bpp, in.width,
                  out.Row(frame.resultBits(), order.MemoryRow(y)), bpp, dstWidth);
    };
    zelk::RunRows(0, in.height, row, [&](int32_t y) { progress.AfterRow(y, in.height); });
  } else {
    BilinearPass(in, frame.sourceBits(), out, frame.resultBits(), progress);
  }
  // Both pictures have this height, so the total suits either branch.
  return frame.Finish(in.height);
}

}  // namespace scalefx
