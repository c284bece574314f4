// GRPMODELFBX: blend shapes, their channels and shapes; skins, clusters,
// limbs and bind poses.
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"

namespace {

// Looks an id up without changing the map: operator[] would leave a null entry behind for an
// unknown id. A miss gives null, which callers take as not yet made.
template <class T>
T* Registered(const std::unordered_map<uint64_t, T*>& map, uint64_t id) {
  auto found = map.find(id);
  return found == map.end() ? nullptr : found->second;
}

uint64_t IdOf(const FBXNODE* record) { return FBX::ToUInt64(record->GetProperty(0)); }

}  // namespace

// ================================================================ blend shapes

GRPDEFORMER* GRPMODELFBX::ParseBlendShape(FBXNODE* record) {
  if (!record) return nullptr;
  // Made afresh on each call and not entered in the deformers map; AddMorphDeformer checks for a
  // duplicate first and registers the result.
  auto* deformer = new GRPDEFORMER();
  deformer->SetName(record->GetProperty(1).c_str());
  deformer->SetID(static_cast<int64_t>(IdOf(record)));
  return deformer;
}

// Keeps one channel per id, so the links from its deformer, its shapes and its animation curves
// all reach the same object whichever comes first. The deformer is not set here; that happens when
// the channel is linked to a blend shape.
GRPSUBDEFORMER* GRPMODELFBX::ParseChannel(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = IdOf(record);
  if (GRPSUBDEFORMER* channel = Registered(channels, id)) return channel;
  auto* channel = new GRPSUBDEFORMER();
  channel->SetName(record->GetProperty(1).c_str());
  channel->SetID(static_cast<int64_t>(id));
  channels[id] = channel;
  return channel;
}

// Returns a new shape on each call and, as a side effect, adds a layer with the shape's indices
// and offsets to the given geometry. The shape itself gets only its name and id.
GRPSUBDEFORMER::SHAPE* GRPMODELFBX::ParseShape(FBXNODE* record, FBXGEOMETRY* geometry) {
  if (!record || !geometry) return nullptr;
  auto* shape = new GRPSUBDEFORMER::SHAPE();
  shape->SetName(record->GetProperty(1).c_str());
  shape->SetID(static_cast<int64_t>(IdOf(record)));
  ParseBody(record);
  // Kept with the geometry for whoever needs the offsets; meshes are built
  // without them.
  auto* layer = new FBXELEMENTLAYER(15, record->GetProperty(1));
  layer->mapping = 4;
  layer->reference = 1;
  for (const FBXNODE* line : record->children) {
    // The null test keeps the first array of each sort; a repeated line would otherwise overwrite
    // the only pointer to it.
    if (line->name == "Indexes:" && !layer->indices) {
      layer->indices = line->ReadIntArray(layer->indexCount);
    } else if (line->name == "Vertices:" && !layer->doubles) {
      layer->doubles = line->ReadDoubleArray(layer->valueCount);
    }
  }
  geometry->layers.push_back(layer);
  return shape;
}

void GRPMODELFBX::AddMorphDeformer(FBXNODE* blendShapeRecord, uint64_t geometryId) {
  FBXGEOMETRY* geometry = Registered(geometries, geometryId);
  // A mesh is built only when the object is finished: before that no
  // element shows it, and the blend shape gets no deformer.
  GRPMESH* mesh = geometry ? geometry->GetMesh() : nullptr;
  if (!mesh) return;
  ZVECTOR<GRPELEMENT*>& list = object->GetElements();
  for (uint32_t i = 0; i < list.GetSize(); i++) {
    GRPELEMENT* element = list.Get(i);
    if (!element || element->GetMesh() != mesh) continue;
    const uint64_t id = IdOf(blendShapeRecord);
    // Checked before ParseBlendShape runs, so a repeated link creates no second deformer that
    // nothing would hold.
    if (Registered(deformers, id)) return;  // linked twice
    GRPDEFORMER* deformer = ParseBlendShape(blendShapeRecord);
    deformer->SetTarget(element);
    deformers[id] = deformer;
    element->SetMorphDeformer(deformer);
    return;
  }
}

// Walks from the channel to its deformer, the deformer's element and that element's mesh, then
// finds the geometry by comparing meshes, since the element is not asked for a geometry id. A gap
// anywhere in that chain drops the link, so the channel must have been given its deformer before
// this runs.
void GRPMODELFBX::ConnectChannelShape(FBXNODE* shapeRecord, FBXNODE* channelRecord) {
  GRPSUBDEFORMER* channel = ParseChannel(channelRecord);
  GRPDEFORMER* deformer = channel ? channel->GetDeformer() : nullptr;
  GRPELEMENT* element = deformer ? deformer->GetTarget() : nullptr;
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh) return;
  for (auto& [id, geometry] : geometries)
    if (geometry->GetMesh() == mesh) channel->SetShape(ParseShape(shapeRecord, geometry));
}

