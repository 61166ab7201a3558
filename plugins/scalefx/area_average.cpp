// The area-averaging filter: a line of n pixels shrunk to m by weighing each
// source pixel by how much of it a result pixel covers.
#include <cmath>
#include <vector>

#include "scalefx.h"

namespace scalefx {
namespace {

constexpr int kChannels = 3;  // blue, green, red

// trunc(v) of a value known to lie in 0 .. 255 (plus rounding), as a byte.
uint8_t LowByte(double v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }

// trunc(v) of a byte times a part of a pixel (0 <= v <= 255, never -0: the
// parts are +0 or more): the conversion to an integer and back gives it
// exactly, in an operation two lanes of doubles also have.
double TruncatedPart(double v) { return static_cast<double>(static_cast<int32_t>(v)); }

}  // namespace

// Running sums and the position inside the current result pixel are doubles;
// every conversion to an integer truncates toward zero. A result pixel's sums
// end with the covered part of the source pixel that completes it, and the
// next one starts with the rest of that pixel.
void AverageLine(const uint8_t* source, ptrdiff_t sourceStep, int32_t n, uint8_t* result,
                 ptrdiff_t resultStep, int32_t m) {
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  double pos = 0.0;
  double sums[kChannels] = {0.0, 0.0, 0.0};
  int32_t written = 0;
  // Pixels are reached by index, so that a line walked backwards (a negative
  // step) never forms an address outside the picture.
  const auto resultPixel = [&](int32_t k) { return result + ptrdiff_t{k} * resultStep; };
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = source + ptrdiff_t{i} * sourceStep;
    pos += 1.0;
    if (pos < ratio) {
      for (int c = 0; c < kChannels; ++c) sums[c] += p[c];
      continue;
    }
    pos -= ratio;
    const double covered = 1.0 - pos;
    for (int c = 0; c < kChannels; ++c) sums[c] += std::trunc(p[c] * covered);
    // Never more than m pixels: rounding never asks for one more, but the
    // limit keeps the write inside the line whatever the arithmetic does.
    if (written < m) {
      uint8_t* out = resultPixel(written);
      for (int c = 0; c < kChannels; ++c) out[c] = LowByte(sums[c] / ratio);
      ++written;
    }
    for (int c = 0; c < kChannels; ++c) sums[c] = std::trunc(p[c] * pos);
  }
  // A ratio rounded up leaves the last result pixel short of a whole ratio.
  if (written < m && pos > 0.0) {
    uint8_t* out = resultPixel(written);
    for (int c = 0; c < kChannels; ++c) out[c] = LowByte(sums[c] / pos);
  }
}

void AverageColumns(const uint8_t* source, uint32_t sourceStride, int32_t n, uint8_t* result,
                    ptrdiff_t resultStep, int32_t m, int32_t bytesPerPixel, int32_t columns) {
  // The position, and so which rows complete a result pixel, is the same for
  // every column: only the sums are the column's own. Every byte of the band
  // has its sum, the fourth of a 32-bit pixel too (never written), so that
  // each step is one plain loop over the row.
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  double pos = 0.0;
  const size_t bytes = size_t(columns) * size_t(bytesPerPixel);
  std::vector<double> sums(bytes, 0.0);
  double* sum = sums.data();
  int32_t written = 0;
  const auto writeRow = [&](uint8_t* out, double divisor) {
    for (size_t k = 0; k < bytes; k += size_t(bytesPerPixel))
      for (int c = 0; c < kChannels; ++c) out[k + c] = LowByte(sum[k + c] / divisor);
  };
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* row = source + size_t(i) * sourceStride;
    pos += 1.0;
    if (pos < ratio) {
      for (size_t k = 0; k < bytes; ++k) sum[k] += row[k];
      continue;
    }
    pos -= ratio;
    const double covered = 1.0 - pos;
    for (size_t k = 0; k < bytes; ++k) sum[k] += TruncatedPart(row[k] * covered);
    if (written < m) writeRow(result + ptrdiff_t{written++} * resultStep, ratio);
    for (size_t k = 0; k < bytes; ++k) sum[k] = TruncatedPart(row[k] * pos);
  }
  if (written < m && pos > 0.0) writeRow(result + ptrdiff_t{written} * resultStep, pos);
}

}  // namespace scalefx
