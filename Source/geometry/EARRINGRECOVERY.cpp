// The ear clipper's careful clip, for outlines that cross or overlap
// themselves (map data: self-touching coasts, twists, spikes of no width,
// outlines of no area), where the fast walk found no ear (EARRING::Recover).
//
// An ear is taken only when its triangle holds no point of the ring, no edge
// of the ring passes into it, and the ring winds round it clockwise: the
// ring is then the same all over the triangle, and filled there, so the
// triangle never covers what the outline does not. Each clip leaves the
// ring filled exactly where it was, less the triangle. Where no ear is left:
//   1. flat corners are dropped (a straight point, or the tip of a spike of
//      no width): the ring covers the same;
//   2. a local crossing, a → b → c → d with a–b crossing c–d (a twist), is
//      undone by dropping b or c, whichever takes off a filled triangle
//      (turning clockwise), or both where the loop they make turns the
//      other way and the ring winds round it that way (it is not filled):
//      the ring then covers less (a small triangle at the twist), never more;
//   3. failing those (a wider loop, or edges crossing far apart), the convex
//      corner with the smallest triangle is dropped: that triangle is left
//      uncovered, and nothing else changes;
// and the walk goes round again. Only a ring with no convex corner left (one
// running counter-clockwise) stays uncovered.
//
// The ring's edges are indexed by cell, so an ear tests the edges near it
// and the winding those along one row: about O(√n) a test.
//
// Before it, the fast walk goes round the ring again with one more test: an
// ear's triangle may meet no edge that crosses or touches another away from
// their ends (FindCrossings), and the ring as loaded must wind round it once.
// Away from those edges its ears are sound, as in a simple outline, and
// on map data it leaves the careful clip a few hundred points of thousands.
// Where the loaded ring winds round twice (a twist's loop lying over the
// outline) nothing is filled, for the careful clip too.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "EARRING.h"
#include "EXACTORIENTATION.h"
#include "LOG.h"

namespace {

int Sign(const auto& a, const auto& b, const auto& c) { return EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, c.x, c.y); }

// Whether q lies strictly inside the angle at `corner` from side1 to side2
// (a convex angle: the three corners of a triangle).
bool InsideAngle(const auto& corner, const auto& side1, const auto& side2, const auto& q) {
  const int toSide2 = Sign(corner, side1, side2);
  return Sign(corner, side1, q) == toSide2 && Sign(corner, side2, q) == -toSide2;
}

// Whether the segments a–b and c–d cross at a point inside both.
bool Cross(const auto& a, const auto& b, const auto& c, const auto& d) {
  return Sign(a, b, c) * Sign(a, b, d) < 0 && Sign(c, d, a) * Sign(c, d, b) < 0;
}

// Whether q lies on the segment a–b, at neither end.
bool InsideEdge(const auto& q, const auto& a, const auto& b) {
  if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y)) return false;
  return Sign(a, b, q) == 0 && std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= q.y &&
         q.y <= std::max(a.y, b.y);
}

// Whether the segments a–b and c–d have any point in common.
bool Meet(const auto& a, const auto& b, const auto& c, const auto& d) {
  const int abc = Sign(a, b, c), abd = Sign(a, b, d), cda = Sign(c, d, a), cdb = Sign(c, d, b);
  if (abc * abd > 0 || cda * cdb > 0) return false;
  if (abc != 0 || abd != 0) return true;
  // On one line: their boxes overlap.
  return std::max(std::min(a.x, b.x), std::min(c.x, d.x)) <= std::min(std::max(a.x, b.x), std::max(c.x, d.x)) &&
         std::max(std::min(a.y, b.y), std::min(c.y, d.y)) <= std::min(std::max(a.y, b.y), std::max(c.y, d.y));
}

// An end of an edge in the index of crossings.
struct END {
  double x, y;
};

}  // namespace

// The nodes still in the ring, in its order: the careful clip's passes go
// round what is left, not every point loaded.
void EARRING::Ring(std::vector<int32_t>& out) const {
  out.clear();
  if (alive == 0) return;
  int32_t node = any;
  do {
    out.push_back(node);
    node = nodes[node].next;
  } while (node != any);
}

