// The stroke: a band of constant width along a contour.
//
// Every segment P0 → P1 gives an outer edge offset to its left by the outer
// width (raised by the z shift) and an inner edge offset to its right by
// the inner width. The ring keeps (outer, inner) pairs: the first segment
// gives two, every later one what its join mode adds. Quads between
// consecutive pairs, and one from the last pair back to the first, make
// the front.
#include <cmath>
#include <memory>
#include <new>

#include "BUILDERFACTORY.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "LOG.h"

namespace {

using RING = GRPOBJECTBUILDERALGORITHMSTROKE::RING;

// The crossing of the lines a–b and c–d into `crossing`; (0, 0) for
// parallel lines. Answers whether the lines cross at all.
bool LineCrossing(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c, const GRPPOINT& d, GRPPOINT& crossing) {
  crossing = GRPPOINT(0.0f, 0.0f, 0.0f);
  // The same determinant SegmentIntersect2D tests: zero leaves the point
  // unwritten.
  const float determinant = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
  SegmentIntersect2D(a, b, c, d, crossing);
  return determinant != 0.0f;
}

GRPPOINT Numbered(const GRPPOINT& point, int32_t& counter) {
  GRPPOINT copy(point);
  copy.index = counter++;
  return copy;
}

// A copy lifted along z with the next vertex number.
GRPPOINT Lifted(const GRPPOINT& point, float dz, int32_t& counter) {
  return GRPPOINT(point.x, point.y, point.z + dz, counter++);
}

// The face of three points (their index fields become its corner numbers)
// appended to the mesh; false when it cannot be allocated.
GRPFACE* AppendFace(GRPMESH* mesh, const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c) {
  GRPFACE* face = new (std::nothrow) GRPFACE(a, b, c);
  if (!face) return nullptr;
  if (!mesh->GetFaces().Add(face)) {
    delete face;
    return nullptr;
  }
  return face;
}

}  // namespace

GRPOBJECTBUILDERALGORITHMSTROKE::GRPOBJECTBUILDERALGORITHMSTROKE() { depth = 0.0f; }

GRPELEMENT* GRPOBJECTBUILDERALGORITHMSTROKE::Execute(GRPSHAPE* shape) {
  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  element->SetMesh(BuildMesh(shape));
  return element;
}

GRPMESH* GRPOBJECTBUILDERALGORITHMSTROKE::BuildMesh(GRPSHAPE* shape) {
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh) return nullptr;
  if (!shape || shape->contours.empty() || !shape->contours[0]) return mesh;
  const GRPSPLINE* contour = shape->contours[0];
  const int32_t records = static_cast<int32_t>(contour->points.size());
  const int64_t reserve = static_cast<int64_t>(records) * 2 * reserveFactor;
  if (reserve > 0 && reserve <= (1 << 24)) mesh->GetFaces().Resize(static_cast<uint32_t>(reserve));

  RING ring;
  int32_t counter = 0;
  BuildRing(contour, ring, counter);
  if (!AddFrontFaces(ring, mesh, counter) || (depth != 0.0f && !AddSideWalls(ring, records, mesh, counter))) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

// ================================================================ the ring

