// QUORL::SKELETON: the bones of a skinned entity and the palette of bone
// matrices its vertex shader blends.
//
// Each bone is driven by a node of the skeleton's object, chosen by the
// bone's node index (the bone's own node pointer stands in for a skeleton
// not attached to an object); its palette entry is the node's world matrix
// (its local one without a parent) times the bone's inverse bind matrix
// (glTF bones) or offset matrix (FBX bones). The palette is a fixed array of
// 128 matrices: bones past the 128th never reach it. Model readers fill the
// bones and attach them to their object; an entity clone copies them
// (CloneBones) and an object clone attaches the copy to itself (Copy).
// Drawing computes and uploads the palette to the current program's
// "boneMatrices" on every draw of a skinned entity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GRPMATRIX.h"

namespace QUORL {

class ENTITY;
class NODE;
class OBJECT;

class SKELETON {
 public:
  static constexpr int MaxBones = 128;

  // What the palette reads of a bone (the flag, the node, the offset
  // matrix) comes first, close together.
  struct BONE {
    int32_t ordinal = 0;
    float spare = 1.0f;
    bool useInverseBind = false;
    int32_t nodeIndex = 0;
    NODE* node = nullptr;  // the driving node; not owned
    GRPMATRIX offsetMatrix;
    GRPMATRIX inverseBindMatrix;
    GRPMATRIX linkMatrix;
    GRPMATRIX poseMatrix;
    std::string name;
  };

  SKELETON() = default;
  // Deletes every bone.
  ~SKELETON();
  SKELETON(const SKELETON&) = delete;
  SKELETON& operator=(const SKELETON&) = delete;

  // Every bone takes the object's node of its name (index 0 and no node
  // when there is none; the bone then keeps its name); the skeleton takes
  // the object's entity of its entity name (or none) and the object.
  void Attach(OBJECT* target);
  // Attach, as an object's clone calls it.
  void Copy(OBJECT* target) { Attach(target); }
  // Makes this skeleton a deep copy of the source: its entity name, entity,
  // object, palette and a new record for each bone.
  void CloneBones(const SKELETON& source);
  // With an entity: ComputeMatrices, then UploadMatrices.
  void Apply();
  // Palette entry i = the bone's node matrix x its bind matrix, for the
  // first min(bones, 128) bones. The node is the object's node at the
  // bone's index; without an object (or with the index out of its list),
  // the bone's node; a bone without either takes its bind matrix alone.
  void ComputeMatrices();
  // min(bones, 128) palette entries to "boneMatrices" of the current
  // program; nothing when it has none.
  void UploadMatrices();
  // Makes the entity's default program current (nothing without an
  // entity or a program).
  void EnableShader();
  // A new bone appended to the list; the skeleton owns it.
  BONE* AddBone();

  const std::vector<BONE*>& GetBones() const { return bones; }
  int32_t GetBoneCount() const { return static_cast<int32_t>(bones.size()); }
  // The 16 floats of palette entry i (0 to 127).
  const float* GetPaletteEntry(int i) const { return palette[i]; }
  // The number of matrices the last upload sent.
  int32_t GetUploadCount() const { return uploadCount; }

  std::string entityName;
  ENTITY* entity = nullptr;  // not owned
  OBJECT* object = nullptr;  // not owned

 private:
  void DeleteBones();

  std::vector<BONE*> bones;  // owned
  float palette[MaxBones][16] = {};
  int32_t uploadCount = 0;
};

}  // namespace QUORL
