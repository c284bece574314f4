// The ring that MergeHoles cuts holes into (internal to Source/geometry/).
//
// Each contour of the shape is a ring of nodes, one per record; a hole is
// cut into its enclosing contour's ring along a bridge, after which the
// ring runs: the enclosing bridge point, the hole from its bridge point once
// around, the hole's bridge point again, the enclosing bridge point again,
// then on. Every contour of the shape, and every bridge made, is an obstacle
// a bridge may not cross, so the merged ring never overlaps itself.
//
// The bridge between the closest points of the hole and its enclosing
// contour is taken when it is clear: it touches no edge or earlier bridge
// and leaves both ends into the filled side. Otherwise (a hole screened by
// others, as in a grid of holes) the bridge runs from the hole's point of
// largest x to the point its rightward ray sees first; holes are merged in
// order of that x, largest first, so the ray never meets a hole still to
// come. A hole the ray cannot bridge (it touches what the ray meets, or
// crosses its outline) takes the nearest clear bridge from any of its
// points, searched in widening boxes around it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GRPOBJECTBUILDER.h"
#include "YBANDS.h"

class HOLEMERGER {
 public:
  explicit HOLEMERGER(const GRPSHAPE* shape);

  // Cuts the hole into the ring of its enclosing contour (which must be an
  // outer one), along the hole's bridge points when they are given and the
  // bridge is clear. False when no clear bridge exists (the hole then stays
  // out).
  bool Merge(const GRPOBJECTBUILDER::HOLE& hole);
  // Appends the ring of an outer contour, from its first record on, to the
  // shape's last contour; false when memory runs out.
  bool Append(int32_t contour, GRPSHAPE* result) const;

 private:
  struct NODE {
    const GRPSPLINE::POINT* record;
    double x, y;
    int32_t contour;
    int32_t previous, next;
    int32_t origin;    // the record's own node (copies point back to it)
    int32_t nextCopy;  // the next copy of the record, -1 at the last
  };
  struct BRIDGE {
    double ax, ay, bx, by;
  };
  struct XY {
    double x, y;
  };

  int32_t Node(int32_t contour, int32_t position) const { return first[static_cast<size_t>(contour)] + position; }
  int32_t Distinct(int32_t node, bool forwards) const;
  bool InsideCorner(int32_t node, const XY& direction) const;
  bool Clear(const XY& from, const XY& to) const;
  XY At(int32_t node) const { return {nodes[node].x, nodes[node].y}; }
  bool Reach(int32_t holeNode, const XY& target);
  int32_t Successor(int32_t node) const;
  bool TryBridge(int32_t holeNode, int32_t targetRecordNode);
  bool RayBridge(int32_t holeNode);
  bool AnyBridge(int32_t holeNode);
  void Splice(int32_t at, int32_t holeNode);
  int32_t Copy(int32_t node);

  std::vector<NODE> nodes;
  std::vector<int32_t> first;        // each contour's first node
  std::vector<int32_t> sizes;        // each contour's record count
  std::vector<int32_t> orientation;  // +1 counter-clockwise, −1 clockwise, 0 flat
  std::vector<int32_t> ringOf;       // the outer contour whose ring holds the contour, −1 while apart
  std::vector<BRIDGE> bridges;
  double shapeLowX = 0, shapeHighX = 0, shapeLowY = 0, shapeHighY = 0;  // the box of every finite point
  // The bridges by the heights they span, in as many bands as contours.
  std::vector<std::vector<int32_t>> bridgeBands;
  double bandLow = 0, bandScale = 0;
  size_t BridgeBand(double y) const;
  void AddBridge(const XY& from, const XY& to);
  template <class VISIT>
  void VisitBridges(double lowY, double highY, VISIT visit) const;
  int32_t ring = -1;      // the outer contour being merged into
  int32_t ringSign = 1;   // its orientation: the filled side is on the left when +1
  std::vector<YBANDS::SEGMENT> edgeSpans;  // edge i runs from node i to its successor in its contour
  mutable std::unique_ptr<YBANDS> edges;   // the contours' own edges, by the heights they span
  mutable int32_t edgeQuestions = 0;       // questions asked before the index was made
  template <class VISIT>
  bool VisitEdges(double lowY, double highY, VISIT visit) const;
  std::unique_ptr<YBANDS> points;          // the nodes of the records, by height (made when first needed)
  const YBANDS& Points();
};
