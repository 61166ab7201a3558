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
#include "zelk/packed_frame.h"

namespace wavefx {

using zelk::HostObject;
using zelk::PackedFrame;
using zelk::PixelLayout;

HostObject Wave(HostObject src, double waves, uint32_t backColor, HostObject mask,
                HostObject progress);
HostObject Pixelate(HostObject src, int32_t pixelSize, uint8_t renderGrid, uint32_t gridColor,
                    HostObject mask, HostObject progress);

inline constexpr int32_t kBytesPerPixel = 4;

// Both effects hold their pictures in a PackedFrame made without a progress
// routine: the source is locked before the routine is fetched, and its depth
// checked after. Results are always asked for at 32 bits. The mask is
// released, and the result finished, before the source is unlocked.
inline constexpr auto kUnlockSourceLast = zelk::SourceUnlock::kAfterFinishing;

// The frame both effects share, around `pixels(frame, mask)`, their row loop:
// lock the source, fetch progress, check the depth, make a 32-bit result,
// lock the mask, run the loop, release the mask, finish, unlock the source.
// Every early return releases, through the frame, what was taken.
template <class RowLoop>
HostObject RunWaveEffect(HostObject src, HostObject mask, HostObject progressObject,
                         const RowLoop& pixels) {
  PackedFrame frame;
  if (!frame.LockSource(src)) return nullptr;
  frame.SetProgress(zelk::FetchProgressRoutine(progressObject));
  if (!frame.SourceHasDepth({32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  if (!frame.MakeResult(in.width, in.height, 32)) return nullptr;
  if (!frame.RunMaskedBy(mask, [&](const zelk::MaskBits& bits) { pixels(frame, bits); }))
    return nullptr;
  return frame.Finish(in.height, kUnlockSourceLast);
}

// Whether pixel (x, y) gets the effect: always without a mask, else where its bit is set.
inline bool Applies(const zelk::MaskBits& mask, int32_t x, int32_t y) {
  return !mask || mask.IsSet(x, y);
}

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
