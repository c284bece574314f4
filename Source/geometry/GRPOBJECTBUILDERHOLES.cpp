// Hole merging: each hole is cut into the contour that encloses it along a
// bridge between their closest points, so that the ear clipper, which fills
// one simple outline, also fills shapes with holes.
//
// The merged contour walks the enclosing contour up to the bridge point, the
// bridge point itself, the hole from its bridge point once around, the hole's
// bridge point again and then the enclosing bridge point again before the
// rest of the enclosing contour; holes sharing a bridge point are cut in by
// the slope of their bridges.
#include <cfloat>
#include <memory>
#include <new>
#include <vector>

#include "GRPOBJECTBUILDER.h"

namespace {

using POINT = GRPSPLINE::POINT;
using HOLE = GRPOBJECTBUILDER::HOLE;

int32_t PositionOf(const GRPSPLINE* contour, const POINT* record) {
  for (size_t i = 0; i < contour->points.size(); ++i)
    if (contour->points[i] == record) return static_cast<int32_t>(i);
  return -1;
}

bool Append(GRPSHAPE* shape, const POINT* record) {
  const GRPPOINT& p = record->point;
  return shape->AddPoint(record->type, p.index, p.x, p.y, p.z, p.w);
}

// Adjacent swaps repeated once per hole: stable, and a comparison with a
// NaN slope never swaps.
template <class OUTOFORDER>
void SortPass(std::vector<HOLE>& holes, OUTOFORDER outOfOrder) {
  for (size_t pass = 0; pass < holes.size(); ++pass)
    for (size_t i = 0; i + 1 < holes.size(); ++i)
      if (outOfOrder(holes[i], holes[i + 1])) std::swap(holes[i], holes[i + 1]);
}

}  // namespace

// ================================================================ closest points and enclosure

GRPSPLINE::POINT* GRPOBJECTBUILDER::FindClosestPoint(const GRPSPLINE* contour, const GRPSPLINE::POINT* record,
                                                     float* squaredDistance) {
  if (!contour || !record || contour->points.empty()) return nullptr;
  POINT* closest = contour->points.back();
  float best = SquaredDistance2D(&closest->point, &record->point);
  for (POINT* candidate : contour->points) {
    const float distance = SquaredDistance2D(&candidate->point, &record->point);
    if (distance < best) {
      best = distance;
      closest = candidate;
    }
  }
  if (squaredDistance) *squaredDistance = best;
  return closest;
}

GRPSPLINE::POINT* GRPOBJECTBUILDER::FindClosestPointPair(const GRPSPLINE* a, const GRPSPLINE* b,
                                                         GRPSPLINE::POINT** recordOfB) {
  if (!a || !b) return nullptr;
  POINT* ofA = nullptr;
  float best = FLT_MAX;
  for (POINT* candidate : b->points) {
    float distance = 0.0f;
    POINT* closest = FindClosestPoint(a, candidate, &distance);
    if (closest && distance <= best) {
      best = distance;
      ofA = closest;
      if (recordOfB) *recordOfB = candidate;
    }
  }
  return ofA;
}

int32_t GRPOBJECTBUILDER::FindEnclosingContour(int32_t index, const GRPSHAPE* shape) {
  if (!shape || index < 0 || static_cast<size_t>(index) >= shape->contours.size()) return -1;
  const GRPSPLINE* contour = shape->contours[static_cast<size_t>(index)];
  int32_t enclosing = -1, count = 0;
  for (size_t c = 0; c < shape->contours.size(); ++c) {
    if (static_cast<int32_t>(c) == index) continue;
    const GRPSPLINE* other = shape->contours[c];
    for (const POINT* record : contour->points)
      if (other->ContainsPoint(record)) {
        ++count;
        enclosing = static_cast<int32_t>(c);
        break;
      }
  }
  return count % 2 == 1 ? enclosing : -1;
}

// ================================================================ merging

