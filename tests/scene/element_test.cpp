// Scene elements without a GL context: draw-list order, visibility and
// blending, mesh sharing, appending, and what a dying element leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CODES.h"
#include "GRPCONFIG.h"
#include "GRPDEFORMER.h"
#include "GRPDRAWABLE.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"
#include "GRPTEXTURE.h"

namespace {

// A mesh of `vertexCount` vertices at x = 0, 1, 2 ... and the given indices.
GRPMESH* MakeMesh(int32_t vertexCount, std::vector<uint32_t> indices) {
  // The caller owns the returned mesh: most tests pass it to SetMesh, one keeps it in a
  // unique_ptr. A failed load is reported with EXPECT because ASSERT returns without a value and
  // so works only in void functions.
  std::vector<GRPMESH::VERTEX> vertices(static_cast<size_t>(vertexCount));
  // Vertex i sits at (i, 0, 0) with its normal along +z, so vertex 2 is at x = 2. The append, bake
  // and bounding-box tests compute their expected numbers from this.
  for (int32_t i = 0; i < vertexCount; i++) vertices[static_cast<size_t>(i)] = {{float(i), 0, 0}, {0, 0, 1}, {0, 0}};
  GRPMESH* mesh = new GRPMESH;
  EXPECT_TRUE(mesh->LoadModel(vertexCount, vertices.data(), static_cast<int32_t>(indices.size()), indices.data()));
  return mesh;
}

// Flattens the linked list from front to back, so one comparison checks both the order and the
// number of entries. Elements are compared by address.
std::vector<GRPDRAWABLE*> Order(GRPDRAWLIST& list) {
  std::vector<GRPDRAWABLE*> order;
  for (ZLISTDATA<GRPDRAWABLE*>* node = list.GetFirst(); node; node = node->next) order.push_back(node->data);
  return order;
}

// Elements on one node with one mesh each, all alike until a test sets them apart.
struct ElementSet {
  // Declared before the elements so that it is destroyed after them, since members go in reverse
  // order and each element points at this node.
  GRPNODE node;
  // The unique_ptr keeps each element at a fixed address when the vector grows. Draw lists and
  // tests hold raw pointers to the elements.
  std::vector<std::unique_ptr<GRPELEMENT>> elements;
  // The returned pointer is borrowed: the set owns the element and deletes it when it goes out of
  // scope, so a draw list using it should not outlive the set.
  GRPELEMENT* Add() {
    elements.push_back(std::make_unique<GRPELEMENT>());
    GRPELEMENT* element = elements.back().get();
    element->SetNode(&node);
    element->SetMesh(MakeMesh(3, {0, 1, 2}));
    return element;
  }
};

TEST(ElementTest, StartsWithTheDocumentedDefaults) {
  // The factory hands over ownership, so the element is wrapped at once and freed even if an
  // assertion ends the test early.
  std::unique_ptr<GRPELEMENT> element(GRPFACTORY().CreateElement());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetSubjectType(), GRPKIND::ELEMENT);
  EXPECT_EQ(element->GetDrawOrder(), 100);
  EXPECT_EQ(element->GetRenderMode(), 4);
  EXPECT_EQ(element->GetBlendMode(), 2);
  EXPECT_FALSE(element->IsTransparent());
  EXPECT_FALSE(element->IsVisible());  // no node
  EXPECT_TRUE(element->GetShadowList());
  EXPECT_TRUE(element->GetShadowCaster());
  EXPECT_TRUE(element->IsLit());
  EXPECT_FALSE(element->IsInstance());
  EXPECT_EQ(element->GetMesh(), nullptr);
  EXPECT_EQ(element->GetProgram(), nullptr);
  // Entries 0 and 15 are the first and last on the diagonal of the 4x4 matrix, both 1 in an
  // identity.
  EXPECT_FLOAT_EQ(element->GetTextureMatrix()[0], 1.0f);
  EXPECT_FLOAT_EQ(element->GetTextureMatrix()[15], 1.0f);
  EXPECT_FLOAT_EQ(element->GetBoundingBox().minimum.x, -1.0f);
  EXPECT_FLOAT_EQ(element->GetBoundingBox().maximum.y, 1.0f);
}

