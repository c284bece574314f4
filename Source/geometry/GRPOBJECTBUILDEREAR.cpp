// Ear-clipping triangulation of contour 0 of a shape, its predicates, and
// the small 2-D helpers.
//
// The clipping itself is EARRING's (EARRING.h): exact tests, a local search
// for the next ear and a grid of the points that can block it, in
// a loop, so large contours cannot exhaust the stack, with its scratch
// values in the call, so separate algorithm objects may clip on several
// threads. IsEar and the predicates here are the plain forms, with the
// tolerances of single precision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "BUILDERFACTORY.h"
#include "EARRING.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

// ================================================================ ear predicates

GRPOBJECTBUILDER::EXTREMES GRPOBJECTBUILDER::FindExtremePoints(const ZVECTOR<GRPPOINT*>& polygon) {
  EXTREMES extremes;
  const uint32_t count = polygon.GetSize();
  if (count == 0) return extremes;
  extremes.smallestX = extremes.smallestY = extremes.largestX = extremes.largestY = polygon.FastGet(0);
  for (uint32_t i = 1; i < count; ++i) {
    GRPPOINT* point = polygon.FastGet(i);
    if (point->x < extremes.smallestX->x) extremes.smallestX = point;
    if (point->y < extremes.smallestY->y) extremes.smallestY = point;
    if (point->x > extremes.largestX->x) extremes.largestX = point;
    if (point->y > extremes.largestY->y) extremes.largestY = point;
  }
  return extremes;
}

namespace {

GRPOBJECTBUILDER::NEIGHBOURS NeighboursAt(const ZVECTOR<GRPPOINT*>& polygon, int32_t position) {
  GRPOBJECTBUILDER::NEIGHBOURS neighbours;
  const int32_t count = static_cast<int32_t>(polygon.GetSize());
  neighbours.nextPosition = (position + 1) % count;
  neighbours.previousPosition = (position - 1 + count) % count;
  neighbours.next = polygon.FastGet(static_cast<uint32_t>(neighbours.nextPosition));
  neighbours.previous = polygon.FastGet(static_cast<uint32_t>(neighbours.previousPosition));
  return neighbours;
}

}  // namespace

GRPOBJECTBUILDER::NEIGHBOURS GRPOBJECTBUILDER::EarNeighbours(const ZVECTOR<GRPPOINT*>& polygon,
                                                             const GRPPOINT* vertex) {
  const int position = polygon.Find(const_cast<GRPPOINT*>(vertex));
  return position < 0 ? NEIGHBOURS() : NeighboursAt(polygon, position);
}

bool GRPOBJECTBUILDER::EarPointOnSegment(const GRPPOINT& s0, const GRPPOINT& s1, const GRPPOINT& p) {
  // The coordinates are floats, the tolerance a double: every comparison
  // with it takes place in double (in single precision it would vanish).
  const double e = 1e-11;
  if (std::fabs(s1.x - s0.x) <= e) {
    const bool withinY = (s0.y <= p.y && p.y <= s1.y) || (s1.y <= p.y && p.y <= s0.y);
    return withinY && s0.x + e <= p.x && p.x <= s1.x + e;
  }
  // The range test first: it is cheap and settles most points.
  const float lowX = s0.x < s1.x ? s0.x : s1.x, highX = s0.x < s1.x ? s1.x : s0.x;
  const float lowY = s0.y < s1.y ? s0.y : s1.y, highY = s0.y < s1.y ? s1.y : s0.y;
  if (!(lowX <= p.x && p.x <= highX && lowY <= p.y && p.y <= highY)) return false;
  const float m = (s1.y - s0.y) / (s1.x - s0.x);
  const float y = s0.y - m * s0.x + m * p.x;
  return p.y - e < y && y < p.y + e;
}

