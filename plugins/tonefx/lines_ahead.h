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

}  // namespace tonefx
