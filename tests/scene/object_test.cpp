// Scene objects: defaults, building and look-ups, the lists kept straight
// when members die elsewhere, destruction of every member exactly once,
// linking animation nodes to their targets, and the report.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AI.h"
#include "CODES.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "LogCapture.h"

namespace {

// Records every message; answers `answer`.
class Listener : public GRPOBSERVER {
 public:
  // The subject is kept as a bare pointer for comparing addresses. It may be in the middle of its
  // destruction, so it must not be used after the call.
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return answer;
  }
  struct Heard {
    int message;
    GRPSUBJECT* subject;
  };
  std::vector<Heard> heard;
  // A case sets this to false to see whether a refusal travels back through the object that passes
  // the message on.
  bool answer = true;
};

// Counts destructions by address, so a double delete shows as a repeat.
std::multiset<const void*> destroyed;

class CountedCamera : public GRPCAMERA {
 public:
  // The address is taken from the counting class itself, the same type the test stores, so both
  // convert to the same void pointer. A pointer to a base class could hold another address.
  ~CountedCamera() override { destroyed.insert(this); }
};
class CountedLight : public GRPLIGHT {
 public:
  ~CountedLight() override { destroyed.insert(this); }
};
class CountedElement : public GRPELEMENT {
 public:
  ~CountedElement() override { destroyed.insert(this); }
};
class CountedLogic : public AI::LOGIC {
 public:
  ~CountedLogic() override { destroyed.insert(this); }
};

// Hands the node back so that creating and naming fit in one expression.
GRPNODE* Named(GRPNODE* node, const char* name) {
  node->SetName(name);
  return node;
}

// ---------------------------------------------------------------- defaults and building

TEST(Object, StartsEmptyWithItsDefaults) {
  GRPOBJECT object;
  EXPECT_EQ(object.GetSubjectType(), GRPKIND::OBJECT);
  // The index is 0 even with no camera listed, so the pointer is null until a first camera arrives
  // and then becomes the default by itself.
  EXPECT_EQ(object.GetDefaultCameraIndex(), 0);
  EXPECT_EQ(object.GetDefaultCamera(), nullptr);
  EXPECT_FLOAT_EQ(object.GetUnitScale(), 1.0f);
  EXPECT_FLOAT_EQ(object.GetOriginalUnitScale(), 1.0f);
  EXPECT_EQ(object.GetUpAxis(), 1);
  EXPECT_EQ(object.GetOriginalUpAxis(), 1);
  EXPECT_NE(object.GetAnimationControl(), nullptr);
  EXPECT_TRUE(object.GetNodes().IsEmpty());
  EXPECT_TRUE(object.GetElements().IsEmpty());
  EXPECT_TRUE(object.GetCameras().IsEmpty());
  EXPECT_TRUE(object.GetLights().IsEmpty());
  // A null member is refused through the return value.
  EXPECT_FALSE(object.AddCamera(nullptr));
  EXPECT_FALSE(object.AddLight(nullptr));
}

// Names need not be unique. The general look-ups return the latest match, so a later member hides
// an earlier one of the same name; FindFirstElement is the way to reach the first.
TEST(Object, LookupsMatchExactlyAndTheLastWins) {
  GRPOBJECT object;
  GRPNODE* first = object.CreateNode();
  GRPNODE* second = object.CreateNode();
  Named(first, "arm");
  Named(second, "arm");
  EXPECT_EQ(object.FindNode("arm"), second);
  EXPECT_EQ(object.FindNode("Arm"), nullptr);

  GRPELEMENT* a = object.CreateElement();
  GRPELEMENT* b = object.CreateElement();
  GRPELEMENT* loose = object.CreateElement();
  a->SetName("quad");
  b->SetName("quad");
  a->GetNode()->SetName("hand");
  b->GetNode()->SetName("hand");
  // Leaves a listed element with no node, which a look-up by node name has to survive.
  loose->SetNode(nullptr);
  EXPECT_EQ(object.FindElementByName("quad"), b);
  EXPECT_EQ(object.FindFirstElement("quad"), a);
  // Compared by node name; the element without node is passed over.
  EXPECT_EQ(object.FindElement("hand"), b);
  // The name belongs to elements here, not to their nodes, so the search by node name finds
  // nothing.
  EXPECT_EQ(object.FindElement("quad"), nullptr);

  GRPLIGHT* light = object.CreateLight();
  light->SetName("sun");
  GRPCAMERA* camera = object.CreateCamera();
  camera->SetName("eye");
  EXPECT_EQ(object.FindLight("sun"), light);
  EXPECT_EQ(object.FindCamera("eye"), camera);
  EXPECT_EQ(object.FindCamera("sun"), nullptr);
  EXPECT_EQ(object.GetDefaultCamera(), camera);
}

