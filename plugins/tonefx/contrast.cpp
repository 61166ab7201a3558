// Contrast: every channel scaled away from (or towards) the middle grey 128.
#include "colour_effect.h"

namespace tonefx {
namespace {

// The table of a call, and the same values in 16-bit lanes where they can
// be had: (c - 128) x 256 times `scale`, the high half of the product kept
// and shifted right by `shift`, plus 128 and clamped; that is
// floor((c - 128) x scale / 2^(8 + shift)) + 128 with scale about the
// factor in 2^(8 + shift)ths (the finest that fits a signed 16-bit lane).
// That is within 128 x 2^-(9 + shift), at most 1/128, of the table's
// (c - 128) x factor + 128 before truncation, so its floor differs only
// for values that land that close to a whole number (the double product
// of a whole number may also land just below it). All 256 values are
// compared with the table per call: the scales next to the nearest are
// tried too, the one with the fewest differences is kept, and those few
// values are corrected byte by byte (at most 5 of the 256 for any value of
// the range); with more than kMostCorrections the rows take the table.
struct ContrastRule {
  static constexpr int kMostCorrections = 8;

  ChannelTables tables;
  bool inLanes = false;
  int16_t scale = 0;
  int32_t shift = 0;
  int32_t corrections = 0;
  uint8_t correctedValue[kMostCorrections] = {}, correction[kMostCorrections] = {};

  void Apply(const uint8_t* source, uint8_t* effect) const { tables.Apply(source, effect); }

  // What the lanes give for channel value c, with `scale`.
  int32_t InLanes(int32_t c, int32_t withScale) const {
    const int32_t high = ((c - 128) * 256 * withScale) >> 16;
    return zelk::ClampChannel((high >> shift) + 128);
  }
  int32_t Differences(int32_t withScale) const {
    int32_t count = 0;
    for (int32_t c = 0; c < 256; ++c) count += InLanes(c, withScale) != tables.blue[c];
    return count;
  }

  void FitLanes(double factor) {
    shift = 7;
    while (shift > 0 && factor * (1 << (8 + shift)) + 0.5 > 32767.0) --shift;
    const int32_t nearest = static_cast<int32_t>(factor * (1 << (8 + shift)) + 0.5);
    int32_t best = nearest, fewest = Differences(nearest);
    for (int32_t candidate = nearest - 3; candidate <= nearest + 3; ++candidate) {
      if (candidate < 0 || candidate > 32767) continue;
      const int32_t count = Differences(candidate);
      if (count < fewest) best = candidate, fewest = count;
    }
    inLanes = fewest <= kMostCorrections;
    scale = static_cast<int16_t>(best);
    corrections = 0;
    for (int32_t c = 0; c < 256 && inLanes; ++c) {
      const int32_t scaled = InLanes(c, best);
      if (scaled == tables.blue[c]) continue;
      correctedValue[corrections] = uint8_t(c);
      correction[corrections] = uint8_t(tables.blue[c] - scaled);
      ++corrections;
    }
  }

  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const;
};

// ContrastRule's lanes, built before a row's loop: a local the row's stores
// cannot reach.
struct ContrastLanes {
  __m128i scale, shift;
  int32_t corrections;
  __m128i correctedValue[ContrastRule::kMostCorrections],
      correction[ContrastRule::kMostCorrections];

  explicit ContrastLanes(const ContrastRule& rule)
      : scale(_mm_set1_epi16(rule.scale)),
        shift(_mm_cvtsi32_si128(rule.shift)),
        corrections(rule.corrections) {
    for (int32_t i = 0; i < corrections; ++i) {
      correctedValue[i] = _mm_set1_epi8(char(rule.correctedValue[i]));
      correction[i] = _mm_set1_epi8(char(rule.correction[i]));
    }
  }

  // Sixteen channel values in bytes to the table's values.
  __m128i Sixteen(__m128i values) const {
    const __m128i zero = _mm_setzero_si128(), middle = _mm_set1_epi8(char(0x80));
    // c with its top bit flipped is c - 128 as a signed byte; in the high
    // half of a 16-bit lane, (c - 128) x 256.
    const __m128i centred = _mm_xor_si128(values, middle);
    const auto eight = [&](__m128i times256) {
      return _mm_sra_epi16(_mm_mulhi_epi16(times256, scale), shift);
    };
    // Clamped to -128 .. 127 as signed bytes, then 128 added by the flip.
    __m128i scaled = _mm_xor_si128(_mm_packs_epi16(eight(_mm_unpacklo_epi8(zero, centred)),
                                                   eight(_mm_unpackhi_epi8(zero, centred))),
                                   middle);
    for (int32_t i = 0; i < corrections; ++i)
      scaled = _mm_add_epi8(
          scaled, _mm_and_si128(_mm_cmpeq_epi8(values, correctedValue[i]), correction[i]));
    return scaled;
  }
};

void ContrastRule::ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
  if (!inLanes) return ApplyEachPixel(*this, s, d, width);
  const ContrastLanes lanes(*this);
  const int32_t done = EachFourPixels(s, d, width, [&](const uint8_t* s4, uint8_t* d4) {
    zelk::StoreFourKeepingFourthBytes(
        d4, lanes.Sixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s4))));
  });
  ApplyEachPixel(*this, s + 4 * done, d + 4 * done, width - done);
}

}  // namespace

HostObject Contrast(HostObject src, int32_t value, HostObject mask, HostObject progress) {
  if (value < -100 || value > 100) return nullptr;
  if (src == nullptr) return nullptr;
  const double ratio = (value + 100) / 100.0;
  const double factor = ratio * ratio;
  ContrastRule rule;
  for (int32_t c = 0; c < 256; ++c) {
    double v = (c - 128) * factor + 128;
    v = v < 0 ? 0 : v > 255 ? 255 : v;  // clamped before truncation
    rule.tables.blue[c] = rule.tables.green[c] = rule.tables.red[c] = static_cast<uint8_t>(v);
  }
  rule.FitLanes(factor);
  return RunColourEffect(src, mask, progress, rule);
}

}  // namespace tonefx
