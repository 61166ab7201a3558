// FlipHorizontal: every row mirrored, at 32 bits or bit by bit at 1 bit.
#include <cstring>

#include "rotatefx.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace rotatefx {
namespace {

void MirrorPixelRows(const PackedFrame& frame, const RowOrder& order) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const auto row = [&](int32_t y) {
    const int32_t width = in.width;  // a local: a store through d could change what in names
    const uint8_t* s = in.Row(frame.sourceBits(), y);
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    // The whole pixel, fourth byte included.
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(d + size_t(x) * 4, s + size_t(width - 1 - x) * 4, 4);
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
}

// Only the bits of the row's pixels are written; the bits after the last
// pixel keep what newPicture gave them.
void MirrorBitRows(const PackedFrame& frame, const RowOrder& order) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const auto row = [&](int32_t y) {
    const uint8_t* s = in.Row(frame.sourceBits(), y);
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (int32_t x = 0; x < in.width; ++x)
      zelk::SetOneBitPixel(d, x, zelk::OneBitPixel(s, in.width - 1 - x));
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
}

}  // namespace

HostObject FlipHorizontal(HostObject src, HostObject progress) {
  if (src == nullptr) return nullptr;
  PackedFrame frame(zelk::FetchProgressRoutine(progress));
  if (!frame.LockSource(src, {32, 1})) return nullptr;
  if (!frame.MakeResultLikeSource()) return nullptr;
  const zelk::PixelLayout& in = frame.sourceLayout();
  const RowOrder order = RowOrder::For(in, frame.resultLayout());
  if (in.depth == 1)
    MirrorBitRows(frame, order);
  else
    MirrorPixelRows(frame, order);
  return frame.Finish(in.height);
}

}  // namespace rotatefx
