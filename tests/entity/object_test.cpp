// QUORL::OBJECT without a GL context: the frame (recording entities stand in
// for drawing), clones, look-ups, hit tests, bounds, the builders and the
// object list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "FONT.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXT.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::ANIMATION;
using QUORL::BOUNDINGBOX;
using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SHADER;
using QUORL::SKELETON;

namespace {

// Records its updates and draws into a shared journal; draws without GL.
class RECORDINGENTITY : public ENTITY {
 public:
  RECORDINGENTITY(std::string entityName, std::vector<std::string>& journal) : journal(journal) {
    name = std::move(entityName);
    SetShader(nullptr);
  }
  // Counts first, then runs the base update, so the entity's state is worked out as for a plain
  // entity.
  void Update() override {
    updates++;
    ENTITY::Update();
  }
  // Leaves out the base Draw, so no GL context is needed and the journal holds the names in the
  // order they were drawn.
  void Draw() override { journal.push_back(name); }

  int updates = 0;
  // Refers to the fixture's journal, shared by the entities so that their draw order can be
  // compared. TearDown deletes the entities before the journal dies with the fixture.
  std::vector<std::string>& journal;
};

// Builds a cube centred on the origin, filling in the derived sizes by hand: Box(3) spans -3 to 3,
// with width 6 and half width 3.
BOUNDINGBOX Box(float half) {
  BOUNDINGBOX box;
  box.minX = box.minY = box.minZ = -half;
  box.maxX = box.maxY = box.maxZ = half;
  box.width = box.height = box.depth = 2 * half;
  box.halfWidth = box.halfHeight = box.halfDepth = half;
  return box;
}

class EntityObject : public ::testing::Test {
 protected:
  // Takes things down from users to used: objects, then the entities and nodes in their
  // registries, then meshes, materials and shaders. The default shader and the frame time are
  // static too, so they are put back for the next test.
  void TearDown() override {
    for (OBJECT* object : objects) delete object;
    OBJECT::ClearAll();
    ENTITY::DeleteAll();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();
    MATERIAL::LIBRARY::Destroy();
    SHADER::ClearAll();
    ENTITY::DefaultShader = SHADER();
    QUORL::SCENE::FrameDelta = 0;
  }

  // Hands the object over to the fixture, which deletes it in TearDown. A test that deletes a kept
  // object itself must take it out of the list, or it would be deleted twice.
  OBJECT* Keep(OBJECT* object) {
    objects.push_back(object);
    return object;
  }

  RECORDINGENTITY* Recording(OBJECT* object, const std::string& entityName, MATERIAL* material) {
    auto* entity = new RECORDINGENTITY(entityName, journal);
    // The registry takes the entity over here, so ENTITY::DeleteAll frees it; the object's own
    // list doesn't own it.
    ENTITY::Register(entity);
    entity->SetMaterial(material);
    object->AddEntity(entity);
    return entity;
  }

  // A node of the registry with a name and a parent, listed in the object.
  static NODE* Node(OBJECT* object, const std::string& nodeName, NODE* parent) {
    NODE* node = NODE::Create();
    node->SetName(nodeName);
    node->SetParent(parent);
    return object->AddNode(node);
  }

  // Source: root > hips > spine, and "loose" without a parent; entities on
  // spine ("torso"), under the root ("shadow") and on a parentless node
  // ("orphan").
  void MakeFigure() {
    source = Keep(OBJECT::Create());
    // These fields tell what a clone takes over: it gets the name and the hit box, but starts
    // visible and with an empty secondName.
    source->name = "models/figure.quorl";
    source->secondName = "source path";
    source->visible = false;
    source->hitBox = Box(3);
    hips = Node(source, "hips", source->GetRootNode());
    spine = Node(source, "spine", hips);
    Node(source, "loose", nullptr);

    onSpine = ENTITY::Create();
    onSpine->name = "torso";
    onSpine->CreateNode();
    onSpine->GetNode()->SetParent(spine);
    source->AddEntity(onSpine);
    // Has no node of its own yet, so AddEntity supplies one under the root. The torso and the
    // orphan bring theirs, and AddEntity leaves those parents alone.
    underRoot = source->AddEntity(ENTITY::Create());
    underRoot->name = "shadow";
    orphan = ENTITY::Create();
    orphan->name = "orphan";
    orphan->CreateNode();
    source->AddEntity(orphan);
  }

