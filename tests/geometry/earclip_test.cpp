// The builder's mesh algorithms: ear clipping (winding, candidates, blocked
// ears, repeated points), extrusion (rings, faces, normals, slices), the box
// projection and the 2-D helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMAPPINGPROJECTION.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "ExactCover.h"
#include "RandomOutline.h"

namespace {

struct Triangle {
  int a, b, c;
  bool operator==(const Triangle& o) const { return a == o.a && b == o.b && c == o.c; }
};

// A one-contour shape of line points.
std::unique_ptr<GRPSHAPE> Outline(const XY& points) { return std::make_unique<GRPSHAPE>(points); }

// The clockwise (y up) unit square, closed by repeating its first point.
const XY kClockwiseSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

std::vector<Triangle> Triangles(GRPMESH* mesh) {
  std::vector<Triangle> out;
  for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) {
    const GRPFACE* face = mesh->GetFaces().Get(i);
    out.push_back({face->indices[0], face->indices[1], face->indices[2]});
  }
  return out;
}

std::unique_ptr<GRPMESH> Clip(const XY& points, float normalZ, float zOffset = 0.0f) {
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, normalZ));
  ear.SetZOffset(zOffset);
  auto shape = Outline(points);
  return std::unique_ptr<GRPMESH>(ear.BuildMesh(shape.get()));
}

float SignedArea(const GRPFACE* face) {
  const GRPPOINT *a = face->vertices[0], *b = face->vertices[1], *c = face->vertices[2];
  return 0.5f * ((b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y));
}

}  // namespace

// ---------------------------------------------------------------- ear clipping

TEST(EarClipTest, ClockwiseSquareGivesTwoTrianglesWoundByTheFaceNormal) {
  for (const float normalZ : {1.0f, 0.0f}) {
    SCOPED_TRACE(normalZ);
    auto mesh = Clip(kClockwiseSquare, normalZ, 0.25f);
    ASSERT_TRUE(mesh);
    const bool front = normalZ > 0;
    const std::vector<Triangle> expected =
        front ? std::vector<Triangle>{{0, 3, 1}, {1, 3, 2}} : std::vector<Triangle>{{0, 1, 3}, {1, 2, 3}};
    EXPECT_EQ(Triangles(mesh.get()), expected);
    for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) {
      const GRPFACE* face = mesh->GetFaces().Get(i);
      EXPECT_EQ(face->normal.z, 1.0f);  // the face normal is +z both ways
      EXPECT_GT(SignedArea(face) * (front ? 1 : -1), 0.0f);
      for (int corner = 0; corner < 3; ++corner) {
        ASSERT_NE(face->normals[corner], nullptr);
        EXPECT_EQ(face->normals[corner]->z, front ? 1.0f : -1.0f);
        EXPECT_EQ(face->vertices[corner]->z, 0.25f);
        EXPECT_EQ(face->texturecoordinates[corner], nullptr);
      }
    }
  }
}

TEST(EarClipTest, TheEarliestOfEqualExtremesIsTheFirstCandidate) {
  // The same clockwise square started at each corner: the first ear is the
  // first record of smallest x (record 0 or 3), never a later equal one, and
  // so is the last triangle's ear among the three records left.
  const struct {
    XY points;
    Triangle first;
    int lastEar;
  } cases[] = {
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 3, 1}, 1},
      {{{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}, {0, 3, 1}, 3},
      {{{1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}}, {2, 1, 3}, 3},
      {{{1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}, {1, 0, 2}, 2},
  };
  for (const auto& c : cases) {
    auto mesh = Clip(c.points, 1.0f);
    ASSERT_EQ(mesh->GetFaces().GetSize(), 2u);
    EXPECT_EQ(Triangles(mesh.get())[0], c.first);
    EXPECT_EQ(Triangles(mesh.get())[1].a, c.lastEar);
  }
}

TEST(EarClipTest, APointOnTheEarsEdgeBlocksItAndTheNextCandidateIsTaken) {
  // Record 3 (1, 1) lies on the edge from (0, 2) to (2, 0) of the triangle
  // at record 0, the first candidate; the point of largest x is clipped
  // instead.
  auto mesh = Clip({{0, 0}, {0, 2}, {2, 2}, {1, 1}, {2, 0}, {0, 0}}, 1.0f);
  const std::vector<Triangle> triangles = Triangles(mesh.get());
  ASSERT_EQ(triangles.size(), 3u);
  EXPECT_EQ(triangles[0], (Triangle{2, 1, 3}));
  float area = 0;
  for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) area += SignedArea(mesh->GetFaces().Get(i));
  EXPECT_FLOAT_EQ(area, 3.0f);
}

