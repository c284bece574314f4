// The builder's element primitives: the tabled geometry they hand to their
// meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

namespace {

// One vertex as the mesh stores it: position, normal, texture coordinate.
using VERTEXVALUES = std::array<float, 8>;
// Three vertices, in corner order.
using TRIANGLE = std::array<VERTEXVALUES, 3>;

std::vector<TRIANGLE> Triangles(GRPELEMENT* element) {
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  const uint32_t* index = mesh->GetIndices();
  std::vector<TRIANGLE> out;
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
  const float ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1], az = t[1][2] - t[0][2];
  const float bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1], bz = t[2][2] - t[0][2];
  const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  return cx * t[0][3] + cy * t[0][4] + cz * t[0][5];
}

std::unique_ptr<GRPELEMENT> Plane(int orientation, bool backFaces) {
  return std::unique_ptr<GRPELEMENT>(GRPOBJECTBUILDER::CreatePlane(orientation, backFaces));
}

}  // namespace

// ---------------------------------------------------------------- CreatePlane

TEST(CreatePlaneTest, XYPlaneFacesPlusZWithCoordinatesFromPositions) {
  auto plane = Plane(1, false);
  ASSERT_NE(plane, nullptr);
  const auto triangles = Triangles(plane.get());
  ASSERT_EQ(triangles.size(), 2u);
  // SetFaces stores the faces last first.
  EXPECT_EQ(triangles[0][0], (VERTEXVALUES{1, 1, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(triangles[0][2], (VERTEXVALUES{1, -1, 0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(triangles[1][0], (VERTEXVALUES{-1, 1, 0, 0, 0, 1, 0, 1}));
  float minX = 9, maxX = -9, minY = 9, maxY = -9;
  for (const TRIANGLE& t : triangles) {
    EXPECT_GT(FacingArea(t), 0.0f);
    for (const VERTEXVALUES& v : t) {
      EXPECT_EQ(v[6], (v[0] + 1) / 2);
      EXPECT_EQ(v[7], (v[1] + 1) / 2);
      minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
      minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
    }
  }
  EXPECT_EQ((std::array<float, 4>{minX, maxX, minY, maxY}), (std::array<float, 4>{-1, 1, -1, 1}));
}

TEST(CreatePlaneTest, BackFacesFaceMinusZWithUMirrored) {
  auto plane = Plane(1, true);
  ASSERT_NE(plane, nullptr);
  const auto triangles = Triangles(plane.get());
  ASSERT_EQ(triangles.size(), 4u);
  // The back faces were added last, so they come first.
  for (int f = 0; f < 2; ++f)
    for (const VERTEXVALUES& v : triangles[f]) {
      EXPECT_EQ(v[5], -1.0f);
      EXPECT_EQ(v[6], (1 - v[0]) / 2);
      EXPECT_EQ(v[7], (v[1] + 1) / 2);
    }
  for (const TRIANGLE& t : triangles) EXPECT_GT(FacingArea(t), 0.0f);
}

// Every orientation: the plane it lies in, its normal and its texture
// mapping, front and back.
TEST(CreatePlaneTest, OrientationsAndTheirMappings) {
  struct CASE {
    int orientation;
    int flatAxis;
    float normal[3];
    float (*u)(const VERTEXVALUES&);
    float (*v)(const VERTEXVALUES&);
  };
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
      const bool back = f < 2;
      const float sign = back ? -1.0f : 1.0f;
      EXPECT_GT(FacingArea(triangles[f]), 0.0f);
      for (const VERTEXVALUES& p : triangles[f]) {
        EXPECT_EQ(p[c.flatAxis], 0.0f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[3 + k], sign * c.normal[k]);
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
  EXPECT_EQ(Triangles(three.get()), Triangles(seven.get()));
}
