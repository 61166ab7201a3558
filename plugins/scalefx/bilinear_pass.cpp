// The bilinear pass used for every enlargement. Sample positions are not
// centred: result pixel 0 takes source pixel 0 exactly, and the last pixels
// of an enlarged line repeat the last source pixel.
#include <emmintrin.h>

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

// A 32-bit pixel's four channels as doubles: blue and green, red and the
// fourth byte.
struct Lanes {
  __m128d low, high;
  static Lanes Of(const uint8_t* pixel) {
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(zelk::LoadPixelWord(pixel)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return {_mm_cvtepi32_pd(words), _mm_cvtepi32_pd(_mm_srli_si128(words, 8))};
  }
};

// a * rest + b * tx in each lane, as the scalar rule writes it.
inline __m128d Mix(__m128d a, __m128d b, __m128d rest, __m128d tx) {
  return _mm_add_pd(_mm_mul_pd(a, rest), _mm_mul_pd(b, tx));
}

// One row of 32-bit pixels, two channels to an SSE2 register: the same
// operations in the same order as the scalar loop below, so the same bits.
void InterpolateRow(const uint8_t* row0, const uint8_t* row1, double ty,
                    const std::vector<Column>& columns, uint8_t* out) {
  const __m128d down = _mm_set1_pd(ty), up = _mm_set1_pd(1 - ty);
  for (const Column& column : columns) {
    const __m128d tx = _mm_set1_pd(column.tx), rest = _mm_set1_pd(column.rest);
    const Lanes a = Lanes::Of(row0 + column.left), b = Lanes::Of(row0 + column.right);
    const Lanes c = Lanes::Of(row1 + column.left), e = Lanes::Of(row1 + column.right);
    const __m128d low = _mm_add_pd(_mm_mul_pd(Mix(a.low, b.low, rest, tx), up),
                                   _mm_mul_pd(Mix(c.low, e.low, rest, tx), down));
    const __m128d high = _mm_add_pd(_mm_mul_pd(Mix(a.high, b.high, rest, tx), up),
                                    _mm_mul_pd(Mix(c.high, e.high, rest, tx), down));
    // Truncated toward zero, as static_cast<int32_t> does; every value is 0..255.
    const __m128i blueGreen = _mm_cvttpd_epi32(low), red = _mm_cvttpd_epi32(high);
    const uint32_t bgr =
        zelk::PackBgr(uint32_t(_mm_cvtsi128_si32(blueGreen)) & 0xFF,
                      uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(blueGreen, 4))) & 0xFF,
                      uint32_t(_mm_cvtsi128_si32(red)) & 0xFF);
    zelk::StoreKeepingFourthByte(out, bgr);
    out += 4;
  }
}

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
    if constexpr (Bpp == 4) {
      InterpolateRow(row0, row1, ty, columns, out);
      return;
    }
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