TEST(Object, ElementsWithoutNodeGetOneUnderTheRoot) {
  GRPOBJECT object;
  GRPNODE* root = object.CreateNode();
  object.SetRootNode(root);
  GRPELEMENT* element = new GRPELEMENT;
  ASSERT_TRUE(object.AddElement(element));
  ASSERT_NE(element->GetNode(), nullptr);
  EXPECT_EQ(element->GetNode()->GetParent(), root);
  // The node made for the element is listed by the object as well, next to the root.
  EXPECT_EQ(object.GetNodes().GetSize(), 2u);

  // CreateElement subscribes and then adds: the element lists the object twice.
  GRPELEMENT* created = object.CreateElement();
  int listed = 0;
  // Find gives a single index, so repeats have to be counted by walking the list.
  for (uint32_t i = 0; i < created->GetObservers().GetSize(); i++) {
    listed += created->GetObservers().Get(i) == &object ? 1 : 0;
  }
  EXPECT_EQ(listed, 2);
}

TEST(Object, SetIDMaterialAndProgramReachEveryElement) {
  GRPOBJECT object;
  object.SetRootNode(object.CreateNode());
  for (int i = 0; i < 3; i++) object.CreateElement();
  object.SetID(42);
  // The identifier is handed to the elements and the object's own stays 0.
  EXPECT_EQ(object.GetID(), 0);
  GRPMATERIAL material;
  object.SetMaterial(&material);
  // The material goes to nodes, the root's included, and not to the elements themselves.
  EXPECT_EQ(object.GetRootNode()->GetMaterial(), &material);
  for (uint32_t i = 0; i < object.GetElements().GetSize(); i++) {
    EXPECT_EQ(object.GetElements().Get(i)->GetID(), 42);
    EXPECT_EQ(object.GetElements().Get(i)->GetNode()->GetMaterial(), &material);
  }
}

TEST(Object, ProgramVisibilityAndRenderModeReachEveryElement) {
  GRPOBJECT object;
  for (int i = 0; i < 3; i++) object.CreateElement();
  GRPSHADERPROGRAM program;
  object.SetProgram(&program);
  object.SetVisible(false);
  object.SetRenderMode(1);  // GL_LINES
  for (uint32_t i = 0; i < 3; i++) {
    GRPELEMENT* element = object.GetElements().Get(i);
    EXPECT_EQ(element->GetProgram(), &program);
    EXPECT_FALSE(element->IsVisible());
    EXPECT_EQ(element->GetRenderMode(), 1);
  }
  // A null program is kept as the object's but given to nobody.
  object.SetProgram(nullptr);
  EXPECT_EQ(object.GetProgram(), nullptr);
  EXPECT_EQ(object.GetElements().Get(0)->GetProgram(), &program);
  object.SetVisible(true);
  EXPECT_TRUE(object.GetElements().Get(2)->IsVisible());
}

