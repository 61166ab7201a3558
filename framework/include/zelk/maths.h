// The elementary functions the effects use, one implementation for every
// plugin on every target.
//
// Each result is the exact value rounded to the nearest double (ties to
// even) except where docs/maths-accuracy.md says otherwise: arguments are
// reduced and polynomials evaluated in double-double arithmetic, in plain
// IEEE double operations only (no lookup whose order matters, no x87, no
// fused multiply-add), so a build for either target gives the same bits.
// Special arguments (zeros, infinities, NaN, values outside the domain) give
// the results the C standard's annex F lists for the same functions.
//
// Square root and remainder need no replacement: IEEE arithmetic defines
// them exactly, and std::sqrt and std::fmod are the same everywhere.
#pragma once

namespace zelk::maths {

double Sin(double x);
double Cos(double x);
// Both of one angle, from one argument reduction: the same bits as Sin(x)
// and Cos(x) at less cost.
struct SineAndCosine {
  double sin, cos;
};
SineAndCosine SinCos(double x);
// SinCos of two angles at once, in the two lanes of SSE2 registers: the
// same bits as SinCos(x0) and SinCos(x1) at less cost than both.
void SinCos(double x0, double x1, SineAndCosine& first, SineAndCosine& second);
double Atan(double x);
// The angle of (x, y) in (-pi, pi], quadrant from both signs.
double Atan2(double y, double x);
// Atan2 of two points at once, in the two lanes of SSE2 registers: the same
// bits as Atan2(y0, x0) and Atan2(y1, x1).
void Atan2(double y0, double x0, double y1, double x1, double& first, double& second);
// In [0, pi]; NaN outside [-1, 1].
double Acos(double x);
// Acos of two arguments at once, in the two lanes of SSE2 registers: the
// same bits as Acos(x0) and Acos(x1).
void Acos(double x0, double x1, double& first, double& second);
// Acos of four arguments, two pairs of lanes worked out side by side: the
// same bits as Acos of each.
void Acos(const double (&x)[4], double (&angles)[4]);
// x raised to y; NaN for a negative x and a y that is not an integer.
double Pow(double x, double y);
// Pow of two bases to one exponent, the same bits as Pow(x0, y) and
// Pow(x1, y); the power 1.5 of bases within 2^-100 and 2^100 takes the two
// lanes of SSE2 registers, anything else the scalar Pow for each.
void Pow(double x0, double x1, double y, double& first, double& second);

// The same functions by the series path alone (slower, the same bits): the
// fallback of the table path, kept callable for the differential check
// (tests/maths/maths_differential.cpp).
namespace series {
double Sin(double x);
double Cos(double x);
double Atan(double x);
double Atan2(double y, double x);
double Acos(double x);
}  // namespace series

}  // namespace zelk::maths
