// The ear clipper's paths and its outlines that are not simple.
//
// Paths: the limits choose the search (list, grid, large grid), the walk
// (back, onward) and the instructions (plain x86-64, AVX2), and each can be
// forced. The searches answer one question exactly, so every search, and
// both instruction sets, must give the same triangles on one outline; the
// two walks give different triangles, each covering the outline exactly.
//
// Not simple: outlines that overlap or cross themselves get triangles only
// where they are filled, and a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ExactCover.h"
#include "LogCapture.h"
#include "RandomOutline.h"
#include "geometry/EARRING.h"

namespace {

using PATH = EARRING::PATH;
using SEARCH = EARRING::SEARCH;
using WALK = EARRING::WALK;
using ISA = EARRING::ISA;
using CROSSINGS = EARRING::CROSSINGSEARCH;

struct CLIPPED {
  std::vector<int32_t> corners;  // three positions a triangle
  PATH path;
  bool whole = false;
  bool notSimple = false;
};

// Clips the merged contour 0 through the ring itself, with the path forced.
CLIPPED ClipRing(const GRPSHAPE& merged, PATH forced) {
  const GRPSPLINE* contour = merged.contours[0];
  EARRING ring(contour->points, contour->points.size() - 1, forced);
  CLIPPED out;
  out.path = ring.Path();
  out.whole = ring.Clip(
      [&out](int32_t ear, int32_t previous, int32_t next) { out.corners.insert(out.corners.end(), {ear, previous, next}); },
      [&out](int32_t taken) { out.corners.resize(out.corners.size() - 3 * static_cast<size_t>(taken)); });
  out.notSimple = ring.NotSimple();
  return out;
}

std::vector<CORNERS> Corners(const GRPSHAPE& merged, const CLIPPED& clipped) {
  std::vector<CORNERS> out;
  const auto at = [&merged](int32_t position) {
    const GRPPOINT& p = merged.contours[0]->points[static_cast<size_t>(position)]->point;
    return std::make_pair(p.x, p.y);
  };
  for (size_t k = 0; k + 2 < clipped.corners.size(); k += 3)
    out.push_back({at(clipped.corners[k]), at(clipped.corners[k + 1]), at(clipped.corners[k + 2])});
  return out;
}

// Outlines on both sides of the list's and the walk's limit: a glyph-like
// flower (corners in long runs), random combs (corners alternating), and a
// comb with holes (points shared at the bridges). Outlines past the large
// grid's limit are EarClipGuardTest's.
std::vector<std::vector<XY>> Outlines() {
  std::vector<std::vector<XY>> out;
  for (const int points : {120, 400}) {
    XY flower;
    for (int i = 0; i < points; ++i) {
      const double a = -2 * M_PI * i / points, r = 4096 * (0.75 + 0.2 * std::sin(7 * a));
      flower.emplace_back(static_cast<float>(std::round(r * std::cos(a))), static_cast<float>(std::round(r * std::sin(a))));
    }
    flower.push_back(flower.front());
    out.push_back({flower});
  }
  const struct {
    int points, holes;
  } combs[] = {{150, 0}, {1000, 0}, {2000, 9}};
  for (const auto& c : combs) {
    RANDOMOUTLINE recipe;
    recipe.outerPoints = c.points, recipe.holes = c.holes, recipe.jaggedHoles = true, recipe.seed = 5;
    out.push_back(MakeRandomOutline(recipe));
  }
  return out;
}

}  // namespace

