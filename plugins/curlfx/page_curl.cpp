// PageCurl: a picture drawn as a page with one corner lifted and rolled back.
//
// The curl is computed on local points (u, v) and mapped onto the picture by
// one affine map chosen from the corner and the mode. Three passes paint
// each local point, the local rows taken from the last to the first: the
// page and the uncovered area, the shading of the bending page, and the
// flap's back.
//
// Everything is worked out in the source's storage rows. The result (and a
// background picture) may be stored in the other row order: their rows are
// then addressed from the other end, so that the result shows on screen the
// way the source does.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "curl_geometry.h"
#include "curlfx.h"
#include "page_curl_params.h"
#include "zelk/binding.h"
#include "zelk/effect.h"
#include "zelk/maths.h"
#include "zelk/packed_frame.h"
#include "zelk/picture.h"
#include "zelk/rows.h"

namespace curlfx {
namespace {

using zelk::PixelLayout;

constexpr int32_t kBytesPerPixel = 4;

// A pixel's four channels as doubles: channels 0 and 1, and 2 and 3.
struct FourChannels {
  __m128d low, high;
  static FourChannels Of(const uint8_t* pixel) {
    uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i words =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(word)), zero), zero);
    return {_mm_cvtepi32_pd(words), _mm_cvtepi32_pd(_mm_srli_si128(words, 8))};
  }
};

// Two values truncated toward zero keeping the low 8 bits, as a 32-bit x86
// conversion does, in the low two 32-bit lanes: values outside the 32-bit
// range and values that are not a number give 0 (the conversion's
// "indefinite" integer has zero low bits).
__m128i TruncLow8Lanes(__m128d values) {
  return _mm_and_si128(_mm_cvttpd_epi32(values), _mm_set1_epi32(0xFF));
}

// TruncLow8Lanes of four values, stored as a pixel's four bytes.
void StoreTruncLow8(const FourChannels& values, uint8_t* pixel) {
  const __m128i bytes = _mm_unpacklo_epi64(TruncLow8Lanes(values.low), TruncLow8Lanes(values.high));
  const __m128i halves = _mm_packs_epi32(bytes, bytes);
  const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
  std::memcpy(pixel, &word, sizeof word);
}

// 32-bit pixels addressed by column and the source's storage row; reads
// outside give 0, 0, 0, 0 and writes outside are dropped. `order` says which
// memory row holds a storage row (the identity for the source itself).
// `Byte` is const for the pictures that are only read.
template <class Byte>
struct Pixels {
  Byte* bits = nullptr;
  uint32_t stride = 0;
  int32_t width = 0, height = 0;
  zelk::RowOrder order{};

