// Blend: a fill picture laid over the source at a place, mixed by a global
// opacity and, optionally, a fill mask aligned with the fill picture.
//
// All placement is in the source's storage coordinates (column, memory row).
// A bottom-up fill picture takes the vertical location with its sign changed,
// and its 1-bit mask rows from the other end. A result stored in the other
// row order than the source has only its own rows counted from the other
// end, so that it shows on screen the way the source does.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "lines_ahead.h"
#include "tonefx.h"
#include "zelk/binding.h"
#include "zelk/effect.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace tonefx {
namespace {

using zelk::PictureLock;
using zelk::PixelLayout;

struct PointFields {
  int32_t x, y;
};

// A Point's fields as geomtypes lays them out, or (0, 0) for nil.
PointFields PointOrZero(HostObject point) {
  if (point == nullptr) return {0, 0};
  PointFields fields;
  std::memcpy(&fields, static_cast<const char*>(point) + zelk::GeometryDataOffset(), sizeof fields);
  return fields;
}

// Opacity kept to [0, 1]; a value that is not a number counts as 0.
double ClampOpacity(double opacity) {
  if (!(opacity > 0.0)) return 0.0;
  return opacity > 1.0 ? 1.0 : opacity;
}

// The part of the source the fill picture covers, upper bounds exclusive.
struct FillArea {
  int32_t x0, x1, y0, y1;
  int32_t lx, ly;  // where fill pixel (0, 0) lands
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Mask weights: 0 takes the plain mix, 255 keeps the source, values between
// mix the two.
struct NoMask {
  struct Row {
    int32_t Weight(int32_t) const { return 0; }
  };
  Row ForRow(int32_t) const { return {}; }
};

// A 32-bit fill mask: the red byte of the mask pixel paired with the fill pixel.
struct RedByteMask {
  const uint8_t* bits;
  PixelLayout layout;
  struct Row {
    const uint8_t* row;
    int32_t Weight(int32_t fillX) const { return row[size_t(fillX) * 4 + 2]; }
  };
  Row ForRow(int32_t fillY) const { return {layout.Row(bits, fillY)}; }
};

// A 1-bit fill mask: a set bit takes the plain mix, a clear bit keeps the source.
struct BitMask {
  const zelk::MaskBits& bits;
  bool fillBottomUp;
  struct Row {
    const zelk::MaskBits* bits;
    int32_t y;
    int32_t Weight(int32_t fillX) const { return bits->IsSet(fillX, y) ? 0 : 255; }
  };
  Row ForRow(int32_t fillY) const {
    return {&bits, fillBottomUp ? bits.height - 1 - fillY : fillY};
  }
};

struct Weights {
  int32_t source, fill;  // A and B: 256ths of the source and of the fill

  // The plain mix of one byte of the source and of the fill.
  int32_t Mix(int32_t s, int32_t f) const { return (source * s + fill * f) >> 8; }
};

// The plain mix of `count` 32-bit pixels, four at a time in 16-bit lanes
// (A + B is at most 256, so every sum is at most 255 x 256); the fourth
// bytes of `out` stay as they are. Three pictures stream through: the
// lines ahead of each are asked for.
void MixRow32(const uint8_t* s, const uint8_t* f, uint8_t* out, int32_t count, Weights w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sourceWeight = _mm_set1_epi16(int16_t(w.source));
  const __m128i fillWeight = _mm_set1_epi16(int16_t(w.fill));
  const auto mixFour = [&](const uint8_t* s4, const uint8_t* f4, uint8_t* out4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s4));
    const __m128i fp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f4));
    const auto mix = [&](__m128i sourceHalf, __m128i fillHalf) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sourceHalf, sourceWeight),
                                          _mm_mullo_epi16(fillHalf, fillWeight)),
                            8);
    };
    const __m128i low = mix(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(fp, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(fp, zero));
    zelk::StoreFourKeepingFourthBytes(out4, _mm_packus_epi16(low, high));
  };
  int32_t x = 0;
  // A 64-byte line of each picture a round.
  for (; x + 16 <= count; x += 16, s += 64, f += 64, out += 64) {
    AskAhead(s), AskAhead(f), AskAhead(out);
    for (int k = 0; k < 64; k += 16) mixFour(s + k, f + k, out + k);
  }
  for (; x + 4 <= count; x += 4, s += 16, f += 16, out += 16) mixFour(s, f, out);
  for (; x < count; ++x, s += 4, f += 4, out += 4)
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(w.Mix(s[c], f[c]));
}

