// QUORL::SCENE, QUORL::LIGHT and QUORL::GRID without a GL context: set-up,
// the post-process chain and the draw order through recording stand-ins,
// picking, and what Clear, DeleteCameras and the destructor release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "FRAMEBUFFER.h"
#include "GRID.h"
#include "LIGHT.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::CAMERA;
using QUORL::ENTITY;
using QUORL::FRAMEBUFFER;
using QUORL::GRID;
using QUORL::LIGHT;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SCENE;

namespace {

using JOURNAL = std::vector<std::string>;

// Draws into a journal in place of GL.
class RECORDINGENTITY : public ENTITY {
 public:
  // The initialiser binds the member reference to the parameter of the same name, so the entity
  // writes straight into the test's vector, which has to outlive it.
  RECORDINGENTITY(std::string entityName, JOURNAL& journal) : journal(journal) {
    name = std::move(entityName);
    SetShader(nullptr);
  }
  void Draw() override { journal.push_back(name); }
  // The shader argument is ignored, so a test may pass nullptr. The "with:" prefix tells this pass
  // apart from a plain Draw in the same journal.
  void DrawWith(QUORL::SHADER*) override { journal.push_back("with:" + name); }
  JOURNAL& journal;
};

// A post-process that records the chain's steps.
class RECORDINGPOSTPROCESS : public FRAMEBUFFER {
 public:
  // `destroyed` is optional. When given, it must point to a flag that outlives the post-process,
  // because the destructor writes through it.
  RECORDINGPOSTPROCESS(const std::string& postName, JOURNAL& journal, bool* destroyed = nullptr)
      : journal(journal), destroyed(destroyed) {
    SetName(postName);
  }
  // The flag is set when this derived destructor runs, so a test can tell that deleting through a
  // FRAMEBUFFER pointer reached the whole object.
  ~RECORDINGPOSTPROCESS() override {
    if (destroyed) *destroyed = true;
  }
  void RenderScene() override { journal.push_back(GetName() + ".scene"); }
  // Both names go into one entry: "p2.from.p0" means p2 read the output of p0. A wrong link
  // therefore shows up as a wrong string, not just as a wrong order.
  void RenderFrom(FRAMEBUFFER* from) override { journal.push_back(GetName() + ".from." + from->GetName()); }
  void DrawToScreen() override { journal.push_back(GetName() + ".screen"); }
  JOURNAL& journal;
  bool* destroyed;
};

// A scene whose Draw only records.
class RECORDINGSCENE : public SCENE {
 public:
  explicit RECORDINGSCENE(JOURNAL& journal) : journal(journal) {}
  // "draw" appears when Render calls Draw on the scene itself. With a chain, the first
  // post-process's RenderScene takes that place and journals its own ".scene" entry instead.
  void Draw() override { journal.push_back("draw"); }
  JOURNAL& journal;
};

// Shared ground for the suites below. The screen size, the active camera, the registries and the
// mesh and material libraries are process-wide, so each test starts from a known size with no
// active camera and leaves the registries and libraries emptied for the next one.
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::ScreenWidth = 640;
    QUORL::ScreenHeight = 480;
    SCENE::SetProcessActiveCamera(nullptr);
  }
  // Runs after the test body has returned, so scenes that were locals there are already destroyed
  // when the registries and libraries are emptied.
  void TearDown() override {
    SCENE::SetProcessActiveCamera(nullptr);
    ENTITY::DeleteAll();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();
    MATERIAL::LIBRARY::Destroy();
  }

  // An object whose one entity is a box of half size 1 at z, or without mesh.
  static OBJECT* BoxAt(float z, bool withMesh = true) {
    // The name takes z cut to a whole number, so BoxAt(-10) is "box-10". The position goes on the
    // object's root node and leaves the entity's own node free for a test to scale.
    OBJECT* object = OBJECT::Create();
    object->name = "box" + std::to_string(static_cast<int>(z));
    ENTITY* entity = object->AddEntity(ENTITY::Create());
    if (withMesh) entity->SetMesh(MESH::Box(false));
    object->GetRootNode()->SetPosition(0, 0, z);
    return object;
  }
};

