// The game's scenes as their builders leave them, without drawing: names,
// cameras, the overlay items' pixel places and sizes for the screen they
// were built for, the targeting strip, and the shelves' camera, light and
// model read from the generated resources.
//
// Sections: fixture; card scene; UI scene; exploration UI scene; shelves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "FONT.h"
#include "GLOAMWICK.h"
#include "LIGHT.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RESOURCEFOLDERS.h"
#include "SHADER.h"
#include "TEXTURE.h"

namespace {

// --- fixture ------------------------------------------------------------------

std::string Resources() { return std::string(QUORL_TEST_DATA_DIR "/../../resources"); }

// The game's resources, a 1280 by 720 screen, and the interface materials the
// load task would have made.
class GameScenes : public ::testing::Test {
 protected:
  // Saves the process-wide settings before changing them, so that TearDown can put them back for
  // the next test. The folders are set before CreateMaterials runs, and the screen size before a
  // test calls a builder, because the layouts are worked out from these globals.
  void SetUp() override {
    savedBase = RESOURCEFOLDERS::Instance()->GetBase();
    RESOURCEFOLDERS::Instance()->SetBase(Resources());
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(Resources() + "/graphics");
    savedWidth = QUORL::ScreenWidth;
    savedHeight = QUORL::ScreenHeight;
    SetScreen(1280, 720);
    game = std::make_unique<GLOAMWICK>();
    game->CreateMaterials();
  }
  void TearDown() override {
    // The exploration overlay is listed by two scenes; the game's teardown
    // leaves it to the UI scene.
    game->explore.exploreUIScene.GetObjects().clear();
    // The game goes before the libraries: its overlay items point at materials that the material
    // library hands out, so destroying the library first would leave them dangling while the game
    // is torn down.
    game.reset();
    QUORL::FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::ScreenWidth = savedWidth;
    QUORL::ScreenHeight = savedHeight;
    RESOURCEFOLDERS::Instance()->SetBase(savedBase);
  }
  // Changes the two globals and opens no window. Call it before the builder whose layout is to be
  // checked, as the rebuilding test does.
  static void SetScreen(int width, int height) {
    QUORL::ScreenWidth = width;
    QUORL::ScreenHeight = height;
  }

  // Checks an item's place in pixels, with z at 0. A null item ends only this helper: ASSERT_NE
  // returns from the function it stands in, so the calling test goes on after the failure and must
  // guard its own later use of the pointer.
  static void ExpectAt(QUORL::ENTITY* item, float x, float y) {
    ASSERT_NE(item, nullptr);
    // The float comparison allows a few units in the last place, so a place worked out from the
    // screen size, such as 12.8 for a width of 1280, need not match the literal bit for bit.
    EXPECT_FLOAT_EQ(item->GetNode()->GetPosition().x, x) << item->name;
    EXPECT_FLOAT_EQ(item->GetNode()->GetPosition().y, y) << item->name;
    EXPECT_FLOAT_EQ(item->GetNode()->GetPosition().z, 0) << item->name;
  }
  // An item's width and height in pixels are the x and y scale of its node; z has to stay 1. A
  // null item is handled as in ExpectAt.
  static void ExpectSize(QUORL::ENTITY* item, float width, float height) {
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->GetNode()->GetScale().x, width) << item->name;
    EXPECT_FLOAT_EQ(item->GetNode()->GetScale().y, height) << item->name;
    EXPECT_FLOAT_EQ(item->GetNode()->GetScale().z, 1) << item->name;
  }
  // One orthographic camera of the name over the whole screen, active.
  static void ExpectInterfaceCamera(QUORL::SCENE& scene, const std::string& name, int width, int height) {
    // Guards the front() below, which is undefined on an empty list, and also catches a rebuild
    // that leaves the earlier camera beside the new one.
    ASSERT_EQ(scene.GetCameras().size(), 1u);
    QUORL::CAMERA* camera = scene.GetCameras().front();
    EXPECT_EQ(camera->GetName(), name);
    EXPECT_EQ(camera->GetProjection(), 0);
    EXPECT_EQ(camera->GetViewport().x, 0);
    EXPECT_EQ(camera->GetViewport().y, 0);
    EXPECT_EQ(camera->GetViewport().width, width);
    EXPECT_EQ(camera->GetViewport().height, height);
    EXPECT_EQ(scene.GetSceneCamera(), camera);
    EXPECT_TRUE(scene.GetLights().empty());
  }