TEST(EarClipTest, AVertexRepeatingANeighbourGoesWithoutATriangle) {
  auto spike = Clip({{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1.0f);
  ASSERT_EQ(spike->GetFaces().GetSize(), 2u);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(SignedArea(spike->GetFaces().Get(i)), 0.5f);
}

TEST(EarClipTest, PointsNotFiniteOrRepeatingTheOneBeforeAreTakenOut) {
  // The clockwise unit square with a point to take out, anywhere in the
  // ring (the last record only closes it).
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const XY squares[] = {
      {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 0}},              // the last point repeats the first
      {{0, 0}, {0, 1}, {nan, 1}, {1, 1}, {1, 0}, {0, 0}},            // not a number
      {{0, 0}, {0, 1}, {1, 1}, {inf, 0}, {1, 0}, {0, 0}},            // infinite
      {{0, 1}, {0, 1}, {nan, nan}, {1, 1}, {1, 0}, {0, 0}, {0, 1}},  // both, at the start
  };
  for (const XY& square : squares) {
    auto mesh = Clip(square, 1.0f);
    ASSERT_EQ(mesh->GetFaces().GetSize(), 2u);
    for (uint32_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(SignedArea(mesh->GetFaces().Get(i)), 0.5f);
  }
}

TEST(EarClipTest, ShortContoursAndCounterClockwiseOnesGiveNoCoverage) {
  EXPECT_EQ(Clip({{0, 0}, {1, 1}}, 1.0f)->GetFaces().GetSize(), 0u);
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  GRPSHAPE empty;
  std::unique_ptr<GRPMESH> none(ear.BuildMesh(&empty));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetFaces().GetSize(), 0u);

  // Counter-clockwise: convex corners fail the turn test, so nothing useful
  // comes out (the clipper is meant for clockwise contours).
  auto reversed = Clip({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1.0f);
  float area = 0;
  for (uint32_t i = 0; i < reversed->GetFaces().GetSize(); ++i) area += SignedArea(reversed->GetFaces().Get(i));
  EXPECT_LT(area, 0.5f);
}

TEST(EarClipTest, ALargeContourIsClippedWithoutDeepRecursion) {
  // A clockwise circle: the loop gives n − 2 triangles, as one recursion
  // level per clipped vertex would, without the stack depth.
  XY circle;
  const int n = 1000;
  for (int i = 0; i < n; ++i) {
    const double a = -2.0 * M_PI * i / n;
    circle.emplace_back(static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a)));
  }
  circle.push_back(circle.front());
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, 1));
  GRPSHAPE shape(circle);
  ZVECTOR<GRPPOINT*> polygon;
  for (int i = 0; i < n; ++i) polygon.Add(new GRPPOINT(circle[i].first, circle[i].second, 0, i));
  ZVECTOR<GRPFACE*> faces;
  // Convex: the first candidate is always an ear, so this stays fast.
  EXPECT_TRUE(ear.ClipEars(polygon, faces));
  EXPECT_EQ(faces.GetSize(), static_cast<uint32_t>(n - 2));
  faces.DeleteContents();
  polygon.DeleteContents();
}

