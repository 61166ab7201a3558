// Contrast: every channel scaled away from (or towards) the middle grey 128.
#include "colour_effect.h"

namespace tonefx {

HostObject Contrast(HostObject src, int32_t value, HostObject mask, HostObject progress) {
  if (value < -100 || value > 100) return nullptr;
  if (src == nullptr) return nullptr;
  const double ratio = (value + 100) / 100.0;
  const double factor = ratio * ratio;
  ChannelTables tables;
  for (int32_t c = 0; c < 256; ++c) {
    double v = (c - 128) * factor + 128;
    v = v < 0 ? 0 : v > 255 ? 255 : v;  // clamped before truncation
    tables.blue[c] = tables.green[c] = tables.red[c] = static_cast<uint8_t>(v);
  }
  return RunColourEffect(src, mask, progress, tables);
}

}  // namespace tonefx
