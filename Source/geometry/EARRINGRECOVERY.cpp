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
//   3. failing those (a wider loop, or edges crossing far apart), the ring
//      is split in two along a diagonal that crosses and touches no edge and
//      leaves both its ends into the filled side (SplitRing): the two rings
//      cover what it did, and each has corners the other blocked; one waits
//      while the other is clipped;
//   4. only where no such diagonal is near, the convex corner with the
//      smallest triangle is dropped: that triangle is left uncovered, and
//      nothing else changes;
// and the walk goes round again. A piece with no convex corner left (one
// running counter-clockwise, enclosing nothing) stays uncovered.
//
// The ring's edges are indexed by cell, so an ear tests the edges near it
// and the winding those along one row: about O(√n) a test.
//
// Before it, the fast walk goes round the ring with one more test: an ear's
// triangle may meet no edge that crosses or touches another away from their
// ends (CrossingEdges, FindCrossings), and the ring as loaded must wind
// round it once.
// Away from those edges its ears are sound, as in a simple outline, and
// on map data it leaves the careful clip a few hundred points of thousands.
// Where the loaded ring winds round twice (a twist's loop lying over the
// outline) nothing is filled, for the careful clip too.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>


#include "EARRING.h"
#include "EXACTORIENTATION.h"
#include "LOG.h"

namespace {

int Sign(const auto& a, const auto& b, const auto& c) { return EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, c.x, c.y); }

// The cell of a grid of `count` cells from `origin`, `scale` cells a unit,
// that holds `at` (clamped to the grid).
int32_t GridCell(double at, double origin, double scale, int32_t count) {
  return static_cast<int32_t>(std::min(std::max((at - origin) * scale, 0.0), static_cast<double>(count - 1)));
}

// Whether the ring, going from `from` to `corner` to `to`, folds back along
// itself at corner: the edges overlap, the far end going back towards the
// near one on one line.
bool FoldsBack(const auto& from, const auto& corner, const auto& to) {
  return (to.x - corner.x) * (from.x - corner.x) + (to.y - corner.y) * (from.y - corner.y) > 0 &&
         !(to.x == from.x && to.y == from.y) && Sign(from, corner, to) == 0;
}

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
    // Edges along one line overlap with no one point where they cross (and
    // a product past the largest double has none either): no loop to cut.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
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

// Whether the direction from the corner towards the point leaves it into
// the filled side (on the right of a clockwise ring): between its sides at
// a convex corner, anywhere but between them at a reflex one.
bool EARRING::LocallyInside(int32_t corner, const NODE& towards) const {
  const NODE& v = nodes[corner];
  const NODE &p = nodes[v.previous], &n = nodes[v.next];
  const int turn = Sign(p, v, n), before = Sign(p, v, towards), after = Sign(v, n, towards);
  if (turn < 0) return before < 0 && after < 0;
  if (turn > 0) return before < 0 || after < 0;
  // Straight on: the right half-plane; a spike has no filled side to tell.
  return (p.x - v.x) * (n.x - v.x) + (p.y - v.y) * (n.y - v.y) < 0 && after < 0;
}

// A diagonal from a to b: apart, each leaving the other's corner into the
// filled side, meeting no edge of the ring but at its ends, and with the
// ring winding round its middle (through no other edge, the ring winds the
// same all along it).
bool EARRING::Diagonal(int32_t a, int32_t b) const {
  const NODE &from = nodes[a], &to = nodes[b];
  if (a == b || from.next == b || from.previous == b || Same(a, b)) return false;
  if (!LocallyInside(a, to) || !LocallyInside(b, from)) return false;
  const double lowX = std::min(from.x, to.x), highX = std::max(from.x, to.x);
  const double lowY = std::min(from.y, to.y), highY = std::max(from.y, to.y);
  bool clear = true;
  EdgesNear(lowX, lowY, highX, highY, [&](int32_t index) {
    if (!clear) return;
    const NODE &r = nodes[index], &s = nodes[r.next];
    if (std::max(r.x, s.x) < lowX || std::min(r.x, s.x) > highX || std::max(r.y, s.y) < lowY ||
        std::min(r.y, s.y) > highY)
      return;
    // An edge from a place the diagonal ends at may only leave it aside.
    const bool rAtFrom = r.x == from.x && r.y == from.y, rAtTo = r.x == to.x && r.y == to.y;
    const bool sAtFrom = s.x == from.x && s.y == from.y, sAtTo = s.x == to.x && s.y == to.y;
    if ((rAtFrom || rAtTo) && (sAtFrom || sAtTo)) {
      clear = rAtFrom == sAtFrom;  // along the diagonal, or of no length
      return;
    }
    if (rAtFrom || rAtTo || sAtFrom || sAtTo) {
      const NODE& end = rAtFrom || rAtTo ? r : s;
      const NODE& other = rAtFrom || rAtTo ? s : r;
      const NODE& far = (end.x == from.x && end.y == from.y) ? to : from;
      clear = Sign(from, to, other) != 0 || (other.x - end.x) * (far.x - end.x) + (other.y - end.y) * (far.y - end.y) < 0;
      return;
    }
    clear = !Meet(r, s, from, to);
  });
  return clear && Winding((from.x + to.x) / 2, (from.y + to.y) / 2) >= 1;
}