  std::vector<OBJECT*> objects;
  std::vector<std::string> journal;
  OBJECT* source = nullptr;
  NODE *hips = nullptr, *spine = nullptr;
  ENTITY *onSpine = nullptr, *underRoot = nullptr, *orphan = nullptr;
};

TEST_F(EntityObject, HiddenOrCulledObjectsUpdateButDoNotDraw) {
  struct CASE {
    bool visible, culled;
    size_t draws;
  };
  // Drawing needs visible set and culled clear, which holds in the first row alone; the update
  // count must be 1 in each row.
  for (const CASE& c : {CASE{true, false, 1}, CASE{false, false, 0}, CASE{true, true, 0}, CASE{false, true, 0}}) {
    journal.clear();
    OBJECT* object = Keep(new OBJECT);
    RECORDINGENTITY* entity = Recording(object, "e", nullptr);
    object->visible = c.visible;
    object->culled = c.culled;
    object->Update();
    object->Draw();
    EXPECT_EQ(entity->updates, 1) << c.visible << c.culled;
    EXPECT_EQ(journal.size(), c.draws) << c.visible << c.culled;
  }
}

TEST_F(EntityObject, BlendedEntitiesDrawAfterTheOthers) {
  MATERIAL blended, opaque;
  blended.blending = true;
  OBJECT* object = Keep(new OBJECT);
  Recording(object, "glass", &blended);
  Recording(object, "wall", &opaque);
  Recording(object, "bare", nullptr);
  Recording(object, "smoke", &blended);

  object->Update();
  EXPECT_TRUE(object->HasBlended());
  object->Draw();
  // Two passes over the same list: entities without blending in list order, then the blended ones
  // in list order. An entity without a material counts as not blended.
  EXPECT_EQ(journal, (std::vector<std::string>{"wall", "bare", "glass", "smoke"}));

  blended.blending = false;
  object->Update();  // the flag follows the materials at every update
  EXPECT_FALSE(object->HasBlended());
}

TEST_F(EntityObject, UpdateCarriesTheRootToTheEntities) {
  OBJECT* object = Keep(new OBJECT);
  NODE* arm = Node(object, "arm", object->GetRootNode());
  RECORDINGENTITY* entity = Recording(object, "hand", nullptr);
  entity->GetNode()->SetParent(arm);
  object->GetRootNode()->SetPosition(1, 0, 0);
  arm->SetPosition(0, 2, 0);
  object->Update();
  // The translations add up along root, arm and hand: 1 in x from the root and 2 in y from the
  // arm. The single Update call has to refresh the chain from the root down to the entity.
  const GRPMATRIX model = entity->GetModelMatrix();
  EXPECT_FLOAT_EQ(model[12], 1.0f);
  EXPECT_FLOAT_EQ(model[13], 2.0f);
}

TEST_F(EntityObject, CloneNamesAndParentsFollowTheSource) {
  MakeFigure();
  LogCapture log;
  OBJECT* copy = Keep(source->clone());
  const std::vector<std::string> probe = log.TextsFrom("MEASURE::Output");
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_NE(probe[0].find("QUORL::OBJECT::clone cloning us "), std::string::npos) << probe[0];
  EXPECT_EQ(copy->name, source->name);
  EXPECT_EQ(copy->secondName, "");
  EXPECT_TRUE(copy->visible);
  EXPECT_EQ(copy->hitBox.maxX, 3.0f);
  EXPECT_EQ(OBJECT::GetListCount(), 1);  // a clone is not listed

  ASSERT_EQ(copy->GetNodes().size(), 3u);
  NODE* copyHips = copy->FindNode("hips");
  NODE* copySpine = copy->FindNode("spine");
  ASSERT_NE(copyHips, nullptr);
  ASSERT_NE(copySpine, nullptr);
  EXPECT_NE(copyHips, hips);
  EXPECT_EQ(copyHips->GetParent(), copy->GetRootNode());
  EXPECT_EQ(copySpine->GetParent(), copyHips);
  // A listed node without a parent stays without one in the clone, unlike the orphan's entity node
  // below, which is put under the root.
  EXPECT_EQ(copy->FindNode("loose")->GetParent(), nullptr);

  ASSERT_EQ(copy->GetEntities().size(), 3u);
  ENTITY* copyTorso = copy->FindEntity("torso");
  ASSERT_NE(copyTorso, nullptr);
  EXPECT_NE(copyTorso, onSpine);
  EXPECT_NE(copyTorso->GetNode(), onSpine->GetNode());
  EXPECT_EQ(copyTorso->GetNode()->GetParent(), copySpine);
  EXPECT_EQ(copy->FindEntity("shadow")->GetNode()->GetParent(), copy->GetRootNode());
  // An entity node without a parent goes under the clone's root.
  EXPECT_EQ(copy->FindEntity("orphan")->GetNode()->GetParent(), copy->GetRootNode());
  EXPECT_EQ(orphan->GetNode()->GetParent(), nullptr);
}

TEST_F(EntityObject, CloneMovingTheCloneLeavesTheSource) {
  MakeFigure();
  OBJECT* copy = Keep(source->clone());
  copy->GetRootNode()->SetPosition(5, 0, 0);
  copy->FindNode("spine")->SetPosition(0, 1, 0);
  source->Update();
  copy->Update();
  // The x of 5 comes from the clone's root and the y of 1 from its spine. A node shared with the
  // source would show up as a non-zero value in the source's torso.
  EXPECT_FLOAT_EQ(copy->FindEntity("torso")->GetModelMatrix()[12], 5.0f);
  EXPECT_FLOAT_EQ(copy->FindEntity("torso")->GetModelMatrix()[13], 1.0f);
  EXPECT_FLOAT_EQ(onSpine->GetModelMatrix()[12], 0.0f);
  EXPECT_FLOAT_EQ(onSpine->GetModelMatrix()[13], 0.0f);
}

struct RECORDINGOBSERVER : ANIMATION::OBSERVER {
  bool OnFinished(OBJECT* object, ANIMATION*) override {
    finished.push_back(object);
    return true;
  }
  std::vector<OBJECT*> finished;
};

TEST_F(EntityObject, CloneSharesTheAnimationSetAndObservers) {
  MakeFigure();
  ANIMATION set;
  set.CreateClip(0);
  set.CreateClip(7);
  RECORDINGOBSERVER observer;
  source->GetPlayer().SetAnimation(&set);
  source->GetPlayer().AddObserver(&observer);
  source->GetPlayer().SetCurrentClip(7);
  source->GetPlayer().Play(7);

  OBJECT* copy = Keep(source->clone());
  EXPECT_EQ(copy->GetPlayer().GetAnimation(), &set);
  EXPECT_EQ(copy->GetPlayer().GetObservers(), source->GetPlayer().GetObservers());
  // The play state is copied into the clone's own player, while the active mark sits on the clip
  // and is thus seen through both.
  EXPECT_EQ(copy->GetPlayer().GetState(7), ANIMATION::STATE_PLAYING);
  EXPECT_TRUE(set.GetClip(7)->active);
  EXPECT_FALSE(set.GetClip(0)->active);
  // Marking a clip current through either marks it in the shared set.
  set.SetActiveClip(0);
  EXPECT_TRUE(copy->GetPlayer().GetAnimation()->GetClip(0)->active);
  // Both objects detach the set before it dies.
  delete copy;
  objects.erase(std::find(objects.begin(), objects.end(), copy));
  source->GetPlayer().SetAnimation(nullptr);
}

TEST_F(EntityObject, CloneNodeChannelMovesTheCloneNode) {
  MakeFigure();
  ANIMATION set;
  ANIMATION::CLIP* clip = set.CreateClip(1);
  clip->end = 1000 * ANIMATION::TicksPerMillisecond;
  ANIMATION::CURVE* curve = clip->AddCurve();
  curve->AddKey(0, 0, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  // The value rises from 0 to 10 over 1000 ms, so each frame of 100 ms adds 1 and the three frames
  // end at 1, 2 and 3.
  curve->AddKey(clip->end, 10, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->UpdateRange();
  ANIMATION::CHANNEL* channel = clip->AddChannel();
  channel->targetKind = "node";
  channel->targetName = "spine";
  channel->property = ANIMATION::PROPERTY_TRANSLATION;
  channel->curves[1] = curve;  // y
  set.Bind(source);
  // Binding turns the name into a position in the object's node list: hips is 0, spine is 1. The
  // clone lists its nodes in the same order, so the index found for the source fits the clone too.
  EXPECT_EQ(channel->boundIndex, 1);
  source->GetPlayer().SetAnimation(&set);

  OBJECT* copy = Keep(source->clone());
  copy->GetPlayer().Play(1);
  QUORL::SCENE::FrameDelta = 100;
  std::vector<float> heights;
  for (int frame = 0; frame < 3; frame++) {
    copy->Update();
    heights.push_back(copy->FindEntity("torso")->GetModelMatrix()[13]);
  }
  EXPECT_FLOAT_EQ(heights[0], 1.0f);
  EXPECT_FLOAT_EQ(heights[2], 3.0f);
  source->Update();  // the source's own state never started
  EXPECT_FLOAT_EQ(onSpine->GetModelMatrix()[13], 0.0f);
  // The set is local to this test and TearDown deletes the objects later, so both players let go
  // of it here.
  copy->GetPlayer().SetAnimation(nullptr);
  source->GetPlayer().SetAnimation(nullptr);
}

TEST_F(EntityObject, CloneSkinnedCloneBindsToItsOwnNodes) {
  MakeFigure();
  SKELETON* skeleton = new SKELETON;
  SKELETON::BONE* bone = skeleton->AddBone();
  bone->name = "spine";
  bone->offsetMatrix.LoadIdentity();
  SKELETON::BONE* stray = skeleton->AddBone();
  stray->name = "tail";  // no such node: drives from node 0
  stray->offsetMatrix.LoadIdentity();
  skeleton->entityName = "torso";
  onSpine->SetSkeleton(skeleton);
  skeleton->Attach(source);
  EXPECT_EQ(skeleton->entity, onSpine);
  EXPECT_EQ(bone->nodeIndex, 1);
  EXPECT_EQ(bone->node, spine);
  EXPECT_EQ(stray->nodeIndex, 0);
  // The missing name leaves the bone with index 0 but no node pointer, so code that uses the
  // pointer has to allow for null.
  EXPECT_EQ(stray->node, nullptr);

  OBJECT* copy = source->clone();
  ENTITY* copyTorso = copy->FindEntity("torso");
  SKELETON* copySkeleton = copyTorso->GetSkeleton();
  ASSERT_NE(copySkeleton, nullptr);
  EXPECT_NE(copySkeleton, skeleton);
  EXPECT_EQ(copySkeleton->object, copy);
  EXPECT_EQ(copySkeleton->entity, copyTorso);
  EXPECT_EQ(copySkeleton->GetBones()[0]->node, copy->FindNode("spine"));

  copy->FindNode("spine")->SetPosition(0, 4, 0);
  copy->Update();
  source->Update();
  // The palette is computed from the nodes' current matrices, so both objects are updated first.
  // With an identity offset, the entry carries the node's own move: 4 for the clone, 0 for the
  // source.
  copySkeleton->ComputeMatrices();
  skeleton->ComputeMatrices();
  EXPECT_FLOAT_EQ(copySkeleton->GetPaletteEntry(0)[13], 4.0f);
  EXPECT_FLOAT_EQ(skeleton->GetPaletteEntry(0)[13], 0.0f);

  // Both die together, the clone's skeleton with its entity.
  objects.clear();
  delete source;
  delete copy;
  ENTITY::DeleteAll();
  // The source's skeleton was made by the test and stays the test's to delete; by now the entity
  // that used it is gone.
  delete skeleton;
}

TEST_F(EntityObject, LookUpsByName) {
  LogCapture log;
  OBJECT* object = Keep(new OBJECT);
  object->name = "figure";
  Node(object, "first", nullptr);
  Node(object, "second", nullptr);
  Node(object, "second", nullptr);
  EXPECT_EQ(object->FindNodeIndex("first"), 0);
  EXPECT_EQ(object->FindNodeIndex("second"), 1);
  EXPECT_EQ(log.CountAtLevel(QUORL::DEBUG::LEVEL_WARNING), 0);
  // A miss returns 0, the same as a hit on the first node, so the warning is what tells them
  // apart. FindNode returns null instead, and with equal names both take the first.
  EXPECT_EQ(object->FindNodeIndex("missing"), 0);
  EXPECT_EQ(log.CountAtLevel(QUORL::DEBUG::LEVEL_WARNING), 1);
  EXPECT_EQ(object->FindNode("missing"), nullptr);
  EXPECT_EQ(object->FindNode("second"), object->GetNodes()[1]);
  EXPECT_EQ(object->FindEntity("missing"), nullptr);
}

TEST_F(EntityObject, SegmentsAgainstTheBounds) {
  OBJECT object;
  object.bounds = Box(1);
  struct CASE {
    GRPVECTOR a, b;
    bool hits;
  };
  const CASE cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, true},   // straight through
      {{-5, 2, 0}, {5, 2, 0}, false},  // above, parallel
      {{-5, 1, 0}, {5, 1, 0}, true},   // in the top face's plane: on the face counts
      {{-5, 1.001f, 0}, {5, 1.001f, 0}, false},
      {{-5, 0, 0}, {-2, 0, 0}, false},              // stops short
      {{0.5f, 0.5f, 0.5f}, {0.2f, 0.1f, 0}, true},  // wholly inside
      {{-3, -3, 0}, {3, 3, 0}, true},               // diagonal through
      {{-3, 0, 0}, {0, 3, 0}, false},               // passes the corner outside
  };
  // The box spans -1 to 1. In the last row the line is y = x + 3, so where it reaches x = -1 it is
  // already at y = 2, above the corner.
  for (const CASE& c : cases)
    EXPECT_EQ(object.IntersectsSegment(c.a, c.b), c.hits) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;

  // Into the root's space: moved up by 10, the first segment misses.
  object.GetRootNode()->SetPosition(0, 10, 0);
  // The hit test reads the root's local matrix, so the new position has no effect until this
  // rebuild; no object Update is needed.
  object.GetRootNode()->UpdateLocalMatrix();
  EXPECT_FALSE(object.IntersectsSegment({-5, 0, 0}, {5, 0, 0}));
  EXPECT_TRUE(object.IntersectsSegment({-5, 10, 0}, {5, 10, 0}));
}

TEST_F(EntityObject, PointsInsideAreStrictlyInside) {
  OBJECT object;
  object.bounds = Box(1);
  EXPECT_TRUE(object.ContainsPoint({0.5f, 0, 0}));
  EXPECT_FALSE(object.ContainsPoint({1, 0, 0}));  // on the face
  EXPECT_TRUE(object.HitBoxContainsPoint({0.9f, -0.9f, 0.9f, 1}));
  EXPECT_FALSE(object.HitBoxContainsPoint({-1, 0, 0, 1}));

  object.GetRootNode()->SetScale(2, 2, 2);
  object.GetRootNode()->UpdateLocalMatrix();
  // The point is taken into the root's space before testing: 1.5 divided by the scale 2 is 0.75,
  // inside the box of half size 1.
  EXPECT_TRUE(object.ContainsPoint({1.5f, 0, 0}));
  // A root scaled to nothing has no inverse: nothing is inside it.
  object.GetRootNode()->SetScale(0, 0, 0);
  object.GetRootNode()->UpdateLocalMatrix();
  EXPECT_FALSE(object.ContainsPoint({0, 0, 0}));
  EXPECT_FALSE(object.IntersectsSegment({-1, 0, 0}, {1, 0, 0}));
}

TEST_F(EntityObject, OrientedBoxesOverlap) {
  OBJECT object;
  object.bounds = Box(1);
  object.GetRootNode()->UpdateLocalMatrix();
  GRPMATRIX at;
  struct CASE {
    float x, y, turn;
    // 2 for overlap and 0 for apart. In the last row the x axis alone shows overlap, 2.2 - 1.414 =
    // 0.786 being under 1. Along the diagonal the centres are 3.111 apart, while the boxes reach
    // 1.414 + 1 = 2.414, so that axis separates them.
    int32_t expected;
  };
  const CASE cases[] = {
      {2.0f, 0, 0, 2},                          // touching faces overlap
      {2.001f, 0, 0, 0},                        // a hair apart
      {1.5f, 1.5f, 0, 2},                       // corners overlapping
      {2.3f, 0, 45, 2},                         // turned: its edge reaches 2.3 - 1.414
      {2.5f, 0, 45, 0},   {2.2f, 2.2f, 45, 0},  // separated along the turned box's axis
  };
  for (const CASE& c : cases) {
    at.LoadIdentity();
    at.RotateZ(c.turn);
    at[12] = c.x;
    at[13] = c.y;
    EXPECT_EQ(object.Intersects(Box(1), at), c.expected) << c.x << "," << c.y << " turned " << c.turn;
  }

  // The matrix's scale turns the axes but never reaches the half sizes.
  const OBJECT::BOX box = OBJECT::MakeOrientedBox(Box(1), [] {
    GRPMATRIX m;
    m.LoadIdentity();
    m[0] = 3;
    return m;
  }());
  // Length 3 is reduced to 1, so the axes are unit vectors and projections onto them are plain
  // distances.
  EXPECT_FLOAT_EQ(box.axes[0][0], 1.0f);
  EXPECT_FLOAT_EQ(box.half[0], 1.0f);
}

TEST_F(EntityObject, BoundsAreTheUnionOfTheMeshBoxes) {
  OBJECT object;
  object.ComputeBounds();  // nothing with a mesh: zero everywhere
  EXPECT_EQ(object.bounds.halfWidth, 0.0f);

  MESH small, tall;
  QUORL::VERTEX v[2] = {};
  v[0].position[0] = -1, v[1].position[0] = 1, v[1].position[1] = 1;
  small.SetData(v, sizeof(v), nullptr, 0);
  // The array is reused, so x of v[1] is still 1. This mesh spans 0 to 1, 0 to 5 and 0 to 2;
  // joined with the first, x runs from -1 to 1, which gives width 2, half height 2.5 and half
  // depth 1.
  v[0].position[0] = 0, v[1].position[1] = 5, v[1].position[2] = 2;
  tall.SetData(v, sizeof(v), nullptr, 0);
  ENTITY* a = object.AddEntity(ENTITY::Create());
  a->SetMesh(&small);
  object.AddEntity(ENTITY::Create());  // no mesh: left out
  object.AddEntity(ENTITY::Create())->SetMesh(&tall);
  object.ComputeBounds();
  EXPECT_EQ(object.bounds.minX, -1.0f);
  EXPECT_EQ(object.bounds.maxY, 5.0f);
  EXPECT_EQ(object.bounds.maxZ, 2.0f);
  EXPECT_EQ(object.bounds.width, 2.0f);
  EXPECT_EQ(object.bounds.halfHeight, 2.5f);
  EXPECT_EQ(object.bounds.halfDepth, 1.0f);
  // The entities point at meshes on this stack frame, so they are deleted before the meshes go out
  // of scope, earlier than TearDown would.
  ENTITY::DeleteAll();
}

TEST_F(EntityObject, BuildersFollowTheirTable) {
  MATERIAL material;
  const BOUNDINGBOX box = Box(1);
  struct CASE {
    OBJECT* (*build)(MATERIAL*, const BOUNDINGBOX&);
    const char* name;
    const char* shader;  // null: the default entity shader
    // listed: the builder enters the object in the static list. underRoot: the entity's node hangs
    // under the object's root, otherwise it has no parent. takesMaterial: the passed material
    // reaches the entity; the other builders leave it null.
    bool listed, underRoot, takesMaterial;
  };
  const CASE cases[] = {
      {[](MATERIAL* m, const BOUNDINGBOX&) { return OBJECT::CreateBox(m); }, "cube", nullptr, true, true, true},
      {[](MATERIAL*, const BOUNDINGBOX&) {
         return OBJECT::CreateStrip({0, 0, 0}, {2, 0, 0}, 1, 4, 0.1f);
       },
       "strip", nullptr, true, true, false},
      {[](MATERIAL*, const BOUNDINGBOX& b) { return OBJECT::CreateBoundingBox(b); }, "boundingbox", "basic", false,
       false, false},
      {[](MATERIAL*, const BOUNDINGBOX&) { return OBJECT::CreateLine(1, 2, 3); }, "line", "basic", false, true, false},
      {[](MATERIAL* m, const BOUNDINGBOX&) { return OBJECT::CreateScreenPlane(m); }, "screenplane", nullptr, false,
       false, true},
      {[](MATERIAL*, const BOUNDINGBOX&) { return OBJECT::CreateScreenQuad(); }, "screenplane", "basic", false, true,
       false},
      {[](MATERIAL* m, const BOUNDINGBOX&) { return OBJECT::CreatePlane(2, 3, m, 0); }, "plane", nullptr, false, false,
       true},
      {[](MATERIAL* m, const BOUNDINGBOX&) { return OBJECT::CreateSphere(8, 6, 2, m); }, "sphere", nullptr, false,
       false, true},
      {[](MATERIAL* m, const BOUNDINGBOX&) { return OBJECT::CreateCylinder(8, 2, m); }, "cylinder", nullptr, false,
       true, true},
  };
  for (const CASE& c : cases) {
    const int listed = OBJECT::GetListCount();
    OBJECT* object = Keep(c.build(&material, box));
    EXPECT_EQ(object->name, c.name);
    EXPECT_EQ(OBJECT::GetListCount(), listed + (c.listed ? 1 : 0)) << c.name;
    ASSERT_EQ(object->GetEntities().size(), 1u) << c.name;
    ENTITY* entity = object->GetEntities()[0];
    EXPECT_EQ(entity->name, c.name);
    ASSERT_NE(entity->GetMesh(), nullptr) << c.name;
    EXPECT_GT(entity->GetMesh()->GetVertexCount(), 0u) << c.name;
    EXPECT_EQ(entity->GetMaterial(), c.takesMaterial ? &material : nullptr) << c.name;
    EXPECT_EQ(entity->GetShader(), c.shader ? SHADER::Get(c.shader) : &ENTITY::DefaultShader) << c.name;
    ASSERT_NE(entity->GetNode(), nullptr) << c.name;
    EXPECT_EQ(entity->GetNode()->GetParent(), c.underRoot ? object->GetRootNode() : nullptr) << c.name;
  }
}

TEST_F(EntityObject, TextIsScaledByTheFontAndWhitensItsMaterial) {
  FontFolder::Make();
  QUORL::FONT::LIBRARY::Instance();
  QUORL::FONT* font = QUORL::FONT::GetCurrent();
  ASSERT_NE(font, nullptr);
  // Red, so that the green component starts at 0 and the later check for 1 shows that CreateText
  // whitened the material. It is the font's own material, so the change reaches other users of the
  // font.
  font->GetMaterial()->colour1 = QUORL::COLOR(1, 0, 0, 1);

  OBJECT* object = Keep(OBJECT::CreateText("Fuerza"));
  EXPECT_EQ(object->name, "text");
  EXPECT_EQ(OBJECT::GetListCount(), 0);
  ENTITY* entity = object->GetEntities()[0];
  auto* text = dynamic_cast<QUORL::TEXT*>(entity->GetMesh());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "Fuerza");
  EXPECT_EQ(text->GetSize(), 64.0f);
  EXPECT_GT(font->GetAtlasScale(), 0.0f);
  EXPECT_FLOAT_EQ(entity->GetNode()->GetScale().y, font->GetAtlasScale());
  EXPECT_EQ(entity->GetNode()->GetParent(), object->GetRootNode());
  EXPECT_EQ(entity->GetMaterial(), font->GetMaterial());
  EXPECT_EQ(font->GetMaterial()->colour1.g, 1.0f);
  EXPECT_FLOAT_EQ(entity->outlineWidth, 0.03f);
  EXPECT_EQ(entity->GetShader(), SHADER::Get("text"));

