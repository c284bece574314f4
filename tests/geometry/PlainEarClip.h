// The ear clipper as plainly written, for the tests that check the
// builder's clipper picks the same ears: every predicate called afresh, the
// extreme points and every candidate scanned in full.
#pragma once

#include <utility>
#include <vector>

#include "GRPOBJECTBUILDER.h"

using XY = std::vector<std::pair<float, float>>;

// Corners as indices into the outline, the ear first. Equality goes by position: (0,1,2) and
// (1,2,0) differ, though they cover the same triangle.
struct Triangle {
  int a, b, c;
  bool operator==(const Triangle& o) const { return a == o.a && b == o.b && c == o.c; }
};

namespace {

bool PlainIsEar(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT* v) {
  const GRPOBJECTBUILDER::NEIGHBOURS around = GRPOBJECTBUILDER::EarNeighbours(polygon, v);
  const GRPPOINT &p = *around.previous, &n = *around.next;
  const float c = (v->x - p.x) * (n.y - p.y) - (v->y - p.y) * (n.x - p.x);
  // The outline runs clockwise: previous (0,0), v (0,1), next (1,0) give c = -1, a convex corner.
  // Flat corners pass too, and a NaN is refused.
  if (!(c < 1e-11)) return false;
  for (uint32_t i = 0; i < polygon.GetSize(); ++i) {
    const GRPPOINT* other = polygon.Get(i);
    // Neighbours are skipped by address, so another point at the same coordinates is still tested.
    if (other == around.previous || other == around.next) continue;
    if (GRPOBJECTBUILDER::EarPointInTriangle(*other, *v, n, p)) return false;
  }
  return true;
}

std::vector<Triangle> PlainClip(const XY& points) {
  ZVECTOR<GRPPOINT*> polygon;
  // The last point is dropped as the repeat that closes the outline.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    polygon.Add(new GRPPOINT(points[i].first, points[i].second, 0, static_cast<int>(i)));
  std::vector<Triangle> out;
  while (polygon.GetSize() > 0) {
    const GRPOBJECTBUILDER::EXTREMES e = GRPOBJECTBUILDER::FindExtremePoints(polygon);
    GRPPOINT* ear = nullptr;
    for (GRPPOINT* candidate : {e.smallestX, e.largestX, e.largestY, e.smallestY})
      if (PlainIsEar(polygon, candidate)) {
        ear = candidate;
        break;
      }
    // Without a break, the last ear in polygon order wins; stopping at the first would change the
    // triangles.
    if (!ear)
      for (uint32_t i = 0; i < polygon.GetSize(); ++i)
        if (PlainIsEar(polygon, polygon.Get(i))) ear = polygon.Get(i);
    if (!ear) break;
    const GRPOBJECTBUILDER::NEIGHBOURS around = GRPOBJECTBUILDER::EarNeighbours(polygon, ear);
    const bool repeats = (ear->x == around.previous->x && ear->y == around.previous->y) ||
                         (ear->x == around.next->x && ear->y == around.next->y);
    // An ear lying on a neighbour has no area: it leaves the polygon without giving a triangle.
    if (!repeats) out.push_back({ear->index, around.previous->index, around.next->index});
    polygon.Delete(ear);
    delete ear;
    // A square ends here after two triangles, with two points left to free below.
    if (polygon.GetSize() < 3) break;
  }
  polygon.DeleteContents();
  return out;
}

}  // namespace
