// GRPVECTOR, GRPPOINT and the free 2-D helpers.
//
// Sections: fourth-component rules; normalisation and products; points;
// 2-D helpers; text.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "GRPSTRING.h"
#include "GRPVECTOR.h"

namespace {

// An absolute tolerance, which suits the small values compared here. It leaves room for rounding
// in results such as 0.6 and 0.8, while sums and products of small whole numbers come out exact
// anyway.
constexpr float kTolerance = 1e-6f;

// Compares w as well as x, y and z, so each call also states what the operation must do to the
// fourth component. The checks are EXPECT, not ASSERT, so one failure reports all the components
// that differ.
void ExpectVector(const GRPVECTOR& v, float x, float y, float z, float w, float tolerance = kTolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
  EXPECT_NEAR(v.w, w, tolerance);
}

// ---------------------------------------------------------------- fourth component

TEST(GRPVECTOR, ConstructorsSetTheFourthComponent) {
  ExpectVector(GRPVECTOR(), 0, 0, 0, 0);
  ExpectVector(GRPVECTOR(1, 2, 3), 1, 2, 3, 0);
  ExpectVector(GRPVECTOR(1, 2, 3, 4), 1, 2, 3, 4);
  ExpectVector(GRPVECTOR(GRPPOINT(1, 2, 3, 7)), 1, 2, 3, 1);  // from a point: w 1
  // The array holds three floats, so the w of 1 comes from the constructor. The three-float
  // constructor above gives 0 instead.
  const float packed[3] = {4, 5, 6};
  ExpectVector(GRPVECTOR(packed), 4, 5, 6, 1);
  const GRPVECTOR copy(GRPVECTOR(1, 2, 3, 9));
  EXPECT_EQ(copy.w, 9.0f);  // a copy keeps w
}

TEST(GRPVECTOR, ArithmeticAndAssignmentFollowTheWRules) {
  // The left operands have w 5 and this one has 9, so a result of 0 cannot come from either.
  // Adding w would give 14, subtracting -4 and doubling 10.
  const GRPVECTOR u(1, 1, 1, 9);
  ExpectVector(GRPVECTOR(1, 2, 3, 5) + u, 2, 3, 4, 0);
  ExpectVector(GRPVECTOR(1, 2, 3, 5) - u, 0, 1, 2, 0);
  ExpectVector(GRPVECTOR(1, 2, 3, 5) * 2.0f, 2, 4, 6, 0);
  ExpectVector(GRPVECTOR(2, 4, 6, 5) / 2.0f, 1, 2, 3, 0);

  GRPVECTOR v(1, 2, 3, 5);
  const GRPVECTOR sum = (v += u);
  ExpectVector(v, 2, 3, 4, 0);
  ExpectVector(sum, 2, 3, 4, 0);

  v.Set(1, 2, 3, 5);
  v -= u;
  ExpectVector(v, 0, 1, 2, 0);

  v.Set(2, 4, 6, 5);
  // In-place division differs from the other operators: += and -= set w to 0, and so does the
  // dividing operator that returns a new vector, but /= leaves the 5 alone.
  v /= 2.0f;
  ExpectVector(v, 1, 2, 3, 5);  // w untouched

  v.Set(0, 0, 0, 5);
  v = u;
  ExpectVector(v, 1, 1, 1, 5);  // assignment keeps this w
  v.Set(u.x, u.y, u.z, u.w);
  EXPECT_EQ(v.w, 9.0f);  // Set copies it

  v.Set(7, 8, 9);
  ExpectVector(v, 7, 8, 9, 9);  // the three-float Set leaves w

  // Setting from a point leaves w at the 9 carried over from the four-float Set above, whereas
  // constructing from a point sets it to 1.
  v.SetFromPoint(GRPPOINT(1, 2, 3));
  ExpectVector(v, 1, 2, 3, 9);
}

TEST(GRPVECTOR, AxisConstantsHaveWZero) {
  for (const GRPVECTOR* axis : {&GRPVECTOR::ZERO, &GRPVECTOR::XAXIS, &GRPVECTOR::YAXIS, &GRPVECTOR::ZAXIS,
                                &GRPVECTOR::NEGXAXIS, &GRPVECTOR::NEGYAXIS, &GRPVECTOR::NEGZAXIS})
    EXPECT_EQ(axis->w, 0.0f);
  ExpectVector(GRPVECTOR::NEGYAXIS, 0, -1, 0, 0);
}

// ---------------------------------------------------------------- normalisation and products

TEST(GRPVECTOR, NormalizeGuardsShortVectorsAndNeverTouchesW) {
  struct CASE {
    GRPVECTOR in;
    GRPVECTOR expected;
  };
  const std::vector<CASE> cases = {
      {GRPVECTOR(0, 0, 0, 1), GRPVECTOR(0, 0, 0, 1)},
      {GRPVECTOR(3, 0, 4, 7), GRPVECTOR(0.6f, 0, 0.8f, 7)},
      {GRPVECTOR(1e-7f, 0, 0, 2), GRPVECTOR(1e-7f, 0, 0, 2)},  // below the guard
      {GRPVECTOR(0, -2, 0, 0), GRPVECTOR(0, -1, 0, 0)},
  };
  for (const CASE& c : cases) {
    GRPVECTOR v(c.in);
    // Checks the in-place form, then the copying one. (3, 0, 4) has length 5 and becomes (0.6, 0,
    // 0.8) with its w of 7 kept. Dividing 1e-7 by its own length would give 1, so an unguarded
    // result would miss the tolerance by far.
    v.Normalize();
    ExpectVector(v, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    ExpectVector(c.in.Normalized(), c.expected.x, c.expected.y, c.expected.z, c.expected.w);
  }

  // GetNormalized has no guard.
  GRPVECTOR out(5, 5, 5, 5);
  GRPVECTOR(0, 0, 0).GetNormalized(out);
  // Zero divided by a zero length is NaN, which compares unequal even to itself, so it needs isnan
  // rather than an equality check.
  EXPECT_TRUE(std::isnan(out.x));
  GRPPOINT p;
  GRPVECTOR(0, 3, 4).GetNormalized(p);
  EXPECT_NEAR(p.y, 0.6f, kTolerance);
  EXPECT_NEAR(p.z, 0.8f, kTolerance);
}

TEST(GRPVECTOR, ProductsDistancesAndInterpolation) {
  const GRPVECTOR a(1, 0, 0, 3), b(0, 1, 0, 4);
  ExpectVector(GRPVECTOR::Cross(a, b), 0, 0, 1, 0);
  ExpectVector(GRPVECTOR::CrossCopy(b, a), 0, 0, -1, 0);
  ExpectVector(a.CrossWith(b), 0, 0, 1, 0);
  GRPVECTOR c(9, 9, 9, 8);
  c.SetCross(a, b);
  // SetCross writes only x, y and z and keeps the target's w of 8, while the forms returning a new
  // vector give w 0.
  ExpectVector(c, 0, 0, 1, 8);
  c = a;  // this as an operand of its own cross product
  // The operand must be read in full before the result is stored. If the new x of 0 were written
  // first, z would be 0 * 1 - 0 * 0 = 0 instead of 1. The w stays 8 because the assignment above
  // did not copy it.
  c.SetCross(c, b);
  ExpectVector(c, 0, 0, 1, 8);

  EXPECT_EQ(GRPVECTOR::Dot(GRPVECTOR(1, 2, 3, 100), GRPVECTOR(4, 5, 6, 100)), 32.0f);  // w ignored
  EXPECT_EQ(GRPVECTOR(1, 2, 3).Dot3(GRPVECTOR(4, 5, 6)), 32.0f);
  EXPECT_EQ(GRPVECTOR::Distance(GRPVECTOR(1, 1, 1), GRPVECTOR(4, 5, 1)), 5.0f);
  EXPECT_EQ(GRPVECTOR::DistanceCopy(GRPVECTOR(1, 1, 1), GRPVECTOR(4, 5, 1)), 5.0f);
  EXPECT_EQ(GRPVECTOR(3, 4, 12, 100).Length(), 13.0f);
  EXPECT_EQ(GRPVECTOR(3, 4, 12, 100).LengthSquared(), 169.0f);
  // A quarter of the way from 0 to (2, 4, 8) is (0.5, 1, 2). Both ends have w 5, yet the result
  // has 0, so w is not interpolated.
  ExpectVector(GRPVECTOR::Lerp(GRPVECTOR(0, 0, 0, 5), GRPVECTOR(2, 4, 8, 5), 0.25f), 0.5f, 1, 2, 0);
}

TEST(GRPVECTOR, FromAnglesAndRotate) {
  // Angles are in degrees. The first lifts the direction towards z, the second turns it from x
  // towards y.
  ExpectVector(GRPVECTOR::FromAngles(0, 90), 0, 1, 0, 0);
  ExpectVector(GRPVECTOR::FromAngles(90, 0), 0, 0, 1, 0);
  ExpectVector(GRPVECTOR::FromAngles(0, 0), 1, 0, 0, 0);

  GRPVECTOR v(1, 0, 0, 1);
  // The angle comes first and the axis after it. A quarter turn about z takes x to y, and w stays
  // 1.
  v.Rotate(90, 0, 0, 1);
  ExpectVector(v, 0, 1, 0, 1);
}

// ---------------------------------------------------------------- points

TEST(GRPPOINT, CopiesAndArithmetic) {
  GRPPOINT p(1, 2, 3, 7);
  // The constructor's fourth argument is the index, so w is set by hand. A value other than 0 is
  // needed to tell the copy constructor from assignment below.
  p.w = 0.5f;
  const GRPPOINT copy(p);
  EXPECT_EQ(copy.index, 7);
  EXPECT_EQ(copy.w, 0.0f);  // the copy constructor leaves w 0
  GRPPOINT assigned;
  assigned = p;
  EXPECT_EQ(assigned.w, 0.5f);  // assignment copies all five

  const GRPPOINT fromvector = GRPVECTOR(4, 5, 6, 9).ToPoint();
  EXPECT_EQ(fromvector.index, 0);
  EXPECT_EQ(fromvector.w, 0.0f);
  EXPECT_EQ(fromvector.z, 6.0f);

  // The operators returning a new point give index 0, neither 7 nor 3, while the in-place ones
  // further down keep the target's own index and w.
  const GRPPOINT sum = p + GRPPOINT(1, 1, 1, 3);
  EXPECT_EQ(sum.index, 0);
  EXPECT_EQ(sum.x, 2.0f);
  EXPECT_EQ((p - GRPPOINT(1, 1, 1)).z, 2.0f);
  EXPECT_EQ((p * 2.0).y, 4.0f);
  EXPECT_EQ(p.Scale(3.0f).z, 9.0f);
  EXPECT_EQ((p / 2.0f).x, 0.5f);

  p += GRPPOINT(1, 1, 1, 99);
  EXPECT_EQ(p.index, 7);  // index and w unchanged in place
  EXPECT_EQ(p.w, 0.5f);
  EXPECT_EQ(p.x, 2.0f);
  p -= GRPPOINT(2, 2, 2);
  EXPECT_EQ(p.y, 1.0f);
}

TEST(GRPPOINT, LerpOrdersAndResults) {
  const GRPPOINT a(0, 0, 4, 5), b(10, 20, 8, 6);
  const GRPPOINT m = GRPPOINT::Lerp(0.25f, a, b);  // t first
  // Each coordinate is a + t * (b - a): 0 + 0.25 * 10 = 2.5 for x and 4 + 0.25 * 4 = 5 for z. The
  // index is not carried over from either end.
  EXPECT_EQ(m.x, 2.5f);
  EXPECT_EQ(m.y, 5.0f);
  EXPECT_EQ(m.z, 5.0f);
  EXPECT_EQ(m.index, 0);
  const GRPPOINT flat = GRPPOINT::Lerp2D(a, b, 0.25f);  // t last
  EXPECT_EQ(flat.x, 2.5f);
  // The flat form gives z 0 even though the ends have 4 and 8.
  EXPECT_EQ(flat.z, 0.0f);
  EXPECT_EQ(Lerp(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_EQ(LerpArgs(0.25f, 2.0f, 6.0f), 3.0f);
}

TEST(GRPPOINT, LerpKeepsNoStateBetweenThreads) {
  // Two threads interpolate at the same time; each must only ever see its own
  // result.
  auto run = [](float offset, int* failures) {
    const GRPPOINT a(offset, offset, offset), b(offset + 2, offset + 2, offset + 2);
    for (int i = 0; i < 20000; i++) {
      const GRPPOINT m = GRPPOINT::Lerp(0.5f, a, b);
      // The comparison can be exact because halves of these small whole numbers have exact float
      // values. The threads expect 1 and 101, so a result leaking from one to the other would be
      // counted.
      if (m.x != offset + 1 || m.y != offset + 1 || m.z != offset + 1) (*failures)++;
    }
  };
  // Each thread has its own counter, so no lock is needed, and the counters are read only after
  // both joins.
  int failures1 = 0, failures2 = 0;
  std::thread first(run, 0.0f, &failures1);
  std::thread second(run, 100.0f, &failures2);
  first.join();
  second.join();
  EXPECT_EQ(failures1, 0);
  EXPECT_EQ(failures2, 0);
}

// ---------------------------------------------------------------- 2-D helpers

TEST(Geometry2D, OrientationAndSegments) {
  EXPECT_EQ(Orientation2D(GRPPOINT(0, 0, 0), GRPPOINT(1, 1, 0), GRPPOINT(2, 2, 0)), 0);
  EXPECT_EQ(Orientation2D(GRPPOINT(0, 0, 0), GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0)), 1);  // clockwise
  EXPECT_EQ(Orientation2D(GRPPOINT(0, 0, 0), GRPPOINT(1, 1, 0), GRPPOINT(0, 1, 0)), 2);

  // The middle argument is the point being tested. It equals the segment's end here, while the
  // next call puts x at 3, beyond the end at 2.
  EXPECT_TRUE(OnSegment2D(GRPPOINT(0, 0, 0), GRPPOINT(2, 1, 0), GRPPOINT(2, 1, 0)));  // bounds included
  EXPECT_FALSE(OnSegment2D(GRPPOINT(0, 0, 0), GRPPOINT(3, 1, 0), GRPPOINT(2, 1, 0)));

  struct CASE {
    GRPPOINT p1, q1, p2, q2;
    bool cross;
  };
  const std::vector<CASE> cases = {
      {GRPPOINT(0, 0, 0), GRPPOINT(2, 2, 0), GRPPOINT(0, 2, 0), GRPPOINT(2, 0, 0), true},   // an X
      {GRPPOINT(0, 0, 0), GRPPOINT(1, 0, 0), GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0), false},  // parallel
      {GRPPOINT(0, 0, 0), GRPPOINT(2, 0, 0), GRPPOINT(1, 0, 0), GRPPOINT(3, 0, 0), true},   // collinear overlap
      {GRPPOINT(0, 0, 0), GRPPOINT(1, 0, 0), GRPPOINT(2, 0, 0), GRPPOINT(3, 0, 0), false},  // collinear apart
      {GRPPOINT(0, 0, 0), GRPPOINT(2, 0, 0), GRPPOINT(2, 0, 0), GRPPOINT(2, 5, 0), true},   // touching end
  };
  for (const CASE& c : cases) EXPECT_EQ(SegmentsCross2D(c.p1, c.q1, c.p2, c.q2), c.cross);
}

TEST(Geometry2D, SegmentIntersect) {
  GRPPOINT out(42, 43, 44);
  // Parallel: false and the output untouched.
  EXPECT_FALSE(SegmentIntersect2D(GRPPOINT(0, 0, 0), GRPPOINT(1, 0, 0), GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0), out));
  EXPECT_EQ(out.x, 42.0f);
  EXPECT_EQ(out.y, 43.0f);

  EXPECT_TRUE(SegmentIntersect2D(GRPPOINT(0, 0, 0), GRPPOINT(2, 2, 0), GRPPOINT(0, 2, 0), GRPPOINT(2, 0, 0), out));
  EXPECT_NEAR(out.x, 1.0f, kTolerance);
  EXPECT_NEAR(out.y, 1.0f, kTolerance);
  // Only x and y are written, so z still holds the 44 it started with.
  EXPECT_EQ(out.z, 44.0f);

  // The crossing lies past the end of a-b: the point is written, the answer
  // is false. Only a-b is tested: c-d may be far too short.
  EXPECT_FALSE(SegmentIntersect2D(GRPPOINT(0, 0, 0), GRPPOINT(1, 1, 0), GRPPOINT(0, 4, 0), GRPPOINT(4, 0, 0), out));
  // The lines y = x and x + y = 4 meet at (2, 2), beyond the end of a-b at (1, 1).
  EXPECT_NEAR(out.x, 2.0f, kTolerance);
  EXPECT_TRUE(
      SegmentIntersect2D(GRPPOINT(0, 0, 0), GRPPOINT(4, 4, 0), GRPPOINT(0, 4, 0), GRPPOINT(0.5f, 3.5f, 0), out));
}

TEST(Geometry2D, AngleDegrees) {
  struct CASE {
    GRPPOINT to;
    float degrees;
  };
  const std::vector<CASE> cases = {{GRPPOINT(1, 0, 0), 0},
                                   {GRPPOINT(0, 1, 0), 90},
                                   {GRPPOINT(-1, 0, 0), 180},
                                   {GRPPOINT(0, -1, 0), 270},
                                   {GRPPOINT(1, -1, 0), 315}};
  // The tolerance is wider than elsewhere because floats near 315 are about 3e-5 apart.
  for (const CASE& c : cases) EXPECT_NEAR(AngleDegrees2D(GRPPOINT(0, 0, 0), c.to), c.degrees, 1e-4f);
  // The angle is that of the direction from the first point to the second, here (0, -1), wherever
  // the pair lies.
  EXPECT_NEAR(AngleDegrees2D(GRPPOINT(5, 5, 0), GRPPOINT(5, 4, 0)), 270.0f, 1e-4f);
}

// ---------------------------------------------------------------- text

TEST(GRPVECTOR, ToTextWritesSixDecimals) {
  // The w of 7 does not appear in the text.
  EXPECT_EQ(GRPVECTOR(1, 0.5f, -2, 7).ToText().ConvertToStdString(), "1.000000,0.500000,-2.000000");
  GRPSTRING out;
  GRPVECTOR(0, 0, 0).ToText(out);
  EXPECT_EQ(out.ConvertToStdString(), "0.000000,0.000000,0.000000");
}

}  // namespace
