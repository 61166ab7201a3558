// InvertPicture: every channel complemented (255 - c); at 1 bit every byte of
// every row. Reads packed bitmaps only; a 1-bit mask limits it to set bits.
#include <emmintrin.h>

#include "lines_ahead.h"
#include "tonefx.h"
#include "zelk/effect.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace tonefx {
namespace {

// At 1 bit the whole row is complemented, the bytes after its last pixel too.
void InvertBitRows(const PackedFrame& frame) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  const uint32_t rowBytes = in.stride < out.stride ? in.stride : out.stride;
  const auto row = [&](int32_t y) {
    const uint8_t* s = in.Row(frame.sourceBits(), y);
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (uint32_t i = 0; i < rowBytes; ++i) d[i] = static_cast<uint8_t>(255 - s[i]);
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
}

// With a mask, a clear bit copies the pixel's blue, green and red unchanged.
template <int kBytes, bool kMasked>
void InvertPixelRows(const PackedFrame& frame, const zelk::MaskBits& mask) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(in, out);
  const auto row = [&](int32_t y) {
    const int32_t width = in.width;  // a local: a store through d could change what in names
    const uint8_t* s = in.Row(frame.sourceBits(), y);
    uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(y));
    if constexpr (kBytes == 3 && !kMasked) {
      // Every byte of the pixels is complemented: one plain byte loop.
      const size_t bytes = size_t(width) * 3;
      for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(~s[i]);
    } else if constexpr (kBytes == 4) {
      int32_t x = 0;
      if constexpr (!kMasked) {
        const __m128i flip = _mm_set1_epi32(0x00FFFFFF);
        x = EachFourPixels(s, d, width, [flip](const uint8_t* s4, uint8_t* d4) {
          const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s4));
          zelk::StoreFourKeepingFourthBytes(d4, _mm_xor_si128(pixels, flip));
        });
        s += size_t(x) * 4, d += size_t(x) * 4;
      }
      for (; x < width; ++x, s += 4, d += 4) {
        uint32_t flip = 0x00FFFFFFu;
        if constexpr (kMasked) flip = mask.IsSet(x, y) ? 0x00FFFFFFu : 0u;
        zelk::StoreKeepingFourthByte(d, (zelk::LoadPixelWord(s) ^ flip) & 0x00FFFFFFu);
      }
    } else {
      for (int32_t x = 0; x < width; ++x, s += 3, d += 3) {
        const uint8_t flip = mask.IsSet(x, y) ? 0xFF : 0x00;
        d[0] = s[0] ^ flip;
        d[1] = s[1] ^ flip;
        d[2] = s[2] ^ flip;
      }
    }
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { frame.progress().AfterRow(y, in.height); });
}

// Empty mask bits: no mask was passed.
template <int kBytes>
void InvertPixels(const PackedFrame& frame, const zelk::MaskBits& mask) {
  if (mask)
    InvertPixelRows<kBytes, true>(frame, mask);
  else
    InvertPixelRows<kBytes, false>(frame, mask);
}

}  // namespace

HostObject InvertPicture(HostObject p, HostObject mask, HostObject progress) {
  if (p == nullptr) return nullptr;
  PackedFrame frame(zelk::FetchProgressRoutine(progress));
  if (!frame.LockSource(p, {1, 24, 32})) return nullptr;
  if (!frame.MakeResultLikeSource()) return nullptr;
  const zelk::PixelLayout& in = frame.sourceLayout();
  if (in.depth == 1) {
    InvertBitRows(frame);  // the mask is not used at this depth
  } else {
    // A refused mask leaves every pixel unwritten.
    frame.RunMaskedBy(mask, [&](const zelk::MaskBits& bits) {
      if (in.bytesPerPixel == 3)
        InvertPixels<3>(frame, bits);
      else
        InvertPixels<4>(frame, bits);
    });
  }
  return frame.Finish(in.height);
}

}  // namespace tonefx
