// The ear clipper's careful clip, for outlines that cross or overlap
// themselves (map data: self-touching coasts, twists, spikes of no width,
// outlines of no area), where the fast walk found no ear.
//
// An ear is taken only when its triangle holds no point of the ring, no edge
// of the ring passes into it, and the ring winds round it clockwise: the
// ring is then the same all over the triangle, and filled there, so the
// triangle never covers what the outline does not. Each clip leaves the
// ring filled exactly where it was, less the triangle. Where no ear is left:
//   1. flat corners are dropped (a straight point, or the tip of a spike of
//      no width): the ring covers the same;
//   2. a local crossing, a → b → c → d with a–b crossing c–d (a twist), is
//      undone by dropping b or c, or both, whichever takes off only filled
//      triangles and loops that are not filled: the ring then covers less
//      (a small triangle at the twist), never more;
//   3. failing those (a wider loop, or edges crossing far apart), the convex
//      corner with the smallest triangle is dropped: that triangle is left
//      uncovered, and nothing else changes;
// and the walk goes round again. Only a ring with no convex corner left (one
// running counter-clockwise) stays uncovered.
// Every test is O(n) in the ring's points, so such an outline costs O(n²).
#include <algorithm>
#include <cmath>
#include <vector>

#include "EARRING.h"
#include "EXACTORIENTATION.h"
#include "LOG.h"

namespace {

int Sign(const auto& a, const auto& b, const auto& c) { return EXACTORIENTATION::Sign(a, b, c); }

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

}  // namespace

bool EARRING::DropFlat() {
  bool changed = false;
  for (bool again = true; again && alive >= 3;) {
    again = false;
    for (size_t i = 0; i < nodes.size() && alive >= 3; ++i) {
      const NODE& node = nodes[i];
      if (node.alive && Sign(nodes[node.previous], node, nodes[node.next]) == 0) {
        Remove(static_cast<int32_t>(i));
        again = changed = true;
      }
    }
  }
  return changed;
}

bool EARRING::CutCrossings() {
  bool changed = false;
  for (size_t i = 0; i < nodes.size() && alive >= 4; ++i) {
    if (!nodes[i].alive) continue;
    const int32_t b = static_cast<int32_t>(i), a = nodes[b].previous, c = nodes[b].next, d = nodes[c].next;
    const NODE &pa = nodes[a], &pb = nodes[b], &pc = nodes[c], &pd = nodes[d];
    if (Same(a, d) || !Cross(pa, pb, pc, pd)) continue;
    // The crossing x lies on a–b and on c–d, so the loop x, b, c turns as
    // a, b, c does (and b, c, d the same way), the rest a, x, d the other.
    if (Sign(pa, pb, pc) < 0) {
      // A loop that is filled, on a reflex corner at x, inside the outline:
      // dropping b or c takes a filled triangle off; the smaller goes.
      const double abc = std::fabs((pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x));
      const double bcd = std::fabs((pc.x - pb.x) * (pd.y - pb.y) - (pc.y - pb.y) * (pd.x - pb.x));
      Remove(abc <= bcd ? b : c);
    } else {
      // A loop turned the other way, out of a convex corner at x: dropping
      // b and c takes off the loop, which is not filled, and the filled
      // triangle a, x, d.
      Remove(c);
      if (nodes[b].alive) Remove(b);
    }
    changed = true;
  }
  return changed;
}

bool EARRING::DropSmallestCorner() {
  int32_t smallest = -1;
  double least = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NODE& v = nodes[i];
    if (!v.alive) continue;
    const NODE &p = nodes[v.previous], &n = nodes[v.next];
    if (Sign(p, v, n) >= 0) continue;
    const double twice = std::fabs((v.x - p.x) * (n.y - p.y) - (v.y - p.y) * (n.x - p.x));
    if (smallest < 0 || twice < least) smallest = static_cast<int32_t>(i), least = twice;
  }
  if (smallest < 0) return false;
  Remove(smallest);
  ++dropped;
  return true;
}

// The ring's winding number round (x, y), counted clockwise.
int EARRING::Winding(double x, double y) const {
  int winding = 0;
  for (const NODE& a : nodes) {
    if (!a.alive) continue;
    const NODE& b = nodes[a.next];
    if (a.y <= y) {
      if (b.y > y && EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, x, y) > 0) --winding;
    } else if (b.y <= y && EXACTORIENTATION::Sign(a.x, a.y, b.x, b.y, x, y) < 0) {
      ++winding;
    }
  }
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
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NODE& r = nodes[i];
    if (!r.alive) continue;
    const int32_t index = static_cast<int32_t>(i);
    // The edge from r, unless it is one of the ear's own.
    if (index != previous && index != ear) {
      const NODE& s = nodes[r.next];
      if (std::max(r.x, s.x) >= lowX && std::min(r.x, s.x) <= highX && std::max(r.y, s.y) >= lowY &&
          std::min(r.y, s.y) <= highY && EdgeEntersTriangle(index, r.next, p, v, n))
        return false;
    }
    if (index == previous || index == ear || index == next) continue;
    if (r.x < lowX || r.x > highX || r.y < lowY || r.y > highY) continue;
    const bool atCorner = (r.x == v.x && r.y == v.y) || (r.x == p.x && r.y == p.y) || (r.x == n.x && r.y == n.y);
    if (atCorner) {
      // The ring passing again through a corner: along both its sides, the
      // corner's triangle is not filled (a spike or a fold of no width).
      // An edge of its leaving into the triangle was found above.
      const bool atV = r.x == v.x && r.y == v.y, atP = !atV && r.x == p.x && r.y == p.y;
      if (atV ? Overlaps(r, v, p, n) : atP ? Overlaps(r, p, v, n) : Overlaps(r, n, p, v)) return false;
      continue;
    }
    // Inside, or on a side.
    if (Sign(p, v, r) <= 0 && Sign(v, n, r) <= 0 && Sign(n, p, r) <= 0) return false;
  }
  // Nothing crosses the triangle: the ring winds the same all over it.
  return Winding((p.x + v.x + n.x) / 3, (p.y + v.y + n.y) / 3) >= 1;
}

void EARRING::ReportNotSimple(int32_t loaded) const {
  if (alive < 3)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): triangles only where it is filled, %d corners left out",
                        static_cast<int>(loaded), static_cast<int>(dropped));
  else
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR",
                        "an outline of %d points is not simple (it crosses or overlaps itself, or runs "
                        "counter-clockwise): %d of its points are left without triangles",
                        static_cast<int>(loaded), static_cast<int>(alive));
}
