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

#include "lines_ahead.h"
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

// A row of 32-bit pixels by `rule`'s per-pixel Apply; the fourth bytes of
// `d` stay as they are: the ends of rows done in lanes, and whole rows of a
// rule whose lanes cannot give its bytes for the values of a call.
template <class Rule>
void ApplyEachPixel(const Rule& rule, const uint8_t* s, uint8_t* d, int32_t width) {
  for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
    uint8_t e[3];
    rule.Apply(s, e);
    zelk::StoreKeepingFourthByte(d, zelk::PackBgr(e[0], e[1], e[2]));
  }
}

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

  // The amounts as saturating moves of the bytes of 32-bit pixels: up by
  // Raise(), then down by Lower(), the fourth bytes not moved.
  __m128i Raise() const {
    const auto raise = [](int32_t amount) { return uint32_t(amount > 0 ? amount : 0); };
    return _mm_set1_epi32(int32_t(zelk::PackBgr(raise(blue), raise(green), raise(red))));
  }
  __m128i Lower() const {
    const auto lower = [](int32_t amount) { return uint32_t(amount < 0 ? -amount : 0); };
    return _mm_set1_epi32(int32_t(zelk::PackBgr(lower(blue), lower(green), lower(red))));
  }

  // A row of 32-bit pixels; the fourth bytes of `d` stay as they are.
  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
    const __m128i up = Raise(), down = Lower();
    const int32_t done = EachFourPixels(s, d, width, [&](const uint8_t* s4, uint8_t* d4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s4));
      zelk::StoreFourKeepingFourthBytes(d4, _mm_subs_epu8(_mm_adds_epu8(pixels, up), down));
    });
    ApplyEachPixel(*this, s + 4 * done, d + 4 * done, width - done);
  }
};

// The grey levels of pixels weighted as (first + second) + third, each term
// a weight times one channel, in double precision as the per-pixel rules
// write it; `shift` picks a channel out of a pixel word (0 blue, 8 green,
// 16 red). Every weight is a decimal fraction: a whole number over
// `denominator`, the double being that quotient correctly rounded, which is
// the double the decimal itself names.
struct LevelWeights {
  double first, second, third;
  int firstShift, secondShift, thirdShift;
  int32_t denominator;
  int16_t wholeBlue, wholeGreen, wholeRed;  // the weights times the denominator
  float reciprocal;                         // 1 / denominator in single precision

  static constexpr LevelWeights Of(int16_t first, int firstShift, int16_t second, int secondShift,
                                   int16_t third, int thirdShift, int16_t denominator) {
    LevelWeights w{};
    w.first = first / double(denominator);
    w.second = second / double(denominator);
    w.third = third / double(denominator);
    w.firstShift = firstShift;
    w.secondShift = secondShift;
    w.thirdShift = thirdShift;
    w.denominator = denominator;
    const auto whole = [&](int shift) {
      return shift == firstShift ? first : shift == secondShift ? second : third;
    };
    w.wholeBlue = whole(0);
    w.wholeGreen = whole(8);
    w.wholeRed = whole(16);
    w.reciprocal = 1.0f / float(denominator);
    return w;
  }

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

// The levels of LevelWeights from whole numbers, four pixels at a time,
// with the lanes whose pixels need the double sum marked. Why the integers
// are the same:
// - Let N be the whole-number sum (weights times denominator, at most
//   255 x denominator, below 2^24). The double sum is within 1e-12 of
//   N / denominator: every term and partial sum is below 256, so each of
//   its five roundings is at most 2^-45, and each weight is within 2^-53
//   of its decimal relatively, times a channel of at most 255.
// - When N is not a multiple of the denominator, N / denominator lies at
//   least 1 / denominator (1e-4 or more) from every whole number, so the
//   double sum truncates to floor(N / denominator).
// - That floor from single precision: N is exact as a float; the product
//   by the float reciprocal is within about 2^-23 relatively of
//   N / denominator (two roundings of at most 2^-24 each), at most
//   255 x 2^-23 < 3.1e-5 away, under a third of the margin, so it truncates
//   to the same.
// - When N is a multiple, the double sum can fall just below the whole
//   number and truncate one lower, so those pixels take the double sum:
//   the quotient rounded to the nearest whole number is N / denominator
//   exactly then, and that times the denominator equals N only for a
//   multiple. (That rounding is the processor's current mode: LevelRow
//   takes the double sums throughout when it is not to nearest.)
// Both forms agree over all 2^24 colours for both sets of weights in use.
// Built before a row's loop: a local the row's stores cannot reach.
struct WholeLevels {
  __m128i blueAndRed;   // the blue and red weights, in the 16-bit halves of each 32-bit lane
  __m128i green;        // the green weight in the low half of each lane
  __m128i denominator;  // in the low half of each lane
  __m128 reciprocal;    // 1 / denominator in single precision

  explicit WholeLevels(const LevelWeights& w)
      : blueAndRed(_mm_set1_epi32(int32_t(uint16_t(w.wholeBlue)) | int32_t(w.wholeRed) << 16)),
        green(_mm_set1_epi32(w.wholeGreen)),
        denominator(_mm_set1_epi32(w.denominator)),
        reciprocal(_mm_set1_ps(w.reciprocal)) {}