// A setup is a list of node name, program name and material name stored under a number. Storing it
// changes nothing; applying it looks for the elements and leaves alone whatever it cannot resolve.
TEST(Object, ElementSetupsFindElementsByNodeNameAndSkipWhatIsMissing) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* diffuse = GRPSHADERLIBRARY::Find("Diffuse");
  ASSERT_NE(diffuse, nullptr);
  auto* brass = new GRPMATERIAL("brass");
  GRPMATERIALLIBRARY::GetInstance()->AddMaterial(brass);
  {
    // The object lives in an inner block so that it is gone before the libraries holding its
    // material and program are torn down.
    GRPOBJECT object;
    GRPELEMENT* door = object.CreateElement();
    door->GetNode()->SetName("door");
    door->SetName("panel");
    GRPELEMENT* wall = object.CreateElement();
    wall->GetNode()->SetName("wall");

    object.SetElementSetup(1, {{"door", "Diffuse", "brass"},
                               {"wall", "NoSuchProgram", "NoSuchMaterial"},
                               {"panel", "Diffuse", "brass"},  // an element name, not a node name
                               {"roof", "Diffuse", "brass"}});
    object.SetElementSetup(2, {{"wall", "", "brass"}});
    object.ApplyElementSetup(3);  // no such key
    // Two setups are stored by now, but neither has been applied, and the unknown key 3 is passed
    // over.
    EXPECT_EQ(door->GetProgram(), nullptr);

    object.ApplyElementSetup(1);
    EXPECT_EQ(door->GetProgram(), diffuse);
    EXPECT_EQ(door->GetNode()->GetMaterial(), brass);
    // Unknown names leave the wall as it was instead of failing the whole setup, since the door in
    // the same list did get its program and material.
    EXPECT_EQ(wall->GetProgram(), nullptr);
    EXPECT_EQ(wall->GetNode()->GetMaterial(), nullptr);

    // An empty program name leaves the program; a later list replaces one.
    object.ApplyElementSetup(2);
    EXPECT_EQ(wall->GetNode()->GetMaterial(), brass);
    // Setting key 2 again replaces its list, so the row for the wall no longer belongs to it.
    object.SetElementSetup(2, {{"door", "", ""}});
    // Cleared by hand so that the next check can tell whether an empty material name leaves the
    // node alone: it must stay null and not return to brass.
    door->GetNode()->SetMaterial(nullptr);
    object.ApplyElementSetup(2);
    EXPECT_EQ(door->GetNode()->GetMaterial(), nullptr);
    EXPECT_EQ(door->GetProgram(), diffuse);
  }
  GRPMATERIALLIBRARY::DestroyInstance();
  GRPSHADERLIBRARY::Release();
}

// A mesh through the given (x, y) corners.
GRPMESH* Corners(float x0, float y0, float x1, float y1) {
  // Three points are enough to touch all four sides: the first two are opposite corners, and the
  // third lies on the remaining side lines. For (0, 0) and (1, 1) the third is (0, 1).
  GRPMESH::VERTEX vertices[3] = {
      {{x0, y0, 0}, {0, 0, 1}, {0, 0}}, {{x1, y1, 0}, {0, 0, 1}, {0, 0}}, {{x0, y1, 0}, {0, 0, 1}, {0, 0}}};
  uint32_t indices[3] = {0, 1, 2};
  GRPMESH* mesh = new GRPMESH;
  // A fatal assertion cannot be used in a function that returns a value, so this one only records
  // the failure.
  EXPECT_TRUE(mesh->LoadModel(3, vertices, 3, indices));
  return mesh;
}

TEST(Object, BoundingBoxJoinsTheElementsInTheirNodesPlacement) {
  GRPOBJECT object;
  // With no elements there is nothing to enclose, and the result is null instead of an empty box.
  EXPECT_EQ(object.ComputeBoundingBox(), nullptr);

  GRPELEMENT* scaled = object.CreateElement();
  scaled->SetMesh(Corners(0, 0, 1, 1));
  // Scale and position are written straight through references and no Update follows, so the box
  // has to come from the nodes' current values, not from matrices refreshed beforehand.
  scaled->GetNode()->GetScale().x = 2.0f;
  scaled->GetNode()->GetScale().y = 2.0f;
  scaled->GetNode()->GetPosition().x = 10.0f;
  GRPELEMENT* moved = object.CreateElement();
  moved->SetMesh(Corners(-1, -1, 0, 0));
  moved->GetNode()->GetPosition().y = 5.0f;
  object.CreateElement();  // no mesh: passed over

  ASSERT_EQ(object.ComputeBoundingBox(), &object);
  GRPBB& box = object.GetBoundingBox();
  // The first mesh is scaled by 2 and moved by 10, covering x 10 to 12 and y 0 to 2. The second
  // covers x -1 to 0 and y 4 to 5. Joined they give x -1 to 12 and y 0 to 5, hence width 13 and
  // height 5.
  EXPECT_FLOAT_EQ(box.minimum.x, -1.0f);
  EXPECT_FLOAT_EQ(box.minimum.y, 0.0f);
  EXPECT_FLOAT_EQ(box.maximum.x, 12.0f);
  EXPECT_FLOAT_EQ(box.maximum.y, 5.0f);
  EXPECT_FLOAT_EQ(box.width, 13.0f);
  EXPECT_FLOAT_EQ(box.height, 5.0f);

  // A fixed box is left as it stands.
  box.fixed = true;
  // Computed afresh, this would raise the top to 50; the fixed flag keeps it at 5.
  moved->GetNode()->GetPosition().y = 50.0f;
  object.ComputeBoundingBox();
  EXPECT_FLOAT_EQ(box.maximum.y, 5.0f);
}

