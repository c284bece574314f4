// Hole bridges: the closest points when clear, else a rightward ray.
#include "HOLEMERGER.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "EXACTORIENTATION.h"

namespace {

using POINT = GRPSPLINE::POINT;

template <class A, class B>
bool Same(const A& a, const B& b) {
  return a.x == b.x && a.y == b.y;
}

// Whether closed segment a–b holds x, known to lie on its line.
template <class P, class Q, class R>
bool Within(const P& a, const Q& b, const R& x) {
  return std::min(a.x, b.x) <= x.x && x.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= x.y &&
         x.y <= std::max(a.y, b.y);
}

// Whether segments p–q and a–b meet anywhere but at an end they share
// (sharing one is fine unless they then run along each other).
template <class P, class A>
bool Crosses(const P& p, const P& q, const A& a, const A& b) {
  const bool aShared = Same(a, p) || Same(a, q), bShared = Same(b, p) || Same(b, q);
  if (aShared && bShared) return !Same(a, b);  // the same segment, or a point at an end
  if (aShared || bShared) {
    const A& shared = aShared ? a : b;
    const A& other = aShared ? b : a;
    const P& far = Same(shared, p) ? q : p;
    if (EXACTORIENTATION::Sign(p, q, other) != 0) return false;
    return (other.x - shared.x) * (far.x - shared.x) + (other.y - shared.y) * (far.y - shared.y) > 0;
  }
  const int o1 = EXACTORIENTATION::Sign(p, q, a), o2 = EXACTORIENTATION::Sign(p, q, b);
  const int o3 = EXACTORIENTATION::Sign(a, b, p), o4 = EXACTORIENTATION::Sign(a, b, q);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Within(p, q, a)) || (o2 == 0 && Within(p, q, b)) || (o3 == 0 && Within(a, b, p)) ||
         (o4 == 0 && Within(a, b, q));
}

}  // namespace

HOLEMERGER::HOLEMERGER(const GRPSHAPE* shape) {
  int32_t total = 0;
  for (const GRPSPLINE* contour : shape->contours) {
    first.push_back(total);
    sizes.push_back(static_cast<int32_t>(contour->points.size()));
    total += sizes.back();
  }
  nodes.reserve(static_cast<size_t>(total) + 4 * shape->contours.size());
  for (size_t c = 0; c < shape->contours.size(); ++c) {
    const std::vector<POINT*>& records = shape->contours[c]->points;
    const int32_t n = sizes[c], base = first[c];
    double twiceArea = 0;
    for (int32_t i = 0; i < n; ++i) {
      const POINT* record = records[static_cast<size_t>(i)];
      const int32_t before = i > 0 ? i - 1 : n - 1, after = i + 1 < n ? i + 1 : 0;
      nodes.push_back({record, record->point.x, record->point.y, static_cast<int32_t>(c), base + before, base + after,
                       base + i, -1});
      const GRPPOINT& next = records[static_cast<size_t>(after)]->point;
      twiceArea += static_cast<double>(record->point.x) * next.y - static_cast<double>(next.x) * record->point.y;
    }
    orientation.push_back(twiceArea > 0 ? 1 : twiceArea < 0 ? -1 : 0);
  }
  ringOf.assign(shape->contours.size(), -1);
  bool any = false;
  for (const NODE& node : nodes)
    if (std::isfinite(node.x) && std::isfinite(node.y)) {
      shapeLowX = any ? std::min(shapeLowX, node.x) : node.x, shapeHighX = any ? std::max(shapeHighX, node.x) : node.x;
      shapeLowY = any ? std::min(shapeLowY, node.y) : node.y, shapeHighY = any ? std::max(shapeHighY, node.y) : node.y;
      any = true;
    }
  bridgeBands.resize(std::max<size_t>(1, shape->contours.size()));
  bandLow = shapeLowY;
  bandScale = shapeHighY > shapeLowY ? static_cast<double>(bridgeBands.size()) / (shapeHighY - shapeLowY) : 0.0;
  edgeSpans.reserve(static_cast<size_t>(total));
  for (int32_t i = 0; i < total; ++i) {
    const double y0 = nodes[i].y, y1 = nodes[Successor(i)].y;
    edgeSpans.push_back({std::min(y0, y1), std::max(y0, y1)});
  }
}

