#include "curl_geometry.h"

#include <cmath>
#include <numbers>

namespace curlfx {

bool CurlGeometry::InsideCircle(double u, double v) const {
  const double du = u - x0, dv = v - y0;
  return std::sqrt(du * du + dv * dv) <= y0;
}

bool CurlGeometry::Uncovered(double u, double v) const {
  if (u > FoldAt(v)) return true;
  return u > ContactAt(v) && v < FlapEdgeAt(u) && !InsideCircle(u, v);
}

double CurlGeometry::Angle(double u, double v) const {
  const double du = u - a, dv = v - l;
  const double dot = (-double(a)) * du + (-double(l)) * dv;
  return std::acos(dot / (std::sqrt(du * du + dv * dv) * diagonalLength));
}

CurlGeometry ComputeCurlGeometry(int32_t a, int32_t l) {
  constexpr double kPi = std::numbers::pi;
  CurlGeometry g;
  g.a = a;
  g.l = l;
  const double A = a, L = l;
  const double phi = std::atan(L / A);
  const double half = phi / 2;
  g.radius = static_cast<int32_t>(A / (std::cos(half) + (kPi + phi) * std::sin(half)));
  if (g.radius == 0) return g;  // no fold: the caller draws none
  const double r = g.radius;
  g.x0 = r * std::cos(half);
  g.y0 = r * std::sin(half);
  g.px = g.x0 - g.y0 * std::sin(phi);
  g.py = g.y0 + g.y0 * std::cos(phi);
  const double dx = g.px - g.x0, dy = g.py - g.y0;
  const double ex = A - g.x0, ey = L - g.y0;
  const double psi = std::acos((ex * dx + ey * dy) /
                               (std::sqrt(ex * ex + ey * ey) * std::sqrt(dx * dx + dy * dy)));
  const double beta = -2 * psi;
  g.qx = g.x0 + dx * std::cos(beta) - dy * std::sin(beta);
  g.qy = g.y0 + dx * std::sin(beta) + dy * std::cos(beta);
  g.kD = A / L;
  g.k1 = (A - g.qx) / (L - g.qy);
  g.k2 = (g.qy - g.py) / (g.qx - g.px);
  g.k3 = (A - g.x0) / L;
  g.diagonalLength = std::sqrt(A * A + L * L);
  g.gamma0 = g.Angle(g.qx, g.qy);
  return g;
}

}  // namespace curlfx
