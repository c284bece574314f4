// QUORL::MESH: the arrays, copies, tangents and bounds (no GL here: this
// part runs on whichever thread builds the mesh).
#include <cmath>
#include <cstring>
#include <utility>

#include "LOG.h"
#include "MESH.h"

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

bool MESH::TakeData(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices, bool computeTangents) {
  vertices = std::move(newVertices);
  indices = std::move(newIndices);
  newVertices.clear();
  newIndices.clear();
  vertexCount = static_cast<uint32_t>(vertices.size());
  indexCount = static_cast<uint32_t>(indices.size());
  if (computeTangents) ComputeTangents();
  boundsDirty = true;
  ComputeBounds();
  uploaded = false;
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

void Normalize3(float (&v)[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 1e-6f)
    for (float& e : v) e /= length;
}

// std::fmin and std::fmax, inlined (the library calls cost more than the
// comparisons on a large mesh): a NaN on either side gives the other value.
inline float Min(float a, float b) { return b < a || a != a ? b : a; }
inline float Max(float a, float b) { return b > a || a != a ? b : a; }

}  // namespace

void MESH::ComputeTangents() {
  if (mode != 4 || indexCount < 3) return;  // GL_TRIANGLES only
  for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
    const uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
    // An index past the vertices would read and write outside the array.
    if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount) continue;
    const VERTEX &v0 = vertices[i[0]], &v1 = vertices[i[1]], &v2 = vertices[i[2]];
    float e1[3], e2[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = v1.position[k] - v0.position[k];
      e2[k] = v2.position[k] - v0.position[k];
    }
    const float d1u = v1.texCoord[0] - v0.texCoord[0], d1v = v1.texCoord[1] - v0.texCoord[1];
    const float d2u = v2.texCoord[0] - v0.texCoord[0], d2v = v2.texCoord[1] - v0.texCoord[1];
    const float det = d1u * d2v - d2u * d1v;
    float tangent[3] = {0, 0, 0}, binormal[3] = {0, 0, 0};
    if (det != 0.0f) {
      for (int k = 0; k < 3; k++) {
        tangent[k] = (e1[k] * d2v - e2[k] * d1v) / det;
        binormal[k] = (e2[k] * d1u - e1[k] * d2u) / det;
      }
      Normalize3(tangent);
      Normalize3(binormal);
    }
    for (uint32_t index : i) {
      std::memcpy(vertices[index].tangent, tangent, sizeof(tangent));
      std::memcpy(vertices[index].binormal, binormal, sizeof(binormal));
    }
  }
}

void MESH::ComputeBounds() {
  if (vertexCount == 0 || !boundsDirty) return;
  const float* p = vertices[0].position;
  bounds.minX = bounds.maxX = p[0];
  bounds.minY = bounds.maxY = p[1];
  bounds.minZ = bounds.maxZ = p[2];
  for (uint32_t i = 1; i < vertexCount; i++) {
    p = vertices[i].position;
    bounds.minX = Min(bounds.minX, p[0]);
    bounds.maxX = Max(bounds.maxX, p[0]);
    bounds.minY = Min(bounds.minY, p[1]);
    bounds.maxY = Max(bounds.maxY, p[1]);
    bounds.minZ = Min(bounds.minZ, p[2]);
    bounds.maxZ = Max(bounds.maxZ, p[2]);
  }
  bounds.width = bounds.maxX - bounds.minX;
  bounds.height = bounds.maxY - bounds.minY;
  bounds.depth = bounds.maxZ - bounds.minZ;
  boundsDirty = false;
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