// ---------------------------------------------------------------- members dying elsewhere

TEST(Object, DyingMembersLeaveTheListsAndTheObserversHear) {
  GRPOBJECT object;
  Listener listener;
  listener.Subscribe(&object);

  // A camera that is also a node.
  GRPCAMERA* camera = new GRPCAMERA;
  object.AddCamera(camera);
  // The same camera now stands in two lists, and its destruction has to remove it from both.
  object.AddNode(camera);
  GRPLIGHT* light = new GRPLIGHT;
  object.AddLight(light);
  object.AddNode(light);
  // Converted while the camera is alive, because converting a pointer to a deleted object is not
  // allowed. The listener stores this same base type, so the two can be compared.
  GRPSUBJECT* cameraSubject = camera;
  delete camera;
  delete light;
  EXPECT_TRUE(object.GetCameras().IsEmpty());
  EXPECT_TRUE(object.GetLights().IsEmpty());
  EXPECT_TRUE(object.GetNodes().IsEmpty());
  bool heardCamera = false;
  for (auto& heard : listener.heard) {
    // The listener hears other messages too, so a match at any place counts and no order is
    // assumed.
    heardCamera |= heard.message == GRPMESSAGE::DESTROYED && heard.subject == cameraSubject;
  }
  EXPECT_TRUE(heardCamera);

  // Message 4 from a listed element unlists it and stops observing it.
  GRPELEMENT* element = new GRPELEMENT;
  object.AddElement(element);
  element->Notify(GRPMESSAGE::DETACHED);
  EXPECT_TRUE(object.GetElements().IsEmpty());
  EXPECT_EQ(element->GetObservers().Find(&object), -1);
  // Once unlisted, the element is no longer the object's to delete, so the test does it.
  delete element;

  // The observers' answer is the object's: a refusal comes back.
  listener.answer = false;
  // The object passes the message on to its own observers and returns their answer.
  EXPECT_FALSE(object.Notify(GRPMESSAGE::ADDED_TO_SCENE, &object));
}

// Members can stand in several lists, or twice in one, and the object owns them all. Its
// destructor therefore has to delete by member, not by list entry.
TEST(Object, DestructionDeletesEveryMemberOnce) {
  // The record is shared by the whole program, so earlier destructions are dropped first.
  destroyed.clear();
  std::vector<const void*> members;
  {
    GRPOBJECT object;
    for (int i = 0; i < 3; i++) {
      auto* camera = new CountedCamera;
      object.AddCamera(camera);
      object.AddNode(camera);  // cameras are nodes too
      members.push_back(camera);
      auto* light = new CountedLight;
      object.AddLight(light);
      object.AddLight(light);  // listed twice
      members.push_back(light);
    }
    auto* element = new CountedElement;
    object.AddElement(element);
    object.AddElement(element);
    members.push_back(element);
    auto* logic = new CountedLogic;
    // The logic object is owned too and must die with the rest.
    object.SetLogic(logic);
    members.push_back(logic);
  }
  for (const void* member : members) EXPECT_EQ(destroyed.count(member), 1u);
  // Three cameras, three lights, one element and one logic make 8. The equal total shows that
  // nothing else was recorded.
  EXPECT_EQ(destroyed.size(), members.size());
}

// ---------------------------------------------------------------- animations

GRPANIMATION::CURVE* Ramp() {
  // A straight line from 0 to 1 between the key times 0 and 1000. One linear attribute is shared
  // by both keys, so its reference count of 2 has to agree with the number of keys. Init comes
  // after all the arrays are filled.
  auto* curve = new GRPANIMATION::CURVE;
  curve->keyTimes = {0, 1000};
  curve->keyValues = {0.0, 1.0};
  curve->attributeFlags = {GRPANIMATION::CURVE::LINEAR};
  curve->attributeRefCounts = {2};
  curve->attributeData = {0, 0, 0, 0};
  curve->Init();
  return curve;
}

