// The builder's contour primitives: rounded-rectangle edges by mask and
// radius, Bezier, line, sector and ellipse contours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "GRPOBJECTBUILDER.h"

namespace {

using XY = std::vector<std::pair<float, float>>;

XY Points(const GRPSPLINE* contour) {
  XY out;
  for (const GRPSPLINE::POINT* record : contour->points) {
    EXPECT_EQ(record->type, GRPSPLINE::POINT::LINE);
    EXPECT_EQ(record->point.index, 0);
    out.emplace_back(record->point.x, record->point.y);
  }
  return out;
}

XY Shape(float x1, float y1, float x2, float y2, float radius, int mask) {
  std::unique_ptr<GRPSPLINE> contour(
      GRPOBJECTBUILDER::CreateRoundedRectangleShape(GRPPOINT(x1, y1, 0), GRPPOINT(x2, y2, 0), radius, mask));
  EXPECT_NE(contour, nullptr);
  return contour ? Points(contour.get()) : XY{};
}

// Twice the signed area of the closed polyline (counter-clockwise positive).
double SignedArea(const XY& points) {
  double area = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    area += points[i].first * points[i + 1].second - points[i + 1].first * points[i].second;
  return area;
}

}  // namespace

// ---------------------------------------------------------------- rounded rectangles

// Radius 0 picks a fixed list by the whole mask; x1 = 1, y1 = 2, x2 = 5,
// y2 = 8.
TEST(RoundedRectangleShapeTest, SquareCornersByMask) {
  const struct {
    int mask;
    XY points;
  } cases[] = {
      {1, {{1, 8}, {5, 8}}},
      {2, {{5, 8}, {5, 2}}},
      {3, {{1, 8}, {5, 8}, {5, 2}}},
      {4, {{1, 2}, {1, 8}}},
      {5, {{1, 2}, {1, 8}, {5, 8}}},
      {7, {{1, 2}, {1, 8}, {5, 8}, {5, 2}}},
      {8, {{5, 2}, {1, 2}}},
      {10, {{5, 8}, {5, 2}, {1, 2}}},
      {11, {{1, 8}, {5, 8}, {5, 2}, {1, 2}}},
      {12, {{5, 2}, {1, 2}, {1, 8}}},
      {13, {{5, 2}, {1, 2}, {1, 8}, {5, 8}}},
      {14, {{5, 8}, {5, 2}, {1, 2}, {1, 8}}},
      {15, {{3, 8}, {5, 8}, {5, 2}, {1, 2}, {1, 8}, {3, 8}}},
      {6, {}},
      {9, {}},
      {0, {}},
      {16, {}},
      {31, {}},
      {-1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Shape(1, 2, 5, 8, 0, c.mask), c.points) << c.mask;
}

TEST(RoundedRectangleShapeTest, RadiusIsClampedToTheSmallerHalfSize) {
  // Half the height (2) wins: the right edge shrinks to two equal points.
  EXPECT_EQ(Shape(0, 0, 10, 4, 10, 2), (XY{{10, 2}, {10, 2}}));
}

TEST(RoundedRectangleShapeTest, LoneEdgesStopShortOfUndrawnCorners) {
  // Top and bottom: no corner is rounded.
  EXPECT_EQ(Shape(0, 0, 10, 6, 2, 9), (XY{{8, 0}, {2, 0}, {2, 6}, {8, 6}}));
  // The left edge alone runs from the corner (x1, y1) to y2 − r.
  EXPECT_EQ(Shape(0, 0, 10, 6, 2, 4), (XY{{0, 0}, {0, 4}}));
  EXPECT_EQ(Shape(0, 0, 10, 6, 2, 8), (XY{{8, 0}, {2, 0}}));
  EXPECT_EQ(Shape(0, 0, 10, 6, 2, 1), (XY{{2, 6}, {8, 6}}));
}

TEST(RoundedRectangleShapeTest, AllFourEdgesCloseClockwiseWithTenStepCorners) {
  const XY full = Shape(0, 0, 100, 60, 10, 15);
  // Five line points and ten samples per corner; the last repeats the
  // first, leaving 44 distinct outline points.
  ASSERT_EQ(full.size(), 45u);
  EXPECT_EQ(full.front(), (std::pair<float, float>{100, 50}));
  // t grows by 0.1 in single precision, so a corner may end a rounding
  // step away from its end anchor.
  EXPECT_NEAR(full.back().first, 100, 1e-4);
  EXPECT_NEAR(full.back().second, 50, 1e-4);
  EXPECT_LT(SignedArea(full), 0.0);
  for (const auto& [x, y] : full) EXPECT_TRUE(x >= 0 && x <= 100 && y >= 0 && y <= 60);
  // Bits above 8 are not read when there is a radius.
  EXPECT_EQ(Shape(0, 0, 100, 60, 10, 31), full);
  // The bottom-right corner: from (100, 10) to (90, 0), the first sample at
  // t = 0.1 of the curve pulled towards (100, 0).
  EXPECT_NEAR(full[2].first, 0.81f * 100 + 0.18f * 100 + 0.01f * 90, 1e-4);
  EXPECT_NEAR(full[2].second, 0.81f * 10, 1e-4);
  EXPECT_NEAR(full[11].first, 90, 1e-4);
  EXPECT_NEAR(full[11].second, 0, 1e-4);
}

// ---------------------------------------------------------------- other contours

TEST(ContourPrimitiveTest, BezierSplineWithoutStepsHoldsItsStart) {
  std::unique_ptr<GRPSPLINE> spline(
      GRPOBJECTBUILDER::CreateBezierSpline(GRPPOINT(1, 2, 3), GRPPOINT(5, 5, 5), GRPPOINT(0, 9, 0), 0));
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->curveSteps, 0);
  EXPECT_EQ(Points(spline.get()), (XY{{1, 2}}));
}

