// The primitive builders: names in the library, which are shared and which
// new, counts, corner data, and the strip's arc.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "LogCapture.h"
#include "MESH.h"

using QUORL::MESH;
using QUORL::STRIP;
using QUORL::VERTEX;

namespace {

// Builds each primitive through MESH's static functions and compares the vertex, index and bounds
// data it leaves in memory with worked values. Most builders register their mesh in the one
// process-wide library, which owns it, so the fixture destroys the library after every test and
// the next starts with no shared mesh. The line builders and the empty mesh stay outside the
// library and are deleted by hand.
class EntityPrimitive : public ::testing::Test {
 protected:
  void TearDown() override { MESH::LIBRARY::Destroy(); }
  static MESH* Find(const std::string& name) { return MESH::LIBRARY::Instance()->Find(name); }
};

TEST_F(EntityPrimitive, SharedPrimitivesAreBuiltOncePerName) {
  struct CASE {
    const char* name;
    MESH* (*build)();
    // A sphere has one more vertex than segments each way, so the seam and poles repeat: 65 * 65 =
    // 4225 vertices and 64 * 64 * 6 = 24576 indices. The box keeps four vertices for each of its
    // six faces.
    uint32_t vertices, indices;
  } cases[] = {
      {"quorl::mesh::screenplane", [] { return MESH::ScreenPlane(); }, 6, 6},
      {"quorl::mesh::box", [] { return MESH::Box(false); }, 24, 36},
      {"quorl::mesh::sphere::64-64-1.000000", [] { return MESH::Sphere(64, 64, 1); }, 4225, 24576},
      {"plane 1.000000x1.000000", [] { return MESH::UnitPlane(); }, 4, 6},
      {"screen quad", [] { return MESH::ScreenQuad(); }, 4, 6},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    MESH* mesh = c.build();
    EXPECT_EQ(Find(c.name), mesh);
    EXPECT_EQ(mesh->GetName(), c.name);
    EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
    EXPECT_EQ(mesh->GetIndexCount(), c.indices);
    // The second call finds it and does not refill it.
    const VERTEX* arrays = mesh->GetVertices();
    EXPECT_EQ(c.build(), mesh);
    EXPECT_EQ(mesh->GetVertices(), arrays);
  }
}

TEST_F(EntityPrimitive, ScreenPlaneCoversClipSpaceFromVertexOne) {
  MESH* plane = MESH::ScreenPlane();
  // Vertex 0 is never indexed, and the two triangles meet in vertex 3.
  const uint32_t indices[] = {1, 2, 3, 3, 4, 5};
  for (int i = 0; i < 6; i++) EXPECT_EQ(plane->GetIndices()[i], indices[i]);
  const float* box = plane->GetBoundsMin();
  EXPECT_FLOAT_EQ(box[0], -1);
  EXPECT_FLOAT_EQ(box[1], 1);
  EXPECT_FLOAT_EQ(box[2], -1);
  EXPECT_FLOAT_EQ(box[3], 1);
  EXPECT_FLOAT_EQ(plane->GetVertices()[5].texCoord[0], 1);
  EXPECT_FLOAT_EQ(plane->GetVertices()[5].texCoord[1], 1);
}

TEST_F(EntityPrimitive, PlaneSizesScaleTheTextureNotThePositions) {
  MESH* plane = MESH::Plane(2, 3, 0);
  EXPECT_EQ(plane->GetName(), "plane 2.000000x3.000000");
  // The pointer runs on past the minimum: min and max pairs for x, y and z at 0 to 5, then the
  // extents from 6, so 7 is the height.
  const float* box = plane->GetBoundsMin();
  EXPECT_FLOAT_EQ(box[0], -1);
  EXPECT_FLOAT_EQ(box[1], 1);
  EXPECT_FLOAT_EQ(box[4], -1);
  EXPECT_FLOAT_EQ(box[5], 1);
  EXPECT_FLOAT_EQ(box[7], 0);  // flat in y
  const VERTEX& corner = plane->GetVertices()[3];
  EXPECT_FLOAT_EQ(corner.texCoord[0], 2);
  EXPECT_FLOAT_EQ(corner.texCoord[1], 3);
  EXPECT_FLOAT_EQ(corner.normal[1], 1);

  // The vertical plane has a name of its own: the horizontal one stays flat.
  MESH* vertical = MESH::Plane(2, 3, 1);
  EXPECT_NE(vertical, plane);
  EXPECT_EQ(vertical->GetName(), "plane 2.000000x3.000000 vertical");
  EXPECT_FLOAT_EQ(vertical->GetVertices()[0].normal[2], -1);
  EXPECT_FLOAT_EQ(vertical->GetBoundsMin()[5], 0);  // flat in z
  EXPECT_FLOAT_EQ(plane->GetBoundsMin()[7], 0);
}

TEST_F(EntityPrimitive, BoxInsideOutOnlyWhenItIsFirstBuilt) {
  MESH* box = MESH::Box(false);
  EXPECT_FLOAT_EQ(box->GetVertices()[0].position[0], -1);
  // The name does not carry the flag, so the second call finds the first box and its flag has no
  // effect.
  EXPECT_EQ(MESH::Box(true), box);
  EXPECT_FLOAT_EQ(box->GetVertices()[0].position[0], -1);
  // Only an emptied library lets the flag count. The old box pointer is dead from here on.
  MESH::LIBRARY::Destroy();

  MESH* inside = MESH::Box(true);
  EXPECT_FLOAT_EQ(inside->GetVertices()[0].position[0], 1);
  EXPECT_FLOAT_EQ(inside->GetVertices()[0].normal[2], 1);  // normals as they were
  EXPECT_FLOAT_EQ(inside->GetVertices()[0].texCoord[1], 1);
}

TEST_F(EntityPrimitive, CylinderPointsAndStripAreNewEachCallUnderTheEmptyName) {
  MESH* first = MESH::Cylinder(64, 64, 0);
  // Two cap centres and two rims add to the body: (64 + 3) rings of (64 + 1) vertices make 4355,
  // and the 66 bands between them take 66 * 64 * 6 = 25344 indices.
  EXPECT_EQ(first->GetVertexCount(), 4355u);
  EXPECT_EQ(first->GetIndexCount(), 25344u);
  EXPECT_EQ(first->GetName(), "");
  MESH* second = MESH::Cylinder(64, 64, 0);
  EXPECT_NE(second, first);
  // Under a shared name the lookup gives the latest mesh; the first stays valid and is still read
  // below.
  EXPECT_EQ(Find(""), second);
  // Caps: flat at y = -1 and 1 with no offset, cones with one.
  EXPECT_FLOAT_EQ(first->GetBoundsMin()[2], -1);
  MESH* cone = MESH::Cylinder(8, 2, 0.5f);
  // The offset lifts the cap's centre above the rim: 1 + 0.5.
  EXPECT_FLOAT_EQ(cone->GetBoundsMin()[3], 1.5f);
  EXPECT_EQ(cone->GetVertexCount(), 5u * 9u);

  const float positions[] = {1, 2, 3, 4, 5, 6};
  MESH* points = MESH::Points(2, positions);
  EXPECT_EQ(points->GetMode(), static_cast<uint32_t>(GL_POINTS));
  EXPECT_EQ(points->GetIndexCount(), 2u);
  EXPECT_FLOAT_EQ(points->GetVertices()[1].position[2], 6);
  EXPECT_EQ(Find(""), points);
  // Null positions give an empty mesh, whatever the count says.
  EXPECT_EQ(MESH::Points(3, nullptr)->GetVertexCount(), 0u);
  // Replaced entries stay owned: TearDown deletes every one (ASan checks).
}

TEST_F(EntityPrimitive, SphereCountsAndSegmentsBelowOne) {
  MESH* sphere = MESH::Sphere(4, 2, 2);
  EXPECT_EQ(sphere->GetName(), "quorl::mesh::sphere::4-2-2.000000");
  EXPECT_NEAR(sphere->GetVertices()[0].position[1], 2, 1e-6f);  // the top pole
  // The normal is the position itself, so its length is the radius, 2.
  EXPECT_NEAR(sphere->GetVertices()[0].normal[1], 2, 1e-6f);    // not normalised
  MESH* least = MESH::Sphere(0, 0, 1);
  // Segments are raised to 1 before the name is made, so 0-0 and 1-1 share one mesh.
  EXPECT_EQ(least->GetName(), "quorl::mesh::sphere::1-1-1.000000");
  EXPECT_EQ(least->GetVertexCount(), 4u);
  EXPECT_EQ(least->GetIndexCount(), 6u);
  // One segment each way still has both caps: 3 bands * 1 * 6 = 18.
  EXPECT_EQ(MESH::Cylinder(0, 0, 0)->GetIndexCount(), 18u);
}

TEST_F(EntityPrimitive, StripFollowsTheArc) {
  // Arc height 1, two segments, width 0.5. Each of the three steps has a vertex pair, and the
  // middle pair sits at the arc's top, y = 1, half a width either side: 0.75 and 1.25.
  STRIP* strip = MESH::Strip(GRPPOINT(0, 0, 0), GRPPOINT(2, 0, 0), 1, 2, 0.5f);
  EXPECT_EQ(Find(""), strip);
  ASSERT_EQ(strip->GetVertexCount(), 6u);
  EXPECT_EQ(strip->GetIndexCount(), 12u);
  const VERTEX* v = strip->GetVertices();
  EXPECT_FLOAT_EQ(v[2].position[0], 1);
  EXPECT_FLOAT_EQ(v[2].position[1], 0.75f);
  EXPECT_FLOAT_EQ(v[3].position[1], 1.25f);
  EXPECT_FLOAT_EQ(v[2].texCoord[1], 0.5f);
  EXPECT_FLOAT_EQ(v[3].texCoord[0], 1);
  EXPECT_FLOAT_EQ(v[5].texCoord[1], 1);
  const uint32_t firstPair[] = {0, 2, 1, 1, 2, 3};
  for (int i = 0; i < 6; i++) EXPECT_EQ(strip->GetIndices()[i], firstPair[i]);

  // Re-aimed in place; no segments count as one; a zero-length strip has v 0.
  strip->SetEnds(GRPPOINT(1, 1, 1), GRPPOINT(1, 1, 1), 0, 0, 0.1f);
  ASSERT_EQ(strip->GetVertexCount(), 4u);
  for (uint32_t i = 0; i < 4; i++) {
    // Equal ends give a length of 0, and dividing by it would put NaN in the vertices.
    EXPECT_FALSE(std::isnan(strip->GetVertices()[i].position[1]));
    EXPECT_FLOAT_EQ(strip->GetVertices()[i].texCoord[1], 0);
  }
}

TEST_F(EntityPrimitive, LineMeshesBelongToTheCaller) {
  QUORL::BOUNDINGBOX box;
  box.minX = -1;
  box.maxX = 2;
  box.minY = -3;
  box.maxY = 4;
  box.minZ = -5;
  box.maxZ = 6;
  MESH* lines = MESH::BoxLines(box);
  EXPECT_EQ(lines->GetMode(), static_cast<uint32_t>(GL_LINES));
  EXPECT_EQ(lines->GetVertexCount(), 8u);
  // Twelve edges with two indices each, over eight shared corners.
  EXPECT_EQ(lines->GetIndexCount(), 24u);
  EXPECT_FLOAT_EQ(lines->GetVertices()[6].position[2], 6);
  // The extent in x: 2 - (-1) = 3.
  EXPECT_FLOAT_EQ(lines->GetBoundsMin()[6], 3);

  MESH* axes = MESH::Axes(1, 2, 3);
  MESH* line = MESH::Line(4, 5, 6);
  MESH* empty = MESH::Empty("ignored");
  EXPECT_EQ(axes->GetIndexCount(), 6u);
  EXPECT_FLOAT_EQ(axes->GetVertices()[3].position[1], 2);
  EXPECT_FLOAT_EQ(line->GetVertices()[1].texCoord[0], 1);
  EXPECT_EQ(empty->GetVertexCount(), 0u);
  // None of the four was registered, so TearDown would not free them and the loop below must.
  EXPECT_EQ(MESH::LIBRARY::Instance()->GetCount(), 0);
  for (MESH* mesh : {lines, axes, line, empty}) delete mesh;
}

}  // namespace
