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
#include <memory>
#include <new>
#include <vector>

#include "distortfx.h"
#include "zelk/maths.h"
#include "zelk/rows.h"

namespace distortfx {
namespace {

constexpr int32_t kBlockRows = 16, kTileColumns = 256;  // rows and columns of a tile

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

// The cosine and sine of a pixel's turn, in the two lanes of one register.
struct Turn {
  double c, s;
};

// Where each pixel's turn comes from. A pixel's turn depends only on its
// scaled distance from the centre, nx^2 + ny^2 with nx = (x - cx) xs and
// ny = (y - cy) ys, which pixels mirrored across the centre column (w - x)
// or the centre row (h - y) share exactly: their offsets are the same with
// the other sign. So every pixel takes the turn of column k = x or w - x
// and row m = y or h - y, whichever lies on or past the centre. In a square
// picture (both scales 1) swapping the offsets keeps the sum too, so the
// turn of column k < m of row m is that of column m of row k.
//
// The table holds rows in groups of kGroupRows side by side, entry (m, k)
// at k * kGroupRows + m % kGroupRows of m's group: a tile of a block of
// rows reads its turns in whole runs, across the table's rows (a block's
// rows of each column) and, swapped, down its columns (a group's rows of
// each of the block's columns, kGroupRows turns in a row; groups of 64
// rows read from memory much faster than groups of 16 there).
class Turns {
 public:
  static constexpr int32_t kGroupShift = 6, kGroupRows = 1 << kGroupShift;

  Turns(const Ellipse& e, double radians, int32_t width, int32_t height)
      : e_(e),
        radians_(radians),
        height_(height),
        firstColumn_(static_cast<int32_t>(std::ceil(e.cx))),
        firstRow_(static_cast<int32_t>(std::ceil(e.cy))),
        swapped_(width == height) {
    // The distance grows with either offset, so each row's pixels inside the
    // ellipse are the columns below a limit that shrinks from row to row.
    ends_.resize(size_t(height - firstRow_) + 1);
    int32_t end = width + 1;
    for (int32_t m = firstRow_; m <= height; ++m) {
      while (end > firstColumn_ && !Inside(end - 1, m)) --end;
      ends_[size_t(m - firstRow_)] = end;
    }
  }

  int32_t firstColumn() const { return firstColumn_; }
  // The first column k (on or past the centre) of row m outside the ellipse.
  int32_t End(int32_t m) const { return ends_[size_t(m - firstRow_)]; }

  // Works out every turn inside the ellipse, a group of rows at a time (on
  // the threads RunRowBlocks gives); without the memory for the table each
  // turn is worked out where it is needed.
  void MakeTable() {
    const int32_t firstGroup = firstRow_ >> kGroupShift, groups = (height_ >> kGroupShift) + 1;
    origins_.assign(size_t(groups), 0);
    size_t entries = 0;
    for (int32_t g = firstGroup; g < groups; ++g) {
      const Columns columns = ColumnsOf(g);
      origins_[size_t(g)] = ptrdiff_t(entries) - ptrdiff_t(columns.first) * kGroupRows;
      entries += size_t(columns.end - columns.first) * kGroupRows;
    }
    table_.reset(new (std::nothrow) Turn[entries > 0 ? entries : 1]);
    if (!table_) return;
    zelk::RunRowBlocks(
        firstGroup, groups, 1,
        [&](int32_t first, int32_t end) {
          for (int32_t g = first; g < end; ++g) FillGroup(g);
        },
        [](int32_t) {});
  }

  bool tabled() const { return table_ != nullptr; }