// The first few questions (all a shape with a hole or two asks) walk every
// edge, in the order the index lists them; the index is made at the next.
template <class VISIT>
bool HOLEMERGER::VisitEdges(double lowY, double highY, VISIT visit) const {
  if (!edges && ++edgeQuestions > 8) edges = std::make_unique<YBANDS>(edgeSpans);
  if (edges) return edges->Visit(lowY, highY, visit);
  for (uint32_t i = 0; i < edgeSpans.size(); ++i)
    if (!visit(i)) return false;
  return true;
}

const YBANDS& HOLEMERGER::Points() {
  if (!points) {
    std::vector<YBANDS::SEGMENT> heights;
    for (size_t i = 0; i < edgeSpans.size(); ++i) heights.push_back({nodes[i].y, nodes[i].y});
    points = std::make_unique<YBANDS>(heights);
  }
  return *points;
}

size_t HOLEMERGER::BridgeBand(double y) const {
  const double band = (y - bandLow) * bandScale;
  if (!(band > 0)) return 0;  // below, or not a number
  return band >= static_cast<double>(bridgeBands.size() - 1) ? bridgeBands.size() - 1 : static_cast<size_t>(band);
}

void HOLEMERGER::AddBridge(const XY& from, const XY& to) {
  const int32_t index = static_cast<int32_t>(bridges.size());
  bridges.push_back({from.x, from.y, to.x, to.y});
  for (size_t b = BridgeBand(std::min(from.y, to.y)), last = BridgeBand(std::max(from.y, to.y)); b <= last; ++b)
    bridgeBands[b].push_back(index);
}

// Every bridge that may span a height in [lowY, highY] (some more than once).
template <class VISIT>
void HOLEMERGER::VisitBridges(double lowY, double highY, VISIT visit) const {
  for (size_t b = BridgeBand(lowY), last = BridgeBand(highY); b <= last; ++b)
    for (int32_t index : bridgeBands[b]) visit(bridges[static_cast<size_t>(index)]);
}

int32_t HOLEMERGER::Successor(int32_t node) const {
  const int32_t c = nodes[node].contour;
  const int32_t position = node - first[c] + 1;
  return first[c] + (position < sizes[c] ? position : 0);
}

// ================================================================ the sides of a corner

// The nearest node before or after this one, along the ring as it is now,
// at another point; −1 when the whole ring sits on one point.
int32_t HOLEMERGER::Distinct(int32_t node, bool forwards) const {
  int32_t other = node;
  for (size_t steps = 0; steps < nodes.size(); ++steps) {
    other = forwards ? nodes[other].next : nodes[other].previous;
    if (other == node) return -1;
    if (!Same(nodes[other], nodes[node])) return other;
  }
  return -1;
}

// Whether the direction from the node towards `direction` leaves it into
// the filled side of the ring, strictly between its two edges.
bool HOLEMERGER::InsideCorner(int32_t node, const XY& direction) const {
  int32_t before = Distinct(node, false), after = Distinct(node, true);
  if (before < 0 || after < 0) return false;
  if (ringSign < 0) std::swap(before, after);
  const XY a = At(before), r = At(node), b = At(after), d = direction;
  const int turn = EXACTORIENTATION::Sign(a, r, b);
  if (turn > 0) return EXACTORIENTATION::Sign(r, b, d) > 0 && EXACTORIENTATION::Sign(r, d, a) > 0;
  if (turn < 0) return !(EXACTORIENTATION::Sign(r, a, d) >= 0 && EXACTORIENTATION::Sign(r, d, b) >= 0);
  // Straight on: the filled half-plane.
  if ((a.x - r.x) * (b.x - r.x) + (a.y - r.y) * (b.y - r.y) < 0) return EXACTORIENTATION::Sign(r, b, d) > 0;
  // A spike: the tip of a hole without area (a slit) lies in the filled
  // side all round; elsewhere the side cannot be told, and none is taken.
  const int32_t c = nodes[node].contour;
  return ringOf[c] < 0 && orientation[c] == 0 && EXACTORIENTATION::Sign(r, a, d) != 0;
}

