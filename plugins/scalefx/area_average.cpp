// The area-averaging filter: a line of n pixels shrunk to m by weighing each
// source pixel by how much of it a result pixel covers.
#include <emmintrin.h>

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

// Blue and green, and red (beside a lane that stays 0), of one pixel.
struct PixelSums {
  __m128d blueGreen = _mm_setzero_pd(), red = _mm_setzero_pd();

  static PixelSums Of(const uint8_t* p) { return {_mm_set_pd(p[1], p[0]), _mm_set_pd(0, p[2])}; }
  PixelSums operator+(const PixelSums& o) const {
    return {_mm_add_pd(blueGreen, o.blueGreen), _mm_add_pd(red, o.red)};
  }
  PixelSums operator*(double f) const {
    return {_mm_mul_pd(blueGreen, _mm_set1_pd(f)), _mm_mul_pd(red, _mm_set1_pd(f))};
  }
  PixelSums operator/(double d) const {
    return {_mm_div_pd(blueGreen, _mm_set1_pd(d)), _mm_div_pd(red, _mm_set1_pd(d))};
  }
  // TruncatedPart in every lane.
  PixelSums Truncated() const {
    return {_mm_cvtepi32_pd(_mm_cvttpd_epi32(blueGreen)), _mm_cvtepi32_pd(_mm_cvttpd_epi32(red))};
  }
  // LowByte of each channel.
  void WriteTo(uint8_t* out) const {
    const __m128i bg = _mm_cvttpd_epi32(blueGreen);
    out[0] = static_cast<uint8_t>(_mm_cvtsi128_si32(bg));
    out[1] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(bg, 4)));
    out[2] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_cvttpd_epi32(red)));
  }
};

// A line or band shrunk to exactly half: with a ratio of 2 the position
// only takes the values 1 and 0, each result pixel's sums are the two source
// pixels' bytes as whole numbers, and their quotient by 2, truncated, is the
// integer sum shifted right once.
uint8_t HalfOfSum(int32_t a, int32_t b) { return static_cast<uint8_t>((a + b) >> 1); }

void HalveLine(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* result, ptrdiff_t resultStep,
               int32_t m) {
  for (int32_t k = 0; k < m; ++k) {
    const uint8_t* first = source + ptrdiff_t{2 * k} * sourceStep;
    const uint8_t* second = first + sourceStep;
    uint8_t* out = result + ptrdiff_t{k} * resultStep;
    for (int c = 0; c < kChannels; ++c) out[c] = HalfOfSum(first[c], second[c]);
  }
}

void HalveColumns(const uint8_t* source, uint32_t sourceStride, uint8_t* result,
                  ptrdiff_t resultStep, int32_t m, int32_t bytesPerPixel, int32_t columns) {
  const size_t bytes = size_t(columns) * size_t(bytesPerPixel);
  for (int32_t k = 0; k < m; ++k) {
    const uint8_t* first = source + size_t(2 * k) * sourceStride;
    const uint8_t* second = first + sourceStride;
    uint8_t* out = result + ptrdiff_t{k} * resultStep;
    for (size_t p = 0; p < bytes; p += size_t(bytesPerPixel))
      for (int c = 0; c < kChannels; ++c) out[p + c] = HalfOfSum(first[p + c], second[p + c]);
  }
}

}  // namespace

// Running sums and the position inside the current result pixel are doubles;
// every conversion to an integer truncates toward zero. A result pixel's sums
// end with the covered part of the source pixel that completes it, and the
// next one starts with the rest of that pixel. Blue and green are summed in
// the two lanes of one SSE2 register and red in another: each lane takes
// the same IEEE operations, in the same order, as one channel alone would.
void AverageLine(const uint8_t* source, ptrdiff_t sourceStep, int32_t n, uint8_t* result,
                 ptrdiff_t resultStep, int32_t m) {
  if (n == 2 * int64_t{m}) return HalveLine(source, sourceStep, result, resultStep, m);
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  double pos = 0.0;
  PixelSums sums;
  int32_t written = 0;
  // Pixels are reached by index, so that a line walked backwards (a negative
  // step) never forms an address outside the picture.
  const auto resultPixel = [&](int32_t k) { return result + ptrdiff_t{k} * resultStep; };
  for (int32_t i = 0; i < n; ++i) {
    const PixelSums p = PixelSums::Of(source + ptrdiff_t{i} * sourceStep);
    pos += 1.0;
    if (pos < ratio) {
      sums = sums + p;
      continue;
    }
    pos -= ratio;
    const double covered = 1.0 - pos;
    sums = sums + (p * covered).Truncated();
    // Never more than m pixels: rounding never asks for one more, but the
    // limit keeps the write inside the line whatever the arithmetic does.
    if (written < m) (sums / ratio).WriteTo(resultPixel(written++));
    sums = (p * pos).Truncated();
  }
  // A ratio rounded up leaves the last result pixel short of a whole ratio.
  if (written < m && pos > 0.0) (sums / pos).WriteTo(resultPixel(written));
}

void AverageColumns(const uint8_t* source, uint32_t sourceStride, int32_t n, uint8_t* result,
                    ptrdiff_t resultStep, int32_t m, int32_t bytesPerPixel, int32_t columns) {
  // The position, and so which rows complete a result pixel, is the same for
  // every column: only the sums are the column's own. Every byte of the band
  // has its sum, the fourth of a 32-bit pixel too (never written), so that
  // each step is one plain loop over the row.
  if (n == 2 * int64_t{m})
    return HalveColumns(source, sourceStride, result, resultStep, m, bytesPerPixel, columns);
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