template <int kBytesPerPixel, class Mask>
void BlendArea(const PictureLock& source, const PictureLock& fill, uint8_t* resultBits,
               const PixelLayout& resultLayout, const FillArea& area, Weights w, const Mask& mask,
               const zelk::Progress& progress) {
  const zelk::RowOrder order = zelk::RowOrder::For(source.layout(), resultLayout);
  const auto row = [&](int32_t y) {
    // Locals: a store through out could change what the captured names hold.
    const FillArea a = area;
    const Weights weights = w;
    const int32_t fillY = y - a.ly;
    const uint8_t* s = source.layout().Row(source.bits(), y) + size_t(a.x0) * kBytesPerPixel;
    const uint8_t* f = fill.layout().Row(fill.bits(), fillY) + size_t(a.x0 - a.lx) * kBytesPerPixel;
    uint8_t* out = resultLayout.Row(resultBits, order.MemoryRow(y)) + size_t(a.x0) * kBytesPerPixel;
    if constexpr (kBytesPerPixel == 4 && std::is_same_v<Mask, NoMask>) {
      MixRow32(s, f, out, a.x1 - a.x0, weights);
      return;
    }
    const auto maskRow = mask.ForRow(fillY);
    for (int32_t x = a.x0; x < a.x1; ++x) {
      const int32_t m = maskRow.Weight(x - a.lx);
      for (int c = 0; c < 3; ++c) {
        const int32_t t = weights.Mix(s[c], f[c]);
        out[c] = static_cast<uint8_t>(m == 0     ? t
                                      : m == 255 ? s[c]
                                                 : ((255 - m) * t + m * s[c]) >> 8);
      }
      s += kBytesPerPixel;
      f += kBytesPerPixel;
      out += kBytesPerPixel;
    }
  };
  zelk::RunRows(area.y0, area.y1, row, [&](int32_t y) { progress.AfterRow(y, area.y1); });
}

template <class Mask>
void BlendWith(int32_t bytesPerPixel, const PictureLock& source, const PictureLock& fill,
               zelk::EffectFrame& frame, const FillArea& area, Weights w, const Mask& mask) {
  if (bytesPerPixel == 4)
    BlendArea<4>(source, fill, frame.resultBits(), frame.resultLayout(), area, w, mask,
                 frame.progress());
  else
    BlendArea<3>(source, fill, frame.resultBits(), frame.resultLayout(), area, w, mask,
                 frame.progress());
}

// Whether a picture's description covers at least `width` × `height`.
bool Covers(const PictureLock& picture, int32_t width, int32_t height) {
  return picture.description().width >= width && picture.description().height >= height;
}

}  // namespace

HostObject Blend(HostObject src, HostObject fillPicture, double opacity, HostObject fillMask,
                 HostObject location, HostObject size, HostObject progress) {
  if (src == nullptr || fillPicture == nullptr) return nullptr;
  const PointFields place = PointOrZero(location);
  int32_t lx = place.x, ly = place.y;
  opacity = ClampOpacity(opacity);

  zelk::EffectFrame frame(zelk::FetchProgressRoutine(progress));
  PictureLock source, fill;
  if (!source.Lock(src)) return nullptr;
  if (!fill.Lock(fillPicture)) return nullptr;
  const bool fillBottomUp = fill.layout().bottomUp;
  if (fillBottomUp) ly = static_cast<int32_t>(0u - static_cast<uint32_t>(ly));

  const int32_t depth = source.layout().depth;
  if ((depth != 24 && depth != 32) || fill.layout().depth != depth) return nullptr;
  if (!source.layout().RowsFit() || !fill.layout().RowsFit()) return nullptr;
  const int32_t width = source.description().width;
  const int32_t height = source.description().height;
  if (!frame.MakeResult(width, height, depth)) return nullptr;

  const int32_t fillWidth = fill.description().width;
  const int32_t fillHeight = fill.description().height;
  int32_t sw = fillWidth, sh = fillHeight;
  if (size != nullptr) {
    const PointFields wanted = PointOrZero(size);
    sw = (wanted.x > fillWidth || wanted.x < 0) ? fillWidth : wanted.x;
    sh = (wanted.y > fillHeight || wanted.y < 0) ? fillHeight : wanted.y;
  }

  const int32_t bytesPerPixel = depth / 8;
  if (!(lx == 0 && ly == 0 && sw == width && sh == height && fillMask == nullptr)) {
    const zelk::RowOrder order = zelk::RowOrder::For(source.layout(), frame.resultLayout());
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(frame.resultLayout().Row(frame.resultBits(), order.MemoryRow(y)),
                  source.layout().Row(source.bits(), y), size_t(width) * size_t(bytesPerPixel));
  }

  // Bounds in 64 bits: a far location plus a size must not wrap around.
  FillArea area;
  area.lx = lx;
  area.ly = ly;
  area.x0 = std::max(lx, 0);
  area.x1 = static_cast<int32_t>(std::min<int64_t>(width, int64_t(lx) + sw));
  area.y0 = std::max(ly, 0);
  area.y1 = static_cast<int32_t>(std::min<int64_t>(height, int64_t(ly) + sh));
  const Weights w = {static_cast<int32_t>(256.0 * (1.0 - opacity)),
                     static_cast<int32_t>(256.0 * opacity)};

  if (area.Empty()) {
    // Nothing to blend.
  } else if (fillMask == nullptr) {
    BlendWith(bytesPerPixel, source, fill, frame, area, w, NoMask{});
  } else {
    PictureLock mask;
    if (mask.Lock(fillMask)) {
      const int32_t maskDepth = mask.layout().depth;
      if (maskDepth == 32) {
        // Refused when smaller than the used part of the fill, as 1-bit masks are.
        if (Covers(mask, sw, sh) && mask.layout().RowsFit())
          BlendWith(bytesPerPixel, source, fill, frame, area, w,
                    RedByteMask{mask.bits(), mask.layout()});
        mask.Unlock();
      } else {
        mask.Unlock();
        zelk::MaskBitsLock bits;
        if (maskDepth == 1 && bits.Lock(fillMask, sw, sh))
          BlendWith(bytesPerPixel, source, fill, frame, area, w,
                    BitMask{bits.bits(), fillBottomUp});
      }
    }
  }

  fill.Unlock();
  source.Unlock();
  return frame.Finish(height);
}

}  // namespace tonefx
