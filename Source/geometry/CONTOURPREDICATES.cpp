// 2-D predicates on points and point records: orientation, range test,
// segment crossing and the ray-crossing polygon test.
#include "GRPSHAPE.h"

#include <algorithm>

// Decides how points and segments lie to each other, and from that whether a polygon contains a
// point. ContourOrientation gives 0 for collinear points and 1 or 2 for the two turns: (0,0),
// (1,0), (1,1) gives v = -1 and so 2. The segment test compares four such results, and the polygon
// test counts the edges a horizontal ray crosses. The overloads on point records pass their inner
// points on.
int ContourOrientation(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r) {
  const float v = (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
  if (v == 0.0f) return 0;
  return static_cast<double>(v) > 1e-11 ? 1 : 2;
}

int ContourOrientation(const GRPSPLINE::POINT& p, const GRPSPLINE::POINT& q, const GRPSPLINE::POINT& r) {
  return ContourOrientation(p.point, q.point, r.point);
}

// Tests only the box around p and r, so it means "on the segment" only once the three points are
// known to be collinear.
bool ContourOnSegment(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r) {
  return std::min(p.x, r.x) <= q.x && q.x <= std::max(p.x, r.x) && std::min(p.y, r.y) <= q.y &&
         q.y <= std::max(p.y, r.y);
}

bool ContourOnSegment(const GRPSPLINE::POINT& p, const GRPSPLINE::POINT& q, const GRPSPLINE::POINT& r) {
  return ContourOnSegment(p.point, q.point, r.point);
}

bool ContourSegmentsCross(const GRPPOINT& p1, const GRPPOINT& q1, const GRPPOINT& p2, const GRPPOINT& q2) {
  const int o1 = ContourOrientation(p1, q1, p2);
  const int o2 = ContourOrientation(p1, q1, q2);
  const int o3 = ContourOrientation(p2, q2, p1);
  const int o4 = ContourOrientation(p2, q2, q1);
  // Each segment has the other's ends on different sides; the checks below catch collinear
  // overlap.
  if (o1 != o2 && o3 != o4) return true;
  if (o1 == 0 && ContourOnSegment(p1, p2, q1)) return true;
  if (o2 == 0 && ContourOnSegment(p1, q2, q1)) return true;
  if (o3 == 0 && ContourOnSegment(p2, p1, q2)) return true;
  if (o4 == 0 && ContourOnSegment(p2, q1, q2)) return true;
  return false;
}

bool ContourSegmentsCross(const GRPSPLINE::POINT& p1, const GRPSPLINE::POINT& q1, const GRPSPLINE::POINT& p2,
                          const GRPSPLINE::POINT& q2) {
  return ContourSegmentsCross(p1.point, q1.point, p2.point, q2.point);
}

bool PolygonContainsPoint(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT& p) {
  const uint32_t n = polygon.GetSize();
  if (n < 3) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (polygon.Get(i) == nullptr) return false;
  // The ray runs right to x = 10000, so the polygon must lie left of that.
  const GRPPOINT far(10000.0f, p.y, 0.0f);
  int count = 0;
  uint32_t i = 0;
  do {
    const uint32_t next = (i + 1) % n;
    const GRPPOINT& a = *polygon.Get(i);
    const GRPPOINT& b = *polygon.Get(next);
    if (ContourSegmentsCross(a, b, p, far)) {
      if (ContourOrientation(a, p, b) == 0) {
        // An edge lying along the ray without holding p is not counted.
        if (ContourOnSegment(a, p, b)) return true;
      } else {
        ++count;
      }
    }
    i = next;
  } while (i != 0);
  return (count & 1) != 0;
}
