// The builder's element primitives: the tabled geometry they hand to their
// meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <memory>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFONTMANAGER.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"

namespace {

// One vertex as the mesh stores it: position, normal, texture coordinate.
using VERTEXVALUES = std::array<float, 8>;
// Three vertices, in corner order.
using TRIANGLE = std::array<VERTEXVALUES, 3>;

// Resolves each index to its vertex and copies the values out, so a vertex shared by two faces
// appears once per face and the result can be compared by value with another element's. The
// element keeps its mesh and must have one.
std::vector<TRIANGLE> Triangles(GRPELEMENT* element) {
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  const uint32_t* index = mesh->GetIndices();
  std::vector<TRIANGLE> out;
  // Testing i + 2 drops an incomplete group at the end instead of reading past the index buffer.
  for (int32_t i = 0; i + 2 < mesh->GetIndexCount(); i += 3) {
    TRIANGLE t;
    for (int c = 0; c < 3; ++c) {
      const GRPMESH::VERTEX& x = v[index[i + c]];
      t[c] = {x.position[0], x.position[1], x.position[2], x.normal[0],
              x.normal[1],   x.normal[2],   x.texCoord[0], x.texCoord[1]};
    }
    out.push_back(t);
  }
  return out;
}

// Twice the signed area of the triangle projected along its own normal:
// positive when it winds counter-clockwise seen from where the normal
// points.
float FacingArea(const TRIANGLE& t) {
  // The edges from corner 0 are crossed and the result dotted with the normal. Corners (0,0,0),
  // (2,0,0), (0,2,0) with normal (0,0,1) give cz = 2·2 − 0 = 4; swapping the last two gives −4.
  const float ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1], az = t[1][2] - t[0][2];
  const float bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1], bz = t[2][2] - t[0][2];
  const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  // Only corner 0's normal takes part, which is enough for flat faces whose corners share one
  // normal.
  return cx * t[0][3] + cy * t[0][4] + cz * t[0][5];
}

// Twice the area the triangles cover in x and y, counter-clockwise
// positive.
double SignedAreaXY(const std::vector<TRIANGLE>& triangles) {
  // Triangles of opposite winding cancel here, so the sum also tells whether they all turn the
  // same way. Tests that want the real area halve it.
  double area = 0;
  for (const TRIANGLE& t : triangles)
    area += (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[2][0] - t[0][0]) * (t[1][1] - t[0][1]);
  return area;
}

// The builder's functions return raw pointers that the caller must delete. A null result can be
// wrapped as well, so the tests check for it afterwards.
std::unique_ptr<GRPELEMENT> Own(GRPELEMENT* element) { return std::unique_ptr<GRPELEMENT>(element); }

std::unique_ptr<GRPELEMENT> Plane(int orientation, bool backFaces) {
  return std::unique_ptr<GRPELEMENT>(GRPOBJECTBUILDER::CreatePlane(orientation, backFaces));
}

}  // namespace

// ---------------------------------------------------------------- CreatePlane

