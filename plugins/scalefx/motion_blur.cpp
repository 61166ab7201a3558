// MotionBlur: each pixel becomes the average of samples taken along a path
// that starts next to it: a straight line (linear), an arc around the centre
// (rotational) or a line toward the centre (zoom). Sampling stops at the
// first sample outside the picture; a pixel with no sample, or whose mask bit
// is clear, keeps the source colour.
//
// Arguments refused with nil before anything is locked: a nil source, a blur
// type above 2, and an angle that is not a finite number (it could not be
// brought into one turn and would give no sample position).
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "scalefx.h"
#include "zelk/maths.h"
#include "zelk/rows.h"

namespace scalefx {
namespace {

using zelk::MaskBits;

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRotationalTurnDivisor = 0.314159265359;  // a step of d turns by d / this radians
constexpr int32_t kRotational = 1, kZoom = 2;              // blur types; 0 and negatives are linear

// The angle (degrees) that makes the linear blur run the same way on screen
// for both storage orders. Bottom-up pictures use -(angle + 180) brought to 0
// or above; then anything above 360 is brought into (0, 360]. The remainders
// equal what adding or subtracting whole turns one at a time gives (those
// steps are exact), and also end for angles too large for that.
double ScreenAngle(double angle, bool bottomUp) {
  if (bottomUp) {
    angle = -(angle + 180.0);
    if (angle < 0.0) {
      angle = std::fmod(angle, 360.0);  // (-360, 0]
      angle = angle < 0.0 ? angle + 360.0 : 0.0;
    }
  }
  if (angle > 360.0) {
    angle = std::fmod(angle, 360.0);  // [0, 360)
    if (angle == 0.0) angle = 360.0;
  }
  return angle;
}

// Which pixels a blur changes: all of them without a mask; with one, those
// whose bit is set (a clear bit copies the pixel). Bit x of memory row y is
// read for a top-down source; a bottom-up source reads row mask height - 1 - y,
// in the mask's own memory order. LockMaskBits makes sure the mask has at
// least the source's rows, each holding its width.
struct BlurredPixels {
  const MaskBits& mask;
  bool fromOtherEnd;

  bool Blurs(int32_t x, int32_t y) const {
    if (!mask) return true;
    return mask.IsSet(x, fromOtherEnd ? mask.height - 1 - y : y);
  }
};

// Where sample k (1, 2, ...) of the pixel last started lies on each path;
// false once it leaves the picture.
class LinearPath {
 public:
  LinearPath(double radians, int32_t distance, int32_t width, int32_t height)
      : stepX_(distance * zelk::maths::Sin(radians)),
        stepY_(distance * zelk::maths::Cos(radians)),
        width_(width),
        height_(height) {}
  void Start(int32_t x, int32_t y) { x_ = x, y_ = y; }
  bool Sample(int32_t k, int32_t& sx, int32_t& sy) const {
    return TruncatedIndex(x_ + k * stepX_, width_, sx) &&
           TruncatedIndex(y_ + k * stepY_, height_, sy);
  }

 private:
  double stepX_, stepY_;  // pixels per sample, to the right and down in memory order
  int32_t width_, height_;
  int32_t x_ = 0, y_ = 0;
};

// Rotational and zoom blurs turn around the integer centre (W div 2, H div 2).
class CentredPath {
 protected:
  CentredPath(int32_t width, int32_t height)
      : cx_(width / 2), cy_(height / 2), width_(width), height_(height) {}
  int32_t cx_, cy_;
  int32_t width_, height_;
  int32_t dx_ = 0, dy_ = 0;
};

// On the circle through the pixel, sample k turned by
// (k - repetitions div 2) * distance / 0.314159265359 radians: at
// cx + rho * cos(theta + turn), cy + rho * sin(theta + turn), with theta the
// pixel's angle, each step rounded to double.
//
// Only the truncated position matters, and the sum formulas give it almost
// always without a sine per sample: rho * cos(theta + turn) is exactly
// dx * cos(turn) - dy * sin(turn) (and rho * sin(...) is dy * cos(turn) +
// dx * sin(turn)), with the turn's sine and cosine worked out once per call.
// The two positions differ by less than the turn's margin (below); where the
// position by sums lies farther than that from a whole number, no whole
// number lies between them and both truncate alike. Elsewhere, and for the
// sample without a turn (which lands next to a whole number by the same
// formulas), the position is worked out as written.
//
// The exact angles come in pairs (two lanes of Atan2 and SinCos, the same
// bits as one at a time): a pixel's beside that of the next pixel of its
// row, which is most often the next one started.
class RotationalPath : public CentredPath {
 public:
  struct Turn {
    double radians;
    double sin, cos;
    // Above the difference of the two positions: a bound of M * (10u +
    // ulp(|turn| + 4) / 2), u = 2^-53, with M above |cx|, |cy|, rho and
    // |dx| + |dy|, made four times larger. The terms: rho's square root and
    // each product and sum rounded; the pixel's angle (within pi) and the
    // turned angle rounded; each sine and cosine within half a unit.
    double margin;
    bool bySums;  // the margin leaves room for the test
  };
  // The turns of samples 1 .. repetitions - 1, worked out once per call for
  // the first kTabled samples (later ones are turned as written).
  static constexpr int32_t kTabled = 4096;
  static std::vector<Turn> Turns(int32_t repetitions, int32_t distance, int32_t width,
                                 int32_t height) {
    const int32_t middle = repetitions / 2;
    const double largest = std::max(width / 2, height / 2) + double(width) + height + 2;
    std::vector<Turn> turns(size_t(std::clamp(repetitions, 1, kTabled)));
    for (int32_t k = 1; k < int32_t(turns.size()); ++k) {
      Turn& turn = turns[size_t(k)];
      turn.radians = TurnOf(k, middle, distance);
      const zelk::maths::SineAndCosine both = zelk::maths::SinCos(turn.radians);
      turn.sin = both.sin, turn.cos = both.cos;
      const double ulp = std::ldexp(1.0, std::ilogb(std::fabs(turn.radians) + 4) - 52);
      turn.margin = largest * (std::ldexp(1.0, -47) + 2 * ulp);
      turn.bySums = turn.radians != 0 && turn.margin < 0.25 && largest < 1 << 30;
    }
    return turns;
  }

