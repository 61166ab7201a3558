// Pixelate: square blocks of pixelSize pixels, aligned to column 0 and row 0
// in memory order, each painted in the colour of its first pixel; with a grid
// the last column and row of every block are drawn in the grid colour. A
// negative size makes blocks of its magnitude and never draws grid lines;
// size 0 gives nil.
#include <emmintrin.h>

#include "wavefx.h"
#include "zelk/rows.h"

namespace wavefx {
namespace {

// One row, block by block, so that no pixel needs a remainder: each block
// in the colour of its first pixel, with the grid on its last column and on
// every pixel of a block's last row.
struct BlockRows {
  const PixelLayout& in;
  const uint8_t* source;
  int64_t blockSize;  // pixels, the size's magnitude (no int holds that of INT_MIN)
  bool drawsGrid;
  Colour gridColour;

  template <bool kMasked>
  void Row(const zelk::MaskBits& mask, int32_t y, int32_t ry, uint8_t* written) const {
    const int32_t width = in.width;  // a local: a store through written could change what in names
    const uint8_t* own = in.Row(source, y);
    const uint8_t* blockRow = in.Row(source, y - ry);
    const bool gridRow = drawsGrid && ry == blockSize - 1;
    const uint32_t grid = zelk::PackBgr(gridColour.blue, gridColour.green, gridColour.red);
    // A clear mask bit keeps the source pixel's colour.
    const auto paint = [&](int32_t x, uint32_t colour) {
      if (kMasked && !mask.IsSet(x, y)) colour = zelk::LoadPixelWord(PixelAt(own, x)) & 0xFFFFFFu;
      zelk::StoreKeepingFourthByte(written + size_t(x) * kBytesPerPixel, colour);
    };
    for (int64_t first = 0; first < width; first += blockSize) {
      const auto x0 = static_cast<int32_t>(first);
      const int32_t x1 =
          first + blockSize < width ? static_cast<int32_t>(first + blockSize) : width;
      const uint32_t colour =
          gridRow ? grid : zelk::LoadPixelWord(PixelAt(blockRow, x0)) & 0xFFFFFFu;
      // The grid column is the block's last; a block cut short by the
      // picture's edge has none.
      const bool gridColumn = drawsGrid && !gridRow && x0 + blockSize - 1 < x1;
      const int32_t plainEnd = gridColumn ? x1 - 1 : x1;
      int32_t x = x0;
      if constexpr (!kMasked) {
        const __m128i four = _mm_set1_epi32(static_cast<int32_t>(colour));
        for (; plainEnd - x >= 4; x += 4)
          zelk::StoreFourKeepingFourthBytes(written + size_t(x) * kBytesPerPixel, four);
      }
      for (; x < plainEnd; ++x) paint(x, colour);
      if (gridColumn) paint(plainEnd, grid);
    }
  }
};

void PixelatePixels(const PackedFrame& frame, const zelk::MaskBits& mask, int32_t pixelSize,
                    bool grid, Colour gridColour) {
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const int32_t h = in.height;
  // Remainders take the dividend's sign, so they run 0 .. |pixelSize| - 1 and
  // never equal pixelSize - 1 when the size is negative.
  const int64_t blockSize = pixelSize < 0 ? -int64_t{pixelSize} : pixelSize;
  const BlockRows blocks{in, frame.sourceBits(), blockSize, grid && pixelSize > 0, gridColour};
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  const auto row = [&](int32_t y) {
    const auto ry = static_cast<int32_t>(y % blockSize);
    uint8_t* written = out.Row(frame.resultBits(), order.MemoryRow(y));
    if (mask)
      blocks.Row<true>(mask, y, ry, written);
    else
      blocks.Row<false>(mask, y, ry, written);
  };
  zelk::RunRows(0, h, row, [&](int32_t y) { frame.progress().AfterRow(y, h); });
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
