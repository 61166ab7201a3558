// The right-angle turns: whole 32-bit pixels copied, each result row read
// from the source along a row (a half turn) or a column (a quarter turn,
// copied in tiles, four rows by four columns at a time).
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "rotation.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace rotatefx {
namespace {

// Result rows and columns per tile of a quarter turn: tall and narrow, so
// that the tile reads 16 source rows along 128 pixels (whole cache lines in
// order, a few pages) while it writes one whole 64-byte line of each of its
// 128 result rows.
constexpr int32_t kTileRows = 128, kTileColumns = 16;

// Where result row y starts in the source, and the bytes from one of its
// pixels to the next.
struct RowSource {
  const uint8_t* from;
  ptrdiff_t step;
};

RowSource SourceOfRow(const zelk::PixelLayout& in, const uint8_t* bits, RightAngle turn,
                      int32_t y) {
  const auto stride = static_cast<ptrdiff_t>(in.stride);
  const int32_t w = in.width, h = in.height;
  switch (turn) {
    case RightAngle::k90:  // result (x, y) = source (y, h-1-x)
      return {in.Row(bits, h - 1) + size_t(y) * 4, -stride};
    case RightAngle::k180:  // result (x, y) = source (w-1-x, h-1-y)
      return {in.Row(bits, h - 1 - y) + size_t(w - 1) * 4, -4};
    default:  // k270: result (x, y) = source (w-1-y, x)
      return {in.Row(bits, 0) + size_t(w - 1 - y) * 4, stride};
  }
}

// Four result rows of a quarter turn over columns [x0, x0 + kTileColumns):
// the source's four pixels from `source` on are one pixel of each of the
// rows `to` starts, so four 16-byte loads a source row apart, transposed,
// are four columns of the four rows.
inline void QuarterTurnFourRows(const RowSource& source, uint8_t* const (&to)[4], int32_t x0) {
  const auto sourceAt = [&](int32_t x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.from + x * source.step));
  };
  for (int32_t x = x0; x < x0 + kTileColumns; x += 4) {
    const __m128i p0 = sourceAt(x), p1 = sourceAt(x + 1), p2 = sourceAt(x + 2),
                  p3 = sourceAt(x + 3);
    const __m128i low01 = _mm_unpacklo_epi32(p0, p1), low23 = _mm_unpacklo_epi32(p2, p3);
    const __m128i high01 = _mm_unpackhi_epi32(p0, p1), high23 = _mm_unpackhi_epi32(p2, p3);
    const size_t offset = size_t(x - x0) * 4;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to[0] + offset), _mm_unpacklo_epi64(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to[1] + offset), _mm_unpackhi_epi64(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to[2] + offset),
                     _mm_unpacklo_epi64(high01, high23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to[3] + offset),
                     _mm_unpackhi_epi64(high01, high23));
  }
}

}  // namespace

HostObject TurnByRightAngle(EffectFrame& frame, RightAngle turn) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const bool quarter = turn != RightAngle::k180;
  const int32_t outWidth = quarter ? in.height : in.width, rows = quarter ? in.width : in.height;
  if (!frame.MakeResult(outWidth, rows, 32)) return nullptr;
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  // A half turn reads rows; a quarter turn reads columns, a tile at a time.
  const int32_t bandRows = quarter ? kTileRows : 1;
  const int32_t tileWidth = quarter ? kTileColumns : outWidth;
  const auto rowsOfBand = [&](int32_t band) {
    const int64_t y0 = int64_t{band} * bandRows;
    return std::pair<int32_t, int32_t>(y0, std::min<int64_t>(y0 + bandRows, rows));
  };
  const auto resultAt = [&](int32_t y, int32_t x) {
    return out.Row(frame.resultBits(), order.MemoryRow(y)) + size_t(x) * 4;
  };
  const auto copyPixels = [&](int32_t y, int32_t x0, int32_t x1) {
    const RowSource source = SourceOfRow(in, frame.sourceBits(), turn, y);
    uint8_t* d = resultAt(y, x0);
    for (int32_t x = x0; x < x1; ++x, d += 4) std::memcpy(d, source.from + x * source.step, 4);
  };
  // Quarter-turn tiles start where the first result row's 64-byte lines do
  // (every row's, when the stride is whole lines), so that each tile writes
  // whole lines; the columns before the first line start are a tile of
  // their own.
  const auto firstRow = reinterpret_cast<uintptr_t>(out.Row(frame.resultBits(), 0));
  const int32_t firstTileWidth = quarter ? int32_t((64 - firstRow % 64) % 64 / 4) : 0;
  const auto bandOfRows = [&](int32_t band) {
    const auto [y0, y1] = rowsOfBand(band);
    for (int32_t x0 = 0, x1; x0 < outWidth; x0 = x1) {
      const int32_t width = x0 == 0 && firstTileWidth > 0 ? firstTileWidth : tileWidth;
      x1 = x0 + std::min(width, outWidth - x0);
      int32_t y = y0;
      if (quarter && x1 - x0 == kTileColumns) {
        for (; y + 4 <= y1; y += 4) {
          // A source row's four pixels run from result row y to y+3 (k90)
          // or from y+3 down to y (k270).
          const int32_t first = turn == RightAngle::k90 ? y : y + 3;
          const int32_t next = turn == RightAngle::k90 ? 1 : -1;
          uint8_t* const to[4] = {resultAt(first, x0), resultAt(first + next, x0),
                                  resultAt(first + 2 * next, x0), resultAt(first + 3 * next, x0)};
          QuarterTurnFourRows(SourceOfRow(in, frame.sourceBits(), turn, first), to, x0);
        }
      }
      for (; y < y1; ++y) copyPixels(y, x0, x1);
    }
  };
  const int32_t bands = rows / bandRows + (rows % bandRows != 0);
  zelk::RunRows(0, bands, bandOfRows, [&](int32_t band) {
    const auto [y0, y1] = rowsOfBand(band);
    for (int32_t y = y0; y < y1; ++y) frame.progress().AfterRow(y, rows);
  });
  return frame.Finish(rows, kUnlockSourceLast);
}

}  // namespace rotatefx
