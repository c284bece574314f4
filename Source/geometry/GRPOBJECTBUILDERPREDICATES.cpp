// The builder's small geometric predicates, on x and y unless stated.
#include <cfloat>

#include "GRPOBJECTBUILDER.h"

namespace {

using POINT = GRPSPLINE::POINT;

// Both ends are excluded, so a horizontal edge (a == b) never matches any value.
bool StrictlyBetween(float value, float a, float b) { return (a < value && value < b) || (b < value && value < a); }

}  // namespace

// Ignores z and skips the square root, so compare results with squared lengths: points 3 and 4
// apart in x and y give 25.
float GRPOBJECTBUILDER::SquaredDistance2D(const GRPPOINT* p, const GRPPOINT* q) {
  const float dx = p->x - q->x, dy = p->y - q->y;
  return dx * dx + dy * dy;
}

// Twice the signed area of the triangle: positive when p1, p2, p3 run counterclockwise with y up,
// zero when they are collinear. For (1,0), (0,1), (0,0) it is 1.
float GRPOBJECTBUILDER::TriangleSign(GRPPOINT p1, GRPPOINT p2, GRPPOINT p3) {
  return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
}

bool GRPOBJECTBUILDER::IsOrientedWith(const GRPPOINT* a, const GRPPOINT* b, const GRPPOINT* c) {
  const GRPVECTOR d1(a->x - b->x, a->y - b->y, a->z - b->z, 0.0f);
  const GRPVECTOR d2(b->x - c->x, b->y - c->y, b->z - c->z, 0.0f);
  // The comparison includes zero, so collinear or coincident points count as oriented.
  return GRPVECTOR::Cross(d1, d2).Dot3(GRPVECTOR::NEGZAXIS) >= 0.0f;
}

// Casts a ray towards +x and flips the answer at each edge it crosses. The walk leaves out the
// last record, which is expected to repeat the first point and close the contour.
bool GRPOBJECTBUILDER::PointInContour(GRPPOINT point, const GRPSPLINE* contour) {
  if (!contour || contour->points.size() < 2) return false;
  const std::vector<POINT*>& records = contour->points;
  const size_t n = records.size();
  bool inside = false;
  // Starting from the last distinct point makes the first pass test the closing edge. The size
  // check above keeps n - 2 from wrapping.
  const GRPPOINT* q = &records[n - 2]->point;
  for (size_t i = 0; i + 1 < n; ++i) {
    const GRPPOINT* r = &records[i]->point;
    if (StrictlyBetween(point.y, r->y, q->y)) {
      // This is dx/dy, not dy/dx, because the edge is solved for x at the point's height: from
      // (0,0) to (4,2) at y = 1, slope 2 gives x = 2.
      const float slope = r->y != q->y ? (r->x - q->x) / (r->y - q->y) : 1.0f;
      if (point.x <= (point.y - q->y) * slope + q->x) inside = !inside;
    }
    q = r;
  }
  return inside;
}

// The same ray test on a plain point list, again skipping a last entry that repeats the first.
bool GRPOBJECTBUILDER::PointInPolygon(GRPPOINT point, const ZVECTOR<GRPPOINT*>& polygon) {
  const uint32_t n = polygon.GetSize();
  if (n < 2) return false;
  bool inside = false;
  const GRPPOINT* q = polygon.Get(n - 2);
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const GRPPOINT* p = polygon.Get(i);
    // A null entry abandons the test with false, whatever crossings were already counted.
    if (!p || !q) return false;
    // Each end is classed as above the point or not, so a vertex exactly at its height counts as
    // below and an edge pair passing through it flips once. Differing classes also mean differing
    // y, so the division has a nonzero divisor.
    if ((p->y > point.y) != (q->y > point.y) && (point.y - q->y) * (p->x - q->x) / (p->y - q->y) + q->x >= point.x)
      inside = !inside;
    q = p;
  }
  return inside;
}

