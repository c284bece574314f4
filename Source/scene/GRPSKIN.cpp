// GRPSKIN: matrices, program choice, per-draw upload, pose entries.
#include "GRPSKIN.h"

#include <cstring>
#include <new>

#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"

namespace {
constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// ============================================================ pose entries

GRPSKIN::POSE::NODE::~NODE() {
  // Tells the observers first, while the entry is still whole: a skin that observes it takes it
  // out of its pose. The qualified call passes by this class's own Notify, which handles incoming
  // messages.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  if (node) {
    GRPNODE* held = node;
    // Cleared before the calls below, so a message arriving during them finds no node to act on.
    node = nullptr;
    Unsubscribe(held);
    held->Detach();
  }
}

void GRPSKIN::POSE::NODE::SetNode(GRPNODE* value) {
  if (node == value) return;
  if (node) Unsubscribe(node);
  node = value;
  if (node) Subscribe(node);
}

bool GRPSKIN::POSE::NODE::Notify(int message, GRPSUBJECT* subject) {
  // Forgetting a node that died first keeps the destructor and SetNode from touching it.
  if (message == GRPMESSAGE::DESTROYED && node && subject == static_cast<GRPSUBJECT*>(node)) node = nullptr;
  return true;
}

GRPSKIN::POSE::~POSE() {
  // The entries are deleted from a copy, with the pose's own list already emptied. Each dying
  // entry sends DESTROYED, and GRPSKIN::Notify would otherwise shorten the list during the walk.
  ZVECTOR<NODE*> dying;
  for (uint32_t i = 0; i < entries.GetSize(); i++) dying.Add(entries.Get(i));
  entries.DeleteAll();
  dying.DeleteContents();
}

// ============================================================ skin

GRPSKIN::~GRPSKIN() {
  // The element must neither upload nor delete a skin that is gone.
  if (target) target->DropDeformer(this);
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  FreeMatrices();
  // The clusters belong to the skin; the pose is not deleted here.
  clusters.DeleteContents();
}

bool GRPSKIN::SetPose(POSE* value) {
  pose = value;
  if (pose)
    for (uint32_t i = 0; i < pose->GetNodes().GetSize(); i++)
      if (POSE::NODE* entry = pose->GetNodes().Get(i)) Subscribe(entry);
  return true;
}

// Needs a pose set before. The subscription lets Notify drop the entry when it dies, as SetPose
// arranges for entries already there.
bool GRPSKIN::AddPoseNode(POSE::NODE* entry) {
  if (!pose || !entry) return false;
  pose->AddNode(entry);
  Subscribe(entry);
  return true;
}

// Can be called repeatedly: the pointers are null afterwards, and the zero count makes SentCount
// answer 0.
void GRPSKIN::FreeMatrices() {
  delete[] boneMatrices;
  delete[] bindMatrices;
  boneMatrices = bindMatrices = nullptr;
  allocatedCount = 0;
}

bool GRPSKIN::AllocateMatrices() {
  FreeMatrices();
  const uint32_t count = clusters.GetSize();
  if (count == 0) return false;
  boneMatrices = new (std::nothrow) float[16 * static_cast<size_t>(count)];
  bindMatrices = new (std::nothrow) float[16 * static_cast<size_t>(count)];
  // Both arrays exist or neither does; if one allocation fails the other is released.
  if (!boneMatrices || !bindMatrices) {
    FreeMatrices();
    return false;
  }
  // A bone no upload has reached yet must not send garbage.
  for (uint32_t i = 0; i < count; i++) {
    std::memcpy(boneMatrices + 16 * i, IDENTITY, sizeof(IDENTITY));
    std::memcpy(bindMatrices + 16 * i, IDENTITY, sizeof(IDENTITY));
  }
  allocatedCount = count;
  if (count > MAX_BONES)
    QUORL::DEBUG::Print(3, "GRPSKIN::AllocateMatrices", "Skin %s has %u clusters; the programs take %u",
                        GetName().c_str(), count, MAX_BONES);
  return true;
}

// The least of the clusters, the allocated matrices and MAX_BONES, so Upload stays inside the
// arrays when clusters were added later. With 40 clusters and room for 32, at most 32 are sent.
uint32_t GRPSKIN::SentCount() const {
  const uint32_t count = clusters.GetSize() < allocatedCount ? clusters.GetSize() : allocatedCount;
  return count < MAX_BONES ? count : MAX_BONES;
}

bool GRPSKIN::ChooseProgram() {
  GRPNODE* node = target ? target->GetNode() : nullptr;
  if (!node) return false;
  GRPMATERIAL* material = node->GetMaterial();
  const bool textured = material && material->GetLayerCount() > 0;
  target->SetProgram(GRPSHADERLIBRARY::Find(textured ? "Skinning" : "SkinningDiffuse"));
  // The bones carry the model's scale.
  node->SetScale(1.0f, 1.0f, 1.0f);
  node->SetGeometricScalingSet(false);
  // Runs after the scale is reset, so the world matrix taken below is computed without the old
  // scale.
  node->Update();
  node->UpdateWorldMatrix();
  rootMatrix = node->GetWorldMatrix();
  return true;
}

// True also when there is nothing to send or no current program, so it does not prove an upload.
// The program must be current before the call.
bool GRPSKIN::Upload() {
  if (pose && pose->GetNodes().GetSize() == 0) return true;
  if (!boneMatrices || !bindMatrices) return true;
  GRPSHADERPROGRAM* program = GRPCURRENTPROGRAM::Program;
  if (!program) return true;

  if (GRPNODE* node = target ? target->GetNode() : nullptr) {
    rootMatrix = node->GetWorldMatrix();
    // Inverted anew on each upload, because the node may have moved. The inverse takes world space
    // back to the node's own space.
    rootMatrix.Inverse();
  }
  const uint32_t count = SentCount();
  for (uint32_t i = 0; i < count; i++) {
    CLUSTER* cluster = clusters.Get(i);
    if (!cluster) continue;
    std::memcpy(bindMatrices + 16 * i, cluster->transform.elements, sizeof(float) * 16);
    // Only the first limb drives the bone. Without one the matrix keeps its last value, which is
    // identity after allocation.
    LIMB* bone = cluster->limbs.GetSize() > 0 ? cluster->limbs.Get(0) : nullptr;
    if (bone) std::memcpy(boneMatrices + 16 * i, bone->GetWorldMatrix().elements, sizeof(float) * 16);
  }
  const int n = static_cast<int>(count);
  program->SetUniformMatrixv(program->GetLocation(GRPSHADERPROGRAM::BONEROOTMATRIX), 1, rootMatrix.elements);
  program->SetUniformMatrixv(program->GetLocation(GRPSHADERPROGRAM::BONEPOSEMATRICES), n, bindMatrices);
  program->SetUniformMatrixv(program->GetLocation(GRPSHADERPROGRAM::BONEMATRICES), n, boneMatrices);
  return true;
}

bool GRPSKIN::Notify(int message, GRPSUBJECT* subject) {
  // The kind is checked first because the skin may receive messages from other subjects.
  if (message == GRPMESSAGE::DESTROYED && subject && pose && subject->GetSubjectType() == GRPKIND::POSE_NODE) {
    ZVECTOR<POSE::NODE*>& entries = pose->GetNodes();
    // Goes backwards because deleting shortens the list, and does not stop at the first match, so
    // an entry listed twice goes completely.
    for (uint32_t i = entries.GetSize(); i-- > 0;)
      if (static_cast<GRPSUBJECT*>(entries.Get(i)) == subject) entries.DeleteIndex(i);
  }
  return true;
}
