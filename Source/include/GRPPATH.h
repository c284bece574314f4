// GRPPATH: a named route through the scene, kept by a scene (GRPSCENE::
// AddPath) for whoever moves things along it: the points in their order.
// The scene deletes its paths when it is cleared.
#pragma once

#include <vector>

#include "GRPVECTOR.h"
#include "OBSERVER.h"

class GRPPATH : public GRPNAMED {
 public:
  GRPPATH() = default;
  explicit GRPPATH(const char* name) : GRPNAMED(name) {}

  void AddPoint(const GRPVECTOR& point) { points.push_back(point); }
  std::vector<GRPVECTOR>& GetPoints() { return points; }
  void Clear() { points.clear(); }

 private:
  std::vector<GRPVECTOR> points;
};
