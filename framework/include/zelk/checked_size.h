// Sizes of pictures, rows and buffers in bytes or pixels: worked out in 64
// bits with every step checked, and narrowed to the type that keeps them only
// when they fit there.
//
// One rule for the plugins and the host stand-in alike, so that both agree on
// which sizes exist: a size that came from a negative input, overflowed 64
// bits, was divided by zero or went below zero is no size, and no size fits
// anywhere. Header-only, so that every plugin and the host can include it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace zelk {

class CheckedSize {
 public:
  // Any integer; a negative one gives no size.
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr CheckedSize(T value)  // NOLINT: converts implicitly, like the integers it holds
      : value_(static_cast<uint64_t>(value)), valid_(!(std::is_signed_v<T> && value < 0)) {}

  static constexpr CheckedSize None() {
    CheckedSize none(0);
    none.valid_ = false;
    return none;
  }

  constexpr bool valid() const { return valid_; }

  // The size as a T, or nullopt when there is none or it does not fit a T.
  template <class T>
  constexpr std::optional<T> As() const {
    if (!valid_ || value_ > static_cast<uint64_t>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(value_);
  }

  // Whether the size exists and is no larger than `limit` (which must exist too).
  constexpr bool AtMost(CheckedSize limit) const {
    return valid_ && limit.valid_ && value_ <= limit.value_;
  }

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
    if (!a.valid_ || !b.valid_ || a.value_ > kMax - b.value_) return None();
    return CheckedSize(a.value_ + b.value_);
  }
  friend constexpr CheckedSize operator-(CheckedSize a, CheckedSize b) {
    if (!a.valid_ || !b.valid_ || a.value_ < b.value_) return None();
    return CheckedSize(a.value_ - b.value_);
  }
  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
    if (!a.valid_ || !b.valid_ || (b.value_ != 0 && a.value_ > kMax / b.value_)) return None();
    return CheckedSize(a.value_ * b.value_);
  }
  // Rounds toward zero.
  friend constexpr CheckedSize operator/(CheckedSize a, CheckedSize b) {
    if (!a.valid_ || !b.valid_ || b.value_ == 0) return None();
    return CheckedSize(a.value_ / b.value_);
  }

 private:
  static constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value_ = 0;
  bool valid_ = true;
};

// Bytes in one bitmap row of `width` pixels at `depth` bits per pixel, padded
// to whole 32-bit words, as device-independent bitmaps store their rows.
constexpr CheckedSize BitmapRowBytes(CheckedSize width, CheckedSize depth) {
  return (width * depth + 31) / 32 * 4;
}

}  // namespace zelk