  // Bits laid out as `layout`, seen in the storage rows of a source laid out as `source`.
  static Pixels Of(Byte* bits, const PixelLayout& layout, const PixelLayout& source) {
    return {bits, layout.stride, layout.width, layout.height, zelk::RowOrder::For(source, layout)};
  }
  Byte* Row(int32_t y) const { return bits + size_t(order.MemoryRow(y)) * stride; }
  Byte* At(int32_t x, int32_t y) const {
    if (bits == nullptr || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return Row(y) + size_t(x) * kBytesPerPixel;
  }
};
using ReadPixels = Pixels<const uint8_t>;
using WrittenPixels = Pixels<uint8_t>;

constexpr uint8_t kOutside[kBytesPerPixel] = {0, 0, 0, 0};

const uint8_t* ReadOrOutside(const ReadPixels& s, int32_t x, int32_t y) {
  const uint8_t* p = s.At(x, y);
  return p != nullptr ? p : kOutside;
}

// The source's rows into a result of its size.
void CopyRows(const ReadPixels& from, const WrittenPixels& to) {
  for (int32_t y = 0; y < from.height; ++y)
    std::memcpy(to.Row(y), from.Row(y), size_t(from.width) * kBytesPerPixel);
}

// What PageCurl reads from its PageCurlParams, or the defaults for nil.
struct Settings {
  double opacity = 0.75;
  bool horizontal = false;
  HostObject selection = nullptr;
  HostObject progress = nullptr;
  uint8_t curlColor[4] = {255, 255, 255, 255};
  uint8_t backColor[4] = {255, 255, 255, 255};
  bool useOriginalBackground = false;
  HostObject backgroundPicture = nullptr;
  bool automaticShading = true;
  double shadingLightness = 0.3;
};

Settings ReadSettings(HostObject params) {
  Settings s;
  if (params == nullptr) return s;
  const PageCurlParamsData& d = ParamsOf(params);
  s.opacity = d.opacity;
  s.horizontal = d.horizontal == 1;
  s.selection = d.selection;
  s.progress = d.progress;
  std::memcpy(s.curlColor, d.curlColor, 4);
  std::memcpy(s.backColor, d.backColor, 4);
  s.useOriginalBackground = d.useOriginalBackground != 0;
  s.backgroundPicture = d.backgroundPicture;
  s.automaticShading = d.automaticShading != 0;
  s.shadingLightness = d.shadingLightness;
  return s;
}

// Columns and storage rows of the curling area, upper bounds exclusive.
struct Selection {
  int32_t left, top, right, bottom;
};

struct RectFields {
  int32_t left, top, right, bottom;
};

// The Rect's edges kept to the picture, in storage rows.
Selection ClampedSelection(HostObject rect, int32_t width, int32_t height, bool bottomUp) {
  RectFields r;
  std::memcpy(&r, static_cast<const char*>(rect) + zelk::GeometryDataOffset(), sizeof r);
  const int32_t left = (r.left < 0 || r.left > width) ? 0 : r.left;
  const int32_t right = (r.right < 0 || r.right > width) ? width : r.right;
  const int32_t top = (r.top < 0 || r.top > height) ? 0 : r.top;
  const int32_t bottom = (r.bottom < 0 || r.bottom > height) ? height : r.bottom;
  if (bottomUp) return {left, height - bottom, right, height - top};
  return {left, top, right, bottom};
}

// Local point (u, v) to (column, storage row): x = x0 + xu·u + xv·v, and the
// same for y.
struct Mapping {
  int32_t x0, xu, xv;
  int32_t y0, yu, yv;
  int32_t X(int32_t u, int32_t v) const { return x0 + xu * u + xv * v; }
  int32_t Y(int32_t u, int32_t v) const { return y0 + yu * u + yv * v; }
};

// The map for an internal corner (after the exchange for bottom-up
// pictures) and a mode; each line gives column and storage row of (u, v).
Mapping MappingFor(int32_t corner, bool horizontal, const Selection& s, int32_t a, int32_t l) {
  const int32_t left = s.left, top = s.top, last = s.bottom - 1;
  const Mapping vertical[4] = {
      {left + a - 1, -1, 0, top, 0, 1},    // left + A - 1 - u, top + v
      {left, 1, 0, top, 0, 1},             // left + u,         top + v
      {left + a - 1, -1, 0, last, 0, -1},  // left + A - 1 - u, bottom - 1 - v
      {left, 1, 0, last, 0, -1},           // left + u,         bottom - 1 - v
  };
  const Mapping sideways[4] = {
      {left, 0, 1, last, -1, 0},           // left + v,         bottom - 1 - u
      {left + l - 1, 0, -1, last, -1, 0},  // left + L - 1 - v, bottom - 1 - u
      {left, 0, 1, top, 1, 0},             // left + v,         top + u
      {left + l - 1, 0, -1, top, 1, 0},    // left + L - 1 - v, top + u
  };
  return horizontal ? sideways[corner] : vertical[corner];
}

// Everything the passes read, built once per call.
struct RenderState {
  ReadPixels source, background;
  WrittenPixels result;
  bool hasBackground = false;
  Mapping map{};
  CurlGeometry geometry;
  Settings settings;
  zelk::Progress progress;
  int32_t progressTotal = 0;
  int32_t progressCounter = 0;
};

double ShadingBound(const Settings& settings, double gamma0) {
  if (settings.automaticShading) return gamma0;
  return gamma0 > settings.shadingLightness ? gamma0 : settings.shadingLightness;
}

// The points u of 0 .. a-1 with u > c: from the first such point on.
int32_t FirstPointAbove(double c, int32_t a) {
  if (!(c >= 0)) return std::isnan(c) ? a : 0;
  return c < a - 1 ? static_cast<int32_t>(c) + 1 : a;  // truncation is floor for c >= 0
}

// Pass 1: the page copied, the uncovered area filled with the background.
struct PagePass {
  const RenderState& s;
  // Points [u0, u1) of row v. A row's points up to the contact and fold
  // lines are covered by the page whatever the flap's shape (all of them
  // where the source shows through), so they copy the source pixel at the
  // same place; the others are tested one by one.
  void Span(int32_t v, int32_t u0, int32_t u1, const Mapping& map) const {
    const CurlGeometry& g = s.geometry;
    const int32_t a = g.a;
    const int32_t covered =
        s.settings.useOriginalBackground
            ? a
            : std::min(FirstPointAbove(g.ContactAt(v), a), FirstPointAbove(g.FoldAt(v), a));
    const int32_t copied = std::clamp(covered, u0, u1);
    CopyCovered(map, v, u0, copied);
    for (int32_t u = copied; u < u1; ++u) (*this)(u, v, map.X(u, v), map.Y(u, v));
  }
  // Points [u0, u1) of row v: along a storage row one run of pixels (the
  // local row runs either way), else one pixel at a time.
  void CopyCovered(const Mapping& map, int32_t v, int32_t u0, int32_t u1) const {
    if (u0 == u1) return;
    const int32_t count = u1 - u0;
    const int32_t y = map.Y(u0, v), x = std::min(map.X(u0, v), map.X(u1 - 1, v));
    if (map.yu == 0 && (map.xu == 1 || map.xu == -1) && s.result.At(x, y) != nullptr &&
        s.source.At(x, y) != nullptr && s.result.At(x + count - 1, y) != nullptr &&
        s.source.At(x + count - 1, y) != nullptr) {
      std::memcpy(s.result.At(x, y), s.source.At(x, y), size_t(count) * kBytesPerPixel);
      return;
    }
    for (int32_t u = u0; u < u1; ++u) {
      const int32_t ux = map.X(u, v), uy = map.Y(u, v);
      if (uint8_t* out = s.result.At(ux, uy))
        std::memcpy(out, ReadOrOutside(s.source, ux, uy), kBytesPerPixel);
    }
  }
  void operator()(int32_t u, int32_t v, int32_t x, int32_t y) const {
    uint8_t* out = s.result.At(x, y);
    if (out == nullptr) return;
    const uint8_t* from;
    if (!s.settings.useOriginalBackground && s.geometry.Uncovered(u, v))
      from = s.hasBackground ? ReadOrOutside(s.background, x, y) : s.settings.backColor;
    else
      from = ReadOrOutside(s.source, x, y);
    std::memcpy(out, from, kBytesPerPixel);
  }
};

// Between the diagonal and the fold line (per local row).
struct Band {
  double diagonal = 0, fold = 0;
  void At(const CurlGeometry& g, int32_t v) {
    diagonal = g.DiagonalAt(v);
    fold = g.FoldAt(v);
  }
  bool Contains(int32_t u) const { return u >= diagonal && u <= fold; }
};

// Pixels of a row whose work waits for the next ones', so that they take
// the multi-lane forms of the elementary functions together. Each pixel
// depends on its own values alone, so finishing it later changes nothing.
template <int kCount>
struct WaitingPixels {
  int count = 0;
  int32_t u[kCount] = {}, x[kCount] = {}, y[kCount] = {};
  double value[kCount] = {};  // what the pass keeps of each pixel