int32_t EARRING::CopyNode(int32_t node) {
  const int32_t index = static_cast<int32_t>(nodes.size());
  if (copyOf.empty()) firstCopy = index;
  copyOf.push_back(Source(node));
  NODE copy = nodes[node];
  copy.entry = -1;
  nodes.push_back(copy);
  points.push_back(points[static_cast<size_t>(Source(node))]);
  if (edgeCells) edgeCells->seen.push_back(0);
  return index;
}

// Each corner of the ring in turn looks for the other end among the nodes
// of the ring nearest it (the eight nearest within two cells of the edge
// index, then within eight), so that a search costs about as much as a few
// ear tests. The piece with fewer points is clipped first, the other waits.
bool EARRING::SplitRing(int64_t& work) {
  if (alive < 4) return false;
  EDGECELLS& index = *edgeCells;
  std::vector<int32_t> ring;
  Ring(ring);
  index.member.resize(nodes.size(), 0);
  const uint32_t stamp = ++index.piece;
  for (const int32_t node : ring) index.member[static_cast<size_t>(node)] = stamp;
  constexpr size_t kCandidates = 8;
  std::vector<std::pair<double, int32_t>> near;
  int32_t a = -1, b = -1;
  for (const double cells : {2.0, 8.0}) {
    const double reach = cells / index.scale;
    for (const int32_t from : ring) {
      const NODE& v = nodes[from];
      near.clear();
      --work;  // the search of the cells round it
      EdgesNear(v.x - reach, v.y - reach, v.x + reach, v.y + reach, [&](int32_t node) {
        if (node == from || index.member[static_cast<size_t>(node)] != stamp) return;
        const double dx = nodes[node].x - v.x, dy = nodes[node].y - v.y;
        near.push_back({dx * dx + dy * dy, node});
      });
      const size_t tried = std::min(near.size(), kCandidates);
      std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(tried), near.end());
      for (size_t k = 0; k < tried && a < 0; ++k, --work)
        if (Diagonal(from, near[k].second)) a = from, b = near[k].second;
      if (a >= 0 || work <= 0) break;
    }
    if (a >= 0 || work <= 0) break;
  }
  if (a < 0) {
    splittable = false;
    return false;
  }
  // a → b → … closes this piece; a's copy → (what followed a) → … → (what
  // came before b) → b's copy → a's copy the other.
  const int32_t a2 = CopyNode(a), b2 = CopyNode(b);
  const int32_t afterA = nodes[a].next, beforeB = nodes[b].previous;
  nodes[a2].next = afterA, nodes[afterA].previous = a2;
  nodes[b2].previous = beforeB, nodes[beforeB].next = b2;
  nodes[b2].next = a2, nodes[a2].previous = b2;
  nodes[a].next = b, nodes[b].previous = a;
  IndexEdge(a), IndexEdge(a2), IndexEdge(b2);
  int32_t other = 0;
  for (int32_t node = a2; other == 0 || node != a2; node = nodes[node].next) ++other;
  const int32_t here = alive + 2 - other;
  ++splits;
  if (here <= other) {
    pieces.push_back({a2, other});
    alive = here, any = a;
  } else {
    pieces.push_back({a, here});
    alive = other, any = a2;
  }
  return true;
}

