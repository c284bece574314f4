// GRPAABB, GRPBB and GRPRAY.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GRPBB.h"
#include "GRPSTRING.h"

namespace {

// Slack for results that may round, such as the 0.6 and 0.8 of a normalised (3, 0, 4). Values
// expected to come out exact are compared with EXPECT_EQ instead.
constexpr float kTolerance = 1e-5f;

TEST(GRPAABB, UpdateAndInside) {
  GRPAABB box;
  EXPECT_EQ(box.GetRadius(), 0.0f);
  box.minimum = GRPPOINT(-1, -2, 0);
  box.maximum = GRPPOINT(1, 1, 1);
  // The corners are written straight into public fields, so the sizes and the radius follow only
  // from this call: width 1 - (-1) = 2, height 1 - (-2) = 3, depth 1 - 0 = 1.
  box.Update();
  EXPECT_EQ(box.width, 2.0f);
  EXPECT_EQ(box.height, 3.0f);
  EXPECT_EQ(box.depth, 1.0f);
  // sqrt(5) is the length of minimum, (-1, -2, 0), the longer of the two stored corners; maximum
  // has sqrt(3). It is neither half the diagonal, sqrt(14) / 2, nor the distance of the farthest
  // of the eight corners, (1, -2, 1) at sqrt(6).
  EXPECT_NEAR(box.GetRadius(), std::sqrt(5.0f), kTolerance);

  // Both ends of a range count as inside, so x = maximum.x passes, and so does a point equal to
  // minimum on all three axes.
  EXPECT_TRUE(box.IsInside(1, 0, 0.5f));    // on a face
  EXPECT_TRUE(box.IsInside(-1, -2, 0));     // a corner
  EXPECT_FALSE(box.IsInside(0, 0, 1.01f));  // just outside
  EXPECT_FALSE(box.IsInside(0, -2.5f, 0.5f));
}

TEST(GRPBB, ConstructionAndCopies) {
  const GRPBB standard;
  EXPECT_EQ(standard.minimum.x, -1.0f);
  EXPECT_EQ(standard.minimum.y, -1.0f);
  EXPECT_EQ(standard.minimum.z, 0.0f);
  EXPECT_EQ(standard.maximum.x, 1.0f);
  EXPECT_EQ(standard.maximum.z, 1.0f);
  EXPECT_EQ(standard.advancewidth, 0.0f);
  EXPECT_FALSE(standard.fixed);
  EXPECT_FALSE(standard.emptyglyph);

  // The order is minimum x and y, then maximum x and y; z has no argument and keeps 0 to 1. The
  // eight metrics after that get the distinct values 1 to 8, so two swapped arguments show up.
  GRPBB box(-2, -3, 4, 5, 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(box.minimum.y, -3.0f);
  EXPECT_EQ(box.maximum.x, 4.0f);
  EXPECT_EQ(box.minimum.z, 0.0f);
  EXPECT_EQ(box.maximum.z, 1.0f);
  EXPECT_EQ(box.marginbeforex, 1.0f);
  EXPECT_EQ(box.marginafterx, 2.0f);
  EXPECT_EQ(box.marginbeforey, 3.0f);
  EXPECT_EQ(box.marginaftery, 4.0f);
  EXPECT_EQ(box.leftsidebearing, 5.0f);
  EXPECT_EQ(box.advancewidth, 6.0f);
  EXPECT_EQ(box.ascent, 7.0f);
  EXPECT_EQ(box.descent, 8.0f);

  // Line height, kerning and the flag have no constructor argument, so they are set by hand to see
  // them survive a copy.
  box.lineheight = 9;
  box.kerning = 10;
  box.fixed = true;
  box.Update();
  // Declared first and assigned on its own line, because GRPBB copy = box would run the copy
  // constructor, which is tested separately below.
  GRPBB copy;
  copy = box;  // the widget UI takes boxes over by assignment
  EXPECT_EQ(copy.kerning, 10.0f);
  // Update is not called on the copy, so 4 - (-2) = 6 shows that derived sizes are carried over
  // along with the corners.
  EXPECT_EQ(copy.width, 6.0f);
  EXPECT_TRUE(copy.fixed);
  const GRPBB constructed(box);
  EXPECT_EQ(constructed.lineheight, 9.0f);

  // The factor keeps its sign: ascent 7 becomes -14 and descent 8 becomes -16, with no clamping at
  // zero.
  copy.ScaleTextMetrics(-2);
  EXPECT_EQ(copy.ascent, -14.0f);
  EXPECT_EQ(copy.descent, -16.0f);
  EXPECT_EQ(copy.lineheight, -18.0f);
  EXPECT_EQ(copy.kerning, -20.0f);
  EXPECT_EQ(copy.advancewidth, 6.0f);  // horizontal metrics untouched

  GRPAABB plain;
  plain.minimum = GRPPOINT(-5, -5, -5);
  plain.maximum = GRPPOINT(5, 5, 5);
  plain.Update();
  // Building from a plain box does not take over its corners: minimum.x reads 0 and maximum.y
  // reads 1 instead of -5 and 5, while width keeps 5 - (-5) = 10. Code that needs the plain box's
  // corners has to set them itself.
  const GRPBB fromplain(plain);
  EXPECT_EQ(fromplain.minimum.x, 0.0f);
  EXPECT_EQ(fromplain.maximum.y, 1.0f);
  EXPECT_EQ(fromplain.width, 10.0f);  // the rest is a copy
  EXPECT_EQ(fromplain.radius, plain.radius);
}

TEST(GRPRAY, Construction) {
  const GRPRAY ray;
  EXPECT_EQ(ray.origin.x, 0.0f);
  EXPECT_EQ(ray.direction.y, -1.0f);
  EXPECT_EQ(ray.end.y, -1.0f);
  // isinf accepts both signs, so the second condition rules out negative infinity.
  EXPECT_TRUE(std::isinf(ray.length) && ray.length > 0);

  const GRPRAY fromfloats(1, 2, 3, 0, 0, 10);
  EXPECT_EQ(fromfloats.direction.z, 1.0f);  // normalised
  EXPECT_EQ(fromfloats.origin.y, 2.0f);
  // The end point is not worked out from origin and direction here: 2 + 0 would give y = 2, but it
  // stays 0.
  EXPECT_EQ(fromfloats.end.y, 0.0f);
  // (3, 0, 4) has length 5, which gives 3 / 5 = 0.6 and 4 / 5 = 0.8.
  const GRPRAY fromvectors(GRPVECTOR(1, 2, 3), GRPVECTOR(3, 0, 4));
  EXPECT_NEAR(fromvectors.direction.x, 0.6f, kTolerance);
  EXPECT_NEAR(fromvectors.direction.z, 0.8f, kTolerance);

  EXPECT_TRUE(std::isinf(GRPRAY::Infinity()));
  double a = 1, b = 2;
  GRPRAY::SwapDoubles(a, b);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(b, 1.0);
}

TEST(GRPRAY, PlaneTestIsOneSided) {
  GRPRAY down(0, 5, 0, 0, -1, 0);
  // 9 lies on none of the expected hit points, so it shows whether a call wrote its outputs.
  float x = 9, y = 9, z = 9;
  // A normal running along the ray is hit ...
  EXPECT_TRUE(down.IntersectPlane(0, -1, 0, 0, x, y, z));
  EXPECT_NEAR(x, 0, kTolerance);
  EXPECT_NEAR(y, 0, kTolerance);
  EXPECT_NEAR(z, 0, kTolerance);
  // ... the same plane facing the ray is not, nor is a plane along the ray.
  x = y = z = 9;
  // The dot product of normal and direction decides: it is 1 for the hit above, -1 for the facing
  // normal here and 0 for the plane along the ray. A miss leaves the outputs as they were.
  EXPECT_FALSE(down.IntersectPlane(0, 1, 0, 0, x, y, z));
  EXPECT_FALSE(down.IntersectPlane(1, 0, 0, 0, x, y, z));
  EXPECT_EQ(x, 9.0f);

  // dot(n, p) = d with n = (0, -1, 0) and d = -2 is the plane y = 2.
  EXPECT_TRUE(down.IntersectPlane(0, -1, 0, -2, x, y, z));
  // Along the ray t = (d - dot(n, origin)) / dot(n, direction) = (-2 + 5) / 1 = 3, and 5 - 3 = 2.
  EXPECT_NEAR(y, 2, kTolerance);

  // An oblique ray meets the ground where the line does.
  const GRPRAY oblique(GRPVECTOR(0, 4, 0), GRPVECTOR(1, -1, 0));
  EXPECT_TRUE(oblique.IntersectPlane(0, -1, 0, 0, x, y, z));
  EXPECT_NEAR(x, 4, kTolerance);
  EXPECT_NEAR(y, 0, kTolerance);
}

TEST(GRPRAY, SlabTest) {
  // The constructors used here take no length, so it has a column of its own and is written into
  // the ray later. The point x, y, z is read only for hits; the zeros of the misses are fillers.
  struct CASE {
    const char* name;
    GRPRAY ray;
    float length;
    bool hit;
    float x, y, z;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  // Every case uses the box x 2..4, y -1..1, z -1..1.
  const std::vector<CASE> cases = {
      {"in front", GRPRAY(0, 0, 0, 1, 0, 0), infinity, true, 2, 0, 0},
      {"from inside: the origin itself", GRPRAY(3, 0.5f, 0, 1, 0, 0), infinity, true, 3, 0.5f, 0},
      {"behind", GRPRAY(0, 0, 0, -1, 0, 0), infinity, false, 0, 0, 0},
      {"parallel outside the slab", GRPRAY(0, 2, 0, 1, 0, 0), infinity, false, 0, 0, 0},
      {"parallel inside the slab", GRPRAY(0, 0.5f, 0.5f, 1, 0, 0), infinity, true, 2, 0.5f, 0.5f},
      {"too short", GRPRAY(0, 0, 0, 1, 0, 0), 1.5f, false, 0, 0, 0},
      {"just long enough", GRPRAY(0, 0, 0, 1, 0, 0), 2.0f, true, 2, 0, 0},
      {"negative length is unlimited", GRPRAY(-1000, 0, 0, 1, 0, 0), -1.0f, true, 2, 0, 0},
      {"diagonal into a face", GRPRAY(0, -2, 0, 1, 1, 0), infinity, true, 2, 0, 0},
      {"diagonal past", GRPRAY(0, 0, 0, 1, 1, 0), infinity, false, 0, 0, 0},
  };
  // "diagonal into a face" shows the rule: measured by the distance covered in x, the ray is
  // within the x slab from 2 to 4 and within the y slab from 1 to 3. These overlap from 2 to 3, so
  // it enters at (2, 0, 0). "diagonal past" has 2 to 4 against -1 to 1, no overlap, and misses.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    GRPRAY ray = c.ray;
    // The limit is inclusive: the near face is 2 away, so 1.5 misses and 2.0 hits.
    ray.length = c.length;
    GRPVECTOR hit(-9, -9, -9);
    // Min/max pairs per axis.
    EXPECT_EQ(ray.IntersectBox(2, 4, -1, 1, -1, 1, hit), c.hit);
    if (c.hit) {
      EXPECT_NEAR(hit.x, c.x, kTolerance);
      EXPECT_NEAR(hit.y, c.y, kTolerance);
      EXPECT_NEAR(hit.z, c.z, kTolerance);
    }
  }

  // The double form, with a box at distance 5.
  GRPRAY ray(0, 0, 0, 0, 0, 1);
  const double minimum[3] = {-1, -1, 5}, maximum[3] = {1, 1, 6};
  const double origin[3] = {0, 0, 0}, direction[3] = {0, 0, 1};
  double hit[3] = {0, 0, 0};
  EXPECT_TRUE(ray.IntersectSlabs(minimum, maximum, origin, direction, hit));
  EXPECT_EQ(hit[2], 5.0);
  // The near face is 5 away, so shortening the ray to 2 turns the same call into a miss; the
  // double form obeys the ray's length as well.
  ray.length = 2;
  EXPECT_FALSE(ray.IntersectSlabs(minimum, maximum, origin, direction, hit));
}

TEST(GRPRAY, PrintJoinsThreeVectors) {
  GRPRAY ray(1, 2, 3, 0, 0, -1);
  // The literals join into one text, since Print puts no separator between the three parts. The
  // end is all zeros because the constructor leaves it so.
  EXPECT_EQ(ray.Print().ConvertToStdString(),
            "Ray Origin: 1.000000,2.000000,3.000000"
            "Ray Direction: 0.000000,0.000000,-1.000000"
            "Ray End: 0.000000,0.000000,0.000000");
}

}  // namespace
