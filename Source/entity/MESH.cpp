// QUORL::MESH: the arrays, copies, tangents and bounds (no GL here: this
// part runs on whichever thread builds the mesh).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "LOG.h"
#include "MESH.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QUORL {

// ============================================================ copies

MESH::MESH(const MESH& other)
    : bounds(other.bounds),
      name(other.name),
      mode(other.mode),
      indexCount(other.indexCount),
      indices(other.indices),
      vertices(other.vertices),
      vertexCount(other.vertexCount),
      attributeFlags(other.attributeFlags),
      color(other.color),
      boundsDirty(other.boundsDirty) {}

MESH& MESH::operator=(const MESH& other) {
  if (this == &other) return *this;
  // This mesh's own GL names stay; its buffers are refilled at the next draw.
  vertices = other.vertices;
  indices = other.indices;
  vertexCount = other.vertexCount;
  indexCount = other.indexCount;
  bounds = other.bounds;
  name = other.name;
  mode = other.mode;
  attributeFlags = other.attributeFlags;
  color = other.color;
  boundsDirty = other.boundsDirty;
  uploaded = false;
  return *this;
}

void MESH::FreeArrays() {
  std::vector<VERTEX>().swap(vertices);
  std::vector<uint32_t>().swap(indices);
  vertexCount = 0;
  indexCount = 0;
}

// ============================================================ data

bool MESH::SetData(const void* vertexData, int32_t vertexBytes, const void* indexData, uint32_t indexBytes) {
  std::vector<VERTEX> newVertices;
  std::vector<uint32_t> newIndices;
  if (vertexData && vertexBytes > 0) {
    const VERTEX* first = static_cast<const VERTEX*>(vertexData);
    newVertices.assign(first, first + static_cast<uint32_t>(vertexBytes) / sizeof(VERTEX));
  }
  if (indexData && indexBytes > 0) {
    const uint32_t* first = static_cast<const uint32_t*>(indexData);
    newIndices.assign(first, first + indexBytes / sizeof(uint32_t));
  }
  return TakeData(std::move(newVertices), std::move(newIndices), true);
}

void MESH::Adopt(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices) {
  vertices = std::move(newVertices);
  indices = std::move(newIndices);
  newVertices.clear();
  newIndices.clear();
  vertexCount = static_cast<uint32_t>(vertices.size());
  indexCount = static_cast<uint32_t>(indices.size());
  uploaded = false;
}

bool MESH::TakeData(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices, bool computeTangents) {
  Adopt(std::move(newVertices), std::move(newIndices));
  if (computeTangents) ComputeTangents();
  boundsDirty = true;
  ComputeBounds();
  return true;
}

bool MESH::TakeData(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices,
                    const BOUNDINGBOX& builtBounds) {
  if (newVertices.empty()) return TakeData(std::move(newVertices), std::move(newIndices), false);
  Adopt(std::move(newVertices), std::move(newIndices));
  // The fields ComputeBounds writes, no others.
  bounds.minX = builtBounds.minX;
  bounds.maxX = builtBounds.maxX;
  bounds.minY = builtBounds.minY;
  bounds.maxY = builtBounds.maxY;
  bounds.minZ = builtBounds.minZ;
  bounds.maxZ = builtBounds.maxZ;
  bounds.width = builtBounds.width;
  bounds.height = builtBounds.height;
  bounds.depth = builtBounds.depth;
  boundsDirty = false;
  return true;
}

void MESH::FlipTexCoord(int component) {
  if (component != 0 && component != 1) {
    DEBUG::Print(3, "QUORL::MESH::FlipTexCoord", "No texture coordinate %d", component);
    return;
  }
  for (uint32_t i = 0; i < vertexCount; i++) vertices[i].texCoord[component] = 1.0f - vertices[i].texCoord[component];
}

MESH* MESH::Clone() const {
  MESH* copy = new MESH;
  copy->SetData(vertices.data(), static_cast<int32_t>(vertexCount * sizeof(VERTEX)), indices.data(),
                static_cast<uint32_t>(indexCount * sizeof(uint32_t)));
  return copy;
}

void MESH::Release() {
  if (--referenceCount == 0) delete this;
}

// ============================================================ tangents and bounds

namespace {

// Four floats in one register: the divisions of a tangent's three axes in
// one instruction, each lane rounded exactly as the scalar division.
using FLOAT4 = float __attribute__((vector_size(16)));

void Normalize3(FLOAT4& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 1e-6f) v = v / length;
}

}  // namespace