// Whether segment from–to stays off every contour's edges and every bridge
// (but for the ends it shares with them).
bool HOLEMERGER::Clear(const XY& from, const XY& to) const {
  const double lowX = std::min(from.x, to.x), highX = std::max(from.x, to.x);
  const bool clearOfEdges = VisitEdges(std::min(from.y, to.y), std::max(from.y, to.y), [&](uint32_t i) {
    const NODE &a = nodes[i], &b = nodes[Successor(static_cast<int32_t>(i))];
    if (std::max(a.x, b.x) < lowX || std::min(a.x, b.x) > highX) return true;
    if (edgeSpans[i].highY < std::min(from.y, to.y) || edgeSpans[i].lowY > std::max(from.y, to.y)) return true;
    return !Crosses(from, to, At(static_cast<int32_t>(i)), At(Successor(static_cast<int32_t>(i))));
  });
  if (!clearOfEdges) return false;
  bool clear = true;
  VisitBridges(std::min(from.y, to.y), std::max(from.y, to.y), [&](const BRIDGE& bridge) {
    clear = clear && !Crosses(from, to, XY{bridge.ax, bridge.ay}, XY{bridge.bx, bridge.by});
  });
  return clear;
}

// ================================================================ bridges

bool HOLEMERGER::Merge(const GRPOBJECTBUILDER::HOLE& hole) {
  const int32_t h = hole.holeIndex, e = hole.enclosingIndex;
  if (h < 0 || e < 0 || static_cast<size_t>(h) >= sizes.size() || static_cast<size_t>(e) >= sizes.size()) return false;
  if (sizes[h] == 0 || sizes[e] == 0 || ringOf[h] >= 0) return false;
  if (ringOf[e] < 0) ringOf[e] = e;
  if (ringOf[e] != e) return false;  // only outer contours take holes
  ring = e;
  ringSign = orientation[e] < 0 ? -1 : 1;
  // The hole runs against its enclosing contour, so that the filled side
  // stays on one side of the merged ring.
  if (orientation[h] != 0 && orientation[h] == orientation[e])
    for (int32_t i = first[h]; i < first[h] + sizes[h]; ++i) std::swap(nodes[i].previous, nodes[i].next);

  const bool closestPair = hole.holeBridgeIndex >= 0 && hole.holeBridgeIndex < sizes[h] &&
                           hole.enclosingBridgeIndex >= 0 && hole.enclosingBridgeIndex < sizes[e];
  bool merged = closestPair && TryBridge(Node(h, hole.holeBridgeIndex), Node(e, hole.enclosingBridgeIndex));
  if (!merged) {
    int32_t right = first[h];
    for (int32_t i = first[h]; i < first[h] + sizes[h]; ++i)
      if (nodes[i].x > nodes[right].x || (nodes[i].x == nodes[right].x && nodes[i].y > nodes[right].y)) right = i;
    merged = RayBridge(right) || AnyBridge(right);
  }
  if (merged) ringOf[h] = e;
  return merged;
}

// The bridge from the hole's node to any copy of the target record.
bool HOLEMERGER::TryBridge(int32_t holeNode, int32_t target) {
  const XY from = At(holeNode), to = At(target);
  if (Same(from, to)) {
    // Touching: the hole's corner must sit inside the target's corner.
    const int32_t before = Distinct(holeNode, false), after = Distinct(holeNode, true);
    if (before < 0 || after < 0) return false;
    for (int32_t at = nodes[target].origin; at >= 0; at = nodes[at].nextCopy)
      if (InsideCorner(at, At(before)) && InsideCorner(at, At(after))) {
        Splice(at, holeNode);
        return true;
      }
    return false;
  }
  if (!InsideCorner(holeNode, to) || !Clear(from, to)) return false;
  for (int32_t at = nodes[target].origin; at >= 0; at = nodes[at].nextCopy)
    if (InsideCorner(at, from)) {
      Splice(at, holeNode);
      AddBridge(from, to);
      return true;
    }
  return false;
}

