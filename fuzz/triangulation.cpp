// Outlines with holes through the builder as a glyph goes: MergeHoles,
// NormalizeOrientation, BuildElement with an ear clipper for the face and
// with the extrude (which merges the holes itself) for the walls.
//
// The input: a byte of flags (bit 0: coordinates are floats, else signed
// bytes on a coarse grid, where points repeat, touch and line up often;
// bit 1: every contour is closed by repeating its first point), then
// contours, each a byte giving its point count (at most 63) and its points.
// At most 16 contours and 512 points, so that one input runs in
// milliseconds. Whatever the points, every index of the face's mesh is
// within its vertices and every vertex is a point of the input, or where a
// hole crossing its outline was cut out of it, a crossing of two of its
// edges (within the box of an edge, up to rounding).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FUZZ.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

namespace {

constexpr size_t kMostContours = 16;
constexpr size_t kMostPoints = 512;

uint64_t Key(float x, float y) {
  x += 0.0f, y += 0.0f;  // −0 is 0
  uint32_t bx, by;
  std::memcpy(&bx, &x, 4), std::memcpy(&by, &y, 4);
  return static_cast<uint64_t>(bx) << 32 | by;
}

struct EDGE {
  float lowX, highX, lowY, highY;
};

bool OnAnEdge(float x, float y, const std::vector<EDGE>& edges) {
  for (const EDGE& e : edges) {
    const float slackX = 1e-5f * (std::fabs(e.lowX) + std::fabs(e.highX)) + 1e-30f;
    const float slackY = 1e-5f * (std::fabs(e.lowY) + std::fabs(e.highY)) + 1e-30f;
    if (e.lowX - slackX <= x && x <= e.highX + slackX && e.lowY - slackY <= y && y <= e.highY + slackY) return true;
  }
  return false;
}

void CheckMesh(GRPELEMENT* element, const std::vector<uint64_t>& points, const std::vector<EDGE>& edges) {
  if (!element) return;
  GRPMESH* mesh = element->GetMesh();
  if (!mesh) return;
  const GRPMESH::VERTEX* vertices = mesh->GetVertices();
  const uint32_t* indices = mesh->GetIndices();
  for (int32_t i = 0; indices && i < mesh->GetIndexCount(); ++i)
    if (indices[i] >= static_cast<uint32_t>(mesh->GetVertexCount())) std::abort();
  for (int32_t i = 0; vertices && i < mesh->GetVertexCount(); ++i)
    if (!std::binary_search(points.begin(), points.end(), Key(vertices[i].position[0], vertices[i].position[1])) &&
        !OnAnEdge(vertices[i].position[0], vertices[i].position[1], edges))
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const uint8_t flags = input.Take<uint8_t>();
  const bool floats = flags & 1, closed = flags & 2;
  GRPSHAPE shape;
  std::vector<uint64_t> points;
  for (size_t c = 0; c < kMostContours && points.size() < kMostPoints; ++c) {
    const std::string count = input.TakeBytes(1);
    if (count.empty()) break;
    auto* contour = new GRPSPLINE;
    shape.AddContour(contour);
    const size_t n = std::min<size_t>(static_cast<uint8_t>(count[0]) % 64, kMostPoints - points.size());
    for (size_t i = 0; i < n; ++i) {
      float x, y;
      if (floats) {
        x = input.Take<float>(), y = input.Take<float>();
      } else {
        x = static_cast<float>(input.Take<int8_t>()) * 16, y = static_cast<float>(input.Take<int8_t>()) * 16;
      }
      contour->AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
      points.push_back(Key(x, y));
    }
    if (closed && n > 0) {
      const GRPPOINT& start = contour->points[0]->point;
      contour->AddPoint(GRPSPLINE::POINT::LINE, 0, start.x, start.y, 0.0f, 0.0f);
    }
  }
  std::sort(points.begin(), points.end());
  std::vector<EDGE> edges;
  for (const GRPSPLINE* contour : shape.contours)
    for (size_t i = 0; i < contour->points.size(); ++i) {
      const GRPPOINT &a = contour->points[i]->point, &b = contour->points[(i + 1) % contour->points.size()]->point;
      edges.push_back({std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
    }

  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(&shape));
  if (!merged) return 0;
  merged->NormalizeOrientation();
  if (!merged->contours.empty()) {
    GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
    ear.SetFaceNormal(GRPVECTOR(0.0f, 0.0f, 1.0f));
    std::unique_ptr<GRPELEMENT> face(builder->BuildElement(merged.get(), &ear));
    CheckMesh(face.get(), points, edges);
  }
  if (!shape.contours.empty()) {
    GRPOBJECTBUILDERALGORITHMEXTRUDE walls;
    walls.SetSegments(1);
    walls.SetDepth(2.0f);
    std::unique_ptr<GRPELEMENT> sides(builder->BuildElement(&shape, &walls));
  }
  return 0;
}
