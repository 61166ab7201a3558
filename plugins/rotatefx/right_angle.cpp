// The right-angle turns: whole 32-bit pixels copied, each result row read
// from the source along a row (a half turn) or a column (a quarter turn,
// copied in square tiles).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "rotation.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace rotatefx {
namespace {

// Result rows and columns per tile of a quarter turn: tall and narrow, so
// that the tile reads a few source rows along 128 pixels (whole cache lines
// in order, a few pages) while its result rows, a band of 128, stay in the
// cache until the next tiles fill them.
constexpr int32_t kTileRows = 128, kTileColumns = 8;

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
  const auto rowsOf = [&](int32_t band, auto each) {
    const int64_t y0 = int64_t{band} * bandRows, y1 = std::min<int64_t>(y0 + bandRows, rows);
    for (auto y = static_cast<int32_t>(y0); y < y1; ++y) each(y);
  };
  const auto bandOfRows = [&](int32_t band) {
    for (int32_t x0 = 0; x0 < outWidth; x0 += tileWidth) {
      const int32_t x1 = outWidth - x0 > tileWidth ? x0 + tileWidth : outWidth;
      rowsOf(band, [&](int32_t y) {
        const RowSource source = SourceOfRow(in, frame.sourceBits(), turn, y);
        uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y)) + size_t(x0) * 4;
        for (int32_t x = x0; x < x1; ++x, d += 4) std::memcpy(d, source.from + x * source.step, 4);
      });
    }
  };
  const int32_t bands = rows / bandRows + (rows % bandRows != 0);
  zelk::RunRows(0, bands, bandOfRows, [&](int32_t band) {
    rowsOf(band, [&](int32_t y) { frame.progress().AfterRow(y, rows); });
  });
  return frame.Finish(rows, kUnlockSourceLast);
}

}  // namespace rotatefx
