// Skins without a GL context: matrix arrays, program choice, pose entries
// and the lifetimes of skins, entries and elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"

namespace {

// Checks the bookkeeping around skins that needs no graphics context: matrix storage per cluster,
// the choice of a shader program from the node's material, and who removes whom when a skin, a
// pose entry, a node or an element is destroyed. A skin reaches its node through the element it
// was set on, so program choice fails without one. Several objects are deleted on purpose in the
// middle of a test, and the lists and pointers of the survivors are then examined.
TEST(SkinTest, KindsAndMatrixArraysStartAsIdentities) {
  GRPSKIN skin;
  GRPSKIN::CLUSTER cluster0;
  GRPSKIN::LIMB limb;
  GRPSKIN::POSE::NODE entry;
  EXPECT_EQ(skin.GetSubjectType(), 14);
  EXPECT_EQ(skin.GetDeformerType(), 13);
  EXPECT_EQ(cluster0.GetKind(), 12);
  EXPECT_EQ(entry.GetSubjectType(), 13);
  EXPECT_EQ(limb.GetNodeKind(), 26);
  EXPECT_EQ(limb.GetSubjectType(), 19);
  EXPECT_FLOAT_EQ(limb.GetSize(), 1.0f);

  // Without clusters the call fails and the matrix pointer stays null, so callers have to check
  // one or the other.
  EXPECT_FALSE(skin.AllocateMatrices());  // no clusters
  EXPECT_EQ(skin.GetBoneMatrices(), nullptr);
  skin.AddCluster(new GRPSKIN::CLUSTER);
  skin.AddCluster(new GRPSKIN::CLUSTER);
  ASSERT_TRUE(skin.AllocateMatrices());
  for (int i = 0; i < 32; i++) {
    // Each cluster takes 16 floats, and the diagonal of a 4 x 4 matrix sits at 0, 5, 10 and 15.
    // For i = 21, 21 % 16 = 5 and 5 % 5 = 0, so the second matrix has a 1 there.
    const float identity = (i % 16) % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(skin.GetBoneMatrices()[i], identity) << i;
    EXPECT_EQ(skin.GetBindMatrices()[i], identity) << i;
  }
}

TEST(SkinTest, MoreClustersThanTheProgramsHoldAreReported) {
  LogCapture log;
  GRPSKIN skin;
  skin.SetName("big");
  for (uint32_t i = 0; i < GRPSKIN::MAX_BONES + 1; i++) skin.AddCluster(new GRPSKIN::CLUSTER);
  // Going over the limit is not a failure: the arrays are still allocated, and one level 3 line is
  // the only sign.
  ASSERT_TRUE(skin.AllocateMatrices());
  EXPECT_EQ(log.TextsFrom("GRPSKIN::AllocateMatrices"),
            std::vector<std::string>{"Skin big has 66 clusters; the programs take 65"});
  EXPECT_EQ(log.CountAtLevel(3), 1);
}

TEST(SkinTest, ChooseProgramByTexturedMaterialAndResetsTheScale) {
  // The library is shared by the whole process, so it is emptied and refilled to keep earlier
  // tests from deciding what Find returns.
  GRPSHADERLIBRARY::Release();
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPTEXTURE texture;
  GRPMATERIAL plain, textured;
  textured.SetTexture(0, &texture);
  for (GRPMATERIAL* material : {&plain, &textured}) {
    GRPNODE node;
    node.SetMaterial(material);
    node.SetScale(2.0f);
    node.SetPosition(1, 2, 3);
    GRPELEMENT element;
    element.SetNode(&node);
    auto* skin = new GRPSKIN;
    element.SetSkin(skin);
    EXPECT_EQ(skin->GetElement(), &element);
    ASSERT_TRUE(skin->ChooseProgram());
    EXPECT_EQ(element.GetProgram(), GRPSHADERLIBRARY::Find(material == &textured ? "Skinning" : "SkinningDiffuse"));
    // Choosing the program has put the node's scale of 2 back to 1 and its world matrix has
    // followed. The position survives: element 13 of the root matrix is the y translation, 2.
    EXPECT_FLOAT_EQ(node.GetScale().x, 1.0f);
    EXPECT_FLOAT_EQ(node.GetScale().z, 1.0f);
    EXPECT_FLOAT_EQ(node.GetWorldMatrix()[0], 1.0f);
    EXPECT_FLOAT_EQ(skin->GetRootMatrix()[13], 2.0f);
    // Whatever the material, the element's own choice is the textured one.
    EXPECT_EQ(element.ChooseShaderProgram(), GRPSHADERLIBRARY::Find("Skinning"));
  }
  // No element means no node and no material to choose by.
  GRPSKIN orphan;
  EXPECT_FALSE(orphan.ChooseProgram());
  GRPSHADERLIBRARY::Release();
}

TEST(SkinPoseTest, ADestroyedEntryLeavesThePoseAndDetachesItsNode) {
  GRPNODE parent, child;
  ASSERT_TRUE(child.LinkTo(&parent));
  GRPSKIN::POSE pose;
  GRPSKIN skin;
  skin.SetPose(&pose);
  auto* entry = new GRPSKIN::POSE::NODE;
  entry->SetNode(&child);
  ASSERT_TRUE(skin.AddPoseNode(entry));
  auto* other = new GRPSKIN::POSE::NODE;
  ASSERT_TRUE(skin.AddPoseNode(other));
  ASSERT_EQ(skin.GetPoseNodes()->GetSize(), 2u);

  delete entry;
  // Deleting the entry reaches past the pose: the child also loses the parent it was linked to
  // above.
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_EQ(skin.GetPoseNodes()->GetSize(), 1u);
  EXPECT_EQ(skin.GetPoseNodes()->Get(0), other);
}

struct DeathWatch : GRPOBSERVER {
  int deaths = 0;
  bool Notify(int message, GRPSUBJECT*) override {
    if (message == GRPMESSAGE::DESTROYED) deaths++;
    return true;
  }
};

TEST(SkinPoseTest, AnEntryLetsTheNodesBroadcastGoOn) {
  auto node = std::make_unique<GRPNODE>();
  GRPSKIN::POSE::NODE entry;
  entry.SetNode(node.get());
  // Subscribed after the entry, so the count shows that the entry's own reaction to the node's
  // death does not keep the message from later observers.
  DeathWatch later;
  later.Subscribe(node.get());
  node.reset();
  EXPECT_EQ(entry.GetNode(), nullptr);
  EXPECT_EQ(later.deaths, 1);
}

TEST(SkinLifetimeTest, SkinsGoWithTheirElementAndLeaveItWhenDeletedFirst) {
  // A skin deleted on its own leaves the element with nothing to upload.
  GRPNODE node;
  GRPELEMENT element;
  element.SetNode(&node);
  auto* skin = new GRPSKIN;
  element.SetSkin(skin);
  ASSERT_EQ(element.GetDeformers().GetSize(), 1u);
  delete skin;
  EXPECT_EQ(element.GetSkin(), nullptr);
  EXPECT_EQ(element.GetDeformers().GetSize(), 0u);

  // An element deletes its skin and morph deformer with itself (ASan and
  // LeakSanitizer check both directions).
  {
    // The node is declared outside this block and so outlives the owner, whose destructor runs at
    // the closing brace.
    GRPELEMENT owner;
    owner.SetNode(&node);
    auto* owned = new GRPSKIN;
    owned->AddCluster(new GRPSKIN::CLUSTER);
    ASSERT_TRUE(owned->AllocateMatrices());
    owner.SetSkin(owned);
    owner.SetMorphDeformer(new GRPDEFORMER);
    EXPECT_EQ(owner.GetDeformers().GetSize(), 2u);
  }
}

}  // namespace
