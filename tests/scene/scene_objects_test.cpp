// The retained scene with objects, elements, lights, sprites and paths,
// without GL: adding objects (once, refused, twice), members dying
// elsewhere, Clear deleting each member once, the additions beside objects,
// look-ups and flags over the objects' elements, the lit programs and the
// default programs Refresh hands out.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPPATH.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSPRITE.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "LogCapture.h"

namespace {

// Counts destructions by address, so a double delete shows as a repeat.
std::multiset<const void*> destroyed;

template <class BASE>
class Counted : public BASE {
 public:
  ~Counted() override { destroyed.insert(static_cast<const void*>(this)); }
};

// Answers message 7 with `accept`; every other message with true.
class Gate : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT*) override { return message != GRPMESSAGE::ADDED_TO_SCENE || accept; }
  bool accept = true;
};

int CountOf(ZVECTOR<GRPOBSERVER*>& observers, GRPOBSERVER* observer) {
  int count = 0;
  for (uint32_t i = 0; i < observers.GetSize(); i++) count += observers.Get(i) == observer ? 1 : 0;
  return count;
}

int CountOf(const std::vector<GRPDRAWABLE*>& list, GRPDRAWABLE* drawable) {
  int count = 0;
  for (GRPDRAWABLE* listed : list) count += listed == drawable ? 1 : 0;
  return count;
}

class SceneObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    destroyed.clear();
  }
};

}  // namespace

// ---------------------------------------------------------------- Add

TEST_F(SceneObjects, AddTwiceListsTheMembersOnceAndOffersTheElementsAgain) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA);
  GRPPASS* main = scene.GetMainPass();

  auto* object = new GRPOBJECT;
  object->SetRootNode(object->CreateNode());
  GRPELEMENT* first = object->CreateElement();
  GRPELEMENT* second = object->CreateElement();
  GRPCAMERA* eye = object->CreateCamera();
  object->CreateCamera();
  GRPLIGHT* lamp = object->CreateLight();
  auto* pass = new GRPPASS;
  object->AddPass(pass);
  MESSAGEPROBE passProbe;
  passProbe.Subscribe(pass);

  LogCapture log;
  ASSERT_TRUE(scene.Add(object));
  ASSERT_TRUE(scene.Add(object));

  EXPECT_EQ(scene.GetAnimatedObjects().GetSize(), 1u);
  EXPECT_EQ(scene.GetCameras().GetSize(), 3u);  // the default camera and the object's two
  EXPECT_EQ(scene.GetLights().GetSize(), 1u);
  EXPECT_EQ(scene.GetLights().Get(0), lamp);
  EXPECT_EQ(scene.GetNodes().GetSize(), 1u + 3u);  // the default camera's target, the root, two element nodes
  EXPECT_EQ(scene.GetPasses(), (std::vector<GRPPASS*>{main, pass}));
  EXPECT_EQ(pass->GetScene(), &scene);
  EXPECT_EQ(passProbe.Count(GRPMESSAGE::ADDED_TO_SCENE), 1);

  // Offered and observed once per Add; the object is observed once per Add.
  for (GRPELEMENT* element : {first, second}) {
    EXPECT_EQ(CountOf(ListOrder(*main), element), 2);
    EXPECT_EQ(CountOf(element->GetObservers(), &scene), 2);
    EXPECT_EQ(CountOf(element->GetObservers(), main), 2);
  }
  EXPECT_EQ(CountOf(object->GetObservers(), &scene), 2);

  // The object's default camera (index 0) is the active one.
  EXPECT_EQ(scene.GetActiveCamera(), eye);
  EXPECT_EQ(main->GetCamera(), eye);
  EXPECT_EQ(log.TextsFrom("GRPSCENE::Add"),
            (std::vector<std::string>{"------- ADDING OBJECT ", "------- ADDING OBJECT : ok", "------- ADDING OBJECT ",
                                      "------- ADDING OBJECT : ok"}));

  // A dying element leaves the main pass whoever deletes it.
  object->GetElements().Delete(first);
  delete first;
  EXPECT_EQ(CountOf(ListOrder(*main), first), 0);
  EXPECT_EQ(CountOf(ListOrder(*main), second), 2);
}