TEST(EarClipTest, PointInTrianglePredicate) {
  const GRPPOINT a(0, 0, 0), b(0, 2, 0), d(2, 0, 0);
  const struct {
    GRPPOINT p;
    bool inside;
  } cases[] = {
      {GRPPOINT(0.5f, 0.5f, 0), true},   // inside
      {GRPPOINT(1, 1, 0), true},         // on edge b–d
      {GRPPOINT(0, 1, 0), true},         // on edge a–b
      {GRPPOINT(0, 0, 0), false},        // a corner
      {GRPPOINT(2, 0, 0), false},        // another corner
      {GRPPOINT(1.5f, 1.5f, 0), false},  // outside
      {GRPPOINT(-0.5f, 0.5f, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(GRPOBJECTBUILDER::EarPointInTriangle(c.p, a, b, d), c.inside) << c.p.x;
  // A degenerate triangle contains nothing.
  EXPECT_FALSE(GRPOBJECTBUILDER::EarPointInTriangle(GRPPOINT(0.5f, 0.5f, 0), a, a, d));
}

TEST(EarClipTest, TwoDimensionalHelpers) {
  const GRPPOINT origin(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
  EXPECT_FLOAT_EQ(Dot2D(x, origin, y), 0.0f);
  EXPECT_FLOAT_EQ(Dot2D(x, origin, x), 1.0f);
  EXPECT_FLOAT_EQ(Cross2D(x, origin, y), 1.0f);
  EXPECT_FLOAT_EQ(Cross2D(y, origin, x), -1.0f);
  EXPECT_NEAR(Angle2D(origin, y), 90.0f, 1e-4);
  EXPECT_NEAR(Angle2D(origin, GRPPOINT(0, -1, 0)), 270.0f, 1e-4);
  EXPECT_FLOAT_EQ(Angle2D(origin, x), 0.0f);
}

// ---------------------------------------------------------------- extrusion

TEST(ExtrudeTest, SquareOfDepthTwoGivesFourQuadsBetweenTwoRings) {
  GRPOBJECTBUILDERALGORITHMEXTRUDE extrude;
  EXPECT_TRUE(extrude.GetSideNormals());
  extrude.SetDepth(2.0f);
  auto shape = Outline(kClockwiseSquare);
  std::unique_ptr<GRPMESH> mesh(extrude.BuildMesh(shape.get()));
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->GetFaces().GetSize(), 8u);
  for (int k = 0; k < 4; ++k) {
    const GRPFACE* first = mesh->GetFaces().Get(2 * k);
    const GRPFACE* second = mesh->GetFaces().Get(2 * k + 1);
    EXPECT_EQ((Triangle{first->indices[0], first->indices[1], first->indices[2]}), (Triangle{k, k + 1, 5 + k}));
    EXPECT_EQ((Triangle{second->indices[0], second->indices[1], second->indices[2]}), (Triangle{k + 1, 6 + k, 5 + k}));
    EXPECT_EQ(first->vertices[0]->z, 0.0f);
    EXPECT_EQ(first->vertices[2]->z, 2.0f);
    EXPECT_EQ(second->vertices[1]->z, 2.0f);
    // The second face shares the first's computed normal.
    EXPECT_EQ(second->normal.x, first->normal.x);
    EXPECT_EQ(second->normal.y, first->normal.y);
    EXPECT_NEAR(std::hypot(first->normal.x, first->normal.y), 1.0f, 1e-6);
    EXPECT_EQ(first->normal.z, 0.0f);
    ASSERT_NE(first->texturecoordinates[1], nullptr);
    EXPECT_EQ(first->texturecoordinates[2], nullptr);
  }
  // Edge 0 runs up the left side: its face normal (A1 − A0) × (B0 − A0)
  // points +x, its side normal (−dy, dx) −x; corner 1 takes the next edge's.
  const GRPFACE* left = mesh->GetFaces().Get(0);
  EXPECT_FLOAT_EQ(left->normal.x, 1.0f);
  EXPECT_FLOAT_EQ(left->normals[0]->x, -1.0f);
  EXPECT_FLOAT_EQ(left->normals[1]->y, 1.0f);
  // The last edge's following edge wraps to record 1.
  const GRPFACE* last = mesh->GetFaces().Get(6);
  EXPECT_FLOAT_EQ(last->normals[1]->x, -1.0f);

  extrude.SetInvertSideNormals(true);
  std::unique_ptr<GRPMESH> inverted(extrude.BuildMesh(shape.get()));
  EXPECT_FLOAT_EQ(inverted->GetFaces().Get(0)->normals[0]->x, 1.0f);

  extrude.SetSideNormals(false);
  std::unique_ptr<GRPMESH> flat(extrude.BuildMesh(shape.get()));
  EXPECT_FLOAT_EQ(flat->GetFaces().Get(0)->normals[2]->x, 1.0f);  // the face normal
}

TEST(ExtrudeTest, EachSliceRunsBetweenItsOwnRings) {
  GRPOBJECTBUILDERALGORITHMEXTRUDE extrude;
  extrude.SetDepth(2.0f);
  extrude.SetSegments(2);
  auto shape = Outline(kClockwiseSquare);
  std::unique_ptr<GRPMESH> mesh(extrude.BuildMesh(shape.get()));
  ASSERT_EQ(mesh->GetFaces().GetSize(), 16u);
  const GRPFACE* slice1 = mesh->GetFaces().Get(8);
  EXPECT_EQ((Triangle{slice1->indices[0], slice1->indices[1], slice1->indices[2]}), (Triangle{5, 6, 10}));
  EXPECT_EQ(slice1->vertices[0]->z, 1.0f);
  EXPECT_EQ(slice1->vertices[2]->z, 2.0f);
  EXPECT_EQ(mesh->GetFaces().Get(0)->vertices[2]->z, 1.0f);

  auto point = Outline({{1, 1}});
  std::unique_ptr<GRPMESH> none(extrude.BuildMesh(point.get()));
  EXPECT_EQ(none->GetFaces().GetSize(), 0u);
}

// ---------------------------------------------------------------- projection

TEST(ProjectionTest, TheLargestNormalComponentPicksThePlane) {
  GRPELEMENT element;
  element.SetMesh(new GRPMESH);
  // Box: x 0..2, y 0..4, z 0..1. Texture coordinates start at 9 to show
  // that every vertex is written.
  const float positions[] = {0, 0, 0, 2, 4, 1, 1, 2, 0.5f, 2, 0, 1, 1, 1, 1};
  const float normals[] = {0, 0, 1, 1, 0, 0, 0, -1, 0, 0.7f, 0.7f, 0, 0, 0, 0};
  const float texcoords[] = {9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0, 9, 9, 0};
  ASSERT_TRUE(element.GetMesh()->LoadModel(5, positions, normals, texcoords));

  GRPMAPPINGPROJECTIONCUBIC projection;
  EXPECT_TRUE(projection.Project(&element));
  const float expected[5][2] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
  const GRPMESH::VERTEX* vertices = element.GetMesh()->GetVertices();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(vertices[i].texCoord[0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(vertices[i].texCoord[1], expected[i][1]) << i;
  }

  GRPMAPPINGPROJECTION base;
  EXPECT_FALSE(base.Project(&element));
  EXPECT_EQ(base.axis.z, 1.0f);
  EXPECT_FALSE(projection.Project(nullptr));
}

TEST(ProjectionTest, AnAxisWithoutExtentGivesZero) {
  GRPELEMENT element;
  element.SetMesh(new GRPMESH);
  // Flat in z, yet facing x: u would be 0 / 0.
  const float positions[] = {0, 0, 0, 1, 2, 0};
  const float normals[] = {1, 0, 0, 1, 0, 0};
  const float texcoords[] = {9, 9, 0, 9, 9, 0};
  ASSERT_TRUE(element.GetMesh()->LoadModel(2, positions, normals, texcoords));
  GRPMAPPINGPROJECTIONCUBIC().Project(&element);
  const GRPMESH::VERTEX* vertices = element.GetMesh()->GetVertices();
  EXPECT_EQ(vertices[1].texCoord[0], 0.0f);
  EXPECT_EQ(vertices[1].texCoord[1], 1.0f);
}

// ---------------------------------------------------------------- against the plain algorithm

namespace {

// A clockwise star of n points on a coarse grid (radius up to `size`), so
// that repeated, collinear and on-edge points are common.
XY RandomStar(std::mt19937& random, int n, float size = 16) {
  std::uniform_real_distribution<float> radius(0.2f, 1.0f), turn(0.0f, 1.0f);
  std::vector<float> angles;
  for (int i = 0; i < n; ++i) angles.push_back(turn(random) * 6.2831853f);
  std::sort(angles.begin(), angles.end(), std::greater<float>());
  XY points;
  for (float a : angles) {
    const float r = radius(random) * size;
    points.emplace_back(std::round(r * std::cos(a)), std::round(r * std::sin(a)));
  }
  points.push_back(points.front());
  return points;
}

}  // namespace

// Whether the closed contour touches itself only where it repeats a point:
// no edges crossing, no point on another edge, and no loop between two
// copies of a point running the other way round (a figure eight).
bool Simple(const XY& points) {
  const size_t n = points.size() - 1;
  auto twiceArea = [&points](size_t from, size_t to) {
    long double area = 0;
    for (size_t i = from; i < to; ++i) area += Turn({0, 0}, points[i], points[i + 1]);
    return area + Turn({0, 0}, points[to], points[from]);
  };
  const long double whole = twiceArea(0, n - 1);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (points[i] == points[j] && twiceArea(i, j) * whole < 0) return false;
  auto on = [](const std::pair<float, float>& a, const std::pair<float, float>& b, const std::pair<float, float>& p) {
    return Turn(a, b, p) == 0 && std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const auto &a = points[i], &b = points[i + 1], &p = points[j];
      if (p != a && p != b && on(a, b, p)) return false;
      if (j <= i) continue;
      const auto& q = points[j + 1];
      if (p == a || p == b || q == a || q == b) continue;
      const long double o1 = Turn(a, b, p), o2 = Turn(a, b, q), o3 = Turn(p, q, a), o4 = Turn(p, q, b);
      if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0))) return false;
    }
  return true;
}

TEST(EarClipTest, RandomStarsAreCoveredExactly) {
  // Repeated, collinear and touching points are common on the coarse grid.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> size(4, 60);
  int clipped = 0;
  for (int round = 0; round < 600; ++round) {
    const XY points = RandomStar(random, size(random));
    if (!Simple(points)) continue;
    ++clipped;
    EXPECT_EQ(CoverFault({points}, ClipAll(*Merged({points}))), "") << "round " << round;
  }
  EXPECT_GT(clipped, 200);
}

TEST(EarClipTest, OneTriangleAgainstManyPointsAnswersAsThePredicate) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grid(-4, 4);
  std::uniform_real_distribution<float> wide(-5.0f, 5.0f), tiny(-1e-3f, 1e-3f);
  auto gridPoint = [&] { return GRPPOINT(static_cast<float>(grid(random)), static_cast<float>(grid(random)), 0); };
  for (int t = 0; t < 8000; ++t) {
    GRPPOINT a = gridPoint(), b = gridPoint(), d = gridPoint();
    if (t % 4 == 1) d = GRPPOINT(a.x + tiny(random), a.y + wide(random), 0);  // thin or vertical
    if (t % 4 == 2) b = GRPPOINT(wide(random), wide(random), 0);
    if (t % 8 == 3) d.z = 1;  // not flat in z
    if (t % 8 == 5) {
      // A flat ear of a finely sampled curve: an angle of 170-179.9° at a.
      const float turn = 0.002f + 0.17f * std::fabs(tiny(random)) * 1000, length = 1 + std::fabs(wide(random));
      const float heading = wide(random);
      a = GRPPOINT(wide(random), wide(random), 0);
      b = GRPPOINT(a.x + length * std::cos(heading), a.y + length * std::sin(heading), 0);
      d = GRPPOINT(a.x - length * std::cos(heading + turn), a.y - length * std::sin(heading + turn), 0);
    }
    const GRPOBJECTBUILDER::EARTRIANGLE triangle(a, b, d);
    for (int k = 0; k < 60; ++k) {
      GRPPOINT p = k % 3 == 0 ? gridPoint() : GRPPOINT(wide(random), wide(random), k % 7 == 0 ? 2.0f : 0.0f);
      if (k % 5 == 0) p = GRPPOINT(GRPPOINT::Lerp(0.5f, a, b).x, GRPPOINT::Lerp(0.5f, a, b).y, 0);
      if (k % 5 == 1) {  // just around a corner or along an edge's line
        const GRPPOINT& corner = k % 3 == 0 ? a : k % 3 == 1 ? b : d;
        p = GRPPOINT(corner.x + tiny(random) * 100, corner.y + tiny(random) * 100, 0);
      }
      if (k % 5 == 2) p = GRPPOINT::Lerp(1.0f + std::fabs(tiny(random)) * 200, a, d);
      ASSERT_EQ(triangle.Contains(p), GRPOBJECTBUILDER::EarPointInTriangle(p, a, b, d))
          << t << " " << k << " (" << p.x << "," << p.y << ")";
    }
  }
}

