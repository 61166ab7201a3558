// Twirl: turns the inside of the largest centred ellipse by an angle that
// fades from the full angle at the centre to nothing at the ellipse's edge.
// The ellipse is treated as a circle by stretching its shorter axis; each
// pixel inside it is interpolated bilinearly (all four bytes) from the turned
// source point. A neighbour outside the picture counts as 0, so points in the
// last column or row come out darker. Pixels on or outside the ellipse, and
// pixels inside it whose mask bit is clear, are copies of the source.
//
// Rows are taken in memory order: the same angle turns a bottom-up picture
// the other way on screen. An angle that is not a finite number in radians
// gives nil.
#include <algorithm>
#include <cmath>
#include <vector>

#include "distortfx.h"
#include "zelk/maths.h"
#include "zelk/rows.h"

namespace distortfx {
namespace {

// The ellipse as a circle of radius r after scaling offsets by xs and ys.
struct Ellipse {
  double cx, cy;  // centre, pixels
  double xs, ys;  // scale of column and row offsets
  double r;       // radius after scaling, pixels

  static Ellipse Of(int32_t width, int32_t height) {
    Ellipse e{width * 0.5, height * 0.5, 1.0, 1.0, 0.0};
    if (e.cy > e.cx)
      e.xs = e.cy / e.cx;
    else if (e.cx > e.cy)
      e.ys = e.cx / e.cy;
    e.r = std::max(e.cx, e.cy);
    return e;
  }
};

// One byte of the four neighbours, interpolated; absent neighbours are null.
uint8_t Interpolate(const uint8_t* const p[4], int byte, double fx, double fy) {
  const auto v = [&](int i) { return p[i] != nullptr ? double(p[i][byte]) : 0.0; };
  const double value =
      (v(0) * (1 - fx) + v(1) * fx) * (1 - fy) + (v(2) * (1 - fx) + v(3) * fx) * fy;
  return static_cast<uint8_t>(static_cast<int32_t>(value));  // truncated, low 8 bits
}

// The cosine and sine of a pixel's turn, once worked out.
struct Turn {
  double c = 0, s = 0;
  bool known = false;
};

void TwirlPixels(const PackedFrame& frame, const zelk::MaskBits& mask, double radians) {
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const uint8_t* source = frame.sourceBits();
  const int32_t w = in.width;
  const int32_t h = in.height;
  const Ellipse e = Ellipse::Of(w, h);
  const auto neighbour = [&](int32_t u, int32_t v) -> const uint8_t* {
    if (u < 0 || u >= w || v < 0 || v >= h) return nullptr;
    return PixelAt(in.Row(source, v), u);
  };
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  const auto row = [&](int32_t y) {
    // A pixel's turn depends only on its distance from the centre, which the
    // pixel mirrored across the centre column (w - x) shares exactly: its
    // offset is the same with the other sign. Each pair's turn is worked out
    // once, kept under the pair's right-hand pixel.
    std::vector<Turn> turns(size_t(w) + 1);
    const auto turnIndex = [&](int32_t x) { return size_t(x >= e.cx ? x : w - x); };
    const uint8_t* own = in.Row(source, y);
    uint8_t* written = out.Row(frame.resultBits(), order.MemoryRow(y));
    for (int32_t x = 0; x < w; ++x, own += kBytesPerPixel, written += kBytesPerPixel) {
      const double nx = (x - e.cx) * e.xs;
      const double ny = (y - e.cy) * e.ys;
      const double d2 = nx * nx + ny * ny;
      if (d2 >= e.r * e.r || (mask && !mask.IsSet(x, y))) {
        for (int b = 0; b < kBytesPerPixel; ++b) written[b] = own[b];
        continue;
      }
      Turn& turn = turns[turnIndex(x)];
      if (!turn.known) {
        const double fade = 1 - std::sqrt(d2) / e.r;
        const double theta = radians * (fade * fade);
        // The next pixel's turn is most often the next one needed and not yet
        // known: when it lies inside the ellipse, both angles are taken at
        // once (two lanes of SinCos).
        Turn* nextTurn = x + 1 < w ? &turns[turnIndex(x + 1)] : nullptr;
        const double nextX = (x + 1 - e.cx) * e.xs;
        const double nextD2 = nextX * nextX + ny * ny;
        zelk::maths::SineAndCosine angle;
        if (nextTurn != nullptr && nextTurn != &turn && !nextTurn->known && nextD2 < e.r * e.r) {
          const double nextFade = 1 - std::sqrt(nextD2) / e.r;
          zelk::maths::SineAndCosine nextAngle;
          zelk::maths::SinCos(theta, radians * (nextFade * nextFade), angle, nextAngle);
          *nextTurn = {nextAngle.cos, nextAngle.sin, true};
        } else {
          angle = zelk::maths::SinCos(theta);
        }
        turn = {angle.cos, angle.sin, true};
      }
      const double c = turn.c, s = turn.s;
      const double sx = e.cx + (nx * c - ny * s) / e.xs;
      const double sy = e.cy + (nx * s + ny * c) / e.ys;
      // Inside the ellipse the turned point stays within (-1, W) x (-1, H).
      const int32_t x0 = static_cast<int32_t>(sx);
      const int32_t y0 = static_cast<int32_t>(sy);
      const double fx = sx - x0;  // the remainder of sx by 1, with its sign
      const double fy = sy - y0;
      const uint8_t* const p[4] = {neighbour(x0, y0), neighbour(x0 + 1, y0), neighbour(x0, y0 + 1),
                                   neighbour(x0 + 1, y0 + 1)};
      for (int b = 0; b < kBytesPerPixel; ++b) written[b] = Interpolate(p, b, fx, fy);
    }
  };
  zelk::RunRows(0, h, row, [&](int32_t y) { frame.progress().AfterRow(y, h); });
}

}  // namespace

HostObject Twirl(HostObject src, double angle, HostObject mask, HostObject progressObject) {
  if (src == nullptr) return nullptr;
  const double radians = angle * kPi / 180;
  if (!std::isfinite(radians)) return nullptr;

  PackedFrame frame;
  if (!frame.LockSource(src)) return nullptr;
  frame.SetProgress(zelk::FetchProgressRoutine(progressObject));
  if (!frame.SourceHasDepth({32})) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  if (!frame.MakeResult(in.width, in.height, 32)) return nullptr;

  // A mask that cannot be used leaves the result as newPicture made it.
  frame.RunMaskedBy(mask, [&](const zelk::MaskBits& bits) { TwirlPixels(frame, bits, radians); });
  return frame.Finish(in.height);
}

}  // namespace distortfx