bool GRPOBJECTBUILDER::EarPointInTriangle(const GRPPOINT& p, const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& d) {
  auto same = [&p](const GRPPOINT& corner) { return p.x == corner.x && p.y == corner.y && p.z == corner.z; };
  if (same(a) || same(b) || same(d)) return false;
  if (EarPointOnSegment(a, b, p) || EarPointOnSegment(a, d, p) || EarPointOnSegment(b, d, p)) return true;

  const float g0x = d.x - a.x, g0y = d.y - a.y, g0z = d.z - a.z;
  const float g1x = b.x - a.x, g1y = b.y - a.y, g1z = b.z - a.z;
  const float g2x = p.x - a.x, g2y = p.y - a.y, g2z = p.z - a.z;
  const float d00 = g0x * g0x + g0y * g0y + g0z * g0z;
  const float d11 = g1x * g1x + g1y * g1y + g1z * g1z;
  const float d22 = g2x * g2x + g2y * g2y + g2z * g2z;
  if (d00 <= 1e-11 || d11 <= 1e-11 || d22 <= 1e-11) return false;
  const float d01 = g0x * g1x + g0y * g1y + g0z * g1z;
  const float d02 = g0x * g2x + g0y * g2y + g0z * g2z;
  const float d12 = g1x * g2x + g1y * g2y + g1z * g2z;
  const double denom = static_cast<float>(d00 * d11 - d01 * d01);
  if (denom < 1e-11) return false;
  const double inverse = 1.0 / denom;
  const double u = static_cast<float>(d11 * d02 - d01 * d12) * inverse;
  const double w = static_cast<float>(d00 * d12 - d01 * d02) * inverse;
  if (u < 0) return false;
  return w >= 0 && u + w < 1;
}

// ---------------------------------------------------------------- one triangle, many points
// The same operations as EarPointOnSegment and EarPointInTriangle, in the
// same order and precision; only what depends on the triangle alone is
// worked out once.

GRPOBJECTBUILDER::EARTRIANGLE::EDGE::EDGE(const GRPPOINT& s0, const GRPPOINT& s1) {
  const double e = 1e-11;
  vertical = std::fabs(s1.x - s0.x) <= e;
  if (vertical) {
    lowY = s0.y < s1.y ? s0.y : s1.y;
    highY = s0.y < s1.y ? s1.y : s0.y;
    fromX = s0.x + e;
    toX = s1.x + e;
    return;
  }
  lowX = s0.x < s1.x ? s0.x : s1.x;
  highX = s0.x < s1.x ? s1.x : s0.x;
  lowY = s0.y < s1.y ? s0.y : s1.y;
  highY = s0.y < s1.y ? s1.y : s0.y;
  slope = (s1.y - s0.y) / (s1.x - s0.x);
  intercept = s0.y - slope * s0.x;
}

bool GRPOBJECTBUILDER::EARTRIANGLE::EDGE::Holds(const GRPPOINT& p) const {
  const double e = 1e-11;
  if (vertical) return lowY <= p.y && p.y <= highY && fromX <= p.x && p.x <= toX;
  if (!(lowX <= p.x && p.x <= highX && lowY <= p.y && p.y <= highY)) return false;
  const float y = intercept + slope * p.x;
  return p.y - e < y && y < p.y + e;
}

