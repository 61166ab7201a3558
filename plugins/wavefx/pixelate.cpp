// Pixelate: square blocks of pixelSize pixels, aligned to column 0 and row 0
// in memory order, each painted in the colour of its first pixel; with a grid
// the last column and row of every block are drawn in the grid colour. A
// negative size makes blocks of its magnitude and never draws grid lines;
// size 0 gives nil.
#include "wavefx.h"

namespace wavefx {
namespace {

void PixelatePixels(const PackedFrame& frame, const zelk::MaskBits& mask, int32_t pixelSize,
                    bool grid, Colour gridColour) {
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const uint8_t* source = frame.sourceBits();
  const int32_t w = in.width;
  const int32_t h = in.height;
  // Remainders take the dividend's sign, so they run 0 .. |pixelSize| - 1 and
  // never equal pixelSize - 1 when the size is negative.
  const bool drawsGrid = grid && pixelSize > 0;
  const int32_t lastLine = drawsGrid ? pixelSize - 1 : -1;
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t ry = y % pixelSize;
    const uint8_t* own = in.Row(source, y);
    const uint8_t* blockRow = in.Row(source, y - ry);
    uint8_t* written = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (int32_t x = 0; x < w; ++x, own += kBytesPerPixel, written += kBytesPerPixel) {
      const int32_t rx = x % pixelSize;
      if (!Applies(mask, x, y))
        CopyColour(own, written);
      else if (drawsGrid && (rx == lastLine || ry == lastLine))
        gridColour.WriteTo(written);
      else
        CopyColour(PixelAt(blockRow, x - rx), written);
    }
    frame.progress().AfterRow(y, h);
  }
}

}  // namespace

HostObject Pixelate(HostObject src, int32_t pixelSize, uint8_t renderGrid, uint32_t gridColor,
                    HostObject mask, HostObject progressObject) {
  if (src == nullptr || pixelSize == 0) return nullptr;
  return RunWaveEffect(
      src, mask, progressObject, [&](const PackedFrame& frame, const zelk::MaskBits& bits) {
        PixelatePixels(frame, bits, pixelSize, renderGrid != 0, Colour::Of(gridColor));
      });
}

}  // namespace wavefx
