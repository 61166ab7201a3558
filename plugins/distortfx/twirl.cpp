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
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

constexpr uint8_t kAbsent[kBytesPerPixel] = {0, 0, 0, 0};  // a neighbour outside

// The four bytes of a pixel from its four neighbours (top left, top right,
// bottom left, bottom right): each byte
//   (p0 (1 - fx) + p1 fx) (1 - fy) + (p2 (1 - fx) + p3 fx) fy
// truncated, low 8 bits. Bytes 0 and 1 take it in the two lanes of one SSE2
// register and bytes 2 and 3 in another, each lane with one byte's
// operations in their order.
void InterpolatePixel(const uint8_t* const p[4], double fx, double fy, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i bytes[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t word;
    std::memcpy(&word, p[i], sizeof word);
    bytes[i] = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(word)), zero), zero);
  }
  const __m128d restX = _mm_set1_pd(1 - fx), partX = _mm_set1_pd(fx);
  const __m128d restY = _mm_set1_pd(1 - fy), partY = _mm_set1_pd(fy);
  const auto pair = [&](int first) {
    const auto v = [&](int i) {
      return _mm_cvtepi32_pd(first == 0 ? bytes[i]
                                        : _mm_shuffle_epi32(bytes[i], _MM_SHUFFLE(3, 2, 3, 2)));
    };
    const __m128d top = _mm_add_pd(_mm_mul_pd(v(0), restX), _mm_mul_pd(v(1), partX));
    const __m128d bottom = _mm_add_pd(_mm_mul_pd(v(2), restX), _mm_mul_pd(v(3), partX));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(top, restY), _mm_mul_pd(bottom, partY)));
  };
  __m128i values = _mm_and_si128(_mm_unpacklo_epi64(pair(0), pair(2)), _mm_set1_epi32(0xFF));
  values = _mm_packs_epi32(values, values);
  const uint32_t word = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(values, values)));
  std::memcpy(out, &word, sizeof word);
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
    if (u < 0 || u >= w || v < 0 || v >= h) return kAbsent;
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
      // A scale of exactly 1 divides nothing: the quotient is the dividend.
      const double turnedX = nx * c - ny * s, turnedY = nx * s + ny * c;
      const double sx = e.cx + (e.xs == 1.0 ? turnedX : turnedX / e.xs);
      const double sy = e.cy + (e.ys == 1.0 ? turnedY : turnedY / e.ys);
      // Inside the ellipse the turned point stays within (-1, W) x (-1, H).
      const int32_t x0 = static_cast<int32_t>(sx);
      const int32_t y0 = static_cast<int32_t>(sy);
      const double fx = sx - x0;  // the remainder of sx by 1, with its sign
      const double fy = sy - y0;
      const uint8_t* const p[4] = {neighbour(x0, y0), neighbour(x0 + 1, y0), neighbour(x0, y0 + 1),
                                   neighbour(x0 + 1, y0 + 1)};
      InterpolatePixel(p, fx, fy, written);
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
