// The ear clipper's working polygon: a ring in polygon order, heaps of
// extreme points and a grid of the points for the ear tests.
#include "EARPOLYGON.h"

#include <algorithm>
#include <cmath>

EARPOLYGON::EARPOLYGON(const ZVECTOR<GRPPOINT*>& points) {
  const int32_t count = static_cast<int32_t>(points.GetSize());
  nodes.resize(static_cast<size_t>(count));
  alive = count;
  first = count > 0 ? 0 : -1;
  double lowX = 0, highX = 0, lowY = 0, highY = 0;
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    GRPPOINT* point = points.FastGet(static_cast<uint32_t>(i));
    nodes[i] = {point, (i - 1 + count) % count, (i + 1) % count, true, -1};
    if (std::isnan(point->x) || std::isnan(point->y)) ordered = false;
    if (std::isfinite(point->x) && std::isfinite(point->y)) {
      lowX = any ? std::min<double>(lowX, point->x) : point->x;
      highX = any ? std::max<double>(highX, point->x) : point->x;
      lowY = any ? std::min<double>(lowY, point->y) : point->y;
      highY = any ? std::max<double>(highY, point->y) : point->y;
      any = true;
    }
  }
  if (ordered)
    for (int32_t i = 0; i < count; ++i) {
      const GRPPOINT* p = nodes[i].point;
      smallestX.push({p->x, i});
      largestX.push({-p->x, i});
      largestY.push({-p->y, i});
      smallestY.push({p->y, i});
    }

  // About two points a cell.
  const int32_t side = std::max(1, static_cast<int32_t>(std::sqrt(count / 2.0)));
  columns = rows = side;
  gridX = lowX;
  gridY = lowY;
  scaleX = highX > lowX ? side / (highX - lowX) : 0.0;
  scaleY = highY > lowY ? side / (highY - lowY) : 0.0;
  cells.resize(static_cast<size_t>(columns) * rows);
  for (int32_t i = 0; i < count; ++i) {
    const GRPPOINT* p = nodes[i].point;
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) {
      outsideGrid.push_back(i);
      continue;
    }
    nodes[i].cell = CellY(p->y) * columns + CellX(p->x);
    cells[nodes[i].cell].push_back(i);
  }
}

// Monotone in x, so a point inside a box lies in a cell between the box
// corners' cells.
int32_t EARPOLYGON::CellX(double x) const {
  const double at = std::floor((x - gridX) * scaleX);
  return at <= 0 ? 0 : at >= columns - 1 ? columns - 1 : static_cast<int32_t>(at);
}

int32_t EARPOLYGON::CellY(double y) const {
  const double at = std::floor((y - gridY) * scaleY);
  return at <= 0 ? 0 : at >= rows - 1 ? rows - 1 : static_cast<int32_t>(at);
}

void EARPOLYGON::Remove(int32_t node) {
  NODE& gone = nodes[node];
  if (!gone.alive) return;
  gone.alive = false;
  nodes[gone.previous].next = gone.next;
  nodes[gone.next].previous = gone.previous;
  if (--alive == 0) first = -1;
  // The ring keeps polygon order, so the earliest node is the one after the
  // last, unless the earliest itself went.
  if (node == first) first = gone.next;
  std::vector<int32_t>& list = gone.cell >= 0 ? cells[gone.cell] : outsideGrid;
  list.erase(std::find(list.begin(), list.end(), node));
}

void EARPOLYGON::Remaining(ZVECTOR<GRPPOINT*>& out) const {
  out.DeleteAll();
  if (first < 0) return;
  int32_t node = first;
  do {
    out.Add(nodes[node].point);
    node = nodes[node].next;
  } while (node != first);
}

int32_t EARPOLYGON::Extreme(HEAP& heap) {
  while (!heap.empty() && !nodes[heap.top().node].alive) heap.pop();
  return heap.empty() ? -1 : heap.top().node;
}

bool EARPOLYGON::IsEar(int32_t node) {
  const NODE& v = nodes[node];
  const GRPPOINT* previous = nodes[v.previous].point;
  const GRPPOINT* next = nodes[v.next].point;
  const GRPPOINT& p = *previous;
  const GRPPOINT& n = *next;
  const float c = (v.point->x - p.x) * (n.y - p.y) - (v.point->y - p.y) * (n.x - p.x);
  if (!(c < 1e-11)) return false;
  const GRPOBJECTBUILDER::EARTRIANGLE triangle(*v.point, n, p);
  auto blocks = [&](int32_t other) {
    const GRPPOINT* point = nodes[other].point;
    return point != previous && point != next && triangle.Contains(*point);
  };
  for (int32_t other : outsideGrid)
    if (blocks(other)) return false;
  double lowX, highX, lowY, highY;
  if (!triangle.Bounds(lowX, highX, lowY, highY)) {
    // No box bounds what may be inside: every cell.
    for (const std::vector<int32_t>& cell : cells)
      for (int32_t other : cell)
        if (blocks(other)) return false;
    return true;
  }
  const int32_t x0 = CellX(lowX), x1 = CellX(highX), y0 = CellY(lowY), y1 = CellY(highY);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t other : cells[static_cast<size_t>(y) * columns + x])
        if (blocks(other)) return false;
  return true;
}

int32_t EARPOLYGON::ChooseEar() {
  if (alive == 0) return -1;
  int32_t candidates[4];
  if (ordered) {
    candidates[0] = Extreme(smallestX);
    candidates[1] = Extreme(largestX);
    candidates[2] = Extreme(largestY);
    candidates[3] = Extreme(smallestY);
  } else {
    // The plain scan: each search moves only on a strictly smaller or
    // larger coordinate, from the earliest point on.
    for (int32_t& c : candidates) c = first;
    for (int32_t node = nodes[first].next; node != first; node = nodes[node].next) {
      const GRPPOINT* p = nodes[node].point;
      if (p->x < nodes[candidates[0]].point->x) candidates[0] = node;
      if (p->x > nodes[candidates[1]].point->x) candidates[1] = node;
      if (p->y > nodes[candidates[2]].point->y) candidates[2] = node;
      if (p->y < nodes[candidates[3]].point->y) candidates[3] = node;
    }
  }
  for (int32_t candidate : candidates)
    if (IsEar(candidate)) return candidate;
  // The last ear in polygon order: from the latest node backwards.
  const int32_t latest = nodes[first].previous;
  int32_t node = latest;
  do {
    if (IsEar(node)) return node;
    node = nodes[node].previous;
  } while (node != latest);
  return -1;
}
