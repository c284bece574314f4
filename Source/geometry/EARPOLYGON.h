// The ear clipper's working polygon (internal to Source/geometry/; its code
// is in GRPOBJECTBUILDEREAR.cpp).
//
// It answers exactly what the plain procedure over a ZVECTOR of points
// answers (the first ear among the points of smallest x, largest x, largest
// y and smallest y, the earliest of equal ones; else the last ear in polygon
// order; neighbours one position either way), but without walking the whole
// polygon for each question:
//   - the points form a ring in polygon order, so neighbours and removal
//     cost nothing and the relative order of the points never changes;
//   - four heaps keyed by (coordinate, original position) give the extreme
//     points (a polygon with a NaN coordinate, which has no such order, is
//     scanned in full each time);
//   - a uniform grid hands an ear test only the points near its triangle
//     when EARTRIANGLE says points farther away cannot be inside.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "GRPOBJECTBUILDER.h"

class EARPOLYGON {
 public:
  // The points in polygon order; the polygon keeps owning them.
  explicit EARPOLYGON(const ZVECTOR<GRPPOINT*>& points);

  int32_t Size() const { return alive; }
  GRPPOINT* Point(int32_t node) const { return nodes[node].point; }
  int32_t Previous(int32_t node) const { return nodes[node].previous; }
  int32_t Next(int32_t node) const { return nodes[node].next; }

  // The node to clip next, -1 when no point is an ear.
  int32_t ChooseEar();
  // Takes the node out of the ring (its point is the caller's).
  void Remove(int32_t node);
  // The points still in the ring, in polygon order.
  void Remaining(ZVECTOR<GRPPOINT*>& out) const;

 private:
  struct NODE {
    GRPPOINT* point;
    GRPPOINT value;  // a copy of the point, read by the ear tests
    int32_t previous, next;
    bool alive;
    int32_t cell;  // grid cell, -1 when not in the grid
    int32_t slot;  // place in the grid's slots (or in outsideGrid)
  };
  // (coordinate, position): the smallest first, the earliest of equals.
  struct KEY {
    float value;
    int32_t node;
    bool operator>(const KEY& other) const {
      return value > other.value || (value == other.value && node > other.node);
    }
  };
  using HEAP = std::priority_queue<KEY, std::vector<KEY>, std::greater<KEY>>;

  bool IsEar(int32_t node);
  void Take(std::vector<int32_t>& list, int32_t begin, int32_t& size, int32_t node);
  int32_t Extreme(HEAP& heap);
  int32_t CellX(double x) const;
  int32_t CellY(double y) const;

  std::vector<NODE> nodes;
  int32_t alive = 0;
  int32_t first = -1;                             // the node earliest in polygon order
  bool ordered = true;                            // no NaN coordinate: the heaps apply
  HEAP smallestX, largestX, largestY, smallestY;  // largest ones keyed by −value

  int32_t columns = 0, rows = 0;
  double gridX = 0, gridY = 0, scaleX = 0, scaleY = 0;
  // Cell c holds slots[cellStart[c]] … slots[cellStart[c] + cellSize[c] − 1].
  std::vector<int32_t> cellStart, cellSize, slots;
  std::vector<int32_t> outsideGrid;  // nodes with a non-finite coordinate
};
