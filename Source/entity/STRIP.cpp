// QUORL::STRIP: the arc ribbon drawn between a dragged card and its target.
#include <algorithm>
#include <cmath>
#include <vector>

#include "MESH.h"

namespace QUORL {

void STRIP::SetEnds(const GRPPOINT& from, const GRPPOINT& to, float arcHeight, int32_t segmentCount, float stripWidth) {
  start = from;
  end = to;
  height = arcHeight;
  // No segments would divide by zero and leave a ribbon of NaN points.
  segments = std::max(segmentCount, 1);
  width = stripWidth;
  Rebuild();
}

void STRIP::Rebuild() {
  const int32_t n = std::max(segments, 1);
  std::vector<GRPPOINT> points(static_cast<std::size_t>(n) + 1);
  std::vector<float> lengths(points.size(), 0.0f);
  for (int32_t i = 0; i <= n; i++) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    GRPPOINT p = GRPPOINT::Lerp(t, start, end);
    p.y += 4.0f * height * t * (1.0f - t);  // full height at the middle, 0 at the ends
    points[i] = p;
    if (i > 0) {
      const GRPPOINT d = p - points[i - 1];
      lengths[i] = lengths[i - 1] + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
  }
  const float total = lengths[n];
  const float side = width / 2.0f;  // along the world y axis

  std::vector<VERTEX> vertices(2 * points.size());
  for (std::size_t i = 0; i < points.size(); i++) {
    const float f = total > 0.0f ? lengths[i] / total : 0.0f;
    VERTEX& low = vertices[2 * i];
    VERTEX& high = vertices[2 * i + 1];
    low = VERTEX{};
    high = VERTEX{};
    low.position[0] = high.position[0] = points[i].x;
    low.position[1] = points[i].y - side;
    high.position[1] = points[i].y + side;
    low.position[2] = high.position[2] = points[i].z;
    low.texCoord[1] = high.texCoord[1] = f;
    high.texCoord[0] = 1.0f;
  }
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<std::size_t>(6) * n);
  for (uint32_t l = 0; l < static_cast<uint32_t>(n); l++) {
    const uint32_t a = 2 * l;
    indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  SetData(vertices.data(), static_cast<int32_t>(vertices.size() * sizeof(VERTEX)), indices.data(),
          static_cast<uint32_t>(indices.size() * sizeof(uint32_t)));
}

}  // namespace QUORL