// ================================================================ skins

GRPSKIN* GRPMODELFBX::ParseSkin(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = IdOf(record);
  if (GRPSKIN* skin = Registered(skins, id)) return skin;
  auto* skin = new GRPSKIN();
  skin->SetName(record->GetProperty(1).c_str());
  skin->SetID(static_cast<int64_t>(id));
  skins[id] = skin;
  return skin;
}

// The body is read on the first call for an id; later calls return the registered cluster, so its
// weights are added once however many links name it.
GRPSKIN::CLUSTER* GRPMODELFBX::ParseCluster(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = IdOf(record);
  if (GRPSKIN::CLUSTER* cluster = Registered(clusters, id)) return cluster;
  auto* cluster = new GRPSKIN::CLUSTER();
  cluster->SetName(record->GetProperty(1).c_str());
  cluster->SetID(static_cast<int64_t>(id));
  clusters[id] = cluster;

  ParseBody(record);
  int32_t* indices = nullptr;
  double* weights = nullptr;
  int32_t indexCount = 0, weightCount = 0;
  for (const FBXNODE* line : record->children) {
    if (line->name == "Indexes:" && !indices) {
      indices = line->ReadIntArray(indexCount);
    } else if (line->name == "Weights:" && !weights) {
      weights = line->ReadDoubleArray(weightCount);
    } else if (line->name == "Transform:") {
      line->GetMatrix(cluster->transform);
    } else if (line->name == "TransformLink:") {
      // Stored already inverted, and only if a matrix was really read; otherwise the cluster keeps
      // the matrix it was created with.
      if (line->GetMatrix(cluster->transformLink)) cluster->transformLink.Inverse();
    }
  }
  // Index k goes with weight k: a zero weight drops its index too, so the
  // two lists stay paired.
  const int32_t pairs = indexCount < weightCount ? indexCount : weightCount;
  // With indices 3, 7, 9 and weights 0.5, 0, 0.5 the cluster gets 3, 9 and 0.5, 0.5.
  for (int32_t k = 0; k < pairs; k++) {
    if (weights[k] == 0.0) continue;
    cluster->indices.Add(indices[k]);
    cluster->weights.Add(weights[k]);
  }
  // The cluster's lists hold the values themselves, so the arrays read above are freed here;
  // delete[] accepts null if a line was missing.
  delete[] indices;
  delete[] weights;
  return cluster;
}

// Needs the object, because a new limb joins its nodes as well as the limbs map. Clusters, parent
// links and curve nodes that name the same id then share one limb.
GRPSKIN::LIMB* GRPMODELFBX::ParseLimb(FBXNODE* record) {
  if (!record || !object) return nullptr;
  const uint64_t id = IdOf(record);
  if (GRPSKIN::LIMB* limb = Registered(limbs, id)) return limb;
  auto* limb = new GRPSKIN::LIMB();
  ReadModel(limb, record);
  object->AddNode(limb);
  limbs[id] = limb;
  return limb;
}

// ================================================================ poses

bool GRPMODELFBX::ReadPoses() {
  // ReadConnections calls this last, when the limbs made by the links are already in the map.
  // Having no objects block counts as success, since poses are optional.
  FBXNODE* objects = GetTopBlock(5);
  if (!objects) return true;
  for (FBXNODE* record : objects->children)
    if (record->type == FBX::POSE) ParsePose(record);
  return true;
}

void GRPMODELFBX::ParsePose(FBXNODE* record) {
  ParseBody(record);
  for (FBXNODE* line : record->children) {
    if (line->name != "PoseNode:") continue;
    ParseBody(line);
    // The entry is kept even if no node turns up for its id; it then carries the id and matrix
    // with no node set.
    auto* entry = new GRPSKIN::POSE::NODE();
    for (const FBXNODE* field : line->children) {
      if (field->name == "Node:") {
        const uint64_t id = FBX::ToUInt64(field->GetProperty(0));
        entry->SetID(static_cast<int64_t>(id));
        // Limbs are tried first, then the other nodes. Neither lookup creates anything, so a pose
        // alone does not bring a node into the object.
        GRPNODE* node = Registered(limbs, id);
        if (!node) node = FindNodeById(id);
        if (node) entry->SetNode(node);
      } else if (field->name == "Matrix:") {
        field->GetMatrix(entry->bindMatrix);
      }
    }
    // Entries of all pose records go into one list, with nothing to tell which record they came
    // from.
    poseEntries.push_back(entry);
  }
}
