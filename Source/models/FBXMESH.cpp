// QUORL::MODELFBX's meshes and skeletons: every geometry a model carries
// becomes a mesh with one vertex per polygon corner and an entity drawn at
// the model's node; a skinned geometry also gets a skeleton whose bones are
// the skin's clusters.
//
// Sections: mesh building (the geometry record); BuildMeshes; skeletons.
#include <algorithm>
#include <cstring>

#include "ENTITY.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODELFBX.h"

#include "MODELBUDGET.h"
#include "OBJECT.h"
#include "SKELETON.h"

namespace QUORL {

// ============================================================ mesh building

namespace {

constexpr uint32_t GL_LINES_MODE = 1;
constexpr uint32_t GL_TRIANGLES_MODE = 4;
constexpr uint32_t GL_QUADS_MODE = 7;
constexpr uint32_t GL_POLYGON_MODE = 9;

float* Floats(VERTEX& vertex) { return reinterpret_cast<float*>(&vertex); }

// A layer's components, where they go in the vertex, and its attribute flag.
struct LAYERPLACE {
  int32_t kind;
  int32_t components;
  int32_t first;
  uint32_t flag;
};

constexpr LAYERPLACE LayerPlaces[] = {
    {FBX::ELEMENT_NORMALS, 3, 3, 0x2}, {FBX::ELEMENT_BINORMALS, 3, 6, 0x4}, {FBX::ELEMENT_TANGENTS, 3, 9, 0x8},
    {FBX::ELEMENT_UV, 2, 12, 0x10},    {FBX::ELEMENT_COLORS, 4, 22, 0x80},  {FBX::ELEMENT_MATERIALS, 1, 28, 0},
    {FBX::ELEMENT_UV2, 2, 29, 0x400},
};

// Components [from, from + n) of the layer's data into the vertex, when the
// data holds them all.
void CopyComponents(const FBX::ELEMENTLAYER* layer, int64_t from, int32_t n, float* out) {
  if (from < 0 || from + n > int64_t(layer->data.size())) return;
  for (int32_t c = 0; c < n; ++c) out[c] = float(layer->data[size_t(from + c)]);
}

}  // namespace

void FBX::GEOMETRY::FillByControlPoint(const ELEMENTLAYER* layer, int32_t n, int32_t first) {
  if (!layer || layer->mapping != MAPPING_BYVERTICE || layer->reference != REFERENCE_DIRECT) return;
  for (size_t i = 0; i < points.size(); ++i) CopyComponents(layer, int64_t(i) * n, n, Floats(points[i]) + first);
}

void FBX::GEOMETRY::FillByPolygon(const ELEMENTLAYER* layer, int32_t n, int32_t first) {
  if (!layer || layer->mapping != MAPPING_BYPOLYGON || layer->reference != REFERENCE_INDEXTODIRECT) return;
  for (size_t k = 0; k < corners.size(); ++k) {
    const size_t polygon = size_t(polygonOf[k]);
    if (polygon >= layer->index.size()) continue;
    const float value = float(layer->index[polygon]);
    for (int32_t c = 0; c < n; ++c) Floats(corners[k])[first + c] = value;
  }
}

void FBX::GEOMETRY::FillByPolygonVertex(const ELEMENTLAYER* layer, int32_t n, int32_t first) {
  if (!layer || layer->mapping != MAPPING_BYPOLYGONVERTEX) return;
  if (layer->reference == REFERENCE_INDEXTODIRECT) {
    const size_t count = std::min(layer->index.size(), corners.size());
    for (size_t i = 0; i < count; ++i)
      CopyComponents(layer, int64_t(layer->index[i]) * n, n, Floats(corners[i]) + first);
  } else if (layer->reference == REFERENCE_DIRECT) {
    for (size_t i = 0; i < corners.size(); ++i) CopyComponents(layer, int64_t(i) * n, n, Floats(corners[i]) + first);
  }
}

QUORL::MESH* FBX::GEOMETRY::CreateMesh() {
  if (mesh) return mesh;
  const ELEMENTLAYER* vertices = GetLayer(ELEMENT_VERTICES);
  const ELEMENTLAYER* polygons = GetLayer(ELEMENT_POLYGONVERTEXINDEX);
  if (!vertices || !polygons || polygons->ints.empty()) return nullptr;
  const std::vector<int32_t>& P = polygons->ints;

  uint32_t flags = 0x1;
  for (const LAYERPLACE& place : LayerPlaces) {
    const ELEMENTLAYER* layer = GetLayer(place.kind);
    if (!layer) continue;
    flags |= place.flag;
    if (place.kind == ELEMENT_MATERIALS && layer->index.size() > 1) flags |= QUORL::MESH::ATTRIBUTE_MATERIALIDS;
  }

  // A corner of a few bytes of text becomes a whole vertex: they count.
  if (!QUORL::MODELBUDGET::Charge((vertices->data.size() / 3 + P.size()) * sizeof(VERTEX) + P.size() * 16,
                                  "its FBX vertices", "QUORL::MODELFBX::Parse"))
    return nullptr;
  // Control points, with what their layers and skin give them.
  points.assign(vertices->data.size() / 3, VERTEX{});
  for (size_t i = 0; i < points.size(); ++i)
    for (int c = 0; c < 3; ++c) points[i].position[c] = float(vertices->data[3 * i + size_t(c)]);
  for (const LAYERPLACE& place : LayerPlaces) FillByControlPoint(GetLayer(place.kind), place.components, place.first);
  if (skin) {
    // At most four influences; earlier clusters of the list win.
    std::vector<uint8_t> influences(points.size(), 0);
    for (size_t l = 0; l < skin->clusters.size(); ++l) {
      const CLUSTER* cluster = skin->clusters[l];
      if (!cluster) continue;
      const size_t count = std::min(cluster->indexes.size(), cluster->weights.size());
      for (size_t m = 0; m < count; ++m) {
        const int32_t point = cluster->indexes[m];
        if (point < 0 || size_t(point) >= points.size() || influences[size_t(point)] >= 4) continue;
        const uint8_t slot = influences[size_t(point)]++;
        points[size_t(point)].boneIndices[slot] = float(l);
        points[size_t(point)].boneWeights[slot] = float(cluster->weights[m]);
      }
    }
  }

  // The first polygon decides the primitive of the whole geometry.
  const auto firstEnd = std::find_if(P.begin(), P.end(), [](int32_t index) { return index < 0; });
  const size_t firstLength = firstEnd == P.end() ? P.size() : size_t(firstEnd - P.begin()) + 1;
  uint32_t mode = firstLength == 2   ? GL_LINES_MODE
                  : firstLength == 3 ? GL_TRIANGLES_MODE
                  : firstLength == 4 ? GL_QUADS_MODE
                                     : GL_POLYGON_MODE;

  // A vertex per corner; a corner naming no control point stays zero.
  corners.assign(P.size(), VERTEX{});
  polygonOf.assign(P.size(), 0);
  int32_t polygon = 0;
  for (size_t k = 0; k < P.size(); ++k) {
    const int64_t point = P[k] < 0 ? -1 - int64_t(P[k]) : int64_t(P[k]);
    if (point < int64_t(points.size())) corners[k] = points[size_t(point)];
    polygonOf[k] = polygon;
    if (P[k] < 0) ++polygon;
  }
  for (const LAYERPLACE& place : LayerPlaces) FillByPolygon(GetLayer(place.kind), place.components, place.first);
  for (const LAYERPLACE& place : LayerPlaces) FillByPolygonVertex(GetLayer(place.kind), place.components, place.first);

  std::vector<uint32_t> indices;
  if (firstLength == 4) {
    const uint32_t quads = uint32_t(corners.size() / 4);
    indices.reserve(size_t(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q) {
      const uint32_t a = 4 * q;
      for (uint32_t index : {a, a + 1, a + 2, a, a + 2, a + 3}) indices.push_back(index);
    }
    mode = GL_TRIANGLES_MODE;
  } else {
    indices.resize(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) indices[k] = uint32_t(k);
  }

  mesh = QUORL::MESH::LIBRARY::Instance()->Create(name);
  mesh->SetMode(mode);
  mesh->AddAttributeFlags(flags);
  mesh->SetData(corners.data(), int32_t(corners.size() * sizeof(VERTEX)), indices.data(),
                uint32_t(indices.size() * sizeof(uint32_t)));
  COLOR colour = mesh->GetColor();
  colour.r = color[0];
  colour.g = color[1];
  colour.b = color[2];
  mesh->SetColor(colour);

  std::vector<VERTEX>().swap(points);
  std::vector<VERTEX>().swap(corners);
  std::vector<int32_t>().swap(polygonOf);
  return mesh;
}

// ============================================================ BuildMeshes

bool MODELFBX::BuildMeshes() {
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  for (const auto& [id, entry] : geometryModels) {
    FBX::GEOMETRY* geometry = entry.first;
    const FBX::MODEL* model = entry.second;
    if (!geometry || !model) continue;
    QUORL::MESH* mesh = geometry->CreateMesh();
    if (!mesh) {
      DEBUG::Print(3, "QUORL::MODELFBX::BuildMeshes", "The geometry %llu of %s has no vertices or polygons",
                   static_cast<unsigned long long>(id), model->name.c_str());
      continue;
    }
    // The object's alone (not in the entity registry): it goes with it.
    ENTITY* entity = new ENTITY;
    object->Adopt(entity);
    entity->name = model->name.substr(std::min<size_t>(7, model->name.size()));
    entity->SetMesh(mesh);
    entity->SetNode(NodeOf(model));
    if (!model->materials.empty()) {
      entity->SetMaterial(library->Find(model->materials.front()->name));
      for (const FBX::MATERIAL* material : model->materials) entity->AddSubMaterial(library->Find(material->name));
    }
    object->AddEntity(entity);
    if (geometry->skin) BuildSkeleton(geometry->skin, entity);
  }
  return true;
}

// ============================================================ skeletons

namespace {

// The vertices name their bones by position in the skin's cluster list, the
// skeleton lists one bone per cluster that has one, by cluster ordinal. When
// the two differ (a cluster without a bind-pose entry or matrices, clusters
// connected out of order), the vertices are renumbered to the skeleton's
// places; an influence of a cluster without a bone is dropped.
void MatchBoneIndices(const FBX::SKIN* skin, const std::map<int32_t, int32_t>& boneOfOrdinal, QUORL::MESH* mesh) {
  std::vector<int32_t> boneOfPosition(skin->clusters.size(), -1);
  bool same = true;
  for (size_t l = 0; l < skin->clusters.size(); ++l) {
    const FBX::CLUSTER* cluster = skin->clusters[l];
    const auto found = cluster ? boneOfOrdinal.find(cluster->ordinal) : boneOfOrdinal.end();
    if (found != boneOfOrdinal.end()) boneOfPosition[l] = found->second;
    same = same && boneOfPosition[l] == int32_t(l);
  }
  if (same || !mesh) return;
  VERTEX* vertices = mesh->GetVertices();
  for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v) {
    for (int s = 0; s < 4; ++s) {
      if (vertices[v].boneWeights[s] == 0.0f) continue;
      const float position = vertices[v].boneIndices[s];
      const int32_t bone =
          position >= 0.0f && position < float(boneOfPosition.size()) ? boneOfPosition[size_t(position)] : -1;
      vertices[v].boneIndices[s] = float(bone < 0 ? 0 : bone);
      if (bone < 0) vertices[v].boneWeights[s] = 0.0f;
    }
  }
}

}  // namespace

void MODELFBX::BuildSkeleton(FBX::SKIN* skin, ENTITY* entity) {
  skin->meshName = entity->name;
  SKELETON* skeleton = new SKELETON();
  skeleton->entityName = entity->name;

  // One bone per cluster, from the first bind-pose entry (in node id order)
  // of the cluster's model. Entries without a model and clusters without
  // both matrices make no bone.
  std::map<int32_t, SKELETON::BONE> bones;  // by cluster ordinal
  for (const auto& [nodeId, entry] : skin->bindPose) {
    const auto found = models.find(uint64_t(nodeId));
    if (found == models.end() || !entry) continue;
    const FBX::MODEL* model = found->second;
    const auto cluster = std::find_if(skin->clusters.begin(), skin->clusters.end(),
                                      [&](const FBX::CLUSTER* c) { return c && c->modelName == model->name; });
    if (cluster == skin->clusters.end()) continue;
    const FBX::CLUSTER* source = *cluster;
    if (source->transform.size() < 16 || source->transformLink.size() < 16) continue;
    if (bones.count(source->ordinal)) continue;
    SKELETON::BONE& bone = bones[source->ordinal];
    bone.ordinal = entry->ordinal;
    bone.name = model->name;
    bone.poseMatrix = entry->matrix;
    bone.offsetMatrix.SetFromDoubles(source->transform.data());
    bone.linkMatrix.SetFromDoubles(source->transformLink.data());
  }
  std::map<int32_t, int32_t> boneOfOrdinal;
  for (const auto& [ordinal, bone] : bones) {
    boneOfOrdinal[ordinal] = skeleton->GetBoneCount();
    *skeleton->AddBone() = bone;
  }
  MatchBoneIndices(skin, boneOfOrdinal, entity->GetMesh());

  entity->AdoptSkeleton(skeleton);
  skeleton->Attach(object);
}

}  // namespace QUORL