TEST_F(SceneObjects, ARefusedObjectIsObservedButNotAdded) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);
  EXPECT_FALSE(scene.Add(nullptr));

  GRPOBJECT object;
  GRPELEMENT* element = object.CreateElement();
  object.CreateCamera();
  Gate gate;
  gate.accept = false;
  gate.Subscribe(&object);

  LogCapture log;
  EXPECT_TRUE(scene.Add(&object));
  EXPECT_TRUE(scene.GetAnimatedObjects().IsEmpty());
  EXPECT_TRUE(ListOrder(*scene.GetMainPass()).empty());
  EXPECT_EQ(CountOf(object.GetObservers(), &scene), 1);
  EXPECT_EQ(CountOf(element->GetObservers(), &scene), 0);
  EXPECT_EQ(log.TextsFrom("GRPSCENE::Add"), std::vector<std::string>{"------- ADDING OBJECT "});
  // Without an active camera the scene makes its default one.
  ASSERT_EQ(scene.GetCameras().GetSize(), 1u);
  EXPECT_EQ(scene.GetActiveCamera()->GetName(), "Default Camera Node");

  // Accepted later, it joins with its members.
  gate.accept = true;
  EXPECT_TRUE(scene.Add(&object));
  EXPECT_EQ(scene.GetAnimatedObjects().GetSize(), 1u);
  EXPECT_EQ(scene.GetCameras().GetSize(), 2u);
  EXPECT_EQ(ListOrder(*scene.GetMainPass()), std::vector<GRPDRAWABLE*>{element});
  // The object dies first and takes itself and its members out of the scene.
}

// ---------------------------------------------------------------- members dying elsewhere

TEST_F(SceneObjects, DyingMembersLeaveEveryListThatHoldsThem) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);

  // A spot light is a camera too; listed as a node and twice as a light.
  auto* spot = new GRPLIGHT;
  spot->SetType(GRPLIGHT::SPOT);
  ASSERT_TRUE(scene.AddLight(spot));
  ASSERT_TRUE(scene.AddLight(spot));
  ASSERT_TRUE(scene.AddNode(spot));
  EXPECT_EQ(scene.GetCameras().Get(0), spot);
  EXPECT_EQ(scene.GetLights().GetSize(), 2u);
  GRPLIGHT* point = scene.CreateLight();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(scene.GetNodes().Find(point), 1);
  EXPECT_EQ(scene.GetCameras().Find(point), -1);

  delete spot;
  EXPECT_EQ(scene.GetLights().GetSize(), 1u);
  EXPECT_TRUE(scene.GetCameras().IsEmpty());
  EXPECT_EQ(scene.GetNodes().GetSize(), 1u);
  delete point;
  EXPECT_TRUE(scene.GetLights().IsEmpty());
  EXPECT_TRUE(scene.GetNodes().IsEmpty());

  // An object deleted by its owner leaves the scene, and so do its members.
  auto* object = new GRPOBJECT;
  object->CreateLight();
  object->CreateElement();
  ASSERT_TRUE(scene.Add(object));
  delete object;
  EXPECT_TRUE(scene.GetAnimatedObjects().IsEmpty());
  EXPECT_TRUE(scene.GetLights().IsEmpty());
  // Left: the target of the default camera that Add made.
  ASSERT_EQ(scene.GetNodes().GetSize(), 1u);
  EXPECT_EQ(scene.GetNodes().Get(0)->GetName(), "Default Camera Target");
  EXPECT_TRUE(ListOrder(*scene.GetMainPass()).empty());

  // So does an element or sprite added beside the objects.
  auto* element = new GRPELEMENT;
  auto* sprite = new GRPSPRITE;
  scene.AddElement(element);
  scene.AddSprite(sprite);
  delete element;
  delete sprite;
  EXPECT_TRUE(scene.GetElements().IsEmpty());
  EXPECT_TRUE(scene.GetSprites().IsEmpty());
  EXPECT_TRUE(ListOrder(*scene.GetMainPass()).empty());
}