// ---------------------------------------------------------------- straight into the arrays

namespace {

// A clockwise star with a square hole around its centre, merged into one
// contour: the bridge repeats two points, which must stay watched.
XY StarWithHole(std::mt19937& random, int n) {
  XY star = RandomStar(random, n);
  for (auto& [x, y] : star) x *= 4, y *= 4;  // room for the hole
  const XY hole = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}};
  auto merged = Merged({star, hole});
  XY points;
  for (const GRPSPLINE::POINT* record : merged->contours[0]->points) points.emplace_back(record->point.x, record->point.y);
  return points;
}

XY Comb(int points, int holes) {
  RANDOMOUTLINE recipe;
  recipe.outerPoints = points, recipe.holes = holes, recipe.jaggedHoles = true, recipe.seed = 3;
  auto merged = Merged(MakeRandomOutline(recipe));
  XY out;
  for (const GRPSPLINE::POINT* record : merged->contours[0]->points) out.emplace_back(record->point.x, record->point.y);
  return out;
}

}  // namespace

// BuildElement takes the clipper's triangles straight into vertex arrays;
// they must be byte for byte what SetFaceBuffers makes of BuildMesh's faces,
// on both sides of the size where the watched points move from a list to a
// grid, with shared points, either winding and a z offset, and when nothing
// or only part is clipped.
TEST(EarClipTest, BuildElementMakesTheArraysOfTheFaces) {
  std::mt19937 random(129);
  const struct {
    const char* name;
    XY points;
    float normalZ, zOffset;
  } cases[] = {
      {"square, front", kClockwiseSquare, 1, 0},
      {"square, back, raised", kClockwiseSquare, 0, 2.5f},
      {"two records", {{0, 0}, {1, 1}}, 1, 0},
      {"counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1, 0},
      {"repeated points", {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}}, 1, 0},
      {"star of 40 with a hole", StarWithHole(random, 40), 1, 0},
      {"star of 180 with a hole", StarWithHole(random, 180), -1, 1},
      {"star of 300", RandomStar(random, 300), 1, 0},
      {"comb of 2,000 with 16 holes", Comb(2000, 16), 1, -3},
  };
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
    ear.SetFaceNormal(GRPVECTOR(0, 0, c.normalZ));
    ear.SetZOffset(c.zOffset);
    auto shape = Outline(c.points);
    std::unique_ptr<GRPMESH> faces(ear.BuildMesh(shape.get()));
    ASSERT_NE(faces, nullptr);
    faces->SetFaceBuffers();
    std::unique_ptr<GRPMESH> arrays(ear.BuildArrays(shape.get()));
    ASSERT_NE(arrays, nullptr);
    EXPECT_EQ(arrays->GetFaces().GetSize(), 0u);
    std::unique_ptr<GRPELEMENT> element(builder->BuildElement(shape.get(), &ear));
    ASSERT_NE(element, nullptr);
    for (GRPMESH* made : {arrays.get(), element->GetMesh()}) {
      ASSERT_EQ(made->GetVertexCount(), faces->GetVertexCount());
      ASSERT_EQ(made->GetIndexCount(), faces->GetIndexCount());
      if (faces->GetVertexCount() == 0) {
        EXPECT_EQ(made->GetVertices(), nullptr);
        continue;
      }
      EXPECT_EQ(std::memcmp(made->GetVertices(), faces->GetVertices(),
                            sizeof(GRPMESH::VERTEX) * static_cast<size_t>(faces->GetVertexCount())),
                0);
      EXPECT_EQ(std::memcmp(made->GetIndices(), faces->GetIndices(),
                            sizeof(uint32_t) * static_cast<size_t>(faces->GetIndexCount())),
                0);
    }
  }
}