  // Keeps the pixel; true once kCount pixels wait.
  bool Add(int32_t pu, int32_t px, int32_t py, double pixelValue) {
    u[count] = pu, x[count] = px, y[count] = py, value[count] = pixelValue;
    return ++count == kCount;
  }
};

// The angles of a local row's points that the shading works out, for the
// flap: every point the flap paints is one the shading darkened. A pass
// works on a span of the row at a time, and keeps the span's angles.
constexpr double kNotWorkedOut = -1;  // an arc cosine is never negative
struct SpanAngles {
  double* values;  // of the points first, first + 1, ...
  int32_t first;
  double& operator[](int32_t u) const { return values[u - first]; }
};

// Pass 2: the bending page darkened towards the fold.
struct ShadingPass {
  const RenderState& s;
  double gammaMax;
  SpanAngles angles;
  // Copied per row, so that stores through the result's bytes need not
  // reload them.
  CurlGeometry geometry{};
  ReadPixels source{};
  WrittenPixels result{};
  Band band{};
  WaitingPixels<4> waiting{};
  void BeginRow(int32_t v) {
    geometry = s.geometry;
    source = s.source;
    result = s.result;
    band.At(geometry, v);
  }
  void operator()(int32_t u, int32_t v, int32_t x, int32_t y) {
    if (!band.Contains(u) || geometry.Uncovered(u, v)) return;
    if (!waiting.Add(u, x, y, geometry.AngleCosine(u, v))) return;
    double gammas[4];
    zelk::maths::Acos(waiting.value, gammas);
    ShadeWaiting(gammas, 4);
  }
  void EndRow() {
    double gammas[4];
    const int n = waiting.count;
    if (n >= 2) zelk::maths::Acos(waiting.value[0], waiting.value[1], gammas[0], gammas[1]);
    if (n == 3) gammas[2] = zelk::maths::Acos(waiting.value[2]);
    if (n == 1) gammas[0] = zelk::maths::Acos(waiting.value[0]);
    ShadeWaiting(gammas, n);
  }
  // Shades the first n waiting pixels with their angles and keeps the angles.
  void ShadeWaiting(const double* gammas, int n) {
    for (int k = 0; k < n; ++k) {
      angles[waiting.u[k]] = gammas[k];
      Shade(waiting.x[k], waiting.y[k], gammas[k]);
    }
    waiting.count = 0;
  }
  void Shade(int32_t x, int32_t y, double gamma) const {
    if (std::isnan(gamma)) return;
    const double f = 1 - gamma / gammaMax;
    const uint8_t* from = ReadOrOutside(source, x, y);
    uint8_t* out = result.At(x, y);
    if (out == nullptr) return;
    const FourChannels channels = FourChannels::Of(from);
    const __m128d factor = _mm_set1_pd(f);
    StoreTruncLow8({_mm_mul_pd(channels.low, factor), _mm_mul_pd(channels.high, factor)}, out);
  }
};

// Pass 3: the flap's back painted with the curl colour over the shaded page.
struct FlapPass {
  const RenderState& s;
  SpanAngles angles;  // those the shading worked out
  // Copied per row, as in ShadingPass.
  CurlGeometry geometry{};
  WrittenPixels result{};
  double opacity = 0;
  FourChannels curlColor{};
  Band band{};
  WaitingPixels<2> waiting{};
  void BeginRow(int32_t v) {
    geometry = s.geometry;
    result = s.result;
    opacity = s.settings.opacity;
    curlColor = FourChannels::Of(s.settings.curlColor);
    band.At(geometry, v);
  }
  void operator()(int32_t u, int32_t v, int32_t x, int32_t y) {
    const CurlGeometry& g = geometry;
    if (!band.Contains(u) || g.InsideCircle(u, v) || !(v >= g.FlapEdgeAt(u))) return;
    if (result.At(x, y) == nullptr) return;
    if (!waiting.Add(u, x, y, Angle(u, v))) return;
    zelk::maths::SineAndCosine one, other;
    zelk::maths::SinCos(SineArgument(waiting.value[0]), SineArgument(waiting.value[1]), one, other);
    double t0, t1;
    zelk::maths::Pow(one.sin, other.sin, 1.5, t0, t1);
    Paint(waiting.x[0], waiting.y[0], t0);
    Paint(waiting.x[1], waiting.y[1], t1);
    waiting.count = 0;
  }
  void EndRow() {
    if (waiting.count == 0) return;
    const double sine = zelk::maths::Sin(SineArgument(waiting.value[0]));
    Paint(waiting.x[0], waiting.y[0], zelk::maths::Pow(sine, 1.5));
  }
  // The shading's angle of the point (worked out here should it have none).
  double Angle(int32_t u, int32_t v) const {
    return angles[u] != kNotWorkedOut ? angles[u] : geometry.Angle(u, v);
  }
  double SineArgument(double angle) const { return std::numbers::pi * angle / geometry.gamma0; }
  // Paints with the strength t, the power 1.5 of the sine of the pixel's angle.
  // Each channel c: TruncLow8Lanes(first + pixel[c] (1 - opacity)), where
  // first is TruncLow8Lanes(curlColor[c] t opacity); two channels to a
  // register.
  void Paint(int32_t x, int32_t y, double t) const {
    uint8_t* pixel = result.At(x, y);
    const __m128d strength = _mm_set1_pd(t), opaque = _mm_set1_pd(opacity);
    const __m128d kept = _mm_set1_pd(1 - opacity);
    const auto channels = [&](__m128d curl, __m128d below) {
      const __m128d first =
          _mm_cvtepi32_pd(TruncLow8Lanes(_mm_mul_pd(_mm_mul_pd(curl, strength), opaque)));
      return _mm_add_pd(first, _mm_mul_pd(below, kept));
    };
    const FourChannels below = FourChannels::Of(pixel);
    StoreTruncLow8({channels(curlColor.low, below.low), channels(curlColor.high, below.high)},
                   pixel);
  }
};

// Local rows and points per tile of the passes. A sideways curl's local
// rows are columns of the picture, 16 of them to a 64-byte line: in tiles
// of 16 local rows over 256 points the lines one column reads and writes
// are still cached for the next 15, where a whole column (4096 storage
// rows of a 4096 x 4096 picture) would have left the caches.
constexpr int32_t kTileRows = 16, kTilePoints = 256;

// The three passes over the local frame, from the last local row to the
// first, each row counting three times towards progress. Each local point
// is its own pixel and each pass touches only the point's pixel, so a span
// of a row can take all three passes before the next span: the result and
// the reports are those of three passes over the whole frame one after the
// other, and tiles of rows are independent (each row span starts from its
// own copies).
void RunPasses(RenderState& s) {
  const int32_t a = s.geometry.a, l = s.geometry.l;
  const double gammaMax = ShadingBound(s.settings, s.geometry.gamma0);
  const auto rows = [&](int32_t firstDone, int32_t endDone) {
    const Mapping map = s.map;  // a local: the passes' stores cannot change it
    double spanAngles[kTilePoints];
    for (int32_t u0 = 0, u1; u0 < a; u0 = u1) {
      u1 = u0 + std::min(kTilePoints, a - u0);
      for (int32_t done = firstDone; done < endDone; ++done) {
        const int32_t v = l - 1 - done;
        std::fill(spanAngles, spanAngles + (u1 - u0), kNotWorkedOut);
        const SpanAngles angles{spanAngles, u0};
        const auto pass = [&](auto point) {
          point.BeginRow(v);
          for (int32_t u = u0; u < u1; ++u) point(u, v, map.X(u, v), map.Y(u, v));
          point.EndRow();
        };
        PagePass{s}.Span(v, u0, u1, map);
        pass(ShadingPass{s, gammaMax, angles});
        pass(FlapPass{s, angles});
      }
    }
  };
  zelk::RunRowBlocks(0, l, kTileRows, rows, [&](int32_t) {
    for (int pass = 0; pass < 3; ++pass) {
      ++s.progressCounter;
      if (s.progressCounter % 20 == 0) s.progress.Report(s.progressCounter, s.progressTotal);
    }
  });
}

// Takes the background picture when it covers the source, locks and is
// 32-bit; otherwise it is released at once and the colour is used.
bool UseBackground(zelk::PackedPictureLock& background, HostObject picture, int32_t width,
                   int32_t height) {
  if (picture == nullptr || !background.Lock(picture)) return false;
  const PixelLayout& layout = background.layout();
  if (background.description().width < width || background.description().height < height ||
      layout.depth != 32 || !layout.RowsFit()) {
    background.Unlock();
    return false;
  }
  return true;
}

}  // namespace

