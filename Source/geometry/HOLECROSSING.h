// A hole that reaches out through its outline, taken out of the outline
// (internal to Source/geometry/, for MergeHoles): the outline's boundary
// outside the hole and the hole's boundary inside the outline, joined at
// their crossings into one contour, so that what the outline covers less
// the hole is a simple outline again and nothing outside it is filled.
#pragma once

#include <cstddef>

#include "GRPSHAPE.h"

// Every edge of the outline near the hole is tried against every edge of
// the hole: past this many pairs (a few milliseconds of tests) the hole is
// left to be merged as it is, so that a large input costs no more.
constexpr size_t kCutHoleMostPairs = size_t{1} << 22;

// The new outline (the caller owns it, closed as the outline is and running
// the same way round), or null where the cut is not plain (the two only
// touch, meet at a point of either or along an edge, or leave more than one
// piece) or would test more than `mostPairs` pairs of edges.
GRPSPLINE* CutHoleOut(const GRPSPLINE* outline, const GRPSPLINE* hole, size_t mostPairs = kCutHoleMostPairs);