TEST(CreatePlaneTest, XYPlaneFacesPlusZWithCoordinatesFromPositions) {
  auto plane = Plane(1, false);
  ASSERT_NE(plane, nullptr);
  const auto triangles = Triangles(plane.get());
  // A fatal check, because the lines below index the triangles directly.
  ASSERT_EQ(triangles.size(), 2u);
  // SetFaces stores the faces last first.
  EXPECT_EQ(triangles[0][0], (VERTEXVALUES{1, 1, 0, 0, 0, 1, 1, 1}));
  // With x = 1 and y = −1 the coordinates are u = (1 + 1) / 2 = 1 and v = (−1 + 1) / 2 = 0.
  EXPECT_EQ(triangles[0][2], (VERTEXVALUES{1, -1, 0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(triangles[1][0], (VERTEXVALUES{-1, 1, 0, 0, 0, 1, 0, 1}));
  // The starting values lie outside the expected −1 to 1, so the first vertex replaces them all.
  float minX = 9, maxX = -9, minY = 9, maxY = -9;
  for (const TRIANGLE& t : triangles) {
    EXPECT_GT(FacingArea(t), 0.0f);
    for (const VERTEXVALUES& v : t) {
      // Exact comparison holds because positions of −1 and 1 map to exactly 0 and 1.
      EXPECT_EQ(v[6], (v[0] + 1) / 2);
      EXPECT_EQ(v[7], (v[1] + 1) / 2);
      minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
      minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
    }
  }
  // The mapping checks hold for a plane of any size, so the extent has to be tested separately.
  EXPECT_EQ((std::array<float, 4>{minX, maxX, minY, maxY}), (std::array<float, 4>{-1, 1, -1, 1}));
}

TEST(CreatePlaneTest, BackFacesFaceMinusZWithUMirrored) {
  auto plane = Plane(1, true);
  ASSERT_NE(plane, nullptr);
  const auto triangles = Triangles(plane.get());
  // Two front triangles and two back ones.
  ASSERT_EQ(triangles.size(), 4u);
  // The back faces were added last, so they come first.
  for (int f = 0; f < 2; ++f)
    for (const VERTEXVALUES& v : triangles[f]) {
      EXPECT_EQ(v[5], -1.0f);
      // Seen from −z, the +x side is on the left, so u = 0 at x = 1 makes the texture read left to
      // right from behind too. v needs no change.
      EXPECT_EQ(v[6], (1 - v[0]) / 2);
      EXPECT_EQ(v[7], (v[1] + 1) / 2);
    }
  // Each triangle is measured against its own normal, so the back faces pass only if their corner
  // order is reversed along with the normal.
  for (const TRIANGLE& t : triangles) EXPECT_GT(FacingArea(t), 0.0f);
}

// Every orientation: the plane it lies in, its normal and its texture
// mapping, front and back.
TEST(CreatePlaneTest, OrientationsAndTheirMappings) {
  // flatAxis is the position component that stays 0. The functions u and v give the front mapping;
  // the loop derives the back from them.
  struct CASE {
    int orientation;
    int flatAxis;
    float normal[3];
    float (*u)(const VERTEXVALUES&);
    float (*v)(const VERTEXVALUES&);
  };
  // Orientations 7 and 0 expect just what 3 does. There v falls as z grows: z = 1 gives 0 and z =
  // −1 gives 1.
  const CASE cases[] = {
      {2,
       0,
       {-1, 0, 0},
       [](const VERTEXVALUES& p) { return (p[2] + 1) / 2; },
       [](const VERTEXVALUES& p) { return (p[1] + 1) / 2; }},
      {3,
       1,
       {0, 1, 0},
       [](const VERTEXVALUES& p) { return (p[0] + 1) / 2; },
       [](const VERTEXVALUES& p) { return (1 - p[2]) / 2; }},
      {7,
       1,
       {0, 1, 0},
       [](const VERTEXVALUES& p) { return (p[0] + 1) / 2; },
       [](const VERTEXVALUES& p) { return (1 - p[2]) / 2; }},
      {0,
       1,
       {0, 1, 0},
       [](const VERTEXVALUES& p) { return (p[0] + 1) / 2; },
       [](const VERTEXVALUES& p) { return (1 - p[2]) / 2; }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.orientation);
    auto plane = Plane(c.orientation, true);
    ASSERT_NE(plane, nullptr);
    const auto triangles = Triangles(plane.get());
    ASSERT_EQ(triangles.size(), 4u);
    for (size_t f = 0; f < 4; ++f) {
      // The back faces are added last and stored first, so triangles 0 and 1 are the back.
      const bool back = f < 2;
      const float sign = back ? -1.0f : 1.0f;
      EXPECT_GT(FacingArea(triangles[f]), 0.0f);
      for (const VERTEXVALUES& p : triangles[f]) {
        EXPECT_EQ(p[c.flatAxis], 0.0f);
        // For a back face the zero components become −0.0f, which still compares equal to 0.0f.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[3 + k], sign * c.normal[k]);
        // Only u is mirrored on the back; the next check uses the same v for both sides.
        EXPECT_EQ(p[6], back ? 1 - c.u(p) : c.u(p));
        EXPECT_EQ(p[7], c.v(p));
      }
    }
  }
}

TEST(CreatePlaneTest, SevenBuildsExactlyOrientationThree) {
  auto three = Plane(3, true), seven = Plane(7, true);
  ASSERT_NE(three, nullptr);
  ASSERT_NE(seven, nullptr);
  // Compares corner order and triangle order as well as the values.
  EXPECT_EQ(Triangles(three.get()), Triangles(seven.get()));
}

// ---------------------------------------------------------------- rectangles

TEST(CreateRectangleTest, TwoTrianglesWithScaledAndOffsetCoordinates) {
  // Width 10, height 4, then the u and v scales 2 and 3 and the u and v offsets 0.5 and 0.25.
  auto rectangle = Own(GRPOBJECTBUILDER::CreateRectangle(10, 4, 2, 3, 0.5f, 0.25f));
  ASSERT_NE(rectangle, nullptr);
  EXPECT_FALSE(rectangle->IsInstance());
  const auto triangles = Triangles(rectangle.get());
  ASSERT_EQ(triangles.size(), 2u);
  // Twice 10 × 4, and positive because both triangles wind counter-clockwise seen from +z.
  EXPECT_EQ(SignedAreaXY(triangles), 80.0);
  for (const TRIANGLE& t : triangles)
    for (const VERTEXVALUES& v : t) {
      EXPECT_EQ(v[2], 0.0f);
      EXPECT_EQ(v[5], 1.0f);
      // The offset is added after scaling, so u runs from 0.5 at x = 0 to 2.5 at x = 10.
      EXPECT_EQ(v[6], v[0] / 10 * 2 + 0.5f);
      EXPECT_EQ(v[7], v[1] / 4 * 3 + 0.25f);
    }
}

TEST(CreateRoundedRectangleTest, NoRadiusGivesThePlainRectangle) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  auto plain = Own(GRPOBJECTBUILDER::CreateRectangle(10, 4, 2, 3, 0.5f, 0.25f));
  // A negative radius must take the same path as zero, down to the order of the triangles.
  for (float radius : {0.0f, -3.0f}) {
    auto rounded = Own(builder->CreateRoundedRectangle(10, 4, radius, 2, 3, 0.5f, 0.25f));
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(Triangles(rounded.get()), Triangles(plain.get())) << radius;
  }
}

TEST(CreateRoundedRectangleTest, RoundedCornersCoverTheRectangleLessTheCorners) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // Width 100, height 60 and radius 10, with scales of 1 and no offset, so the coordinates are
  // plain fractions of the size.
  auto rounded = Own(builder->CreateRoundedRectangle(100, 60, 10, 1, 1, 0, 0));
  ASSERT_NE(rounded, nullptr);
  const auto triangles = Triangles(rounded.get());
  // 44 outline points clipped into 42 triangles.
  EXPECT_EQ(triangles.size(), 42u);
  // A quadratic corner pulled towards the rectangle's corner cuts off r²/6;
  // its ten-step polyline a little more.
  const double exact = 100.0 * 60.0 - 4 * 100.0 / 6;
  // SignedAreaXY returns twice the area. The expected value is 6000 − 66.67 = 5933.33, and the
  // tolerance of 2 covers the polyline's extra loss.
  const double area = SignedAreaXY(triangles) / 2;
  EXPECT_NEAR(std::fabs(area), exact, 2.0);
  // The ear clipper's default settings wind for the back (seen from +z).
  EXPECT_LT(area, 0.0);
  for (const TRIANGLE& t : triangles)
    for (const VERTEXVALUES& v : t) {
      EXPECT_TRUE(v[0] >= 0 && v[0] <= 100 && v[1] >= 0 && v[1] <= 60);
      EXPECT_FLOAT_EQ(v[6], v[0] / 100);
      EXPECT_FLOAT_EQ(v[7], v[1] / 60);
    }
}

// A zero width or height gives that coordinate term 0, never NaN.
TEST(CreateRoundedRectangleTest, ZeroExtentGivesFiniteCoordinates) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  std::vector<std::unique_ptr<GRPELEMENT>> elements;
  // The radius of 5 is positive, so this does not fall back to the plain rectangle. With a width
  // of 0, x / width would be 0 / 0.
  elements.push_back(Own(builder->CreateRoundedRectangle(0, 10, 5, 1, 1, 0.5f, 0.5f)));
  // The same case for the height, this time through the border, which maps its coordinates from
  // the positions too.
  elements.push_back(Own(builder->CreateRoundedRectangleBorder(10, 0, 5, 2, 15, 1, 1, 0.5f, 0.5f)));
  for (const auto& element : elements) {
    ASSERT_NE(element, nullptr);
    for (const TRIANGLE& t : Triangles(element.get()))
      for (const VERTEXVALUES& v : t) EXPECT_FALSE(std::isnan(v[6]) || std::isnan(v[7]));
  }
}