  RotationalPath(int32_t repetitions, int32_t distance, int32_t width, int32_t height,
                 const std::vector<Turn>& turns)
      : CentredPath(width, height),
        middle_(repetitions / 2),
        distance_(distance),
        turns_(turns.data()),
        tabled_(int32_t(turns.size())),
        centre_(_mm_set_pd(cy_, cx_)),
        limits_(_mm_set_pd(height, width)) {}
  void Start(int32_t x, int32_t y) {
    dx_ = x - cx_, dy_ = y - cy_;
    // The squares are summed as integers (64 bits, so no picture overflows them).
    rho_ = std::sqrt(static_cast<double>(int64_t{dx_} * dx_ + int64_t{dy_} * dy_));
    offset_ = _mm_set_pd(dy_, dx_);
    crossed_ = _mm_set_pd(-dx_, dy_);
    const bool isNext = x == nextX_ && y == nextY_;
    own_ = isNext ? next_ : ExactAngle{};
    next_ = {};
    nextX_ = x + 1, nextY_ = y;
  }
  // Asks for the source lines that the first kAskedTurns samples of pixels
  // [x0, x1) of row y will read, at five pixels along the row: the arcs of
  // a large picture cross more source rows than the caches hold, and the
  // lines arrive while the rows before are blurred (more turns would push
  // those rows' lines out). Only addresses come of it.
  static constexpr int32_t kAskedTurns = 32;
  template <class RowAt>
  void AskForSamples(int32_t y, int32_t x0, int32_t x1, int32_t repetitions, int bytesPerPixel,
                     const RowAt& rowAt) const {
    const int32_t asked = std::min({repetitions, tabled_, kAskedTurns});
    for (int32_t k = 1; k < asked; ++k) {
      for (int32_t quarter = 0; quarter <= 4; ++quarter) {
        const int32_t x = x0 + (x1 - 1 - x0) * quarter / 4;
        const __m128i at = _mm_cvttpd_epi32(
            BySums(_mm_set_pd(y - cy_, x - cx_), _mm_set_pd(cx_ - x, y - cy_), turns_[k]));
        const int32_t sx = _mm_cvtsi128_si32(at), sy = _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1));
        if (uint32_t(sx) < uint32_t(width_) && uint32_t(sy) < uint32_t(height_))
          __builtin_prefetch(rowAt(sy) + size_t(sx) * bytesPerPixel, 0, 2);
      }
    }
  }
  bool Sample(int32_t k, int32_t& sx, int32_t& sy) {
    if (k < tabled_ && turns_[k].bySums) {
      // Each position is decided when its distance from trunc(position)
      // and from the next whole number is above the margin (the fraction's
      // subtraction is exact).
      const Turn& turn = turns_[k];
      const __m128d position = BySums(offset_, crossed_, turn);
      const __m128i truncated = _mm_cvttpd_epi32(position);
      const __m128d fraction =
          _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(position, _mm_cvtepi32_pd(truncated)));
      const __m128d clearOfWhole = _mm_and_pd(_mm_cmpgt_pd(fraction, _mm_set1_pd(turn.margin)),
                                              _mm_cmplt_pd(fraction, _mm_set1_pd(1 - turn.margin)));
      if (_mm_movemask_pd(clearOfWhole) == 3) {
        const __m128d inside =
            _mm_and_pd(_mm_cmpgt_pd(position, _mm_set1_pd(-1.0)), _mm_cmplt_pd(position, limits_));
        if (_mm_movemask_pd(inside) != 3) return false;
        sx = _mm_cvtsi128_si32(truncated);
        sy = _mm_cvtsi128_si32(_mm_shuffle_epi32(truncated, 1));
        return true;
      }
    }
    const zelk::maths::SineAndCosine angle = TurnedAngle(k);
    return TruncatedIndex(cx_ + rho_ * angle.cos, width_, sx) &&
           TruncatedIndex(cy_ + rho_ * angle.sin, height_, sy);
  }

 private:
  // Both positions of an offset (dx, dy) turned by `turn`, in two lanes:
  // cx + (dx * cos - dy * sin) and cy + (dy * cos - (-dx) * sin), the
  // second the same bits as cy + (dy * cos + dx * sin); `crossed` is
  // (dy, -dx).
  __m128d BySums(__m128d offset, __m128d crossed, const Turn& turn) const {
    return _mm_add_pd(centre_, _mm_sub_pd(_mm_mul_pd(offset, _mm_set1_pd(turn.cos)),
                                          _mm_mul_pd(crossed, _mm_set1_pd(turn.sin))));
  }
  static double TurnOf(int32_t k, int32_t middle, int32_t distance) {
    return static_cast<double>(int64_t{k - middle} * distance) / kRotationalTurnDivisor;
  }
  // The sine and cosine of the pixel's angle turned for sample k.
  zelk::maths::SineAndCosine TurnedAngle(int32_t k) {
    const double turn = k < tabled_ ? turns_[k].radians : TurnOf(k, middle_, distance_);
    const double theta = Theta();
    if (turn != 0) return zelk::maths::SinCos(theta + turn);
    if (!own_.unturnedKnown) {
      if (next_.thetaKnown && !next_.unturnedKnown) {
        zelk::maths::SinCos(theta, next_.theta, own_.unturned, next_.unturned);
        next_.unturnedKnown = true;
      } else {
        own_.unturned = zelk::maths::SinCos(theta);
      }
      own_.unturnedKnown = true;
    }
    return own_.unturned;
  }
  double Theta() {
    if (!own_.thetaKnown) {
      zelk::maths::Atan2(static_cast<double>(dy_), static_cast<double>(dx_),
                         static_cast<double>(dy_), static_cast<double>(dx_ + 1), own_.theta,
                         next_.theta);
      own_.thetaKnown = next_.thetaKnown = true;
    }
    return own_.theta;
  }
  // What is worked out exactly of a pixel's angle.
  struct ExactAngle {
    bool thetaKnown = false;
    double theta = 0;
    bool unturnedKnown = false;  // the sine and cosine of theta itself
    zelk::maths::SineAndCosine unturned{};
  };
  int32_t middle_, distance_;
  const Turn* turns_;
  int32_t tabled_;
  __m128d centre_, limits_;  // (cx, cy) and (width, height)
  double rho_ = 0;
  __m128d offset_{}, crossed_{};  // (dx, dy) and (dy, -dx)
  ExactAngle own_{}, next_{};     // of the pixel last started and of the one after it
  int32_t nextX_ = -1, nextY_ = -1;
};

