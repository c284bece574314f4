// Outlines from map data for the triangulation benchmark: the files of
// tests/data/polygons/ (a JSON array of rings, each an array of [x, y]; ring
// 0 the outer boundary, the rest holes; README.md there gives each one's
// origin and the area it should cover), as shapes of closed contours.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GRPOBJECTBUILDER.h"

struct POLYGONFIXTURE {
  const char* file;
  double area;  // what the triangles should cover (README.md)
};

// The largest of each kind: long coastlines with many holes.
inline const std::vector<POLYGONFIXTURE>& PolygonFixtures() {
  static const std::vector<POLYGONFIXTURE> fixtures = {
      {"water.json", 1.76055e+06},
      {"water3b.json", 1.88558e+07},
      {"water-huge.json", 2.61856e+06},
      {"water-large.json", 1.08241e+10},
  };
  return fixtures;
}

// The folder beside this file's bench/ folder.
inline std::string PolygonFolder() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/data/polygons/";
}

inline std::unique_ptr<GRPSHAPE> ReadPolygonFixture(const std::string& file) {
  std::ifstream in(PolygonFolder() + file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto shape = std::make_unique<GRPSHAPE>();
  std::vector<std::pair<float, float>> ring;
  std::vector<double> pair;
  int depth = 0;
  auto close = [&] {
    auto* contour = new GRPSPLINE;
    for (const auto& [x, y] : ring) contour->AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
    if (!ring.empty() && ring.front() != ring.back())
      contour->AddPoint(GRPSPLINE::POINT::LINE, 0, ring[0].first, ring[0].second, 0.0f, 0.0f);
    shape->AddContour(contour);
    ring.clear();
  };
  for (const char* at = text.c_str(); *at;) {
    if (*at == '[') {
      ++depth, ++at;
    } else if (*at == ']') {
      if (depth == 3 && pair.size() == 2) ring.emplace_back(static_cast<float>(pair[0]), static_cast<float>(pair[1]));
      if (depth == 2) close();
      pair.clear();
      --depth, ++at;
    } else if (depth == 3 && (*at == '-' || (*at >= '0' && *at <= '9'))) {
      char* end = nullptr;
      pair.push_back(std::strtod(at, &end));
      at = end;
    } else {
      ++at;
    }
  }
  return shape;
}