TEST(CreateBorderTest, BandOutsideTheEdgesWithStrokeOrMappedCoordinates) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // Width 100, height 60, radius 0 and a band 4 wide.
  auto border = Own(builder->CreateBorder(100, 60, 0, 4, 15));
  ASSERT_NE(border, nullptr);
  const auto triangles = Triangles(border.get());
  // With no triangles the checks in the loop below would pass without testing anything.
  ASSERT_FALSE(triangles.empty());
  // Mitred corners: the band fills (−4,−4)–(104,64) less the rectangle.
  EXPECT_NEAR(SignedAreaXY(triangles) / 2, 108.0 * 68.0 - 100.0 * 60.0, 1e-2);
  for (const TRIANGLE& t : triangles)
    for (const VERTEXVALUES& v : t) {
      EXPECT_TRUE(v[6] == 0.0f || v[6] == 1.0f);
      // The stroke's edge markers: u 1 outside the rectangle, 0 on it.
      const bool outside = v[0] < 0 || v[0] > 100 || v[1] < 0 || v[1] > 60;
      EXPECT_EQ(v[6], outside ? 1.0f : 0.0f);
    }

  // Here u comes from the position and is not clamped: a vertex at x = −4 gets −0.08 and one at x
  // = 104 gets 2.08.
  auto mapped = Own(builder->CreateRoundedRectangleBorder(100, 60, 10, 4, 15, 2, 1, 0, 0));
  ASSERT_NE(mapped, nullptr);
  for (const TRIANGLE& t : Triangles(mapped.get()))
    for (const VERTEXVALUES& v : t) EXPECT_FLOAT_EQ(v[6], v[0] / 100 * 2);
}

