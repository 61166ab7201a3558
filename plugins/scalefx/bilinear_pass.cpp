// The bilinear pass used for every enlargement. Sample positions are not
// centred: result pixel 0 takes source pixel 0 exactly, and the last pixels
// of an enlarged line repeat the last source pixel.
#include <vector>

#include "scalefx.h"
#include "zelk/rows.h"

namespace scalefx {
namespace {

// Where result column j samples: the same for every row, so worked out once.
struct Column {
  int32_t left, right;  // byte offsets of the two source pixels
  double tx, rest;      // the right pixel's weight, and 1 - tx
};

template <int Bpp>
void Interpolate(const PixelLayout& source, const uint8_t* sourceBits, const PixelLayout& result,
                 uint8_t* resultBits, const Progress& progress) {
  const int32_t w = source.width;
  const int32_t h = source.height;
  const double xr = static_cast<double>(w) / result.width;
  const double yr = static_cast<double>(h) / result.height;
  std::vector<Column> columns(static_cast<size_t>(result.width));
  for (int32_t j = 0; j < result.width; ++j) {
    const double fx = j * xr;
    const int32_t x0 = static_cast<int32_t>(fx);
    const int32_t x1 = x0 + 1 >= w ? x0 : x0 + 1;
    const double tx = fx - x0;
    columns[size_t(j)] = {x0 * Bpp, x1 * Bpp, tx, 1 - tx};
  }
  const zelk::RowOrder order = zelk::RowOrder::For(source, result);
  const auto row = [&](int32_t i) {
    const double fy = i * yr;
    const int32_t y0 = static_cast<int32_t>(fy);  // i * yr < h: always a row
    const int32_t y1 = y0 + 1 >= h ? y0 : y0 + 1;
    const double ty = fy - y0;
    const uint8_t* row0 = source.Row(sourceBits, y0);
    const uint8_t* row1 = source.Row(sourceBits, y1);
    uint8_t* out = result.Row(resultBits, order.MemoryRow(i));
    for (const Column& column : columns) {
      const uint8_t* a = row0 + column.left;
      const uint8_t* b = row0 + column.right;
      const uint8_t* c = row1 + column.left;
      const uint8_t* e = row1 + column.right;
      for (int ch = 0; ch < 3; ++ch) {
        const double value = (a[ch] * column.rest + b[ch] * column.tx) * (1 - ty) +
                             (c[ch] * column.rest + e[ch] * column.tx) * ty;
        out[ch] = static_cast<uint8_t>(static_cast<int32_t>(value));
      }
      out += Bpp;
    }
  };
  zelk::RunRows(0, result.height, row, [&](int32_t i) { progress.AfterRow(i, result.height); });
}

}  // namespace

void BilinearPass(const PixelLayout& source, const uint8_t* sourceBits, const PixelLayout& result,
                  uint8_t* resultBits, const Progress& progress) {
  if (source.bytesPerPixel == 4)
    Interpolate<4>(source, sourceBits, result, resultBits, progress);
  else
    Interpolate<3>(source, sourceBits, result, resultBits, progress);
}

}  // namespace scalefx