  // GoogleTest makes a new fixture object for each test, so each one starts with a game that has
  // its materials but none of the scenes built by the tests.
  std::unique_ptr<GLOAMWICK> game;
  std::string savedBase;
  int savedWidth = 0, savedHeight = 0;
};

// --- card scene -----------------------------------------------------------------

TEST_F(GameScenes, CardSceneLooksStraightDownFromItsCamera) {
  // The load task builds it while the intro draws with its own camera.
  QUORL::SCENE intro;
  // Init has to leave an active camera behind; the null check that follows keeps the comparisons
  // below from passing as null against null.
  intro.Init();
  QUORL::CAMERA* introCamera = QUORL::SCENE::GetActiveCamera();
  ASSERT_NE(introCamera, nullptr);
  game->BuildCardScene();
  // Checked after each of the two builders, so a failure tells which of them took the active
  // camera away from the intro.
  EXPECT_EQ(QUORL::SCENE::GetActiveCamera(), introCamera);
  game->BuildShelvesScene();
  EXPECT_EQ(QUORL::SCENE::GetActiveCamera(), introCamera);

  QUORL::SCENE& scene = game->cardScene;
  EXPECT_EQ(scene.name, "cards");
  ASSERT_FALSE(scene.GetCameras().empty());
  QUORL::CAMERA* camera = scene.GetCameras().front();
  EXPECT_EQ(camera->GetName(), "card_Cam");
  EXPECT_EQ(camera->GetViewport().width, 1280);
  EXPECT_EQ(camera->GetViewport().height, 720);
  EXPECT_FLOAT_EQ(camera->GetEye().x, 2.0f);
  EXPECT_FLOAT_EQ(camera->GetEye().y, 6.0f);
  EXPECT_FLOAT_EQ(camera->GetEye().z, -1.78f) << "a little nearer the hand than -1.9, so no card is cut";
  EXPECT_FLOAT_EQ(camera->GetAngles().x, 270.0f);
  EXPECT_FLOAT_EQ(camera->GetAngles().y, -90.0f);
  EXPECT_FLOAT_EQ(camera->GetAngles().z, 0.0f);
  EXPECT_FLOAT_EQ(camera->GetDistance(), 10.0f);
  EXPECT_FALSE(scene.GetGrid().IsVisible());
}

// --- UI scene ---------------------------------------------------------------------

