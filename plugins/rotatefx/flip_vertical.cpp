// FlipVertical: the rows of a 32-bit picture in reverse order.
#include <cstring>

#include "rotatefx.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace rotatefx {

// Copies each source row whole into the opposite row of a new picture; nil for a nil source or
// when either frame step fails.
HostObject FlipVertical(HostObject src, HostObject progress) {
  if (src == nullptr) return nullptr;
  PackedFrame frame(zelk::FetchProgressRoutine(progress));
  if (!frame.LockSource(src, {32})) return nullptr;
  if (!frame.MakeResultLikeSource()) return nullptr;
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  // Pixel bytes only: any row padding is not copied.
  const size_t rowBytes = size_t(in.width) * 4;
  const auto row = [&](int32_t y) {
    // With height 5, source row 0 goes to result row 4 and row 2 stays; MemoryRow then maps that
    // row to the result's own row order.
    std::memcpy(out.Row(frame.resultBits(), order.MemoryRow(in.height - 1 - y)),
                in.Row(frame.sourceBits(), y), rowBytes);
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
  return frame.Finish(in.height);
}

}  // namespace rotatefx