// The ray from the hole's rightmost node to +x meets the ring first at I on
// an edge; of that edge's end P with the larger x and the ring's points
// inside triangle (M, I, P), the one nearest the ray's direction is seen
// from M.
bool HOLEMERGER::RayBridge(int32_t holeNode) {
  const XY m = At(holeNode);
  double hitX = std::numeric_limits<double>::infinity();
  XY hitA{0, 0}, hitB{0, 0};
  auto consider = [&](const XY& a, const XY& b) {
    if (!(std::min(a.y, b.y) <= m.y && m.y <= std::max(a.y, b.y))) return;
    double x;
    if (a.y == b.y) {
      if (std::max(a.x, b.x) < m.x) return;
      x = std::max(m.x, std::min(a.x, b.x));
    } else {
      x = a.y == m.y ? a.x : b.y == m.y ? b.x : a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    if (x < m.x || x >= hitX) return;
    hitX = x, hitA = a, hitB = b;
  };
  const int32_t h = nodes[holeNode].contour;
  VisitEdges(m.y, m.y, [&](uint32_t i) {
    if (nodes[i].contour != h) consider(At(static_cast<int32_t>(i)), At(Successor(static_cast<int32_t>(i))));
    return true;
  });
  VisitBridges(m.y, m.y, [&](const BRIDGE& bridge) { consider(XY{bridge.ax, bridge.ay}, XY{bridge.bx, bridge.by}); });
  if (!std::isfinite(hitX)) return false;

  const XY hit{hitX, m.y};
  XY best = hitA.y == m.y && hitA.x == hitX   ? hitA
            : hitB.y == m.y && hitB.x == hitX ? hitB
            : hitA.x > hitB.x                 ? hitA
                                              : hitB;
  const int turn = EXACTORIENTATION::Sign(m, hit, best);
  if (turn != 0) {
    const XY corner = best;
    Points().Visit(std::min(m.y, corner.y), std::max(m.y, corner.y), [&](uint32_t k) {
      const NODE& node = nodes[k];
      if (node.contour == h || ringOf[node.contour] != ring) return true;
      const XY r = At(static_cast<int32_t>(k));
      if (r.x < m.x || r.x > std::max(hit.x, corner.x) || Same(r, m)) return true;
      if (EXACTORIENTATION::Sign(m, hit, r) * turn < 0 || EXACTORIENTATION::Sign(hit, corner, r) * turn < 0 ||
          EXACTORIENTATION::Sign(corner, m, r) * turn < 0)
        return true;
      // Nearer the ray's direction wins; along one direction, the nearer.
      const double rise = std::fabs(r.y - m.y) * (best.x - m.x), bestRise = std::fabs(best.y - m.y) * (r.x - m.x);
      if (rise < bestRise || (rise == bestRise && r.x < best.x)) best = r;
      return true;
    });
  }
  return Reach(holeNode, best);
}

// Splices the hole in at a node of the ring lying on `target` that the
// bridge from the hole's node can reach.
bool HOLEMERGER::Reach(int32_t holeNode, const XY& target) {
  const XY from = At(holeNode);
  if (Same(from, target) || !InsideCorner(holeNode, target) || !Clear(from, target)) return false;
  int32_t found = -1;
  Points().Visit(target.y, target.y, [&](uint32_t k) {
    if (!Same(nodes[k], target) || ringOf[nodes[k].contour] != ring || nodes[k].contour == nodes[holeNode].contour)
      return true;
    for (int32_t at = static_cast<int32_t>(k); at >= 0; at = nodes[at].nextCopy)
      if (InsideCorner(at, from)) {
        found = at;
        return false;
      }
    return true;
  });
  if (found < 0) return false;
  Splice(found, holeNode);
  AddBridge(from, target);
  return true;
}

// The last resort (a hole touching its outline or another hole where the
// ray meets it, or crossing it): the points of the ring around the hole,
// nearest first, from every node of the hole. The search starts within the
// hole's own size around its box and grows fourfold each round, each round
// taking only the points the last one did not reach, until the box holds
// the whole shape: a hole near its bridge sorts a few points, not the ring.
bool HOLEMERGER::AnyBridge(int32_t holeNode) {
  const int32_t h = nodes[holeNode].contour;
  double lowX = 0, highX = 0, lowY = 0, highY = 0;
  bool any = false;
  for (int32_t i = first[h]; i < first[h] + sizes[h]; ++i) {
    const NODE& node = nodes[i];
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
    lowX = any ? std::min(lowX, node.x) : node.x, highX = any ? std::max(highX, node.x) : node.x;
    lowY = any ? std::min(lowY, node.y) : node.y, highY = any ? std::max(highY, node.y) : node.y;
    any = true;
  }
  if (!any) return false;
  double reach = std::max(highX - lowX, highY - lowY);
  if (!(reach > 0)) reach = std::max(std::fabs(lowX), std::fabs(lowY)) * 1e-3 + 1e-30;
  std::vector<int32_t> candidates;
  for (double reached = -1;; reached = reach, reach *= 4) {
    candidates.clear();
    auto within = [&](const NODE& node, double grown) {
      return lowX - grown <= node.x && node.x <= highX + grown && lowY - grown <= node.y && node.y <= highY + grown;
    };
    Points().Visit(lowY - reach, highY + reach, [&](uint32_t k) {
      const NODE& node = nodes[k];
      if (node.origin == static_cast<int32_t>(k) && ringOf[node.contour] == ring && node.contour != h &&
          std::isfinite(node.x) && std::isfinite(node.y) && within(node, reach) && !(reached >= 0 && within(node, reached)))
        candidates.push_back(static_cast<int32_t>(k));
      return true;
    });
    // A point listed in several bands comes once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int32_t from = first[h]; from < first[h] + sizes[h] && !candidates.empty(); ++from) {
      const XY m = At(from);
      if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
      std::sort(candidates.begin(), candidates.end(), [&](int32_t a, int32_t b) {
        const double da = (nodes[a].x - m.x) * (nodes[a].x - m.x) + (nodes[a].y - m.y) * (nodes[a].y - m.y);
        const double db = (nodes[b].x - m.x) * (nodes[b].x - m.x) + (nodes[b].y - m.y) * (nodes[b].y - m.y);
        return da < db || (da == db && a < b);
      });
      for (int32_t candidate : candidates)
        if (TryBridge(from, candidate)) return true;
    }
    if (lowX - reach <= shapeLowX && highX + reach >= shapeHighX && lowY - reach <= shapeLowY &&
        highY + reach >= shapeHighY)
      return false;
  }
}