void MESH::TriangleTangents(const float* p0, const float* p1, const float* p2, const float* uv0, const float* uv1,
                            const float* uv2, float tangent[3], float binormal[3]) {
  const FLOAT4 e1 = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2], 0.0f};
  const FLOAT4 e2 = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2], 0.0f};
  const float d1u = uv1[0] - uv0[0], d1v = uv1[1] - uv0[1];
  const float d2u = uv2[0] - uv0[0], d2v = uv2[1] - uv0[1];
  const float det = d1u * d2v - d2u * d1v;
  FLOAT4 t = {0, 0, 0, 0}, b = {0, 0, 0, 0};
  if (det != 0.0f) {
    t = (e1 * d2v - e2 * d1v) / det;
    b = (e2 * d1u - e1 * d2u) / det;
    Normalize3(t);
    Normalize3(b);
  }
  for (int k = 0; k < 3; k++) {
    tangent[k] = t[k];
    binormal[k] = b[k];
  }
}

void MESH::ComputeTangents() {
  if (mode != 4 || indexCount < 3) return;  // GL_TRIANGLES only
  for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
    const uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
    // An index past the vertices would read and write outside the array.
    if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount) continue;
    const VERTEX &v0 = vertices[i[0]], &v1 = vertices[i[1]], &v2 = vertices[i[2]];
    float tangent[3], binormal[3];
    TriangleTangents(v0.position, v1.position, v2.position, v0.texCoord, v1.texCoord, v2.texCoord, tangent, binormal);
    for (uint32_t index : i) {
      std::memcpy(vertices[index].tangent, tangent, sizeof(tangent));
      std::memcpy(vertices[index].binormal, binormal, sizeof(binormal));
    }
  }
}

void MESH::ComputeBounds() {
  if (vertexCount == 0 || !boundsDirty) return;
  POSITIONBOUNDS gathered;
  gathered.Add(vertices.data(), vertexCount);
  gathered.Finish(bounds);
  boundsDirty = false;
}

// The running minimum and maximum start at +/- infinity, so a NaN, which
// compares false with everything, is never taken, and the first number on
// an axis always is. Each coordinate is compared with the running value in
// the vertices' order, keeping the running value on a tie, so signed zeros
// come out as one comparison after the other would leave them.
void MESH::POSITIONBOUNDS::Add(const VERTEX* vertices, size_t count) {
  if (count == 0) return;
  if (!any) std::memcpy(first, vertices[0].position, sizeof first);
  any = true;
#if defined(__SSE2__)
  // x, y and z in three lanes; the fourth lane reads the normal's x, which
  // follows the position in the vertex, and is never stored back.
  static_assert(offsetof(VERTEX, normal) == offsetof(VERTEX, position) + 3 * sizeof(float), "normal after position");
  __m128 lo = _mm_loadu_ps(low), hi = _mm_loadu_ps(high);
  for (size_t i = 0; i < count; i++) {
    const __m128 p = _mm_loadu_ps(vertices[i].position);
    lo = _mm_min_ps(p, lo);  // p < lo ? p : lo, lo when p is NaN
    hi = _mm_max_ps(p, hi);  // p > hi ? p : hi, hi when p is NaN
  }
  float l[4], h[4];
  _mm_storeu_ps(l, lo);
  _mm_storeu_ps(h, hi);
  std::memcpy(low, l, 3 * sizeof(float));
  std::memcpy(high, h, 3 * sizeof(float));
#else
  for (size_t i = 0; i < count; i++)
    for (int k = 0; k < 3; k++) {
      const float p = vertices[i].position[k];
      low[k] = p < low[k] ? p : low[k];
      high[k] = p > high[k] ? p : high[k];
    }
#endif
}

void MESH::POSITIONBOUNDS::Finish(BOUNDINGBOX& box) const {
  if (any) {
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
      const bool numbers = low[k] <= high[k];  // else every value was NaN
      lo[k] = numbers ? low[k] : first[k];
      hi[k] = numbers ? high[k] : first[k];
    }
    box.minX = lo[0];
    box.maxX = hi[0];
    box.minY = lo[1];
    box.maxY = hi[1];
    box.minZ = lo[2];
    box.maxZ = hi[2];
  }
  FinishBounds(box);
}

// ============================================================ logging

void MESH::ShowBounds() const {
  const char* source = "QUORL::MESH::ShowBounds";
  DEBUG::PrintW(1, source, u"Width %f Height %f Depth %f", bounds.width, bounds.height, bounds.depth);
  DEBUG::PrintW(1, source, u"Min x %f Min y %f Min z %f", bounds.minX, bounds.minY, bounds.minZ);
  DEBUG::PrintW(1, source, u"Max x %f Max y %f Max z %f", bounds.maxX, bounds.maxY, bounds.maxZ);
}

void MESH::Print() const {
  for (uint32_t i = 0; i < vertexCount; i++) {
    const VERTEX& v = vertices[i];
    DEBUG::Print(1, "QUORL::MESH::Print", "[%d] P %f %f %f N %f %f %f T %f %f", static_cast<int>(i), v.position[0],
                 v.position[1], v.position[2], v.normal[0], v.normal[1], v.normal[2], v.texCoord[0], v.texCoord[1]);
  }
}

}  // namespace QUORL