  // The turns of row m's columns k on or past the centre.
  class Row {
   public:
    Row(const Turns& turns, int32_t m)
        : turns_(turns),
          table_(turns.table_.get()),
          origins_(turns.origins_.data()),
          m_(m),
          swapFrom_(turns.swapped_ ? m : INT32_MIN),
          across_(table_ != nullptr ? OriginOf(m) + (m & (kGroupRows - 1)) : 0),
          down_(ptrdiff_t(m) * kGroupRows) {}
    // (cos, sin) of column k, inside the ellipse, from the table.
    __m128d At(int32_t k) const {
      const ptrdiff_t index = k < swapFrom_ ? OriginOf(k) + (k & (kGroupRows - 1)) + down_
                                            : across_ + ptrdiff_t(k) * kGroupRows;
      return _mm_loadu_pd(&table_[size_t(index)].c);
    }
    // The same worked out without the table.
    __m128d Computed(int32_t k) const {
      const zelk::maths::SineAndCosine angle = zelk::maths::SinCos(turns_.Angle(k, m_));
      return _mm_set_pd(angle.sin, angle.cos);
    }

   private:
    ptrdiff_t OriginOf(int32_t row) const { return origins_[size_t(row >> kGroupShift)]; }
    const Turns& turns_;
    const Turn* const table_;
    const ptrdiff_t* const origins_;
    const int32_t m_;
    const int32_t swapFrom_;  // the first column read across the row
    const ptrdiff_t across_, down_;
  };

 private:
  double Nx(int32_t k) const { return (k - e_.cx) * e_.xs; }
  double Ny(int32_t m) const { return (m - e_.cy) * e_.ys; }
  bool Inside(int32_t k, int32_t m) const {
    const double nx = Nx(k), ny = Ny(m);
    return !(nx * nx + ny * ny >= e_.r * e_.r);
  }
  double Angle(int32_t k, int32_t m) const {
    const double nx = Nx(k), ny = Ny(m);
    const double fade = 1 - std::sqrt(nx * nx + ny * ny) / e_.r;
    return radians_ * (fade * fade);
  }
  // The first column of row m the table holds.
  int32_t RowStart(int32_t m) const { return swapped_ ? m : firstColumn_; }

  // The columns a group holds: all its rows', which the first row's span.
  struct Columns {
    int32_t first, end;
  };
  Columns ColumnsOf(int32_t g) const {
    const int32_t m = std::max(g << kGroupShift, firstRow_);
    const int32_t first = RowStart(m);
    return {first, std::max(first, End(m))};
  }

  // Group g's entries a column at a time (so written in order). The rows
  // of a group holding column k come first (each ends past the next), two
  // angles at once (two lanes of square root, division and SinCos).
  void FillGroup(int32_t g) const {
    const int32_t firstM = std::max(g << kGroupShift, firstRow_);
    const int32_t endM = std::min((g + 1) << kGroupShift, height_ + 1);
    const int32_t rows = endM - firstM;
    double nySquared[kGroupRows + 1];
    int32_t starts[kGroupRows], ends[kGroupRows];
    for (int32_t i = 0; i < rows; ++i) {
      const double ny = Ny(firstM + i);
      nySquared[i] = ny * ny;
      starts[i] = RowStart(firstM + i);
      ends[i] = End(firstM + i);
    }
    nySquared[rows] = 0;
    const __m128d radius = _mm_set1_pd(e_.r), one = _mm_set1_pd(1.0);
    const __m128d radians = _mm_set1_pd(radians_);
    const Columns columns = ColumnsOf(g);
    for (int32_t k = columns.first; k < columns.end; ++k) {
      Turn* const entries = &table_[size_t(origins_[size_t(g)] + ptrdiff_t(k) * kGroupRows)];
      int32_t count = 0;
      while (count < rows && starts[count] <= k && k < ends[count]) ++count;
      const double nx = Nx(k);
      const __m128d nxSquared = _mm_set1_pd(nx * nx);
      for (int32_t i = 0; i < count; i += 2) {
        const __m128d d2 = _mm_add_pd(nxSquared, _mm_loadu_pd(&nySquared[i]));
        const __m128d fade = _mm_sub_pd(one, _mm_div_pd(_mm_sqrt_pd(d2), radius));
        double angles[2];
        _mm_storeu_pd(angles, _mm_mul_pd(radians, _mm_mul_pd(fade, fade)));
        zelk::maths::SineAndCosine first, second;
        if (count - i >= 2) {
          zelk::maths::SinCos(angles[0], angles[1], first, second);
          entries[(firstM + i + 1) & (kGroupRows - 1)] = {second.cos, second.sin};
        } else {
          first = zelk::maths::SinCos(angles[0]);
        }
        entries[(firstM + i) & (kGroupRows - 1)] = {first.cos, first.sin};
      }
    }
  }