// ---------------------------------------------------------------- vertex elements

TEST(VertexElementTest, LineAndCurveTakeTheirArrays) {
  auto line = Own(GRPOBJECTBUILDER::CreateLine(GRPPOINT(1, 2, 3), GRPPOINT(4, 5, 6)));
  ASSERT_NE(line, nullptr);
  GRPMESH* mesh = line->GetMesh();
  // Fatal, since the checks below read vertices 0 and 1 directly.
  ASSERT_EQ(mesh->GetVertexCount(), 2);
  EXPECT_EQ(mesh->GetVertices()[1].position[2], 6.0f);
  EXPECT_EQ(mesh->GetVertices()[1].texCoord[0], 1.0f);
  EXPECT_EQ(mesh->GetVertices()[0].normal[2], 1.0f);

  // The order is start, end, control, then the number of segments. At the middle, t = 0.5, x =
  // 0.5·2 + 0.25·4 = 2 and y = 0.5·4 = 2; a control point in second place would give y = 1.
  auto curve = Own(GRPOBJECTBUILDER::CreateBezierCurve(GRPPOINT(0, 0, 5), GRPPOINT(4, 0, 5), GRPPOINT(2, 4, 5), 4));
  ASSERT_NE(curve, nullptr);
  mesh = curve->GetMesh();
  // Four segments need five vertices, so vertex 2 is the middle one.
  ASSERT_EQ(mesh->GetVertexCount(), 5);
  const GRPMESH::VERTEX& middle = mesh->GetVertices()[2];
  EXPECT_EQ(middle.position[0], 2.0f);
  EXPECT_EQ(middle.position[1], 2.0f);
  // All three input points have z = 5, but the curve is laid flat at z = 0.
  EXPECT_EQ(middle.position[2], 0.0f);
  EXPECT_EQ(middle.texCoord[0], 0.5f);

  // Zero segments still yield a vertex instead of an empty mesh.
  auto single = Own(GRPOBJECTBUILDER::CreateBezierCurve(GRPPOINT(1, 1, 0), GRPPOINT(4, 0, 0), GRPPOINT(2, 4, 0), 0));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetMesh()->GetVertexCount(), 1);
}