// The empty subclasses add no behaviour. They give scene, light and grid tests suite names of
// their own, which can be filtered separately while sharing one fixture.
class EntityScene : public SceneFixture {};
class EntityLight : public SceneFixture {};
class EntityGrid : public SceneFixture {};

// ============================================================ Init

TEST_F(EntityScene, InitMakesTheDefaultCameraLightAndGrid) {
  // Differs from the fixture's 640 x 480, so the viewport checked below can only match if Init
  // reads the globals at the time of the call.
  QUORL::ScreenWidth = 800;
  QUORL::ScreenHeight = 600;
  SCENE scene;
  EXPECT_FALSE(scene.IsInitialised());
  scene.Init();
  EXPECT_TRUE(scene.IsInitialised());

  // ASSERT rather than EXPECT: the next line takes front(), which is undefined on an empty vector.
  ASSERT_EQ(scene.GetCameras().size(), 1u);
  CAMERA* camera = scene.GetCameras().front();
  EXPECT_EQ(camera->GetName(), "default");
  EXPECT_EQ(scene.GetDefaultCamera(), camera);
  EXPECT_EQ(scene.GetSceneCamera(), camera);
  EXPECT_EQ(SCENE::GetActiveCamera(), camera);
  EXPECT_EQ(camera->GetViewport().width, 800);
  EXPECT_EQ(camera->GetViewport().height, 600);

  ASSERT_EQ(scene.GetLights().size(), 1u);
  const LIGHT* light = scene.GetLight(0);
  EXPECT_EQ(light->GetType(), LIGHT::TYPE_DIRECTIONAL);
  EXPECT_EQ(light->GetDirection().x, -1.0f);
  EXPECT_EQ(light->GetDirection().y, -1.0f);
  EXPECT_EQ(light->GetDirection().z, -1.0f);
  EXPECT_FLOAT_EQ(light->GetAmbient().r, 0.1f);
  EXPECT_EQ(light->GetDiffuse().g, 1.0f);
  EXPECT_EQ(light->GetSpecular().b, 2.0f);
  EXPECT_EQ(scene.GetLight(1), nullptr);

  ASSERT_NE(scene.GetGrid().GetPlane(), nullptr);
  EXPECT_FALSE(scene.GetGrid().IsVisible());
}

// Every Init adds a camera and a light; the first camera stays active.
TEST_F(EntityScene, InitTwiceAddsASecondCameraAndLight) {
  SCENE scene;
  scene.Init();
  CAMERA* first = scene.GetCameras().front();
  scene.Init();
  ASSERT_EQ(scene.GetCameras().size(), 2u);
  EXPECT_EQ(scene.GetCameras()[1]->GetName(), "default");
  EXPECT_EQ(scene.GetLights().size(), 2u);
  // After two Inits the two notions of camera part: the scene camera is still the first in the
  // list, while the default camera is the one made by the latest Init.
  EXPECT_EQ(scene.GetSceneCamera(), first);
  EXPECT_EQ(SCENE::GetActiveCamera(), first);
  EXPECT_EQ(scene.GetDefaultCamera(), scene.GetCameras()[1]);
}

// AddCamera sizes the default camera, not the one added, and makes the
// added one active only when none is.
TEST_F(EntityScene, AddCameraSizesTheDefaultCamera) {
  SCENE scene;
  CAMERA* early = new CAMERA;
  scene.AddCamera(early);  // no default camera yet: nothing is sized
  EXPECT_EQ(SCENE::GetActiveCamera(), early);
  EXPECT_EQ(early->GetViewport().width, 0);

  scene.Init();
  EXPECT_EQ(scene.GetSceneCamera(), early) << "the first camera of the list";
  // The size changes between Init and the next AddCamera, so 320 x 200 on the default camera can
  // only have been set by that second AddCamera. The added camera keeps width 0.
  QUORL::ScreenWidth = 320;
  QUORL::ScreenHeight = 200;
  CAMERA* late = new CAMERA;
  scene.AddCamera(late);
  EXPECT_EQ(late->GetViewport().width, 0);
  EXPECT_EQ(scene.GetDefaultCamera()->GetViewport().width, 320);
  EXPECT_EQ(scene.GetDefaultCamera()->GetViewport().height, 200);
  EXPECT_EQ(SCENE::GetActiveCamera(), early);
}