bool GRPOBJECTBUILDER::PointInContourStrict(GRPPOINT point, const GRPSPLINE* contour) {
  if (!contour || contour->points.empty()) return false;
  const std::vector<POINT*>& records = contour->points;
  const size_t n = records.size();
  int32_t crossings = 0;
  const GRPPOINT* q = &records[n - 1]->point;
  for (size_t i = 0; i + 1 < n; ++i) {
    const GRPPOINT* a = &records[i]->point;
    if (point.y == a->y && a->y == q->y) {
      if ((a->x > q->x && point.x > a->x) || (q->x > a->x && a->x > point.x)) return true;
    } else if (point.y == a->y) {
      --crossings;
    } else if (StrictlyBetween(point.y, a->y, q->y)) {
      const float s = a->y != q->y ? (a->x - q->x) / (a->y - q->y) : 0.0f;
      // A crossing exactly at point.x is not counted here, whereas PointInContour counts it.
      if ((point.y - q->y) * s + q->x > point.x) ++crossings;
    }
    q = a;
  }
  // The counter can fall below zero, and -1 % 2 is -1 in C++, so parity is tested against 0 rather
  // than 1.
  return crossings % 2 != 0;
}

// Results point at the contour's own records, not at copies, so they are usable only as long as
// those records live. A null or empty contour yields null for each requested extreme, and outputs
// the caller passes as null are skipped.
void GRPOBJECTBUILDER::FindContourExtremes(const GRPSPLINE* contour, GRPSPLINE::POINT** largestY,
                                           GRPSPLINE::POINT** smallestX, GRPSPLINE::POINT** smallestY,
                                           GRPSPLINE::POINT** largestX, GRPSPLINE::POINT** largestZ,
                                           GRPSPLINE::POINT** smallestZ) {
  POINT* first = contour && !contour->points.empty() ? contour->points[0] : nullptr;
  POINT *topY = first, *lowX = first, *lowY = first, *topX = first, *topZ = first, *lowZ = first;
  if (first)
    for (POINT* record : contour->points) {
      const GRPPOINT& p = record->point;
      // Strict comparisons keep the earliest record when several share an extreme.
      if (p.y > topY->point.y) topY = record;
      if (p.x < lowX->point.x) lowX = record;
      if (p.y < lowY->point.y) lowY = record;
      if (p.x > topX->point.x) topX = record;
      if (p.z > topZ->point.z) topZ = record;
      if (p.z < lowZ->point.z) lowZ = record;
    }
  if (largestY) *largestY = topY;
  if (smallestX) *smallestX = lowX;
  if (smallestY) *smallestY = lowY;
  if (largestX) *largestX = topX;
  if (largestZ) *largestZ = topZ;
  if (smallestZ) *smallestZ = lowZ;
}

// Measures to the contour's vertices, not to its edges, so a record beside the middle of a long
// edge still gets a large distance. Without input to measure, the result is FLT_MAX.
void GRPOBJECTBUILDER::GetClosestDistance(const GRPSPLINE* contour, const GRPSPLINE::POINT* record,
                                          float* squaredDistance) {
  float best = FLT_MAX;
  if (contour && record && !contour->points.empty()) {
    best = SquaredDistance2D(&contour->points.back()->point, &record->point);
    for (const POINT* candidate : contour->points) {
      const float distance = SquaredDistance2D(&candidate->point, &record->point);
      if (distance <= best) best = distance;
    }
  }
  if (squaredDistance) *squaredDistance = best;
}

// The index refers to b: the vertex of b nearest to any vertex of a, or -1 when a spline is
// missing or empty. Each vertex of b scans all of a, so the cost is the product of both sizes.
void GRPOBJECTBUILDER::FindClosestPointIndex(const GRPSPLINE* a, const GRPSPLINE* b, int32_t* index) {
  int32_t found = -1;
  if (a && b && !a->points.empty()) {
    float best = FLT_MAX;
    for (size_t i = 0; i < b->points.size(); ++i) {
      float distance = FLT_MAX;
      GetClosestDistance(a, b->points[i], &distance);
      // Ties go to the later vertex: squared distances 9, 4, 4 give index 2.
      if (distance <= best) {
        best = distance;
        found = static_cast<int32_t>(i);
      }
    }
  }
  if (index) *index = found;
}