  QUORL::BOUNDINGBOXFLAG layout;
  layout.width = 300;
  OBJECT* empty = Keep(OBJECT::CreateText("hueco", layout, 1));
  // With a layout and this third argument, the result is a mesh without vertices that isn't a
  // TEXT, so callers must not assume the cast succeeds.
  EXPECT_EQ(dynamic_cast<QUORL::TEXT*>(empty->GetEntities()[0]->GetMesh()), nullptr);
  EXPECT_EQ(empty->GetEntities()[0]->GetMesh()->GetVertexCount(), 0u);

  MESH::LIBRARY::Destroy();  // the text meshes go before their font
  QUORL::FONT::LIBRARY::Destroy();
  MATERIAL::LIBRARY::Destroy();
  QUORL::IMAGECACHE::DestroyInstance();
  FontFolder::Remove();
}

TEST_F(EntityObject, DestroyingLogsAndLeavesTheList) {
  OBJECT* object = OBJECT::Create();
  OBJECT* twice = Keep(OBJECT::Create());
  OBJECT::Register(twice);  // listed twice: Unregister takes the first entry only
  // One entry for object and two for twice, as Create already lists what it makes.
  EXPECT_EQ(OBJECT::GetListCount(), 3);
  object->secondName = "gloamwick/card.quorl";
  ENTITY* entity = object->AddEntity(ENTITY::Create());
  {
    LogCapture log;
    delete object;
    const std::vector<std::string> lines = log.TextsFrom("QUORL::OBJECT::~OBJECT");
    ASSERT_EQ(lines.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Destroying %p gloamwick/card.quorl", static_cast<void*>(object));
    EXPECT_EQ(lines[0], expected);
  }
  EXPECT_EQ(OBJECT::GetListCount(), 2);
  // The object's destructor doesn't delete its entities: the registry still holds this one, node
  // included, and frees it in DeleteAll.
  EXPECT_EQ(ENTITY::GetRegistryCount(), 1);  // entities stay with their registry
  EXPECT_NE(entity->GetNode(), nullptr);
  // Empties the list without deleting the objects; twice is still freed by TearDown through the
  // kept list.
  OBJECT::ClearAll();
  EXPECT_EQ(OBJECT::GetListCount(), 0);
  EXPECT_FALSE(OBJECT::Unregister(twice));
}

}  // namespace
