// The shapes both debug builders draw and the line mesh they draw them with.
#include <cstring>
#include <new>

#include "GRPDEBUGGER.h"
#include "GRPMESH.h"

// Builds debug shapes as lists of points, where each consecutive pair is one line segment, and
// turns such a list into a line mesh. A failed allocation only sets a flag, so a caller can add a
// whole shape and test once before filling the mesh.
void GRPDEBUGPOINTS::AddPoint(float x, float y, float z) {
  GRPPOINT* point = new (std::nothrow) GRPPOINT(x, y, z);
  if (!point || !Add(point)) {
    // A point the list did not accept has no other owner.
    delete point;
    failed = true;
  }
}

void GRPDEBUGPOINTS::AddBox(const GRPPOINT& minimum, const GRPPOINT& maximum) {
  const float x0 = minimum.x, y0 = minimum.y, z0 = minimum.z;
  const float x1 = maximum.x, y1 = maximum.y, z1 = maximum.z;
  // Four edges along y, four along x, then four along z: 12 edges give 24 points.
  const float edges[12][6] = {
      {x0, y0, z1, x0, y1, z1}, {x1, y0, z1, x1, y1, z1}, {x1, y0, z0, x1, y1, z0}, {x0, y0, z0, x0, y1, z0},
      {x1, y1, z1, x0, y1, z1}, {x1, y0, z1, x0, y0, z1}, {x1, y1, z0, x0, y1, z0}, {x1, y0, z0, x0, y0, z0},
      {x1, y0, z0, x1, y0, z1}, {x0, y0, z0, x0, y0, z1}, {x0, y1, z0, x0, y1, z1}, {x1, y1, z0, x1, y1, z1},
  };
  for (const auto& edge : edges) {
    AddPoint(edge[0], edge[1], edge[2]);
    AddPoint(edge[3], edge[4], edge[5]);
  }
}

void GRPDEBUGPOINTS::AddAxisCross(float halfLength) {
  AddSegment(GRPPOINT(-halfLength, 0, 0), GRPPOINT(halfLength, 0, 0));
  AddSegment(GRPPOINT(0, -halfLength, 0), GRPPOINT(0, halfLength, 0));
  AddSegment(GRPPOINT(0, 0, -halfLength), GRPPOINT(0, 0, halfLength));
}

// Two apexes at y = 1.5 and -1.5 joined to a square at y = 0, which makes 4 + 4 + 4 = 12 segments.
void GRPDEBUGPOINTS::AddLightMarker() {
  const GRPPOINT top(0, 1.5f, 0), bottom(0, -1.5f, 0);
  const GRPPOINT corners[4] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  for (const GRPPOINT& corner : corners) AddSegment(top, corner);
  // The square, walked backwards from the last corner.
  for (int i = 3; i > 0; --i) AddSegment(corners[i], corners[i - 1]);
  AddSegment(corners[0], corners[3]);
  for (const GRPPOINT& corner : corners) AddSegment(bottom, corner);
}

bool GRPFillLineMesh(GRPMESH* mesh, const ZVECTOR<GRPPOINT*>& points, float factor) {
  if (!mesh) return false;
  const uint32_t n = points.GetSize();
  // Keeps 2 * n within int32_t.
  if (n > static_cast<uint32_t>(INT32_MAX / 2)) return false;
  const int32_t count = static_cast<int32_t>(2 * n);
  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(count);
  uint32_t* indices = vertices ? GRPMESH::AllocateIndices(count) : nullptr;
  if (!indices) {
    delete[] vertices;
    return false;
  }
  // The mesh gets 2n vertices and indices but only the first n are filled. With 24 points, slots
  // 24 to 47 stay zero and their indices all name vertex 0, giving zero-length lines.
  std::memset(vertices, 0, sizeof(GRPMESH::VERTEX) * static_cast<size_t>(count));
  std::memset(indices, 0, sizeof(uint32_t) * static_cast<size_t>(count));
  // An odd last point is dropped: with n = 5 only the pairs at 0 and 2 are taken.
  for (uint32_t k = 0; k + 1 < n; k += 2) {
    for (uint32_t j = k; j <= k + 1; ++j) {
      const GRPPOINT* point = points.Get(j);
      if (!point) continue;
      vertices[j].position[0] = point->x * factor;
      vertices[j].position[1] = point->y * factor;
      vertices[j].position[2] = point->z * factor;
      indices[j] = j;
    }
  }
  // The mesh is first touched here, so a failure above leaves it unchanged.
  mesh->SetVertices(vertices);
  mesh->SetVertexCount(count);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(count);
  mesh->SetOnGPU(false);
  return true;
}
