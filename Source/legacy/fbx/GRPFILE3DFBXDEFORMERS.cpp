// The skin and morph loaders of the text FBX reader's objects pass: skeleton
// attributes, skins, clusters, bind poses, blend shapes, their channels and
// shapes. Each records what it makes in its id map, where it stays the
// reader's until the connections hand it on.
//
// Sections: helpers; skins; poses; blend shapes; release.
#include "GRPFILE3DFBX.h"
#include "GRPOBJECT.h"
#include "LOG.h"

namespace {

const char16_t* Wide(const GRPSTRING& text) { return text.Get() ? text.Get() : u""; }

// The node's Label as the record's name, and the id.
void Name(GRPNAMED* record, const FBXNode* node, int64_t id) {
  record->SetName(node->Data->Label.ConvertToStdString().c_str());
  record->SetID(id);
}

}  // namespace

bool GRPFILE3DFBX::OutOfMemory(const char* source, const char16_t* text) {
  QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, source, u"%ls", text);
  return false;
}

// ---------------------------------------------------------------- skins

bool GRPFILE3DFBX::LoadNodeAttributeLimb(int64_t id, FBXNode* node) {
  if (node == nullptr) return false;
  auto* limb = new (std::nothrow) GRPSKIN::LIMB();
  if (limb == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadNodeAttributeLimb",
                       u"GRPFILE3DFBX::LoadNodeAttributeLimb : Not Enought Memory");
  node->SearchCursor = 0;
  if (FindChild(u"Properties70", node))
    if (FBXNode* size = FindNode(u"Size", node)) limb->SetSize(size->GetFloatValue());
  if (!AddOnce(LimbAttributes, id, limb)) delete limb;  // a repeated id: the first stands
  AddOnce(ObjectKinds, id, KIND_SKELETON_ATTRIBUTE);
  return true;
}