bool EARRING::DropFlat() {
  bool changed = false;
  std::vector<int32_t> ring;
  for (bool again = true; again && alive >= 3;) {
    again = false;
    Ring(ring);
    for (const int32_t i : ring) {
      if (alive < 3) break;
      const NODE& node = nodes[i];
      if (node.alive && Sign(nodes[node.previous], node, nodes[node.next]) == 0) {
        Remove(i);
        again = changed = true;
      }
    }
  }
  return changed;
}

bool EARRING::CutCrossings() {
  bool changed = false;
  std::vector<int32_t> ring;
  Ring(ring);
  for (const int32_t b : ring) {
    if (alive < 4) break;
    if (!nodes[b].alive) continue;
    const int32_t a = nodes[b].previous, c = nodes[b].next, d = nodes[c].next;
    const NODE &pa = nodes[a], &pb = nodes[b], &pc = nodes[c], &pd = nodes[d];
    if (Same(a, d) || !Cross(pa, pb, pc, pd)) continue;
    // Dropping b takes the triangle a, b, c off the ring, and dropping c the
    // triangle b, c, d: where that triangle turns clockwise it is filled,
    // and the ring then covers less there, nowhere more. The smaller goes.
    const bool dropB = Sign(pa, pb, pc) < 0, dropC = Sign(pb, pc, pd) < 0;
    if (dropB || dropC) {
      const double abc = std::fabs((pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x));
      const double bcd = std::fabs((pc.x - pb.x) * (pd.y - pb.y) - (pc.y - pb.y) * (pd.x - pb.x));
      Remove(dropB && (!dropC || abc <= bcd) ? b : c);
      changed = true;
      continue;
    }
    // Otherwise the loop x, b, c turns the other way, out of a convex
    // corner at x, and the rest, a, x, d, clockwise. Dropping b and c takes
    // both off: the triangle is filled, and the loop is not, unless the
    // rest of the ring lies round it; so the ring must wind round the loop
    // the other way (counter-clockwise), and nothing else come near it, for
    // it to go.
    const double abX = pb.x - pa.x, abY = pb.y - pa.y, cdX = pd.x - pc.x, cdY = pd.y - pc.y;
    const double t = ((pc.x - pa.x) * cdY - (pc.y - pa.y) * cdX) / (abX * cdY - abY * cdX);
    const double x = pa.x + t * abX, y = pa.y + t * abY;
    // The loop must stand apart, no other edge meeting it, so that the ring
    // winds the same all over it.
    struct XY {
      double x, y;
    } const px = {x, y};
    const double lowX = std::min({x, pb.x, pc.x}), highX = std::max({x, pb.x, pc.x});
    const double lowY = std::min({y, pb.y, pc.y}), highY = std::max({y, pb.y, pc.y});
    const int loopTurn = Sign(px, XY{pb.x, pb.y}, XY{pc.x, pc.y});
    const auto inside = [&](const NODE& q) {
      const XY at = {q.x, q.y};
      return Sign(px, XY{pb.x, pb.y}, at) * loopTurn >= 0 && Sign(XY{pb.x, pb.y}, XY{pc.x, pc.y}, at) * loopTurn >= 0 &&
             Sign(XY{pc.x, pc.y}, px, at) * loopTurn >= 0;
    };
    bool apart = true;
    EdgesNear(lowX, lowY, highX, highY, [&](int32_t index) {
      const NODE &r = nodes[index], &q = nodes[r.next];
      if (!apart || index == a || index == b || index == c) return;
      if (std::max(r.x, q.x) < lowX || std::min(r.x, q.x) > highX || std::max(r.y, q.y) < lowY ||
          std::min(r.y, q.y) > highY)
        return;
      const XY from = {r.x, r.y}, to = {q.x, q.y};
      apart = !inside(r) && !inside(q) && !Cross(from, to, px, XY{pb.x, pb.y}) &&
              !Cross(from, to, XY{pb.x, pb.y}, XY{pc.x, pc.y}) && !Cross(from, to, XY{pc.x, pc.y}, px);
    });
    if (!apart || Winding((x + pb.x + pc.x) / 3, (y + pb.y + pc.y) / 3) > -1) continue;
    Remove(c);
    if (nodes[b].alive) Remove(b);
    changed = true;
    changed = true;
  }
  return changed;
}

