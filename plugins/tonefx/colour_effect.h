// The loop shared by the colour-masked tone operations (GrayScale,
// Brightness, Contrast, ColorFilter, Sepia).
//
// Each operation is a pixel rule: a small struct whose Apply(source pixel,
// effect) writes the effect's blue, green and red values for one pixel. The
// rule is built once per call (its tables included) and inlined into a loop
// instantiated per source and mask pixel size, so that the loop makes no
// call per pixel other than the progress report after a row. A rule that
// SSE2 can take whole also has ApplyRow(source row, result row, width) for
// 32-bit pictures without a mask.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "tonefx.h"
#include "zelk/effect.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace tonefx {

// One 256-entry lookup per channel, indexed by the source channel value.
struct ChannelTables {
  uint8_t blue[256];
  uint8_t green[256];
  uint8_t red[256];

  // Bytes are blue, green, red.
  void Apply(const uint8_t* source, uint8_t* effect) const {
    effect[0] = blue[source[0]];
    effect[1] = green[source[1]];
    effect[2] = red[source[2]];
  }
};

// Each channel moved by its own amount (-255 to 255) and clamped to 0..255:
// a saturating addition or subtraction, which SSE2 makes sixteen bytes at a
// time, the same values as a table of ClampChannel(c + amount).
struct ChannelShifts {
  int32_t blue, green, red;

  void Apply(const uint8_t* source, uint8_t* effect) const {
    effect[0] = static_cast<uint8_t>(zelk::ClampChannel(source[0] + blue));
    effect[1] = static_cast<uint8_t>(zelk::ClampChannel(source[1] + green));
    effect[2] = static_cast<uint8_t>(zelk::ClampChannel(source[2] + red));
  }

  // A row of 32-bit pixels; the fourth bytes of `d` stay as they are.
  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
    const auto raise = [](int32_t amount) { return uint32_t(amount > 0 ? amount : 0); };
    const auto lower = [](int32_t amount) { return uint32_t(amount < 0 ? -amount : 0); };
    const __m128i up =
        _mm_set1_epi32(int32_t(zelk::PackBgr(raise(blue), raise(green), raise(red))));
    const __m128i down =
        _mm_set1_epi32(int32_t(zelk::PackBgr(lower(blue), lower(green), lower(red))));
    const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, s += 16, d += 16) {
      const __m128i moved = _mm_subs_epu8(
          _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), up), down);
      const __m128i kept = _mm_and_si128(fourth, _mm_loadu_si128(reinterpret_cast<__m128i*>(d)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                       _mm_or_si128(_mm_andnot_si128(fourth, moved), kept));
    }
    for (; x < width; ++x, s += 4, d += 4) {
      uint8_t e[3];
      Apply(s, e);
      zelk::StoreKeepingFourthByte(d, zelk::PackBgr(e[0], e[1], e[2]));
    }
  }
};

// The grey levels of pixels weighted as (first + second) + third, each term
// a weight times one channel, in double precision as the per-pixel rules
// write it; `shift` picks a channel out of a pixel word (0 blue, 8 green,
// 16 red).
struct LevelWeights {
  double first, second, third;
  int firstShift, secondShift, thirdShift;

  double Level(const uint8_t* pixel) const {
    return (first * pixel[firstShift / 8] + second * pixel[secondShift / 8]) +
           third * pixel[thirdShift / 8];
  }
  // The levels of the four 32-bit pixels of `pixels`, truncated toward zero
  // to 32-bit integers: the same operations in two pairs of lanes.
  __m128i FourLevels(__m128i pixels) const {
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_and_si128(_mm_srl_epi32(pixels, _mm_cvtsi32_si128(firstShift)), byte);
    const __m128i b = _mm_and_si128(_mm_srl_epi32(pixels, _mm_cvtsi32_si128(secondShift)), byte);
    const __m128i c = _mm_and_si128(_mm_srl_epi32(pixels, _mm_cvtsi32_si128(thirdShift)), byte);
    const auto pair = [&](int half) {
      const auto lanes = [half](__m128i v) {
        return _mm_cvtepi32_pd(half == 0 ? v : _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
      };
      const __m128d sum = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(first), lanes(a)),
                                     _mm_mul_pd(_mm_set1_pd(second), lanes(b)));
      return _mm_cvttpd_epi32(_mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(third), lanes(c))));
    };
    return _mm_unpacklo_epi64(pair(0), pair(1));
  }
};

