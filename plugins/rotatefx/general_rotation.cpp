// Rotation by an angle that is not a multiple of 90 degrees. The geometry
// is computed in single precision, step by step as written, so that result
// sizes and sample positions are the same on every build; pixels are then
// sampled nearest-neighbour or bilinear with 8-bit fixed-point weights.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "rotation.h"
#include "zelk/maths.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace rotatefx {
namespace {

constexpr int32_t kProgressRows = 50;  // rows between progress reports

// The turn and the result's extent, in single precision.
struct RotationPlan {
  float cs = 0, sn = 0;      // cosine and sine of the angle
  float minX = 0, minY = 0;  // where result column 0 and row 0 lie in source coordinates
  int32_t width = 0, height = 0;
};

float Least(float a, float b) { return b < a ? b : a; }
float Greatest(float a, float b) { return b > a ? b : a; }

RotationPlan PlanRotation(double degrees, int32_t sourceWidth, int32_t sourceHeight) {
  RotationPlan plan;
  const float turned = static_cast<float>(degrees * 6.283185307179586);
  const float theta = static_cast<float>(turned / 360.0);
  plan.cs = static_cast<float>(zelk::maths::Cos(static_cast<double>(theta)));
  plan.sn = static_cast<float>(zelk::maths::Sin(static_cast<double>(theta)));
  const float w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
  // Where the corners (w, 0), (0, h) and (w, h) land; the origin stays.
  const float x1 = w * plan.cs, y1 = w * plan.sn;
  const float x2 = -h * plan.sn, y2 = h * plan.cs;
  const float x3 = w * plan.cs - h * plan.sn, y3 = w * plan.sn + h * plan.cs;
  plan.minX = Least(Least(Least(0.0f, x1), x2), x3);
  plan.minY = Least(Least(Least(0.0f, y1), y2), y3);
  const float maxX = Greatest(Greatest(Greatest(0.0f, x1), x2), x3);
  const float maxY = Greatest(Greatest(Greatest(0.0f, y1), y2), y3);
  plan.width = static_cast<int32_t>(maxX - plan.minX + 1.0f);
  plan.height = static_cast<int32_t>(maxY - plan.minY + 1.0f);
  return plan;
}

// The source as the samplers see it: pixels inside, the background outside.
// The layout is held by value, so that the row loops keep it in registers.
struct SourcePixels {
  const uint8_t* bits;
  zelk::PixelLayout layout;
  const uint8_t* background;

  const uint8_t* At(int32_t x, int32_t y) const {
    const bool inside =
        uint32_t(x) < uint32_t(layout.width) && uint32_t(y) < uint32_t(layout.height);
    return inside ? layout.Row(bits, y) + size_t(x) * 4 : background;
  }
};

// The pixel whose square contains the point (truncation toward zero, so
// points just left of or above the source land on its first column or row).
struct NearestSampler {
  SourcePixels source;
  float width, height;

  void Write(float fx, float fy, uint8_t* d) const {
    // trunc(f) lies in [0, n) exactly when -1 < f < n.
    if (fx > -1.0f && fx < width && fy > -1.0f && fy < height)
      std::memcpy(d, source.At(static_cast<int32_t>(fx), static_cast<int32_t>(fy)), 4);
    else
      std::memcpy(d, source.background, 4);
  }
};

// Four neighbours weighted on a scale of 256; the fourth byte is that of
// the first neighbour. Where all four lie outside the source every weighted
// sum is the background's own byte, and where all four lie inside the two
// pairs are side by side in two rows: those points skip the per-neighbour
// checks, and the inside ones take the same sums in 16-bit lanes.
struct BilinearSampler {
  SourcePixels source;

  static int32_t Below(float f) {
    const auto t = static_cast<int32_t>(f);
    return f >= 0.0f ? t : t - 1;
  }

