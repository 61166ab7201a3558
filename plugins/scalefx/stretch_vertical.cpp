// StretchVertical: the same width, a new height. Shrinking averages each
// column by area, columns from left to right (progress counts columns);
// heightening is one bilinear pass. The last report is against the source
// height either way.
#include "scalefx.h"

namespace scalefx {

HostObject StretchVertical(HostObject src, int32_t dstHeight, HostObject progressObject) {
  if (src == nullptr || dstHeight < 1) return nullptr;
  const Progress progress = zelk::FetchProgressRoutine(progressObject);
  zelk::EffectFrame frame(progress);
  if (!frame.LockSource(src, {24, 32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  if (!HasPixels(in)) return nullptr;
  if (!frame.MakeResult(in.width, dstHeight, in.depth)) return nullptr;
  const PixelLayout& out = frame.resultLayout();

  if (dstHeight <= in.height) {
    const int32_t bpp = in.bytesPerPixel;
    // Result pixel i of a column goes to memory row order.MemoryRow(i): the
    // column starts at that row of i = 0 and walks up when the order is reversed.
    const zelk::RowOrder order = zelk::RowOrder::For(in, out);
    uint8_t* firstRow = out.Row(frame.resultBits(), order.MemoryRow(0));
    const ptrdiff_t resultStep =
        order.reversed ? -static_cast<ptrdiff_t>(out.stride) : static_cast<ptrdiff_t>(out.stride);
    for (int32_t x = 0; x < in.width; ++x) {
      AverageLine(frame.sourceBits() + x * bpp, static_cast<ptrdiff_t>(in.stride), in.height,
                  firstRow + x * bpp, resultStep, dstHeight);
      progress.AfterRow(x, in.width);
    }
  } else {
    BilinearPass(in, frame.sourceBits(), out, frame.resultBits(), progress);
  }
  return frame.Finish(in.height);
}

}  // namespace scalefx
