// StretchVertical: the same width, a new height. Shrinking averages each
// column by area, columns from left to right (progress counts columns);
// heightening is one bilinear pass. The last report is against the source
// height either way.
#include "scalefx.h"
#include "zelk/rows.h"

namespace scalefx {
namespace {

// Columns averaged together: a band reads a piece of every source row, and
// a halving (two rows to one, no sums kept) runs fastest on pieces of a
// page (1024 32-bit pixels) rather than of a few cache lines.
constexpr int32_t kColumnBand = 128, kHalvingBand = 1024;

}  // namespace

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
    // Columns in bands, each band averaged row by row: a column alone would
    // read every pixel from another page.
    const int32_t bandWidth = in.height == 2 * int64_t{dstHeight} ? kHalvingBand : kColumnBand;
    const int32_t bands = in.width / bandWidth + (in.width % bandWidth != 0);
    const auto columnsOf = [&](int32_t band, auto each) {
      const int32_t x0 = band * bandWidth;
      const int32_t x1 = in.width - x0 > bandWidth ? x0 + bandWidth : in.width;
      each(x0, x1);
    };
    const auto averageBand = [&](int32_t band) {
      columnsOf(band, [&](int32_t x0, int32_t x1) {
        AverageColumns(frame.sourceBits() + size_t(x0) * bpp, in.stride, in.height,
                       firstRow + size_t(x0) * bpp, resultStep, dstHeight, bpp, x1 - x0);
      });
    };
    zelk::RunRows(0, bands, averageBand, [&](int32_t band) {
      columnsOf(band, [&](int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) progress.AfterRow(x, in.width);
      });
    });
  } else {
    BilinearPass(in, frame.sourceBits(), out, frame.resultBits(), progress);
  }
  return frame.Finish(in.height);
}

}  // namespace scalefx