  const Ellipse e_;
  const double radians_;
  const int32_t height_;
  const int32_t firstColumn_, firstRow_;
  const bool swapped_;
  std::vector<int32_t> ends_;       // End(m)
  std::vector<ptrdiff_t> origins_;  // per group: the index of its column 0
  std::unique_ptr<Turn[]> table_;
};

constexpr uint8_t kAbsent[kBytesPerPixel] = {0, 0, 0, 0};  // a neighbour outside

// The four bytes of a pixel from its four neighbours, `top` holding the top
// left and top right pixels in its low 8 bytes, `bottom` the bottom ones,
// and `f` the remainders (fx, fy) of the source point: each byte
//   (p0 (1 - fx) + p1 fx) (1 - fy) + (p2 (1 - fx) + p3 fx) fy
// truncated, low 8 bits. Bytes 0 and 1 take it in the two lanes of one SSE2
// register and bytes 2 and 3 in another, each lane with one byte's
// operations in their order.
inline __attribute__((always_inline)) uint32_t InterpolatePixel(__m128i top, __m128i bottom,
                                                                __m128d f) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top16 = _mm_unpacklo_epi8(top, zero), bottom16 = _mm_unpacklo_epi8(bottom, zero);
  const __m128i bytes[4] = {_mm_unpacklo_epi16(top16, zero), _mm_unpackhi_epi16(top16, zero),
                            _mm_unpacklo_epi16(bottom16, zero), _mm_unpackhi_epi16(bottom16, zero)};
  const __m128d rest = _mm_sub_pd(_mm_set1_pd(1.0), f);  // 1 - fx, 1 - fy
  const __m128d restX = _mm_unpacklo_pd(rest, rest), partX = _mm_unpacklo_pd(f, f);
  const __m128d restY = _mm_unpackhi_pd(rest, rest), partY = _mm_unpackhi_pd(f, f);
  const auto pair = [&](int first) {
    const auto v = [&](int i) {
      return _mm_cvtepi32_pd(first == 0 ? bytes[i]
                                        : _mm_shuffle_epi32(bytes[i], _MM_SHUFFLE(3, 2, 3, 2)));
    };
    const __m128d upper = _mm_add_pd(_mm_mul_pd(v(0), restX), _mm_mul_pd(v(1), partX));
    const __m128d lower = _mm_add_pd(_mm_mul_pd(v(2), restX), _mm_mul_pd(v(3), partX));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(upper, restY), _mm_mul_pd(lower, partY)));
  };
  __m128i values = _mm_and_si128(_mm_unpacklo_epi64(pair(0), pair(2)), _mm_set1_epi32(0xFF));
  values = _mm_packs_epi32(values, values);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(values, values)));
}

// The source as the pixel loop reads it.
struct SourcePixels {
  const uint8_t* bits;
  uint32_t stride;
  int32_t width, height;

  const uint8_t* Neighbour(int32_t u, int32_t v) const {
    if (u < 0 || u >= width || v < 0 || v >= height) return kAbsent;
    return bits + size_t(v) * stride + size_t(u) * kBytesPerPixel;
  }
};

// The turned source point of a pixel: its top-left neighbour (x0, y0), at
// `p` when all four neighbours lie inside the picture (else null), and the
// remainders (fx, fy) of the point by 1, with their signs.
struct Sample {
  __m128d f;
  const uint8_t* p;
  int32_t x0, y0;
};

