// Brightness: every channel moved by the same amount and clamped.
#include "colour_effect.h"

namespace tonefx {

HostObject Brightness(HostObject src, int32_t value, HostObject mask, HostObject progress) {
  if (value < -255 || value > 255) return nullptr;
  if (src == nullptr) return nullptr;
  ChannelTables tables;
  for (int32_t c = 0; c < 256; ++c) {
    const auto e = static_cast<uint8_t>(zelk::ClampChannel(c + value));
    tables.blue[c] = tables.green[c] = tables.red[c] = e;
  }
  return RunColourEffect(src, mask, progress, tables);
}

}  // namespace tonefx