TEST(EarClipPathTest, TheLimitsChooseThePath) {
  const struct {
    int32_t points;
    SEARCH search;
    WALK walk;
  } cases[] = {{3, SEARCH::LIST, WALK::BACK},
               {192, SEARCH::LIST, WALK::BACK},
               {193, SEARCH::GRID, WALK::ONWARD},
               {16383, SEARCH::GRID, WALK::ONWARD},
               {16384, SEARCH::LARGE_GRID, WALK::ONWARD}};
  for (const auto& c : cases) {
    const PATH path = EARRING::ChoosePath(c.points);
    EXPECT_EQ(path.search, c.search) << c.points;
    EXPECT_EQ(path.walk, c.walk) << c.points;
    EXPECT_EQ(path.isa, EARRING::HasAvx2() ? ISA::AVX2 : ISA::SSE2);
  }
  EXPECT_EQ(EARRING::ChoosePath(512).crossings, CROSSINGS::SWEEP);
  EXPECT_EQ(EARRING::ChoosePath(513).crossings, CROSSINGS::GRID);
  PATH forced;
  forced.search = SEARCH::LARGE_GRID, forced.walk = WALK::BACK, forced.isa = ISA::SSE2;
  const PATH kept = EARRING::ChoosePath(50, forced);
  EXPECT_EQ(kept.search, SEARCH::LARGE_GRID);
  EXPECT_EQ(kept.walk, WALK::BACK);
  EXPECT_EQ(kept.isa, ISA::SSE2);

  // The ring counts its points once repeated ones are out: 200 records, 9
  // repeating the one before, leave 191 points, a list.
  RANDOMOUTLINE recipe;
  recipe.outerPoints = 191;
  XY ring = MakeRandomOutline(recipe)[0];
  for (int k = 0; k < 9; ++k) ring.insert(ring.begin() + 10 * k + 1, ring[10 * k]);
  const auto shape = Merged({ring});
  ASSERT_EQ(shape->contours[0]->points.size(), 201u);
  EXPECT_EQ(ClipRing(*shape, PATH()).path.search, SEARCH::LIST);
}

TEST(EarClipPathTest, EachSearchFindsTheSameTriangles) {
  for (const std::vector<XY>& contours : Outlines()) {
    const auto merged = Merged(contours);
    SCOPED_TRACE(merged->contours[0]->points.size());
    for (const WALK walk : {WALK::BACK, WALK::ONWARD}) {
      PATH forced;
      forced.walk = walk, forced.isa = ISA::SSE2;
      forced.search = SEARCH::LIST;
      const CLIPPED list = ClipRing(*merged, forced);
      ASSERT_TRUE(list.whole);
      EXPECT_EQ(list.path.search, SEARCH::LIST);
      for (const SEARCH search : {SEARCH::GRID, SEARCH::LARGE_GRID}) {
        forced.search = search;
        const CLIPPED other = ClipRing(*merged, forced);
        EXPECT_EQ(other.path.search, search);
        EXPECT_EQ(other.corners, list.corners) << static_cast<int>(search) << " walk " << static_cast<int>(walk);
      }
    }
  }
}

// Flowers of 40 to 600 points as they are and with twists (a point swapped
// with the next but one or two): the sweep and the grid find the same
// crossings, so the same triangles. (Long edges across the outline would
// make the grid give up, and the sweep find them.)
TEST(EarClipPathTest, BothCrossingSearchesFindTheSameTriangles) {
  int twisted = 0;
  for (const int points : {40, 64, 65, 120, 400, 600})
    for (const int swap : {0, 2, 3}) {
      XY flower;
      for (int i = 0; i < points; ++i) {
        const double a = -2 * M_PI * i / points, r = 4096 * (0.75 + 0.2 * std::sin(7 * a));
        flower.emplace_back(static_cast<float>(std::round(r * std::cos(a))), static_cast<float>(std::round(r * std::sin(a))));
      }
      if (swap > 0) std::swap(flower[5], flower[5 + static_cast<size_t>(swap)]);
      flower.push_back(flower.front());
      const auto merged = Merged({flower});
      SCOPED_TRACE(std::to_string(points) + " points, swap " + std::to_string(swap));
      PATH forced;
      forced.crossings = CROSSINGS::SWEEP;
      const CLIPPED swept = ClipRing(*merged, forced);
      forced.crossings = CROSSINGS::GRID;
      const CLIPPED gridded = ClipRing(*merged, forced);
      EXPECT_EQ(swept.path.crossings, CROSSINGS::SWEEP);
      EXPECT_EQ(gridded.path.crossings, CROSSINGS::GRID);
      EXPECT_EQ(swept.notSimple, gridded.notSimple);
      if (swap == 0) EXPECT_FALSE(swept.notSimple);
      twisted += swept.notSimple;
      EXPECT_EQ(swept.corners, gridded.corners);
    }
  EXPECT_GE(twisted, 6);
}