// ---------------------------------------------------------------- draw-list order

TEST(ElementOrderTest, DynamicMeshesComeFirstWhateverTheInsertionOrder) {
  for (bool dynamicFirst : {true, false}) {
    ElementSet set;
    GRPELEMENT* dynamicElement = set.Add();
    GRPELEMENT* staticElement = set.Add();
    // Only one flag is changed, so the other mesh shows that a freshly loaded mesh counts as
    // static.
    dynamicElement->GetMesh()->SetStatic(false);
    GRPDRAWLIST list;
    // Sorting takes place in Add. With dynamicFirst true the static element has to go behind, with
    // false the dynamic one has to move ahead, and both runs must end in the same list.
    list.Add(dynamicFirst ? dynamicElement : staticElement);
    list.Add(dynamicFirst ? staticElement : dynamicElement);
    EXPECT_EQ(Order(list), (std::vector<GRPDRAWABLE*>{dynamicElement, staticElement})) << dynamicFirst;
  }
}

TEST(ElementOrderTest, LaterEqualElementsGoFirstAndLowerOrdersBeforeAll) {
  ElementSet set;
  GRPELEMENT* first = set.Add();
  GRPELEMENT* second = set.Add();
  GRPELEMENT* early = set.Add();
  // 99 is just below the default draw order of 100. Adding first and then second gives {second,
  // first}, as equals go in front; early then goes ahead of both.
  early->SetRenderOrder(99);
  GRPDRAWLIST list;
  list.Add(first);
  list.Add(second);
  list.Add(early);
  EXPECT_EQ(Order(list), (std::vector<GRPDRAWABLE*>{early, second, first}));
}

TEST(ElementOrderTest, ProgramsGroupByAddressAndMeshlessElementsLead) {
  ElementSet set;
  // Both programs live in one array so that their address order is fixed: programs[0] is lower
  // than programs[1]. Two separate locals would give no such guarantee, and the expected order
  // depends on it.
  GRPSHADERPROGRAM programs[2];
  GRPSHADERPROGRAM* low = &programs[0];
  GRPSHADERPROGRAM* high = &programs[1];
  GRPELEMENT* a = set.Add();
  GRPELEMENT* b = set.Add();
  GRPELEMENT* c = set.Add();
  GRPELEMENT* meshless = set.Add();
  meshless->SetMesh(nullptr);
  a->SetProgram(high);
  b->SetProgram(low);
  c->SetProgram(high);
  GRPDRAWLIST list;
  // The list grows step by step: {a}, then {b, a} because b has the lower program, then {b, c, a}
  // because c equals a and later equals go first. The element without a mesh ends up in front of
  // all three.
  for (GRPELEMENT* element : {a, b, c, meshless}) list.Add(element);
  EXPECT_EQ(Order(list), (std::vector<GRPDRAWABLE*>{meshless, b, c, a}));
}

TEST(ElementOrderTest, MaterialsWithoutGLNamesAreOrderedWithoutAContext) {
  // Textures never uploaded: ordering must not upload them (no context here)
  // and must still be a strict order, the larger address first.
  GRPNODE nodes[3];
  // As with the programs above, an array fixes the addresses: textures[1] is the larger, so the
  // element using it is expected first.
  GRPMATERIAL textured[2];
  GRPMATERIAL plain;
  GRPTEXTURE textures[2];
  textured[0].SetTexture(0, &textures[0]);
  textured[1].SetTexture(0, &textures[1]);
  nodes[0].SetMaterial(&textured[0]);
  nodes[1].SetMaterial(&textured[1]);
  nodes[2].SetMaterial(&plain);
  std::vector<std::unique_ptr<GRPELEMENT>> owned;
  std::vector<GRPELEMENT*> elements;
  for (GRPNODE& node : nodes) {
    owned.push_back(std::make_unique<GRPELEMENT>());
    owned.back()->SetNode(&node);
    owned.back()->SetMesh(MakeMesh(3, {0, 1, 2}));
    elements.push_back(owned.back().get());
  }
  GRPDRAWLIST list;
  list.Add(elements[2]);
  list.Add(elements[0]);
  list.Add(elements[1]);
  // Add has already done its comparisons by now, so a texture uploaded just to obtain a GL name
  // for sorting would show up here.
  EXPECT_FALSE(textures[0].IsUploaded());
  EXPECT_FALSE(textures[1].IsUploaded());
  // Textured materials before the untextured one, larger texture address first.
  EXPECT_EQ(Order(list), (std::vector<GRPDRAWABLE*>{elements[1], elements[0], elements[2]}));
}