GRPOBJECTBUILDER::EARTRIANGLE::EARTRIANGLE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& d)
    : a(a), b(b), d(d), ab(a, b), ad(a, d), bd(b, d) {
  g0x = d.x - a.x, g0y = d.y - a.y, g0z = d.z - a.z;
  g1x = b.x - a.x, g1y = b.y - a.y, g1z = b.z - a.z;
  d00 = g0x * g0x + g0y * g0y + g0z * g0z;
  d11 = g1x * g1x + g1y * g1y + g1z * g1z;
  d01 = g0x * g1x + g0y * g1y + g0z * g1z;
  const double denom = static_cast<float>(d00 * d11 - d01 * d01);
  spans = !(d00 <= 1e-11 || d11 <= 1e-11) && !(denom < 1e-11);
  inverse = spans ? 1.0 / denom : 0.0;

  // Most points of a polygon lie well away from a given triangle; a box
  // around it lets the ear test skip them, where that cannot change an
  // answer. Only the edge tests can accept a point of a triangle that does
  // not span (they look inside each edge's own box, 1e-11 beyond it for a
  // vertical edge). For a spanning triangle in a plane of constant z, with
  // sides from a of lengths g0 and g1, angle A at a, sharpest angle S and
  // longest side L, the barycentric coordinates of a point p are computed
  // within about K·ε·|p − a| / (min(g0, g1) · sin²A) (ε = 2^-24, K ≤ 32 for
  // these few operations), while a point at distance t outside the triangle
  // misses one of them by at least t · sin(S/2) / L. With
  // Q = 2L / (min(g0, g1) · sin²A · sin S), a box wider than the triangle by
  // t = 8·K·ε·Q·L on every side leaves every point outside it missing by more
  // than twice its rounding, when K·ε·Q ≤ 0.05. Slivers sharper than that
  // (fine samples of a curve) are tested in full against every point.
  const float lowX = std::min({a.x, b.x, d.x}), highX = std::max({a.x, b.x, d.x});
  const float lowY = std::min({a.y, b.y, d.y}), highY = std::max({a.y, b.y, d.y});
  const double magnitude = std::max({std::fabs(lowX), std::fabs(highX), std::fabs(lowY), std::fabs(highY)});
  double margin = 1e-9 * (1.0 + magnitude);
  prunable = std::isfinite(magnitude) && !spans;
  if (spans && std::isfinite(magnitude) && a.z == b.z && b.z == d.z) {
    const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
    const double adx = double(d.x) - a.x, ady = double(d.y) - a.y;
    const double bdx = double(d.x) - b.x, bdy = double(d.y) - b.y;
    const double sideAB = std::sqrt(abx * abx + aby * aby), sideAD = std::sqrt(adx * adx + ady * ady);
    const double sideBD = std::sqrt(bdx * bdx + bdy * bdy);
    const double twiceArea = std::fabs(abx * ady - aby * adx);
    const double fromA = std::min(sideAB, sideAD), longest = std::max({sideAB, sideAD, sideBD});
    if (fromA > 0 && sideBD > 0 && twiceArea > 0) {
      const double sinA = twiceArea / (sideAB * sideAD);
      const double sinSharpest = std::min({sinA, twiceArea / (sideAB * sideBD), twiceArea / (sideAD * sideBD)});
      const double kEpsilon = 32.0 / 16777216.0;
      const double error = kEpsilon * 2.0 * longest / (fromA * sinA * sinA * sinSharpest);
      if (error <= 0.05) {
        prunable = true;
        margin += 8.0 * error * longest;
      }
    }
  }
  boxLowX = lowX - margin;
  boxHighX = highX + margin;
  boxLowY = lowY - margin;
  boxHighY = highY + margin;
}

bool GRPOBJECTBUILDER::EARTRIANGLE::Contains(const GRPPOINT& p) const {
  if (prunable && (p.x < boxLowX || p.x > boxHighX || p.y < boxLowY || p.y > boxHighY)) return false;
  auto same = [&p](const GRPPOINT& corner) { return p.x == corner.x && p.y == corner.y && p.z == corner.z; };
  if (same(a) || same(b) || same(d)) return false;
  if (ab.Holds(p) || ad.Holds(p) || bd.Holds(p)) return true;
  if (!spans) return false;
  const float g2x = p.x - a.x, g2y = p.y - a.y, g2z = p.z - a.z;
  const float d22 = g2x * g2x + g2y * g2y + g2z * g2z;
  if (d22 <= 1e-11) return false;
  const float d02 = g0x * g2x + g0y * g2y + g0z * g2z;
  const float d12 = g1x * g2x + g1y * g2y + g1z * g2z;
  const double u = static_cast<float>(d11 * d02 - d01 * d12) * inverse;
  const double w = static_cast<float>(d00 * d12 - d01 * d02) * inverse;
  if (u < 0) return false;
  return w >= 0 && u + w < 1;
}