bool EARRING::DropSmallestCorner() {
  int32_t smallest = -1;
  double least = 0;
  std::vector<int32_t> ring;
  Ring(ring);
  for (const int32_t i : ring) {
    const NODE& v = nodes[i];
    const NODE &p = nodes[v.previous], &n = nodes[v.next];
    if (Sign(p, v, n) >= 0) continue;
    const double twice = std::fabs((v.x - p.x) * (n.y - p.y) - (v.y - p.y) * (n.x - p.x));
    if (smallest < 0 || twice < least) smallest = i, least = twice;
  }
  if (smallest < 0) return false;
  Remove(smallest);
  ++dropped;
  return true;
}

// About one edge a cell, over the box of the ring.
void EARRING::IndexEdges() {
  edgeCells = std::make_unique<EDGECELLS>();
  EDGECELLS& index = *edgeCells;
  double lowX = 0, lowY = 0, highX = 0, highY = 0;
  bool first = true;
  for (const NODE& node : nodes) {
    if (!node.alive) continue;
    if (first) lowX = highX = node.x, lowY = highY = node.y, first = false;
    lowX = std::min(lowX, node.x), highX = std::max(highX, node.x);
    lowY = std::min(lowY, node.y), highY = std::max(highY, node.y);
  }
  const double width = highX - lowX, height = highY - lowY, side = std::sqrt(std::max(alive, 1));
  index.x0 = lowX, index.y0 = lowY;
  index.scale = std::max(width, height) > 0 ? std::min(side, 1024.0) / std::max(width, height) : 1;
  index.columns = std::max(1, std::min(1024, static_cast<int32_t>(width * index.scale) + 1));
  index.rows = std::max(1, std::min(1024, static_cast<int32_t>(height * index.scale) + 1));
  index.cells.assign(static_cast<size_t>(index.columns) * static_cast<size_t>(index.rows), {});
  index.seen.assign(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].alive) IndexEdge(static_cast<int32_t>(i));
}

void EARRING::IndexEdge(int32_t node) {
  EDGECELLS& index = *edgeCells;
  const NODE &a = nodes[node], &b = nodes[a.next];
  const auto cell = [](double at, double origin, double scale, int32_t count) {
    return static_cast<int32_t>(std::min(std::max((at - origin) * scale, 0.0), static_cast<double>(count - 1)));
  };
  const int32_t c0 = cell(std::min(a.x, b.x), index.x0, index.scale, index.columns);
  const int32_t c1 = cell(std::max(a.x, b.x), index.x0, index.scale, index.columns);
  const int32_t r0 = cell(std::min(a.y, b.y), index.y0, index.scale, index.rows);
  const int32_t r1 = cell(std::max(a.y, b.y), index.y0, index.scale, index.rows);
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
    index.wide.push_back(node);
    return;
  }
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      index.cells[static_cast<size_t>(r) * static_cast<size_t>(index.columns) + static_cast<size_t>(c)].push_back(node);
}

template <class LOOK>
void EARRING::EdgesNear(double lowX, double lowY, double highX, double highY, LOOK look) const {
  EDGECELLS& index = *edgeCells;
  const uint32_t visit = ++index.visit;
  const auto once = [&](int32_t node) {
    if (index.seen[static_cast<size_t>(node)] == visit || !nodes[node].alive) return;
    index.seen[static_cast<size_t>(node)] = visit;
    look(node);
  };
  const auto cell = [](double at, double origin, double scale, int32_t count) {
    return static_cast<int32_t>(std::min(std::max((at - origin) * scale, 0.0), static_cast<double>(count - 1)));
  };
  const int32_t c0 = cell(lowX, index.x0, index.scale, index.columns), c1 = cell(highX, index.x0, index.scale, index.columns);
  const int32_t r0 = cell(lowY, index.y0, index.scale, index.rows), r1 = cell(highY, index.y0, index.scale, index.rows);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      for (const int32_t node : index.cells[static_cast<size_t>(r) * static_cast<size_t>(index.columns) + static_cast<size_t>(c)])
        once(node);
  for (const int32_t node : index.wide) once(node);
}