TEST_F(EntityScene, SkyMaterialReachesOnlyPresentCameras) {
  SCENE scene;
  MATERIAL sky;
  CAMERA* before = scene.CreateCamera();
  // Called between the two CreateCamera calls on purpose: the material is handed to cameras
  // already in the list, and one created later starts without it although the scene still
  // remembers it.
  scene.SetSkyMaterial(&sky);
  CAMERA* after = scene.CreateCamera();
  EXPECT_EQ(before->GetSky()->GetMaterial(), &sky);
  EXPECT_EQ(after->GetSky()->GetMaterial(), nullptr);
  EXPECT_EQ(scene.GetSkyMaterial(), &sky);
  EXPECT_EQ(SCENE::GetActiveCamera(), nullptr) << "CreateCamera makes nothing active";
}

// ============================================================ building and look-ups

TEST_F(EntityScene, AddTakesTheObjectsLightsAndCameras) {
  SCENE scene;
  EXPECT_FALSE(scene.Add(nullptr));
  EXPECT_TRUE(scene.GetObjects().empty());

  OBJECT* model = OBJECT::Create();
  model->name = "model";
  LIGHT* light = new LIGHT;
  CAMERA* camera = new CAMERA;
  // The light and camera are put into the object's own lists first. Add then brings the same
  // pointers into the scene's lists, and the camera becomes active because none was.
  model->GetLights().push_back(light);
  model->GetCameras().push_back(camera);
  ENTITY* part = model->AddEntity(ENTITY::Create());
  part->name = "part";
  EXPECT_TRUE(scene.Add(model));
  EXPECT_EQ(scene.GetLights(), std::vector<LIGHT*>{light});
  EXPECT_EQ(scene.GetCameras(), std::vector<CAMERA*>{camera});
  EXPECT_EQ(SCENE::GetActiveCamera(), camera);

  ENTITY* loose = ENTITY::Create();
  loose->name = "loose";
  scene.AddEntity(loose);
  NODE* node = scene.CreateNode();
  node->SetName("pivot");
  JOURNAL journal;
  scene.AddPostProcess(new RECORDINGPOSTPROCESS("bloom", journal));

  EXPECT_EQ(scene.FindNode("pivot"), node);
  EXPECT_EQ(scene.FindNode("Pivot"), nullptr) << "names compare case-sensitively";
  EXPECT_EQ(scene.FindObject("model"), model);
  EXPECT_EQ(scene.FindEntity("loose"), loose);
  EXPECT_EQ(scene.FindEntity("model"), part) << "the first entity of the object of that name";
  EXPECT_EQ(scene.FindEntity("nothing"), nullptr);
  ASSERT_NE(scene.FindPostProcess("bloom"), nullptr);
  EXPECT_EQ(scene.FindPostProcess("bloom")->GetScene(), &scene);
  EXPECT_EQ(scene.FindPostProcess("hdr"), nullptr);

  // An object without entities: the look-up by object name finds it but has no first entity to
  // return, so the answer must be null.
  OBJECT* empty = OBJECT::Create();
  empty->name = "empty";
  scene.Add(empty);
  EXPECT_EQ(scene.FindEntity("empty"), nullptr);
}

// ============================================================ the chain

