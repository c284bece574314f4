// QUORL::SKELETON: bone copies and the bone palette.
#include "SKELETON.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "ENTITY.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"

namespace QUORL {

// Keeps a set of bones and turns them into the matrix palette the current shader reads. Attach
// resolves each bone's name to a node of an object and looks up the entity. Apply then fills the
// palette from the nodes' matrices and uploads it, and does nothing while the entity is null. The
// skeleton owns its bones and deletes them, but only borrows the nodes, entity and object.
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
  // Without this check DeleteBones would empty the very list about to be copied.
  if (&source == this) return;
  entityName = source.entityName;
  entity = source.entity;
  object = source.object;
  std::memcpy(palette, source.palette, sizeof(palette));
  DeleteBones();
  bones.reserve(source.bones.size());
  // Each skeleton deletes its own bones, so sharing the pointers would free them twice.
  for (const BONE* bone : source.bones) bones.push_back(new BONE(*bone));
}

// A null target leaves the earlier binding untouched. A bone whose name is not found gets a null
// node but keeps its name for a later attempt.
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

namespace {

// out = a x b (column-major), written straight into a palette entry: the
// palette runs on every draw of a skinned entity.
inline void MultiplyInto(float* out, const float* a, const float* b) {
#if defined(__SSE__)
  const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
  for (int c = 0; c < 4; c++) {
    const __m128 bc = _mm_loadu_ps(b + 4 * c);
    // Column c of the result is a0..a3 weighted by the four elements of b's column c; shuffle
    // 0x55, for instance, repeats element 1 in all lanes.
    _mm_storeu_ps(out + 4 * c, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, 0x00)),
                                                                _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, 0x55))),
                                                     _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, 0xAA))),
                                          _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, 0xFF))));
  }
#else
  GRPMATRIX product;
  product.SetProduct(GRPMATRIX(a), GRPMATRIX(b));
  std::memcpy(out, product.elements, sizeof(product.elements));
#endif
}

}  // namespace

void SKELETON::ComputeMatrices() {
  // Bones past MaxBones get no palette entry.
  const int count = std::min(GetBoneCount(), MaxBones);
  NODE* const* nodes = object ? object->GetNodes().data() : nullptr;
  const size_t nodeCount = object ? object->GetNodes().size() : 0;
  for (int i = 0; i < count; i++) {
    const BONE* bone = bones[size_t(i)];
    const GRPMATRIX& bind = bone->useInverseBind ? bone->inverseBindMatrix : bone->offsetMatrix;
    // A negative index converts to a huge one: the bone's own node then.
    const NODE* node = size_t(bone->nodeIndex) < nodeCount ? nodes[bone->nodeIndex] : bone->node;
    // Without a node the bind matrix stands alone, as if the node's matrix were the identity.
    if (node)
      MultiplyInto(palette[i], node->GetWorldMatrixOrLocal().elements, bind.elements);
    else
      std::memcpy(palette[i], bind.elements, sizeof(palette[i]));
  }
}

void SKELETON::EnableShader() {
  if (entity && entity->GetShader()) entity->GetShader()->Enable();
}

void SKELETON::UploadMatrices() {
  SHADER* program = SHADER::GetCurrent();
  // Reset first, so both early returns report nothing uploaded.
  uploadCount = 0;
  if (!program) return;
  const int location = program->GetUniformLocation("boneMatrices");
  if (location == -1) return;
  uploadCount = std::min(GetBoneCount(), MaxBones);
  if (uploadCount > 0) SHADER::SetUniformMatrices(location, uploadCount, &palette[0][0]);
}

}  // namespace QUORL
