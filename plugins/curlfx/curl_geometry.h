// The shape of a page curl, fixed by the size of the curling area alone.
//
// The curl is computed in a local frame of integer points (u, v) with
// 0 <= u < A and 0 <= v < L. The lifted corner is (A, 0), the apex of the
// cone-shaped roll is K = (A, L). Everything is IEEE double, each step
// rounded as written, so that both targets draw the same pixels.
#pragma once

#include <cmath>
#include <cstdint>

namespace curlfx {

struct CurlGeometry {
  int32_t a = 0, l = 0;                   // A and L, in local points
  int32_t radius = 0;                     // R; 0 when the area is too small for a fold
  double x0 = 0, y0 = 0;                  // centre of the curl circle; its radius is y0
  double px = 0, py = 0;                  // P: the circle point the flap edge starts from
  double qx = 0, qy = 0;                  // Q: P turned back onto the page
  double kD = 0, k1 = 0, k2 = 0, k3 = 0;  // slopes of diagonal, fold, flap edge, contact line
  double diagonalLength = 0;              // |K - (0, 0)|
  double gamma0 = 0;                      // angle at K between Q and (0, 0), radians

  // Lines as functions of the local point.
  double DiagonalAt(double v) const { return a + kD * (v - l); }
  double FoldAt(double v) const { return a + k1 * (v - l); }
  double ContactAt(double v) const { return a + k3 * (v - l); }
  double FlapEdgeAt(double u) const { return qy + k2 * (u - qx); }

  // Distance from the circle's centre at most its radius.
  bool InsideCircle(double u, double v) const {
    const double du = u - x0, dv = v - y0;
    return std::sqrt(du * du + dv * dv) <= y0;
  }
  // Beyond the fold line, or in the sliver between contact and fold line
  // below the flap edge and outside the circle.
  bool Uncovered(double u, double v) const {
    if (u > FoldAt(v)) return true;
    return u > ContactAt(v) && v < FlapEdgeAt(u) && !InsideCircle(u, v);
  }
  // The cosine of Angle(u, v), as rounded: the passes take the arc cosines
  // of two points at once.
  double AngleCosine(double u, double v) const {
    const double du = u - a, dv = v - l;
    const double dot = (-double(a)) * du + (-double(l)) * dv;
    return dot / (std::sqrt(du * du + dv * dv) * diagonalLength);
  }
  // The angle at K between the directions to (u, v) and to (0, 0), radians;
  // not a number where the cosine rounds outside [-1, 1].
  double Angle(double u, double v) const;
};

// The geometry of an A × L area (both at least 1).
CurlGeometry ComputeCurlGeometry(int32_t a, int32_t l);

}  // namespace curlfx