TEST_F(SceneObjects, ClearDeletesEveryOwnedMemberOnceAndOnlyListsTheRest) {
  std::vector<const void*> owned;
  Counted<GRPLIGHT> listedLight;
  Counted<GRPOBJECT> auxiliary;
  {
    GRPSCENE scene;
    scene.Init(GRPSCENE::INIT_ALL & ~GRPSCENE::INIT_VIEWPORT);

    // An object whose camera and light it also lists as nodes.
    auto* object = new Counted<GRPOBJECT>;
    auto* camera = new Counted<GRPCAMERA>;
    object->AddCamera(camera);
    object->AddNode(camera);
    auto* light = new Counted<GRPLIGHT>;
    object->AddLight(light);
    object->AddNode(light);
    auto* part = new Counted<GRPELEMENT>;
    object->AddElement(part);
    ASSERT_TRUE(scene.Add(object));
    ASSERT_TRUE(scene.Add(object));
    owned.insert(owned.end(), {object, camera, light, part});

    // Beside the objects: an element listed twice, a sprite, a light the
    // scene made (a node too), a node, a path listed twice.
    auto* element = new Counted<GRPELEMENT>;
    scene.AddElement(element);
    scene.AddElement(element);
    auto* sprite = new Counted<GRPSPRITE>;
    scene.AddSprite(sprite);
    GRPLIGHT* made = scene.CreateLight();
    auto* node = new Counted<GRPNODE>;
    scene.AddNode(node);
    auto* path = new Counted<GRPPATH>;
    scene.AddPath(path);
    scene.AddPath(path);
    owned.insert(owned.end(), {element, sprite, node, path});

    // Only listed: a light, an auxiliary object.
    scene.AddLight(&listedLight);
    scene.GetObjects().Add(&auxiliary);

    GRPPASS* main = scene.GetMainPass();
    scene.Clear();
    for (const void* member : owned) EXPECT_EQ(destroyed.count(member), 1u);
    EXPECT_EQ(destroyed.size(), owned.size());
    EXPECT_EQ(scene.GetLights().Find(made), -1);
    EXPECT_EQ(scene.GetLights().GetSize(), 1u);
    EXPECT_EQ(scene.GetObjects().GetSize(), 1u);
    for (uint32_t size :
         {scene.GetAnimatedObjects().GetSize(), scene.GetElements().GetSize(), scene.GetSprites().GetSize(),
          scene.GetCameras().GetSize(), scene.GetNodes().GetSize(), scene.GetPaths().GetSize()})
      EXPECT_EQ(size, 0u);
    // The main pass outlives Clear, and its list lost every deleted drawable.
    EXPECT_TRUE(ListOrder(*main).empty());
    delete main;
  }
  EXPECT_EQ(destroyed.count(&listedLight), 0u);
  EXPECT_EQ(destroyed.count(&auxiliary), 0u);
}

// ---------------------------------------------------------------- beside the objects