void GRPOBJECTBUILDERALGORITHMSTROKE::BuildRing(const GRPSPLINE* contour, RING& ring, int32_t& counter) {
  const int32_t records = static_cast<int32_t>(contour->points.size());
  for (int32_t i = 1; i < records; ++i) {
    const GRPPOINT& p0 = contour->points[i - 1]->point;
    const GRPPOINT& p1 = contour->points[i]->point;
    float dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 1e-6f) dx /= length, dy /= length;
    const float lx = -dy, ly = dx;  // the left perpendicular
    const GRPPOINT outer0(p0.x + lx * outerWidth, p0.y + ly * outerWidth, p0.z + zShift);
    const GRPPOINT inner0(p0.x - lx * innerWidth, p0.y - ly * innerWidth, p0.z);
    GRPPOINT outer1(p1.x + lx * outerWidth, p1.y + ly * outerWidth, p1.z + zShift);
    GRPPOINT inner1(p1.x - lx * innerWidth, p1.y - ly * innerWidth, p1.z);

    if (i == 1) {
      ring.push_back(Numbered(outer0, counter));
      ring.push_back(Numbered(inner0, counter));
      ring.push_back(Numbered(outer1, counter));
      ring.push_back(Numbered(inner1, counter));
      continue;
    }
    switch (joinMode) {
      case JOIN_NONE: break;
      case JOIN_MITRE: {
        const size_t m = ring.size();
        const GRPPOINT previousOuter0 = ring[m - 4], previousInner0 = ring[m - 3];
        GRPPOINT& previousOuter1 = ring[m - 2];
        GRPPOINT& previousInner1 = ring[m - 1];
        GRPPOINT outerCrossing, innerCrossing;
        const bool outerCrosses = LineCrossing(outer0, outer1, previousOuter0, previousOuter1, outerCrossing);
        const bool innerCrosses = LineCrossing(inner0, inner1, previousInner0, previousInner1, innerCrossing);
        const float ox = outerCrossing.x - innerCrossing.x, oy = outerCrossing.y - innerCrossing.y;
        if (mergeDistance > ox * ox + oy * oy) {
          ring.push_back(Numbered(outer0, counter));
          ring.push_back(Numbered(inner0, counter));
        } else {
          if (outerCrosses) previousOuter1.x = outerCrossing.x, previousOuter1.y = outerCrossing.y;
          if (innerCrosses) previousInner1.x = innerCrossing.x, previousInner1.y = innerCrossing.y;
        }
        break;
      }
      case JOIN_BEVEL: Bevel(ring, i, outer0, inner0, outer1, inner1, nullptr, counter); continue;
      default: continue;
    }
    ring.push_back(Numbered(outer1, counter));
    ring.push_back(Numbered(inner1, counter));
  }
}

void GRPOBJECTBUILDERALGORITHMSTROKE::Bevel(RING& ring, int32_t, const GRPPOINT& outer0, const GRPPOINT& inner0,
                                            GRPPOINT& outer1, GRPPOINT& inner1, GRPSHAPE*, int32_t& counter) {
  const size_t m = ring.size();
  if (m < 4) return;
  const GRPPOINT previousOuter0 = ring[m - 4], previousOuter1 = ring[m - 2], previousInner0 = ring[m - 3];
  GRPPOINT& previousInner1 = ring[m - 1];
  // The crossing point is used even when it lies outside the first segment;
  // "found" means it lies within that segment's range.
  GRPPOINT innerCrossing(0.0f, 0.0f, 0.0f), unused;
  const bool innerLines = SegmentIntersect2D(previousInner0, previousInner1, inner0, inner1, innerCrossing);
  const bool outerOverInner = SegmentIntersect2D(previousOuter0, previousOuter1, inner0, inner1, unused);
  const bool innerOverStart = SegmentIntersect2D(previousInner0, previousInner1, outer0, inner0, unused);

  if (innerLines && !outerOverInner) {
    previousInner1.x = innerCrossing.x, previousInner1.y = innerCrossing.y;
  } else if (!innerLines && !outerOverInner && !innerOverStart) {
    outer1.x = innerCrossing.x, outer1.y = innerCrossing.y;
  } else if (innerLines && innerOverStart) {
    return;
  } else {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPOBJECTBUILDERALGORITHMSTROKE::Bevel",
                         u"GRPOBJECTBUILDERALGORITHMSTROKE::Bevel : Imposible condition found!");
  }
  ring.push_back(Numbered(outer1, counter));
  ring.push_back(Numbered(inner1, counter));
}

// ================================================================ faces

