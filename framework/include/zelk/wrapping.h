// Host integers are 32 bits and wrap around on overflow: these give that
// arithmetic without the undefined behaviour of signed overflow in C++.
// Header-only, for the plugins, the host stand-in and zelk alike.
#pragma once

#include <cstdint>

namespace zelk {

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace zelk