// The ring's winding number round (x, y), counted clockwise: the edges
// crossing the ray from it to the right.
int EARRING::Winding(double x, double y) const {
  int winding = 0;
  EdgesNear(x, y, std::numeric_limits<double>::infinity(), y, [&](int32_t node) {
    const NODE &a = nodes[node], &b = nodes[a.next];
    if (a.y <= y) {
      if (b.y > y && EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, x, y) > 0) --winding;
    } else if (b.y <= y && EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, x, y) < 0) {
      ++winding;
    }
  });
  return winding;
}

// Whether the edge from → to passes into the triangle p, v, n (clockwise),
// none of whose corners it is, where no point of the ring lies inside the
// triangle or on its sides: it crosses a side, runs through a corner into
// it, or leaves a corner's place into it.
bool EARRING::EdgeEntersTriangle(int32_t from, int32_t to, const NODE& p, const NODE& v, const NODE& n) const {
  const NODE &r = nodes[from], &s = nodes[to];
  if (Cross(r, s, p, v) || Cross(r, s, v, n) || Cross(r, s, n, p)) return true;
  const NODE* corners[3][3] = {{&p, &v, &n}, {&v, &n, &p}, {&n, &p, &v}};
  for (const auto& c : corners) {
    const NODE &corner = *c[0], &side1 = *c[1], &side2 = *c[2];
    const bool atFrom = r.x == corner.x && r.y == corner.y, atTo = s.x == corner.x && s.y == corner.y;
    if (atFrom && InsideAngle(corner, side1, side2, s)) return true;
    if (atTo && InsideAngle(corner, side1, side2, r)) return true;
    // Through the corner, which lies inside the edge.
    if (!atFrom && !atTo && Sign(r, s, corner) == 0 && std::min(r.x, s.x) <= corner.x &&
        corner.x <= std::max(r.x, s.x) && std::min(r.y, s.y) <= corner.y && corner.y <= std::max(r.y, s.y) &&
        (InsideAngle(corner, side1, side2, r) || InsideAngle(corner, side1, side2, s)))
      return true;
  }
  return false;
}

bool EARRING::SafeEar(int32_t ear) const {
  const NODE& v = nodes[ear];
  const int32_t previous = v.previous, next = v.next;
  const NODE &p = nodes[previous], &n = nodes[next];
  if (Sign(p, v, n) >= 0) return false;  // only a corner turning clockwise
  const double lowX = std::min({p.x, v.x, n.x}), highX = std::max({p.x, v.x, n.x});
  const double lowY = std::min({p.y, v.y, n.y}), highY = std::max({p.y, v.y, n.y});
  bool blocked = false;
  EdgesNear(lowX, lowY, highX, highY, [&](int32_t index) {
    if (blocked) return;
    const NODE& r = nodes[index];
    // The edge from r, unless it is one of the ear's own.
    if (index != previous && index != ear) {
      const NODE& s = nodes[r.next];
      if (std::max(r.x, s.x) >= lowX && std::min(r.x, s.x) <= highX && std::max(r.y, s.y) >= lowY &&
          std::min(r.y, s.y) <= highY && EdgeEntersTriangle(index, r.next, p, v, n)) {
        blocked = true;
        return;
      }
    }
    if (index == previous || index == ear || index == next) return;
    if (r.x < lowX || r.x > highX || r.y < lowY || r.y > highY) return;
    const bool atV = r.x == v.x && r.y == v.y, atP = !atV && r.x == p.x && r.y == p.y;
    if (atV || atP || (r.x == n.x && r.y == n.y)) {
      // The ring passing again through a corner: along both its sides, the
      // corner's triangle is not filled (a spike or a fold of no width).
      // An edge of its leaving into the triangle was found above.
      blocked = atV ? Overlaps(r, v, p, n) : atP ? Overlaps(r, p, v, n) : Overlaps(r, n, p, v);
      return;
    }
    // Inside, or on a side.
    blocked = Sign(p, v, r) <= 0 && Sign(v, n, r) <= 0 && Sign(n, p, r) <= 0;
  });
  if (blocked) return false;
  // Nothing crosses the triangle: the ring winds the same all over it.
  const double x = (p.x + v.x + n.x) / 3, y = (p.y + v.y + n.y) / 3;
  return Winding(x, y) >= 1 && (!loaded || LoadedWinding(x, y) == 1);
}