// ================================================================ clipping

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::IsEar(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT* vertex) {
  const int position = polygon.Find(const_cast<GRPPOINT*>(vertex));
  return position >= 0 && IsEarAt(polygon, position);
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::IsEarAt(const ZVECTOR<GRPPOINT*>& polygon, int32_t position) {
  const GRPOBJECTBUILDER::NEIGHBOURS around = NeighboursAt(polygon, position);
  const GRPPOINT& v = *polygon.FastGet(static_cast<uint32_t>(position));
  const GRPPOINT& p = *around.previous;
  const GRPPOINT& n = *around.next;
  const float c = (v.x - p.x) * (n.y - p.y) - (v.y - p.y) * (n.x - p.x);
  if (!(c < 1e-11)) return false;
  const GRPOBJECTBUILDER::EARTRIANGLE triangle(v, n, p);
  const uint32_t count = polygon.GetSize();
  for (uint32_t i = 0; i < count; ++i) {
    const GRPPOINT* other = polygon.FastGet(i);
    if (other == around.previous || other == around.next) continue;
    if (triangle.Contains(*other)) return false;
  }
  return true;
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::ClipInto(EARRING& ring, bool numberByPosition, uint32_t points,
                                                          ZVECTOR<GRPFACE*>& faces) const {
  const bool front = faceNormal.z > 0;
  const GRPPOINT cornerNormal(0.0f, 0.0f, front ? 1.0f : -1.0f);
  const GRPPOINT normals[3] = {cornerNormal, cornerNormal, cornerNormal};
  // Up to one face per point: the list is reserved at once (it grows by a
  // fixed step otherwise, copying itself each time), and the faces share
  // one block of memory, which lives until the last of them is deleted.
  if (faces.GetSize() + points > faces.GetCapacity()) faces.Resize(faces.GetSize() + points);
  GRPFACE::BLOCK* block = points > 0 ? GRPFACE::BLOCK::Create(points, false) : nullptr;
  const auto corner = [&](int32_t position) {
    const GRPPOINT& point = ring.Point(position);
    return GRPPOINT(point.x, point.y, point.z + zOffset, numberByPosition ? position : point.index);
  };
  const bool whole = ring.Clip([&](int32_t ear, int32_t previous, int32_t next) {
    const GRPPOINT e = corner(ear), p = corner(previous), n = corner(next);
    const GRPPOINT corners[3] = {e, front ? p : n, front ? n : p};
    // The clipper gives no texture coordinates.
    GRPFACE* face = block ? block->Add(corners, normals) : nullptr;
    if (!face) {
      static const GRPPOINT unused[3];
      face = new (std::nothrow) GRPFACE(corners, unused, normals);
      if (!face) return;
      // Its records live in its own block of points, which goes with it.
      for (GRPPOINT*& coordinate : face->texturecoordinates) coordinate = nullptr;
    }
    face->normal.Set(0.0f, 0.0f, 1.0f);
    faces.Add(face);
  }, [&faces](int32_t taken) {
    for (; taken > 0 && faces.GetSize() > 0; --taken) {
      delete faces.GetLast();
      faces.DeleteIndex(faces.GetSize() - 1);
    }
  });
  if (block) block->Release();
  return whole;
}

void GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::ClipIntoArrays(EARRING& ring, uint32_t points,
                                                                GRPMESH* mesh) const {
  // At most one triangle per point less two. The arrays are what
  // SetFaceBuffers makes of the faces ClipInto gives: every corner a vertex
  // of its own, numbered in order, with the corner normal and texture
  // coordinates (0, 0).
  const uint64_t most = points >= 3 ? 3 * (uint64_t(points) - 2) : 0;
  if (most == 0) return;
  if (most > uint64_t(INT32_MAX)) throw std::bad_alloc();
  std::unique_ptr<GRPMESH::VERTEX[]> vertices(GRPMESH::AllocateVertices(static_cast<int32_t>(most)));
  std::unique_ptr<uint32_t[]> indices(GRPMESH::AllocateIndices(static_cast<int32_t>(most)));
  if (!vertices || !indices) throw std::bad_alloc();
  const bool front = faceNormal.z > 0;
  const float normalZ = front ? 1.0f : -1.0f;
  uint32_t k = 0;
  const auto put = [&](int32_t position) {
    const GRPPOINT& point = ring.Point(position);
    GRPMESH::VERTEX& vertex = vertices[k];
    vertex = {{point.x, point.y, point.z + zOffset}, {0.0f, 0.0f, normalZ}, {0.0f, 0.0f}};
    indices[k] = k;
    ++k;
  };
  ring.Clip(
      [&](int32_t ear, int32_t previous, int32_t next) {
        put(ear);
        put(front ? previous : next);
        put(front ? next : previous);
      },
      [&k](int32_t taken) { k -= 3 * static_cast<uint32_t>(taken); });
  // No triangle leaves the mesh without arrays, as SetFaceBuffers leaves a
  // mesh without faces.
  if (k == 0) return;
  mesh->SetVertices(vertices.release());
  mesh->SetVertexCount(static_cast<int32_t>(k));
  mesh->SetIndices(indices.release());
  mesh->SetIndexCount(static_cast<int32_t>(k));
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::ClipEars(ZVECTOR<GRPPOINT*>& polygon, ZVECTOR<GRPFACE*>& faces) {
  EARRING ring(polygon);
  const bool whole = ClipInto(ring, false, polygon.GetSize(), faces);
  // Clipped points are deleted; the rest stay in the polygon.
  std::vector<int32_t> remaining;
  ring.Remaining(remaining);
  std::vector<GRPPOINT*> kept;
  kept.reserve(remaining.size());
  for (int32_t position : remaining) kept.push_back(polygon.FastGet(static_cast<uint32_t>(position)));
  for (uint32_t i = 0; i < polygon.GetSize(); ++i)
    if (ring.Removed(static_cast<int32_t>(i))) delete polygon.FastGet(i);
  polygon.DeleteAll();
  for (GRPPOINT* point : kept) polygon.Add(point);
  return whole;
}

bool GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Fill(GRPSHAPE* shape, GRPMESH* mesh) {
  if (!shape || shape->contours.empty() || !shape->contours[0]) return true;
  const GRPSPLINE* contour = shape->contours[0];
  const size_t records = contour->points.size();
  if (records < 3) return true;

  // The last record closes the outline by repeating the first. The clip
  // reads the records where they are; each corner is numbered by its
  // record's position.
  try {
    EARRING ring(contour->points, records - 1);
    ClipInto(ring, true, static_cast<uint32_t>(records - 1), mesh->GetFaces());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

GRPMESH* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::BuildMesh(GRPSHAPE* shape) {
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (mesh && !Fill(shape, mesh)) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

GRPMESH* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::BuildArrays(GRPSHAPE* shape) {
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh || !shape || shape->contours.empty() || !shape->contours[0]) return mesh;
  const GRPSPLINE* contour = shape->contours[0];
  const size_t records = contour->points.size();
  if (records < 3) return mesh;
  try {
    EARRING ring(contour->points, records - 1);
    ClipIntoArrays(ring, static_cast<uint32_t>(records - 1), mesh);
  } catch (const std::bad_alloc&) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

GRPELEMENT* GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute(GRPSHAPE* shape) {
  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh) {
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  if (!Fill(shape, mesh)) {
    delete element;
    return nullptr;
  }
  return element;
}

// ================================================================ 2-D helpers

float Dot2D(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3) {
  return (p1.x - p2.x) * (p3.x - p2.x) + (p1.y - p2.y) * (p3.y - p2.y);
}

float Cross2D(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3) {
  return (p1.x - p2.x) * (p3.y - p2.y) - (p1.y - p2.y) * (p3.x - p2.x);
}

float Angle2D(const GRPPOINT& p, const GRPPOINT& q) {
  float degrees = std::atan2(q.y - p.y, q.x - p.x) * 57.29579f;
  if (degrees < 0) degrees += 360.0f;
  return degrees;
}
