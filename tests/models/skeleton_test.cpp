// QUORL::SKELETON and QUORL::MORPH without a GL context: the bone palette
// (which node matrix, which bind matrix, the 128-bone cap), deep bone
// copies, and morph weights taken from a channel's curves.
#include <gtest/gtest.h>

#include <vector>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SKELETON.h"

using QUORL::ANIMATION;
using QUORL::MORPH;
using QUORL::NODE;
using QUORL::SKELETON;

namespace {

GRPMATRIX Translation(float x, float y, float z) {
  GRPMATRIX m;
  m.SetTranslation(x, y, z);
  return m;
}

TEST(ModelsSkeleton, PaletteIsTheNodeMatrixTimesTheBindMatrix) {
  NODE root, child;
  root.SetPosition(1, 0, 0);
  root.UpdateLocalMatrix();
  child.SetParent(&root);
  child.SetPosition(0, 2, 0);
  child.UpdateLocalMatrix();
  child.UpdateWorldMatrix();
  root.SetPosition(5, 0, 0);  // the root's world copy is now stale; its local is not
  root.UpdateLocalMatrix();

  SKELETON skeleton;
  SKELETON::BONE* gltf = skeleton.AddBone();
  gltf->node = &root;
  gltf->useInverseBind = true;
  gltf->inverseBindMatrix = Translation(0, 0, 3);
  gltf->offsetMatrix = Translation(100, 100, 100);  // not read
  SKELETON::BONE* fbx = skeleton.AddBone();
  fbx->node = &child;
  fbx->offsetMatrix = Translation(0, 0, 4);
  SKELETON::BONE* loose = skeleton.AddBone();  // no node: the bind matrix alone
  loose->offsetMatrix = Translation(7, 0, 0);

  skeleton.ComputeMatrices();
  const float* first = skeleton.GetPaletteEntry(0);
  EXPECT_FLOAT_EQ(first[12], 5.0f);  // the root's local matrix
  EXPECT_FLOAT_EQ(first[14], 3.0f);
  const float* second = skeleton.GetPaletteEntry(1);
  EXPECT_FLOAT_EQ(second[12], 1.0f);  // the child's world matrix as last built
  EXPECT_FLOAT_EQ(second[13], 2.0f);
  EXPECT_FLOAT_EQ(second[14], 4.0f);
  EXPECT_FLOAT_EQ(skeleton.GetPaletteEntry(2)[12], 7.0f);
}

TEST(ModelsSkeleton, OnlyTheFirst128BonesEnterThePalette) {
  SKELETON skeleton;
  for (int i = 0; i < 130; i++) {
    SKELETON::BONE* bone = skeleton.AddBone();
    bone->offsetMatrix = Translation(float(i), 0, 0);
  }
  // Without an entity Apply does nothing.
  skeleton.Apply();
  EXPECT_EQ(skeleton.GetPaletteEntry(127)[12], 0.0f);
  skeleton.ComputeMatrices();
  EXPECT_EQ(skeleton.GetPaletteEntry(127)[12], 127.0f);
  EXPECT_EQ(skeleton.GetBoneCount(), 130);
  // No current program: nothing is sent.
  skeleton.UploadMatrices();
  EXPECT_EQ(skeleton.GetUploadCount(), 0);
}

TEST(ModelsSkeleton, ClonedBonesAreCopiesThatMoveWithTheirOwnNodes) {
  NODE node, cloneNode;
  node.UpdateLocalMatrix();
  SKELETON source;
  source.entityName = "body";
  SKELETON::BONE* bone = source.AddBone();
  bone->name = "arm";
  bone->ordinal = 4;
  bone->node = &node;
  bone->offsetMatrix.LoadIdentity();
  source.ComputeMatrices();

  SKELETON copy;
  copy.CloneBones(source);
  ASSERT_EQ(copy.GetBoneCount(), 1);
  EXPECT_NE(copy.GetBones()[0], bone);
  EXPECT_EQ(copy.GetBones()[0]->name, "arm");
  EXPECT_EQ(copy.GetBones()[0]->ordinal, 4);
  EXPECT_EQ(copy.entityName, "body");
  EXPECT_EQ(copy.GetPaletteEntry(0)[15], 1.0f);  // the palette came along

  cloneNode.SetPosition(0, 9, 0);
  cloneNode.UpdateLocalMatrix();
  copy.GetBones()[0]->node = &cloneNode;  // as attaching to the clone's nodes does
  copy.ComputeMatrices();
  source.ComputeMatrices();
  EXPECT_EQ(copy.GetPaletteEntry(0)[13], 9.0f);
  EXPECT_EQ(source.GetPaletteEntry(0)[13], 0.0f);

  copy.CloneBones(copy);  // a self-copy keeps the bones
  EXPECT_EQ(copy.GetBoneCount(), 1);
}

TEST(ModelsMorph, AnimateTakesOneWeightPerCurve) {
  MORPH morph;
  morph.weights[3] = 0.75f;
  ANIMATION::CURVE curves[3];
  ANIMATION::CHANNEL channel;
  for (int i = 0; i < 3; i++) {
    curves[i].value[0] = 0.1f * float(i + 1);
    channel.curves[i] = &curves[i];
  }
  morph.Animate(&channel);
  EXPECT_FLOAT_EQ(morph.weights[0], 0.1f);
  EXPECT_FLOAT_EQ(morph.weights[2], 0.3f);
  EXPECT_FLOAT_EQ(morph.weights[3], 0.75f);  // left as it was
  morph.Animate(nullptr);

  // Past 64 curves the rest are left out.
  std::vector<ANIMATION::CURVE> many(70);
  ANIMATION::CHANNEL wide;
  for (int i = 0; i < 70; i++) {
    many[size_t(i)].value[0] = 1.0f;
    wide.curves[i] = &many[size_t(i)];
  }
  morph.Animate(&wide);
  EXPECT_FLOAT_EQ(morph.weights[63], 1.0f);

  MORPH::TARGET& target = morph.AddTarget(100);
  EXPECT_EQ(target.vertexCount, 100);
  EXPECT_EQ(target.deltas[99].tangent[2], 0.0f);
  EXPECT_FALSE(morph.IsBuilt());
}

}  // namespace