// Each edge is tested against the edges near it in the careful clip's index:
// about O(n) on map data. Edges meeting only at their ends (a hole's bridge,
// a point the outline touches again) are no crossing.
bool EARRING::FindCrossings() {
  if (alive < 4) return false;
  IndexEdges();
  std::vector<int32_t> crossing;
  std::vector<bool> marked(nodes.size(), false);
  const auto mark = [&](int32_t node) {
    if (!marked[static_cast<size_t>(node)]) marked[static_cast<size_t>(node)] = true, crossing.push_back(node);
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].alive) continue;
    const int32_t from = static_cast<int32_t>(i);
    const NODE &a = nodes[from], &b = nodes[a.next];
    EdgesNear(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), [&](int32_t other) {
      if (other <= from) return;
      const NODE &c = nodes[other], &d = nodes[c.next];
      if (std::max(c.x, d.x) < std::min(a.x, b.x) || std::min(c.x, d.x) > std::max(a.x, b.x) ||
          std::max(c.y, d.y) < std::min(a.y, b.y) || std::min(c.y, d.y) > std::max(a.y, b.y))
        return;
      if (Cross(a, b, c, d) || InsideEdge(c, a, b) || InsideEdge(d, a, b) || InsideEdge(a, c, d) || InsideEdge(b, c, d))
        mark(from), mark(other);
    });
  }
  edgeCells.reset();
  if (crossing.empty()) return false;
  crossings = std::make_unique<CROSSINGS>();
  CROSSINGS& index = *crossings;
  double lowX = nodes[any].x, lowY = nodes[any].y, highX = lowX, highY = lowY;
  for (const int32_t node : crossing) {
    const NODE &a = nodes[node], &b = nodes[a.next];
    index.ends.insert(index.ends.end(), {a.x, a.y, b.x, b.y});
    lowX = std::min({lowX, a.x, b.x}), highX = std::max({highX, a.x, b.x});
    lowY = std::min({lowY, a.y, b.y}), highY = std::max({highY, a.y, b.y});
  }
  // About one edge a cell over their box; an ear's box beyond it is clamped
  // to the cells at its border.
  const double side = std::min(64.0, std::ceil(std::sqrt(static_cast<double>(crossing.size()))));
  const double longest = std::max(highX - lowX, highY - lowY);
  index.x0 = lowX, index.y0 = lowY;
  index.scale = longest > 0 ? side / longest : 1;
  index.columns = std::max(1, std::min(64, static_cast<int32_t>((highX - lowX) * index.scale) + 1));
  index.rows = std::max(1, std::min(64, static_cast<int32_t>((highY - lowY) * index.scale) + 1));
  index.cells.assign(static_cast<size_t>(index.columns) * static_cast<size_t>(index.rows), {});
  for (size_t k = 0; k < crossing.size(); ++k) {
    const double* e = &index.ends[4 * k];
    const int32_t c0 = CrossingCell(std::min(e[0], e[2]), index.x0, index.columns);
    const int32_t c1 = CrossingCell(std::max(e[0], e[2]), index.x0, index.columns);
    const int32_t r0 = CrossingCell(std::min(e[1], e[3]), index.y0, index.rows);
    const int32_t r1 = CrossingCell(std::max(e[1], e[3]), index.y0, index.rows);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        index.cells[static_cast<size_t>(r) * static_cast<size_t>(index.columns) + static_cast<size_t>(c)].push_back(
            static_cast<int32_t>(k));
  }
  BuildGrid();
  return true;
}