// Toward the centre, sample k at the offset scaled by 1 - k * (distance / 100).
class ZoomPath : public CentredPath {
 public:
  ZoomPath(int32_t distance, int32_t width, int32_t height)
      : CentredPath(width, height), stepPerSample_(distance / 100.0) {}
  void Start(int32_t x, int32_t y) { dx_ = x - cx_, dy_ = y - cy_; }
  bool Sample(int32_t k, int32_t& sx, int32_t& sy) const {
    const double scale = 1.0 - k * stepPerSample_;
    return TruncatedIndex(cx_ + dx_ * scale, width_, sx) &&
           TruncatedIndex(cy_ + dy_ * scale, height_, sy);
  }

 private:
  double stepPerSample_;
};

// Rows are blurred in tiles of kTileRows x kTileColumns pixels: the samples
// of neighbouring pixels lie close together, and a tile's samples stay in
// the caches while its rows are blurred (the rotational path's arcs cross
// many source rows). Every pixel is worked out on its own, in any order.
constexpr int32_t kTileRows = 32, kTileColumns = 32;

template <int Bpp, class Path>
void BlurPixels(const PixelLayout& in, const uint8_t* source, const PixelLayout& out,
                uint8_t* result, const BlurredPixels& blurred, int32_t repetitions,
                const Path& start, const Progress& progress) {
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  // Sums of at most kFewSamples samples fit 32 bits; any number fits 64.
  constexpr int32_t kFewSamples = INT32_MAX / 255;
  const auto tileRow = [&]<class Sum>(Sum, Path& path, int32_t y, int32_t x0, int32_t x1) {
    const int32_t samples = repetitions;
    constexpr int32_t kRowsAhead = 2;
    if constexpr (std::is_same_v<Path, RotationalPath>) {
      if (y + kRowsAhead < in.height)
        path.AskForSamples(y + kRowsAhead, x0, x1, samples, Bpp,
                           [&](int32_t row) { return in.Row(source, row); });
    }
    const uint8_t* own = in.Row(source, y) + size_t(x0) * Bpp;
    uint8_t* written = out.Row(result, order.MemoryRow(y)) + size_t(x0) * Bpp;
    for (int32_t x = x0; x < x1; ++x, own += Bpp, written += Bpp) {
      Sum sums[3] = {0, 0, 0};
      int32_t count = 0;
      if (blurred.Blurs(x, y)) {
        path.Start(x, y);
        for (int32_t k = 1; k < samples; ++k) {
          int32_t sx = 0, sy = 0;
          if (!path.Sample(k, sx, sy)) break;  // this and all later samples are outside
          const uint8_t* sample = in.Row(source, sy) + sx * Bpp;
          for (int c = 0; c < 3; ++c) sums[c] += sample[c];
          ++count;
        }
      }
      for (int c = 0; c < 3; ++c)
        written[c] = count > 0 ? static_cast<uint8_t>(
                                     zelk::ClampChannel(static_cast<int32_t>(sums[c] / Sum{count})))
                               : own[c];
    }
  };
  const auto block = [&](int32_t firstRow, int32_t endRow) {
    Path path = start;  // each block keeps its own place on the path
    for (int32_t x0 = 0; x0 < in.width; x0 += kTileColumns) {
      const int32_t x1 = in.width - x0 < kTileColumns ? in.width : x0 + kTileColumns;
      for (int32_t y = firstRow; y < endRow; ++y) {
        if (repetitions <= kFewSamples)
          tileRow(int32_t{}, path, y, x0, x1);
        else
          tileRow(int64_t{}, path, y, x0, x1);
      }
    }
  };
  zelk::RunRowBlocks(0, in.height, kTileRows, block,
                     [&](int32_t y) { progress.AfterRow(y, in.height); });
}