namespace {

// Attached to an object, a bone is driven by the object's node at its index,
// whatever its own node pointer says; with the index past the list, by that
// pointer again.
TEST(ModelsSkeleton, AttachedBonesFollowTheObjectsNodesByIndex) {
  QUORL::OBJECT object;
  NODE* hips = NODE::Create();
  hips->SetName("hips");
  hips->SetPosition(0, 3, 0);
  hips->UpdateLocalMatrix();
  object.AddNode(NODE::Create());
  object.AddNode(hips);
  QUORL::ENTITY* body = object.AddEntity(QUORL::ENTITY::Create());
  body->name = "body";

  SKELETON skeleton;
  skeleton.entityName = "body";
  SKELETON::BONE* bone = skeleton.AddBone();
  bone->name = "hips";
  bone->offsetMatrix.LoadIdentity();
  skeleton.Attach(&object);
  EXPECT_EQ(skeleton.entity, body);
  EXPECT_EQ(skeleton.object, &object);
  EXPECT_EQ(bone->nodeIndex, 1);

  NODE elsewhere;
  elsewhere.SetPosition(0, 7, 0);
  elsewhere.UpdateLocalMatrix();
  bone->node = &elsewhere;
  skeleton.ComputeMatrices();
  EXPECT_EQ(skeleton.GetPaletteEntry(0)[13], 3.0f);
  bone->nodeIndex = 5;
  skeleton.ComputeMatrices();
  EXPECT_EQ(skeleton.GetPaletteEntry(0)[13], 7.0f);

  skeleton.entityName = "nobody";
  skeleton.Copy(&object);
  EXPECT_EQ(skeleton.entity, nullptr);
  QUORL::ENTITY::DeleteAll();
  NODE::DeleteAll();
}

}  // namespace
