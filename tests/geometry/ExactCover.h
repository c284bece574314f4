// Whether triangles fill an outline with holes exactly: no triangle turned
// back, and the triangles' edges, counted with their direction, add up to
// the outline's own edges (the outer contour counter-clockwise, the holes
// clockwise, points repeated or not). Together these leave every point
// inside covered once and every point outside not at all, so the areas
// agree as well, and are compared too.
//
// Exact for coordinates on a grid of 1/4096 below 2^11 (the products fit
// long double's 64-bit mantissa); elsewhere a turn counts as back only when
// clearly beyond its rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

using XY = std::vector<std::pair<float, float>>;

struct CORNERS {
  std::pair<float, float> a, b, c;
};

namespace {

long double Turn(const std::pair<float, float>& a, const std::pair<float, float>& b,
                 const std::pair<float, float>& c, long double* scale = nullptr) {
  const long double left = (static_cast<long double>(b.first) - a.first) * (static_cast<long double>(c.second) - a.second);
  const long double right = (static_cast<long double>(b.second) - a.second) * (static_cast<long double>(c.first) - a.first);
  if (scale) *scale = std::fabs(left) + std::fabs(right);
  return left - right;
}

// The triangles of every contour of a merged, reoriented shape, clipped
// with the front winding (counter-clockwise).
std::vector<CORNERS> ClipAll(const GRPSHAPE& merged) {
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, 1));
  std::vector<CORNERS> out;
  for (const GRPSPLINE* contour : merged.contours) {
    GRPSHAPE single;
    single.AddContour(*contour);
    std::unique_ptr<GRPMESH> mesh(ear.BuildMesh(&single));
    for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) {
      const GRPFACE* face = mesh->GetFaces().Get(i);
      auto corner = [face](int k) { return std::make_pair(face->vertices[k]->x, face->vertices[k]->y); };
      out.push_back({corner(0), corner(1), corner(2)});
    }
  }
  return out;
}

// Whether a contour lies inside an odd number of the others: a hole. A few
// of its points not shared with another contour decide, by majority.
bool IsHole(const std::vector<XY>& contours, size_t k) {
  int odd = 0, counted = 0;
  for (const std::pair<float, float>& p : contours[k]) {
    bool shared = false;
    for (size_t c = 0; c < contours.size(); ++c)
      if (c != k) shared |= std::find(contours[c].begin(), contours[c].end(), p) != contours[c].end();
    if (shared) continue;
    int depth = 0;
    for (size_t c = 0; c < contours.size(); ++c) {
      if (c == k) continue;
      const XY& ring = contours[c];
      bool inside = false;
      for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto &a = ring[i], &b = ring[j];
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
          inside = !inside;
      }
      depth += inside;
    }
    odd += depth % 2;
    if (++counted == 5) break;
  }
  return 2 * odd > counted;
}

// An empty answer when the triangles fill the outline (even-odd over the
// contours); else what is wrong.
std::string CoverFault(const std::vector<XY>& contours, const std::vector<CORNERS>& triangles) {
  // Edges keyed by the bits of their ends (points are compared for
  // identity only), each counted in the direction of the smaller key.
  struct EDGE {
    uint64_t u, v;
    int count;
  };
  std::vector<EDGE> edges;
  auto key = [](const std::pair<float, float>& p) {
    const float px = p.first + 0.0f, py = p.second + 0.0f;  // −0 is 0
    uint32_t x, y;
    std::memcpy(&x, &px, 4), std::memcpy(&y, &py, 4);
    return static_cast<uint64_t>(x) << 32 | y;
  };
  auto add = [&edges, &key](const std::pair<float, float>& from, const std::pair<float, float>& to, int count) {
    const uint64_t u = key(from), v = key(to);
    if (u == v) return;
    if (u < v) edges.push_back({u, v, count});
    else edges.push_back({v, u, -count});
  };
  long double covered = 0;
  for (const CORNERS& t : triangles) {
    long double scale;
    const long double turn = Turn(t.a, t.b, t.c, &scale);
    if (turn < -1e-15L * scale) return "a triangle turns back";
    covered += turn;
    add(t.a, t.b, 1), add(t.b, t.c, 1), add(t.c, t.a, 1);
  }
  long double expected = 0;
  for (size_t k = 0; k < contours.size(); ++k) {
    const XY& ring = contours[k];
    long double twiceArea = 0;
    for (size_t i = 0; i < ring.size(); ++i) twiceArea += Turn({0, 0}, ring[i], ring[(i + 1) % ring.size()]);
    // Outer counter-clockwise, holes clockwise.
    const bool hole = IsHole(contours, k);
    const int direction = (twiceArea >= 0) == !hole ? -1 : 1;
    for (size_t i = 0; i < ring.size(); ++i) add(ring[i], ring[(i + 1) % ring.size()], direction);
    expected += std::fabs(twiceArea) * (hole ? -1 : 1);
  }
  std::sort(edges.begin(), edges.end(), [](const EDGE& x, const EDGE& y) { return x.u < y.u || (x.u == y.u && x.v < y.v); });
  for (size_t i = 0; i < edges.size();) {
    int sum = 0;
    size_t j = i;
    for (; j < edges.size() && edges[j].u == edges[i].u && edges[j].v == edges[i].v; ++j) sum += edges[j].count;
    if (sum != 0) {
      auto point = [](uint64_t k) {
        float x, y;
        const uint32_t bx = static_cast<uint32_t>(k >> 32), by = static_cast<uint32_t>(k);
        std::memcpy(&x, &bx, 4), std::memcpy(&y, &by, 4);
        return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      };
      return "edge " + point(edges[i].u) + "-" + point(edges[i].v) + " left uncovered or covered twice";
    }
    i = j;
  }
  if (std::fabs(covered - expected) > 1e-9L * std::fabs(expected))
    return "area " + std::to_string(static_cast<double>(covered / 2)) + " instead of " +
           std::to_string(static_cast<double>(expected / 2));
  return "";
}

// A shape of the given contours, merged and reoriented as the pipeline does.
std::unique_ptr<GRPSHAPE> Merged(const std::vector<XY>& contours) {
  GRPSHAPE shape;
  for (const XY& points : contours) {
    auto* contour = new GRPSPLINE;
    for (const auto& [x, y] : points) contour->AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
    shape.AddContour(contour);
  }
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(&shape));
  merged->NormalizeOrientation();
  return merged;
}

}  // namespace