TEST_F(GameScenes, UISceneLaysItsButtonsOutForTheScreen) {
  ASSERT_TRUE(game->BuildUIScene());
  EXPECT_EQ(game->uiScene.name, "UI SCENE");
  ExpectInterfaceCamera(game->uiScene, "UI CAM", 1280, 720);

  QUORL::OVERLAY* overlay = game->uiOverlay;
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(game->uiScene.GetObjects().size(), 1u);
  EXPECT_EQ(game->uiScene.GetObjects().front(), overlay);
  // The expected camera belongs to the game's own scene, although the overlay is listed in
  // uiScene, whose "UI CAM" was checked above.
  EXPECT_EQ(overlay->GetCamera(), game->GetScene().GetSceneCamera());

  // The label, END TURN and DECK, in that order.
  ASSERT_EQ(overlay->GetEntities().size(), 3u);
  QUORL::ENTITY* label = overlay->GetEntities()[0];
  QUORL::ENTITY* endTurn = overlay->GetEntities()[1];
  QUORL::ENTITY* deck = overlay->GetEntities()[2];
  EXPECT_EQ(label->name, "mouseover");
  EXPECT_NE(dynamic_cast<QUORL::OVERLAY::TEXT*>(label), nullptr);
  // y grows upwards, so 684 puts the label 36 pixels below the top edge at 720.
  ExpectAt(label, 0, 684);
  EXPECT_EQ(endTurn->name, "endturn");
  ExpectSize(endTurn, 128, 36);
  // The button ends flush with the right edge, 1152 + 128 = 1280, and its lower edge lies at half
  // the height, 720 / 2 = 360.
  ExpectAt(endTurn, 1152, 360);
  EXPECT_EQ(deck->name, "deck");
  ExpectSize(deck, 64, 72);
  ExpectAt(deck, 12.8f, 360);
  EXPECT_EQ(overlay->Find("deck"), deck);

  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  EXPECT_EQ(endTurn->GetMaterial(), materials->Find("endturn"));
  // The texture is found by its whole "sprite(...)" text, so the path and both numbers must be
  // spelled exactly as they were when the material was made.
  EXPECT_EQ(endTurn->GetMaterial()->GetTexture(0), materials->FindTexture("sprite(gloamwick/EndTurn.png,1,4)"));
  // at() throws when there is no entry 3, which GoogleTest reports as a failure of this test. The
  // exploration overlay's deck is expected to share this same material.
  EXPECT_EQ(deck->GetMaterial(), game->uiMaterials.at(3));
  EXPECT_EQ(dynamic_cast<QUORL::OVERLAY::BUTTON*>(deck)->device, game->GetMouse());
}

TEST_F(GameScenes, TargetingStripWaitsHiddenInTheStageScene) {
  ASSERT_TRUE(game->BuildUIScene());
  // BuildUIScene makes the strip too, but puts it in the game's own scene and not in uiScene,
  // which is why one call fills two scenes.
  QUORL::OBJECT* strip = game->targetingStrip;
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(game->GetScene().GetObjects().size(), 1u);
  EXPECT_EQ(game->GetScene().GetObjects().front(), strip);
  EXPECT_FALSE(strip->visible);
  ASSERT_EQ(strip->GetEntities().size(), 1u);
  QUORL::ENTITY* arc = strip->GetEntities().front();
  EXPECT_NE(dynamic_cast<QUORL::STRIP*>(arc->GetMesh()), nullptr);
  EXPECT_EQ(arc->GetShader(), QUORL::SHADER::Get("diffuse"));
  // Null is the expected value here: the arc is set up with a shader and the entity colour checked
  // below, not with a material from the library.
  EXPECT_EQ(arc->GetMaterial(), nullptr);
  EXPECT_FLOAT_EQ(arc->GetSpeed(), 0);
  EXPECT_TRUE(arc->doubleSided);
  EXPECT_FLOAT_EQ(arc->color.r, 0.905f);
  EXPECT_FLOAT_EQ(arc->color.g, 0.874f);
  EXPECT_FLOAT_EQ(arc->color.b, 0.431f);
  EXPECT_FLOAT_EQ(arc->color.a, 1.0f);
}

TEST_F(GameScenes, RebuildingTheUISceneReplacesItsCameraAndReadsTheScreenAgain) {
  ASSERT_TRUE(game->BuildUIScene());
  // What the encounter set-up does between two fights.
  game->uiScene.Clear();
  // Both scenes are emptied because BuildUIScene fills both: the overlay goes into uiScene, the
  // targeting strip into this one.
  game->GetScene().Clear();
  SetScreen(1000, 600);
  ASSERT_TRUE(game->BuildUIScene());
  ExpectInterfaceCamera(game->uiScene, "UI CAM", 1000, 600);
  // Unlike the card and shelves builders, which must leave the intro's camera active, this build
  // ends with its own camera as the active one.
  EXPECT_EQ(QUORL::SCENE::GetActiveCamera(), game->uiScene.GetCameras().front());
  // Places and sizes follow the screen in proportion: 1152 of 1280 is nine tenths, which gives 900
  // of 1000, and half of 600 is 300. The deck is a twentieth of the width by a tenth of the
  // height, so 64 by 72 becomes 50 by 60.
  ExpectAt(game->uiOverlay->Find("endturn"), 900, 300);
  ExpectSize(game->uiOverlay->Find("deck"), 50, 60);
}