int32_t EARRING::CrossingCell(double at, double origin, int32_t count) const {
  return static_cast<int32_t>(
      std::min(std::max((at - origin) * crossings->scale, 0.0), static_cast<double>(count - 1)));
}

bool EARRING::ClearOfCrossings(int32_t ear) const {
  const CROSSINGS& index = *crossings;
  const NODE& v = nodes[ear];
  const NODE &p = nodes[v.previous], &n = nodes[v.next];
  const double lowX = std::min({p.x, v.x, n.x}), highX = std::max({p.x, v.x, n.x});
  const double lowY = std::min({p.y, v.y, n.y}), highY = std::max({p.y, v.y, n.y});
  const int32_t c0 = CrossingCell(lowX, index.x0, index.columns), c1 = CrossingCell(highX, index.x0, index.columns);
  const int32_t r0 = CrossingCell(lowY, index.y0, index.rows), r1 = CrossingCell(highY, index.y0, index.rows);
  const bool flat = Sign(p, v, n) == 0;
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      for (const int32_t k : index.cells[static_cast<size_t>(r) * static_cast<size_t>(index.columns) + static_cast<size_t>(c)]) {
        const double* e = &index.ends[4 * static_cast<size_t>(k)];
        if (std::max(e[0], e[2]) < lowX || std::min(e[0], e[2]) > highX || std::max(e[1], e[3]) < lowY ||
            std::min(e[1], e[3]) > highY)
          continue;
        const END a = {e[0], e[1]}, b = {e[2], e[3]};
        // An end inside the clockwise triangle or on it, or the edge meeting
        // a side.
        if (!flat && Sign(p, v, a) <= 0 && Sign(v, n, a) <= 0 && Sign(n, p, a) <= 0) return false;
        if (Meet(a, b, p, v) || Meet(a, b, v, n) || Meet(a, b, n, p)) return false;
      }
  // Where the ring crosses itself far away (a hole reaching out through its
  // outline), it may wind round the ear twice, or the other way: the ear is
  // filled only where it winds round once.
  return flat || LoadedWinding((p.x + v.x + n.x) / 3, (p.y + v.y + n.y) / 3) == 1;
}

void EARRING::KeepLoaded() {
  loaded = std::make_unique<LOADED>();
  std::vector<YBANDS::SEGMENT> spans;
  for (const NODE& a : nodes) {
    if (!a.alive) continue;
    const NODE& b = nodes[a.next];
    loaded->ends.insert(loaded->ends.end(), {a.x, a.y, b.x, b.y});
    spans.push_back({std::min(a.y, b.y), std::max(a.y, b.y)});
  }
  loaded->bands = std::make_unique<YBANDS>(spans);
}

// Counted as Winding counts, over the ring as loaded.
int EARRING::LoadedWinding(double x, double y) const {
  int winding = 0;
  loaded->bands->Visit(y, y, [&](uint32_t k) {
    const double* e = &loaded->ends[4 * static_cast<size_t>(k)];
    if (e[1] <= y) {
      if (e[3] > y && EXACTORIENTATION::Sign(e[0], e[1], e[2], e[3], x, y) > 0) --winding;
    } else if (e[3] <= y && EXACTORIENTATION::Sign(e[0], e[1], e[2], e[3], x, y) < 0) {
      ++winding;
    }
    return true;
  });
  return winding;
}

void EARRING::ReportNotSimple() const {
  if (alive < 3)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): triangles only where it is filled, %d corners left out",
                        static_cast<int>(loadedPoints), static_cast<int>(dropped));
  else
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): %d of its points are left without triangles",
                        static_cast<int>(loadedPoints), static_cast<int>(alive));
}