// The samples of the pixels of row y at columns k in [k0, k1), on or past
// the centre and inside the ellipse, and of their mirrored pixels w - k left
// of the centre, where they exist; entry k - k0 of `right` and `left`. A
// pixel at (x - cx) xs, (y - cy) ys from the centre turns by (c, s) to
//   turned = nx (c, s) + ny (-s, c)
// then divided by the scales (dividing by 1 gives the dividend) and moved
// to the centre, per lane the operations nx c - ny s and nx s + ny c take.
// The mirrored pixel's nx has the other sign, so its products nx c and
// nx s are the same with the other sign: its turned point is ny (-s, c)
// less them.
template <bool kTabled, bool kScaled>
void SampleColumns(const SourcePixels& source, const Ellipse& e, const Turns::Row& turns, int32_t y,
                   int32_t k0, int32_t k1, int32_t firstColumn, Sample* right, Sample* left) {
  const SourcePixels src = source;
  const uint32_t lastColumn = uint32_t(src.width - 1), lastRow = uint32_t(src.height - 1);
  const __m128d rowOffset = _mm_set1_pd((y - e.cy) * e.ys);
  const __m128d negateFirst = _mm_set_pd(0.0, -0.0);
  const __m128d scale = _mm_set_pd(e.ys, e.xs), centre = _mm_set_pd(e.cy, e.cx);
  const double cx = e.cx, xs = e.xs;
  const int32_t width = src.width, firstLeft = width - firstColumn + 1;
  const auto place = [&](__m128d turned, Sample& sample) {
    if (kScaled) turned = _mm_div_pd(turned, scale);
    const __m128d point = _mm_add_pd(centre, turned);
    // Inside the ellipse the turned point stays within (-1, W) x (-1, H).
    const __m128i whole = _mm_cvttpd_epi32(point);
    sample.f = _mm_sub_pd(point, _mm_cvtepi32_pd(whole));
    const int32_t x0 = _mm_cvtsi128_si32(whole);
    const int32_t y0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, _MM_SHUFFLE(1, 1, 1, 1)));
    sample.x0 = x0;
    sample.y0 = y0;
    sample.p = nullptr;
    if (uint32_t(x0) < lastColumn && uint32_t(y0) < lastRow) {
      // The neighbours are read when the row is mixed, right after, in an
      // order the processor does not foresee: fetched into the cache now.
      sample.p = src.bits + size_t(y0) * src.stride + size_t(x0) * kBytesPerPixel;
      __builtin_prefetch(sample.p);
      __builtin_prefetch(sample.p + src.stride);
    }
  };
  for (int32_t k = k0; k < k1; ++k) {
    const __m128d cs = kTabled ? turns.At(k) : turns.Computed(k);
    const __m128d across = _mm_mul_pd(_mm_set1_pd((k - cx) * xs), cs);
    const __m128d down = _mm_mul_pd(rowOffset, _mm_xor_pd(_mm_shuffle_pd(cs, cs, 1), negateFirst));
    if (k < width) place(_mm_add_pd(across, down), right[k - k0]);
    if (k >= firstLeft) place(_mm_sub_pd(down, across), left[k - k0]);
  }
}

// Pixels [x0, x1) of a row from their samples, sample(x) each; a pixel
// whose mask bit is clear copies the source.
template <class SampleOf>
void MixColumns(const SourcePixels& source, const zelk::MaskBits& mask, int32_t y, int32_t x0,
                int32_t x1, const uint8_t* own, uint8_t* written, const SampleOf& sampleOf) {
  const SourcePixels src = source;
  const zelk::MaskBits bits = mask;
  for (int32_t x = x0; x < x1; ++x) {
    if (bits && !bits.IsSet(x, y)) {
      std::memcpy(PixelAt(written, x), PixelAt(own, x), kBytesPerPixel);
      continue;
    }
    const Sample& s = sampleOf(x);
    __m128i top, bottom;
    if (s.p != nullptr) {
      // All four neighbours inside: two pairs side by side in memory.
      top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.p));
      bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.p + src.stride));
    } else {
      const auto word = [&](int32_t u, int32_t v) {
        return int32_t(zelk::LoadPixelWord(src.Neighbour(u, v)));
      };
      top = _mm_set_epi32(0, 0, word(s.x0 + 1, s.y0), word(s.x0, s.y0));
      bottom = _mm_set_epi32(0, 0, word(s.x0 + 1, s.y0 + 1), word(s.x0, s.y0 + 1));
    }
    const uint32_t value = InterpolatePixel(top, bottom, s.f);
    std::memcpy(PixelAt(written, x), &value, sizeof value);
  }
}