// --- exploration UI scene -----------------------------------------------------------

TEST_F(GameScenes, ExploreUISceneOverlayIsAlsoInTheUIScene) {
  // The shelves scene comes first because the exploration overlay is expected to use that scene's
  // camera, which has to exist by then.
  game->BuildShelvesScene();
  game->BuildExploreUIScene();
  QUORL::SCENE& scene = game->explore.exploreUIScene;
  EXPECT_EQ(scene.name, "Explore UI scene");
  ExpectInterfaceCamera(scene, "Explore UI CAM", 1280, 720);

  QUORL::OVERLAY* overlay = game->explore.exploreOverlay;
  ASSERT_NE(overlay, nullptr);
  ASSERT_EQ(scene.GetObjects().size(), 1u);
  EXPECT_EQ(scene.GetObjects().front(), overlay);
  ASSERT_EQ(game->uiScene.GetObjects().size(), 1u);
  EXPECT_EQ(game->uiScene.GetObjects().front(), overlay);
  EXPECT_EQ(overlay->GetCamera(), game->shelvesScene.GetCameras().front());
  EXPECT_EQ(overlay->GetScene(), &game->uiScene);  // the scene that deletes it

  ASSERT_EQ(game->explore.exploreItems.size(), 2u);
  QUORL::OVERLAY::ITEM* label = game->explore.exploreItems.at("mouseover");
  QUORL::OVERLAY::ITEM* deck = game->explore.exploreItems.at("deck");
  ASSERT_EQ(overlay->GetEntities().size(), 2u);
  EXPECT_EQ(overlay->GetEntities()[0], label);
  EXPECT_EQ(overlay->GetEntities()[1], deck);
  ExpectAt(label, 0, 684);
  ExpectAt(deck, 12.8f, 360);
  ExpectSize(deck, 64, 72);
  EXPECT_EQ(deck->GetState(), 0);
  EXPECT_TRUE(deck->visible);
  EXPECT_EQ(deck->GetMaterial(), game->uiMaterials.at(3));

  // A second set-up starts the scene afresh: one camera, one new overlay.
  game->uiScene.GetObjects().clear();  // the earlier overlay stays listed there only
  // Nothing may use this pointer, the two items taken from the overlay, or the exploration scene's
  // object list between this delete and the build below.
  delete overlay;
  game->BuildExploreUIScene();
  ExpectInterfaceCamera(scene, "Explore UI CAM", 1280, 720);
  ASSERT_EQ(scene.GetObjects().size(), 1u);
  EXPECT_EQ(scene.GetObjects().front(), game->explore.exploreOverlay);
  // The map has to be refilled along with the overlay, since an entry kept from the first build
  // would point at an item deleted with it.
  EXPECT_EQ(game->explore.exploreItems.at("deck"), game->explore.exploreOverlay->Find("deck"));
}

// --- shelves ----------------------------------------------------------------------

