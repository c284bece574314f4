// The ear clipper's triangles of simple outlines, held byte for byte: a
// change to how it searches or walks that should leave them as they are
// shows here first. Each set of outlines is clipped and its faces (indices,
// corners, normals) hashed; the figures were taken from the clipper as it
// stood when its outlines up to 192 points were tuned for glyphs and
// widgets, and stay as long as no one means to change its triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "RandomOutline.h"

namespace {

using XY = std::vector<std::pair<float, float>>;

struct HASH {
  uint64_t value = 0xcbf29ce484222325ull;
  void Add(const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) value = (value ^ static_cast<const unsigned char*>(bytes)[i]) * 0x100000001b3ull;
  }
  void Add(float f) { Add(&f, sizeof f); }
  void Add(int32_t i) { Add(&i, sizeof i); }
};

void HashClip(const XY& points, float normalZ, HASH& hash) {
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, normalZ));
  GRPSHAPE shape(points);
  std::unique_ptr<GRPMESH> mesh(ear.BuildMesh(&shape));
  ASSERT_NE(mesh, nullptr);
  hash.Add(static_cast<int32_t>(mesh->GetFaces().GetSize()));
  for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) {
    const GRPFACE* face = mesh->GetFaces().Get(i);
    for (int k = 0; k < 3; ++k) {
      hash.Add(static_cast<int32_t>(face->indices[k]));
      hash.Add(face->vertices[k]->x), hash.Add(face->vertices[k]->y), hash.Add(face->vertices[k]->z);
      hash.Add(face->normals[k]->z);
    }
  }
}

// Whether the closed ring winds once round the origin clockwise, each
// point strictly after the one before (a repeat aside): then it is simple.
bool ClockwiseAboutTheOrigin(const XY& ring) {
  double turned = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const double ax = ring[i].first, ay = ring[i].second, bx = ring[i + 1].first, by = ring[i + 1].second;
    if (ax == bx && ay == by) continue;
    if (ax * by - ay * bx >= 0) return false;
    turned += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
  }
  return std::fabs(turned + 2 * M_PI) < 1e-6;
}

// The outer ring of a random outline: on the 1/4096 grid, or rounded to a
// coarse one where repeated and collinear points are common.
XY Ring(int points, unsigned seed, float coarse) {
  RANDOMOUTLINE recipe;
  recipe.outerPoints = points, recipe.seed = seed;
  XY ring = MakeRandomOutline(recipe)[0];
  if (coarse > 0)
    for (auto& [x, y] : ring) x = std::round(x / coarse), y = std::round(y / coarse);
  return ring;
}

// The ring bridged to a counter-clockwise square hole round the origin,
// from its first point (at angle 0) along the x axis: the bridge's two
// ends are points shared by two corners each.
XY Bridged(const XY& ring, float half) {
  XY out(ring.begin(), ring.end() - 1);
  out.push_back(ring.front());
  for (const auto& p : XY{{half, 0}, {half, half}, {-half, half}, {-half, -half}, {half, -half}, {half, 0}})
    out.push_back(p);
  out.push_back(ring.front());
  return out;
}

// Outlines of `from` to `to` points, three kinds each: fine, coarse and
// bridged to a hole; both windings of the triangles.
uint64_t HashOutlines(int from, int to, int step) {
  HASH hash;
  int hashed = 0;
  for (int n = from; n <= to; n += step)
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const XY fine = Ring(n, seed, 0), coarse = Ring(n, seed, 40);
      for (const XY* ring : {&fine, &coarse}) {
        if (!ClockwiseAboutTheOrigin(*ring)) continue;
        HashClip(*ring, seed == 1 ? 1.0f : 0.0f, hash);
        ++hashed;
      }
      if (fine.front().second == 0) HashClip(Bridged(fine, 300), 1.0f, hash), ++hashed;
    }
  hash.Add(static_cast<int32_t>(hashed));
  return hash.value;
}

}  // namespace

TEST(EarClipGuardTest, SmallSimpleOutlinesKeepTheirTriangles) {
  EXPECT_EQ(HashOutlines(3, 192, 1), 10046174701041868090u);
}

TEST(EarClipGuardTest, LargerSimpleOutlinesKeepTheirTriangles) {
  EXPECT_EQ(HashOutlines(193, 2000, 97) ^ HashOutlines(16380, 16390, 10), 13900505105840408449u);
}