void TwirlPixels(const PackedFrame& frame, const zelk::MaskBits& mask, double radians) {
  const PixelLayout& in = frame.sourceLayout();
  const PixelLayout& out = frame.resultLayout();
  const SourcePixels source{frame.sourceBits(), in.stride, in.width, in.height};
  const int32_t w = in.width;
  const int32_t h = in.height;
  const Ellipse e = Ellipse::Of(w, h);
  const zelk::RowOrder order = zelk::RowOrder::For(in, out);
  Turns turns(e, radians, w, h);
  turns.MakeTable();
  const int32_t firstColumn = turns.firstColumn();
  const bool scaled = e.xs != 1.0 || e.ys != 1.0;
  const auto sampleColumns =
      turns.tabled() ? (scaled ? SampleColumns<true, true> : SampleColumns<true, false>)
                     : (scaled ? SampleColumns<false, true> : SampleColumns<false, false>);

  // The columns k in [k0, k1) of row y and their mirrored ones: those
  // inside the ellipse twirled, the others copied.
  const auto twirlRow = [&](int32_t y, int32_t k0, int32_t k1, Sample* right, Sample* left) {
    const int32_t m = y >= e.cy ? y : h - y;
    const uint8_t* const own = in.Row(source.bits, y);
    uint8_t* const written = out.Row(frame.resultBits(), order.MemoryRow(y));
    const int32_t end = turns.End(m);  // the first column k outside
    sampleColumns(source, e, Turns::Row(turns, m), y, k0, std::min(k1, end), firstColumn, right,
                  left);
    // Columns [x0, x1) with those inside [begin, stop) twirled.
    const auto columns = [&](int32_t x0, int32_t x1, int32_t begin, int32_t stop,
                             const auto& sampleOf) {
      if (x0 >= x1) return;
      begin = std::clamp(begin, x0, x1);
      stop = std::clamp(stop, begin, x1);
      std::memcpy(PixelAt(written, x0), PixelAt(own, x0), size_t(begin - x0) * kBytesPerPixel);
      std::memcpy(PixelAt(written, stop), PixelAt(own, stop), size_t(x1 - stop) * kBytesPerPixel);
      MixColumns(source, mask, y, begin, stop, own, written, sampleOf);
    };
    columns(k0, std::min(k1, w), k0, end,
            [&](int32_t x) -> const Sample& { return right[x - k0]; });
    columns(std::max(0, w + 1 - k1), std::min(firstColumn, w + 1 - k0), w + 1 - end, firstColumn,
            [&](int32_t x) -> const Sample& { return left[w - x - k0]; });
  };

  // A block of rows in tiles of kTileColumns columns on or past the centre,
  // each with its mirrored tile left of the centre, so that the reads of
  // neighbouring pixels, turned alike, stay close together; every other
  // block takes its tiles the other way, starting where the block before
  // ended (whose source rows and turns are still in the caches).
  const int32_t tiles = (w - firstColumn) / kTileColumns + 1;
  const auto block = [&](int32_t firstRow, int32_t endRow) {
    Sample right[kTileColumns], left[kTileColumns];
    const bool backwards = (firstRow / kBlockRows) % 2 != 0;
    for (int32_t i = 0; i < tiles; ++i) {
      const int32_t k0 = firstColumn + (backwards ? tiles - 1 - i : i) * kTileColumns;
      const int32_t k1 = std::min(w + 1, k0 + kTileColumns);
      for (int32_t y = firstRow; y < endRow; ++y) twirlRow(y, k0, k1, right, left);
    }
  };
  zelk::RunRowBlocks(0, h, kBlockRows, block, [&](int32_t y) { frame.progress().AfterRow(y, h); });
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