bool GRPOBJECTBUILDERALGORITHMSTROKE::AddFrontFaces(const RING& ring, GRPMESH* mesh, int32_t& counter) {
  const size_t m = ring.size();
  for (size_t k = 0; k + 2 <= m && m >= 2; k += 2) {
    const GRPPOINT& outer = ring[k];
    const GRPPOINT& inner = ring[k + 1];
    const GRPPOINT& nextOuter = ring[(k + 2) % m];
    const GRPPOINT& nextInner = ring[(k + 3) % m];

    GRPFACE* first = AppendFace(mesh, outer, inner, nextOuter);
    if (!first) return false;
    first->normal.Set(0.0f, 0.0f, 1.0f);
    first->SetTexCoord(0, 1.0f, 0.0f);
    first->SetTexCoord(1, 0.0f, 0.0f);
    first->SetTexCoord(2, 1.0f, 0.0f);
    if (backFaces != 0.0f) {
      const GRPPOINT a = Lifted(outer, depth, counter);
      const GRPPOINT b = Lifted(nextOuter, depth, counter);
      const GRPPOINT c = Lifted(inner, depth, counter);
      GRPFACE* back = AppendFace(mesh, a, b, c);
      if (!back) return false;
      back->normal.Set(0.0f, 0.0f, -1.0f);
    }

    GRPFACE* second = AppendFace(mesh, inner, nextInner, nextOuter);
    if (!second) return false;
    second->normal.Set(0.0f, 0.0f, 1.0f);
    second->SetTexCoord(0, 0.0f, 0.0f);
    second->SetTexCoord(1, 0.0f, 0.0f);
    second->SetTexCoord(2, 1.0f, 0.0f);
    if (backFaces != 0.0f) {
      const GRPPOINT a = Lifted(inner, depth, counter);
      const GRPPOINT b = Lifted(nextOuter, depth, counter);
      const GRPPOINT c = Lifted(nextInner, depth, counter);
      GRPFACE* back = AppendFace(mesh, a, b, c);
      if (!back) return false;
      back->normal.Set(0.0f, 0.0f, -1.0f);
    }
  }
  return true;
}

bool GRPOBJECTBUILDERALGORITHMSTROKE::AddSideWalls(const RING& ring, int32_t records, GRPMESH* mesh, int32_t& counter) {
  // One wall per segment that left its pairs in the ring: join modes that
  // add fewer pairs than segments (1, 3) leave the later segments without.
  for (int32_t j = 1; j < records; ++j) {
    const size_t k = 2 * static_cast<size_t>(j - 1);
    if (k + 3 >= ring.size()) break;
    const GRPPOINT &outer = ring[k], &inner = ring[k + 1], &nextOuter = ring[k + 2], &nextInner = ring[k + 3];

    // Each lifted point is made for the face that uses it, numbered in
    // corner order.
    const GRPPOINT outerBack = Lifted(outer, depth, counter);
    GRPFACE* face = AppendFace(mesh, outer, nextOuter, outerBack);
    if (!face) return false;
    face->ComputeNormal();
    GRPVECTOR normal = face->normal;
    const GRPPOINT nextOuterBack = Lifted(nextOuter, depth, counter);
    const GRPPOINT outerBackAgain = Lifted(outer, depth, counter);
    face = AppendFace(mesh, nextOuter, nextOuterBack, outerBackAgain);
    if (!face) return false;
    face->normal = normal;

    const float lift = depth + zShift;
    const GRPPOINT innerBack = Lifted(inner, lift, counter);
    face = AppendFace(mesh, inner, innerBack, nextInner);
    if (!face) return false;
    face->ComputeNormal();
    normal = face->normal;
    const GRPPOINT innerBackAgain = Lifted(inner, lift, counter);
    const GRPPOINT nextInnerBack = Lifted(nextInner, lift, counter);
    face = AppendFace(mesh, nextInner, innerBackAgain, nextInnerBack);
    if (!face) return false;
    face->normal = normal;
  }
  return true;
}