TEST_F(EntityScene, RenderRunsTheEnabledPostProcessesAsAChain) {
  struct CASE {
    std::vector<bool> enabled;
    JOURNAL expected;
  };
  // Each row gives the enabled flags and the journal Render must leave. For {true, false, true},
  // p0 renders the scene, p1 is passed over, p2 reads from p0 and, being the last enabled one,
  // goes to the screen.
  const CASE cases[] = {
      {{}, {"draw"}},
      {{false, false}, {"draw"}},
      {{true}, {"p0.scene", "p0.screen"}},
      {{true, false, true}, {"p0.scene", "p2.from.p0", "p2.screen"}},
      {{false, true, true, true}, {"p1.scene", "p2.from.p1", "p3.from.p2", "p3.screen"}},
  };
  for (const CASE& c : cases) {
    JOURNAL journal;
    RECORDINGSCENE scene(journal);
    // Keeps plain pointers for the checks after Render. The scene releases the post-processes when
    // it goes out of scope at the end of each round, so nothing is deleted here.
    std::vector<RECORDINGPOSTPROCESS*> chain;
    for (size_t i = 0; i < c.enabled.size(); i++) {
      chain.push_back(new RECORDINGPOSTPROCESS("p" + std::to_string(i), journal));
      chain.back()->enabled = c.enabled[i];
      scene.AddPostProcess(chain.back());
    }
    scene.Render();
    EXPECT_EQ(journal, c.expected) << c.enabled.size() << " post-processes";
    for (size_t i = 0; i < chain.size(); i++)
      if (!c.enabled[i]) {
        EXPECT_EQ(chain[i]->GetSource(), nullptr) << "a disabled one is never linked";
      }
  }
}

TEST_F(EntityScene, TheSourceOfEachLinkIsTheEnabledOneBeforeIt) {
  JOURNAL journal;
  RECORDINGSCENE scene(journal);
  auto* first = new RECORDINGPOSTPROCESS("first", journal);
  auto* skipped = new RECORDINGPOSTPROCESS("skipped", journal);
  auto* last = new RECORDINGPOSTPROCESS("last", journal);
  skipped->enabled = false;
  for (auto* p : {first, skipped, last}) scene.AddPostProcess(p);
  scene.Render();
  EXPECT_EQ(last->GetSource(), first);
  // The head of the chain renders the scene itself and so has no source.
  EXPECT_EQ(first->GetSource(), nullptr);
}

// ============================================================ draw order

TEST_F(EntityScene, DrawsEntitiesThenOpaqueThenBlendedObjects) {
  JOURNAL journal;
  SCENE scene;
  MATERIAL glass;
  glass.blending = true;

  OBJECT* blended = OBJECT::Create();
  blended->AddEntity(new RECORDINGENTITY("blended", journal))->SetMaterial(&glass);
  OBJECT* opaque = OBJECT::Create();
  opaque->AddEntity(new RECORDINGENTITY("opaque", journal));
  // The blended object is added before the opaque one, so the expected order can't come from the
  // order of insertion.
  scene.Add(blended);
  scene.Add(opaque);
  RECORDINGENTITY loose("loose", journal);
  scene.AddEntity(&loose);

  scene.UpdateObjects();  // the has-blended flags
  LogCapture log;
  scene.Draw();
  // The second Draw shows that the order holds from frame to frame, and gives the missing-camera
  // message a chance to be logged again, which the count below rules out.
  scene.Draw();
  EXPECT_EQ(journal, (JOURNAL{"loose", "opaque", "blended", "loose", "opaque", "blended"}));
  // No camera: the camera work is skipped and said once.
  EXPECT_EQ(log.From("QUORL::SCENE::Draw").size(), 1u);

  // The recording entities are not in the registry: the objects only list them.
  for (OBJECT* object : scene.GetObjects())
    for (ENTITY* entity : object->GetEntities()) delete entity;
  // The entities were deleted just above, so the lists are emptied before the scene is destroyed;
  // otherwise they would still hold dangling pointers.
  for (OBJECT* object : scene.GetObjects()) object->GetEntities().clear();
  scene.GetEntities().clear();
}

TEST_F(EntityScene, DrawEntitiesWithKeepsOnlyOutlinedOnesWhenAsked) {
  JOURNAL journal;
  SCENE scene;
  RECORDINGENTITY outlinedLoose("a", journal), plainLoose("b", journal);
  outlinedLoose.SetOutline(true);
  scene.AddEntity(&outlinedLoose);
  scene.AddEntity(&plainLoose);
  OBJECT* object = OBJECT::Create();
  scene.Add(object);
  RECORDINGENTITY outlinedPart("c", journal), plainPart("d", journal);
  outlinedPart.SetOutline(true);
  object->AddEntity(&outlinedPart);
  object->AddEntity(&plainPart);

  // The null shader is enough because the recording entities never use it. Loose entities come
  // before those of objects, in the order they were added.
  scene.DrawEntitiesWith(nullptr, true);
  EXPECT_EQ(journal, (JOURNAL{"with:a", "with:c"}));
  journal.clear();
  scene.DrawEntitiesWith(nullptr, false);
  EXPECT_EQ(journal, (JOURNAL{"with:a", "with:b", "with:c", "with:d"}));
  object->GetEntities().clear();
}