TEST(VertexElementTest, EllipseIsALineStripWithoutASegmentMinimum) {
  // Centre, radius 2, x scale 3, then 4 segments.
  auto ellipse = Own(GRPOBJECTBUILDER::CreateEllipse(GRPPOINT(1, 2, 3), 2, 3, 4));
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->GetRenderMode(), 3);
  GRPMESH* mesh = ellipse->GetMesh();
  ASSERT_EQ(mesh->GetVertexCount(), 5);
  // The centre is scaled with the circle: (xScale·r·(sin a + cx), r·(cos a + cy)).
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  // At angle 0 the sine is 0 and the cosine 1: x = 3·2·(0 + 1) = 6 and y = 2·(1 + 2) = 6. The
  // centre's z is not scaled.
  EXPECT_FLOAT_EQ(v[0].position[0], 6.0f);
  EXPECT_FLOAT_EQ(v[0].position[1], 6.0f);
  EXPECT_EQ(v[0].position[2], 3.0f);
  // A quarter turn on, x = 3·2·(1 + 1) = 12 and y = 2·(0 + 2) = 4. The computed cosine is not
  // exactly 0 there, hence the tolerances.
  EXPECT_FLOAT_EQ(v[1].position[0], 12.0f);
  EXPECT_NEAR(v[1].position[1], 4.0f, 1e-5f);
  EXPECT_NEAR(v[1].texCoord[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v[1].texCoord[1], 0.5f);

  auto point = Own(GRPOBJECTBUILDER::CreateCircle(GRPPOINT(0, 0, 0), 1, 0));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetMesh()->GetVertexCount(), 1);
}

TEST(VertexElementTest, QuadAndPoint) {
  auto quad = Own(GRPOBJECTBUILDER::CreateQuad());
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetRenderOrder(), 400);
  GRPMESH* mesh = quad->GetMesh();
  ASSERT_EQ(mesh->GetFaces().GetSize(), 2u);
  EXPECT_EQ(mesh->GetFaces().Get(1)->indices[2], 3);
  const auto triangles = Triangles(quad.get());
  ASSERT_EQ(triangles.size(), 2u);
  // Twice the 2 × 2 area, counter-clockwise seen from +z.
  EXPECT_EQ(SignedAreaXY(triangles), 8.0);
  for (const TRIANGLE& t : triangles)
    for (const VERTEXVALUES& v : t) {
      EXPECT_EQ(v[6], (v[0] + 1) / 2);
      EXPECT_EQ(v[7], (v[1] + 1) / 2);
    }

  auto point = Own(GRPOBJECTBUILDER::CreatePoint());
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->GetMesh()->GetVertexCount(), 1);
  const GRPMESH::VERTEX& v = point->GetMesh()->GetVertices()[0];
  // The normal is zero as well, unlike the line's, whose z is 1.
  for (float f : {v.position[0], v.position[1], v.position[2], v.normal[2], v.texCoord[0]}) EXPECT_EQ(f, 0.0f);
}

