// GRPMESH: construction, the registry of live meshes, the arrays and the two
// loads. Faces are in GRPMESHFACES.cpp, the GL side in GRPMESHGPU.cpp.
#include "GRPMESH.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "LOG.h"
#include "PAGEADVICE.h"
#include "PROFILER.h"

// ============================================================ registry

namespace {

// Meshes are made and deleted on the main thread and on the loader pass's
// thread. The registry is never destroyed, so a mesh that outlives static
// destruction can still leave it.
struct MESHREGISTRY {
  std::mutex lock;
  std::set<const GRPMESH*> meshes;  // ordered by address for the dump
};

MESHREGISTRY& Registry() {
  static MESHREGISTRY* registry = new MESHREGISTRY;
  return *registry;
}

// The profiler asks whoever keeps the registry; linked in with the first mesh.
[[maybe_unused]] const bool profilerAsksTheRegistry = (GRPPROFILER::MeshCount = &GRPMESH::GetRegistrySize, true);

}  // namespace

uint32_t GRPMESH::GetRegistrySize() {
  MESHREGISTRY& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  return static_cast<uint32_t>(registry.meshes.size());
}

std::string GRPMESH::DumpRegistry() {
  MESHREGISTRY& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  std::string text = "\n";
  int number = 0;
  for (const GRPMESH* mesh : registry.meshes) {
    text += std::to_string(number++) + " " + mesh->GetName() + " " +
            std::to_string(reinterpret_cast<std::uintptr_t>(mesh)) + " {";
    for (int i = 3; i < 6; ++i) text += std::to_string(mesh->buffers[i]);
    text += "} {";
    for (int i = 0; i < 3; ++i) text += std::to_string(mesh->buffers[i]);
    text += "}\n";
  }
  return text;
}

void GRPMESH::SetName(const char* newName) {
  MESHREGISTRY& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  GRPNAMED::SetName(newName);
}

// ============================================================ construction

GRPMESH::GRPMESH() {
  type = GRPKIND::MESH;
  MESHREGISTRY& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.meshes.insert(this);
}

GRPMESH::~GRPMESH() {
  {
    // Out of the registry first, so a dump on another thread never reads a
    // mesh that is being torn down.
    MESHREGISTRY& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.meshes.erase(this);
  }
  Release();
}

// ============================================================ arrays

GRPMESH::VERTEX* GRPMESH::AllocateVertices(int32_t count) {
  if (count < 0) return nullptr;
  VERTEX* array = new (std::nothrow) VERTEX[static_cast<std::size_t>(count)];
  // A large model's array is written whole right after: its pages are
  // mapped at once.
  QUORL::PrepareFilledBlock(array, static_cast<std::size_t>(count) * sizeof(VERTEX));
  return array;
}

uint32_t* GRPMESH::AllocateIndices(int32_t count) {
  if (count < 0) return nullptr;
  return new (std::nothrow) uint32_t[static_cast<std::size_t>(count)];
}

void GRPMESH::SetVertices(VERTEX* array) {
  if (array == vertices) return;
  delete[] vertices;
  vertices = array;
}

void GRPMESH::SetIndices(uint32_t* array) {
  if (array == indices) return;
  delete[] indices;
  indices = array;
}

int32_t GRPMESH::GetFaceCount() const { return indicesPerFace > 0 ? indexCount / indicesPerFace : 0; }

void GRPMESH::Empty() {
  delete[] vertices;
  delete[] indices;
  vertices = nullptr;
  indices = nullptr;
  vertexCount = 0;
  indexCount = 0;
  uploaded = false;
}

void GRPMESH::DeleteFaces() { faces.DeleteContents(); }

// ============================================================ loads

namespace {

void ReportNoMemory() { QUORL::DEBUG::PrintW(4, "GRPMESH::LoadModel", u"GRPELEMENT::LoadModel Not enought memory"); }

}  // namespace

bool GRPMESH::LoadModel(int32_t count, const float* positions, const float* normals, const float* texcoords) {
  if (count < 0 || (count > 0 && (!positions || !normals || !texcoords))) {
    Empty();
    QUORL::DEBUG::Print(4, "GRPMESH::LoadModel", "Refused %d vertices: negative count or missing arrays", count);
    return false;
  }
  VERTEX* newVertices = AllocateVertices(count);
  uint32_t* newIndices = newVertices ? AllocateIndices(count) : nullptr;
  if (!newVertices || !newIndices) {
    delete[] newVertices;
    Empty();
    ReportNoMemory();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    const std::size_t at = 3 * static_cast<std::size_t>(i);
    VERTEX& vertex = newVertices[i];
    vertex.position[0] = positions[at];
    vertex.position[1] = positions[at + 1];
    vertex.position[2] = positions[at + 2];
    vertex.normal[0] = normals[at];
    vertex.normal[1] = normals[at + 1];
    vertex.normal[2] = normals[at + 2];
    // Texture coordinates come three floats per vertex too; the third is
    // not used.
    vertex.texCoord[0] = texcoords[at];
    vertex.texCoord[1] = texcoords[at + 1];
    newIndices[i] = static_cast<uint32_t>(i);
  }
  Empty();
  vertices = newVertices;
  indices = newIndices;
  vertexCount = count;
  indexCount = count;
  return true;
}

bool GRPMESH::LoadModel(int32_t newVertexCount, const VERTEX* newVertexData, int32_t newIndexCount,
                        const uint32_t* newIndexData) {
  if (newVertexCount < 0 || newIndexCount < 0 || (newVertexCount > 0 && !newVertexData) ||
      (newIndexCount > 0 && !newIndexData)) {
    Empty();
    QUORL::DEBUG::Print(4, "GRPMESH::LoadModel", "Refused %d vertices and %d indices: negative count or missing arrays",
                        newVertexCount, newIndexCount);
    return false;
  }
  VERTEX* copiedVertices = AllocateVertices(newVertexCount);
  uint32_t* copiedIndices = copiedVertices ? AllocateIndices(newIndexCount) : nullptr;
  if (!copiedVertices || !copiedIndices) {
    delete[] copiedVertices;
    Empty();
    ReportNoMemory();
    return false;
  }
  // Copied before the old arrays go, so a caller may load the mesh from its
  // own arrays.
  if (newVertexCount > 0)
    std::memcpy(copiedVertices, newVertexData, static_cast<std::size_t>(newVertexCount) * sizeof(VERTEX));
  if (newIndexCount > 0)
    std::memcpy(copiedIndices, newIndexData, static_cast<std::size_t>(newIndexCount) * sizeof(uint32_t));
  Empty();
  vertices = copiedVertices;
  indices = copiedIndices;
  vertexCount = newVertexCount;
  indexCount = newIndexCount;
  return true;
}
