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
// point are cut in by the turn around it. An outline of many holes (map
// data, not a glyph) skips the closest points for the ray (MergeHoles).
//
// Outlines from outside are not always simple: a hole reaching out through
// its outline is cut out of it (HOLECROSSING.h), or where that is not plain
// merged all the same for the ear clipper to deal with the crossing, with a
// warning either way; a contour on one line is left out, contours lying
// along each other cancel out, and a small hole turned out through its
// outline's coast, touching it from outside, is left out (EnclosingContours).
//
// The plain searches here (FindEnclosingContour, FindClosestPointPair) test
// every pair of points; MergeHoles answers as they do (but for contours
// that touch or cross, see EnclosingContours), skipping the points that a
// box, or their order of height, shows cannot change the answer.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "LOG.h"
#include "GRPOBJECTBUILDER.h"
#include "EXACTORIENTATION.h"
#include "HOLECROSSING.h"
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
// contour i when most of i's records that are not on c's outline (the first
// few that are not) lie inside c: for contours that do not touch or cross,
// the same as asking whether any record of i does, but a hole touching its
// outline, or another hole, at a point is not taken for an island there, and
// a hole reaching out through its outline is still a hole. A contour with
// every record on c's outline decides by the middles of its edges; one
// lying wholly along c (the two the same outline) is taken as inside it, so
// that the two cancel out.
//
// A contour that nothing encloses but that touches a far larger contour from
// outside (some record on its outline, none inside) is a hole of it that
// the data turned out at the coast: it is left out rather than filled
// outside the outline. Contours of like size touching at a corner (a
// checkerboard) are both filled: kTurnedOutHoleShare bounds the share of
// the touched contour's area such a hole may have.
struct ENCLOSURE {
  std::vector<int32_t> enclosing;  // each contour's, −1 for an outer one
  std::vector<bool> crossing;      // records on both sides of its enclosing contour
  std::vector<int32_t> touched;    // for a hole turned out, the contour it touches, else −1
};

constexpr double kTurnedOutHoleShare = 1e-3;

double AreaOf(const GRPSPLINE* contour) {
  const std::vector<POINT*>& points = contour->points;
  double twice = 0;
  for (size_t i = 0, j = points.empty() ? 0 : points.size() - 1; i < points.size(); j = i++)
    twice += static_cast<double>(points[j]->point.x) * points[i]->point.y -
             static_cast<double>(points[i]->point.x) * points[j]->point.y;
  return std::fabs(twice) / 2;
}

// Whether every record of the contour lies outside the test's contour or on
// its outline, and at least one on it.
bool TouchesFromOutside(const std::vector<POINT*>& records, const CONTOURTEST& test) {
  bool touching = false;
  for (const POINT* record : records) {
    if (test.OutsideBox(record)) continue;
    if (test.OnOutline(record)) touching = true;
    else if (test.Contains(record)) return false;
  }
  return touching;
}

ENCLOSURE EnclosingContours(const GRPSHAPE* shape) {
  const size_t count = shape->contours.size();
  std::vector<std::unique_ptr<CONTOURTEST>> tests;
  for (const GRPSPLINE* contour : shape->contours) tests.push_back(std::make_unique<CONTOURTEST>(contour));
  ENCLOSURE result{std::vector<int32_t>(count, -1), std::vector<bool>(count, false), std::vector<int32_t>(count, -1)};
  std::vector<double> areas;
  for (const GRPSPLINE* contour : shape->contours) areas.push_back(AreaOf(contour));
  // A few votes settle it: a crossing hole mostly lies on its filled side.
  constexpr int kVotes = 15;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<POINT*>& records = shape->contours[i]->points;
    if (records.empty()) continue;
    const CONTOURTEST& own = *tests[i];
    int32_t last = -1, found = 0, touched = -1;
    bool crossing = false;
    for (size_t c = 0; c < count; ++c) {
      if (c == i || shape->contours[c]->points.empty()) continue;
      const CONTOURTEST& test = *tests[c];
      if (own.lowX > test.highX || own.highX < test.lowX || own.lowY > test.highY || own.highY < test.lowY) continue;
      int inside = 0, outside = 0, on = 0;
      for (const POINT* record : records) {
        if (test.OutsideBox(record)) ++outside;
        else if (test.OnOutline(record)) ++on;
        else if (test.Contains(record)) ++inside;
        else ++outside;
        // Three alike settle the common case; a mixed count goes on.
        if (inside + outside == kVotes || (inside + outside == 3 && (inside == 0 || outside == 0))) break;
      }
      if (inside + outside == 0) {
        // Every record on c's outline: the middles of the edges decide.
        POINT middle(POINT::LINE);
        for (size_t k = 0; k < records.size() && inside + outside < kVotes; ++k) {
          const GRPPOINT &a = records[k]->point, &b = records[k + 1 < records.size() ? k + 1 : 0]->point;
          middle.point.x = a.x + (b.x - a.x) / 2, middle.point.y = a.y + (b.y - a.y) / 2;
          if (test.OnOutline(&middle)) continue;
          if (test.Contains(&middle)) ++inside;
          else ++outside;
        }
        if (inside + outside == 0) inside = 1;
      }
      // A small contour touching c, as much inside it as out, is a hole
      // crossing c's coast (filled as an island, its half outside would
      // be covered).
      const bool crossingHole = inside > 0 && inside == outside && on > 0 && areas[i] <= kTurnedOutHoleShare * areas[c];
      if (inside > outside || crossingHole) {
        ++found, last = static_cast<int32_t>(c);
        crossing = outside > 0;
      } else if (inside == 0 && touched < 0 && areas[i] <= kTurnedOutHoleShare * areas[c] &&
                 TouchesFromOutside(records, test)) {
        touched = static_cast<int32_t>(c);
      }
    }
    result.enclosing[i] = found % 2 == 1 ? last : -1;
    result.crossing[i] = found % 2 == 1 && crossing;
    result.touched[i] = found == 0 ? touched : -1;
  }
  return result;
}