// ---------------------------------------------------------------- cube

TEST(CubeTest, NewMeshesUnlessTheLibraryHoldsOne) {
  // Starts without a library, since a mesh registered there would be returned by both calls below
  // and then deleted by both owners.
  GRPOBJECTLIBRARY::DestroyInstance();
  std::unique_ptr<GRPMESH> first(GRPOBJECTBUILDER::cube()), second(GRPOBJECTBUILDER::cube());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  // Twelve triangles of three corners each, with no vertex shared between them.
  ASSERT_EQ(first->GetVertexCount(), 36);
  // Every face is wound counter-clockwise around its normal, which points
  // away from the centre, and maps the whole texture.
  const GRPMESH::VERTEX* v = first->GetVertices();
  for (int f = 0; f < 12; ++f) {
    TRIANGLE t;
    for (int c = 0; c < 3; ++c) {
      // There is no element to hand to Triangles, so the corners are read straight from the vertex
      // array, three to a face.
      const GRPMESH::VERTEX& x = v[3 * f + c];
      t[c] = {x.position[0], x.position[1], x.position[2], x.normal[0],
              x.normal[1],   x.normal[2],   x.texCoord[0], x.texCoord[1]};
      // The dot product is the face's distance from the centre: on the +x face, 0.5 · 1 = 0.5. A
      // normal pointing inwards would give −0.5.
      EXPECT_EQ(x.position[0] * x.normal[0] + x.position[1] * x.normal[1] + x.position[2] * x.normal[2], 0.5f);
    }
    EXPECT_GT(FacingArea(t), 0.0f) << f;
  }

  // A local object, so cube()'s result must not be wrapped in an owner this time.
  GRPMESH registered;
  GRPOBJECTLIBRARY::GetInstance()->AddMesh("GRPOBJECTBUILDER::cube", &registered);
  EXPECT_EQ(GRPOBJECTBUILDER::cube(), &registered);
  // Drops the library while the registered mesh still exists, so later calls to cube() cannot find
  // a dangling pointer.
  GRPOBJECTLIBRARY::DestroyInstance();
}

// ---------------------------------------------------------------- lifecycle

TEST(BuilderLifecycleTest, OneFontManagerUntilTheBuilderGoes) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* manager = builder->GetFontManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetDefaultFamily(), "Arial");
  EXPECT_FALSE(manager->IsInitialised());
  builder->Init();
  // Neither Init nor a second CreateFontManager may replace the manager, because callers may still
  // hold the first pointer.
  EXPECT_EQ(builder->CreateFontManager(), manager);
  EXPECT_EQ(GRPOBJECTBUILDER::GetInstance()->GetFontManager(), manager);

  // The builder takes the object library with it.
  GRPOBJECTLIBRARY::GetInstance();
  GRPOBJECTBUILDER::DestroyInstance();
  // FindInstance only looks; GetInstance would create a new builder and hide the result.
  EXPECT_EQ(GRPOBJECTBUILDER::FindInstance(), nullptr);
  EXPECT_EQ(GRPOBJECTLIBRARY::FindInstance(), nullptr);
  // The old builder and manager pointers are dead from here on. The new address is not compared
  // with the old one, since the allocator may reuse it.
  GRPOBJECTBUILDER* fresh = GRPOBJECTBUILDER::GetInstance();
  ASSERT_NE(fresh->GetFontManager(), nullptr);
  EXPECT_NE(fresh->earClipping, nullptr);
  EXPECT_NE(fresh->extrude, nullptr);
  EXPECT_NE(fresh->GetMutex(), nullptr);
  // Leaves no builder behind for whichever test runs next.
  GRPOBJECTBUILDER::DestroyInstance();
}