// ================================================================ splicing

int32_t HOLEMERGER::Copy(int32_t node) {
  NODE copy = nodes[node];
  NODE& origin = nodes[copy.origin];
  copy.nextCopy = origin.nextCopy;
  const int32_t index = static_cast<int32_t>(nodes.size());
  origin.nextCopy = index;
  nodes.push_back(copy);
  return index;
}

void HOLEMERGER::Splice(int32_t at, int32_t holeNode) {
  const int32_t last = nodes[holeNode].previous, after = nodes[at].next;
  const int32_t holeCopy = Copy(holeNode), atCopy = Copy(at);
  nodes[at].next = holeNode, nodes[holeNode].previous = at;
  nodes[last].next = holeCopy, nodes[holeCopy].previous = last;
  nodes[holeCopy].next = atCopy, nodes[atCopy].previous = holeCopy;
  nodes[atCopy].next = after, nodes[after].previous = atCopy;
}

bool HOLEMERGER::Append(int32_t contour, GRPSHAPE* result) const {
  if (static_cast<size_t>(contour) >= sizes.size() || sizes[contour] == 0) return true;
  const int32_t start = first[contour];
  if (result->contours.empty() && !result->AddContour(new (std::nothrow) GRPSPLINE)) return false;
  size_t length = 0;
  for (int32_t node = start; length < nodes.size();) {
    ++length;
    node = nodes[node].next;
    if (node == start) break;
  }
  GRPSPLINE* out = result->contours.back();
  if (!out->Reserve(length)) return false;
  int32_t node = start;
  for (size_t steps = 0; steps < nodes.size(); ++steps) {
    const POINT* record = nodes[node].record;
    const GRPPOINT& p = record->point;
    if (!out->AddPoint(record->type, p.index, p.x, p.y, p.z, p.w)) return false;
    node = nodes[node].next;
    if (node == start) break;
  }
  return true;
}