TEST(EarClipPathTest, EachWalkCoversTheOutline) {
  for (const std::vector<XY>& contours : Outlines()) {
    const auto merged = Merged(contours);
    SCOPED_TRACE(merged->contours[0]->points.size());
    EXPECT_EQ(CoverFault(contours, ClipAll(*merged)), "") << "the chosen path";
    for (const WALK walk : {WALK::BACK, WALK::ONWARD}) {
      PATH forced;
      forced.walk = walk;
      const CLIPPED clipped = ClipRing(*merged, forced);
      EXPECT_EQ(clipped.path.walk, walk);
      EXPECT_EQ(CoverFault(contours, Corners(*merged, clipped)), "") << "walk " << static_cast<int>(walk);
    }
  }
}

TEST(EarClipPathTest, BothInstructionSetsFindTheSameTriangles) {
  if (!EARRING::HasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
  for (const std::vector<XY>& contours : Outlines()) {
    const auto merged = Merged(contours);
    SCOPED_TRACE(merged->contours[0]->points.size());
    for (const SEARCH search : {SEARCH::LIST, SEARCH::GRID, SEARCH::LARGE_GRID}) {
      PATH forced;
      forced.search = search, forced.isa = ISA::SSE2;
      const CLIPPED plain = ClipRing(*merged, forced);
      forced.isa = ISA::AVX2;
      const CLIPPED wide = ClipRing(*merged, forced);
      EXPECT_EQ(plain.path.isa, ISA::SSE2);
      EXPECT_EQ(wide.path.isa, ISA::AVX2);
      EXPECT_EQ(wide.corners, plain.corners) << static_cast<int>(search);
    }
  }
}

// ---------------------------------------------------------------- not simple

namespace {

struct RESULT {
  std::vector<CORNERS> triangles;
  double area = 0;
  std::vector<std::string> log;
};

// The builder's clip of one clockwise contour (closed here).
RESULT ClipContour(XY points) {
  points.push_back(points.front());
  LogCapture capture;
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, 1));
  GRPSHAPE shape(points);
  std::unique_ptr<GRPMESH> mesh(ear.BuildMesh(&shape));
  RESULT out;
  for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) {
    const GRPFACE* face = mesh->GetFaces().Get(i);
    const auto corner = [face](int k) { return std::make_pair(face->vertices[k]->x, face->vertices[k]->y); };
    out.triangles.push_back({corner(0), corner(1), corner(2)});
    const long double twice = Turn(corner(0), corner(1), corner(2));
    EXPECT_GE(twice, 0) << "a triangle turned back";
    out.area += static_cast<double>(twice) / 2;
  }
  out.log = capture.TextsFrom("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR");
  return out;
}

// Whether every triangle with area lies inside the region (by its centre).
template <class INSIDE>
bool AllInside(const RESULT& result, INSIDE inside) {
  for (const CORNERS& t : result.triangles) {
    if (Turn(t.a, t.b, t.c) == 0) continue;
    if (!inside((t.a.first + t.b.first + t.c.first) / 3, (t.a.second + t.b.second + t.c.second) / 3)) return false;
  }
  return true;
}

}  // namespace

TEST(EarClipNotSimpleTest, ASpikeOfNoWidthAddsNoArea) {
  // The clockwise unit square with a spike out to (2, 2) and back from its
  // corner (1, 1), and the same spike from the middle of a side.
  const XY corner = {{0, 0}, {0, 1}, {1, 1}, {2, 2}, {1, 1}, {1, 0}};
  const XY side = {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 3}, {0.5f, 1}, {1, 1}, {1, 0}};
  for (const XY* points : {&corner, &side}) {
    const RESULT result = ClipContour(*points);
    EXPECT_DOUBLE_EQ(result.area, 1.0);
    EXPECT_TRUE(AllInside(result, [](double x, double y) { return x > 0 && x < 1 && y > 0 && y < 1; }));
  }
}

