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

// trunc(phase) mod 360 for a phase of 0 or more (degrees).
int32_t PhaseIndex(double phase) {
  if (phase < 2147483648.0) return static_cast<int32_t>(phase) % kDegrees;
  // Beyond the int range: the same remainder, taken in doubles.
  const double reduced = std::fmod(std::trunc(phase), double(kDegrees));
  return std::isfinite(reduced) ? static_cast<int32_t>(reduced) : 0;
}

// Atan2(|dx|, dy) of a pixel, once worked out.
struct Angle {
  double radians = 0;
  bool known = false;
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
  // The displaced pixel of each pixel of a row, or null where the pixel keeps
  // its own colour.
  const auto displace = [&](int32_t y, const uint8_t** displaced) {
    // Atan2 is odd in its first argument, and the pixel mirrored across the
    // centre column (w - x) has the same offset with the other sign: each
    // pair's angle is worked out once, kept under its right-hand pixel.
    std::vector<Angle> angles(size_t(w) + 1);
    const auto angleIndex = [&](int32_t x) { return size_t(x >= ripple.cx ? x : w - x); };
    for (int32_t x = 0; x < w; ++x) {
      displaced[x] = nullptr;
      if (mask && !mask.IsSet(x, y)) continue;
      const double dx = x - ripple.cx;
      const double dy = y - ripple.cy;
      Angle& angle = angles[angleIndex(x)];
      if (!angle.known) {
        // The next pixel's angle is most often the next one needed and not
        // yet known: both are taken at once (two lanes of Atan2).
        Angle* next = x + 1 < w ? &angles[angleIndex(x + 1)] : nullptr;
        if (next != nullptr && next != &angle && !next->known) {
          double radians, nextRadians;
          zelk::maths::Atan2(std::fabs(dx), dy, std::fabs(x + 1 - ripple.cx), dy, radians,
                             nextRadians);
          angle = {radians, true};
          *next = {nextRadians, true};
        } else {
          angle = {zelk::maths::Atan2(std::fabs(dx), dy), true};
        }
      }
      const double atan2 = dx < 0 ? -angle.radians : angle.radians;
      double theta = atan2 * 180 / kPi;  // from the row axis, degrees
      if (theta < 0) theta += 360;
      const int32_t t = static_cast<int32_t>(theta) % kDegrees;
      const double rho = std::sqrt(dx * dx + dy * dy);
      const double disp = ripple.amp * tables.sine[PhaseIndex(rho * ripple.kr)];
      int32_t sx = 0, sy = 0;
      if (TruncatedIndex(x + disp * tables.cosine[t], w, sx) &&
          TruncatedIndex(y + disp * tables.sine[t], h, sy))
        displaced[x] = PixelAt(in.Row(source, sy), sx);
    }
  };
  // The displaced pixels of a block of rows are worked out first and mixed
  // in tiles of kTileColumns columns, so that the reads of neighbouring
  // pixels, displaced by up to the amplitude, stay close together.
  const auto block = [&](int32_t firstRow, int32_t endRow) {
    std::vector<const uint8_t*> displaced(size_t(w) * size_t(endRow - firstRow));
    for (int32_t y = firstRow; y < endRow; ++y)
      displace(y, displaced.data() + size_t(y - firstRow) * size_t(w));
    for (int32_t j0 = 0; j0 < w; j0 += kTileColumns) {
      const int32_t j1 = w - j0 < kTileColumns ? w : j0 + kTileColumns;
      for (int32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* const* mixedRow = displaced.data() + size_t(y - firstRow) * size_t(w);
        const uint8_t* own = PixelAt(in.Row(source, y), j0);
        uint8_t* written = PixelAt(out.Row(frame.resultBits(), order.MemoryRow(y)), j0);
        for (int32_t x = j0; x < j1; ++x, own += kBytesPerPixel, written += kBytesPerPixel) {
          const uint8_t* mixed = mixedRow[x];
          for (int c = 0; c < 3; ++c)
            written[c] = mixed != nullptr ? uint8_t((own[c] + mixed[c]) >> 1) : own[c];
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