// An animation node is bound by target name, searching nodes first, then the library's materials,
// then lights. Each shared name here sits in two of these groups, so the winner shows the order.
TEST(Object, MergeAnimationsBindsTheFirstMatchAndLogsMisses) {
  GRPOBJECT object;
  GRPNODE* node = Named(object.CreateNode(), "door");
  GRPLIGHT* light = object.CreateLight();
  light->SetName("door");
  GRPLIGHT* lamp = object.CreateLight();
  lamp->SetName("lamp");
  // The library's materials come before the lights.
  auto* glass = new GRPMATERIAL;
  glass->SetName("glass");
  ASSERT_TRUE(GRPMATERIALLIBRARY::GetInstance()->AddMaterial(glass));
  object.CreateLight()->SetName("glass");

  auto* stack = new GRPANIMATION::STACK;
  stack->SetName("open");
  stack->SetID(7);
  auto* layer = new GRPANIMATION::LAYER;
  stack->AddLayer(layer);
  struct Case {
    const char* target;
    int64_t id;
    bool curve;
  };
  // Rows 0, 1 and 6 get bound. Row 2 names nobody and row 3 has no name, and both are logged. Row
  // 4 has identifier 0 and row 5 has no curve; those are skipped without a message.
  const Case cases[] = {{"door", 1, true}, {"lamp", 2, true},  {"nowhere", 3, true}, {"", 4, true},
                        {"lamp", 0, true}, {"lamp", 5, false}, {"glass", 6, true}};
  std::vector<GRPANIMATION::NODE*> animated;
  for (const Case& c : cases) {
    auto* animation = new GRPANIMATION::NODE;
    layer->AddNode(animation);
    animation->SetTargetName(c.target);
    animation->SetTargetId(c.id);
    if (c.curve) animation->AddCurve(0, Ramp());
    animated.push_back(animation);
  }
  object.GetAnimationControl()->AddStack(stack, 7);

  // Capturing starts after the setup, so only messages logged from here on are seen.
  LogCapture log;
  // Misses do not count as failure: the result is true although two targets were not found.
  EXPECT_TRUE(object.MergeAnimations());
  // The target is held as a pointer to the animatable base, so the expected pointer is converted
  // to that type before comparing.
  EXPECT_EQ(animated[0]->GetTarget(), static_cast<GRPANIMATABLE*>(node));  // the node before the light
  EXPECT_EQ(animated[1]->GetTarget(), static_cast<GRPANIMATABLE*>(lamp));
  EXPECT_EQ(animated[2]->GetTarget(), nullptr);
  EXPECT_EQ(animated[4]->GetTarget(), nullptr);  // identifier 0
  EXPECT_EQ(animated[5]->GetTarget(), nullptr);  // no curves
  EXPECT_EQ(animated[6]->GetTarget(), static_cast<GRPANIMATABLE*>(glass));
  EXPECT_EQ(log.TextsFrom("GRPOBJECT::MergeAnimations"),
            (std::vector<std::string>{"Linking [7] stack ---- 0 open", "Animation target not found!  nowhere",
                                      "Animation target NULL!  "}));
}

TEST(Object, ResetAnimationsLoopsEveryLayerAndPlays) {
  GRPOBJECT object;
  auto* stack = new GRPANIMATION::STACK;
  auto* layer = new GRPANIMATION::LAYER;
  // Activity and loop mode are first set to the opposite of what the reset should leave, so
  // defaults cannot make the case pass.
  layer->SetActive(false);
  layer->SetLoopMode(GRPANIMATION::LAYER::CLAMP);
  stack->AddLayer(layer);
  object.GetAnimationControl()->AddStack(stack, 1);
  object.ResetAnimations();
  EXPECT_TRUE(layer->IsActive());
  EXPECT_EQ(layer->GetLoopMode(), GRPANIMATION::LAYER::LOOP);
  EXPECT_EQ(object.GetAnimationControl()->GetPlayFlag(), 1);
  // The reset also starts playback; no separate call to play is needed.
  EXPECT_FALSE(object.GetAnimationControl()->IsIdle());
}

TEST(Object, ReportWithoutRootNodePrintsAnEmptyName) {
  GRPOBJECT object;
  object.SetName("crate");
  Named(object.CreateNode(), "lid");
  LogCapture log;
  EXPECT_EQ(object.Report(), 1);
  std::vector<std::string> texts = log.TextsFrom("GRPOBJECT::Report");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Name: crate");
  // Creating a node does not make it the root. Without SetRootNode the root's name is printed as
  // empty, while the node still appears in the list.
  EXPECT_EQ(texts[1], "Node: ");
  // A search limited to position 0 tests for a prefix. The texture count after it is left open, so
  // the case does not depend on that number.
  EXPECT_EQ(texts[2].rfind("Nodes: 1  Elements: 0  Textures: ", 0), 0u);
  EXPECT_EQ(texts[3], "Node 0 lid");
}

}  // namespace
