// GRPFACE: the triangle record. Every point it points to is its own.
#include <functional>

#include "GRPMESH.h"

namespace {

GRPPOINT* CopyOf(const GRPPOINT* point) { return point ? new GRPPOINT(*point) : nullptr; }

}  // namespace

GRPFACE::GRPFACE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c) {
  AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  indices[0] = a.index;
  indices[1] = b.index;
  indices[2] = c.index;
}

GRPFACE::GRPFACE(const GRPPOINT (&positions)[3], const GRPPOINT (&coordinates)[3], const GRPPOINT (&cornerNormals)[3])
    : block(new GRPPOINT[9]) {
  for (int corner = 0; corner < 3; ++corner) {
    vertices[corner] = &(block[corner] = positions[corner]);
    texturecoordinates[corner] = &(block[3 + corner] = coordinates[corner]);
    normals[corner] = &(block[6 + corner] = cornerNormals[corner]);
    indices[corner] = positions[corner].index;
  }
  vertexcount = 3;
}

GRPFACE::GRPFACE(const GRPFACE& other) { CopyRecords(other); }

GRPFACE::GRPFACE(const GRPFACE* other) {
  if (other) CopyRecords(*other);
}

GRPFACE::~GRPFACE() {
  ReleaseAll(vertices);
  ReleaseAll(texturecoordinates);
  ReleaseAll(normals);
  ReleaseAll(further[0]);
  ReleaseAll(further[1]);
  delete[] block;
}

void GRPFACE::Release(GRPPOINT*& point) {
  const std::less<const GRPPOINT*> before;
  const bool inBlock = block && !before(point, block) && before(point, block + 9);
  if (!inBlock) delete point;
  point = nullptr;
}

void GRPFACE::ReleaseAll(GRPPOINT* (&points)[3]) {
  for (GRPPOINT*& point : points) Release(point);
}

void GRPFACE::CopyRecords(const GRPFACE& other) {
  for (int corner = 0; corner < 3; ++corner) {
    vertices[corner] = CopyOf(other.vertices[corner]);
    texturecoordinates[corner] = CopyOf(other.texturecoordinates[corner]);
    normals[corner] = CopyOf(other.normals[corner]);
    further[0][corner] = CopyOf(other.further[0][corner]);
    further[1][corner] = CopyOf(other.further[1][corner]);
    indices[corner] = other.indices[corner];
  }
  normal.Set(other.normal.x, other.normal.y, other.normal.z, other.normal.w);
  vertexcount = 3;
}

bool GRPFACE::AddVertex(const GRPPOINT& point) {
  if (vertexcount < 0 || vertexcount >= 3) return false;
  Release(vertices[vertexcount]);  // a copied face may hold fewer than three corners
  vertices[vertexcount] = new GRPPOINT(point);
  ++vertexcount;
  return true;
}

bool GRPFACE::SetTexCoord(int corner, float u, float v) {
  if (corner < 0 || corner > 2) return false;
  Release(texturecoordinates[corner]);
  texturecoordinates[corner] = new GRPPOINT(u, v, 0.0f);
  return true;
}

bool GRPFACE::SetNormal(int corner, float x, float y, float z) {
  if (corner < 0 || corner > 2) return false;
  Release(normals[corner]);
  normals[corner] = new GRPPOINT(x, y, z);
  return true;
}

void GRPFACE::ComputeNormal() {
  if (!vertices[0] || !vertices[1] || !vertices[2]) return;
  const GRPVECTOR p0(*vertices[0]);
  const GRPVECTOR edge1 = GRPVECTOR(*vertices[1]) - p0;
  const GRPVECTOR edge2 = GRPVECTOR(*vertices[2]) - p0;
  normal.SetCross(edge1, edge2);
  normal.Normalize();
}