// Whether every record of the contour lies on one line (or one point).
bool Flat(const GRPSPLINE* contour) {
  const std::vector<POINT*>& records = contour->points;
  size_t other = 1;
  while (other < records.size() && records[other]->point.x == records[0]->point.x &&
         records[other]->point.y == records[0]->point.y)
    ++other;
  for (size_t k = other + 1; k < records.size(); ++k)
    if (EXACTORIENTATION::Sign(records[0]->point, records[other]->point, records[k]->point) != 0) return false;
  return true;
}

// GRPOBJECTBUILDER::SquaredDistance2D, the same operations in the same order.
inline float SquaredDistance(float px, float py, float qx, float qy) {
  const float dx = px - qx, dy = py - qy;
  return dx * dx + dy * dy;
}

// The records of a contour in order of height, for the closest-pair search
// of every hole it encloses.
struct BYHEIGHT {
  std::vector<float> y;             // ascending
  std::vector<uint32_t> order;      // the record at each place
  std::vector<uint32_t> notNumbers;  // the records whose height is not a number
};

BYHEIGHT ByHeight(const GRPSPLINE* contour) {
  BYHEIGHT sorted;
  const std::vector<POINT*>& points = contour->points;
  for (uint32_t i = 0; i < points.size(); ++i)
    (std::isnan(points[i]->point.y) ? sorted.notNumbers : sorted.order).push_back(i);
  std::sort(sorted.order.begin(), sorted.order.end(),
            [&points](uint32_t a, uint32_t b) { return points[a]->point.y < points[b]->point.y; });
  for (uint32_t i : sorted.order) sorted.y.push_back(points[i]->point.y);
  return sorted;
}