// ---------------------------------------------------------------- visibility, blending, messages

TEST(ElementTest, VisibleOnlyAboveHalfWhileItsNodeShowsFromHalf) {
  GRPNODE node;
  node.SetVisibility(0.5);
  GRPELEMENT element;
  element.SetNode(&node);
  // The value 0.5 tells the two limits apart: it is enough for the node, but the element has to be
  // strictly above it.
  element.SetVisibility(0.5f);
  EXPECT_FALSE(element.IsVisible());
  element.SetVisibility(0.51f);
  EXPECT_TRUE(element.IsVisible());
  // The element stays at 0.51, so only the node can be what hides it now.
  node.SetVisibility(0.49);
  EXPECT_FALSE(element.IsVisible());
}

TEST(ElementTest, BlendModeOneClearsBlendingAndTranslucentMaterialsAreTransparent) {
  GRPELEMENT element;
  element.SetBlending(true);
  element.SetBlendMode(2);
  EXPECT_TRUE(element.IsTransparent());
  // Mode 1 also resets the flag that SetBlending(true) set above, so the order of these two calls
  // matters to a caller.
  element.SetBlendMode(1);
  EXPECT_FALSE(element.GetBlending());
  EXPECT_FALSE(element.IsTransparent());

  GRPNODE node;
  GRPMATERIAL material;
  // Blending is still off from the step before, so the transparency found below can come only from
  // the half-opaque material, which the element reaches through its node.
  material.GetAttributes().SetOpacity(0.5f);
  node.SetMaterial(&material);
  element.SetNode(&node);
  EXPECT_TRUE(element.IsTransparent());
}

// Counts only draw-order messages, so anything else the observed element sends leaves the number
// alone.
struct MessageCounter : GRPOBSERVER {
  int drawOrderChanges = 0;
  bool Notify(int message, GRPSUBJECT*) override {
    if (message == GRPMESSAGE::DRAW_ORDER_CHANGED) drawOrderChanges++;
    return true;
  }
};

TEST(ElementTest, RenderOrderAlwaysAnnouncesAndProgramOnlyOnAChange) {
  GRPELEMENT element;
  MessageCounter counter;
  counter.Subscribe(&element);
  // 100 is already the default, so even the first call changes nothing, yet each of the two calls
  // must send a message.
  element.SetRenderOrder(100);
  element.SetRenderOrder(100);
  EXPECT_EQ(counter.drawOrderChanges, 2);
  GRPSHADERPROGRAM program;
  // Going from no program to this one sends the third message. Setting the same program again
  // sends none, so the count stops at 3.
  element.SetProgram(&program);
  element.SetProgram(&program);
  EXPECT_EQ(counter.drawOrderChanges, 3);
}