bool GRPFILE3DFBX::LoadSkinDeformer(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  auto* skin = new (std::nothrow) GRPSKIN();
  if (skin == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadSkinDeformer", u" GRPFILE3DFBX::LoadSkinDeformer : Not enought memory");
  Name(skin, node, id);
  if (!AddOnce(Skins, id, skin)) delete skin;
  AddOnce(ObjectKinds, id, KIND_SKIN);
  return true;
}

bool GRPFILE3DFBX::LoadSkinCluster(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  auto* cluster = new (std::nothrow) GRPSKIN::CLUSTER();
  if (cluster == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadSkinCluster", u" GRPFILE3DFBX::LoadSkinCluster : Not enought memory");
  Name(cluster, node, id);
  if (!AddOnce(SkinClusters, id, cluster)) {
    delete cluster;
    return true;
  }

  const FBXNode* indexes = FindNode(u"Indexes", node);
  const FBXNode* weights = FindNode(u"Weights", node);
  const ZVECTOR<int64_t>* indexList = indexes && indexes->Data ? indexes->Data->Integers : nullptr;
  const ZVECTOR<double>* weightList = weights && weights->Data ? weights->Data->Doubles : nullptr;
  const uint32_t indexCount = indexList ? indexList->GetSize() : 0;
  const uint32_t weightCount = weightList ? weightList->GetSize() : 0;
  // Each weight belongs to the index at its position: a pair whose weight
  // is 0 moves nothing and goes whole, and a weight or index without its
  // partner is dropped, so the two lists never shift against each other.
  const uint32_t pairs = indexCount < weightCount ? indexCount : weightCount;
  if (indexCount != weightCount && (logFlags & LOG_WARNINGS))
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, "GRPFILE3DFBX::LoadSkinCluster",
                         u"FBX: Warning! Cluster %ls has %u indices and %u weights; %u pairs kept",
                         Wide(node->Data->Label), indexCount, weightCount, pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    const double weight = weightList->FastGet(i);
    if (weight == 0.0) continue;
    cluster->indices.Add(static_cast<int32_t>(static_cast<uint32_t>(indexList->FastGet(i) & 0xFFFFFFFF)));
    cluster->weights.Add(weight);
  }
  if (FBXNode* transform = FindNode(u"Transform", node)) cluster->transform = transform->GetMatrixValue();
  if (FBXNode* link = FindNode(u"TransformLink", node)) cluster->transformLink = link->GetMatrixValue();
  return true;
}

// ---------------------------------------------------------------- poses

bool GRPFILE3DFBX::LoadSkinPose(int64_t id, FBXNode* node) {
  (void)id;
  if (node == nullptr || node->GetChildCount() == 0) return false;
  node->SearchCursor = 0;
  FBXNode* count = FindChild(u"NbPoseNodes", node);
  if (count == nullptr) return true;
  const uint32_t entries = count->GetDWordValue();
  // Each search resumes after the last hit; the count is the file's, so a
  // wrap back to an entry already taken ends the walk.
  node->SearchCursor = 0;
  uint32_t lastIndex = 0;
  for (uint32_t k = 0; k < entries; ++k) {
    FBXNode* entry = FindChild(u"PoseNode", node);
    if (entry == nullptr || (k > 0 && node->SearchCursor <= lastIndex)) break;
    lastIndex = node->SearchCursor;
    auto* pose = new (std::nothrow) GRPSKIN::POSE::NODE();
    if (pose == nullptr)
      return OutOfMemory("GRPFILE3DFBX::LoadSkinPose", u" GRPFILE3DFBX::LoadSkinPose : Not enought memory");
    entry->SearchCursor = 0;
    int64_t posed = 0;
    if (FBXNode* target = FindChild(u"Node", entry)) {
      posed = target->Data->Value.ConvertToLongLong();
      GRPNODE* scene = LimbModels.Get(posed);
      if (scene == nullptr) scene = LocatorNodes.Get(posed);
      if (scene == nullptr) scene = MeshNodes.Get(posed);
      pose->SetNode(scene);
    }
    if (FBXNode* matrix = FindChild(u"Matrix", entry)) pose->bindMatrix = matrix->GetMatrixValue();
    if (!AddOnce(PoseNodes, posed, pose)) {
      pose->SetNode(nullptr);
      delete pose;  // a node posed twice: the first entry stands
    }
  }
  return true;
}

// ---------------------------------------------------------------- blend shapes

bool GRPFILE3DFBX::LoadDeformer(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  auto* deformer = new (std::nothrow) GRPDEFORMER();
  if (deformer == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadDeformer", u" GRPFILE3DFBX::LoadDeformer : Not enought memory");
  Name(deformer, node, id);
  if (!AddOnce(Deformers, id, deformer)) delete deformer;
  return true;
}

bool GRPFILE3DFBX::LoadSubdeformer(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  auto* channel = new (std::nothrow) GRPSUBDEFORMER();
  if (channel == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadSubdeformer", u" GRPFILE3DFBX::LoadSubdeformer : Not enought memory");
  Name(channel, node, id);
  if (!AddOnce(SubDeformers, id, channel)) delete channel;
  return true;
}

bool GRPFILE3DFBX::LoadMorpherShapeNode(int64_t id, FBXNode* node) {
  if (node == nullptr) return false;
  auto* shape = new (std::nothrow) GRPSUBDEFORMER::SHAPE();
  if (shape == nullptr)
    return OutOfMemory("GRPFILE3DFBX::LoadMorpherShapeNode",
                       u"GRPFILE3DFBX::LoadMorpherShapeNode : Not Enought Memory");
  if (!AddOnce(Shapes, id, shape)) {
    delete shape;
    return true;
  }
  node->SearchCursor = 0;
  FBXNode* indexes = FindChild(u"Indexes", node);
  if (indexes == nullptr) return false;
  if (const ZVECTOR<int64_t>* list = indexes->Data->Integers)
    for (uint32_t i = 0; i < list->GetSize(); ++i) shape->indices.Add(list->FastGet(i));

  FBXNode* vertices = FindChild(u"Vertices", node);
  if (vertices == nullptr) return false;
  // Shape offsets are used as written: no axis mapping.
  if (const ZVECTOR<double>* list = vertices->Data->Doubles)
    for (uint32_t i = 0; i + 2 < list->GetSize(); i += 3) {
      auto* vertex = new (std::nothrow) GRPVERTEX();
      if (vertex == nullptr)
        return OutOfMemory("GRPFILE3DFBX::LoadMorpherShapeNode",
                           u"GRPFILE3DFBX::LoadMorpherShapeNode : Not Enought Memory");
      vertex->x = static_cast<float>(list->FastGet(i));
      vertex->y = static_cast<float>(list->FastGet(i + 1));
      vertex->z = static_cast<float>(list->FastGet(i + 2));
      shape->vertices.Add(vertex);
    }

  if (FBXNode* normals = FindChild(u"Normals", node))
    if (const ZVECTOR<double>* list = normals->Data->Doubles)
      for (uint32_t i = 0, v = 0; i + 2 < list->GetSize() && v < shape->vertices.GetSize(); i += 3, ++v) {
        GRPVERTEX* vertex = shape->vertices.FastGet(v);
        vertex->nx = static_cast<float>(list->FastGet(i));
        vertex->ny = static_cast<float>(list->FastGet(i + 1));
        vertex->nz = static_cast<float>(list->FastGet(i + 2));
      }
  return true;
}

// ---------------------------------------------------------------- release

void GRPFILE3DFBX::ReleaseDeformerRecords() {
  // A pose entry lets go of its node first: deleting an entry that still
  // holds one would take the node off its parent.
  for (uint32_t i = 0; i < PoseNodes.GetSize(); ++i) {
    GRPSKIN::POSE::NODE* entry = PoseNodes.FastGetElement(i);
    entry->SetNode(nullptr);
    delete entry;
  }
  PoseNodes.DeleteAll();
  LimbAttributes.DeleteElementContents();
  LimbAttributes.DeleteAll();
  Skins.DeleteElementContents();
  Skins.DeleteAll();
  SkinClusters.DeleteElementContents();
  SkinClusters.DeleteAll();
  // Channels before deformers: a deformer deletes the channels it holds,
  // and a channel still here was never handed to one.
  SubDeformers.DeleteElementContents();
  SubDeformers.DeleteAll();
  Deformers.DeleteElementContents();
  Deformers.DeleteAll();
  Shapes.DeleteElementContents();
  Shapes.DeleteAll();
}
