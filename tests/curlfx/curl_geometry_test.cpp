// The curl's shape from the size of the curling area alone.
#include "curl_geometry.h"

#include <gtest/gtest.h>

namespace {

using curlfx::ComputeCurlGeometry;

struct ShapeCase {
  int32_t a, l;
  int32_t radius;
  double x0, y0, qx, qy, gamma0;
};

TEST(CurlGeometry, ShapeOfKnownAreas) {
  const ShapeCase cases[] = {
      {100, 100, 41, 37.879, 15.690, 51.762, 8.380, 0.3008},
      {60, 40, 29, 27.756, 8.404, 34.652, 3.601, 0.3745},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.l);
    const auto g = ComputeCurlGeometry(c.a, c.l);
    EXPECT_EQ(g.radius, c.radius);
    EXPECT_NEAR(g.x0, c.x0, 1e-3);
    EXPECT_NEAR(g.y0, c.y0, 1e-3);
    EXPECT_NEAR(g.qx, c.qx, 1e-3);
    EXPECT_NEAR(g.qy, c.qy, 1e-3);
    EXPECT_NEAR(g.gamma0, c.gamma0, 1e-4);
  }
}

TEST(CurlGeometry, LinesMeetWhereTheShapeSays) {
  const auto g = ComputeCurlGeometry(100, 100);
  // Diagonal through (0, 0) and K; fold and contact lines through K.
  EXPECT_DOUBLE_EQ(g.DiagonalAt(0), 0);
  EXPECT_DOUBLE_EQ(g.FoldAt(100), 100);
  EXPECT_DOUBLE_EQ(g.ContactAt(100), 100);
  EXPECT_NEAR(g.FoldAt(0), 47.35, 5e-3);        // the fold reaches the lifted edge here
  EXPECT_NEAR(g.ContactAt(0), g.x0, 1e-9);      // the roll touches the page at (X0, 0)
  EXPECT_NEAR(g.FoldAt(g.qy), g.qx, 1e-9);      // Q lies on the fold line
  EXPECT_NEAR(g.FlapEdgeAt(g.px), g.py, 1e-9);  // the flap edge runs from P to Q
  EXPECT_NEAR(g.FlapEdgeAt(g.qx), g.qy, 1e-9);
  EXPECT_NEAR(g.Angle(0, 0), 0, 1e-7);
}

TEST(CurlGeometry, PointsFallIntoTheirRegions) {
  const auto g = ComputeCurlGeometry(100, 100);
  EXPECT_TRUE(g.Uncovered(95, 5));
  EXPECT_TRUE(g.Uncovered(47, 0)) << "the sliver between contact and fold line";
  EXPECT_FALSE(g.Uncovered(75, 70));
  EXPECT_TRUE(g.InsideCircle(37, 15));
  EXPECT_FALSE(g.InsideCircle(75, 70));
  EXPECT_GE(70, g.FlapEdgeAt(75)) << "(75, 70) lies on the flap's back";
  EXPECT_LT(60, g.DiagonalAt(70)) << "(60, 70) lies on the untouched page";
}

TEST(CurlGeometry, AreasTooSmallForAFoldHaveNoRadius) {
  for (auto [a, l] : {std::pair{1, 1}, {2, 2}, {1, 5}, {3, 100}}) {
    EXPECT_EQ(ComputeCurlGeometry(a, l).radius, 0) << a << " x " << l;
  }
  EXPECT_EQ(ComputeCurlGeometry(3, 3).radius, 1);
}

}  // namespace