GRPSHAPE* GRPOBJECTBUILDER::MergeHoles(const GRPSHAPE* shape) {
  if (!shape) return nullptr;
  if (shape->contours.size() < 2) return shape->Clone();

  std::vector<GRPSPLINE*> outer;
  std::vector<HOLE> holes;
  for (size_t i = 0; i < shape->contours.size(); ++i) {
    const int32_t e = FindEnclosingContour(static_cast<int32_t>(i), shape);
    if (e < 0) {
      outer.push_back(shape->contours[i]);
      continue;
    }
    HOLE hole;
    hole.hole = shape->contours[i];
    hole.holeIndex = static_cast<int32_t>(i);
    hole.enclosing = shape->contours[static_cast<size_t>(e)];
    hole.enclosingIndex = e;
    hole.holeBridgePoint = FindClosestPointPair(hole.hole, hole.enclosing, &hole.enclosingBridgePoint);
    if (!hole.holeBridgePoint || !hole.enclosingBridgePoint) continue;
    hole.holeBridgeIndex = PositionOf(hole.hole, hole.holeBridgePoint);
    hole.enclosingBridgeIndex = PositionOf(hole.enclosing, hole.enclosingBridgePoint);
    hole.slope = (hole.enclosingBridgePoint->point.x - hole.holeBridgePoint->point.x) /
                 (hole.enclosingBridgePoint->point.y - hole.holeBridgePoint->point.y);
    holes.push_back(hole);
  }

  GRPSHAPE* result = new (std::nothrow) GRPSHAPE;
  if (!result || outer.empty()) return result;

  // A hole whose enclosing contour is itself a hole (inside an island inside
  // a hole) has nowhere to go; leaving it in would stop the walk below from
  // reaching the holes sorted after it.
  std::erase_if(holes, [&outer](const HOLE& hole) {
    for (const GRPSPLINE* contour : outer)
      if (contour == hole.enclosing) return false;
    return true;
  });

  SortPass(holes, [](const HOLE& a, const HOLE& b) { return a.enclosingIndex > b.enclosingIndex; });
  SortPass(holes, [](const HOLE& a, const HOLE& b) {
    return a.enclosingIndex == b.enclosingIndex && a.enclosingBridgeIndex > b.enclosingBridgeIndex;
  });
  SortPass(holes, [](const HOLE& a, const HOLE& b) {
    return a.enclosingIndex == b.enclosingIndex && a.enclosingBridgeIndex == b.enclosingBridgeIndex &&
           a.slope > b.slope;
  });

  size_t n = 0, k = 0;
  int32_t j = 0;
  bool complete = true;
  while (complete) {
    const GRPSPLINE* current = outer[n];
    const HOLE* hole = k < holes.size() && holes[k].enclosing == current ? &holes[k] : nullptr;
    const int32_t stop = hole ? hole->enclosingBridgeIndex : static_cast<int32_t>(current->points.size());
    for (; j < stop && complete; ++j) complete = Append(result, current->points[static_cast<size_t>(j)]);
    if (hole) {
      const std::vector<POINT*>& ring = hole->hole->points;
      complete = complete && Append(result, current->points[static_cast<size_t>(j)]);
      for (size_t r = static_cast<size_t>(hole->holeBridgeIndex); r < ring.size() && complete; ++r)
        complete = Append(result, ring[r]);
      for (size_t r = 0; r < static_cast<size_t>(hole->holeBridgeIndex) && complete; ++r)
        complete = Append(result, ring[r]);
      complete = complete && Append(result, hole->holeBridgePoint);
      ++k;
      continue;
    }
    j = 0;
    if (++n == outer.size()) break;
    GRPSPLINE* next = new (std::nothrow) GRPSPLINE;
    complete = next && result->AddContour(next);
  }

  if (!complete) {
    delete result;
    return nullptr;
  }
  for (GRPSPLINE* contour : result->contours)
    for (size_t i = 0; i < contour->points.size(); ++i) contour->points[i]->point.index = static_cast<int>(i);
  return result;
}
