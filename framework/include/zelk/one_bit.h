// Pixels of a 1-bit row: pixel x is bit 7 - x mod 8 of byte x div 8, the
// most significant bit first. Header-only, so that the host's pictures use
// the same rule as the plugins' masks and 1-bit effects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {

inline bool OneBitPixel(const uint8_t* row, int32_t x) {
  return (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetOneBitPixel(uint8_t* row, int32_t x, bool set) {
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  uint8_t& byte = row[size_t(x) >> 3];
  byte = set ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

}  // namespace zelk
