// Sepia: the luminance Y, then red raised and green and blue lowered by
// amounts proportional to `value`, each step in single precision.
#include "colour_effect.h"

namespace tonefx {
namespace {

constexpr LevelWeights kSepiaLuminance = LevelWeights::Of(587, 8, 299, 16, 114, 0, 1000);
static_assert(kSepiaLuminance.first == 0.587 && kSepiaLuminance.second == 0.299 &&
              kSepiaLuminance.third == 0.114);  // green, red, blue

// Y from the source pixel; the tint of each Y comes from tables made per call.
struct SepiaRule {
  LevelWeights weights = kSepiaLuminance;
  ChannelTables tint;  // indexed by Y, not by the channel value
  // The tints as one saturating move of the grey pixel (Y, Y, Y): red
  // raised by the whole part of its rise, green and blue lowered by their
  // falls rounded up. Checked for every Y per call; rows take the tables
  // when the moves differ anywhere.
  ChannelShifts shifts{};
  bool tintsAreShifts = false;

  void Apply(const uint8_t* s, uint8_t* e) const {
    const uint8_t level = static_cast<uint8_t>(static_cast<int32_t>(weights.Level(s)) & 0xFF);
    e[0] = tint.blue[level];
    e[1] = tint.green[level];
    e[2] = tint.red[level];
  }
  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
    if (!tintsAreShifts) return ApplyEachPixel(*this, s, d, width);
    const __m128i up = shifts.Raise(), down = shifts.Lower();
    // The levels are below 256 already (the weights add up to 1), so the
    // per-pixel rule's low byte of a level is the level itself.
    LevelRow(weights, s, d, width,
             [up, down](__m128i grey) { return _mm_subs_epu8(_mm_adds_epu8(grey, up), down); });
  }

  void FindShifts() {
    shifts = {tint.blue[255] - 255, tint.green[255] - 255, tint.red[0]};
    tintsAreShifts = true;
    for (int32_t y = 0; y < 256; ++y) {
      const uint8_t grey[3] = {uint8_t(y), uint8_t(y), uint8_t(y)};
      uint8_t e[3];
      shifts.Apply(grey, e);
      if (e[0] != tint.blue[y] || e[1] != tint.green[y] || e[2] != tint.red[y])
        tintsAreShifts = false;
    }
  }
};

// Single-precision clamp to 0..255, then truncation.
uint8_t ClampSingle(float v) {
  return static_cast<uint8_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
}

}  // namespace

HostObject Sepia(HostObject source, int32_t value, HostObject mask, HostObject progress) {
  if (value < 10 || value > 55) return nullptr;
  if (source == nullptr) return nullptr;
  const double redRise = 0.956 * value, greenFall = 0.272 * value, blueFall = 1.105 * value;
  SepiaRule rule;
  for (int32_t y = 0; y < 256; ++y) {
    rule.tint.red[y] = ClampSingle(static_cast<float>(y + redRise));
    rule.tint.green[y] = ClampSingle(static_cast<float>(y - greenFall));
    rule.tint.blue[y] = ClampSingle(static_cast<float>(y - blueFall));
  }
  rule.FindShifts();
  return RunColourEffect(source, mask, progress, rule);
}

}  // namespace tonefx