// ============================================================ picking

TEST_F(EntityScene, PickReturnsHitsNearestFirst) {
  SCENE scene;
  // The far box is added first, so near-first results need sorting by distance. The meshless one
  // at -3 would lie in front of both if it were tested.
  OBJECT* far = BoxAt(-10);
  OBJECT* near = BoxAt(-5);
  OBJECT* hidden = BoxAt(-3, false);  // meshless: skipped
  for (OBJECT* o : {far, near, hidden}) scene.Add(o);

  std::vector<SCENE::HIT> hits;
  // Origin first, then direction: from the origin along -z. The boxes reach 1 towards the ray, so
  // the one at -5 is hit at distance 4 and the one at -10 at distance 9.
  GRPRAY ray(0, 0, 0, 0, 0, -1);
  ASSERT_EQ(scene.Pick(ray, hits, 1), 2);
  EXPECT_EQ(hits[0].object, near);
  EXPECT_NEAR(hits[0].distance, 4.0, 1e-5);
  EXPECT_NEAR(hits[0].point.z, -4.0f, 1e-5f);
  EXPECT_EQ(hits[0].entity, near->GetEntities().front());
  EXPECT_EQ(hits[0].mask, 1);
  EXPECT_EQ(hits[1].object, far);
  EXPECT_NEAR(hits[1].distance, 9.0, 1e-5);

  // A ray missing every box; a ray too short for the far box.
  EXPECT_EQ(scene.Pick(GRPRAY(0, 0, 0, 0, 1, 0), hits, 1), 0);
  // The vector still held two hits from the previous call, so Pick has to empty it even when it
  // finds nothing.
  EXPECT_TRUE(hits.empty());
  GRPRAY shortRay(0, 0, 0, 0, 0, -1);
  // 6 lies between the two hit distances, 4 and 9, so the near box stays within reach and the far
  // one drops out.
  shortRay.length = 6;
  ASSERT_EQ(scene.Pick(shortRay, hits, 1), 1);
  EXPECT_EQ(hits[0].object, near);

  // Masks: an object sharing no bit is never tested.
  near->pickMask = 2;
  ASSERT_EQ(scene.Pick(ray, hits, 1), 1);
  EXPECT_EQ(hits[0].object, far);
  ASSERT_EQ(scene.Pick(ray, hits, 3), 2);
  // The hit reports the shared bits: the request 3 and the object's pickMask 2 have 2 in common. A
  // request of 4 meets neither object.
  EXPECT_EQ(hits[0].mask, 2);
  EXPECT_EQ(scene.Pick(ray, hits, 4), 0);
}

// A scaled entity: the hit lies on its scaled box, in world units.
TEST_F(EntityScene, PickCarriesTheRayThroughTheEntitysMatrix) {
  SCENE scene;
  OBJECT* wide = BoxAt(0);
  // The scale goes on the entity's own node, below the root. Half size 1 becomes 3, so a ray from
  // x = 10 along -x meets the face at x = 3 after 7 units.
  wide->GetEntities().front()->GetNode()->SetScale(3, 3, 3);
  scene.Add(wide);
  std::vector<SCENE::HIT> hits;
  GRPRAY ray(10, 0, 0, -1, 0, 0);
  ASSERT_EQ(scene.Pick(ray, hits, 1), 1);
  EXPECT_NEAR(hits[0].point.x, 3.0f, 1e-4f);
  EXPECT_NEAR(hits[0].distance, 7.0, 1e-4);
  // Guards the conversion of the length as well. In the box's unscaled space the face is only
  // about 2.33 units away (10/3 - 1), so a length of 6.5 applied there unconverted would wrongly
  // count as a hit.
  ray.length = 6.5f;  // world units: ends short of the face at x = 3
  EXPECT_EQ(scene.Pick(ray, hits, 1), 0);
}

