// Sepia: the luminance Y, then red raised and green and blue lowered by
// amounts proportional to `value`, each step in single precision.
#include "colour_effect.h"

namespace tonefx {
namespace {

// Y from the source pixel; the tint of each Y comes from tables made per call.
struct SepiaRule {
  LevelWeights weights{0.587, 0.299, 0.114, 8, 16, 0};  // green, red, blue
  ChannelTables tint;                                   // indexed by Y, not by the channel value
  uint32_t tinted[256];  // the three tints of each Y packed into a pixel word

  void Apply(const uint8_t* s, uint8_t* e) const {
    const uint8_t level = static_cast<uint8_t>(static_cast<int32_t>(weights.Level(s)) & 0xFF);
    e[0] = tint.blue[level];
    e[1] = tint.green[level];
    e[2] = tint.red[level];
  }
  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
    LevelRow(weights, s, d, width, [this](int32_t level) { return tinted[level & 0xFF]; });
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
    rule.tinted[y] = zelk::PackBgr(rule.tint.blue[y], rule.tint.green[y], rule.tint.red[y]);
  }
  return RunColourEffect(source, mask, progress, rule);
}

}  // namespace tonefx