TEST(ElementTest, SetNodeLeavesTheOldNodeAndDoesNotFollowTheNewOne) {
  GRPNODE first, second;
  GRPELEMENT element;
  // Makes the element a child of the first node. Setting that same node afterwards must not detach
  // it, hence the count of 1.
  element.AttachTo(&first);
  element.SetNode(&first);
  EXPECT_EQ(first.GetAttachmentCount(), 1);
  // Cleared first, so that a modified flag found at the end can have been set only by SetNode.
  second.SetModified(false);
  // Changing to another node ends the old attachment but makes no new one: the element uses the
  // second node without becoming its child, and so has no parent.
  element.SetNode(&second);
  EXPECT_EQ(first.GetAttachmentCount(), 0);
  EXPECT_EQ(second.GetAttachmentCount(), 0);
  EXPECT_EQ(element.GetParent(), nullptr);
  EXPECT_TRUE(second.IsModified());
}

// ---------------------------------------------------------------- meshes

TEST(ElementMeshTest, AppendMeshRaisesTheAppendedIndices) {
  GRPELEMENT element;
  element.SetMesh(MakeMesh(4, {0, 1, 2, 2, 1, 3}));
  // The source mesh stays with the test. AppendMesh copies its vertices and indices, so the
  // unique_ptr may still free it.
  std::unique_ptr<GRPMESH> other(MakeMesh(3, {0, 1, 2}));
  // Pretends the mesh was uploaded. Appending has to clear the flag, or buffers with the old 4
  // vertices would still count as current.
  element.GetMesh()->SetOnGPU(true);
  ASSERT_TRUE(element.AppendMesh(other.get()));
  GRPMESH* mesh = element.GetMesh();
  // 4 + 3 vertices and 6 + 3 indices. The appended 0, 1, 2 are raised by the 4 vertices already
  // there and become 4, 5, 6; unraised, they would draw the first mesh's vertices again.
  ASSERT_EQ(mesh->GetVertexCount(), 7);
  ASSERT_EQ(mesh->GetIndexCount(), 9);
  EXPECT_EQ(std::vector<uint32_t>(mesh->GetIndices(), mesh->GetIndices() + 9),
            (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
  EXPECT_FLOAT_EQ(mesh->GetVertices()[6].position[0], 2.0f);  // the appended third vertex
  EXPECT_FALSE(mesh->IsOnGPU());
  EXPECT_FALSE(element.AppendMesh(nullptr));
}

TEST(ElementMeshTest, CopySharedMeshGivesSharersAPrivateCopyAndRefusesOwners) {
  GRPELEMENT owner;
  owner.SetMesh(MakeMesh(3, {0, 1, 2}));
  GRPMESH* ownMesh = owner.GetMesh();
  // An owner has nothing to separate from, so the call returns false and leaves the mesh pointer
  // as it was.
  EXPECT_FALSE(owner.CopySharedMesh());
  EXPECT_EQ(owner.GetMesh(), ownMesh);
  EXPECT_FALSE(owner.IsInstance());

  GRPELEMENT sharer;
  // Borrows the mesh, which still belongs to owner. The copy made next must be a different object
  // that the sharer owns, so it no longer counts as an instance.
  sharer.SetSharedMesh(ownMesh);
  ASSERT_TRUE(sharer.CopySharedMesh());
  EXPECT_NE(sharer.GetMesh(), ownMesh);
  EXPECT_FALSE(sharer.IsInstance());
  EXPECT_EQ(sharer.GetMesh()->GetVertexCount(), 3);
  EXPECT_EQ(sharer.GetMesh()->GetIndices()[2], 2u);
  EXPECT_EQ(sharer.GetFaceCount(), 0);  // faces are not copied
}

TEST(ElementMeshTest, FaceCountCountsRecordsAndTheBoxFollowsTheVertices) {
  GRPELEMENT element;
  GRPMESH* mesh = MakeMesh(4, {0, 1, 2, 2, 1, 3});
  element.SetMesh(mesh);
  EXPECT_EQ(element.GetFaceCount(), 0);  // two faces' worth of indices, no records
  mesh->GetFaces().Add(new GRPFACE);
  EXPECT_EQ(element.GetFaceCount(), 1);
  // This writes straight into the vertex array, behind the element's back, so the box must be
  // recomputed before it is read. Vertices lie at x = 0 to 3, giving a width of 3.
  mesh->GetVertices()[1].position[1] = -2.0f;
  element.ComputeBoundingBox();
  EXPECT_FLOAT_EQ(element.GetBoundingBox().minimum.y, -2.0f);
  EXPECT_FLOAT_EQ(element.GetBoundingBox().maximum.x, 3.0f);
  EXPECT_FLOAT_EQ(element.GetBoundingBox().width, 3.0f);
}

// ---------------------------------------------------------------- a dying element

TEST(ElementLifetimeTest, SharersKeepACopyAndPassesDropTheDyingElement) {
  GRPNODE node;
  GRPPASS pass;
  // On the heap, so that it can be destroyed in mid-test while the sharer and the pass live on.
  auto owner = std::make_unique<GRPELEMENT>();
  owner->SetNode(&node);
  owner->SetMesh(MakeMesh(3, {0, 1, 2}));
  GRPELEMENT sharer;
  sharer.SetNode(&node);
  sharer.ShareMeshOf(owner.get());
  EXPECT_TRUE(sharer.IsInstance());
  EXPECT_EQ(sharer.GetMesh(), owner->GetMesh());
  // The pass observes the owner, which is how it can learn of the destruction and drop its raw
  // pointer from the draw list.
  pass.Subscribe(owner.get());
  pass.AddDrawable(owner.get());
  pass.AddDrawable(&sharer);

  // During this call the sharer has to receive its own copy of the mesh and the pass has to remove
  // the owner. Afterwards neither may hold a pointer into the freed element.
  owner.reset();

  // Under AddressSanitizer any read of the dead mesh or element fails here.
  EXPECT_FALSE(sharer.IsInstance());
  ASSERT_NE(sharer.GetMesh(), nullptr);
  EXPECT_EQ(sharer.GetMesh()->GetVertexCount(), 3);
  EXPECT_EQ(Order(*pass.GetDrawList()), (std::vector<GRPDRAWABLE*>{&sharer}));
}

}  // namespace

// ---------------------------------------------------------------- program choice

namespace {

// Saves the global lighting settings when built and puts them back when destroyed, which also
// happens when an ASSERT leaves the test early. The shader library is rebuilt on entry and
// released on exit, so no programs pass from one test to another.
struct ConfigScope {
  bool lighting = GRPCONFIG::Lighting;
  int detail = GRPCONFIG::LightningDetail;
  ConfigScope() {
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
  }
  ~ConfigScope() {
    GRPCONFIG::Lighting = lighting;
    GRPCONFIG::LightningDetail = detail;
    GRPSHADERLIBRARY::Release();
  }
};

TEST(ElementProgramTest, ChoosesByLightingDetailLayersAndDeformers) {
  // Declared first so that it is destroyed last, after the materials and textures below.
  ConfigScope scope;
  GRPTEXTURE diffuse, reflection;
  GRPMATERIAL plain, textured, reflective, reflectiveOnly;
  textured.SetTexture(0, &diffuse);
  reflective.SetTexture(0, &diffuse);
  // Slot 0 holds the diffuse texture and slot 6 the reflection. Filling slot 6 is what leads to
  // the Reflective programs, with or without a texture in slot 0.
  reflective.SetTexture(6, &reflection);
  reflectiveOnly.SetTexture(6, &reflection);
  enum DEFORM { NONE, MORPH, SKIN };
  // The rows show the precedence. A skin wins over reflection and over any detail. A morph
  // deformer counts only with lighting on and detail above 0. A reflection ignores the detail, so
  // 6 still gives ReflectiveDiffuse. Otherwise unlit or detail 0 gives the simple program, and a
  // lit detail of 6 or -1 gives none. A null material is treated as untextured.
  const struct {
    bool lighting;
    int detail;
    GRPMATERIAL* material;
    DEFORM deform;
    const char* expected;  // null: no program
  } cases[] = {
      {false, 2, nullptr, NONE, "Diffuse"},
      {true, 0, nullptr, NONE, "Diffuse"},
      {true, 5, &plain, NONE, "DOTDiff"},
      {true, 6, nullptr, NONE, nullptr},
      {true, -1, nullptr, NONE, nullptr},
      {true, 0, &textured, NONE, "Texture"},
      {true, 2, &textured, NONE, "DOT3"},
      {true, 3, &textured, NONE, "DOT3PerFragment"},
      {true, 6, &textured, NONE, nullptr},
      {false, 6, &textured, NONE, "Texture"},
      {true, 2, &reflective, NONE, "ReflectiveTexture"},
      {false, 2, &reflective, MORPH, "ReflectiveTexture"},
      {true, 6, &reflectiveOnly, NONE, "ReflectiveDiffuse"},
      {true, 1, nullptr, MORPH, "Morph"},
      {true, 4, &textured, MORPH, "MorphDot3"},
      {true, 0, nullptr, MORPH, "Diffuse"},
      {false, 4, nullptr, MORPH, "Diffuse"},
      {true, 2, &reflective, SKIN, "Skinning"},
      {true, 6, nullptr, SKIN, "Skinning"},
  };
  for (const auto& c : cases) {
    GRPCONFIG::Lighting = c.lighting;
    GRPCONFIG::LightningDetail = c.detail;
    GRPNODE node;
    node.SetMaterial(c.material);
    GRPELEMENT element;
    element.SetNode(&node);
    if (c.deform == MORPH) element.SetMorphDeformer(new GRPDEFORMER);
    if (c.deform == SKIN) element.SetSkin(new GRPSKIN);
    GRPSHADERPROGRAM* expected = c.expected ? GRPSHADERLIBRARY::Find(c.expected) : nullptr;
    if (c.expected) {
      // Without this check a name missing from the library would make the expected pointer null,
      // and a wrong null choice would then pass.
      ASSERT_NE(expected, nullptr) << c.expected;
    }
    EXPECT_EQ(element.ChooseShaderProgram(), expected)
        << c.lighting << " " << c.detail << " " << c.deform << " " << (c.expected ? c.expected : "none");
  }
  GRPELEMENT nodeless;
  EXPECT_EQ(nodeless.ChooseShaderProgram(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------- merging and baking

namespace {

TEST(ElementBakeTest, PositionOnlyMovesTheVerticesAndZeroesThePosition) {
  GRPNODE node;
  node.SetPosition(1, 2, 3);
  node.SetScale(5.0f);  // untouched by a position-only bake
  GRPELEMENT element;
  element.SetNode(&node);
  element.SetMesh(MakeMesh(2, {0, 1, 1}));
  element.GetMesh()->SetOnGPU(true);
  // Vertex 1 goes from (1, 0, 0) to (2, 2, 3). The node's position becomes zero in the same call,
  // otherwise the offset would be applied twice when drawing.
  ASSERT_TRUE(element.BakeTransform(true));
  const float* p = element.GetMesh()->GetVertices()[1].position;
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  EXPECT_FLOAT_EQ(p[1], 2.0f);
  EXPECT_FLOAT_EQ(p[2], 3.0f);
  EXPECT_FLOAT_EQ(node.GetPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(node.GetScale().x, 5.0f);
  EXPECT_FALSE(element.GetMesh()->IsOnGPU());
  GRPELEMENT nodeless;
  nodeless.SetMesh(MakeMesh(1, {0}));
  EXPECT_FALSE(nodeless.BakeTransform(true));
}

TEST(ElementBakeTest, FullBakeAppliesThePlacementAndScalesTheTextMetrics) {
  GRPNODE node;
  node.SetPosition(10, 0, 0);
  node.SetRotation(0, 0, 90);
  node.SetScale(2.0f);
  GRPELEMENT element;
  element.SetNode(&node);
  GRPMESH* mesh = MakeMesh(2, {0, 1, 1});  // vertex 1 at (1, 0, 0), normal +z
  // The normal is turned to +x because a rotation about z would leave +z unchanged and prove
  // nothing. It must come out as +y with length 1, free of the scale of 2.
  mesh->GetVertices()[1].normal[0] = 1.0f;
  mesh->GetVertices()[1].normal[2] = 0.0f;
  element.SetMesh(mesh);
  element.GetBoundingBox().ascent = 3.0f;
  element.GetBoundingBox().kerning = 0.5f;
  ASSERT_TRUE(element.BakeTransform(false));
  const GRPMESH::VERTEX& v = mesh->GetVertices()[1];
  EXPECT_NEAR(v.position[0], 10.0f, 1e-5f);  // (1, 0, 0) scaled by 2, turned to +y, moved by 10 in x
  EXPECT_NEAR(v.position[1], 2.0f, 1e-5f);
  EXPECT_NEAR(v.normal[0], 0.0f, 1e-5f);
  EXPECT_NEAR(v.normal[1], 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(node.GetScale().y, 1.0f);
  EXPECT_FLOAT_EQ(node.GetRotation().z, 0.0f);
  EXPECT_FLOAT_EQ(node.GetPosition().x, 0.0f);
  // The scale is back at 1, but the flag still reports that it was changed.
  EXPECT_TRUE(node.IsScaleChanged());
  EXPECT_FALSE(node.HasGeometricOffset());
  // The text metrics are lengths, so they grow with the scale: 3 x 2 = 6 and 0.5 x 2 = 1.
  EXPECT_FLOAT_EQ(element.GetBoundingBox().ascent, 6.0f);
  EXPECT_FLOAT_EQ(element.GetBoundingBox().kerning, 1.0f);
  EXPECT_NEAR(element.GetBoundingBox().maximum.x, 10.0f, 1e-5f);
}

TEST(ElementMergeTest, ASharingElementIsBakedWhileOwnersMergeAsTheyAre) {
  GRPNODE ownerNode, sharerNode;
  sharerNode.SetPosition(0, 5, 0);
  GRPELEMENT owner;
  owner.SetNode(&ownerNode);
  owner.SetMesh(MakeMesh(3, {0, 1, 2}));
  GRPELEMENT sharer;
  sharer.SetNode(&sharerNode);
  sharer.ShareMeshOf(&owner);
  GRPELEMENT target;
  target.SetNode(&ownerNode);
  // One vertex used three times, so that any merged index has to be raised by exactly 1.
  target.SetMesh(MakeMesh(1, {0, 0, 0}));

  // 1 + 3 vertices and 3 + 3 indices; the last index 2 becomes 3. The bake works on a separate
  // copy of the shared mesh, yet it does zero the sharer's node position, so a second merge would
  // no longer include the 5 in y.
  ASSERT_TRUE(target.Merge(&sharer));
  GRPMESH* merged = target.GetMesh();
  ASSERT_EQ(merged->GetVertexCount(), 4);
  ASSERT_EQ(merged->GetIndexCount(), 6);
  EXPECT_EQ(merged->GetIndices()[5], 3u);
  EXPECT_FLOAT_EQ(merged->GetVertices()[3].position[1], 5.0f);  // in the sharer's placement
  EXPECT_FLOAT_EQ(sharerNode.GetPosition().y, 0.0f);
  // The owner's mesh and the sharer are as they were.
  EXPECT_FLOAT_EQ(owner.GetMesh()->GetVertices()[2].position[1], 0.0f);
  EXPECT_TRUE(sharer.IsInstance());
  EXPECT_EQ(sharer.GetMesh(), owner.GetMesh());

  ASSERT_TRUE(target.Merge(&owner));  // owned: local coordinates
  EXPECT_EQ(target.GetMesh()->GetVertexCount(), 7);
  // An element without a mesh is refused, and the target keeps its 7 vertices.
  GRPELEMENT empty;
  EXPECT_FALSE(target.Merge(&empty));
  EXPECT_EQ(target.GetMesh()->GetVertexCount(), 7);
}

}  // namespace