// ============================================================ release

TEST_F(EntityScene, ClearThenInitKeepsPostProcessesAndSky) {
  JOURNAL journal;
  MATERIAL sky;
  SCENE scene;
  scene.Init();
  scene.AddPostProcess(new RECORDINGPOSTPROCESS("chain", journal));
  scene.SetSkyMaterial(&sky);
  scene.Add(BoxAt(-2));
  // Both counts are taken after the box is added and before the two CreateNode calls, so Clear
  // must bring the node count back to exactly this number and the object count to one less.
  const int objectsBefore = OBJECT::GetListCount();
  const int nodesBefore = NODE::GetRegistryCount();
  scene.CreateNode();
  scene.CreateNode();

  scene.Clear();
  EXPECT_EQ(NODE::GetRegistryCount(), nodesBefore) << "released nodes leave the registry";
  EXPECT_EQ(OBJECT::GetListCount(), objectsBefore - 1);
  EXPECT_TRUE(scene.GetCameras().empty());
  EXPECT_TRUE(scene.GetLights().empty());
  EXPECT_TRUE(scene.GetNodes().empty());
  EXPECT_EQ(scene.GetGrid().GetPlane(), nullptr);
  EXPECT_EQ(SCENE::GetActiveCamera(), nullptr);
  EXPECT_EQ(scene.GetSceneCamera(), nullptr);
  EXPECT_EQ(scene.GetDefaultCamera(), nullptr);

  // A cleared scene can be set up again: its new camera becomes active because Clear left none,
  // and the post-process and sky are still those given before.
  scene.Init();
  EXPECT_EQ(scene.GetCameras().size(), 1u);
  EXPECT_EQ(SCENE::GetActiveCamera(), scene.GetCameras().front());
  EXPECT_EQ(scene.GetLights().size(), 1u);
  EXPECT_NE(scene.FindPostProcess("chain"), nullptr);
  EXPECT_EQ(scene.GetSkyMaterial(), &sky);
  // Under the sanitizer: no node is released twice, no light leaks.
  NODE::DeleteAll();
}

TEST_F(EntityScene, KeptObjectsSurviveClearAndDestruction) {
  OBJECT* kept = BoxAt(-1);
  kept->keep = true;
  {
    SCENE scene;
    scene.Add(kept);
    scene.Add(BoxAt(-2));
    scene.Clear();
    EXPECT_TRUE(scene.GetObjects().empty());
    // Reads through the pointer after Clear, so an object that had been released would show up
    // here under the sanitizer.
    EXPECT_EQ(kept->name, "box-1");
    // Added again so that the scene's destructor, run at the closing brace, meets a kept object
    // too and not just Clear.
    scene.Add(kept);
  }
  EXPECT_EQ(kept->GetEntities().size(), 1u);
  EXPECT_NE(kept->GetEntities().front()->GetMesh(), nullptr) << "its entity lives on in the registry";
  // Neither Clear nor the destructor released it, so the test deletes it itself.
  delete kept;
}

TEST_F(EntityScene, DeletingCamerasForgetsThemEverywhere) {
  SCENE scene;
  scene.Init();
  scene.DeleteLights();
  EXPECT_TRUE(scene.GetLights().empty());
  scene.DeleteCameras();
  EXPECT_TRUE(scene.GetCameras().empty());
  EXPECT_EQ(scene.GetSceneCamera(), nullptr);
  EXPECT_EQ(scene.GetDefaultCamera(), nullptr);
  EXPECT_EQ(SCENE::GetActiveCamera(), nullptr);

  // Another scene's camera stays the process-wide one.
  SCENE other;
  // No camera is active at this point, so the one this Init makes takes the place.
  other.Init();
  CAMERA* active = SCENE::GetActiveCamera();
  scene.CreateCamera();
  // Deletes a camera that was never active, since CreateCamera activates nothing. The process-wide
  // pointer may be reset only when it refers to one of the scene's own cameras.
  scene.DeleteCameras();
  EXPECT_EQ(SCENE::GetActiveCamera(), active);
}

