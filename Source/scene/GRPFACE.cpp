// GRPFACE: the triangle record. Every point it points to is its own.
#include "GRPMESH.h"

namespace {

GRPPOINT* CopyOf(const GRPPOINT* point) { return point ? new GRPPOINT(*point) : nullptr; }

void FreeAll(GRPPOINT* (&points)[3]) {
  for (GRPPOINT*& point : points) {
    delete point;
    point = nullptr;
  }
}

}  // namespace

GRPFACE::GRPFACE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c) {
  AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  indices[0] = a.index;
  indices[1] = b.index;
  indices[2] = c.index;
}

GRPFACE::GRPFACE(const GRPFACE& other) { CopyRecords(other); }

GRPFACE::GRPFACE(const GRPFACE* other) {
  if (other) CopyRecords(*other);
}

GRPFACE::~GRPFACE() {
  FreeAll(vertices);
  FreeAll(texturecoordinates);
  FreeAll(normals);
  FreeAll(further[0]);
  FreeAll(further[1]);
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
  delete vertices[vertexcount];  // a copied face may hold fewer than three corners
  vertices[vertexcount] = new GRPPOINT(point);
  ++vertexcount;
  return true;
}

bool GRPFACE::SetTexCoord(int corner, float u, float v) {
  if (corner < 0 || corner > 2) return false;
  delete texturecoordinates[corner];
  texturecoordinates[corner] = new GRPPOINT(u, v, 0.0f);
  return true;
}

bool GRPFACE::SetNormal(int corner, float x, float y, float z) {
  if (corner < 0 || corner > 2) return false;
  delete normals[corner];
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
