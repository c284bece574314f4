// Side walls of an outline swept along z.
//
// Slice i of `segments` runs between ring A at z = i·step and ring B at
// z = (i + 1)·step; every edge of the outline gives two faces between the
// rings. Vertex indices number the rings' points: i·n + j in ring A and
// (i + 1)·n + j in ring B for record j of n.
#include <memory>
#include <new>
#include <vector>

#include "BUILDERFACTORY.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

namespace {

// The perpendicular (−dy, dx, 0) of the edge from a to b, optionally
// negated, normalised unless it is (nearly) zero.
GRPVECTOR EdgePerpendicular(const GRPPOINT& a, const GRPPOINT& b, bool invert) {
  GRPVECTOR perpendicular(-(b.y - a.y), b.x - a.x, 0.0f, 0.0f);
  if (invert) perpendicular.Set(-perpendicular.x, -perpendicular.y, -perpendicular.z);
  perpendicular.Normalize();
  return perpendicular;
}

void SetCornerNormals(GRPFACE* face, const GRPVECTOR& n0, const GRPVECTOR& n1, const GRPVECTOR& n2) {
  face->SetNormal(0, n0.x, n0.y, n0.z);
  face->SetNormal(1, n1.x, n1.y, n1.z);
  face->SetNormal(2, n2.x, n2.y, n2.z);
}

}  // namespace

GRPOBJECTBUILDERALGORITHMEXTRUDE::GRPOBJECTBUILDERALGORITHMEXTRUDE() {
  segments = 1;
  depth = 1.0f;
  sideNormals = true;
  invertSideNormals = false;
}

GRPELEMENT* GRPOBJECTBUILDERALGORITHMEXTRUDE::Execute(GRPSHAPE* shape) {
  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  element->SetMesh(BuildMesh(shape));
  return element;
}

GRPMESH* GRPOBJECTBUILDERALGORITHMEXTRUDE::BuildMesh(GRPSHAPE* shape) {
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh) return nullptr;
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape));
  if (!merged || merged->contours.empty() || segments <= 0) return mesh;
  const GRPSPLINE* contour = merged->contours[0];
  const int32_t n = static_cast<int32_t>(contour->points.size());
  if (n < 2) return mesh;
  const uint64_t faceCount = static_cast<uint64_t>(n) * 2u * static_cast<uint64_t>(segments);
  if (faceCount <= (1u << 24)) mesh->GetFaces().Resize(static_cast<uint32_t>(faceCount));

  const float step = depth / static_cast<float>(segments);
  std::vector<GRPPOINT> ringA, ringB;
  ringA.reserve(static_cast<size_t>(n) * segments);
  ringB.reserve(static_cast<size_t>(n) * segments);
  for (int32_t i = 0; i < segments; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const GRPPOINT& from = contour->points[j]->point;
      const float z = static_cast<float>(i) * step;
      ringA.emplace_back(from.x, from.y, z, i * n + j);
      ringB.emplace_back(from.x, from.y, z + step, (i + 1) * n + j);
    }

  for (int32_t i = 0; i < segments; ++i) {
    const GRPPOINT* sliceA = &ringA[static_cast<size_t>(i) * n];
    const GRPPOINT* sliceB = &ringB[static_cast<size_t>(i) * n];
    for (int32_t k = 0; k + 1 < n; ++k) {
      const GRPPOINT &a0 = sliceA[k], &a1 = sliceA[k + 1], &b0 = sliceB[k], &b1 = sliceB[k + 1];
      GRPFACE* first = new (std::nothrow) GRPFACE(a0, a1, b0);
      GRPFACE* second = new (std::nothrow) GRPFACE(a1, b1, b0);
      if (!first || !second) {
        delete first;
        delete second;
        continue;
      }
      first->ComputeNormal();
      second->normal.Set(first->normal.x, first->normal.y, first->normal.z, first->normal.w);
      if (sideNormals) {
        // The last edge turns into the first: record n − 1 repeats record 0.
        const GRPPOINT& following = k + 2 < n ? sliceA[k + 2] : sliceA[1 % n];
        const GRPVECTOR r1 = EdgePerpendicular(a0, a1, invertSideNormals);
        const GRPVECTOR r2 = EdgePerpendicular(a1, following, invertSideNormals);
        SetCornerNormals(first, r1, r2, r1);
        SetCornerNormals(second, r2, r2, r1);
      } else {
        SetCornerNormals(first, first->normal, first->normal, first->normal);
        SetCornerNormals(second, second->normal, second->normal, second->normal);
      }
      for (GRPFACE* face : {first, second}) {
        face->SetTexCoord(0, 0.0f, 0.0f);
        face->SetTexCoord(1, 0.0f, 0.0f);
        mesh->GetFaces().Add(face);
      }
    }
  }
  return mesh;
}