HostObject PageCurl(HostObject src, int32_t cornerNumber, HostObject params) {
  if (src == nullptr) return nullptr;
  // The source is locked before the settings and the progress routine are read.
  zelk::PackedFrame frame;
  if (!frame.LockSource(src)) return nullptr;
  const PixelLayout& in = frame.sourceLayout();
  int32_t corner = (cornerNumber < 0 || cornerNumber > 3) ? 0 : cornerNumber;
  const bool bottomUp = in.bottomUp;
  if (bottomUp) corner ^= 2;  // 0 <-> 2, 1 <-> 3: the corner as stored
  if (!frame.SourceHasDepth({32})) return nullptr;
  const int32_t width = in.width;
  const int32_t height = in.height;
  if (!frame.MakeResult(width, height, 32)) return nullptr;

  RenderState state;
  state.settings = ReadSettings(params);
  zelk::PackedPictureLock background;
  state.hasBackground = UseBackground(background, state.settings.backgroundPicture, width, height);
  state.progress = zelk::FetchProgressRoutine(state.settings.progress);
  frame.SetProgress(state.progress);
  state.source = ReadPixels::Of(frame.sourceBits(), in, in);
  state.result = WrittenPixels::Of(frame.resultBits(), frame.resultLayout(), in);
  // A background stored in the other row order is read from its other end
  // too, so that it shows the right way up behind the page.
  if (state.hasBackground)
    state.background = ReadPixels::Of(background.bits(), background.layout(), in);

  Selection selection{0, 0, width, height};
  if (state.settings.selection != nullptr) {
    selection = ClampedSelection(state.settings.selection, width, height, bottomUp);
    CopyRows(state.source, state.result);
  }

  const int32_t selectionWidth = selection.right - selection.left;
  const int32_t selectionHeight = selection.bottom - selection.top;
  const bool horizontal = state.settings.horizontal;
  const int32_t a = horizontal ? selectionHeight : selectionWidth;
  const int32_t l = horizontal ? selectionWidth : selectionHeight;
  state.progressTotal = 3 * l;
  state.map = MappingFor(corner, horizontal, selection, a, l);
  if (a > 0 && l > 0) state.geometry = ComputeCurlGeometry(a, l);
  state.geometry.a = a;
  state.geometry.l = l;

  if (a > 0 && l > 0 && state.geometry.radius == 0) {
    // Too small for a fold: the result is the source as it is.
    if (state.settings.selection == nullptr) CopyRows(state.source, state.result);
  } else {
    RunPasses(state);
  }

  background.Unlock();
  return frame.Finish(state.progressTotal);
}

}  // namespace curlfx