TEST(ContourPrimitiveTest, LineContourLiesAtZOne) {
  std::unique_ptr<GRPSPLINE> line(GRPOBJECTBUILDER::CreateLineContour(GRPPOINT(1, 2, 7), GRPPOINT(3, 4, 7)));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Points(line.get()), (XY{{1, 2}, {3, 4}}));
  EXPECT_EQ(line->points[1]->point.z, 1.0f);
}

TEST(ContourPrimitiveTest, SectorMeasuresAnglesFromPlusY) {
  std::unique_ptr<GRPSPLINE> sector(GRPOBJECTBUILDER::CreateSectorContour(GRPPOINT(1, 1, 0), 2, 0, 90, 2));
  ASSERT_NE(sector, nullptr);
  const XY points = Points(sector.get());
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points.front(), (std::pair<float, float>{1, 1}));
  EXPECT_EQ(points.back(), (std::pair<float, float>{1, 1}));
  EXPECT_NEAR(points[1].first, 1, 1e-5);
  EXPECT_NEAR(points[1].second, 3, 1e-5);
  EXPECT_NEAR(points[2].first, 1 + std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(points[3].first, 3, 1e-5);
  EXPECT_NEAR(points[3].second, 1, 1e-5);

  std::unique_ptr<GRPSPLINE> none(GRPOBJECTBUILDER::CreateSectorContour(GRPPOINT(0, 0, 0), 2, 30, 90, 0));
  ASSERT_NE(none, nullptr);
  const XY single = Points(none.get());
  ASSERT_EQ(single.size(), 3u);
  EXPECT_NEAR(single[1].first, 1, 1e-5);
}

TEST(ContourPrimitiveTest, EllipseTakesAtLeastThreeSegments) {
  for (unsigned segments : {0u, 1u, 2u, 3u}) {
    std::unique_ptr<GRPSPLINE> ellipse(GRPOBJECTBUILDER::CreateEllipseContour(GRPPOINT(0, 0, 4), 2, 1, segments));
    ASSERT_NE(ellipse, nullptr);
    const XY points = Points(ellipse.get());
    ASSERT_EQ(points.size(), 4u) << segments;
    EXPECT_NEAR(points.back().first, points.front().first, 1e-5);
    EXPECT_NEAR(points.back().second, points.front().second, 1e-5);
    EXPECT_EQ(ellipse->points[0]->point.z, 4.0f);
  }
  // The centre is scaled with the unit circle; x also by xScale.
  std::unique_ptr<GRPSPLINE> scaled(GRPOBJECTBUILDER::CreateEllipseContour(GRPPOINT(1, 1, 0), 2, 3, 4));
  const XY points = Points(scaled.get());
  ASSERT_EQ(points.size(), 5u);
  EXPECT_NEAR(points[0].first, 6, 1e-5);
  EXPECT_NEAR(points[0].second, 4, 1e-5);
  EXPECT_NEAR(points[1].first, 12, 1e-5);
  EXPECT_NEAR(points[1].second, 2, 1e-5);
  std::unique_ptr<GRPSPLINE> circle(GRPOBJECTBUILDER::CreateCircleContour(GRPPOINT(0, 0, 0), 1, 4));
  EXPECT_NEAR(Points(circle.get())[1].first, 1, 1e-6);
}
