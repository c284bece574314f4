// QUORL::SKELETON: bone copies and the bone palette.
#include "SKELETON.h"

#include <algorithm>
#include <cstring>

#include "ENTITY.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"

namespace QUORL {

SKELETON::~SKELETON() { DeleteBones(); }

void SKELETON::DeleteBones() {
  for (BONE* bone : bones) delete bone;
  bones.clear();
}

SKELETON::BONE* SKELETON::AddBone() {
  bones.push_back(new BONE);
  return bones.back();
}

void SKELETON::CloneBones(const SKELETON& source) {
  if (&source == this) return;
  entityName = source.entityName;
  entity = source.entity;
  object = source.object;
  std::memcpy(palette, source.palette, sizeof(palette));
  DeleteBones();
  bones.reserve(source.bones.size());
  for (const BONE* bone : source.bones) bones.push_back(new BONE(*bone));
}

void SKELETON::Attach(OBJECT* target) {
  if (!target) return;
  for (BONE* bone : bones) {
    bone->nodeIndex = target->FindNodeIndex(bone->name);
    bone->node = target->FindNode(bone->name);
    if (bone->node) bone->name = bone->node->GetName();
  }
  entity = target->FindEntity(entityName);
  object = target;
}

void SKELETON::Apply() {
  if (!entity) return;
  ComputeMatrices();
  UploadMatrices();
}

void SKELETON::ComputeMatrices() {
  const int count = std::min(GetBoneCount(), MaxBones);
  const std::vector<NODE*>* nodes = object ? &object->GetNodes() : nullptr;
  GRPMATRIX entry;
  for (int i = 0; i < count; i++) {
    const BONE* bone = bones[i];
    const GRPMATRIX& bind = bone->useInverseBind ? bone->inverseBindMatrix : bone->offsetMatrix;
    const NODE* node = bone->node;
    if (nodes && bone->nodeIndex >= 0 && static_cast<size_t>(bone->nodeIndex) < nodes->size())
      node = (*nodes)[static_cast<size_t>(bone->nodeIndex)];
    if (node)
      entry.SetProduct(node->GetWorldMatrixOrLocal(), bind);
    else
      entry = bind;
    std::memcpy(palette[i], entry.elements, sizeof(palette[i]));
  }
}

void SKELETON::EnableShader() {
  if (entity && entity->GetShader()) entity->GetShader()->Enable();
}

void SKELETON::UploadMatrices() {
  SHADER* program = SHADER::GetCurrent();
  uploadCount = 0;
  if (!program) return;
  const int location = program->GetUniformLocation("boneMatrices");
  if (location == -1) return;
  uploadCount = std::min(GetBoneCount(), MaxBones);
  if (uploadCount > 0) SHADER::SetUniformMatrices(location, uploadCount, &palette[0][0]);
}

}  // namespace QUORL
