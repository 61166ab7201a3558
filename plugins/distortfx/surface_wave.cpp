// SurfaceWave: a ripple around the centre. Each pixel is mixed half and half
// with the pixel displaced from it by a sine of its distance from the centre,
// in a direction given by the angle of its offset; blue, green and red only.
// Displaced points outside the picture, and pixels whose mask bit is clear,
// copy the source. Sines and cosines come from tables of whole degrees built
// at each call.
//
// `waves` is the number of ripple periods from the centre to a corner and
// the inverse scale of their amplitude. It must be above 0 and finite; a
// value so small or so large that the amplitude or the phase step is no
// finite number also gives nil.
#include <emmintrin.h>

#include <cmath>
#include <vector>

#include "distortfx.h"
#include "zelk/maths.h"
#include "zelk/rows.h"

namespace distortfx {
namespace {

constexpr int kDegrees = 360;
constexpr int32_t kBlockRows = 16, kTileColumns = 64;  // rows and columns of a tile

struct DegreeTables {
  double sine[kDegrees];
  double cosine[kDegrees];
  DegreeTables() {
    for (int degree = 0; degree < kDegrees; ++degree) {
      sine[degree] = zelk::maths::Sin(degree * kPi / 180);
      cosine[degree] = zelk::maths::Cos(degree * kPi / 180);
    }
  }
};

// The bytes of (a + b) / 2, each byte rounded down.
uint32_t HalfSum(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// HalfSum of four pixels, own and the ones `mixed` points at, written
// keeping the fourth byte of each.
void MixFour(const uint8_t* own, const uint8_t* const* mixed, uint8_t* written) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own));
  const __m128i b =
      _mm_set_epi32(int32_t(zelk::LoadPixelWord(mixed[3])), int32_t(zelk::LoadPixelWord(mixed[2])),
                    int32_t(zelk::LoadPixelWord(mixed[1])), int32_t(zelk::LoadPixelWord(mixed[0])));
  // The rounded-up average less the lost half: the sum halved and rounded down.
  const __m128i half =
      _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  zelk::StoreFourKeepingFourthBytes(written, half);
}

// trunc(phase) mod 360 for a phase of 0 or more (degrees).
int32_t PhaseIndex(double phase) {
  if (phase < 2147483648.0) return static_cast<int32_t>(phase) % kDegrees;
  // Beyond the int range: the same remainder, taken in doubles.
  const double reduced = std::fmod(std::trunc(phase), double(kDegrees));
  return std::isfinite(reduced) ? static_cast<int32_t>(reduced) : 0;
}

// The whole degree t of a pixel's direction, as the exact expression gives it
//   theta = Atan2(|dx|, dy) * 180 / kPi, negated for dx < 0, plus 360 when
//   below 0; t = trunc(theta) mod 360
// mostly without Atan2. The angle a = atan2(|dx|, dy) lies in [0, 180]
// degrees, and side(k) = |dx| cos k - dy sin k = rho sin(a - k) is above 0
// exactly when a is past the k-degree line. Along half a row a moves one way,
// so the degree n below it is walked to from the previous pixel's. When
// side(n) and -side(n + 1) both exceed rho 2^-30, a lies inside (n, n + 1)
// degrees by more than 2^-31 radians (over 1e-8 degrees): the table values
// are within 2^-49 of the true sine and cosine, so each side is within
// rho 2^-47 of rho sin(a - k). The exact expression is within 1e-13 degrees
// of the true angle (a few roundings of values up to 360), so it lies in
// the same open degree, and so does 360 minus it: t is n for dx >= 0 and
// 359 - n for dx < 0. Anywhere else (directions on or next to a whole
// degree, the centre itself) Atan2 decides.
class DegreeWalk {
 public:
  DegreeWalk(const DegreeTables& tables, double dy) : tables_(tables), dy_(dy) {}

  // n for an offset |dx| = across at distance rho, or -1 where Atan2 decides.
  int32_t Below(double across, double rho) {
    double lower = Side(across, below_), upper = Side(across, below_ + 1);
    while (upper > 0 && below_ < 179) {
      lower = upper;
      upper = Side(across, ++below_ + 1);
    }
    while (lower < 0 && below_ > 0) {
      upper = lower;
      lower = Side(across, --below_);
    }
    const double margin = rho * 0x1p-30;
    return lower > margin && -upper > margin ? below_ : -1;
  }

  // t for the pixel at dx by the exact expression.
  int32_t Exact(double dx) const {
    const double angle = zelk::maths::Atan2(std::fabs(dx), dy_);
    const double atan2 = dx < 0 ? -angle : angle;
    double theta = atan2 * 180 / kPi;  // from the row axis, degrees
    if (theta < 0) theta += 360;
    return static_cast<int32_t>(theta) % kDegrees;
  }

 private:
  double Side(double across, int32_t degree) const {
    return across * tables_.cosine[degree] - dy_ * tables_.sine[degree];
  }
  const DegreeTables& tables_;
  const double dy_;
  int32_t below_ = 0;  // the degree the last angle was found past
};

// What a row's pixels at one distance |dx| from the centre column share.
struct Reach {
  double disp;    // displacement, pixels
  int32_t below;  // DegreeWalk::Below
};

struct Ripple {
  double cx, cy;  // centre, pixels
  double kr;      // degrees of ripple phase per pixel of distance
  double amp;     // amplitude, pixels
};

