/*
 * Solves the curl's circle, tangent points and line slopes once per area, so the per-point tests
 * only evaluate stored values.
 */
#include "curl_geometry.h"

#include <cmath>
#include <numbers>

#include "zelk/maths.h"

namespace curlfx {

double CurlGeometry::Angle(double u, double v) const {
  return zelk::maths::Acos(AngleCosine(u, v));
}

CurlGeometry ComputeCurlGeometry(int32_t a, int32_t l) {
  constexpr double kPi = std::numbers::pi;
  CurlGeometry g;
  g.a = a;
  g.l = l;
  const double A = a, L = l;
  const double phi = zelk::maths::Atan(L / A);
  const double half = phi / 2;
  // Chosen so that x0 plus an arc of pi + phi at radius y0 spans A; 100 by 100 gives 41.2, cut to
  // 41.
  g.radius =
      static_cast<int32_t>(A / (zelk::maths::Cos(half) + (kPi + phi) * zelk::maths::Sin(half)));
  if (g.radius == 0) return g;  // no fold: the caller draws none
  const double r = g.radius;
  g.x0 = r * zelk::maths::Cos(half);
  g.y0 = r * zelk::maths::Sin(half);
  g.px = g.x0 - g.y0 * zelk::maths::Sin(phi);
  g.py = g.y0 + g.y0 * zelk::maths::Cos(phi);
  const double dx = g.px - g.x0, dy = g.py - g.y0;
  const double ex = A - g.x0, ey = L - g.y0;
  const double psi = zelk::maths::Acos(
      (ex * dx + ey * dy) / (std::sqrt(ex * ex + ey * ey) * std::sqrt(dx * dx + dy * dy)));
  // Turning by twice psi mirrors P across the line from the centre to K, so KP and KQ are equal
  // tangents.
  const double beta = -2 * psi;
  g.qx = g.x0 + dx * zelk::maths::Cos(beta) - dy * zelk::maths::Sin(beta);
  g.qy = g.y0 + dx * zelk::maths::Sin(beta) + dy * zelk::maths::Cos(beta);
  g.kD = A / L;
  g.k1 = (A - g.qx) / (L - g.qy);
  // In v per u, unlike the other slopes, because FlapEdgeAt takes u.
  g.k2 = (g.qy - g.py) / (g.qx - g.px);
  g.k3 = (A - g.x0) / L;
  g.diagonalLength = std::sqrt(A * A + L * L);
  // Angle reads diagonalLength, so that must be set first.
  g.gamma0 = g.Angle(g.qx, g.qy);
  return g;
}

}  // namespace curlfx
