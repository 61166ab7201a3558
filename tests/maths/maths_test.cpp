// The elementary functions' special arguments and identities that hold
// exactly; accuracy over whole ranges is measured by maths_accuracy.py.
#include "zelk/maths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

using zelk::maths::Acos;
using zelk::maths::Atan;
using zelk::maths::Atan2;
using zelk::maths::Cos;
using zelk::maths::Pow;
using zelk::maths::Sin;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

// Same value, and the same sign for zeros; any NaN matches any NaN.
::testing::AssertionResult Same(double expected, double actual) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (expected == actual && std::signbit(expected) == std::signbit(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << std::hexfloat << expected << ", got " << actual;
}

struct OneCase {
  const char* call;
  double (*function)(double);
  double x;
  double expected;
};

TEST(MathsTest, SpecialArgumentsOfOneArgument) {
  const OneCase cases[] = {
      {"sin(+0)", Sin, 0.0, 0.0},
      {"sin(-0)", Sin, -0.0, -0.0},
      {"sin(tiny) is tiny", Sin, 1e-300, 1e-300},
      {"sin(inf)", Sin, kInf, kNaN},
      {"sin(nan)", Sin, kNaN, kNaN},
      {"cos(-0)", Cos, -0.0, 1.0},
      {"cos(-inf)", Cos, -kInf, kNaN},
      {"atan(-0)", Atan, -0.0, -0.0},
      {"atan(inf)", Atan, kInf, kPi / 2},
      {"atan(-inf)", Atan, -kInf, -kPi / 2},
      {"atan(1)", Atan, 1.0, kPi / 4},
      {"atan(largest)", Atan, std::numeric_limits<double>::max(), kPi / 2},
      {"acos(1)", Acos, 1.0, 0.0},
      {"acos(-1)", Acos, -1.0, kPi},
      {"acos(0)", Acos, 0.0, kPi / 2},
      {"acos(-0)", Acos, -0.0, kPi / 2},
      {"acos above 1", Acos, 1.0000000000000002, kNaN},
      {"acos(-inf)", Acos, -kInf, kNaN},
      {"acos(nan)", Acos, kNaN, kNaN},
  };
  for (const OneCase& c : cases) EXPECT_TRUE(Same(c.expected, c.function(c.x))) << c.call;
}

struct TwoCase {
  const char* call;
  double (*function)(double, double);
  double a, b;
  double expected;
};

TEST(MathsTest, SpecialArgumentsOfTwoArguments) {
  const TwoCase cases[] = {
      {"atan2(+0, +0)", Atan2, 0.0, 0.0, 0.0},
      {"atan2(-0, +0)", Atan2, -0.0, 0.0, -0.0},
      {"atan2(+0, -0)", Atan2, 0.0, -0.0, kPi},
      {"atan2(-0, -0)", Atan2, -0.0, -0.0, -kPi},
      {"atan2(+0, -1)", Atan2, 0.0, -1.0, kPi},
      {"atan2(1, 0)", Atan2, 1.0, 0.0, kPi / 2},
      {"atan2(-1, -0)", Atan2, -1.0, -0.0, -kPi / 2},
      {"atan2(inf, inf)", Atan2, kInf, kInf, kPi / 4},
      {"atan2(inf, -inf)", Atan2, kInf, -kInf, 3 * kPi / 4},
      {"atan2(-1, inf)", Atan2, -1.0, kInf, -0.0},
      {"atan2(1, -inf)", Atan2, 1.0, -kInf, kPi},
      {"atan2(-inf, 5)", Atan2, -kInf, 5.0, -kPi / 2},
      {"atan2(1, 1)", Atan2, 1.0, 1.0, kPi / 4},
      {"atan2(-1, -1)", Atan2, -1.0, -1.0, -3 * kPi / 4},
      {"atan2(tiny, -huge)", Atan2, 1e-300, -1e300, kPi},
      {"atan2(huge, huge)", Atan2, 1e308, 1e308, kPi / 4},
      {"atan2(nan, 1)", Atan2, kNaN, 1.0, kNaN},
      {"pow(x, 0)", Pow, kNaN, 0.0, 1.0},
      {"pow(1, y)", Pow, 1.0, kNaN, 1.0},
      {"pow(-1, inf)", Pow, -1.0, kInf, 1.0},
      {"pow(0.5, inf)", Pow, 0.5, kInf, 0.0},
      {"pow(0.5, -inf)", Pow, 0.5, -kInf, kInf},
      {"pow(2, -inf)", Pow, 2.0, -kInf, 0.0},
      {"pow(+0, -3)", Pow, 0.0, -3.0, kInf},
      {"pow(-0, -3)", Pow, -0.0, -3.0, -kInf},
      {"pow(-0, -2)", Pow, -0.0, -2.0, kInf},
      {"pow(-0, 3)", Pow, -0.0, 3.0, -0.0},
      {"pow(-0, 1.5)", Pow, -0.0, 1.5, 0.0},
      {"pow(-inf, 3)", Pow, -kInf, 3.0, -kInf},
      {"pow(-inf, -3)", Pow, -kInf, -3.0, -0.0},
      {"pow(-inf, 2)", Pow, -kInf, 2.0, kInf},
      {"pow(inf, -1)", Pow, kInf, -1.0, 0.0},
      {"pow(-8, 1.5)", Pow, -8.0, 1.5, kNaN},
      {"pow(-2, 3)", Pow, -2.0, 3.0, -8.0},
      {"pow(-2, 4)", Pow, -2.0, 4.0, 16.0},
      {"pow(4, 1.5)", Pow, 4.0, 1.5, 8.0},
      {"pow(0.25, 0.5)", Pow, 0.25, 0.5, 0.5},
      {"pow(10, 308)", Pow, 10.0, 308.0, 1e308},
      {"pow(2, 1024)", Pow, 2.0, 1024.0, kInf},
      {"pow(2, -1074)", Pow, 2.0, -1074.0, 0x1p-1074},
      {"pow(2, -1080)", Pow, 2.0, -1080.0, 0.0},
      {"pow(-3, huge even)", Pow, -3.0, 0x1p60, kInf},
      {"pow(nan, 1)", Pow, kNaN, 1.0, kNaN},
  };
  for (const TwoCase& c : cases) EXPECT_TRUE(Same(c.expected, c.function(c.a, c.b))) << c.call;
}

// Results that must hold bit for bit: odd and even symmetry, and the values
// at the points where the functions take exact or well-known values.
TEST(MathsTest, SymmetriesHoldExactly) {
  for (double x : {0.1, 0.5, 1.0, 2.5, 3.0, 100.0, 12345.678, 1e6, 1e22, 1e300}) {
    EXPECT_TRUE(Same(-Sin(x), Sin(-x))) << x;
    EXPECT_TRUE(Same(Cos(x), Cos(-x))) << x;
    EXPECT_TRUE(Same(-Atan(x), Atan(-x))) << x;
    EXPECT_TRUE(Same(-Atan2(x, 1.0), Atan2(-x, 1.0))) << x;
  }
}

// Arguments whose exact results are known to many digits, the largest
// needing the reduction by the bits of 2/pi.
TEST(MathsTest, LargeArgumentsAreReducedExactly) {
  struct Case {
    double x, sine, cosine;
  };
  const Case cases[] = {
      {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},  // sin(1e22) = -0.8522008497671888...
      {0x1p1023, 0x1.205248cbdb760p-1, -0x1.a719f26c232bfp-1},
      {0x1p20, 0x1.526ccb2fc8656p-2, 0x1.e33ada92fe2aep-1},
      // The double closest to a multiple of pi/2: 6381956970095103 * 2^797.
      {0x1.6ac5b262ca1ffp+849, 0x1.0000000000000p+0, -0x1.14ae72e6ba22fp-61},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(c.sine, Sin(c.x))) << c.x;
    EXPECT_TRUE(Same(c.cosine, Cos(c.x))) << c.x;
  }
}

