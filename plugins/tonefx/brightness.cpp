// Brightness: every channel moved by the same amount and clamped.
#include "colour_effect.h"

namespace tonefx {

HostObject Brightness(HostObject src, int32_t value, HostObject mask, HostObject progress) {
  if (value < -255 || value > 255) return nullptr;
  if (src == nullptr) return nullptr;
  return RunColourEffect(src, mask, progress, ChannelShifts{value, value, value});
}

}  // namespace tonefx