TEST_F(GameScenes, ShelvesSceneCameraLightAndModel) {
  std::vector<std::pair<float, float>> before;  // u and v of each entity's first vertex
  {
    // This copy of the model is deleted at the end of the block; just the numbers stored in
    // "before" outlive it, so the checks below don't depend on its entities.
    std::unique_ptr<QUORL::OBJECT> read(QUORL::MODEL::Load("gloamwick/shelves.fbx", 0, 0));
    ASSERT_NE(read, nullptr);
    for (QUORL::ENTITY* entity : read->GetEntities()) {
      const QUORL::MESH* mesh = entity->GetMesh();
      ASSERT_TRUE(mesh && mesh->GetVertexCount() > 0);
      before.emplace_back(mesh->GetVertices()[0].texCoord[0], mesh->GetVertices()[0].texCoord[1]);
    }
  }
  game->BuildShelvesScene();
  QUORL::SCENE& scene = game->shelvesScene;
  ASSERT_FALSE(scene.GetCameras().empty());
  QUORL::CAMERA* camera = scene.GetCameras().front();
  EXPECT_EQ(camera->GetViewport().width, 1280);
  EXPECT_EQ(camera->GetViewport().height, 720);
  EXPECT_FLOAT_EQ(camera->GetEye().x, -2.321097f);
  EXPECT_FLOAT_EQ(camera->GetEye().y, 0.05061028f);
  EXPECT_FLOAT_EQ(camera->GetEye().z, -0.04187059f);
  // The angle is compared as stored: wrapping it to 0 would keep the same direction but fail here.
  EXPECT_FLOAT_EQ(camera->GetAngles().x, 360.0f);
  EXPECT_FLOAT_EQ(camera->GetAngles().y, 16.0f);
  EXPECT_FLOAT_EQ(camera->GetDistance(), 2.0f);
  EXPECT_EQ(camera->GetMode(), 3);
  EXPECT_FALSE(scene.GetGrid().IsVisible());

  ASSERT_EQ(scene.GetLights().size(), 1u);
  QUORL::LIGHT* light = scene.GetLights().front();
  EXPECT_EQ(light->GetType(), QUORL::LIGHT::TYPE_POINT);
  EXPECT_FLOAT_EQ(light->GetNode()->GetPosition().x, -3.0f);
  EXPECT_FLOAT_EQ(light->GetNode()->GetPosition().y, 3.0f);
  EXPECT_FLOAT_EQ(light->GetNode()->GetPosition().z, 3.0f);
  ASSERT_NE(light->GetNode()->GetParent(), nullptr);
  // The light's parent must be the last node in the scene, so a builder that adds another node
  // after the light breaks this check.
  EXPECT_EQ(scene.GetNodes().back(), light->GetNode()->GetParent());
  // One channel is sampled from each colour, red, green and blue in turn; the other channels are
  // not checked.
  EXPECT_FLOAT_EQ(light->GetAmbient().r, 0);
  EXPECT_FLOAT_EQ(light->GetDiffuse().g, 1);
  EXPECT_FLOAT_EQ(light->GetSpecular().b, 0.2f);
  EXPECT_FLOAT_EQ(light->GetAttenuation()[0], 0.5f);
  EXPECT_FLOAT_EQ(light->GetAttenuation()[1], 0.2f);
  EXPECT_FLOAT_EQ(light->GetAttenuation()[2], 0.1f);

  ASSERT_EQ(scene.GetObjects().size(), 1u);
  QUORL::OBJECT* shelves = scene.GetObjects().front();
  EXPECT_EQ(scene.FindObject("shelves"), shelves);
  EXPECT_EQ(shelves->pickMask, 255);
  // The root's scale shrinks the model to a fortieth, so 40 of its units become 1 in the scene.
  EXPECT_FLOAT_EQ(shelves->GetRootNode()->GetScale().x, 0.025f);
  // Makes the index into both lists valid in the loop at the end, which pairs entity i of the
  // built object with entity i of the earlier read and so relies on both loads giving the same
  // order.
  ASSERT_EQ(shelves->GetEntities().size(), before.size());
  for (QUORL::ENTITY* entity : shelves->GetEntities()) EXPECT_EQ(entity->GetShader(), QUORL::SHADER::Get("light"));
  for (const char* shelf : {"C003", "C002", "C1"}) EXPECT_NE(shelves->FindEntity(shelf), nullptr) << shelf;

  // v flipped once in every mesh: the reader hands the same meshes out
  // again, so what they held before the build is read first.
  for (size_t i = 0; i < before.size(); ++i) {
    const QUORL::MESH* mesh = shelves->GetEntities()[i]->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->GetVertexCount(), 0u);
    // A first v of 0.25 must now be 0.75. Flipping twice would bring back 0.25, so both a missing
    // and a doubled flip show, except where v is 0.5. The u beside it must stay as it was.
    EXPECT_FLOAT_EQ(mesh->GetVertices()[0].texCoord[1], 1.0f - before[i].second);
    EXPECT_FLOAT_EQ(mesh->GetVertices()[0].texCoord[0], before[i].first);
  }
}

}  // namespace