template <int Bpp>
void Blur(const zelk::EffectFrame& frame, int32_t repetitions, double radians, int32_t distance,
          int32_t blurType, const BlurredPixels& blurred) {
  const PixelLayout& in = frame.sourceLayout();
  const auto run = [&](auto path) {
    BlurPixels<Bpp>(in, frame.sourceBits(), frame.resultLayout(), frame.resultBits(), blurred,
                    repetitions, path, frame.progress());
  };
  if (blurType == kRotational) {
    const auto turns = RotationalPath::Turns(repetitions, distance, in.width, in.height);
    run(RotationalPath(repetitions, distance, in.width, in.height, turns));
  } else if (blurType == kZoom) {
    run(ZoomPath(distance, in.width, in.height));
  } else {
    run(LinearPath(radians, distance, in.width, in.height));
  }
}

}  // namespace

HostObject MotionBlur(HostObject src, int32_t repetitions, double angle, int32_t distance,
                      int32_t blurType, HostObject mask, HostObject progressObject) {
  if (src == nullptr || blurType > kZoom || !std::isfinite(angle)) return nullptr;
  // The rotational blur steps by even distances only (3 becomes 2, -3 becomes -4).
  if (blurType == kRotational && distance % 2 != 0) distance -= 1;

  zelk::EffectFrame frame(zelk::FetchProgressRoutine(progressObject));
  if (!frame.LockSource(src, {24, 32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  const double radians = ScreenAngle(angle, in.bottomUp) * kRadiansPerDegree;
  if (!frame.MakeResultLikeSource()) return nullptr;
  // A mask smaller than the source, unreachable or not 1 bit deep gives nil.
  const bool blurred = frame.RunMaskedBy(mask, [&](const MaskBits& bits) {
    const BlurredPixels chosen{bits, in.bottomUp};
    if (in.bytesPerPixel == 4)
      Blur<4>(frame, repetitions, radians, distance, blurType, chosen);
    else
      Blur<3>(frame, repetitions, radians, distance, blurType, chosen);
  });
  if (!blurred) return nullptr;
  return frame.Finish(in.height);
}

}  // namespace scalefx