TEST(EarClipNotSimpleTest, AnOutlineTouchingItselfIsCoveredExactly) {
  // Two squares meeting at (1, 1), run round once: simple but for the
  // shared point, so the fast walk covers it, with no log.
  const RESULT result = ClipContour({{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}});
  EXPECT_DOUBLE_EQ(result.area, 2.0);
  EXPECT_TRUE(result.log.empty());
}

TEST(EarClipNotSimpleTest, AnOutlineOfNoAreaGetsNone) {
  // A line there and back with a spike off it, and a square run round one
  // way then back the other.
  const XY line = {{100, 100}, {100, 100}, {200, 100}, {200, 200}, {200, 100}, {0, 100}};
  const XY folded = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const XY* points : {&line, &folded}) {
    const RESULT result = ClipContour(*points);
    EXPECT_EQ(result.area, 0.0);
  }
}

TEST(EarClipNotSimpleTest, ABowTieIsLoggedAndCoversNothingOutside) {
  // The two lobes meet where the sides cross, at (0.5, 0.5): the left one
  // runs clockwise, the right one the other way.
  const RESULT result = ClipContour({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  EXPECT_TRUE(AllInside(result, [](double x, double y) { return x < 0.5 && y > x && y < 1 - x; }));
  EXPECT_LE(result.area, 0.25);
  ASSERT_EQ(result.log.size(), 1u);
  EXPECT_NE(result.log[0].find("not simple"), std::string::npos);

  // ClipEars says so when points are left without triangles.
  ZVECTOR<GRPPOINT*> polygon;
  for (const auto& [x, y] : XY{{0, 0}, {0, 1}, {1, 0}, {1, 1}}) polygon.Add(new GRPPOINT(x, y, 0));
  ZVECTOR<GRPFACE*> faces;
  LogCapture capture;
  EXPECT_FALSE(GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR().ClipEars(polygon, faces));
  EXPECT_GE(polygon.GetSize(), 3u);
  faces.DeleteContents();
  polygon.DeleteContents();
}

TEST(EarClipNotSimpleTest, ATwistInAnOutlineLosesOnlyItsCorner) {
  // A square of side 100 whose top edge has a small twist: (40, 100) and
  // (44, 100) swapped through (42, 103) and (42, 97), so two edges cross
  // just inside and outside the top. Everything but a few units round the
  // twist is covered, nothing outside the square and its small loop.
  const XY twisted = {{0, 0}, {0, 100}, {40, 100}, {44, 103}, {40, 103}, {44, 100}, {100, 100}, {100, 0}};
  const RESULT result = ClipContour(twisted);
  EXPECT_NEAR(result.area, 10000.0, 20.0);
  EXPECT_LE(result.area, 10000.0 + 12.0);
  EXPECT_TRUE(AllInside(result, [](double x, double y) { return x > 0 && x < 100 && y > 0 && y < 103; }));
  EXPECT_EQ(result.log.size(), 1u);
}

TEST(EarClipNotSimpleTest, ABandOverlappingItselfIsLoggedAndItsOverlapLeftOpen) {
  // A band wound round one and a quarter times, widening as it goes, so
  // that its last quarter lies over its first, crossing it: every corner
  // has an ear free of points (the fast walk alone would fill the overlap
  // twice). Clockwise: the outer side inwards, then the inner side out.
  XY band;
  const int steps = 40;
  const auto at = [](double turn, double radius) {
    const double angle = -2 * 3.14159265358979 * turn;
    return std::make_pair(static_cast<float>(std::round(radius * std::cos(angle) * 16) / 16),
                          static_cast<float>(std::round(radius * std::sin(angle) * 16) / 16));
  };
  for (int k = 0; k <= steps; ++k) band.push_back(at(1.25 * k / steps, 20 + 4.0 * k / steps));
  for (int k = steps; k >= 0; --k) band.push_back(at(1.25 * k / steps, 10 + 4.0 * k / steps));
  const RESULT result = ClipContour(band);
  ASSERT_EQ(result.log.size(), 1u);
  EXPECT_NE(result.log[0].find("not simple"), std::string::npos);
  XY ring = band;
  ring.push_back(ring.front());
  const auto windings = [&ring](double x, double y) {
    int winding = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      const double ax = ring[i].first, ay = ring[i].second, bx = ring[i + 1].first, by = ring[i + 1].second;
      const double side = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      if (ay <= y && by > y && side > 0) ++winding;
      if (ay > y && by <= y && side < 0) --winding;
    }
    return std::abs(winding);
  };
  // Covered once where the band lies once, nowhere where it lies twice.
  EXPECT_TRUE(AllInside(result, [&](double x, double y) { return windings(x, y) == 1; }));
  EXPECT_GT(result.area, 0.7 * 3.14159 * (20 * 20 - 10 * 10));
}

TEST(EarClipNotSimpleTest, AStarWhoseCornersAllTurnOneWayIsLogged) {
  // Five points of a circle, every second one in turn, clockwise: each
  // corner convex, the ring going round twice. Its tips lie inside it once
  // and are filled; the pentagon in the middle, inside it twice, is not.
  XY star;
  for (int k = 0; k < 5; ++k) {
    const double angle = -2 * 3.14159265358979 * 2 * k / 5 + 1.5707963267949;
    star.emplace_back(static_cast<float>(std::round(100 * std::cos(angle))),
                      static_cast<float>(std::round(100 * std::sin(angle))));
  }
  const RESULT result = ClipContour(star);
  ASSERT_EQ(result.log.size(), 1u);
  EXPECT_NE(result.log[0].find("not simple"), std::string::npos);
  // The pentagon's corners lie 38 from the centre, its sides 31.
  EXPECT_TRUE(AllInside(result, [](double x, double y) { return std::hypot(x, y) > 30; }));
}

TEST(EarClipNotSimpleTest, RandomOutlinesCrossingThemselvesGetTrianglesOnlyWhereFilled) {
  // Points at random, on a coarse grid, so that crossings, repeats and
  // points on edges are common; each triangle's centre must lie where the
  // ring winds round clockwise (the fill of a clockwise outline), and so
  // must points a little inside its corners.
  std::mt19937 random(147);
  std::uniform_int_distribution<int> size(4, 40), coordinate(0, 12);
  const auto clockwiseWinding = [](const XY& ring, double x, double y) {
    int winding = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      const double ax = ring[i].first, ay = ring[i].second, bx = ring[i + 1].first, by = ring[i + 1].second;
      const double side = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      if (ay <= y && by > y && side > 0) --winding;
      if (ay > y && by <= y && side < 0) ++winding;
    }
    return winding;
  };
  int covered = 0;
  for (int round = 0; round < 60; ++round) {
    XY points;
    for (int n = size(random); n > 0; --n)
      points.emplace_back(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
    const RESULT result = ClipContour(points);
    XY ring = points;
    ring.push_back(ring.front());
    for (const CORNERS& t : result.triangles) {
      if (Turn(t.a, t.b, t.c) == 0) continue;
      ++covered;
      const double cx = (t.a.first + t.b.first + t.c.first) / 3.0, cy = (t.a.second + t.b.second + t.c.second) / 3.0;
      for (const auto& corner : {t.a, t.b, t.c, std::make_pair(static_cast<float>(cx), static_cast<float>(cy))}) {
        const double x = cx + 0.9 * (corner.first - cx), y = cy + 0.9 * (corner.second - cy);
        EXPECT_GE(clockwiseWinding(ring, x, y), 1) << "round " << round << " at (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(covered, 10);
}
