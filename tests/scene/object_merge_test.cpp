// GRPOBJECT::MergeElements: one element from many, in order, with indices
// raised past the vertices before them; the elements' places baked in; the
// margin that lets a row step past the result; and the failures that leave
// the elements as they were.
#include <gtest/gtest.h>

#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSHADER.h"
#include "GRPTEXTCONTAINER.h"

namespace {

class Merge : public ::testing::Test {
 protected:
  Merge() { object.SetRootNode(object.CreateNode()); }

  // A unit quad (4 vertices, 6 indices) on a new node at x, or without a
  // mesh when vertices is 0.
  GRPELEMENT* AddQuad(float x, int32_t vertexCount = 4, GRPELEMENT* element = new GRPELEMENT()) {
    if (vertexCount > 0) {
      std::vector<GRPMESH::VERTEX> vertices(static_cast<size_t>(vertexCount));
      for (int32_t i = 0; i < vertexCount; i++) {
        vertices[static_cast<size_t>(i)] = {{float(i & 1), float(i >> 1), 0}, {0, 0, 1}, {float(i), 0}};
      }
      const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
      GRPMESH* mesh = new GRPMESH();
      mesh->LoadModel(vertexCount, vertices.data(), 6, indices.data());
      element->SetMesh(mesh);
    }
    object.AddElement(element);
    element->GetNode()->SetPosition(x, 0, 0);
    return element;
  }

  GRPOBJECT object;
};

TEST_F(Merge, TwoQuadsBecomeOneElementInOrder) {
  GRPSHADERPROGRAM program;
  GRPELEMENT* first = AddQuad(0);
  first->SetProgram(&program);
  GRPNODE* firstNode = first->GetNode();
  GRPELEMENT* second = AddQuad(10);
  second->GetBoundingBox().advancewidth = 12;
  second->GetBoundingBox().width = 10;
  const uint32_t nodesBefore = object.GetNodes().GetSize();

  ASSERT_TRUE(object.MergeElements());
  ASSERT_EQ(object.GetElements().GetSize(), 1u);
  GRPELEMENT* merged = object.GetElements().FastGet(0);
  GRPMESH* mesh = merged->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetVertexCount(), 8);
  EXPECT_EQ(mesh->GetIndexCount(), 12);
  EXPECT_FALSE(mesh->IsOnGPU());
  const std::vector<uint32_t> expected = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  EXPECT_EQ(std::vector<uint32_t>(mesh->GetIndices(), mesh->GetIndices() + 12), expected);
  // The second quad's place is baked in; texture coordinates come along.
  EXPECT_FLOAT_EQ(mesh->GetVertices()[4].position[0], 10.0f);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[7].position[0], 11.0f);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[7].texCoord[0], 3.0f);

  EXPECT_EQ(merged->GetNode(), firstNode);
  EXPECT_EQ(firstNode->GetParent(), object.GetRootNode());
  EXPECT_EQ(merged->GetProgram(), &program);
  EXPECT_FLOAT_EQ(merged->GetBoundingBox().marginafterx, 2.0f);
  EXPECT_EQ(object.GetNodes().GetSize(), nodesBefore);  // the old nodes stay the object's
}

TEST_F(Merge, NothingToMergeIsDone) { EXPECT_TRUE(object.MergeElements()); }

TEST_F(Merge, FailuresKeepTheElements) {
  // A first element without node: nothing baked, nothing deleted.
  {
    GRPOBJECT bare;
    GRPELEMENT* loose = new GRPELEMENT();
    GRPMESH* mesh = new GRPMESH();
    loose->SetMesh(mesh);
    bare.GetElements().Add(loose);  // listed by hand: AddElement would give it a node
    GRPELEMENT* placed = new GRPELEMENT();
    placed->SetMesh(new GRPMESH());
    bare.AddElement(placed);
    placed->GetNode()->SetPosition(5, 0, 0);
    EXPECT_FALSE(bare.MergeElements());
    ASSERT_EQ(bare.GetElements().GetSize(), 2u);
    EXPECT_EQ(bare.GetElements().FastGet(0), loose);
    EXPECT_EQ(loose->GetMesh(), mesh);
    EXPECT_FLOAT_EQ(placed->GetNode()->GetPosition().x, 5.0f);
  }
  // Elements without vertices: nothing to draw, nothing replaced.
  AddQuad(0, 0)->SetMesh(new GRPMESH());
  AddQuad(3, 0)->SetMesh(new GRPMESH());
  EXPECT_FALSE(object.MergeElements());
  EXPECT_EQ(object.GetElements().GetSize(), 2u);
  // An element without mesh cannot be baked.
  AddQuad(4, 0);
  EXPECT_FALSE(object.MergeElements());
  EXPECT_EQ(object.GetElements().GetSize(), 3u);
}

TEST_F(Merge, MergedTextElementsLeaveTheTextList) {
  GRPTEXTELEMENT* text = new GRPTEXTELEMENT();
  text->SetName("label");
  AddQuad(0, 4, text);
  object.AddTextElement(text);
  AddQuad(1);
  ASSERT_EQ(object.FindTextElement("label"), text);
  ASSERT_TRUE(object.MergeElements());
  EXPECT_EQ(object.FindTextElement("label"), nullptr);
  EXPECT_TRUE(object.GetTextElements().IsEmpty());
}

}  // namespace
