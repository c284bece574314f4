// The arrays of one mesh geometry and the unrolled mesh built from them.
#include <cstring>
#include <new>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPMESH.h"
#include "GRPMODELFBX.h"
#include "LOG.h"

// Turns the layer arrays of one mesh geometry into a drawable mesh with one vertex per polygon
// corner. BuildMesh first gathers the values stored per control point in a scratch array, then
// copies them out corner by corner, and last lays the values stored per corner, direct or indexed,
// over them. The geometry owns its layers, and also the mesh until TakeMesh gives it away.
FBXELEMENTLAYER::~FBXELEMENTLAYER() {
  delete[] doubles;
  delete[] integers;
  delete[] indices;
}

FBXGEOMETRY::~FBXGEOMETRY() {
  for (FBXELEMENTLAYER* layer : layers) delete layer;
  if (ownsMesh) delete mesh;
}

FBXELEMENTLAYER* FBXGEOMETRY::FindLayer(int32_t kind) const {
  for (FBXELEMENTLAYER* layer : layers)
    if (layer->kind == kind) return layer;
  return nullptr;
}

// Gives up ownership but keeps the pointer, so a later BuildMesh still returns the same mesh while
// the destructor leaves it alone. The caller has to delete it or pass it on.
GRPMESH* FBXGEOMETRY::TakeMesh() {
  ownsMesh = false;
  return mesh;
}

namespace {

constexpr int32_t FLOATS = 8;  // position, normal, u, v
constexpr int32_t NORMAL = 3;
constexpr int32_t TEXCOORD = 6;

bool Maps(const FBXELEMENTLAYER* layer, int32_t mapping, int32_t reference) {
  return layer && layer->doubles && layer->mapping == mapping && layer->reference == reference;
}

// Value number `which` of a layer of `components` doubles per value into
// floats [first, first + components) of `out`; false when it lies outside.
bool CopyValue(const FBXELEMENTLAYER* layer, int64_t which, int32_t components, float* out) {
  // With 3 components and a valueCount of 12, value 3 ends at 12 and is copied, while value 4
  // would end at 15 and is refused. A refusal leaves `out` as it was.
  if (which < 0 || (which + 1) * components > layer->valueCount) return false;
  for (int32_t c = 0; c < components; c++) out[c] = static_cast<float>(layer->doubles[which * components + c]);
  return true;
}

}  // namespace

bool FBXGEOMETRY::ApplyIndexedLayer(float* vertices, int32_t vertexCount, const FBXELEMENTLAYER* layer,
                                    int32_t components, int32_t first) {
  // A layer that is absent or mapped another way is no error: true only means that no index fell
  // outside.
  if (!vertices || !Maps(layer, FBX::BY_POLYGON_VERTEX, FBX::INDEX_TO_DIRECT) || !layer->indices) return true;
  bool inside = layer->indexCount <= vertexCount;
  const int32_t count = layer->indexCount < vertexCount ? layer->indexCount : vertexCount;
  for (int32_t k = 0; k < count; k++)
    if (!CopyValue(layer, layer->indices[k], components, vertices + static_cast<int64_t>(k) * FLOATS + first))
      inside = false;
  return inside;
}

GRPMESH* FBXGEOMETRY::BuildMesh() {
  // Built once: later calls get the same mesh, so elements sharing a geometry do not unroll it
  // again.
  if (mesh) return mesh;
  GRPFACTORY* graphics = QUORL::FACTORY::Instance()->GetGraphicsFactory();
  mesh = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH;
  if (!mesh) return nullptr;
  ownsMesh = true;

  const FBXELEMENTLAYER* positions = FindLayer(FBXELEMENTLAYER::POSITIONS);
  const FBXELEMENTLAYER* polygons = FindLayer(FBXELEMENTLAYER::POLYGON_INDICES);
  if (!positions || !positions->doubles || !polygons || !polygons->integers) return mesh;
  const FBXELEMENTLAYER* normals = FindLayer(FBXELEMENTLAYER::NORMALS);
  const FBXELEMENTLAYER* uvs = FindLayer(FBXELEMENTLAYER::UVS);

  const int32_t points = positions->valueCount / 3;
  const int32_t count = polygons->valueCount;
  // The trailing () zeroes the scratch array, so points without normals or uvs per point carry 0
  // there.
  float* scratch = new (std::nothrow) float[static_cast<size_t>(points) * FLOATS]();
  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(count);
  uint32_t* indices = GRPMESH::AllocateIndices(count);
  if (!scratch || !vertices || !indices) {
    delete[] scratch;
    delete[] vertices;
    delete[] indices;
    return mesh;
  }

  bool inside = true;
  const bool normalsByPoint = Maps(normals, FBX::BY_VERTEX, FBX::DIRECT);
  const bool uvsByPoint = Maps(uvs, FBX::BY_VERTEX, FBX::DIRECT);
  for (int32_t i = 0; i < points; i++) {
    float* entry = scratch + static_cast<int64_t>(i) * FLOATS;
    CopyValue(positions, i, 3, entry);
    if (normalsByPoint && !CopyValue(normals, i, 3, entry + NORMAL)) inside = false;
    if (uvsByPoint && !CopyValue(uvs, i, 2, entry + TEXCOORD)) inside = false;
  }

  float* out = reinterpret_cast<float*>(vertices);
  std::memset(out, 0, sizeof(GRPMESH::VERTEX) * static_cast<size_t>(count));
  const bool normalsByCorner = Maps(normals, FBX::BY_POLYGON_VERTEX, FBX::DIRECT);
  const bool uvsByCorner = Maps(uvs, FBX::BY_POLYGON_VERTEX, FBX::DIRECT);
  for (int32_t k = 0; k < count; k++) {
    float* vertex = out + static_cast<int64_t>(k) * FLOATS;
    int32_t point = polygons->integers[k];
    // The end of a polygon is marked by storing the complement of its last index: 0, 1, -3 is a
    // triangle over points 0, 1 and 2, since ~(-3) is 2.
    if (point < 0) point = ~point;  // the last corner of a polygon
    if (point < points)
      std::memcpy(vertex, scratch + static_cast<int64_t>(point) * FLOATS, sizeof(float) * FLOATS);
    else
      inside = false;
    indices[k] = static_cast<uint32_t>(k);
    // This has to follow the memcpy above, which writes all eight floats and would wipe out values
    // stored per corner.
    if (normalsByCorner && !CopyValue(normals, k, 3, vertex + NORMAL)) inside = false;
    if (uvsByCorner && !CopyValue(uvs, k, 2, vertex + TEXCOORD)) inside = false;
  }
  if (!ApplyIndexedLayer(out, count, normals, 3, NORMAL)) inside = false;
  if (!ApplyIndexedLayer(out, count, uvs, 2, TEXCOORD)) inside = false;
  delete[] scratch;

  if (!inside)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "FBXGEOMETRY::BuildMesh",
                        "Indices or layers outside their arrays: those vertices were left 0");
  // The arrays go to the mesh and are not deleted here; only the scratch array was ours.
  mesh->SetVertices(vertices);
  mesh->SetVertexCount(count);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(count);
  return mesh;
}
