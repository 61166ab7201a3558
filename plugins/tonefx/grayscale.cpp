// GrayScale: every channel set to one grey level, by one of three formulas.
#include "colour_effect.h"

namespace tonefx {
namespace {

// Types 0 and 1: luminance weights, summed in this order in double precision.
constexpr LevelWeights kLuminance = LevelWeights::Of(2125, 16, 7154, 8, 721, 0, 10000);
static_assert(kLuminance.first == 0.2125 && kLuminance.second == 0.7154 &&
              kLuminance.third == 0.0721);  // red, green, blue

struct LuminanceGrey {
  LevelWeights weights = kLuminance;

  void Apply(const uint8_t* s, uint8_t* e) const {
    e[0] = e[1] = e[2] = static_cast<uint8_t>(weights.Level(s));
  }
  void ApplyRow(const uint8_t* s, uint8_t* d, int32_t width) const {
    LevelRow(weights, s, d, width, [](__m128i grey) { return grey; });
  }
};

// Type 2: the plain average.
struct AverageGrey {
  void Apply(const uint8_t* s, uint8_t* e) const {
    e[0] = e[1] = e[2] = static_cast<uint8_t>((s[2] + s[1] + s[0]) / 3);
  }
};

// Every other type: weights 3, 4 and 2 for red, green and blue.
struct WeightedGrey {
  void Apply(const uint8_t* s, uint8_t* e) const {
    e[0] = e[1] = e[2] = static_cast<uint8_t>((3 * s[2] + 4 * s[1] + 2 * s[0]) / 9);
  }
};

}  // namespace

HostObject GrayScale(HostObject src, int32_t grayscaleTypeValue, HostObject mask,
                     HostObject progress) {
  if (src == nullptr) return nullptr;
  switch (grayscaleTypeValue) {
    case 0:
    case 1:
      return RunColourEffect(src, mask, progress, LuminanceGrey{});
    case 2:
      return RunColourEffect(src, mask, progress, AverageGrey{});
    default:
      return RunColourEffect(src, mask, progress, WeightedGrey{});
  }
}

}  // namespace tonefx