void WavePixels(const PackedFrame& frame, const zelk::MaskBits& mask, const Ripple& ripple) {
  const DegreeTables tables;
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const uint8_t* source = frame.sourceBits();
  const int32_t w = in.width;
  const int32_t h = in.height;
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  // The displaced pixel of each pixel of a row, or the pixel itself where
  // it keeps its own colour (half its sum with itself is itself). The centre
  // is at a whole or half pixel, so pixels x and w - x lie at the same |dx|
  // and share a distance and a displacement, kept under the right-hand one:
  // reaches[k] for |dx| = k - cx.
  const int32_t firstRight = static_cast<int32_t>(std::ceil(ripple.cx));
  const auto displace = [&](int32_t y, const uint8_t** displaced, Reach* reaches) {
    // Copies the loops can keep in registers.
    const Ripple r = ripple;
    const zelk::MaskBits bits = mask;
    const int32_t width = w, height = h;
    const uint32_t stride = in.stride;
    const uint8_t* const pixels = source;
    const double* const sine = tables.sine;
    const double* const cosine = tables.cosine;
    const double dy = y - r.cy;
    DegreeWalk walk(tables, dy);
    for (int32_t k = firstRight; k <= width; ++k) {
      const double across = k - r.cx;
      const double rho = std::sqrt(across * across + dy * dy);
      reaches[k] = {r.amp * sine[PhaseIndex(rho * r.kr)], walk.Below(across, rho)};
    }
    const uint8_t* const ownRow = pixels + size_t(y) * stride;
    const auto place = [&](int32_t x, int32_t t, double disp) {
      int32_t sx = 0, sy = 0;
      displaced[x] = TruncatedIndex(x + disp * cosine[t], width, sx) &&
                             TruncatedIndex(y + disp * sine[t], height, sy)
                         ? pixels + size_t(sy) * stride + size_t(sx) * kBytesPerPixel
                         : ownRow + size_t(x) * kBytesPerPixel;
    };
    // Left of the centre (dx < 0), then right of it.
    for (int32_t x = 0; x < firstRight; ++x) {
      if (bits && !bits.IsSet(x, y)) {
        displaced[x] = ownRow + size_t(x) * kBytesPerPixel;
        continue;
      }
      const Reach& reach = reaches[width - x];
      place(x, reach.below < 0 ? walk.Exact(x - r.cx) : kDegrees - 1 - reach.below, reach.disp);
    }
    for (int32_t x = firstRight; x < width; ++x) {
      if (bits && !bits.IsSet(x, y)) {
        displaced[x] = ownRow + size_t(x) * kBytesPerPixel;
        continue;
      }
      const Reach& reach = reaches[x];
      place(x, reach.below < 0 ? walk.Exact(x - r.cx) : reach.below, reach.disp);
    }
  };
  // The displaced pixels of a block of rows are worked out first and mixed
  // in tiles of kTileColumns columns, so that the reads of neighbouring
  // pixels, displaced by up to the amplitude, stay close together. The
  // displaced pixels of the next tile along the row are fetched into the
  // cache a tile ahead: their addresses are known, their order is not one
  // the processor foresees.
  const auto block = [&](int32_t firstRow, int32_t endRow) {
    std::vector<const uint8_t*> displaced(size_t(w) * size_t(endRow - firstRow));
    std::vector<Reach> reaches(size_t(w) + 1);
    for (int32_t y = firstRow; y < endRow; ++y)
      displace(y, displaced.data() + size_t(y - firstRow) * size_t(w), reaches.data());
    for (int32_t j0 = 0; j0 < w; j0 += kTileColumns) {
      const int32_t j1 = w - j0 < kTileColumns ? w : j0 + kTileColumns;
      for (int32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* const* mixed = displaced.data() + size_t(y - firstRow) * size_t(w);
        const uint8_t* own = PixelAt(in.Row(source, y), j0);
        uint8_t* written = PixelAt(out.Row(frame.resultBits(), order.MemoryRow(y)), j0);
        int32_t x = j0;
        for (; j1 - x >= 4; x += 4, own += 4 * kBytesPerPixel, written += 4 * kBytesPerPixel) {
          if (w - x >= kTileColumns + 4)
            for (int32_t i = 0; i < 4; ++i) __builtin_prefetch(mixed[x + kTileColumns + i]);
          MixFour(own, mixed + x, written);
        }
        for (; x < j1; ++x, own += kBytesPerPixel, written += kBytesPerPixel) {
          const uint32_t a = zelk::LoadPixelWord(own);
          const uint32_t b = zelk::LoadPixelWord(mixed[x]);
          zelk::StoreKeepingFourthByte(written, HalfSum(a, b) & 0xFFFFFFu);
        }
      }
    }
  };
  zelk::RunRowBlocks(0, h, kBlockRows, block, [&](int32_t y) { frame.progress().AfterRow(y, h); });
}

}  // namespace

HostObject SurfaceWave(HostObject src, double waves, HostObject mask, HostObject progressObject) {
  if (src == nullptr || !(waves > 0) || !std::isfinite(waves)) return nullptr;

  PackedFrame frame;
  if (!frame.LockSource(src)) return nullptr;
  frame.SetProgress(zelk::FetchProgressRoutine(progressObject));
  if (!frame.SourceHasDepth({32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  Ripple ripple{in.width * 0.5, in.height * 0.5, 0, 0};
  const double halfDiagonal = std::sqrt(ripple.cx * ripple.cx + ripple.cy * ripple.cy);
  ripple.kr = 360 * waves / halfDiagonal;
  ripple.amp = halfDiagonal / waves;
  if (!std::isfinite(ripple.kr) || !std::isfinite(ripple.amp)) return nullptr;
  if (!frame.MakeResult(in.width, in.height, 32)) return nullptr;

  // A mask that cannot be used leaves the result as newPicture made it.
  frame.RunMaskedBy(mask, [&](const zelk::MaskBits& bits) { WavePixels(frame, bits, ripple); });
  return frame.Finish(in.height);
}

}  // namespace distortfx
