// The ear clipper's working polygon: exact ear tests over a grid of the
// points that can block an ear.
#include "EARRING.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "EXACTORIENTATION.h"

namespace {

// An edge of an ear's triangle, lowest end first, with its run in x per unit
// of height, for the x range it covers between two heights.
struct EDGE {
  double x0, y0, x1, y1, run;

  EDGE(double ax, double ay, double bx, double by) {
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    x0 = ax, y0 = ay, x1 = bx, y1 = by;
    run = by > ay ? (bx - ax) / (by - ay) : 0.0;
  }

  // Widens [from, to] by the x range over which the edge lies within
  // heights [low, high]; false when it does not reach them.
  bool Span(double low, double high, double& from, double& to) const {
    if (y1 < low || y0 > high) return false;
    const double a = y0 < low ? x0 + (low - y0) * run : x0;
    const double b = y1 > high ? x0 + (high - y0) * run : x1;
    from = std::min(from, std::min(a, b));
    to = std::max(to, std::max(a, b));
    return true;
  }
};

}  // namespace

EARRING::EARRING(const ZVECTOR<GRPPOINT*>& points) {
  const int32_t count = static_cast<int32_t>(points.GetSize());
  nodes.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const GRPPOINT* point = points.FastGet(static_cast<uint32_t>(i));
    nodes[i] = {point->x, point->y, point, (i - 1 + count) % count, (i + 1) % count, -1, true, false};
  }
  Prepare();
}

EARRING::EARRING(const std::vector<GRPSPLINE::POINT*>& records, size_t count) {
  const int32_t n = static_cast<int32_t>(std::min(count, records.size()));
  nodes.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const GRPPOINT* point = &records[static_cast<size_t>(i)]->point;
    nodes[i] = {point->x, point->y, point, (i - 1 + n) % n, (i + 1) % n, -1, true, false};
  }
  Prepare();
}

void EARRING::Prepare() {
  const int32_t count = static_cast<int32_t>(nodes.size());
  alive = count;
  any = count > 0 ? 0 : -1;
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y)) Remove(i);
  for (int32_t i = 0; i < count; ++i)
    if (nodes[i].alive && alive > 1 && Same(i, nodes[i].previous)) Remove(i);
  BuildGrid();
}

void EARRING::BuildGrid() {
  if (alive == 0) return;
  // The box, and the points that are not convex corners.
  std::vector<uint8_t> reflex(nodes.size(), 0);
  size_t reflexCount = 0;
  double highX = nodes[any].x, highY = nodes[any].y;
  gridX = highX, gridY = highY;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NODE& node = nodes[i];
    if (!node.alive) continue;
    gridX = std::min(gridX, node.x), highX = std::max(highX, node.x);
    gridY = std::min(gridY, node.y), highY = std::max(highY, node.y);
    reflex[i] = EXACTORIENTATION::Sign(nodes[node.previous], node, nodes[node.next]) >= 0;
    reflexCount += reflex[i];
  }

  if (alive <= kListLimit) {
    BuildList(reflex);
    return;
  }
  gridded = true;

  // About one of them a cell, over the box of all points: finer cells cost
  // more rows to cross than they save in points to test, and coarser ones
  // fill with points that long, thin ears (the teeth of a dense comb) must
  // test.
  const double width = highX - gridX, height = highY - gridY;
  scale = 0;
  if (width > 0 && height > 0) scale = std::sqrt(static_cast<double>(reflexCount) / (width * height));
  if (!(scale > 0) || width * scale > 4096 || height * scale > 4096) {
    const double longest = std::max(width, height);
    scale = longest > 0 ? std::min(4096.0, static_cast<double>(reflexCount) + 1) / longest : 1.0;
  }
  columns = std::max(1, std::min(4097, static_cast<int32_t>(width * scale) + 1));
  rows = std::max(1, std::min(4097, static_cast<int32_t>(height * scale) + 1));
  const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);

  // Every point sorted by cell (a counting sort), so that points at one
  // place meet within their cell's group.
  std::vector<int32_t> start(cellCount + 1, 0), cellOf(nodes.size(), -1), order(static_cast<size_t>(alive));
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].alive) ++start[static_cast<size_t>(cellOf[i] = Cell(nodes[i].x, nodes[i].y)) + 1];
  for (size_t c = 0; c < cellCount; ++c) start[c + 1] += start[c];
  {
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < nodes.size(); ++i)
      if (cellOf[i] >= 0) order[static_cast<size_t>(fill[static_cast<size_t>(cellOf[i])]++)] = static_cast<int32_t>(i);
  }
  for (size_t c = 0; c < cellCount; ++c) FindShared(order.data() + start[c], start[c + 1] - start[c]);

  // The grid: each cell's watched points side by side, in a list.
  cells.assign(cellCount, -1);
  entries.clear();
  entries.reserve(reflexCount + 16);
  for (size_t c = 0; c < cellCount; ++c) {
    int32_t previous = -1;
    for (int32_t k = start[c]; k < start[c + 1]; ++k) {
      const int32_t i = order[static_cast<size_t>(k)];
      NODE& node = nodes[i];
      if (!node.shared && !reflex[static_cast<size_t>(i)]) continue;
      const int32_t entry = static_cast<int32_t>(entries.size());
      entries.push_back({node.x, node.y, i, previous, -1, static_cast<int32_t>(c)});
      if (previous >= 0) entries[static_cast<size_t>(previous)].next = entry;
      else cells[c] = entry;
      node.entry = previous = entry;
    }
  }
}