// SinCos of one angle and of two, Atan2 and Acos of two, give exactly what
// the separate calls give, special arguments and mixed pairs (one lane
// ordinary, the other not) included.
TEST(MathsTest, CombinedFormsGiveTheSeparateResults) {
  const double angles[] = {0.0,     -0.0, 0x1p-30, -0x1.8p-27, 0x1p-26, 0.3,   -2.0, kPi,
                           kPi / 2, 1e6,  0x1p20,  -1e22,      kInf,    -kInf, kNaN, 0x1p-1074};
  for (double x : angles) {
    const zelk::maths::SineAndCosine one = zelk::maths::SinCos(x);
    EXPECT_TRUE(Same(Sin(x), one.sin)) << x;
    EXPECT_TRUE(Same(Cos(x), one.cos)) << x;
    for (double y : angles) {
      zelk::maths::SineAndCosine first, second;
      zelk::maths::SinCos(x, y, first, second);
      EXPECT_TRUE(Same(Sin(x), first.sin) && Same(Cos(x), first.cos)) << x << " " << y;
      EXPECT_TRUE(Same(Sin(y), second.sin) && Same(Cos(y), second.cos)) << x << " " << y;
    }
  }
  const double coordinates[] = {0.0, -0.0, 1.0, -3.0, 0x1p-600, 0x1p600, 1e-300, kInf, -kInf, kNaN};
  for (double y0 : coordinates)
    for (double x0 : coordinates)
      for (const auto& [y1, x1] : {std::pair{5.0, -7.0}, std::pair{y0, x0}, std::pair{-0.0, 2.0}}) {
        double first, second;
        zelk::maths::Atan2(y0, x0, y1, x1, first, second);
        EXPECT_TRUE(Same(Atan2(y0, x0), first)) << y0 << " " << x0;
        EXPECT_TRUE(Same(Atan2(y1, x1), second)) << y1 << " " << x1;
      }
  // Cosines inside and on the edge of the domain, outside it, and those whose
  // ratio is too small for the table (near 1 and near 0).
  const double cosines[] = {0.0,
                            -0.0,
                            0.5,
                            -0.75,
                            1.0,
                            -1.0,
                            0x1.fffffffffffffp-1,
                            -0x1.fffffffffffffp-1,
                            0x1p-70,
                            -0x1p-1074,
                            1.0000000000000002,
                            kInf,
                            -kInf,
                            kNaN,
                            0.7071067811865476,
                            -0.123456789};
  for (double x0 : cosines)
    for (double x1 : cosines) {
      double first, second;
      zelk::maths::Acos(x0, x1, first, second);
      EXPECT_TRUE(Same(Acos(x0), first)) << x0 << " " << x1;
      EXPECT_TRUE(Same(Acos(x1), second)) << x0 << " " << x1;
      // Four at once: each case in either pair, beside ordinary arguments.
      for (const auto& four :
           {std::array<double, 4>{x0, 0.3, x1, -0.6}, std::array<double, 4>{0.1, x0, -0.2, x1},
            std::array<double, 4>{x0, x1, x1, x0}}) {
        const double in[4] = {four[0], four[1], four[2], four[3]};
        double angles[4];
        zelk::maths::Acos(in, angles);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(Same(Acos(in[k]), angles[k])) << in[k];
      }
    }
  // Powers of two bases: the power 1.5 in lanes, the limits of the lane
  // path, bases it leaves to the scalar Pow, and another exponent.
  const double bases[] = {0.0,       -0.0,
                          1.0,       0.5,
                          0x1p-100,  0x1.0000000000001p-100,
                          0x1p100,   0x1.fffffffffffffp99,
                          0.999999,  1e-10,
                          3.7,       -0.25,
                          kInf,      kNaN,
                          0x1p-1074, 0.1};
  for (double y : {1.5, 2.5})
    for (double x0 : bases)
      for (double x1 : bases) {
        double first, second;
        zelk::maths::Pow(x0, x1, y, first, second);
        EXPECT_TRUE(Same(Pow(x0, y), first)) << x0 << " " << x1 << " " << y;
        EXPECT_TRUE(Same(Pow(x1, y), second)) << x0 << " " << x1 << " " << y;
      }
  // And many bases of [0, 1], the sines whose power 1.5 PageCurl takes.
  uint64_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double x0 = double(state >> 11) * 0x1p-53;
    const double x1 = x0 * 0.75 + 0x1p-60;
    double first, second;
    zelk::maths::Pow(x0, x1, 1.5, first, second);
    ASSERT_TRUE(Same(Pow(x0, 1.5), first)) << x0;
    ASSERT_TRUE(Same(Pow(x1, 1.5), second)) << x1;
  }
}

}  // namespace