// Outlines just below and above the size where the clipper stops listing
// its watched points and grids them, with holes bridged in (points shared).
TEST(EarClipTest, OutlinesAroundTheListLimitAreCoveredExactly) {
  std::mt19937 random(192);
  std::uniform_int_distribution<int> size(150, 240);
  int clipped = 0;
  for (int round = 0; round < 200; ++round) {
    const XY star = RandomStar(random, size(random), 1024);
    if (!Simple(star)) continue;
    ++clipped;
    EXPECT_EQ(CoverFault({star}, ClipAll(*Merged({star}))), "") << "round " << round;
    XY scaled = star;
    for (auto& [x, y] : scaled) x *= 4, y *= 4;
    const std::vector<XY> withHole = {scaled, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}}};
    EXPECT_EQ(CoverFault(withHole, ClipAll(*Merged(withHole))), "") << "round " << round << " with a hole";
  }
  EXPECT_GT(clipped, 150);
}

// Outlines large enough for the grid, whose points are tested four at a
// time against an ear's box and, in float, its sides: on coarse integer
// grids (points repeated, collinear, on an ear's edge), on fine ones (long
// thin ears), away from the origin, and bridged to holes (points shared);
// and combs large enough to search their steep ears column by column.
namespace {

// A clockwise star of n points at even angles, radius 0.5 to 1 times
// `size`, rounded to whole numbers.
XY EvenStar(std::mt19937& random, int n, float size) {
  std::uniform_real_distribution<float> radius(0.5f, 1.0f);
  XY points;
  for (int i = 0; i < n; ++i) {
    const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(n), r = radius(random) * size;
    points.emplace_back(std::round(r * std::cos(a)), std::round(r * std::sin(a)));
  }
  points.push_back(points.front());
  return points;
}

}  // namespace