// Points at one place (a hole bridged to a point, or touching) stay watched
// whatever their corner. Sorts the nodes given.
void EARRING::FindShared(int32_t* order, int32_t count) {
  if (count < 2) return;
  std::sort(order, order + count, [this](int32_t a, int32_t b) {
    return nodes[a].x < nodes[b].x || (nodes[a].x == nodes[b].x && nodes[a].y < nodes[b].y);
  });
  for (int32_t k = 1; k < count; ++k)
    if (Same(order[k], order[k - 1])) nodes[order[k]].shared = nodes[order[k - 1]].shared = true;
}

void EARRING::BuildList(const std::vector<uint8_t>& reflex) {
  // Points at one place meet in a small hash table of places (sorting them
  // cost more than the whole clip of a widget's outline): each point looks
  // for an earlier one at its place, and is entered when none is there.
  constexpr uint32_t kSlots = std::bit_ceil(2u * kListLimit);
  int32_t table[kSlots];
  // At most half full, and no larger: clearing it is part of every clip.
  const uint32_t slots = std::bit_ceil(2u * static_cast<uint32_t>(alive));
  std::fill(table, table + slots, -1);
  const auto bits = [](double value) {
    value += 0.0;  // −0 and +0 are one place
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    NODE& node = nodes[i];
    if (!node.alive) continue;
    const uint64_t hash = (bits(node.x) * 0x9E3779B97F4A7C15ull) ^ (bits(node.y) * 0xC2B2AE3D27D4EB4Full);
    for (uint32_t slot = static_cast<uint32_t>(hash >> 40);; ++slot) {
      int32_t& entry = table[slot & (slots - 1)];
      if (entry < 0) {
        entry = static_cast<int32_t>(i);
        break;
      }
      if (Same(entry, static_cast<int32_t>(i))) {
        node.shared = nodes[entry].shared = true;
        break;
      }
    }
  }
  listed.clear();
  listed.reserve(static_cast<size_t>(alive));
  for (size_t i = 0; i < nodes.size(); ++i) {
    NODE& node = nodes[i];
    if (!node.alive || (!node.shared && !reflex[i])) continue;
    node.entry = static_cast<int32_t>(listed.size());
    listed.push_back(static_cast<int32_t>(i));
  }
}

int32_t EARRING::Column(double x) const {
  const double c = (x - gridX) * scale;
  return c <= 0 ? 0 : c >= columns - 1 ? columns - 1 : static_cast<int32_t>(c);
}

int32_t EARRING::Row(double y) const {
  const double r = (y - gridY) * scale;
  return r <= 0 ? 0 : r >= rows - 1 ? rows - 1 : static_cast<int32_t>(r);
}