  // The four levels; `multiples` gets all ones in the lanes that need the
  // double sum.
  __m128i Four(__m128i pixels, __m128i& multiples) const {
    // Blue and red in the 16-bit halves of each pixel's lane, green and the
    // fourth byte in those of another: one multiply-add each.
    const __m128i blueRed = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
    const __m128i greenFourth = _mm_srli_epi16(pixels, 8);
    const __m128i sums =
        _mm_add_epi32(_mm_madd_epi16(blueRed, blueAndRed), _mm_madd_epi16(greenFourth, green));
    const __m128 quotients = _mm_mul_ps(_mm_cvtepi32_ps(sums), reciprocal);
    // The nearest whole number is below 2^15: one 16-bit product per lane.
    const __m128i nearest = _mm_cvtps_epi32(quotients);
    multiples = _mm_cmpeq_epi32(_mm_madd_epi16(nearest, denominator), sums);
    return _mm_cvttps_epi32(quotients);
  }
};

// Each of four levels (in 32-bit lanes) times 0x010101: blue, green and red
// all the level, the fourth byte zero, for levels below 256 (each level
// beside itself in 16-bit halves, times 0x0101 and 1).
inline __m128i GreyPixels(__m128i levels) {
  return _mm_mullo_epi16(_mm_or_si128(levels, _mm_slli_epi32(levels, 16)),
                         _mm_set1_epi32(0x00010101));
}

// The same for eight levels, four in `a` and four in `b`, into `low` and
// `high`: both packed into 16-bit lanes first, then each set beside itself.
inline void EightGreyPixels(__m128i a, __m128i b, __m128i& low, __m128i& high) {
  const __m128i levels = _mm_packs_epi32(a, b), times = _mm_set1_epi32(0x00010101);
  low = _mm_mullo_epi16(_mm_unpacklo_epi16(levels, levels), times);
  high = _mm_mullo_epi16(_mm_unpackhi_epi16(levels, levels), times);
}

// Whether single-precision results are rounded to the nearest (the
// processor's default), which WholeLevels' test for multiples takes.
inline bool RoundsToNearest() { return (_mm_getcsr() & 0x6000) == 0; }

// Writes tone(grey pixels of the levels) for each pixel of a row of 32-bit
// pixels, the levels taken eight at a time from whole numbers (from the
// double sums when one of the eight needs them, or every one when single
// precision does not round to nearest). `tone` takes four grey pixel words
// (each the level in blue, green and red, the fourth byte zero) to four
// pixel words with zero fourth bytes; the fourth bytes of `d` stay as they
// are.
template <class Tone>
void LevelRow(const LevelWeights& weights, const uint8_t* s, uint8_t* d, int32_t width,
              const Tone& toneOf) {
  // Locals: a store through d could change what the references hold.
  const WholeLevels whole(weights);
  const Tone tone = toneOf;
  const auto load = [](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const auto eight = [&](const uint8_t* s8, uint8_t* d8) {
    const __m128i first = load(s8), second = load(s8 + 16);
    __m128i multiplesA, multiplesB;
    __m128i a = whole.Four(first, multiplesA), b = whole.Four(second, multiplesB);
    if (_mm_movemask_epi8(_mm_or_si128(multiplesA, multiplesB)) != 0) {
      a = weights.FourLevels(first);
      b = weights.FourLevels(second);
    }
    __m128i low, high;
    EightGreyPixels(a, b, low, high);
    zelk::StoreFourKeepingFourthBytes(d8, tone(low));
    zelk::StoreFourKeepingFourthBytes(d8 + 16, tone(high));
  };
  int32_t x = 0;
  if (RoundsToNearest()) {
    // A 64-byte line of the source and of the result a round.
    for (; x + 16 <= width; x += 16, s += 64, d += 64) {
      AskAhead(s), AskAhead(d);
      eight(s, d);
      eight(s + 32, d + 32);
    }
    for (; x + 8 <= width; x += 8, s += 32, d += 32) eight(s, d);
  }
  for (; x + 4 <= width; x += 4, s += 16, d += 16)
    zelk::StoreFourKeepingFourthBytes(d, tone(GreyPixels(weights.FourLevels(load(s)))));
  for (; x < width; ++x, s += 4, d += 4) {
    alignas(16) uint32_t word[4];
    const int32_t level = static_cast<int32_t>(weights.Level(s));
    _mm_store_si128(reinterpret_cast<__m128i*>(word), tone(GreyPixels(_mm_cvtsi32_si128(level))));
    zelk::StoreKeepingFourthByte(d, word[0]);
  }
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
    if constexpr (kMaskBytes == 0 && kBytes == 4) {
      if constexpr (RowRule<Rule>)
        apply.ApplyRow(s, d, width);
      else
        ApplyEachPixel(apply, s, d, width);
      return;
    }
    [[maybe_unused]] const uint8_t* m = kMaskBytes != 0 ? mask.Row(y) : nullptr;
    for (int32_t x = 0; x < width; ++x, s += kBytes, d += kBytes) {
      uint8_t e[3];
      apply.Apply(s, e);
      if constexpr (kMaskBytes == 0) {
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
