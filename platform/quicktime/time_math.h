// Time arithmetic between time scales without overflow: value * mul / div,
// exact while the product fits 64 bits, else through long double.
#pragma once

#include <cstdint>
#include <limits>

namespace zelkqt::standin {

// Whether a count of time units from a file fits a TimeValue or TimeScale.
inline bool FitsTimeValue(uint64_t v) { return v <= uint64_t(std::numeric_limits<int32_t>::max()); }

inline int64_t MulDiv(int64_t value, int64_t mul, int64_t div) {
  if (div == 0) return 0;
  int64_t product;
  if (!__builtin_mul_overflow(value, mul, &product)) return product / div;
  long double exact = static_cast<long double>(value) * static_cast<long double>(mul) /
                      static_cast<long double>(div);
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<int64_t>::max());
  if (exact >= kMax) return std::numeric_limits<int64_t>::max();
  if (exact <= -kMax) return -std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(exact);
}

// Movie units covered by mediaDuration media units played at `rate` (16.16).
inline int64_t MovieDuration(int64_t mediaDuration, int64_t movieScale, int64_t mediaScale,
                             int64_t rate) {
  return MulDiv(MulDiv(mediaDuration, movieScale, mediaScale), 65536, rate);
}

// The 16.16 rate at which `mediaDuration` media units fill `duration` movie units.
inline int64_t EditRate(int64_t mediaDuration, int64_t duration, int64_t movieScale,
                        int64_t mediaScale) {
  return MulDiv(MulDiv(mediaDuration, movieScale, mediaScale), 65536, duration);
}

}  // namespace zelkqt::standin
