// Elementary functions in double-double arithmetic, rounded once at the end.
//
// Every function reduces its argument exactly or to about 150 bits, then
// evaluates a truncated Taylor series whose low-order terms are carried in
// double-double (hi + lo, about 106 bits) and whose high-order terms, too
// small to need that, in double. The results are good to about 2^-85
// relative before the final rounding, so they round correctly except for
// arguments within that distance of a rounding boundary. Only IEEE double
// additions, multiplications, divisions and square roots are used, each in
// a fixed order, so every build with SSE2 arithmetic gives the same bits.
//
// Sines, cosines and arc tangents first try a table path (sin, cos and atan
// at j/256, short series in double) whose proven error bound decides the
// rounding for all but about one argument in 5,000; the series path above
// runs for the rest, so the bits are the series path's either way. Two-lane
// SSE2 forms of SinCos, Atan2 and Acos repeat the table path's operations.
#include "zelk/maths.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "maths_tables.h"

namespace zelk::maths {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The value hi + lo, with |lo| at most half an ulp of hi.
struct DD {
  double hi, lo;
};

[[gnu::always_inline]] inline DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// TwoSum for |a| >= |b| (or a zero).
[[gnu::always_inline]] inline DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split into two halves of 26 bits; exact for |a| < 2^995.
[[gnu::always_inline]] inline void Split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// Dekker's exact product, without a fused multiply-add.
[[gnu::always_inline]] inline DD TwoProd(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

[[gnu::always_inline]] inline DD Neg(DD a) { return {-a.hi, -a.lo}; }

DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = FastTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return FastTwoSum(s.hi, s.lo);
}

DD Add(DD a, double b) {
  DD s = TwoSum(a.hi, b);
  s.lo += a.lo;
  return FastTwoSum(s.hi, s.lo);
}

[[gnu::always_inline]] inline DD Mul(DD a, DD b) {
  DD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return FastTwoSum(p.hi, p.lo);
}

DD Mul(DD a, double b) {
  DD p = TwoProd(a.hi, b);
  p.lo += a.lo * b;
  return FastTwoSum(p.hi, p.lo);
}

// One correction of the double quotient: good to about 2^-104.
[[gnu::always_inline]] inline DD Div(DD a, DD b) {
  const double q = a.hi / b.hi;
  const DD p = TwoProd(q, b.hi);
  const double remainder = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;  // a.hi - p.hi is exact
  return FastTwoSum(q, remainder / b.hi);
}

// For a > 0: one Newton step on the double square root.
[[gnu::always_inline]] inline DD Sqrt(DD a) {
  const double h = std::sqrt(a.hi);
  const DD square = TwoProd(h, h);
  return FastTwoSum(h, ((a.hi - square.hi) - square.lo + a.lo) / (2 * h));
}

// wide[0] + wide[1] z + ... + narrow[0] z^N + narrow[1] z^(N+1) + ...: the
// first `Kept` terms in double-double, the others in double. With Kept = N
// the terms that reach below 2^-53 of the result are all in double-double;
// fewer give a quick first try (see Rounded).
// Every series here has |z| < 1 and coefficients falling fast enough that
// each Horner step adds less than it starts from, so the step's sum cannot
// cancel and needs only FastTwoSum; z's halves are split once for all steps.
template <size_t Kept, size_t N, size_t M>
DD Polynomial(DD z, const DD (&wide)[N], const double (&narrow)[M]) {
  static_assert(Kept <= N);
  double tail = narrow[M - 1];
  for (size_t i = M - 1; i-- > 0;) tail = narrow[i] + z.hi * tail;
  for (size_t i = N; i-- > Kept;) tail = wide[i].hi + z.hi * tail;
  double zh, zl;
  Split(z.hi, zh, zl);
  DD sum = {tail, 0.0};
  for (size_t i = Kept; i-- > 0;) {
    // sum = wide[i] + z * sum
    double sh, sl;
    Split(sum.hi, sh, sl);
    const double p = z.hi * sum.hi;
    double e = ((zh * sh - p) + zh * sl + zl * sh) + zl * sl;
    e += z.hi * sum.lo + z.lo * sum.hi;
    DD s = FastTwoSum(wide[i].hi, p);
    s.lo += wide[i].lo + e;
    sum = FastTwoSum(s.hi, s.lo);
  }
  return sum;
}

// Ziv's strategy: compute(true) is a quick value good to about 2^-63
// relative; when every value that close to it rounds to the same double,
// that is the result, else compute(false) evaluates every series term that
// matters in double-double. Either way the result is the exact value
// rounded, so which path ran never shows in the bits.
template <class Compute>
double Rounded(Compute compute) {
  const DD quick = compute(true);
  const double slack = std::fabs(quick.hi) * 0x1p-62;  // twice the quick error bound
  if (quick.hi + (quick.lo + slack) == quick.hi && quick.hi + (quick.lo - slack) == quick.hi)
    return quick.hi;
  return compute(false).hi;
}

// Adding and subtracting 1.5 * 2^52 rounds any |x| < 2^51 to an integer.
[[gnu::always_inline]] inline double NearestInteger(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

// 2^k for -1022 <= k <= 1023.
double PowerOfTwo(int k) {
  const uint64_t bits = uint64_t(k + 1023) << 52;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kPiOver2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr DD kPiOver4 = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};
constexpr DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kOneOverLn2 = 0x1.71547652b82fep+0;

// ---- Sine and cosine ----

// pi/2 in four parts; the first two have 33 bits, so that k times them is
// exact for every |k| < 2^20.
constexpr double kPiOver2Parts[4] = {0x1.921fb54400000p+0, 0x1.0b4611a600000p-34,
                                     0x1.3198a2e037073p-69, 0x1.129024e088a68p-123};
constexpr double kSmallReductionLimit = 0x1p20;

// The fraction bits of 2/pi, 32 to a word, most significant first: enough
// for the largest double.
constexpr uint32_t kTwoOverPiBits[40] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D};

// x = quadrant * pi/2 + r (modulo 2 pi), with |r| at most about pi/4.
struct Reduced {
  DD r;
  int quadrant;
};

// Cody and Waite's reduction, for |x| < 2^20.
Reduced ReduceSmall(double x) {
  const double k = NearestInteger(x * kTwoOverPi);
  const double first = x - k * kPiOver2Parts[0];  // both steps exact
  DD r = TwoSum(first, -(k * kPiOver2Parts[1]));
  r = Add(r, Neg(TwoProd(k, kPiOver2Parts[2])));
  r = Add(r, -(k * kPiOver2Parts[3]));
  return {r, static_cast<int>(static_cast<int64_t>(k) & 3)};
}

// 32 bits of a little-endian multi-word number from bit `position` up.
uint32_t BitsFrom(const uint32_t* words, int count, int position) {
  const int word = position / 32;
  uint64_t value = words[word];
  if (word + 1 < count) value |= uint64_t{words[word + 1]} << 32;
  return static_cast<uint32_t>(value >> (position % 32));
}

// Payne and Hanek's reduction, for finite |x| >= 2^20: x * 2/pi modulo 4 in
// integer arithmetic, from the bits of 2/pi that matter for this exponent.
Reduced ReduceLarge(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;  // |x| = m 2^exponent
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  // Words before `first` add only multiples of 4 to x * 2/pi.
  const int first = exponent >= 34 ? (exponent - 34) / 32 + 1 : 0;
  constexpr int kWords = 8;
  uint32_t product[kWords + 2] = {};  // m times words first.., least significant first
  const uint64_t mWords[2] = {m & 0xFFFFFFFFu, m >> 32};
  for (int i = 0; i < kWords; ++i) {
    const uint64_t w = kTwoOverPiBits[first + kWords - 1 - i];
    uint64_t carry = 0;
    for (int j = 0; j < 2; ++j) {
      const uint64_t t = w * mWords[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    for (int k = i + 2; carry != 0 && k < kWords + 2; ++k) {
      const uint64_t t = uint64_t{product[k]} + carry;
      product[k] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  const int point = 32 * (first + kWords) - exponent;  // bits below it are the fraction
  int quadrant = static_cast<int>(BitsFrom(product, kWords + 2, point) & 3);
  uint32_t fraction[5];
  for (int j = 0; j < 5; ++j) fraction[j] = BitsFrom(product, kWords + 2, point - 32 * (j + 1));
  // A fraction of a half or more is the next quadrant less (1 - fraction).
  const bool negative = (fraction[0] & 0x80000000u) != 0;
  if (negative) {
    quadrant = (quadrant + 1) & 3;
    uint64_t carry = 1;
    for (int j = 4; j >= 0; --j) {
      const uint64_t t = uint64_t{static_cast<uint32_t>(~fraction[j])} + carry;
      fraction[j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  DD f = {fraction[0] * 0x1p-32, 0.0};
  double scale = 0x1p-32;
  for (int j = 1; j < 5; ++j) {
    scale *= 0x1p-32;
    f = Add(f, fraction[j] * scale);
  }
  DD r = Mul(f, kPiOver2);
  if (negative) r = Neg(r);
  if (x < 0) return {Neg(r), (4 - quadrant) & 3};
  return {r, quadrant};
}

Reduced Reduce(double x) {
  return std::fabs(x) < kSmallReductionLimit ? ReduceSmall(x) : ReduceLarge(x);
}

// (-1)^k / (2k+1)! and (-1)^k / (2k)!.
constexpr DD kSinWide[] = {{1.0, 0.0},
                           {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
                           {0x1.1111111111111p-7, 0x1.1111111111111p-63},
                           {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
                           {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
                           {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80}};
constexpr double kSinNarrow[] = {
    0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57,
    0x1.71b8ef6dcf572p-66, -0x1.761b41316381ap-75, 0x1.3f3ccdd165fa9p-84};
constexpr DD kCosWide[] = {{1.0, 0.0},
                           {-0x1.0000000000000p-1, 0.0},
                           {0x1.5555555555555p-5, 0x1.5555555555555p-59},
                           {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
                           {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
                           {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76}};
constexpr double kCosNarrow[] = {
    0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53,
    0x1.e542ba4020225p-62, -0x1.0ce396db7f853p-70, 0x1.f2cf01972f578p-80, -0x1.88e85fc6a4e5ap-89};

// sin of the reduced argument, or with shift 1 its cosine (sin(x + pi/2)).
double SineInQuadrant(const Reduced& reduced, int shift) {
  const int quadrant = (reduced.quadrant + shift) & 3;
  const DD r = reduced.r;
  const DD z = Mul(r, r);
  const double value = Rounded([&](bool quick) {
    if ((quadrant & 1) == 0)
      return Mul(r, quick ? Polynomial<3>(z, kSinWide, kSinNarrow)
                          : Polynomial<6>(z, kSinWide, kSinNarrow));
    return quick ? Polynomial<4>(z, kCosWide, kCosNarrow) : Polynomial<6>(z, kCosWide, kCosNarrow);
  });
  return quadrant >= 2 ? -value : value;
}

// ---- Arc tangents ----

// atan(j/8) for j = 0..8.
constexpr DD kAtanOfEighths[9] = {{0.0, 0.0},
                                  {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
                                  {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
                                  {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
                                  {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
                                  {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
                                  {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
                                  {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
                                  {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55}};
// (-1)^k / (2k+1).
constexpr DD kAtanWide[] = {{1.0, 0.0},
                            {-0x1.5555555555555p-2, -0x1.5555555555555p-56},
                            {0x1.999999999999ap-3, -0x1.999999999999ap-57},
                            {-0x1.2492492492492p-3, -0x1.2492492492492p-57}};
constexpr double kAtanNarrow[] = {
    0x1.c71c71c71c71cp-4, -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4, -0x1.1111111111111p-4,
    0x1.e1e1e1e1e1e1ep-5, -0x1.af286bca1af28p-5, 0x1.8618618618618p-5, -0x1.642c8590b2164p-5};

// atan t for 0 <= t <= 1 (or a hair above): atan(c) + atan((t - c) / (1 + t c))
// with c the nearest eighth, which leaves a series in at most (1/16)^2.
DD AtanOfUnit(DD t, bool quick) {
  const double j = NearestInteger(t.hi * 8);
  const double c = j * 0.125;
  const DD numerator = TwoSum(t.hi - c, t.lo);  // t.hi - c is exact
  const DD u = Div(numerator, Add(Mul(t, c), 1.0));
  const DD z = Mul(u, u);
  const DD series =
      quick ? Polynomial<2>(z, kAtanWide, kAtanNarrow) : Polynomial<4>(z, kAtanWide, kAtanNarrow);
  return Add(kAtanOfEighths[static_cast<int>(j)], Mul(u, series));
}

// atan(y/x) for finite positive x and y, in [0, pi/2].
DD AngleOfRatio(double y, double x, bool quick) {
  const bool steep = y > x;
  double n = steep ? x : y, d = steep ? y : x;
  const double q = n / d;
  DD angle;
  if (q < 0x1p-60) {
    angle = {q, 0.0};  // atan q rounds as q does
  } else {
    // A power of two keeps the double-double steps clear of overflow and
    // underflow without changing the ratio.
    if (d > 0x1p900) n *= 0x1p-600, d *= 0x1p-600;
    if (d < 0x1p-900) n *= 0x1p600, d *= 0x1p600;
    angle = AtanOfUnit(Div({n, 0.0}, {d, 0.0}), quick);
  }
  return steep ? Add(kPiOver2, Neg(angle)) : angle;
}

// ---- Quicker first tries from tables ----
//
// sin, cos and atan near the nearest of the points j/256, whose values
// maths_tables.h holds in double-double, leave series in a remainder below
// 2^-9 that plain double evaluates well enough. Their results are within
// 2^-67 of the exact value, relative (docs/maths-accuracy.md has the
// proof); Ziv's test with twice that and room for the series' own error
// (below 2^-80) keeps a result only when the exact value is certainly on
// the same side of every rounding boundary, where the series path
// (SineInQuadrant, AtanOfUnit) rounds to the same double. Otherwise the
// series path runs, so the bits are the series path's either way.
constexpr double kTableBound = 0x1p-66;

// The value hi of v, or false when a value within kTableBound of it,
// relative, could round otherwise.
[[gnu::always_inline]] inline bool RoundsSurely(DD v, double& result) {
  const double slack = std::fabs(v.hi) * kTableBound;
  if (v.hi + (v.lo + slack) != v.hi || v.hi + (v.lo - slack) != v.hi) return false;
  result = v.hi;
  return true;
}

// Cody and Waite's reduction with pi/2 in three parts, for |x| < 2^20: x =
// k pi/2 + r with r within |k| 2^-119 + 2^-105 |r| of the exact remainder
// (the third product and the last sum rounded, pi/2 - parts < 2^-122).
// False when that may exceed 2^-79 |r| (r near 0 for k != 0); Reduce then
// gives the remainder to about 2^-100.
[[gnu::always_inline]] inline bool ReduceQuickly(double x, Reduced& reduced) {
  const double k = NearestInteger(x * kTwoOverPi);
  const double first = x - k * kPiOver2Parts[0];  // both steps exact
  const DD head = TwoSum(first, -(k * kPiOver2Parts[1]));
  if (!(std::fabs(head.hi) >= std::fabs(k) * 0x1p-40)) return false;
  // |head.lo - k part 2| < 2^-28 |head.hi|, so FastTwoSum suffices.
  reduced = {FastTwoSum(head.hi, head.lo - k * kPiOver2Parts[2]),
             static_cast<int>(static_cast<int64_t>(k) & 3)};
  return true;
}

// Reduced for the table path: quickly when that is close enough.
[[gnu::always_inline]] inline Reduced ReduceForTable(double x) {
  Reduced reduced;
  if (std::fabs(x) < kSmallReductionLimit && ReduceQuickly(x, reduced)) return reduced;
  return Reduce(x);
}

// Taylor coefficients, rounded: -1/3!, 1/5!, -1/7! and 1/4!, -1/6!.
constexpr double kSin3 = -0x1.5555555555555p-3, kSin5 = 0x1.1111111111111p-7,
                 kSin7 = -0x1.a01a01a01a01ap-13;
constexpr double kCos4 = 0x1.5555555555555p-5, kCos6 = -0x1.6c16c16c16c17p-10;

// A reduced argument r (|r| <= pi/4, a hair above too) as c + t, c = j/256
// the nearest table point to |r|, with |t| <= 2^-9 exact as th + tl.
struct NearTablePoint {
  const SinCosPoint* point;
  double th, tl;
  double cosTMinus1, sinTMinusT;  // to 2^-51 relative (tl's parts in sin t - t left out)
  bool negative;                  // r < 0: sin is odd, cos even
};

[[gnu::always_inline]] inline NearTablePoint NearestTablePoint(DD r) {
  const bool negative = r.hi < 0;
  const double rh = negative ? -r.hi : r.hi, tl = negative ? -r.lo : r.lo;
  const double j = NearestInteger(rh * 256);
  const double th = rh - j * 0x1p-8;  // exact
  const double z = th * th;
  return {&kSinCosPoints[static_cast<int>(j)],
          th,
          tl,
          z * (-0.5 + z * (kCos4 + z * kCos6)) - th * tl,
          th * z * (kSin3 + z * (kSin5 + z * kSin7)),
          negative};
}

// sin r and cos r to 2^-67 relative (docs/maths-accuracy.md has the proof):
//   sin r = sin c + cos c t + (sin c (cos t - 1) + cos c (sin t - t))
//   cos r = cos c - sin c t + (cos c (cos t - 1) - sin c (sin t - t))
// the leading products exact (TwoProd), the small brackets in double.
// sin c >= 2^-8 > |cos c t| unless j = 0 (sin c = 0), and cos c > 0.7 >
// |sin c t|, so the first sums need only FastTwoSum.
[[gnu::always_inline]] inline DD SinNear(const NearTablePoint& n) {
  const SinCosPoint& p = *n.point;
  const DD cosTimesT = TwoProd(p.cosHi, n.th);
  const DD sum = FastTwoSum(p.sinHi, cosTimesT.hi);
  double low = sum.lo + cosTimesT.lo + p.sinLo + p.cosLo * n.th + p.cosHi * n.tl;
  low += p.cosHi * n.sinTMinusT;
  low += p.sinHi * n.cosTMinus1;
  const DD sin = FastTwoSum(sum.hi, low);
  return n.negative ? Neg(sin) : sin;
}

[[gnu::always_inline]] inline DD CosNear(const NearTablePoint& n) {
  const SinCosPoint& p = *n.point;
  const DD sinTimesT = TwoProd(p.sinHi, n.th);
  const DD sum = FastTwoSum(p.cosHi, -sinTimesT.hi);
  double low = sum.lo - sinTimesT.lo + p.cosLo - p.sinLo * n.th - p.sinHi * n.tl;
  low -= p.sinHi * n.sinTMinusT;
  low += p.cosHi * n.cosTMinus1;
  return FastTwoSum(sum.hi, low);
}

// sin x or, with shift 1, cos x rounded, from x's reduction for the table
// path; the series path when the rounding is not certain.
[[gnu::always_inline]] inline double SineFromTable(double x, const Reduced& reduced,
                                                   const NearTablePoint& near, int shift) {
  const int quadrant = (reduced.quadrant + shift) & 3;
  double value;
  if (!RoundsSurely((quadrant & 1) == 0 ? SinNear(near) : CosNear(near), value))
    return SineInQuadrant(Reduce(x), shift);
  return quadrant >= 2 ? -value : value;
}

// -1/3, 1/5, -1/7, 1/9, rounded.
constexpr double kAtan3 = -0x1.5555555555555p-2, kAtan5 = 0x1.999999999999ap-3,
                 kAtan7 = -0x1.2492492492492p-3, kAtan9 = 0x1.c71c71c71c71cp-4;

// atan(j/256) + atan u for |u| <= 2^-9 (a hair above too), to 2^-69
// relative: atan u = u + (-u^3/3 + ... + u^9/9) with the bracket in double.
[[gnu::always_inline]] inline DD AtanFromPoint(int j, DD u) {
  const AtanPoint& p = kAtanPoints[j];
  const double z = u.hi * u.hi;
  const double cubic = u.hi * z * (kAtan3 + z * (kAtan5 + z * (kAtan7 + z * kAtan9)));
  const DD sum = FastTwoSum(p.hi, u.hi);  // atan(j/256) >= 2^-8.1 > |u| unless j = 0
  return FastTwoSum(sum.hi, ((sum.lo + p.lo) + u.lo) + cubic);
}

// atan(n / d) for double-doubles n <= d (by their high parts), d.hi within
// 2^-500 and 2^500 and n.hi / d.hi >= 2^-60: atan(c) + atan((n - c d) / (d +
// c n)) with c = j/256 the point nearest n / d, so |u| <= 2^-9 + 2^-51. The
// products of the high parts are exact, those of the low parts (below
// 2^-53 of them) are rounded, which leaves the quotient within 2^-103 of
// its value (absolute).
[[gnu::always_inline]] inline DD AtanOfRatioFromTable(DD n, DD d) {
  const double j = NearestInteger(n.hi / d.hi * 256);
  const double c = j * 0x1p-8;
  const DD cd = TwoProd(c, d.hi);
  const DD head = TwoSum(n.hi, -cd.hi);
  const DD numerator = TwoSum(head.hi, head.lo - cd.lo + (n.lo - c * d.lo));
  const DD cn = TwoProd(c, n.hi);
  const DD sum = TwoSum(d.hi, cn.hi);
  const DD denominator = FastTwoSum(sum.hi, sum.lo + cn.lo + (d.lo + c * n.lo));
  return AtanFromPoint(static_cast<int>(j), Div(numerator, denominator));
}

// big - small for |small| <= |big| / 2, to 2^-104 relative: no cancellation.
[[gnu::always_inline]] inline DD Minus(DD big, DD small) {
  const DD s = FastTwoSum(big.hi, -small.hi);
  return FastTwoSum(s.hi, s.lo + (big.lo - small.lo));
}

// atan2(ay, ax) rounded for positive ax and ay (finite double-doubles), or
// false when the table path does not apply or cannot decide the rounding.
[[gnu::always_inline]] inline bool AngleFromTable(DD ay, DD ax, bool xNegative, double& result) {
  const bool steep = ay.hi > ax.hi;
  const DD n = steep ? ax : ay, d = steep ? ay : ax;
  if (!(d.hi > 0x1p-500 && d.hi < 0x1p500 && n.hi / d.hi >= 0x1p-60)) return false;
  const DD ratio = AtanOfRatioFromTable(n, d);
  const DD angle = steep ? Minus(kPiOver2, ratio) : ratio;  // ratio <= pi/4
  return RoundsSurely(xNegative ? Minus(kPi, angle) : angle, result);
}

// ---- Logarithm and exponential (for powers) ----

// 1 / (2k+1).
constexpr DD kLogWide[] = {{1.0, 0.0},
                           {0x1.5555555555555p-2, 0x1.5555555555555p-56},
                           {0x1.999999999999ap-3, -0x1.999999999999ap-57},
                           {0x1.2492492492492p-3, 0x1.2492492492492p-57},
                           {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
                           {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59}};
constexpr double kLogNarrow[] = {0x1.3b13b13b13b14p-4, 0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5,
                                 0x1.af286bca1af28p-5, 0x1.8618618618618p-5, 0x1.642c8590b2164p-5,
                                 0x1.47ae147ae147bp-5, 0x1.2f684bda12f68p-5, 0x1.1a7b9611a7b96p-5,
                                 0x1.0842108421084p-5, 0x1.f07c1f07c1f08p-6, 0x1.d41d41d41d41dp-6};
// 1 / (k+1)!.
constexpr DD kExpWide[] = {{1.0, 0.0},
                           {0x1.0000000000000p-1, 0.0},
                           {0x1.5555555555555p-3, 0x1.5555555555555p-57},
                           {0x1.5555555555555p-5, 0x1.5555555555555p-59}};
constexpr double kExpNarrow[] = {0x1.1111111111111p-7,  0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16,
                                 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22};

// log x for finite x > 0: e ln 2 + 2 atanh((m - 1) / (m + 1)) with
// x = m 2^e and m within [sqrt(1/2), sqrt(2)].
DD Log(double x) {
  int e = 0;
  if (x < 0x1p-1022) x *= 0x1p54, e = -54;
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  e += static_cast<int>(bits >> 52) - 1023;
  bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52);
  double m;
  std::memcpy(&m, &bits, sizeof m);
  if (m > 0x1.6a09e667f3bcdp+0) m *= 0.5, ++e;
  const DD s = Div({m - 1.0, 0.0}, TwoSum(m, 1.0));  // m - 1 is exact
  const DD z = Mul(s, s);
  const DD logM = Mul(Mul(s, 2.0), Polynomial<6>(z, kLogWide, kLogNarrow));
  return Add(Mul(kLn2, static_cast<double>(e)), logM);
}

// e^w rounded to a double: w = k ln 2 + r, e^r from (e^(r/256))^2^8.
// Below 2^-1022 the result is rounded twice (see docs/maths-accuracy.md).
double Exp(DD w) {
  if (w.hi > 709.8) return kInfinity;
  if (w.hi < -745.2) return 0.0;
  const double k = NearestInteger(w.hi * kOneOverLn2);
  const DD r = Mul(Add(w, Neg(Mul(kLn2, k))), 0x1p-8);
  DD grown = Mul(r, Polynomial<4>(r, kExpWide, kExpNarrow));  // e^r - 1
  for (int i = 0; i < 8; ++i) grown = Mul(grown, Add(grown, 2.0));
  double value = Add(grown, 1.0).hi;
  int scale = static_cast<int>(k);
  if (scale > 1000) value *= 0x1p1000, scale -= 1000;
  if (scale < -1000) value *= 0x1p-600, scale += 600;
  return value * PowerOfTwo(scale);
}

bool IsInteger(double a) { return std::trunc(a) == a; }

// x^(halves / 2) for 0 < halves <= 8 and x within 2^-100 and 2^100, by
// multiplication and a square root in double-double: the common powers
// (such as 1.5) without a logarithm and an exponential.
DD PowerOfHalves(double x, int halves) {
  DD power = {1.0, 0.0};
  for (int i = 0; i < halves / 2; ++i) power = Mul(power, x);
  if (halves % 2 != 0) power = Mul(power, Sqrt({x, 0.0}));
  return power;
}

}  // namespace

// The series path alone: the functions as they were before the table path,
// kept as its fallback (through SineInQuadrant and AtanOfUnit) and for the
// differential check.
namespace series {

double Sin(double x) {
  const double a = std::fabs(x);
  if (a < 0x1p-26) return x;  // sin x rounds to x (and keeps -0)
  if (!(a < kInfinity)) return kNaN;
  return SineInQuadrant(Reduce(x), 0);
}

double Cos(double x) {
  const double a = std::fabs(x);
  if (a < 0x1p-27) return 1.0;  // cos x rounds to 1
  if (!(a < kInfinity)) return kNaN;
  return SineInQuadrant(Reduce(x), 1);
}

double Atan(double x) {
  const double a = std::fabs(x);
  if (std::isnan(x)) return x;
  if (a < 0x1p-27) return x;  // atan x rounds to x
  const DD t = a <= 1.0 ? DD{a, 0.0} : a > 0x1p60 ? DD{1.0 / a, 0.0} : Div({1.0, 0.0}, {a, 0.0});
  const double angle = Rounded([&](bool quick) {
    return a <= 1.0 ? AtanOfUnit(t, quick) : Add(kPiOver2, Neg(AtanOfUnit(t, quick)));
  });
  return x < 0 ? -angle : angle;
}

double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double angle = Rounded([&](bool quick) {
    DD angle;  // of (|x|, |y|)
    if (ay == 0.0)
      angle = {0.0, 0.0};
    else if (ax == kInfinity)
      angle = ay == kInfinity ? kPiOver4 : DD{0.0, 0.0};
    else if (ay == kInfinity || ax == 0.0)
      angle = kPiOver2;
    else
      angle = AngleOfRatio(ay, ax, quick);
    return std::signbit(x) ? Add(kPi, Neg(angle)) : angle;  // -0 too: atan2(0, -0) is pi
  });
  return std::signbit(y) ? -angle : angle;
}

double Acos(double x) {
  const double a = std::fabs(x);
  if (!(a <= 1.0)) return kNaN;
  if (a == 1.0) return x > 0 ? 0.0 : kPi.hi;
  const DD sine = Sqrt(Mul(TwoSum(1.0, -a), TwoSum(1.0, a)));
  const bool flat = sine.hi <= a;
  const DD t = flat ? Div(sine, {a, 0.0}) : Div({a, 0.0}, sine);
  return Rounded([&](bool quick) {
    const DD angle = flat ? AtanOfUnit(t, quick) : Add(kPiOver2, Neg(AtanOfUnit(t, quick)));
    return x < 0 ? Add(kPi, Neg(angle)) : angle;
  });
}

}  // namespace series

double Sin(double x) {
  const double a = std::fabs(x);
  if (a < 0x1p-26) return x;  // sin x rounds to x (and keeps -0)
  if (!(a < kInfinity)) return kNaN;
  const Reduced reduced = ReduceForTable(x);
  return SineFromTable(x, reduced, NearestTablePoint(reduced.r), 0);
}

double Cos(double x) {
  const double a = std::fabs(x);
  if (a < 0x1p-27) return 1.0;  // cos x rounds to 1
  if (!(a < kInfinity)) return kNaN;
  const Reduced reduced = ReduceForTable(x);
  return SineFromTable(x, reduced, NearestTablePoint(reduced.r), 1);
}

SineAndCosine SinCos(double x) {
  const double a = std::fabs(x);
  if (!(a < kInfinity)) return {kNaN, kNaN};
  if (a < 0x1p-27) return {x, 1.0};
  const Reduced reduced = ReduceForTable(x);
  const NearTablePoint near = NearestTablePoint(reduced.r);
  return {a < 0x1p-26 ? x : SineFromTable(x, reduced, near, 0), SineFromTable(x, reduced, near, 1)};
}

namespace {

// Two lanes of the table path's sine and cosine: SSE2's packed operations
// are the same IEEE double operations as the scalar ones, so each lane
// below repeats ReduceQuickly, NearestTablePoint, SinNear, CosNear and
// RoundsSurely operation for operation, in the same order, and gives the
// same bits. Lanes that need anything else take the scalar path.
using Lanes = __m128d;

Lanes Both(double v) { return _mm_set1_pd(v); }
// GCC's vector arithmetic: +, - and * on both lanes (addpd, subpd, mulpd).
Lanes NegLanes(Lanes a) { return _mm_xor_pd(a, Both(-0.0)); }
Lanes Abs(Lanes a) { return _mm_andnot_pd(Both(-0.0), a); }
double Low(Lanes a) { return _mm_cvtsd_f64(a); }
double High(Lanes a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)); }

struct DDLanes {
  Lanes hi, lo;
};

[[gnu::always_inline]] inline DDLanes TwoSumLanes(Lanes a, Lanes b) {
  const Lanes s = a + b;
  const Lanes bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

[[gnu::always_inline]] inline DDLanes FastTwoSumLanes(Lanes a, Lanes b) {
  const Lanes s = a + b;
  return {s, b - (s - a)};
}

[[gnu::always_inline]] inline DDLanes TwoProdLanes(Lanes a, Lanes b) {
  const Lanes p = a * b;
  const Lanes ca = Both(134217729.0) * a, cb = Both(134217729.0) * b;
  const Lanes ah = ca - (ca - a), bh = cb - (cb - b);
  const Lanes al = a - ah, bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

[[gnu::always_inline]] inline Lanes NearestIntegerLanes(Lanes x) {
  return (x + Both(0x1.8p52)) - Both(0x1.8p52);
}

// Per lane, whether every value within kTableBound of v rounds to v.hi.
[[gnu::always_inline]] inline int RoundsSurelyLanes(DDLanes v) {
  const Lanes slack = Abs(v.hi) * Both(kTableBound);
  const Lanes up = _mm_cmpeq_pd(v.hi + (v.lo + slack), v.hi);
  const Lanes down = _mm_cmpeq_pd(v.hi + (v.lo - slack), v.hi);
  return _mm_movemask_pd(_mm_and_pd(up, down));
}

// sin x or, with shift 1, cos x of lane `lane`, from the table path's sine
// and cosine of its reduced argument, as SineFromTable gives it.
double SineOfLane(double x, int quadrant, int shift, DDLanes sin, int sinSure, DDLanes cos,
                  int cosSure, int lane) {
  const int q = (quadrant + shift) & 3;
  const DDLanes& v = (q & 1) == 0 ? sin : cos;
  if ((((q & 1) == 0 ? sinSure : cosSure) >> lane & 1) == 0)
    return SineInQuadrant(Reduce(x), shift);
  const double value = lane == 0 ? Low(v.hi) : High(v.hi);
  return q >= 2 ? -value : value;
}

}  // namespace

void SinCos(double x0, double x1, SineAndCosine& first, SineAndCosine& second) {
  const Lanes x = _mm_set_pd(x1, x0);
  const Lanes a = Abs(x);
  // Both within [2^-26, 2^20): no special case, and ReduceQuickly applies.
  const bool inRange =
      _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a, Both(0x1p-26)),
                                 _mm_cmplt_pd(a, Both(kSmallReductionLimit)))) == 3;
  const Lanes k = NearestIntegerLanes(x * Both(kTwoOverPi));
  const Lanes start = x - k * Both(kPiOver2Parts[0]);
  const DDLanes head = TwoSumLanes(start, NegLanes(k * Both(kPiOver2Parts[1])));
  const bool quick = _mm_movemask_pd(_mm_cmpge_pd(Abs(head.hi), Abs(k) * Both(0x1p-40))) == 3;
  if (!inRange || !quick) {
    first = SinCos(x0);
    second = SinCos(x1);
    return;
  }
  const DDLanes r = FastTwoSumLanes(head.hi, head.lo - k * Both(kPiOver2Parts[2]));
  const __m128i kInts = _mm_cvtpd_epi32(k);  // |k| < 2^20: exact
  const int quadrant0 = _mm_cvtsi128_si32(kInts) & 3;
  const int quadrant1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(kInts, 1)) & 3;
  // NearestTablePoint
  const Lanes sign = _mm_and_pd(r.hi, Both(-0.0));
  const Lanes rh = Abs(r.hi), tl = _mm_xor_pd(r.lo, sign);
  const Lanes j = NearestIntegerLanes(rh * Both(256));
  const Lanes th = rh - j * Both(0x1p-8);
  const Lanes z = th * th;
  const Lanes cosTMinus1 = z * (Both(-0.5) + z * (Both(kCos4) + z * Both(kCos6))) - th * tl;
  const Lanes sinTMinusT = th * z * (Both(kSin3) + z * (Both(kSin5) + z * Both(kSin7)));
  const __m128i jInts = _mm_cvtpd_epi32(j);
  const SinCosPoint& p0 = kSinCosPoints[_mm_cvtsi128_si32(jInts)];
  const SinCosPoint& p1 = kSinCosPoints[_mm_cvtsi128_si32(_mm_shuffle_epi32(jInts, 1))];
  const Lanes sinHi = _mm_set_pd(p1.sinHi, p0.sinHi), sinLo = _mm_set_pd(p1.sinLo, p0.sinLo);
  const Lanes cosHi = _mm_set_pd(p1.cosHi, p0.cosHi), cosLo = _mm_set_pd(p1.cosLo, p0.cosLo);
  // SinNear
  const DDLanes cosTimesT = TwoProdLanes(cosHi, th);
  const DDLanes sinSum = FastTwoSumLanes(sinHi, cosTimesT.hi);
  Lanes sinLow = sinSum.lo + cosTimesT.lo + sinLo + cosLo * th + cosHi * tl;
  sinLow = sinLow + cosHi * sinTMinusT;
  sinLow = sinLow + sinHi * cosTMinus1;
  DDLanes sin = FastTwoSumLanes(sinSum.hi, sinLow);
  sin = {_mm_xor_pd(sin.hi, sign), _mm_xor_pd(sin.lo, sign)};
  // CosNear
  const DDLanes sinTimesT = TwoProdLanes(sinHi, th);
  const DDLanes cosSum = FastTwoSumLanes(cosHi, NegLanes(sinTimesT.hi));
  Lanes cosLow = cosSum.lo - sinTimesT.lo + cosLo - sinLo * th - sinHi * tl;
  cosLow = cosLow - sinHi * sinTMinusT;
  cosLow = cosLow + cosHi * cosTMinus1;
  const DDLanes cos = FastTwoSumLanes(cosSum.hi, cosLow);
  const int sinSure = RoundsSurelyLanes(sin), cosSure = RoundsSurelyLanes(cos);
  first = {SineOfLane(x0, quadrant0, 0, sin, sinSure, cos, cosSure, 0),
           SineOfLane(x0, quadrant0, 1, sin, sinSure, cos, cosSure, 0)};
  second = {SineOfLane(x1, quadrant1, 0, sin, sinSure, cos, cosSure, 1),
            SineOfLane(x1, quadrant1, 1, sin, sinSure, cos, cosSure, 1)};
}

double Atan(double x) {
  const double a = std::fabs(x);
  if (std::isnan(x)) return x;
  if (a < 0x1p-27) return x;  // atan x rounds to x
  double angle;
  if (!AngleFromTable({a, 0.0}, {1.0, 0.0}, false, angle)) return series::Atan(x);
  return x < 0 ? -angle : angle;
}

double Atan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  double angle;
  if (ax > 0 && ax < kInfinity && ay > 0 && ay < kInfinity &&
      AngleFromTable({ay, 0.0}, {ax, 0.0}, std::signbit(x), angle))
    return std::signbit(y) ? -angle : angle;
  return series::Atan2(y, x);  // zeros, infinities, NaN and undecided roundings
}

namespace {

// Per lane, a where the mask is set, else b.
Lanes Select(Lanes mask, Lanes a, Lanes b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

[[gnu::always_inline]] inline DDLanes Select(Lanes mask, DDLanes a, DDLanes b) {
  return {Select(mask, a.hi, b.hi), Select(mask, a.lo, b.lo)};
}

// Minus of both lanes.
[[gnu::always_inline]] inline DDLanes MinusLanes(DD big, DDLanes small) {
  const DDLanes s = FastTwoSumLanes(Both(big.hi), NegLanes(small.hi));
  return FastTwoSumLanes(s.hi, s.lo + (Both(big.lo) - small.lo));
}

}  // namespace

void Atan2(double y0, double x0, double y1, double x1, double& first, double& second) {
  const Lanes y = _mm_set_pd(y1, y0), x = _mm_set_pd(x1, x0);
  const Lanes ax = Abs(x), ay = Abs(y);
  const Lanes zero = _mm_setzero_pd(), infinity = Both(kInfinity);
  // AngleFromTable({ay, 0}, {ax, 0}, ...) in each lane.
  const Lanes steep = _mm_cmpgt_pd(ay, ax);
  const Lanes n = Select(steep, ax, ay), d = Select(steep, ay, ax);
  const Lanes finite = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(ax, zero), _mm_cmplt_pd(ax, infinity)),
                                  _mm_and_pd(_mm_cmpgt_pd(ay, zero), _mm_cmplt_pd(ay, infinity)));
  const Lanes ratio = _mm_div_pd(n, d);
  const Lanes inRange =
      _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(d, Both(0x1p-500)), _mm_cmplt_pd(d, Both(0x1p500))),
                 _mm_cmpge_pd(ratio, Both(0x1p-60)));
  if (_mm_movemask_pd(_mm_and_pd(finite, inRange)) != 3) {
    first = Atan2(y0, x0);
    second = Atan2(y1, x1);
    return;
  }
  // AtanOfRatioFromTable, the low parts of n and d being 0.
  const Lanes j = NearestIntegerLanes(ratio * Both(256));
  const Lanes c = j * Both(0x1p-8);
  const DDLanes cd = TwoProdLanes(c, d);
  const DDLanes head = TwoSumLanes(n, NegLanes(cd.hi));
  const DDLanes numerator = TwoSumLanes(head.hi, head.lo - cd.lo + (zero - c * zero));
  const DDLanes cn = TwoProdLanes(c, n);
  const DDLanes sum = TwoSumLanes(d, cn.hi);
  const DDLanes denominator = FastTwoSumLanes(sum.hi, sum.lo + cn.lo + (zero + c * zero));
  // Div
  const Lanes q = _mm_div_pd(numerator.hi, denominator.hi);
  const DDLanes p = TwoProdLanes(q, denominator.hi);
  const Lanes remainder = (((numerator.hi - p.hi) - p.lo) + numerator.lo) - q * denominator.lo;
  const DDLanes u = FastTwoSumLanes(q, _mm_div_pd(remainder, denominator.hi));
  // AtanFromPoint
  const __m128i jInts = _mm_cvtpd_epi32(j);
  const AtanPoint& p0 = kAtanPoints[_mm_cvtsi128_si32(jInts)];
  const AtanPoint& p1 = kAtanPoints[_mm_cvtsi128_si32(_mm_shuffle_epi32(jInts, 1))];
  const Lanes pointHi = _mm_set_pd(p1.hi, p0.hi), pointLo = _mm_set_pd(p1.lo, p0.lo);
  const Lanes z = u.hi * u.hi;
  const Lanes cubic =
      u.hi * z * (Both(kAtan3) + z * (Both(kAtan5) + z * (Both(kAtan7) + z * Both(kAtan9))));
  const DDLanes pointSum = FastTwoSumLanes(pointHi, u.hi);
  const DDLanes atan = FastTwoSumLanes(pointSum.hi, ((pointSum.lo + pointLo) + u.lo) + cubic);
  // The steep half and the left half-plane, as AngleFromTable takes them.
  const DDLanes angle = Select(steep, MinusLanes(kPiOver2, atan), atan);
  const Lanes xNegative = _mm_cmplt_pd(x, zero);  // the sign bit, x being nonzero
  const DDLanes turned = Select(xNegative, MinusLanes(kPi, angle), angle);
  const int sure = RoundsSurelyLanes(turned);
  const double angle0 = Low(turned.hi), angle1 = High(turned.hi);
  first = (sure & 1) == 0 ? series::Atan2(y0, x0) : std::signbit(y0) ? -angle0 : angle0;
  second = (sure & 2) == 0 ? series::Atan2(y1, x1) : std::signbit(y1) ? -angle1 : angle1;
}

double Acos(double x) {
  const double a = std::fabs(x);
  if (!(a < 1.0)) return series::Acos(x);  // 1, -1 and outside the domain
  // acos x = atan2(sqrt(1 - x^2), x), the root to 2^-104.
  const DD sine = Sqrt(Mul(TwoSum(1.0, -a), TwoSum(1.0, a)));
  double result;
  if (AngleFromTable(sine, {a, 0.0}, x < 0, result)) return result;
  return series::Acos(x);
}

namespace {

// Div of both lanes.
[[gnu::always_inline]] inline DDLanes DivLanes(DDLanes a, DDLanes b) {
  const Lanes q = _mm_div_pd(a.hi, b.hi);
  const DDLanes p = TwoProdLanes(q, b.hi);
  const Lanes remainder = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;
  return FastTwoSumLanes(q, _mm_div_pd(remainder, b.hi));
}

// AtanOfRatioFromTable of both lanes, the quotient n.hi / d.hi given.
[[gnu::always_inline]] inline DDLanes AtanOfRatioLanes(DDLanes n, DDLanes d, Lanes quotient) {
  const Lanes j = NearestIntegerLanes(quotient * Both(256));
  const Lanes c = j * Both(0x1p-8);
  const DDLanes cd = TwoProdLanes(c, d.hi);
  const DDLanes head = TwoSumLanes(n.hi, NegLanes(cd.hi));
  const DDLanes numerator = TwoSumLanes(head.hi, head.lo - cd.lo + (n.lo - c * d.lo));
  const DDLanes cn = TwoProdLanes(c, n.hi);
  const DDLanes sum = TwoSumLanes(d.hi, cn.hi);
  const DDLanes denominator = FastTwoSumLanes(sum.hi, sum.lo + cn.lo + (d.lo + c * n.lo));
  const DDLanes u = DivLanes(numerator, denominator);
  // AtanFromPoint
  const __m128i jInts = _mm_cvtpd_epi32(j);
  const AtanPoint& p0 = kAtanPoints[_mm_cvtsi128_si32(jInts)];
  const AtanPoint& p1 = kAtanPoints[_mm_cvtsi128_si32(_mm_shuffle_epi32(jInts, 1))];
  const Lanes pointHi = _mm_set_pd(p1.hi, p0.hi), pointLo = _mm_set_pd(p1.lo, p0.lo);
  const Lanes z = u.hi * u.hi;
  const Lanes cubic =
      u.hi * z * (Both(kAtan3) + z * (Both(kAtan5) + z * (Both(kAtan7) + z * Both(kAtan9))));
  const DDLanes pointSum = FastTwoSumLanes(pointHi, u.hi);
  return FastTwoSumLanes(pointSum.hi, ((pointSum.lo + pointLo) + u.lo) + cubic);
}

}  // namespace

namespace {

// Acos of two lanes in two steps without a branch, so that two pairs can be
// worked out side by side: the root of (1 - |x|)(1 + |x|) and the ratio the
// arc tangent takes, then the angle.
struct AcosLanes {
  Lanes x, a, steep, quotient;
  DDLanes n, d;
  bool usable;  // both lanes inside (-1, 1) and their ratios in the table path's range
};

[[gnu::always_inline]] inline AcosLanes AcosRatio(Lanes x) {
  AcosLanes s;
  s.x = x;
  s.a = Abs(x);
  const bool inside = _mm_movemask_pd(_mm_cmplt_pd(s.a, Both(1.0))) == 3;
  // Sqrt(Mul(TwoSum(1, -a), TwoSum(1, a))) in each lane.
  const DDLanes below = TwoSumLanes(Both(1.0), NegLanes(s.a)), above = TwoSumLanes(Both(1.0), s.a);
  const DDLanes product = TwoProdLanes(below.hi, above.hi);
  const DDLanes square =
      FastTwoSumLanes(product.hi, product.lo + (below.hi * above.lo + below.lo * above.hi));
  const Lanes h = _mm_sqrt_pd(square.hi);
  const DDLanes hh = TwoProdLanes(h, h);
  const DDLanes sine =
      FastTwoSumLanes(h, _mm_div_pd(((square.hi - hh.hi) - hh.lo + square.lo), Both(2.0) * h));
  // AngleFromTable(sine, {a, 0}, x < 0, ...) in each lane.
  s.steep = _mm_cmpgt_pd(sine.hi, s.a);
  const DDLanes cosine = {s.a, _mm_setzero_pd()};
  s.n = Select(s.steep, cosine, sine);
  s.d = Select(s.steep, sine, cosine);
  s.quotient = _mm_div_pd(s.n.hi, s.d.hi);
  const Lanes inRange = _mm_and_pd(
      _mm_and_pd(_mm_cmpgt_pd(s.d.hi, Both(0x1p-500)), _mm_cmplt_pd(s.d.hi, Both(0x1p500))),
      _mm_cmpge_pd(s.quotient, Both(0x1p-60)));
  s.usable = inside && _mm_movemask_pd(inRange) == 3;
  return s;
}

[[gnu::always_inline]] inline DDLanes AcosAngle(const AcosLanes& s) {
  const DDLanes ratio = AtanOfRatioLanes(s.n, s.d, s.quotient);
  const DDLanes angle = Select(s.steep, MinusLanes(kPiOver2, ratio), ratio);
  return Select(_mm_cmplt_pd(s.x, _mm_setzero_pd()), MinusLanes(kPi, angle), angle);
}

// The angles of both lanes, or the series path's for a lane whose rounding
// is not certain.
[[gnu::always_inline]] inline void AcosResults(const DDLanes& turned, double x0, double x1,
                                               double& first, double& second) {
  const int sure = RoundsSurelyLanes(turned);
  first = (sure & 1) == 0 ? series::Acos(x0) : Low(turned.hi);
  second = (sure & 2) == 0 ? series::Acos(x1) : High(turned.hi);
}

}  // namespace

void Acos(double x0, double x1, double& first, double& second) {
  const AcosLanes s = AcosRatio(_mm_set_pd(x1, x0));
  if (!s.usable) {
    first = Acos(x0);
    second = Acos(x1);
    return;
  }
  AcosResults(AcosAngle(s), x0, x1, first, second);
}

void Acos(const double (&x)[4], double (&angles)[4]) {
  const AcosLanes low = AcosRatio(_mm_set_pd(x[1], x[0]));
  const AcosLanes high = AcosRatio(_mm_set_pd(x[3], x[2]));
  if (!low.usable || !high.usable) {
    Acos(x[0], x[1], angles[0], angles[1]);
    Acos(x[2], x[3], angles[2], angles[3]);
    return;
  }
  const DDLanes lowAngle = AcosAngle(low), highAngle = AcosAngle(high);
  AcosResults(lowAngle, x[0], x[1], angles[0], angles[1]);
  AcosResults(highAngle, x[2], x[3], angles[2], angles[3]);
}

void Pow(double x0, double x1, double y, double& first, double& second) {
  const Lanes x = _mm_set_pd(x1, x0);
  const Lanes inside = _mm_and_pd(_mm_cmpgt_pd(x, Both(0x1p-100)), _mm_cmplt_pd(x, Both(0x1p100)));
  if (y != 1.5 || _mm_movemask_pd(inside) != 3) {
    first = Pow(x0, y);
    second = Pow(x1, y);
    return;
  }
  // PowerOfHalves(x, 3) in each lane: x times Sqrt({x, 0}), in double-double.
  const Lanes h = _mm_sqrt_pd(x);
  const DDLanes square = TwoProdLanes(h, h);
  const DDLanes root =
      FastTwoSumLanes(h, (((x - square.hi) - square.lo) + Both(0.0)) / (Both(2.0) * h));
  DDLanes power = TwoProdLanes(x, root.hi);
  power.lo = power.lo + (x * root.lo + Both(0.0) * root.hi);
  power = FastTwoSumLanes(power.hi, power.lo);
  first = Low(power.hi);
  second = High(power.hi);
}

double Pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool integer = ay >= 0x1p53 || IsInteger(ay);
  const bool odd = ay < 0x1p53 && integer && std::fmod(ay, 2.0) == 1.0;
  const double sign = std::signbit(x) && odd ? -1.0 : 1.0;
  if (ax == 0.0) return sign * (y < 0 ? kInfinity : 0.0);
  if (ay == kInfinity) return ax == 1.0 ? 1.0 : (ax < 1.0) == (y < 0) ? kInfinity : 0.0;
  if (ax == kInfinity) return sign * (y < 0 ? 0.0 : kInfinity);
  if (x < 0 && !integer) return kNaN;
  const double halves = 2 * y;
  if (IsInteger(halves) && halves != 0 && std::fabs(halves) <= 8 && ax > 0x1p-100 && ax < 0x1p100) {
    const DD power = PowerOfHalves(ax, static_cast<int>(std::fabs(halves)));
    return sign * (halves > 0 ? power : Div({1.0, 0.0}, power)).hi;
  }
  const DD logX = Log(ax);
  const double estimate = logX.hi * y;
  if (estimate > 800) return sign * kInfinity;
  if (estimate < -800) return sign * 0.0;
  return sign * Exp(Mul(logX, y));
}

}  // namespace zelk::maths