// FindClosestPointPair (hole, enclosing): the records of the enclosing
// contour are visited outwards in height from the hole's box, and a side
// stops at the first whose height alone puts it farther than the best pair
// so far; a record farther from the box than that cannot replace it either.
// Equal distances go to the later record, as in the plain search.
POINT* ClosestPair(const GRPSPLINE* hole, const GRPSPLINE* enclosing, const BYHEIGHT& byHeight,
                   POINT** ofEnclosing) {
  if (hole->points.empty() || enclosing->points.empty()) return nullptr;
  const CONTOURTEST box(hole);
  // The hole's coordinates side by side: every candidate walks them all.
  std::vector<float> xs, ys;
  xs.reserve(hole->points.size()), ys.reserve(hole->points.size());
  for (const POINT* record : hole->points) xs.push_back(record->point.x), ys.push_back(record->point.y);
  const size_t last = xs.size() - 1;
  POINT* ofHole = nullptr;
  float best = FLT_MAX;
  uint32_t bestIndex = 0;
  // Whether a record this far from the box in height, or in all, may still
  // replace the best pair (a margin over the rounding of the distances).
  auto mayReplace = [&best](double bound) { return !(bound > 1e-30 && bound * (1 - 1e-6) > best); };
  auto visit = [&](uint32_t index) {
    POINT* candidate = enclosing->points[index];
    const double x = candidate->point.x, y = candidate->point.y;
    const double dx = x < box.lowX ? box.lowX - x : x > box.highX ? x - box.highX : 0.0;
    const double dy = y < box.lowY ? box.lowY - y : y > box.highY ? y - box.highY : 0.0;
    if (!mayReplace(dx * dx + dy * dy)) return;
    // FindClosestPoint (hole, candidate) over the copied coordinates.
    const float cx = candidate->point.x, cy = candidate->point.y;
    size_t closest = last;
    float distance = SquaredDistance(xs[last], ys[last], cx, cy);
    for (size_t i = 0; i < xs.size(); ++i) {
      const float d = SquaredDistance(xs[i], ys[i], cx, cy);
      if (d < distance) distance = d, closest = i;
    }
    if (distance < best || (distance == best && (index > bestIndex || !ofHole))) {
      best = distance, bestIndex = index;
      ofHole = hole->points[closest];
      *ofEnclosing = candidate;
    }
  };
  // Records at heights within the box first, then outwards on both sides.
  const std::vector<float>& heights = byHeight.y;
  const size_t count = heights.size();
  size_t below = static_cast<size_t>(std::lower_bound(heights.begin(), heights.end(), box.lowY) - heights.begin());
  size_t above = below;
  while (above < count && heights[above] <= box.highY) visit(byHeight.order[above++]);
  bool down = below > 0, up = above < count;
  while (down || up) {
    if (down) {
      const double dy = static_cast<double>(box.lowY) - heights[below - 1];
      if (mayReplace(dy * dy)) visit(byHeight.order[--below]);
      else down = false;
      down = down && below > 0;
    }
    if (up) {
      const double dy = static_cast<double>(heights[above]) - box.highY;
      if (mayReplace(dy * dy)) visit(byHeight.order[above++]);
      else up = false;
      up = up && above < count;
    }
  }
  for (uint32_t index : byHeight.notNumbers) visit(index);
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

  const ENCLOSURE enclosure = EnclosingContours(shape);
  // A hole crossing its outline is cut out of it where that is plain; the
  // rest works on the outline so changed (the same contours otherwise).
  std::unique_ptr<GRPSHAPE> changed;
  std::vector<bool> cut(shape->contours.size(), false);
  for (size_t i = 0; i < shape->contours.size(); ++i) {
    const int32_t e = enclosure.enclosing[i];
    if (!enclosure.crossing[i] || e < 0 || enclosure.enclosing[static_cast<size_t>(e)] >= 0) continue;
    const GRPSHAPE* current = changed ? changed.get() : shape;
    GRPSPLINE* outline = CutHoleOut(current->contours[static_cast<size_t>(e)], shape->contours[i]);
    cut[i] = outline != nullptr;
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDER::MergeHoles",
                        "hole %d crosses its outline: the outline is not simple; %s", static_cast<int>(i),
                        outline ? "the hole is cut out of it" : "it is merged as it is");
    if (!outline) continue;
    if (!changed) changed.reset(shape->Clone());
    if (!changed || changed->contours.size() != shape->contours.size()) {
      delete outline;
      return nullptr;
    }
    delete changed->contours[static_cast<size_t>(e)];
    changed->contours[static_cast<size_t>(e)] = outline;
  }
  if (changed) shape = changed.get();
  // A glyph has a hole or a few, cut in along the closest points. Beyond
  // kClosestPairHoles the outline is map data, where an island's closest
  // points to its far coast make a long bridge that other islands screen
  // and whose search walks the coast: each hole goes straight to the ray,
  // which meets the nearest contour to its right.
  constexpr size_t kClosestPairHoles = 16;
  size_t holeCount = 0;
  for (int32_t e : enclosure.enclosing) holeCount += e >= 0;
  const bool closestPairs = holeCount <= kClosestPairHoles;
  std::vector<int32_t> outer;
  std::vector<HOLE> holes;
  std::vector<BYHEIGHT> byHeight;  // of each enclosing contour, made when first needed
  for (size_t i = 0; i < shape->contours.size(); ++i) {
    // A contour on one line fills nothing, and as a hole takes nothing away.
    if (Flat(shape->contours[i])) continue;
    const int32_t e = enclosure.enclosing[i];
    if (enclosure.touched[i] >= 0) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDER::MergeHoles",
                          "hole %d lies outside contour %d, touching it: left out", static_cast<int>(i),
                          static_cast<int>(enclosure.touched[i]));
      continue;
    }
    if (e < 0) {
      outer.push_back(static_cast<int32_t>(i));
      continue;
    }
    if (cut[i]) continue;
    HOLE hole;
    hole.hole = shape->contours[i];
    hole.holeIndex = static_cast<int32_t>(i);
    hole.enclosing = shape->contours[static_cast<size_t>(e)];
    hole.enclosingIndex = e;
    if (!closestPairs) {
      hole.holeBridgeIndex = hole.enclosingBridgeIndex = -1;
      holes.push_back(hole);
      continue;
    }
    if (byHeight.size() <= static_cast<size_t>(e)) byHeight.resize(shape->contours.size());
    if (byHeight[e].y.empty() && byHeight[e].notNumbers.empty()) byHeight[e] = ByHeight(hole.enclosing);
    hole.holeBridgePoint = ClosestPair(hole.hole, hole.enclosing, byHeight[e], &hole.enclosingBridgePoint);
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