bool EARRING::NextPiece() {
  // What is left of the piece clipped (a point or an edge there and back)
  // leaves the ring.
  if (pieces.empty()) return false;
  if (alive > 0 && any >= 0) {
    int32_t node = any;
    for (int32_t k = 0; k < alive; ++k, node = nodes[node].next) nodes[node].alive = false;
  }
  alive = pieces.back().count, any = pieces.back().start;
  pieces.pop_back();
  splittable = true;
  return true;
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
  const int32_t c0 = GridCell(std::min(a.x, b.x), index.x0, index.scale, index.columns);
  const int32_t c1 = GridCell(std::max(a.x, b.x), index.x0, index.scale, index.columns);
  const int32_t r0 = GridCell(std::min(a.y, b.y), index.y0, index.scale, index.rows);
  const int32_t r1 = GridCell(std::max(a.y, b.y), index.y0, index.scale, index.rows);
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
  const int32_t c0 = GridCell(lowX, index.x0, index.scale, index.columns), c1 = GridCell(highX, index.x0, index.scale, index.columns);
  const int32_t r0 = GridCell(lowY, index.y0, index.scale, index.rows), r1 = GridCell(highY, index.y0, index.scale, index.rows);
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
// Every corner turns clockwise (none is watched: no reflex or flat corner,
// no shared place), by less than half a turn: the edges' direction goes
// round some whole number of times, counted where it passes east, and the
// ring is simple (convex) when that is once.
bool EARRING::ConvexOnce() const {
  const auto above = [](double dx, double dy) { return dy > 0 || (dy == 0 && dx < 0); };
  const NODE& last = nodes[nodes[any].previous];
  bool was = above(nodes[any].x - last.x, nodes[any].y - last.y);
  int32_t rounds = 0, node = any;
  do {
    const NODE &a = nodes[node], &b = nodes[a.next];
    const bool now = above(b.x - a.x, b.y - a.y);
    rounds += was && !now;
    was = now;
    node = a.next;
  } while (node != any);
  return rounds == 1;
}

// A small ring (glyph outlines; EARRING::ChoosePath) sorts its
// edges' boxes by their low end along the ring's longer side and sweeps:
// an edge meets only the boxes that follow it, up to those starting past
// its high end. Sorted by bucket of
// one an edge (a counting sort), so the sweep stops at the first bucket
// past the high end and tests the boxes of the buckets before exactly.
// Larger rings use the grid: the ring's edges by cell of a grid of about
// four cells an edge, each in every cell its box meets, and each pair in a
// cell tested once, in the first cell both boxes meet: O(n) on map data and
// glyphs. Edges meeting only at their ends (a hole's bridge, a point the
// outline touches again) are no crossing. Long edges across many cells (a
// random comb's teeth) would cost more than the walk: past
// kCrossingEntries entries a point, or kCrossingPairs pairs of boxes, the
// search gives up (false) and nothing is known; a sweep past kCrossingPairs
// boxes a point goes to the grid. Finer cells than one an edge take fewer
// pairs for a few more entries: on map data 2.1-2.5 entries and 5-7 pairs
// a point, on glyph outlines 1.8-3.4 entries and about 2 pairs; the random
// combs of 1,000 and more points 5.6-240 entries.
bool EARRING::CrossingEdges(std::vector<int32_t>& out) const {
  out.clear();
  if (alive < 4) return true;
  struct BOX {
    double lowX, lowY, highX, highY;
    int32_t node, next;
    int32_t c0, r0, c1, r1;  // its cells
  };
  // The ring's box, and the grid's measures.
  double lowX = nodes[any].x, lowY = nodes[any].y, highX = lowX, highY = lowY;
  int32_t node = any;
  do {
    const NODE& a = nodes[node];
    lowX = std::min(lowX, a.x), highX = std::max(highX, a.x), lowY = std::min(lowY, a.y), highY = std::max(highY, a.y);
    node = a.next;
  } while (node != any);
  const size_t count = static_cast<size_t>(alive);
  const double width = highX - lowX, height = highY - lowY;
  // Kept between calls: a glyph's rings are clipped by the thousand, and
  // two allocations a ring cost about as much as its sweep. What a large
  // ring made is given back at the next, smaller one.
  static thread_local std::vector<BOX> boxes;
  boxes.clear();
  if (boxes.capacity() > 4 * count + 1024) boxes.shrink_to_fit();
  const auto makeBoxes = [&] {
    boxes.reserve(count);
    int32_t at = any;
    do {
      const NODE &a = nodes[at], &b = nodes[a.next];
      boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), at, a.next, 0, 0, 0, 0});
      at = a.next;
    } while (at != any);
  };
  // Whether two edges whose boxes meet cross or touch; both marked if so
  // (twice at most a crossing, made unique at the end).
  const auto Test = [&](const BOX& p, const BOX& q) {
    const NODE &a = nodes[p.node], &b = nodes[a.next], &d0 = nodes[q.node], &d1 = nodes[d0.next];
    // Edges one after the other meet only where the ring folds back
    // along itself: the far end goes back towards the near one (on a
    // straight run, the common case, it does not, and no turn is
    // worked out).
    const bool after = a.next == q.node, before = d0.next == p.node;
    if (after || before) {
      const NODE &from = after ? a : d0, &corner = after ? b : a, &to = after ? d1 : b;
      if (FoldsBack(from, corner, to)) out.push_back(p.node), out.push_back(q.node);
      return;
    }
    // Apart where one lies wholly on one side of the other's line.
    const int o1 = Sign(a, b, d0), o2 = Sign(a, b, d1);
    if (o1 == o2 && o1 != 0) return;
    const int o3 = Sign(d0, d1, a), o4 = Sign(d0, d1, b);
    if (o3 == o4 && o3 != 0) return;
    const auto within = [](const NODE& q, const NODE& e0, const NODE& e1) {
      return !(q.x == e0.x && q.y == e0.y) && !(q.x == e1.x && q.y == e1.y) && std::min(e0.x, e1.x) <= q.x &&
             q.x <= std::max(e0.x, e1.x) && std::min(e0.y, e1.y) <= q.y && q.y <= std::max(e0.y, e1.y);
    };
    if ((o1 * o2 < 0 && o3 * o4 < 0) || (o1 == 0 && within(d0, a, b)) || (o2 == 0 && within(d1, a, b)) ||
        (o3 == 0 && within(a, d0, d1)) || (o4 == 0 && within(b, d0, d1)))
      out.push_back(p.node), out.push_back(q.node);
  };
  const bool sweep = path.crossings == CROSSINGSEARCH::SWEEP;
  if (sweep) {
    makeBoxes();
    // Edges one after the other, at each corner in one pass round the ring
    // (as Test judges them); the sweep then passes over such pairs.
    for (const BOX& box : boxes) {
      const NODE &a = nodes[box.node], &b = nodes[a.next], &c = nodes[b.next];
      if (FoldsBack(a, b, c)) out.push_back(box.node), out.push_back(a.next);
    }
    // Along the longer side: fewer boxes overlap there.
    const bool alongX = width >= height;
    const double origin = alongX ? lowX : lowY, extent = alongX ? width : height;
    const double perBucket = extent > 0 ? static_cast<double>(count) / extent : 0;
    const auto bucket = [&](double at) {
      return static_cast<uint32_t>(std::min((at - origin) * perBucket, static_cast<double>(count - 1)));
    };
    // Each box's buckets worked out once (c0 its low end's, c1 its high
    // end's), then the boxes laid out in order, each with the end of its
    // sweep (c0): the sweep reads them one after the other.
    static thread_local std::vector<uint32_t> start;  // each bucket's start
    static thread_local std::vector<BOX> sorted;
    if (sorted.capacity() > 4 * count + 1024) sorted = {}, start = {};
    start.assign(count + 1, 0);
    sorted.resize(count);
    for (BOX& box : boxes) {
      box.c0 = static_cast<int32_t>(bucket(alongX ? box.lowX : box.lowY));
      box.c1 = static_cast<int32_t>(bucket(alongX ? box.highX : box.highY));
      ++start[static_cast<size_t>(box.c0) + 1];
    }
    for (size_t k = 1; k <= count; ++k) start[k] += start[k - 1];
    for (const BOX& box : boxes) sorted[start[static_cast<size_t>(box.c0)]++] = box;
    // start[b] is now the end of bucket b: the sweep from an edge stops
    // there for the bucket of its high end (at least the end of its own
    // bucket: past it).
    for (BOX& box : sorted) box.c0 = static_cast<int32_t>(start[static_cast<size_t>(box.c1)]);
    // Rings of up to kCrossingSmall edges finish whatever the sweep costs
    // (at most 2,016 pairs, as every pair of boxes tested before).
    size_t budget = count <= kCrossingSmall ? std::numeric_limits<size_t>::max() : kCrossingPairs * count;
    bool done = true;
    for (size_t u = 0; u < count; ++u) {
      const BOX& p = sorted[u];
      const size_t end = static_cast<size_t>(p.c0), pairs = end - u - 1;
      if (pairs > budget) {
        done = false;
        break;
      }
      budget -= pairs;
      for (size_t w = u + 1; w < end; ++w) {
        const BOX& q = sorted[w];
        if (p.highX < q.lowX || q.highX < p.lowX || p.highY < q.lowY || q.highY < p.lowY) continue;
        if (p.next == q.node || q.next == p.node) continue;  // judged at their corner above
        Test(p, q);
      }
    }
    if (done) {
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return true;
    }
    out.clear();
  }
  const double scale = width > 0 && height > 0 ? std::sqrt(4 * static_cast<double>(count) / (width * height))
                                               : static_cast<double>(count) / std::max({width, height, 1e-300});
  const int32_t columns = std::max(1, std::min(2048, static_cast<int32_t>(width * scale) + 1));
  const int32_t rows = std::max(1, std::min(2048, static_cast<int32_t>(height * scale) + 1));
  // The entries first, nothing kept: a comb's long teeth pass the bound
  // within its first few, before anything is made.
  size_t entries = 0;
  node = any;
  do {
    const NODE &a = nodes[node], &b = nodes[a.next];
    entries += static_cast<size_t>(GridCell(std::max(a.x, b.x), lowX, scale, columns) -
                                   GridCell(std::min(a.x, b.x), lowX, scale, columns) + 1) *
               static_cast<size_t>(GridCell(std::max(a.y, b.y), lowY, scale, rows) -
                                   GridCell(std::min(a.y, b.y), lowY, scale, rows) + 1);
    if (entries > kCrossingEntries * count) return false;
    node = a.next;
  } while (node != any);
  if (boxes.empty()) makeBoxes();
  for (BOX& box : boxes) {
    box.c0 = GridCell(box.lowX, lowX, scale, columns), box.c1 = GridCell(box.highX, lowX, scale, columns);
    box.r0 = GridCell(box.lowY, lowY, scale, rows), box.r1 = GridCell(box.highY, lowY, scale, rows);
  }
  std::vector<uint32_t> first;
  // A counting sort by cell: each cell's count, their running sums (the
  // end of each cell's run), then the edges placed backwards (each run's
  // start left behind).
  first.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) + 1, 0);
  for (const BOX& box : boxes)
    for (int32_t r = box.r0; r <= box.r1; ++r)
      for (int32_t c = box.c0; c <= box.c1; ++c)
        ++first[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
  for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
  std::vector<uint32_t> inCell(entries);
  for (uint32_t k = static_cast<uint32_t>(count); k-- > 0;) {
    const BOX& box = boxes[k];
    for (int32_t r = box.r0; r <= box.r1; ++r)
      for (int32_t c = box.c0; c <= box.c1; ++c)
        inCell[--first[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]] = k;
  }
  size_t pairs = kCrossingPairs * count;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const size_t here = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
      const size_t inThisCell = first[here + 1] - first[here];
      if (inThisCell * inThisCell / 2 > pairs) {
        out.clear();
        return false;
      }
      pairs -= inThisCell * inThisCell / 2;
      for (uint32_t u = first[here]; u < first[here + 1]; ++u)
        for (uint32_t w = u + 1; w < first[here + 1]; ++w) {
          const BOX &p = boxes[inCell[u]], &q = boxes[inCell[w]];
          if (p.highX < q.lowX || q.highX < p.lowX || p.highY < q.lowY || q.highY < p.lowY) continue;
          // Tested in the first cell both meet only.
          if (std::max(p.c0, q.c0) != c || std::max(p.r0, q.r0) != r) continue;
          Test(p, q);
        }
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

bool EARRING::FindCrossings(bool regrid) {
  if (alive < 4) return false;
  if (!crossingsKnown) CrossingEdges(crossingNodes);  // a search that gives up finds none
  crossingsKnown = false;
  const std::vector<int32_t>& crossing = crossingNodes;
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
  if (regrid) BuildGrid();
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
    const bool up = e[1] <= y && e[3] > y, down = e[1] > y && e[3] <= y;
    if (!up && !down) return true;
    // Wholly to the right the edge crosses the ray, wholly to the left it
    // does not; only one spanning x needs the turn.
    const bool right = e[0] > x && e[2] > x, left = e[0] < x && e[2] < x;
    if (left) return true;
    if (up && (right || EXACTORIENTATION::Sign(e[0], e[1], e[2], e[3], x, y) > 0)) --winding;
    if (down && (right || EXACTORIENTATION::Sign(e[0], e[1], e[2], e[3], x, y) < 0)) ++winding;
    return true;
  });
  return winding;
}

void EARRING::ReportNotSimple() const {
  int32_t left = (alive >= 3 ? alive : 0) + leftOver;
  for (const PIECE& piece : pieces) left += piece.count;
  if (left == 0)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): triangles only where it is filled, split along %d diagonals, "
                        "%d corners left out",
                        static_cast<int>(loadedPoints), static_cast<int>(splits), static_cast<int>(dropped));
  else
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): %d of its points are left without triangles",
                        static_cast<int>(loadedPoints), static_cast<int>(left));
}
