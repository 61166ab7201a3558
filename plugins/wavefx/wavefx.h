// wavefx: Wave and Pixelate. One operation per file; the registration table
// is in wavefx.cpp. The plugin registers only under hosts of version 5.5 or
// newer, so its results are always handed back in place.
//
// Both effects take packed 32-bit pictures only (the plain lock), an optional
// 1-bit mask at least as large as the source (a clear bit copies the source
// pixel) and a progress handler, and return a new 32-bit picture or nil. They
// write blue, green and red of every result pixel; the fourth byte stays as
// newPicture made it. A nil source, or a mask that cannot be used, gives nil.
//
// Both work in the source's storage rows (mask rows pair with them); each
// result row is written to the memory row that shows at the same place on
// screen (zelk::RowOrder), so that a result shows the way its source does.
#pragma once

#include <cstdint>

#include "zelk/effect.h"

namespace wavefx {

using zelk::HostObject;
using zelk::PixelLayout;
using zelk::Progress;

HostObject Wave(HostObject src, double waves, uint32_t backColor, HostObject mask,
                HostObject progress);
HostObject Pixelate(HostObject src, int32_t pixelSize, uint8_t renderGrid, uint32_t gridColor,
                    HostObject mask, HostObject progress);

// newPicture as this plugin calls it: always at 32 bits, whatever depth is asked.
HostObject NewPicture(int32_t width, int32_t height, int32_t depth);

inline constexpr int32_t kBytesPerPixel = 4;

// A packed picture held with the plain lock.
struct PackedPicture {
  HostObject picture = nullptr;
  zelk::PictureDescription description{};
  const BITMAPINFOHEADER* header = nullptr;
  PixelLayout layout;
  uint8_t* bits = nullptr;  // memory row 0

  uint8_t* Row(int32_t y) const { return layout.Row(bits, y); }
};

// The source, result and mask of an effect. Every early return releases, in
// reverse order, what was taken: the mask, the result's lock and reference,
// then the source's lock.
class WaveFrame {
 public:
  WaveFrame() = default;
  ~WaveFrame();
  WaveFrame(const WaveFrame&) = delete;
  WaveFrame& operator=(const WaveFrame&) = delete;

  // The plain lock of the source; false, with the description released,
  // when its pixels are no packed bitmap that can be reached.
  bool LockSource(HostObject source);
  // Whether the locked source is a 32-bit bitmap whose rows fit its stride.
  bool SourceIs32Bits() const;
  // A 32-bit result of the source's size with the plain lock; false
  // (nothing new held) when the host cannot make or lock it.
  bool MakeResult();
  // No mask, or a 1-bit mask at least the source's size; false when a mask
  // was given that is smaller, cannot be locked or is not 1 bit deep.
  bool LockMask(HostObject mask);
  // Whether pixel (x, y) gets the effect (always, without a mask).
  bool Applies(int32_t x, int32_t y) const { return !mask_ || mask_.IsSet(x, y); }
  // Releases the mask, finishes the result with `total` for the last report,
  // then unlocks the source.
  HostObject Finish(int32_t total, const Progress& progress);

  const PackedPicture& source() const { return source_; }
  const PackedPicture& result() const { return result_; }

 private:
  PackedPicture source_;
  PackedPicture result_;
  zelk::MaskBits mask_;
  bool sourceLocked_ = false;
  bool resultLocked_ = false;
};

// The pixel bytes written for a host Color: blue, green, red from its low bytes.
struct Colour {
  uint8_t blue, green, red;
  static Colour Of(uint32_t k) {
    return {uint8_t(k & 255), uint8_t((k >> 8) & 255), uint8_t((k >> 16) & 255)};
  }
  void WriteTo(uint8_t* pixel) const { pixel[0] = blue, pixel[1] = green, pixel[2] = red; }
};

inline void CopyColour(const uint8_t* from, uint8_t* to) {
  to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

inline const uint8_t* PixelAt(const uint8_t* row, int32_t x) { return row + x * kBytesPerPixel; }

using zelk::TruncatedIndex;

}  // namespace wavefx
