// Hole merging: each hole is cut into the contour that encloses it along a
// bridge, so that the ear clipper, which fills one outline, also fills
// shapes with holes.
//
// The merged contour walks the enclosing contour up to the bridge point, the
// bridge point itself, the hole from its bridge point once around, the hole's
// bridge point again and then the enclosing bridge point again before the
// rest of the enclosing contour. The bridge joins the closest points of the
// hole and the enclosing contour when it crosses nothing; otherwise
// HOLEMERGER finds one that does not (HOLEMERGER.h). Holes sharing a bridge
// point are cut in by the turn around it.
//
// The plain searches here (FindEnclosingContour, FindClosestPointPair) test
// every pair of points; MergeHoles answers as they do (but for contours
// that touch, see EnclosingContours), skipping the points that a box, or a
// band of heights, shows cannot change the answer.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "LOG.h"
#include "GRPOBJECTBUILDER.h"
#include "EXACTORIENTATION.h"
#include "HOLEMERGER.h"
#include "YBANDS.h"

namespace {

using POINT = GRPSPLINE::POINT;
using HOLE = GRPOBJECTBUILDER::HOLE;

int32_t PositionOf(const GRPSPLINE* contour, const POINT* record) {
  for (size_t i = 0; i < contour->points.size(); ++i)
    if (contour->points[i] == record) return static_cast<int32_t>(i);
  return -1;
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

// ================================================================ fast forms of the searches

namespace {

// GRPSPLINE::ContainsPoint for many points: a point outside the contour's
// box (widened by more than any rounding of a crossing) meets no edge or an
// even number of them; inside it, only the edges spanning its height count.
class CONTOURTEST {
 public:
  explicit CONTOURTEST(const GRPSPLINE* contour) : contour(contour) {
    const std::vector<POINT*>& points = contour->points;
    if (points.empty()) return;
    lowX = highX = points[0]->point.x, lowY = highY = points[0]->point.y;
    for (const POINT* record : points) {
      lowX = std::min(lowX, record->point.x), highX = std::max(highX, record->point.x);
      lowY = std::min(lowY, record->point.y), highY = std::max(highY, record->point.y);
    }
    margin = 1e-6f * std::max(std::fabs(lowX), std::fabs(highX)) + 1e-30f;
  }

  // The edges by height, for a long contour asked about many points (made
  // at the ninth question; the first ones walk every edge).
  const YBANDS* Bands() const {
    const std::vector<POINT*>& points = contour->points;
    if (bands || points.size() <= 32 || ++questions <= 8) return bands.get();
    std::vector<YBANDS::SEGMENT> spans;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const double yi = points[i]->point.y, yj = points[j]->point.y;
      spans.push_back({std::min(yi, yj), std::max(yi, yj)});
    }
    bands = std::make_unique<YBANDS>(spans);
    return bands.get();
  }

  // Whether the box may hold the point (false: the contour does not).
  bool MayHold(float x, float y) const {
    return !contour->points.empty() && lowY <= y && y < highY && lowX - margin <= x && x <= highX + margin;
  }

  bool OutsideBox(const POINT* record) const {
    const float x = record->point.x, y = record->point.y;
    return contour->points.empty() || !(lowX <= x && x <= highX && lowY <= y && y <= highY);
  }

  // Whether the record lies on one of the contour's edges (exactly).
  bool OnOutline(const POINT* record) const {
    const std::vector<POINT*>& points = contour->points;
    const GRPPOINT& p = record->point;
    auto onEdge = [&](uint32_t i) {
      const GRPPOINT& a = points[i]->point;
      const GRPPOINT& b = points[i == 0 ? points.size() - 1 : i - 1]->point;
      return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
             p.y <= std::max(a.y, b.y) && EXACTORIENTATION::Sign(a, b, p) == 0;
    };
    if (const YBANDS* bands = Bands()) return !bands->Visit(p.y, p.y, [&](uint32_t i) { return !onEdge(i); });
    for (uint32_t i = 0; i < points.size(); ++i)
      if (onEdge(i)) return true;
    return false;
  }

  bool Contains(const POINT* record) const {
    const float px = record->point.x, py = record->point.y;
    if (!MayHold(px, py)) return false;
    const YBANDS* bands = Bands();
    if (!bands) return contour->ContainsPoint(record);
    const std::vector<POINT*>& points = contour->points;
    bool inside = false;
    bands->Visit(py, py, [&](uint32_t i) {
      const size_t j = i == 0 ? points.size() - 1 : i - 1;
      const float xi = points[i]->point.x, yi = points[i]->point.y;
      const float xj = points[j]->point.x, yj = points[j]->point.y;
      if (yi != yj && (yi > py) != (yj > py)) {
        const float xc = (xj - xi) * ((py - yi) / (yj - yi)) + xi;
        if (xc > px) inside = !inside;
      }
      return true;
    });
    return inside;
  }

  float lowX = 0, highX = 0, lowY = 0, highY = 0;

 private:
  const GRPSPLINE* contour;
  float margin = 0;
  mutable std::unique_ptr<YBANDS> bands;
  mutable int questions = 0;
};

// FindEnclosingContour for every contour at once. Contour c encloses
// contour i when the first record of i that is not on c's outline lies
// inside c: for contours that do not touch, the same as asking whether any
// record of i does, but a hole touching its outline, or another hole, at a
// point is not taken for an island there.
std::vector<int32_t> EnclosingContours(const GRPSHAPE* shape) {
  const size_t count = shape->contours.size();
  std::vector<std::unique_ptr<CONTOURTEST>> tests;
  for (const GRPSPLINE* contour : shape->contours) tests.push_back(std::make_unique<CONTOURTEST>(contour));
  std::vector<int32_t> enclosing(count, -1);
  for (size_t i = 0; i < count; ++i) {
    int32_t last = -1, found = 0;
    for (size_t c = 0; c < count; ++c) {
      if (c == i || shape->contours[c]->points.empty()) continue;
      const CONTOURTEST& test = *tests[c];
      for (const POINT* record : shape->contours[i]->points) {
        if (test.OutsideBox(record)) break;
        if (test.OnOutline(record)) continue;
        if (test.Contains(record)) ++found, last = static_cast<int32_t>(c);
        break;
      }
    }
    enclosing[i] = found % 2 == 1 ? last : -1;
  }
  return enclosing;
}

// GRPOBJECTBUILDER::SquaredDistance2D, the same operations in the same order.
inline float SquaredDistance(float px, float py, float qx, float qy) {
  const float dx = px - qx, dy = py - qy;
  return dx * dx + dy * dy;
}

// FindClosestPointPair (hole, enclosing): a record of the enclosing contour
// farther from the hole's box than the best pair so far cannot replace it.
POINT* ClosestPair(const GRPSPLINE* hole, const GRPSPLINE* enclosing, POINT** ofEnclosing) {
  if (hole->points.empty()) return nullptr;
  const CONTOURTEST box(hole);
  // The hole's coordinates side by side: every candidate walks them all.
  std::vector<float> xs, ys;
  xs.reserve(hole->points.size()), ys.reserve(hole->points.size());
  for (const POINT* record : hole->points) xs.push_back(record->point.x), ys.push_back(record->point.y);
  const size_t last = xs.size() - 1;
  POINT* ofHole = nullptr;
  float best = FLT_MAX;
  for (POINT* candidate : enclosing->points) {
    const double x = candidate->point.x, y = candidate->point.y;
    const double dx = x < box.lowX ? box.lowX - x : x > box.highX ? x - box.highX : 0.0;
    const double dy = y < box.lowY ? box.lowY - y : y > box.highY ? y - box.highY : 0.0;
    const double bound = dx * dx + dy * dy;
    if (bound > 1e-30 && bound * (1 - 1e-6) > best) continue;
    // FindClosestPoint (hole, candidate) over the copied coordinates.
    const float cx = candidate->point.x, cy = candidate->point.y;
    size_t closest = last;
    float distance = SquaredDistance(xs[last], ys[last], cx, cy);
    for (size_t i = 0; i < xs.size(); ++i) {
      const float d = SquaredDistance(xs[i], ys[i], cx, cy);
      if (d < distance) distance = d, closest = i;
    }
    if (distance <= best) {
      best = distance;
      ofHole = hole->points[closest];
      *ofEnclosing = candidate;
    }
  }
  return ofHole;
}

float LargestX(const GRPSPLINE* contour) {
  float x = -FLT_MAX;
  for (const POINT* record : contour->points) x = std::max(x, record->point.x);
  return x;
}

}  // namespace

// ================================================================ merging

GRPSHAPE* GRPOBJECTBUILDER::MergeHoles(const GRPSHAPE* shape) {
  if (!shape) return nullptr;
  if (shape->contours.size() < 2) return shape->Clone();

  const std::vector<int32_t> enclosingOf = EnclosingContours(shape);
  std::vector<int32_t> outer;
  std::vector<HOLE> holes;
  for (size_t i = 0; i < shape->contours.size(); ++i) {
    const int32_t e = enclosingOf[i];
    if (e < 0) {
      outer.push_back(static_cast<int32_t>(i));
      continue;
    }
    HOLE hole;
    hole.hole = shape->contours[i];
    hole.holeIndex = static_cast<int32_t>(i);
    hole.enclosing = shape->contours[static_cast<size_t>(e)];
    hole.enclosingIndex = e;
    hole.holeBridgePoint = ClosestPair(hole.hole, hole.enclosing, &hole.enclosingBridgePoint);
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
  // a hole) has nowhere to go.
  std::erase_if(holes, [&outer](const HOLE& hole) {
    return std::find(outer.begin(), outer.end(), hole.enclosingIndex) == outer.end();
  });
  // Rightmost first: a ray to the right then meets only contours already
  // merged, or outer ones.
  std::vector<float> rightmost(shape->contours.size(), 0.0f);
  for (const HOLE& hole : holes) rightmost[static_cast<size_t>(hole.holeIndex)] = LargestX(hole.hole);
  std::stable_sort(holes.begin(), holes.end(), [&rightmost](const HOLE& a, const HOLE& b) {
    return rightmost[static_cast<size_t>(a.holeIndex)] > rightmost[static_cast<size_t>(b.holeIndex)];
  });

  std::unique_ptr<HOLEMERGER> merger(new (std::nothrow) HOLEMERGER(shape));
  if (!merger) {
    delete result;
    return nullptr;
  }
  for (const HOLE& hole : holes)
    if (!merger->Merge(hole))
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDER::MergeHoles",
                          "hole %d crosses its outline or another hole: left out", hole.holeIndex);

  bool complete = true;
  for (size_t n = 0; n < outer.size() && complete; ++n) {
    if (n > 0) {
      GRPSPLINE* next = new (std::nothrow) GRPSPLINE;
      complete = next && result->AddContour(next);
      if (!complete) break;
    }
    complete = merger->Append(outer[n], result);
  }
  if (!complete) {
    delete result;
    return nullptr;
  }
  for (GRPSPLINE* contour : result->contours)
    for (size_t i = 0; i < contour->points.size(); ++i) contour->points[i]->point.index = static_cast<int>(i);
  return result;
}