TEST_F(SceneObjects, ElementsSpritesPathsAndMaterialsJoinBesideTheObjects) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  {
    GRPSCENE scene;
    scene.Init(GRPSCENE::INIT_MAIN_PASS);
    GRPPASS* main = scene.GetMainPass();
    auto* other = new GRPPASS;
    scene.AddPass(other, false);
    EXPECT_FALSE(scene.AddElement(nullptr));
    EXPECT_FALSE(scene.AddSprite(nullptr));
    EXPECT_FALSE(scene.AddPath(nullptr));
    EXPECT_FALSE(scene.AddLight(nullptr));
    EXPECT_FALSE(scene.RegisterMaterial(nullptr));

    // Without node: a scene node and "Diffuse". With one: left as it is.
    auto* bare = new GRPELEMENT;
    ASSERT_TRUE(scene.AddElement(bare));
    ASSERT_NE(bare->GetNode(), nullptr);
    EXPECT_EQ(scene.GetNodes().Find(bare->GetNode()), 0);
    EXPECT_EQ(bare->GetProgram(), GRPSHADERLIBRARY::Find("Diffuse"));
    GRPNODE* node = scene.CreateNode();
    auto* placed = new GRPELEMENT;
    placed->SetNode(node);
    ASSERT_TRUE(scene.AddElement(placed));
    EXPECT_EQ(placed->GetNode(), node);
    EXPECT_EQ(placed->GetProgram(), nullptr);
    auto* sprite = new GRPSPRITE;
    ASSERT_TRUE(scene.AddSprite(sprite));
    EXPECT_EQ(scene.GetElements().GetSize(), 2u);
    EXPECT_EQ(scene.GetSprites().GetSize(), 1u);
    EXPECT_EQ(ListOrder(*main).size(), 3u);
    EXPECT_TRUE(ListOrder(*other).empty());

    // Every pass lets go of the element, which stays listed by the scene.
    other->AddDrawable(placed);
    EXPECT_TRUE(scene.RemoveFromPasses(placed));
    EXPECT_EQ(CountOf(ListOrder(*main), placed), 0);
    EXPECT_EQ(CountOf(ListOrder(*other), placed), 0);
    EXPECT_EQ(CountOf(placed->GetObservers(), main), 0);
    EXPECT_EQ(scene.GetElements().Find(placed), 1);

    auto* path = new GRPPATH("route");
    path->AddPoint(GRPVECTOR(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(scene.AddPath(path));
    EXPECT_EQ(scene.GetPaths().Get(0)->GetPoints().size(), 1u);

    auto* brass = new GRPMATERIAL("brass");
    EXPECT_TRUE(scene.RegisterMaterial(brass));
    EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("brass"), brass);
  }
  GRPMATERIALLIBRARY::DestroyInstance();
  GRPSHADERLIBRARY::Release();
}

// ---------------------------------------------------------------- look-ups and flags

TEST_F(SceneObjects, LookUpsTakeTheLastMatchAndFlagsShowOrHideTheObjects) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA);
  GRPOBJECT* objects[2] = {new GRPOBJECT, new GRPOBJECT};
  GRPELEMENT* elements[2][2];
  for (int i = 0; i < 2; i++) {
    objects[i]->SetRootNode(objects[i]->CreateNode());
    objects[i]->GetRootNode()->SetName("crate");
    for (int j = 0; j < 2; j++) {
      elements[i][j] = objects[i]->CreateElement();
      elements[i][j]->SetName("lid");
      elements[i][j]->GetNode()->SetName("hinge");
    }
    ASSERT_TRUE(scene.Add(objects[i]));
  }
  EXPECT_EQ(scene.FindObject("crate"), objects[1]);
  EXPECT_EQ(scene.FindObject("Crate"), nullptr);
  EXPECT_EQ(scene.FindElement("lid"), elements[1][1]);
  EXPECT_EQ(scene.FindElementByNodeName("hinge"), elements[1][1]);
  EXPECT_EQ(scene.FindElementByNodeName("lid"), nullptr);
  elements[1][1]->SetNode(nullptr);
  EXPECT_EQ(scene.FindElementByNodeName("hinge"), elements[1][0]);

  GRPLIGHT* lights[2] = {scene.CreateLight(), scene.CreateLight()};
  for (GRPLIGHT* light : lights) light->SetName("sun");
  EXPECT_EQ(scene.FindLight("sun"), lights[1]);
  EXPECT_EQ(scene.FindLight("moon"), nullptr);

  GRPOBJECT auxiliary;
  GRPELEMENT* tool = auxiliary.CreateElement();
  scene.GetObjects().Add(&auxiliary);
  struct CASE {
    int flags;
    bool objectsVisible, auxiliaryVisible;
  };
  for (const CASE& c : {CASE{2, false, true}, CASE{1, true, false}, CASE{3, true, true}, CASE{0, false, false}}) {
    scene.SetObjectFlags(c.flags);
    EXPECT_EQ(elements[1][0]->IsVisible(), c.objectsVisible) << c.flags;
    EXPECT_EQ(tool->IsVisible(), c.auxiliaryVisible) << c.flags;
  }
  scene.SetObjectFlags();
  EXPECT_TRUE(elements[0][1]->IsVisible());
  EXPECT_FALSE(tool->IsVisible());
  scene.GetObjects().DeleteAll();
}

