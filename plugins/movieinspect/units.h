// Seconds and time-scale units: seconds become units by truncation toward
// zero; values beyond a 32-bit count are held at its ends (NaN gives 0), so
// that no argument reaches QuickTime as an undefined conversion.
#pragma once

#include <cmath>
#include <cstdint>

namespace movieinfo {

inline int32_t TruncatedWord(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

inline int32_t SecondsToUnits(double seconds, int32_t timeScale) {
  return TruncatedWord(seconds * double(timeScale));
}

inline double UnitsToSeconds(int32_t units, int32_t timeScale) {
  return double(units) / double(timeScale);
}

}  // namespace movieinfo