void EARRING::LeaveGrid(int32_t node) {
  const int32_t at = nodes[node].entry;
  if (at < 0) return;
  nodes[node].entry = -1;
  if (!gridded) {
    // The list's order does not matter: the last takes the place.
    const int32_t last = listed.back();
    listed.pop_back();
    if (last != node) {
      listed[static_cast<size_t>(at)] = last;
      nodes[last].entry = at;
    }
    return;
  }
  const ENTRY& gone = entries[static_cast<size_t>(at)];
  if (gone.previous >= 0) entries[static_cast<size_t>(gone.previous)].next = gone.next;
  else cells[static_cast<size_t>(gone.cell)] = gone.next;
  if (gone.next >= 0) entries[static_cast<size_t>(gone.next)].previous = gone.previous;
}

// Clipping an ear only narrows its neighbours' corners: one that has become
// convex stays so and can block nothing any more.
void EARRING::Review(int32_t node) {
  const NODE& n = nodes[node];
  if (n.entry >= 0 && n.alive && !n.shared && EXACTORIENTATION::Sign(nodes[n.previous], n, nodes[n.next]) < 0)
    LeaveGrid(node);
}

void EARRING::Unlink(int32_t node) {
  NODE& gone = nodes[node];
  gone.alive = false;
  --alive;
  nodes[gone.previous].next = gone.next;
  nodes[gone.next].previous = gone.previous;
  LeaveGrid(node);
  any = alive > 0 ? gone.next : -1;
}

void EARRING::Remove(int32_t node) {
  const int32_t previous = nodes[node].previous;
  Unlink(node);
  // Two neighbours meeting at one point become one.
  while (alive > 1 && Same(previous, nodes[previous].next)) Unlink(nodes[previous].next);
}

int32_t EARRING::EarliestSmallestX() const {
  int32_t best = -1;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].alive && (best < 0 || nodes[i].x < nodes[best].x)) best = static_cast<int32_t>(i);
  return best;
}

void EARRING::Remaining(std::vector<int32_t>& out) const {
  out.clear();
  if (alive == 0) return;
  int32_t first = -1;
  for (size_t i = 0; i < nodes.size() && first < 0; ++i)
    if (nodes[i].alive) first = static_cast<int32_t>(i);
  int32_t node = first;
  do {
    out.push_back(node);
    node = nodes[node].next;
  } while (node != first);
}

