// Wave: every row shifts sideways by a sine of its row, every column up or
// down by a cosine of its column, both with a period of 128 pixels and an
// amplitude of `waves` pixels. Where the shifted position leaves the picture
// the background colour is written. Rows and columns are taken in memory
// order; a position that is no finite number counts as outside.
#include <cmath>
#include <vector>

#include "wavefx.h"
#include "zelk/maths.h"
#include "zelk/rows.h"

namespace wavefx {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPerPeriodPixel = 0.0078125;  // 1 / 128: one period is 128 pixels

void WavePixels(const PackedFrame& frame, const zelk::MaskBits& mask, double waves,
                Colour background) {
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const uint8_t* source = frame.sourceBits();
  const int32_t w = in.width;
  const int32_t h = in.height;
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  // A column's shift is the same on every row: one cosine per column.
  std::vector<double> shiftY(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x)
    shiftY[size_t(x)] = waves * zelk::maths::Cos(x * kTwoPi * kPerPeriodPixel);
  const auto row = [&](int32_t y) {
    const double shiftX = waves * zelk::maths::Sin(y * kTwoPi * kPerPeriodPixel);
    const uint8_t* own = in.Row(source, y);
    uint8_t* written = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (int32_t x = 0; x < w; ++x, own += kBytesPerPixel, written += kBytesPerPixel) {
      if (!Applies(mask, x, y)) {
        CopyColour(own, written);
        continue;
      }
      int32_t sx = 0, sy = 0;
      if (TruncatedIndex(x + shiftX, w, sx) && TruncatedIndex(y + shiftY[size_t(x)], h, sy))
        CopyColour(PixelAt(in.Row(source, sy), sx), written);
      else
        background.WriteTo(written);
    }
  };
  zelk::RunRows(0, h, row, [&](int32_t y) { frame.progress().AfterRow(y, h); });
}

}  // namespace

HostObject Wave(HostObject src, double waves, uint32_t backColor, HostObject mask,
                HostObject progressObject) {
  if (src == nullptr) return nullptr;
  return RunWaveEffect(src, mask, progressObject,
                       [&](const PackedFrame& frame, const zelk::MaskBits& bits) {
                         WavePixels(frame, bits, waves, Colour::Of(backColor));
                       });
}

}  // namespace wavefx
