// Cutting a crossing hole out of its outline: the crossings of the two
// boundaries are found exactly (EXACTORIENTATION.h), placed in both, and
// the difference walked as the outline forwards and the hole backwards,
// both counter-clockwise, switching at each crossing.
#include "HOLECROSSING.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "EXACTORIENTATION.h"

namespace {

struct XY {
  double x, y;
};

// The contour's distinct points in order, without the closing repeat of the
// first; false when one is not a number.
bool Points(const GRPSPLINE* contour, std::vector<XY>& out) {
  for (const GRPSPLINE::POINT* record : contour->points) {
    const XY p{record->point.x, record->point.y};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
  }
  while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
  return out.size() >= 3;
}

double TwiceArea(const std::vector<XY>& ring) {
  double sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return sum;
}

bool Within(const XY& a, const XY& b, const XY& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

struct CROSSING {
  size_t edgeA, edgeB;  // the edges, from point i to i + 1
  double t, u;          // how far along each
  XY at;
  bool entering;        // the outline runs into the hole here
};

// One ring with the crossings placed on its edges: each entry a point of
// the ring (crossing −1) or a crossing.
struct PLACED {
  std::vector<int> crossing;
  std::vector<size_t> point;
};

PLACED Place(size_t size, const std::vector<CROSSING>& crossings, bool onA, std::vector<size_t>& position) {
  std::vector<std::vector<int>> onEdge(size);
  for (size_t k = 0; k < crossings.size(); ++k) onEdge[onA ? crossings[k].edgeA : crossings[k].edgeB].push_back(static_cast<int>(k));
  PLACED placed;
  for (size_t i = 0; i < size; ++i) {
    placed.crossing.push_back(-1), placed.point.push_back(i);
    std::vector<int>& here = onEdge[i];
    std::sort(here.begin(), here.end(), [&](int a, int b) {
      return onA ? crossings[a].t < crossings[b].t : crossings[a].u < crossings[b].u;
    });
    for (int k : here) {
      position[static_cast<size_t>(k)] = placed.crossing.size();
      placed.crossing.push_back(k), placed.point.push_back(0);
    }
  }
  return placed;
}

}  // namespace

GRPSPLINE* CutHoleOut(const GRPSPLINE* outline, const GRPSPLINE* hole, size_t mostPairs) {
  std::vector<XY> a, b;
  if (!outline || !hole || !Points(outline, a) || !Points(hole, b)) return nullptr;
  const double areaA = TwiceArea(a), areaB = TwiceArea(b);
  if (areaA == 0 || areaB == 0) return nullptr;
  const bool outlineClockwise = areaA < 0;
  if (areaA < 0) std::reverse(a.begin(), a.end());
  if (areaB < 0) std::reverse(b.begin(), b.end());

  // Only the outline's edges that meet the hole's box can cross it.
  double lowX = b[0].x, highX = b[0].x, lowY = b[0].y, highY = b[0].y;
  for (const XY& p : b) lowX = std::min(lowX, p.x), highX = std::max(highX, p.x), lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
  auto outsideBox = [&](const XY& p, const XY& q) {
    return std::max(p.x, q.x) < lowX || std::min(p.x, q.x) > highX || std::max(p.y, q.y) < lowY ||
           std::min(p.y, q.y) > highY;
  };
  size_t near = 0;
  for (size_t i = 0; i < a.size(); ++i) near += !outsideBox(a[i], a[(i + 1) % a.size()]);
  if (near > mostPairs / b.size()) return nullptr;
  std::vector<CROSSING> crossings;
  for (size_t i = 0; i < a.size(); ++i) {
    const XY &p = a[i], &q = a[(i + 1) % a.size()];
    if (outsideBox(p, q)) continue;
    for (size_t j = 0; j < b.size(); ++j) {
      const XY &r = b[j], &s = b[(j + 1) % b.size()];
      const int o1 = EXACTORIENTATION::Sign(p, q, r), o2 = EXACTORIENTATION::Sign(p, q, s);
      const int o3 = EXACTORIENTATION::Sign(r, s, p), o4 = EXACTORIENTATION::Sign(r, s, q);
      // Touching at a point of either, or running along each other: not plain.
      if ((o1 == 0 && Within(p, q, r)) || (o2 == 0 && Within(p, q, s)) || (o3 == 0 && Within(r, s, p)) ||
          (o4 == 0 && Within(r, s, q)))
        return nullptr;
      if (o1 * o2 >= 0 || o3 * o4 >= 0) continue;
      const double dx = q.x - p.x, dy = q.y - p.y, ex = s.x - r.x, ey = s.y - r.y;
      const double denominator = dx * ey - dy * ex;
      const double t = ((r.x - p.x) * ey - (r.y - p.y) * ex) / denominator;
      const double u = ((r.x - p.x) * dy - (r.y - p.y) * dx) / denominator;
      // The hole's inside is on the left of its edges: the outline enters
      // it where its edge starts on the right.
      crossings.push_back({i, j, t, u, {p.x + t * dx, p.y + t * dy}, o3 < 0});
    }
  }
  if (crossings.size() < 2 || crossings.size() % 2 != 0) return nullptr;

  std::vector<size_t> onA(crossings.size()), onB(crossings.size());
  const PLACED placedA = Place(a.size(), crossings, true, onA), placedB = Place(b.size(), crossings, false, onB);
  // The outline forwards from where it leaves the hole, to where it enters
  // it; then the hole backwards, inside the outline, to the next crossing.
  size_t start = crossings.size();
  for (size_t k = 0; k < crossings.size() && start == crossings.size(); ++k)
    if (!crossings[k].entering) start = k;
  if (start == crossings.size()) return nullptr;
  std::vector<XY> ring;
  std::vector<bool> visited(crossings.size(), false);
  size_t k = start;
  for (size_t steps = 0; steps <= crossings.size(); ++steps) {
    visited[k] = true;
    ring.push_back(crossings[k].at);
    size_t at = onA[k];
    int next = -1;
    for (size_t walked = 0; walked < placedA.crossing.size() && next < 0; ++walked) {
      at = (at + 1) % placedA.crossing.size();
      if (placedA.crossing[at] >= 0) next = placedA.crossing[at];
      else ring.push_back(a[placedA.point[at]]);
    }
    if (next < 0 || !crossings[static_cast<size_t>(next)].entering) return nullptr;
    visited[static_cast<size_t>(next)] = true;
    ring.push_back(crossings[static_cast<size_t>(next)].at);
    at = onB[static_cast<size_t>(next)];
    int back = -1;
    for (size_t walked = 0; walked < placedB.crossing.size() && back < 0; ++walked) {
      at = (at + placedB.crossing.size() - 1) % placedB.crossing.size();
      if (placedB.crossing[at] >= 0) back = placedB.crossing[at];
      else ring.push_back(b[placedB.point[at]]);
    }
    if (back < 0 || crossings[static_cast<size_t>(back)].entering) return nullptr;
    k = static_cast<size_t>(back);
    if (k == start) break;
    if (visited[k]) return nullptr;
  }
  // More than one piece left: not plain.
  if (k != start || std::find(visited.begin(), visited.end(), false) != visited.end()) return nullptr;

  if (outlineClockwise) std::reverse(ring.begin(), ring.end());
  GRPSPLINE* cut = new (std::nothrow) GRPSPLINE;
  if (!cut) return nullptr;
  const bool closed = outline->points.size() > 1 && outline->points.front()->point.x == outline->points.back()->point.x &&
                      outline->points.front()->point.y == outline->points.back()->point.y;
  bool made = cut->Reserve(ring.size() + 1);
  for (size_t i = 0; made && i < ring.size(); ++i)
    made = cut->AddPoint(GRPSPLINE::POINT::LINE, 0, static_cast<float>(ring[i].x), static_cast<float>(ring[i].y), 0.0f, 0.0f);
  if (made && closed)
    made = cut->AddPoint(GRPSPLINE::POINT::LINE, 0, static_cast<float>(ring[0].x), static_cast<float>(ring[0].y), 0.0f, 0.0f);
  if (!made) {
    delete cut;
    return nullptr;
  }
  return cut;
}