TEST(EarClipTest, GriddedOutlinesAreCoveredExactly) {
  const struct {
    const char* name;
    int points, rounds;
    float size, offsetX, offsetY;
  } cases[] = {
      {"coarse 300", 300, 12, 100, 0, 0},
      {"coarse 1,200", 1200, 4, 320, 0, 0},
      {"fine 800", 800, 6, 1024, 0, 0},
      {"fine 2,000", 2000, 1, 1024, 0, 0},
      {"offset 600", 600, 6, 256, 1536, -1024},
  };
  std::mt19937 random(2026);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int clipped = 0;
    for (int round = 0; round < c.rounds; ++round) {
      XY star = EvenStar(random, c.points, c.size);
      if (!Simple(star)) continue;
      ++clipped;
      for (auto& [x, y] : star) x += c.offsetX, y += c.offsetY;
      EXPECT_EQ(CoverFault({star}, ClipAll(*Merged({star}))), "") << "round " << round;
      XY scaled = star;
      for (auto& [x, y] : scaled) x = (x - c.offsetX) * 4 + c.offsetX, y = (y - c.offsetY) * 4 + c.offsetY;
      const float hx = c.offsetX, hy = c.offsetY;
      const std::vector<XY> withHole = {scaled, {{hx - 2, hy - 2}, {hx + 2, hy - 2}, {hx + 2, hy + 2}, {hx - 2, hy + 2}, {hx - 2, hy - 2}}};
      EXPECT_EQ(CoverFault(withHole, ClipAll(*Merged(withHole))), "") << "round " << round << " with a hole";
    }
    EXPECT_GT(clipped, 0);
  }
  const std::pair<int, int> combs[] = {{2500, 0}, {4000, 25}, {20000, 36}};
  for (const auto& [points, holes] : combs) {
    SCOPED_TRACE(points);
    RANDOMOUTLINE recipe;
    recipe.outerPoints = points, recipe.holes = holes, recipe.jaggedHoles = true, recipe.seed = 11;
    const auto contours = MakeRandomOutline(recipe);
    EXPECT_EQ(CoverFault(contours, ClipAll(*Merged(contours))), "");
  }
  // Flowers of smooth lobes: their corners come in long runs, convex and
  // not, as a glyph's arcs do, where the combs' change at almost every point.
  for (const int points : {400, 2000}) {
    SCOPED_TRACE(points);
    XY flower;
    for (int i = 0; i < points; ++i) {
      const double a = -2 * M_PI * i / points, r = 65536 * (0.75 + 0.2 * std::sin(7 * a));
      flower.emplace_back(static_cast<float>(std::round(r * std::cos(a))),
                          static_cast<float>(std::round(r * std::sin(a))));
    }
    flower.push_back(flower.front());
    ASSERT_TRUE(Simple(flower));
    EXPECT_EQ(CoverFault({flower}, ClipAll(*Merged({flower}))), "");
    const std::vector<XY> withHole = {flower, {{-64, -64}, {64, -64}, {64, 64}, {-64, 64}, {-64, -64}}};
    EXPECT_EQ(CoverFault(withHole, ClipAll(*Merged(withHole))), "") << "with a hole";
  }
}