TEST_F(EntityScene, TheDestructorReleasesPostProcessesThroughTheirDestructor) {
  JOURNAL journal;
  // Declared outside the block so that it still exists when the scene's destructor releases the
  // post-process and writes to it.
  bool destroyed = false;
  {
    SCENE scene;
    scene.Init();
    scene.AddPostProcess(new RECORDINGPOSTPROCESS("p", journal, &destroyed));
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(SCENE::GetActiveCamera(), nullptr) << "its cameras are forgotten";
}

// ============================================================ lights

TEST_F(EntityLight, DefaultsAndTheNodeItMakes) {
  // The registry size before the light exists is also the number in its node's name: with 5 nodes
  // registered, the new one is "Node 5 Light".
  const int before = NODE::GetRegistryCount();
  LIGHT light;
  EXPECT_EQ(light.GetType(), LIGHT::TYPE_POINT);
  ASSERT_NE(light.GetNode(), nullptr);
  EXPECT_EQ(light.GetNode()->GetName(), "Node " + std::to_string(before) + " Light");
  EXPECT_EQ(NODE::GetRegistryCount(), before + 1);
  EXPECT_FLOAT_EQ(light.GetAmbient().r, 0.2f);
  EXPECT_EQ(light.GetFramebuffer(), -1);
  EXPECT_FALSE(light.IsLayoutBuilt());
  EXPECT_FALSE(LIGHT::GetShadows());
  EXPECT_EQ(LIGHT(LIGHT::TYPE_SPOT).GetType(), LIGHT::TYPE_SPOT);

  // The angles go in as degrees and are kept as cosines: cos 60 = 0.5 and cos 90 = 0. The
  // tolerance is there because the cosine of 90 degrees doesn't come out as exactly zero in
  // floating point.
  light.SetCut(60, 90);
  EXPECT_NEAR(light.GetCut()[0], 0.5f, 1e-6f);
  EXPECT_NEAR(light.GetCut()[1], 0.0f, 1e-6f);
  light.SetDirection(1, 2, 3);
  light.AddDirection(1, 1, 1);
  EXPECT_EQ(light.GetDirection().z, 4.0f);
}

// ============================================================ grid

TEST_F(EntityGrid, InitMakesOneHiddenGridObject) {
  GRID grid;
  EXPECT_FALSE(grid.IsVisible());
  EXPECT_EQ(grid.GetScale(), 10);
  grid.Free();  // nothing to free: harmless
  EXPECT_EQ(grid.GetPlane(), nullptr);

  grid.Init();
  OBJECT* plane = grid.GetPlane();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->name, "grid");
  EXPECT_FALSE(plane->visible);
  ASSERT_EQ(plane->GetEntities().size(), 1u);
  EXPECT_EQ(plane->GetEntities().front()->GetShader(), QUORL::SHADER::Get("grid"));
  EXPECT_EQ(plane->GetEntities().front()->GetMesh(), MESH::ScreenPlane());
  grid.Init();
  EXPECT_EQ(grid.GetPlane(), plane) << "one plane object";

  // The shader is swapped on the same entity, not on a new plane, so `plane` stays valid.
  // SetTexture with null then brings the "grid" shader back.
  grid.SetDefaultPlane();
  EXPECT_EQ(plane->GetEntities().front()->GetShader(), QUORL::SHADER::Get("defaultinfiniteplane"));
  grid.SetTexture(nullptr);
  EXPECT_EQ(plane->GetEntities().front()->GetShader(), QUORL::SHADER::Get("grid"));

  grid.Free();
  grid.Free();
  EXPECT_EQ(grid.GetPlane(), nullptr);
  // Set while no plane exists: the flag is remembered and applied when Init builds the plane,
  // which is then visible from the start, unlike the first one.
  grid.SetFlag(1);
  grid.Init();
  EXPECT_TRUE(grid.GetPlane()->visible);
  grid.SetFlag(0);
  EXPECT_FALSE(grid.IsVisible());
}

}  // namespace
