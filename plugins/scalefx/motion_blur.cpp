// MotionBlur: each pixel becomes the average of samples taken along a path
// that starts next to it: a straight line (linear), an arc around the centre
// (rotational) or a line toward the centre (zoom). Sampling stops at the
// first sample outside the picture; a pixel with no sample, or whose mask bit
// is clear, keeps the source colour.
//
// Arguments refused with nil before anything is locked: a nil source, a blur
// type above 2, and an angle that is not a finite number (it could not be
// brought into one turn and would give no sample position).
#include <cmath>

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
// (k - repetitions div 2) * distance / 0.314159265359 radians.
//
// The angles come in pairs (two lanes of Atan2 and SinCos, the same bits as
// one at a time): a pixel's angle beside that of the next pixel of its row,
// which is most often the next one started, and the sines and cosines of two
// samples at once. A pixel's last sample, when it has no partner, pairs with
// the first sample of the next pixel. Values kept for a pixel that is not
// started next go unused.
class RotationalPath : public CentredPath {
 public:
  RotationalPath(int32_t repetitions, int32_t distance, int32_t width, int32_t height)
      : CentredPath(width, height),
        repetitions_(repetitions),
        middle_(repetitions / 2),
        distance_(distance) {}
  void Start(int32_t x, int32_t y) {
    dx_ = x - cx_, dy_ = y - cy_;
    // The squares are summed as integers (64 bits, so no picture overflows them).
    rho_ = std::sqrt(static_cast<double>(int64_t{dx_} * dx_ + int64_t{dy_} * dy_));
    const bool isNext = next_.known && x == next_.x && y == next_.y;
    pairedK_ = 0;
    if (isNext) {
      theta_ = next_.theta;
      if (next_.firstKnown) {
        paired_ = next_.first;
        pairedK_ = 1;
      }
      next_ = {x + 1, y, false, 0, false, {}};
    } else {
      double nextTheta = 0;
      zelk::maths::Atan2(static_cast<double>(dy_), static_cast<double>(dx_),
                         static_cast<double>(dy_), static_cast<double>(dx_ + 1), theta_, nextTheta);
      next_ = {x + 1, y, true, nextTheta, false, {}};
    }
  }
  bool Sample(int32_t k, int32_t& sx, int32_t& sy) {
    // Samples come in turn (1, 2, ...): the sine and cosine of sample k + 1
    // are taken beside those of k and kept for the next call.
    zelk::maths::SineAndCosine angle;
    if (k == pairedK_) {
      angle = paired_;
    } else if (k + 1 < repetitions_) {
      zelk::maths::SinCos(theta_ + Turn(k), theta_ + Turn(k + 1), angle, paired_);
      pairedK_ = k + 1;
    } else if (next_.known) {
      zelk::maths::SinCos(theta_ + Turn(k), next_.theta + Turn(1), angle, next_.first);
      next_.firstKnown = true;
    } else {
      angle = zelk::maths::SinCos(theta_ + Turn(k));
    }
    return TruncatedIndex(cx_ + rho_ * angle.cos, width_, sx) &&
           TruncatedIndex(cy_ + rho_ * angle.sin, height_, sy);
  }

 private:
  double Turn(int32_t k) const {
    return static_cast<double>(int64_t{k - middle_} * distance_) / kRotationalTurnDivisor;
  }
  // What is known of the pixel after the one last started.
  struct NextPixel {
    int32_t x = 0, y = 0;
    bool known = false;  // its angle
    double theta = 0;
    bool firstKnown = false;  // the sine and cosine of its first sample
    zelk::maths::SineAndCosine first{};
  };
  int32_t repetitions_, middle_, distance_;
  double rho_ = 0, theta_ = 0;
  int32_t pairedK_ = 0;  // the sample whose angle paired_ holds (none is 0)
  zelk::maths::SineAndCosine paired_{};
  NextPixel next_{};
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

template <int Bpp, class Path>
void BlurPixels(const PixelLayout& in, const uint8_t* source, const PixelLayout& out,
                uint8_t* result, const BlurredPixels& blurred, int32_t repetitions,
                const Path& start, const Progress& progress) {
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  const auto row = [&](int32_t y) {
    Path path = start;  // each row keeps its own place on the path
    const uint8_t* own = in.Row(source, y);
    uint8_t* written = out.Row(result, order.MemoryRow(y));
    for (int32_t x = 0; x < in.width; ++x, own += Bpp, written += Bpp) {
      int64_t sums[3] = {0, 0, 0};  // 64 bits: any number of samples fits
      int32_t count = 0;
      if (blurred.Blurs(x, y)) {
        path.Start(x, y);
        for (int32_t k = 1; k < repetitions; ++k) {
          int32_t sx = 0, sy = 0;
          if (!path.Sample(k, sx, sy)) break;  // this and all later samples are outside
          const uint8_t* sample = in.Row(source, sy) + sx * Bpp;
          for (int c = 0; c < 3; ++c) sums[c] += sample[c];
          ++count;
        }
      }
      for (int c = 0; c < 3; ++c)
        written[c] =
            count > 0
                ? static_cast<uint8_t>(zelk::ClampChannel(static_cast<int32_t>(sums[c] / count)))
                : own[c];
    }
  };
  zelk::RunRows(0, in.height, row, [&](int32_t y) { progress.AfterRow(y, in.height); });
}

template <int Bpp>
void Blur(const zelk::EffectFrame& frame, int32_t repetitions, double radians, int32_t distance,
          int32_t blurType, const BlurredPixels& blurred) {
  const PixelLayout& in = frame.sourceLayout();
  const auto run = [&](auto path) {
    BlurPixels<Bpp>(in, frame.sourceBits(), frame.resultLayout(), frame.resultBits(), blurred,
                    repetitions, path, frame.progress());
  };
  if (blurType == kRotational)
    run(RotationalPath(repetitions, distance, in.width, in.height));
  else if (blurType == kZoom)
    run(ZoomPath(distance, in.width, in.height));
  else
    run(LinearPath(radians, distance, in.width, in.height));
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
