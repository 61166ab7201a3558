// Software prefetch for the row loops that stream whole pictures: asking for
// the cache line a little ahead of each stream (source, fill, result) keeps
// more of them on their way from memory than the hardware's own prefetch
// does, which matters most for rows that are more than a plain copy.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

namespace tonefx {

// How far ahead, in bytes: measured over 64 MB pictures, 768 to 3072 bytes
// do about as well, 512 and less clearly worse.
inline constexpr uintptr_t kLinesAhead = 1024;

// Asks for the line kLinesAhead bytes past `p` (a hint: an address past the
// picture is never read, so the address is formed as a number).
inline void AskAhead(const void* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kLinesAhead),
               _MM_HINT_T0);
}

// Runs four(s4, d4) on each group of four 32-bit pixels of a row of `width`
// pixels, a 64-byte line of the source and of the result a round with the
// lines ahead of both asked for; returns the pixels done, a multiple of
// four (the rest are the caller's).
template <class Four>
int32_t EachFourPixels(const uint8_t* s, uint8_t* d, int32_t width, const Four& four) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16, s += 64, d += 64) {
    AskAhead(s), AskAhead(d);
    for (int k = 0; k < 64; k += 16) four(s + k, d + k);
  }
  for (; x + 4 <= width; x += 4, s += 16, d += 16) four(s, d);
  return x;
}

}  // namespace tonefx
