// ColorFilter: each channel moved by its own amount and clamped.
#include "colour_effect.h"

namespace tonefx {
namespace {

bool InFilterRange(int32_t amount) { return amount >= -255 && amount <= 255; }

}  // namespace

HostObject ColorFilter(HostObject src, int32_t red, int32_t green, int32_t blue, HostObject mask,
                       HostObject progress) {
  if (!InFilterRange(red) || !InFilterRange(green) || !InFilterRange(blue)) return nullptr;
  if (src == nullptr) return nullptr;
  return RunColourEffect(src, mask, progress, ChannelShifts{blue, green, red});
}

}  // namespace tonefx