// Applies `word(level)` to each pixel of a row of 32-bit pixels, the levels
// taken four at a time; `word` gives blue, green and red packed with a zero
// fourth byte, and the fourth bytes of `d` stay as they are.
template <class Word>
void LevelRow(const LevelWeights& weights, const uint8_t* s, uint8_t* d, int32_t width,
              const Word& word) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4, s += 16, d += 16) {
    alignas(16) int32_t levels[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(levels),
                    weights.FourLevels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
    for (int k = 0; k < 4; ++k) zelk::StoreKeepingFourthByte(d + 4 * k, word(levels[k]));
  }
  for (; x < width; ++x, s += 4, d += 4)
    zelk::StoreKeepingFourthByte(d, word(static_cast<int32_t>(weights.Level(s))));
}

namespace detail {

// A rule that can do a whole row of 32-bit pixels without a mask itself.
template <class Rule>
concept RowRule = requires(const Rule& rule, const uint8_t* s, uint8_t* d) {
  rule.ApplyRow(s, d, int32_t{});
};

// kMaskBytes is 0 without a mask, else the mask's bytes per pixel.
template <int kBytes, int kMaskBytes, class Rule>
void ColourRows(const zelk::EffectFrame& frame, const zelk::ColourMask& mask, const Rule& rule) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  const auto row = [&](int32_t y) {
    // Locals: a store through d could change what the captured names hold.
    const int32_t width = in.width;
    const Rule& apply = rule;
    const uint8_t* s = in.Row(frame.sourceBits(), y);
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    if constexpr (kMaskBytes == 0 && kBytes == 4 && RowRule<Rule>) {
      apply.ApplyRow(s, d, width);
      return;
    }
    [[maybe_unused]] const uint8_t* m = kMaskBytes != 0 ? mask.Row(y) : nullptr;
    for (int32_t x = 0; x < width; ++x, s += kBytes, d += kBytes) {
      uint8_t e[3];
      apply.Apply(s, e);
      if constexpr (kMaskBytes == 0 && kBytes == 4) {
        zelk::StoreKeepingFourthByte(d, zelk::PackBgr(e[0], e[1], e[2]));
      } else if constexpr (kMaskBytes == 0) {
        d[0] = e[0];
        d[1] = e[1];
        d[2] = e[2];
      } else {
        if ((m[0] | m[1] | m[2]) == 0) {  // black keeps the full effect
          d[0] = e[0];
          d[1] = e[1];
          d[2] = e[2];
        } else {
          d[0] = zelk::MixByMask(e[0], s[0], m[0]);
          d[1] = zelk::MixByMask(e[1], s[1], m[1]);
          d[2] = zelk::MixByMask(e[2], s[2], m[2]);
        }
        m += kMaskBytes;
      }
      // At 32 bits the fourth byte stays as newPicture made it.
    }
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
}

template <int kBytes, class Rule>
void ColourRowsFor(const zelk::EffectFrame& frame, const zelk::ColourMask& mask,
                   zelk::ColourMask::State state, const Rule& rule) {
  if (state == zelk::ColourMask::State::kNone)
    ColourRows<kBytes, 0>(frame, mask, rule);
  else if (mask.bytesPerPixel() == 3)
    ColourRows<kBytes, 3>(frame, mask, rule);
  else
    ColourRows<kBytes, 4>(frame, mask, rule);
}

}  // namespace detail

// Locks `source` (24 or 32 bits), makes a result of its size and depth,
// applies `rule` to every pixel, mixed by the colour mask when one is given,
// and hands the result back. Nil when the source cannot be locked, has
// another depth, or the host cannot make or lock the result. A mask that
// cannot be used leaves the result as newPicture made it.
template <class Rule>
HostObject RunColourEffect(HostObject source, HostObject mask, HostObject progressObject,
                           const Rule& rule) {
  const zelk::Progress progress = zelk::FetchProgressRoutine(progressObject);
  zelk::EffectFrame frame(progress);
  if (!frame.LockSource(source, {24, 32})) return nullptr;
  if (!frame.MakeResultLikeSource()) return nullptr;
  const zelk::PixelLayout& in = frame.sourceLayout();
  zelk::ColourMask colourMask;
  const auto state = colourMask.Lock(mask, in.width, in.height);
  if (state != zelk::ColourMask::State::kSkipLoop) {
    if (in.bytesPerPixel == 3)
      detail::ColourRowsFor<3>(frame, colourMask, state, rule);
    else
      detail::ColourRowsFor<4>(frame, colourMask, state, rule);
  }
  colourMask.Unlock();
  return frame.Finish(in.height);
}

}  // namespace tonefx
