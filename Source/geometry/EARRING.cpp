// The ear clipper's working polygon: exact ear tests over a z-order index.
#include "EARRING.h"

#include <algorithm>
#include <cmath>

#include "EXACTORIENTATION.h"

namespace {

// Spreads the low 16 bits of v to the even bit positions.
uint32_t Spread(uint32_t v) {
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// Sorts (key, node) pairs by key, least significant byte first.
void RadixSort(std::vector<uint64_t>& items) {
  std::vector<uint64_t> scratch(items.size());
  for (int shift = 32; shift < 64; shift += 8) {
    size_t counts[257] = {};
    for (uint64_t item : items) ++counts[((item >> shift) & 0xFF) + 1];
    for (int i = 0; i < 256; ++i) counts[i + 1] += counts[i];
    for (uint64_t item : items) scratch[counts[(item >> shift) & 0xFF]++] = item;
    items.swap(scratch);
  }
}

}  // namespace

EARRING::EARRING(const ZVECTOR<GRPPOINT*>& points) {
  const int32_t count = static_cast<int32_t>(points.GetSize());
  nodes.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    GRPPOINT* point = points.FastGet(static_cast<uint32_t>(i));
    nodes[i] = {point->x, point->y, point, (i - 1 + count) % count, (i + 1) % count, -1, -1, 0, true};
  }
  alive = count;
  any = count > 0 ? 0 : -1;
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y)) Remove(i);
  for (int32_t i = 0; i < count; ++i)
    if (nodes[i].alive && alive > 1 && Same(i, nodes[i].previous)) Remove(i);
  BuildZOrder();
}

void EARRING::BuildZOrder() {
  if (alive == 0) return;
  double highX = nodes[any].x, highY = nodes[any].y;
  lowX = highX, lowY = highY;
  for (const NODE& node : nodes)
    if (node.alive) {
      lowX = std::min(lowX, node.x), highX = std::max(highX, node.x);
      lowY = std::min(lowY, node.y), highY = std::max(highY, node.y);
    }
  const double size = std::max(highX - lowX, highY - lowY);
  scale = size > 0 && std::isfinite(size) ? 65535.0 / size : 0.0;
  std::vector<uint64_t> order;
  order.reserve(static_cast<size_t>(alive));
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].alive) {
      nodes[i].z = ZOrder(nodes[i].x, nodes[i].y);
      order.push_back(static_cast<uint64_t>(nodes[i].z) << 32 | i);
    }
  RadixSort(order);
  for (size_t k = 0; k < order.size(); ++k) {
    NODE& node = nodes[order[k] & 0xFFFFFFFFu];
    node.previousZ = k > 0 ? static_cast<int32_t>(order[k - 1] & 0xFFFFFFFFu) : -1;
    node.nextZ = k + 1 < order.size() ? static_cast<int32_t>(order[k + 1] & 0xFFFFFFFFu) : -1;
  }
}

uint32_t EARRING::ZOrder(double x, double y) const {
  const double qx = std::clamp((x - lowX) * scale, 0.0, 65535.0);
  const double qy = std::clamp((y - lowY) * scale, 0.0, 65535.0);
  return Spread(static_cast<uint32_t>(qx)) | Spread(static_cast<uint32_t>(qy)) << 1;
}

void EARRING::Unlink(int32_t node) {
  NODE& gone = nodes[node];
  gone.alive = false;
  --alive;
  nodes[gone.previous].next = gone.next;
  nodes[gone.next].previous = gone.previous;
  if (gone.previousZ >= 0) nodes[gone.previousZ].nextZ = gone.nextZ;
  if (gone.nextZ >= 0) nodes[gone.nextZ].previousZ = gone.previousZ;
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

void EARRING::Remaining(ZVECTOR<GRPPOINT*>& out) const {
  out.DeleteAll();
  if (alive == 0) return;
  int32_t first = -1;
  for (size_t i = 0; i < nodes.size() && first < 0; ++i)
    if (nodes[i].alive) first = static_cast<int32_t>(i);
  int32_t node = first;
  do {
    out.Add(nodes[node].point);
    node = nodes[node].next;
  } while (node != first);
}

bool EARRING::IsEar(int32_t ear) const {
  const int32_t previous = nodes[ear].previous, next = nodes[ear].next;
  const NODE &p = nodes[previous], &v = nodes[ear], &n = nodes[next];
  const int turn = EXACTORIENTATION::Sign(p, v, n);
  if (turn > 0) return false;  // turns left: a reflex corner of a clockwise ring
  const EAR corners = {previous, ear, next, turn == 0,
                       std::min({p.x, v.x, n.x}), std::max({p.x, v.x, n.x}),
                       std::min({p.y, v.y, n.y}), std::max({p.y, v.y, n.y})};
  const uint32_t lowZ = ZOrder(corners.lowX, corners.lowY), highZ = ZOrder(corners.highX, corners.highY);
  for (int32_t other = v.nextZ; other >= 0 && nodes[other].z <= highZ; other = nodes[other].nextZ)
    if (Blocks(other, corners)) return false;
  for (int32_t other = v.previousZ; other >= 0 && nodes[other].z >= lowZ; other = nodes[other].previousZ)
    if (Blocks(other, corners)) return false;
  return true;
}

// Whether the ring point `other` keeps the ear from being clipped: the
// boundary would then pass inside its triangle, or the point would come to
// lie on the edge the clip makes.
bool EARRING::Blocks(int32_t other, const EAR& ear) const {
  const NODE& r = nodes[other];
  if (r.x < ear.lowX || r.x > ear.highX || r.y < ear.lowY || r.y > ear.highY) return false;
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