// ---------------------------------------------------------------- lights and default programs

TEST_F(SceneObjects, PrepareLightsBuildsEveryLightAndListsTheProgramsThatReadThem) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  {
    GRPSCENE scene;
    scene.Init(GRPSCENE::INIT_MAIN_PASS);
    EXPECT_TRUE(scene.PrepareLights());
    EXPECT_TRUE(scene.GetLitPrograms().empty());  // nothing to light

    GRPLIGHT* lights[3];
    for (int i = 0; i < 3; i++) {
      lights[i] = scene.CreateLight();
      ASSERT_NE(lights[i], nullptr);
      lights[i]->SetPosition(1.0f + i, 2.0f, 3.0f);
    }
    ASSERT_TRUE(scene.PrepareLights());
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(lights[i]->GetDataMatrix().elements[0], 1.0f + i);

    const std::vector<GRPSHADERPROGRAM*>& lit = scene.GetLitPrograms();
    auto listed = [&lit](const char* name) {
      for (GRPSHADERPROGRAM* program : lit)
        if (program->GetName() == name) return true;
      return false;
    };
    for (const char* name : {"DOTDiff", "DOT3", "DOTDiffPerFragment", "Skinning", "NormalMapping"})
      EXPECT_TRUE(listed(name)) << name;
    for (const char* name : {"Diffuse", "Texture", "Basic"}) EXPECT_FALSE(listed(name)) << name;
    EXPECT_EQ(GRPSCENE::AllowedLights, 1u);
  }
  GRPSHADERLIBRARY::Release();
}

TEST_F(SceneObjects, RefreshGivesUntexturedElementsDOTDiff) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* dot3 = GRPSHADERLIBRARY::Find("DOT3");
  GRPSHADERPROGRAM* dotDiff = GRPSHADERLIBRARY::Find("DOTDiff");
  GRPSHADERPROGRAM* diffuse = GRPSHADERLIBRARY::Find("Diffuse");
  ASSERT_NE(dotDiff, nullptr);
  {
    GRPSCENE scene;
    scene.Init(GRPSCENE::INIT_MAIN_PASS);
    GRPTEXTURE texture;
    GRPMATERIAL textured, plain;
    textured.SetTexture(0, &texture);

    struct CASE {
      const char* what;
      GRPMATERIAL* material;
      GRPSHADERPROGRAM* chosen;
      GRPSHADERPROGRAM* expected;
    };
    const CASE cases[] = {{"no material", nullptr, nullptr, dotDiff},
                          {"material without layers", &plain, nullptr, dotDiff},
                          {"textured material", &textured, nullptr, dot3},
                          {"own program", nullptr, diffuse, diffuse}};
    std::vector<GRPELEMENT*> elements;
    for (const CASE& c : cases) {
      GRPNODE* node = scene.CreateNode();
      node->SetMaterial(c.material);
      auto* element = new GRPELEMENT;
      element->SetNode(node);
      element->SetProgram(c.chosen);
      scene.AddElement(element);
      elements.push_back(element);
    }
    // A drawable that is no element keeps "DOT3".
    PROBEDRAWABLE probe;
    scene.GetMainPass()->AddDrawable(&probe);

    scene.Refresh();
    for (size_t i = 0; i < elements.size(); i++)
      EXPECT_EQ(elements[i]->GetProgram(), cases[i].expected) << cases[i].what;
    EXPECT_EQ(probe.program, dot3);
    scene.GetMainPass()->RemoveDrawable(&probe);
  }
  GRPSHADERLIBRARY::Release();
}
