// Differential check of the table path: Sin, Cos, SinCos (of one angle and
// of two), Atan, Atan2 (of one point and of two) and Acos (of one, two and
// four arguments) against the series path alone (zelk::maths::series, the
// functions as they were before the tables), bit for bit, over the ranges
// the effects use, random doubles of every magnitude and arguments near the
// points where the paths change (k pi/2, the table points j/256). Too long
// for CTest; run by hand after any change to framework/src/maths.cpp:
//
//   cmake --build --preset linux-i686 --target maths_differential
//   build/linux-i686/tests/maths/maths_differential [arguments per range]
//
// Prints the arguments tried and the differences found per range, and exits
// non-zero if any result differs.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "zelk/maths.h"

namespace {

namespace maths = zelk::maths;
constexpr double kPi = std::numbers::pi;

// SplitMix64: a fixed sequence from each seed, the same on every run.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // [0, 1)
  double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int64_t Integer(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // Any bit pattern: every magnitude, subnormals, infinities and NaN.
  double AnyBits() {
    const uint64_t bits = Next();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }
  // A magnitude 2^lo to 2^hi spread evenly over the exponents, either sign.
  double AnyMagnitude(int lo, int hi) {
    const double x = std::ldexp(1.0 + Unit(), static_cast<int>(Integer(lo, hi)));
    return (Next() & 1) ? -x : x;
  }
};

// x moved by `steps` units in the last place.
double Nudged(double x, int steps) {
  for (; steps > 0; --steps) x = std::nextafter(x, INFINITY);
  for (; steps < 0; ++steps) x = std::nextafter(x, -INFINITY);
  return x;
}

bool SameBits(double a, double b) {
  uint64_t p, q;
  std::memcpy(&p, &a, sizeof p);
  std::memcpy(&q, &b, sizeof q);
  return p == q || (std::isnan(a) && std::isnan(b));
}

// ---- Argument ranges ----

// An angle of the rotational motion blur: atan2 of a pixel's offset from
// the centre plus a sample's turn, as RotationalPath computes it.
double MotionBlurAngle(Random& random) {
  const double dy = static_cast<double>(random.Integer(-2048, 2048));
  const double dx = static_cast<double>(random.Integer(-2048, 2048));
  const int64_t steps = random.Integer(-64, 64) * random.Integer(0, 100);
  return maths::Atan2(dy, dx) + static_cast<double>(steps) / 0.314159265359;
}

// A twirl's angle: up to a few turns either way, scaled by the fade squared.
double TwirlAngle(Random& random) {
  const double radians = random.Between(-8, 8) * kPi;
  const double fade = 1 - random.Unit();
  return radians * (fade * fade);
}

// Near a multiple of pi/2: the nearest double to k pi/2, a few ulps about it.
double NearQuadrant(Random& random) {
  const int64_t k = random.Integer(-(int64_t{1} << 40), int64_t{1} << 40);
  return Nudged(static_cast<double>(k) * (kPi / 2), static_cast<int>(random.Integer(-4, 4)));
}

// Near a table point j/256 of the reduced argument, in some quadrant.
double NearSinCosPoint(Random& random) {
  const double j = static_cast<double>(random.Integer(-203, 203)) / 256;
  const double k = static_cast<double>(random.Integer(-100000, 100000));
  const double x = k * (kPi / 2) + j;
  return Nudged(x, static_cast<int>(random.Integer(-8, 8)));
}

// Also a midpoint between two table points, where the index changes.
double NearSinCosMidpoint(Random& random) {
  const double j = (static_cast<double>(random.Integer(-203, 202)) + 0.5) / 256;
  return Nudged(j, static_cast<int>(random.Integer(-8, 8)));
}

struct Angles {
  const char* name;
  double (*draw)(Random&);
};

const Angles kAngles[] = {
    {"[-2 pi, 2 pi]", [](Random& r) { return r.Between(-2 * kPi, 2 * kPi); }},
    {"[0, pi] (page curl)", [](Random& r) { return r.Between(0, kPi); }},
    {"rotational motion blur angles", MotionBlurAngle},
    {"twirl angles", TwirlAngle},
    {"whole degrees d pi / 180",
     [](Random& r) { return static_cast<double>(r.Integer(-100000, 100000)) * kPi / 180; }},
    {"wave rows y 2 pi / 128",
     [](Random& r) { return static_cast<double>(r.Integer(0, 8191)) * (2 * kPi) / 128; }},
    {"[-1e4, 1e4]", [](Random& r) { return r.Between(-1e4, 1e4); }},
    {"magnitudes 2^-30 to 2^1000", [](Random& r) { return r.AnyMagnitude(-30, 1000); }},
    {"any bits", [](Random& r) { return r.AnyBits(); }},
    {"near k pi/2", NearQuadrant},
    {"near table points j/256 + k pi/2", NearSinCosPoint},
    {"near midpoints (j + 1/2)/256", NearSinCosMidpoint},
};

// Differences of Sin, Cos, SinCos and the two-lane SinCos from the series
// path at two arguments.
int SineDifferences(double x, double y) {
  maths::SineAndCosine first, second;
  maths::SinCos(x, y, first, second);
  int differences =
      !SameBits(first.sin, maths::series::Sin(x)) + !SameBits(first.cos, maths::series::Cos(x)) +
      !SameBits(second.sin, maths::series::Sin(y)) + !SameBits(second.cos, maths::series::Cos(y));
  for (double a : {x, y}) {
    const maths::SineAndCosine both = maths::SinCos(a);
    const double s = maths::series::Sin(a), c = maths::series::Cos(a);
    differences += !SameBits(maths::Sin(a), s) + !SameBits(maths::Cos(a), c) +
                   !SameBits(both.sin, s) + !SameBits(both.cos, c);
  }
  if (differences != 0) std::printf("  differs: sin/cos %a %a\n", x, y);
  return differences;
}

struct Pair {
  double y, x;
};

struct Pairs {
  const char* name;
  Pair (*draw)(Random&);
};

// y = x (j/256) moved by a few ulps: ratios near the table points.
Pair NearAtanPoint(Random& r) {
  const double x = r.AnyMagnitude(-20, 20);
  const double ratio = static_cast<double>(r.Integer(0, 256)) / 256;
  const double y = Nudged(x * ratio, static_cast<int>(r.Integer(-8, 8)));
  return (r.Next() & 1) ? Pair{y, x} : Pair{x, y};
}

const Pairs kPairs[] = {
    {"pixel offsets -4096 to 4096",
     [](Random& r) {
       return Pair{static_cast<double>(r.Integer(-4096, 4096)),
                   static_cast<double>(r.Integer(-4096, 4096))};
     }},
    {"surface wave: |dx| and dy",
     [](Random& r) {
       return Pair{std::fabs(static_cast<double>(r.Integer(-2048, 2048)) + 0.5),
                   static_cast<double>(r.Integer(-2048, 2048))};
     }},
    {"[-1, 1]^2",
     [](Random& r) {
       return Pair{r.Between(-1, 1), r.Between(-1, 1)};
     }},
    {"magnitudes 2^-500 to 2^500",
     [](Random& r) {
       return Pair{r.AnyMagnitude(-500, 500), r.AnyMagnitude(-500, 500)};
     }},
    {"magnitudes 2^-1074 to 2^1023",
     [](Random& r) {
       return Pair{r.AnyMagnitude(-1074, 1023), r.AnyMagnitude(-1074, 1023)};
     }},
    {"any bits",
     [](Random& r) {
       return Pair{r.AnyBits(), r.AnyBits()};
     }},
    {"ratios near table points j/256", NearAtanPoint},
};

// Differences of Atan2 (of one point and of two) and Atan of the ratio from
// the series path, at two points.
int AtanDifferences(Pair p, Pair o) {
  double first, second;
  maths::Atan2(p.y, p.x, o.y, o.x, first, second);
  int differences = !SameBits(first, maths::series::Atan2(p.y, p.x)) +
                    !SameBits(second, maths::series::Atan2(o.y, o.x));
  for (Pair a : {p, o}) {
    const double q = a.y / a.x;
    differences += !SameBits(maths::Atan2(a.y, a.x), maths::series::Atan2(a.y, a.x)) +
                   !SameBits(maths::Atan(q), maths::series::Atan(q));
  }
  if (differences != 0) std::printf("  differs: atan2 %a %a, %a %a\n", p.y, p.x, o.y, o.x);
  return differences;
}

// Near cos of a table point, so that acos's ratio lies near j/256.
double NearAcosPoint(Random& r) {
  const double t = static_cast<double>(r.Integer(0, 256)) / 256;
  const double c = 1 / std::sqrt(1 + t * t);  // cos(atan t)
  const double x = (r.Next() & 1) ? c : std::sqrt(1 - c * c);
  return Nudged((r.Next() & 1) ? x : -x, static_cast<int>(r.Integer(-8, 8)));
}

const Angles kCosines[] = {
    {"[-1, 1]", [](Random& r) { return r.Between(-1, 1); }},
    {"near 1 and -1",
     [](Random& r) {
       const double x = 1 - std::ldexp(r.Unit(), -static_cast<int>(r.Integer(1, 60)));
       return (r.Next() & 1) ? x : -x;
     }},
    {"small magnitudes 2^-1074 to 2^-1", [](Random& r) { return r.AnyMagnitude(-1074, -1); }},
    {"any bits", [](Random& r) { return r.AnyBits(); }},
    {"near cos(atan(j/256))", NearAcosPoint},
};

// Differences of Acos (of one argument, of two and of four) from the series
// path, at two arguments.
int AcosDifferences(double x, double y) {
  double first, second;
  maths::Acos(x, y, first, second);
  const double seriesX = maths::series::Acos(x), seriesY = maths::series::Acos(y);
  const double four[4] = {x, y, y, x};
  double angles[4];
  maths::Acos(four, angles);
  const int differences = !SameBits(first, seriesX) + !SameBits(second, seriesY) +
                          !SameBits(maths::Acos(x), seriesX) + !SameBits(maths::Acos(y), seriesY) +
                          !SameBits(angles[0], seriesX) + !SameBits(angles[1], seriesY) +
                          !SameBits(angles[2], seriesY) + !SameBits(angles[3], seriesX);
  if (differences != 0) std::printf("  differs: acos %a %a\n", x, y);
  return differences;
}

// Runs `count` arguments of one range on several threads, each with its own
// seed; returns the differences.
// `perCheck` arguments to each call of `check`.
template <class Check>
int64_t RunRange(const char* function, const char* range, int64_t count, uint64_t seed, Check check,
                 int64_t perCheck = 1) {
  constexpr int kThreads = 6;
  std::atomic<int64_t> differences{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Random random{seed * 1000 + static_cast<uint64_t>(t)};
      int64_t found = 0;
      for (int64_t i = t * perCheck; i < count; i += kThreads * perCheck) found += check(random);
      differences += found;
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("%-6s %-36s %12" PRId64 " arguments, %" PRId64 " differences\n", function, range,
              count, differences.load());
  std::fflush(stdout);
  return differences;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t count = argc > 1 ? std::atoll(argv[1]) : 10000000;
  int64_t arguments = 0, differences = 0;
  uint64_t seed = 1;
  // Every range of a function, two arguments drawn for each check.
  const auto runRanges = [&](const char* function, const auto& ranges, auto differencesOf) {
    for (const auto& range : ranges) {
      differences += RunRange(
          function, range.name, count, seed++,
          [&](Random& r) {
            const auto first = range.draw(r);
            return differencesOf(first, range.draw(r));
          },
          2);
      arguments += count;
    }
  };
  runRanges("sincos", kAngles, SineDifferences);
  runRanges("atan2", kPairs, AtanDifferences);
  runRanges("acos", kCosines, AcosDifferences);
  std::printf("%" PRId64 " arguments, %" PRId64 " differences\n", arguments, differences);
  return differences == 0 ? 0 : 1;
}