  void Write(float fx, float fy, uint8_t* d) const {
    const int32_t x0 = Below(fx), x1 = x0 + 1;
    const int32_t y0 = Below(fy), y1 = y0 + 1;
    const uint32_t width = uint32_t(source.layout.width), height = uint32_t(source.layout.height);
    if (uint32_t(x1) > width || uint32_t(y1) > height) {
      std::memcpy(d, source.background, 4);
      return;
    }
    const auto wx0 = static_cast<int32_t>((static_cast<float>(x1) - fx) * 256.0f);
    const auto wy0 = static_cast<int32_t>((static_cast<float>(y1) - fy) * 256.0f);
    const int32_t wx1 = 256 - wx0, wy1 = 256 - wy0;
    if (uint32_t(x1) < width && uint32_t(y1) < height && x0 >= 0 && y0 >= 0) {
      const uint8_t* top = source.layout.Row(source.bits, y0) + size_t(x0) * 4;
      const uint8_t* bottom = source.layout.Row(source.bits, y1) + size_t(x0) * 4;
      WriteInside(top, bottom, wx0, wx1, wy0, wy1, d);
      return;
    }
    const uint8_t* p00 = source.At(x0, y0);
    const uint8_t* p10 = source.At(x1, y0);
    const uint8_t* p01 = source.At(x0, y1);
    const uint8_t* p11 = source.At(x1, y1);
    uint32_t pixel = uint32_t{p00[3]} << 24;
    for (int c = 0; c < 3; ++c) {
      const int32_t top = (p00[c] * wx0 + p10[c] * wx1) >> 8;
      const int32_t bottom = (p01[c] * wx0 + p11[c] * wx1) >> 8;
      pixel |= uint32_t((top * wy0 + bottom * wy1) >> 8 & 0xFF) << (8 * c);
    }
    std::memcpy(d, &pixel, 4);  // blue in the first byte: both targets are little-endian
  }

  // The sums above for a point whose neighbour pairs start at `top` and
  // `bottom`. Every product and sum is at most 255 x 256, so 16-bit lanes
  // hold them exactly.
  static void WriteInside(const uint8_t* top, const uint8_t* bottom, int32_t wx0, int32_t wx1,
                          int32_t wy0, int32_t wy1, uint8_t* d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i across = _mm_set_epi16(int16_t(wx1), int16_t(wx1), int16_t(wx1), int16_t(wx1),
                                         int16_t(wx0), int16_t(wx0), int16_t(wx0), int16_t(wx0));
    const auto pair = [&](const uint8_t* first) {
      const __m128i both = _mm_mullo_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), zero),
          across);
      return _mm_srli_epi16(_mm_add_epi16(both, _mm_srli_si128(both, 8)), 8);
    };
    const __m128i mixed =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(pair(top), _mm_set1_epi16(int16_t(wy0))),
                                     _mm_mullo_epi16(pair(bottom), _mm_set1_epi16(int16_t(wy1)))),
                       8);
    const uint32_t channels = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
    const uint32_t pixel = (channels & 0xFFFFFF) | uint32_t{top[3]} << 24;
    std::memcpy(d, &pixel, 4);
  }
};

// Result row i, column j shows source point (X cs + Y sn, Y cs - X sn) with
// X = j + minX and Y = i + minY. The result is written in tiles of
// kTileRows x kTileColumns: a turned row reads the source along a slant
// across many rows, which a tile keeps within a few cache lines and pages.
constexpr int32_t kTileRows = 16, kTileColumns = 64;

template <class Sampler>
void RotateRows(const EffectFrame& frame, const RotationPlan& plan, const Sampler& sampler) {
  const zelk::PixelLayout& out = frame.resultLayout();
  const RowOrder order = RowOrder::For(frame.sourceLayout(), out);
  const auto block = [&](int32_t firstRow, int32_t endRow) {
    // Copies: a store through d could change what the captured names hold.
    const RotationPlan p = plan;
    const Sampler sample = sampler;
    for (int32_t j0 = 0; j0 < p.width; j0 += kTileColumns) {
      const int32_t j1 = p.width - j0 < kTileColumns ? p.width : j0 + kTileColumns;
      for (int32_t i = firstRow; i < endRow; ++i) {
        const float y = static_cast<float>(i) + p.minY;
        const float ySn = y * p.sn, yCs = y * p.cs;
        uint8_t* d = out.Row(frame.resultBits(), order.MemoryRow(i)) + size_t(j0) * 4;
        for (int32_t j = j0; j < j1; ++j, d += 4) {
          const float x = static_cast<float>(j) + p.minX;
          sample.Write(x * p.cs + ySn, yCs - x * p.sn, d);
        }
      }
    }
  };
  zelk::RunRowBlocks(0, plan.height, kTileRows, block,
                     [&](int32_t i) { frame.progress().AfterRow(i, plan.height, kProgressRows); });
}

}  // namespace

HostObject RotateByAngle(EffectFrame& frame, double a, const uint8_t (&background)[4],
                         Sampling sampling) {
  const zelk::PixelLayout& in = frame.sourceLayout();
  const RotationPlan plan = PlanRotation(a, in.width, in.height);
  if (!frame.MakeResult(plan.width, plan.height, 32)) return nullptr;
  const SourcePixels source{frame.sourceBits(), in, background};
  if (sampling == Sampling::kBilinear)
    RotateRows(frame, plan, BilinearSampler{source});
  else
    RotateRows(frame, plan,
               NearestSampler{source, static_cast<float>(in.width), static_cast<float>(in.height)});
  return frame.Finish(plan.height, kUnlockSourceLast);
}

}  // namespace rotatefx