bool EARRING::IsEar(int32_t ear) const {
  const int32_t previous = nodes[ear].previous, next = nodes[ear].next;
  const NODE &p = nodes[previous], &v = nodes[ear], &n = nodes[next];
  const int turn = EXACTORIENTATION::Sign(p, v, n);
  if (turn > 0) return false;  // turns left: a reflex corner of a clockwise ring
  // The edges are filled in by `bound`, before any point is tested against
  // them: clearing them first would cost a small polygon's ear a tenth of
  // its time.
  EAR corners;
  corners.previous = previous, corners.ear = ear, corners.next = next, corners.flat = turn == 0;
  corners.lowX = std::min({p.x, v.x, n.x}), corners.highX = std::max({p.x, v.x, n.x});
  corners.lowY = std::min({p.y, v.y, n.y}), corners.highY = std::max({p.y, v.y, n.y});
  // For a point r of the box, dx·(r.y − y) − dy·(r.x − x) in double is off
  // by at most the product bound of the exact test times |dx|·height +
  // |dy|·width (doubled, for the roundings of the differences), plus the
  // smallest normal double for products that underflow.
  const auto bound = [&corners, &p, &v, &n] {
    const double boxWidth = corners.highX - corners.lowX, boxHeight = corners.highY - corners.lowY;
    const NODE* ends[4] = {&p, &v, &n, &p};
    for (int side = 0; side < 3; ++side) {
      const double dx = ends[side + 1]->x - ends[side]->x, dy = ends[side + 1]->y - ends[side]->y;
      const double error = 2 * EXACTORIENTATION::kErrorBound * (std::fabs(dx) * boxHeight + std::fabs(dy) * boxWidth) +
                           std::numeric_limits<double>::min();
      corners.sides[side] = {ends[side]->x, ends[side]->y, dx, dy, error};
    }
  };
  if (!gridded) {
    // Most ears of a small outline have no watched point in their box: the
    // edges' bounds are worked out for the first that has.
    bool bounded = false;
    for (const int32_t other : listed) {
      const NODE& r = nodes[other];
      if (r.x < corners.lowX || r.x > corners.highX || r.y < corners.lowY || r.y > corners.highY) continue;
      if (!bounded) bound(), bounded = true;
      if (corners.MayHold(r.x, r.y) && Blocks(other, corners)) return false;
    }
    return true;
  }
  bound();
  // Row by row, the cells the triangle crosses (a rounding's width wider).
  const double slack = 1e-9 / scale, height = 1 / scale;
  const EDGE edges[3] = {{p.x, p.y, v.x, v.y}, {v.x, v.y, n.x, n.y}, {n.x, n.y, p.x, p.y}};
  for (int32_t row = Row(corners.lowY), last = Row(corners.highY); row <= last; ++row) {
    const double low = std::max(corners.lowY, gridY + row * height) - slack;
    const double high = std::min(corners.highY, gridY + (row + 1) * height) + slack;
    double from = corners.highX, to = corners.lowX;
    bool crosses = false;  // every edge widens [from, to]: none is skipped
    for (const EDGE& edge : edges) crosses = edge.Span(low, high, from, to) || crosses;
    if (!crosses) continue;
    const int32_t* cell = &cells[static_cast<size_t>(row) * static_cast<size_t>(columns)];
    for (int32_t column = Column(from - slack), end = Column(to + slack); column <= end; ++column)
      for (int32_t at = cell[column]; at >= 0;) {
        const ENTRY& entry = entries[static_cast<size_t>(at)];
        if (corners.MayHold(entry.x, entry.y) && Blocks(entry.node, corners)) return false;
        at = entry.next;
      }
  }
  return true;
}

// Whether the ring point `other` keeps the ear from being clipped: the
// boundary would then pass inside its triangle, or the point would come to
// lie on the edge the clip makes.
bool EARRING::Blocks(int32_t other, const EAR& ear) const {
  const NODE& r = nodes[other];
  if (other == ear.previous || other == ear.ear || other == ear.next) return false;
  const NODE &p = nodes[ear.previous], &v = nodes[ear.ear], &n = nodes[ear.next];
  const bool flat = ear.flat;
  // The ring passing again through a corner blocks when it enters the
  // triangle there; at the tip of a flat ear it would end up on the new edge.
  if (Same(other, ear.ear)) return flat || EntersCorner(r, v, p, n);
  if (Same(other, ear.previous)) return !flat && EntersCorner(r, p, v, n);
  if (Same(other, ear.next)) return !flat && EntersCorner(r, n, p, v);
  if (flat) return EXACTORIENTATION::Sign(p, n, r) == 0 && EXACTORIENTATION::Sign(p, v, r) == 0;
  // Inside the clockwise triangle, or on its edges: no turn to the left.
  if (EXACTORIENTATION::Sign(p, v, r) > 0 || EXACTORIENTATION::Sign(v, n, r) > 0) return false;
  const int side = EXACTORIENTATION::Sign(n, p, r);
  if (side > 0) return false;
  if (side == 0) return true;  // on the new edge
  // A convex point inside implies a reflex one inside, which will block.
  return EXACTORIENTATION::Sign(nodes[r.previous], r, nodes[r.next]) >= 0;
}

// Whether an edge leaving `other` (which lies on `corner`) runs strictly
// inside the triangle's angle at that corner.
bool EARRING::EntersCorner(const NODE& other, const NODE& corner, const NODE& side1, const NODE& side2) const {
  const int toSide2 = EXACTORIENTATION::Sign(corner, side1, side2);
  const int toSide1 = -toSide2;
  for (const int32_t neighbour : {other.previous, other.next}) {
    const NODE& q = nodes[neighbour];
    if (EXACTORIENTATION::Sign(corner, side1, q) == toSide2 && EXACTORIENTATION::Sign(corner, side2, q) == toSide1)
      return true;
  }
  return false;
}
