// The right-angle turns: whole 32-bit pixels copied, one result row at a
// time, each row read from the source along a row or a column.
#include <cstddef>
#include <cstring>

#include "rotation.h"
#include "zelk/picture.h"

namespace rotatefx {

HostObject TurnByRightAngle(EffectFrame& frame, RightAngle turn) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const int32_t w = in.width, h = in.height;
  const bool quarter = turn != RightAngle::k180;
  const int32_t outWidth = quarter ? h : w, rows = quarter ? w : h;
  if (!frame.MakeResult(outWidth, rows, 32)) return nullptr;
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  const uint8_t* bits = frame.sourceBits();
  const auto stride = static_cast<ptrdiff_t>(in.stride);
  for (int32_t y = 0; y < rows; ++y) {
    // Result row y starts at source pixel `from` and walks by `step` bytes.
    const uint8_t* from;
    ptrdiff_t step;
    switch (turn) {
      case RightAngle::k90:  // result (x, y) = source (y, h-1-x)
        from = in.Row(bits, h - 1) + size_t(y) * 4;
        step = -stride;
        break;
      case RightAngle::k180:  // result (x, y) = source (w-1-x, h-1-y)
        from = in.Row(bits, h - 1 - y) + size_t(w - 1) * 4;
        step = -4;
        break;
      default:  // k270: result (x, y) = source (w-1-y, x)
        from = in.Row(bits, 0) + size_t(w - 1 - y) * 4;
        step = stride;
        break;
    }
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (int32_t x = 0; x < outWidth; ++x, d += 4) std::memcpy(d, from + x * step, 4);
    frame.progress().AfterRow(y, rows);
  }
  return frame.Finish(rows, kUnlockSourceLast);
}

}  // namespace rotatefx
