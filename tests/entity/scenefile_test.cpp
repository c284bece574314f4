// QUORL::SCENE::Load without a GL context: the hand-written stage under
// tests/data/scene read into a scene, section by section, and files that
// are missing, bring empty sections or whose JSON text is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "FRAMEBUFFER.h"
#include "IMAGE.h"
#include "LIGHT.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "MODELBUDGET.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "TempDirectory.h"

using QUORL::CAMERA;
using QUORL::FRAMEBUFFER;
using QUORL::HDRFIX;
using QUORL::LIGHT;
using QUORL::MATERIAL;
using QUORL::MODEL;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SCENE;

namespace {

class EntitySceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::ScreenWidth = 320;
    QUORL::ScreenHeight = 200;
    MATERIAL::LIBRARY::Instance()->SetRoot(std::string(QUORL_TEST_DATA_DIR) + "/scene");
    SCENE::SetProcessActiveCamera(nullptr);
  }
  void TearDown() override {
    SCENE::SetProcessActiveCamera(nullptr);
    MODEL::ClearCache();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
  }

  static void ExpectVector(const GRPVECTOR& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
  }

  SCENE scene;
};

TEST_F(EntitySceneFile, NodesAccumulateWhatTheFileNamesTwice) {
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  NODE* anchor = scene.FindNode("anchor");
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(scene.GetNodes().size(), 1u);
  ExpectVector(anchor->GetPosition(), 2, 0, 0);
  ExpectVector(anchor->GetRotation(), 0, 90, 0);
  ExpectVector(anchor->GetScale(), 2, 2, 2);
}

TEST_F(EntitySceneFile, TheFilesCameraBecomesTheOnlyActiveAndDefaultOne) {
  scene.Init();
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  ASSERT_EQ(scene.GetCameras().size(), 1u);
  CAMERA* eye = scene.GetCameras().front();
  EXPECT_EQ(eye->GetName(), "eye");
  ExpectVector(eye->GetEye(), 0, 2, 5);
  ExpectVector(eye->GetAngles(), 10, 20, 0);
  EXPECT_EQ(eye->GetViewport().width, 320);
  EXPECT_EQ(eye->GetViewport().height, 200);
  EXPECT_EQ(scene.GetSceneCamera(), eye);
  EXPECT_EQ(scene.GetDefaultCamera(), eye);
  EXPECT_EQ(SCENE::GetActiveCamera(), eye);
}

// The file writes "[ ]" and a blank before the lights' ']': the reader's
// blank elements make neither a camera list nor a light.
TEST_F(EntitySceneFile, AnEmptyCameraListKeepsTheCamerasButLightsAreReplaced) {
  scene.Init();
  CAMERA* before = scene.GetCameras().front();
  const size_t cameras = scene.GetCameras().size();
  ASSERT_TRUE(scene.Load("empty_cameras.quorlscene"));
  EXPECT_EQ(scene.GetCameras().size(), cameras);
  EXPECT_EQ(scene.GetCameras().front(), before);
  EXPECT_EQ(scene.GetDefaultCamera(), before);
  ASSERT_EQ(scene.GetLights().size(), 1u);
  EXPECT_EQ(scene.GetLights()[0]->GetType(), 1);
}

TEST_F(EntitySceneFile, PrimitiveEntitiesTakeMaterialNameAndTransform) {
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  ASSERT_EQ(scene.GetObjects().size(), 4u);

  OBJECT* ball = scene.GetObjects()[0];
  EXPECT_EQ(ball->name, "ball");
  ASSERT_EQ(ball->GetEntities().size(), 1u);
  QUORL::ENTITY* entity = ball->GetEntities().front();
  ASSERT_NE(entity->GetMesh(), nullptr);
  EXPECT_EQ(entity->GetMaterial(), MATERIAL::LIBRARY::Instance()->Find("stone"));
  EXPECT_NE(entity->GetMaterial(), nullptr);
  EXPECT_EQ(entity->GetShader(), QUORL::SHADER::Get("texture"));
  EXPECT_EQ(entity->GetNode()->GetParent(), ball->GetRootNode());
  ExpectVector(ball->GetRootNode()->GetPosition(), 0, 1, 0);
  // A radius-1 sphere: its vertices lie on the unit sphere.
  const QUORL::BOUNDINGBOX& box = entity->GetMesh()->GetBounds();
  EXPECT_NEAR(box.maxY, 1.0f, 1e-4f);
  EXPECT_NEAR(box.minY, -1.0f, 1e-4f);

  ExpectVector(scene.GetObjects()[1]->GetRootNode()->GetScale(), 2, 2, 2);
  ExpectVector(scene.GetObjects()[2]->GetRootNode()->GetScale(), 2, 3, 4);

  // An unknown mesh word: an object whose one entity has nothing to draw.
  OBJECT* nothing = scene.GetObjects()[3];
  EXPECT_EQ(nothing->name, "nothing drawn");
  ASSERT_EQ(nothing->GetEntities().size(), 1u);
  EXPECT_EQ(nothing->GetEntities().front()->GetMesh(), nullptr);
}

// Only the four primitive words, exactly as written, give a mesh; every
// other word still makes an object whose one entity draws with "texture".
TEST_F(EntitySceneFile, OnlyThePrimitiveWordsGiveAMesh) {
  struct WORD {
    const char* word;
    bool mesh;
  };
  const WORD table[] = {{"cube", true},  {"plane", true},    {"cylinder", true}, {"sphere", true},
                        {"Cube", false}, {"sphere ", false}, {"box", false},     {"4", false}};
  ASSERT_TRUE(scene.Load("mesh_words.quorlscene"));
  ASSERT_EQ(scene.GetObjects().size(), std::size(table));
  for (size_t i = 0; i < std::size(table); i++) {
    SCOPED_TRACE(table[i].word);
    ASSERT_EQ(scene.GetObjects()[i]->GetEntities().size(), 1u);
    const QUORL::ENTITY* entity = scene.GetObjects()[i]->GetEntities().front();
    EXPECT_EQ(entity->GetMesh() != nullptr, table[i].mesh);
    EXPECT_EQ(entity->GetShader(), QUORL::SHADER::Get("texture"));
  }
}

// "model" and "mesh" in one element: two objects, "shader" on the model's,
// the rest on the primitive's. A model that cannot be loaded makes nothing.
TEST_F(EntitySceneFile, ModelAndMeshSplitTheElementsKeys) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  prototype->name = "crate";
  prototype->sourcePath = MODEL::ResolvePath("props/crate.fbx");
  ASSERT_TRUE(MODEL::AddToCache(prototype));

  LogCapture log;
  ASSERT_TRUE(scene.Load("model_and_mesh.quorlscene"));
  ASSERT_EQ(scene.GetObjects().size(), 2u);
  OBJECT* model = scene.GetObjects()[0];
  OBJECT* primitive = scene.GetObjects()[1];
  EXPECT_NE(model, prototype);  // a clone
  EXPECT_EQ(model->name, "crate");
  EXPECT_EQ(model->GetEntities().front()->GetShader(), QUORL::SHADER::Get("basic"));
  ExpectVector(model->GetRootNode()->GetPosition(), 0, 0, 0);
  ExpectVector(model->GetRootNode()->GetScale(), 1, 1, 1);

  EXPECT_EQ(primitive->name, "primitive");
  EXPECT_EQ(primitive->GetEntities().front()->GetShader(), QUORL::SHADER::Get("texture"));
  EXPECT_EQ(primitive->GetEntities().front()->GetMaterial(), MATERIAL::LIBRARY::Instance()->Find("stone"));
  ExpectVector(primitive->GetRootNode()->GetPosition(), 0, 0, 3);
  ExpectVector(primitive->GetRootNode()->GetScale(), 2, 2, 2);
  EXPECT_EQ(scene.FindObject("never"), nullptr);
}

TEST_F(EntitySceneFile, LightsTakeTypeAttachmentColourAttenuationAndTheirIndex) {
  scene.Init();
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  ASSERT_EQ(scene.GetLights().size(), 3u);
  LIGHT* sun = scene.GetLight(0);
  LIGHT* omni = scene.GetLight(1);
  LIGHT* spot = scene.GetLight(2);

  EXPECT_EQ(sun->GetType(), 0);
  ExpectVector(sun->GetDirection(), 0, -1, 0);
  EXPECT_FLOAT_EQ(sun->GetAttenuation()[0], 1.0f);
  EXPECT_FLOAT_EQ(sun->GetAttenuation()[1], 0.0f);
  EXPECT_FLOAT_EQ(sun->GetAttenuation()[2], 0.0f);

  // Attached to the camera "eye": the position moves the camera's node.
  EXPECT_EQ(omni->GetType(), 1);
  EXPECT_EQ(omni->GetNode(), scene.GetCameras().front()->GetNode());
  ExpectVector(omni->GetNode()->GetPosition(), 0, 3, 0);
  EXPECT_FLOAT_EQ(omni->GetDiffuse().g, 0.5f);
  EXPECT_FLOAT_EQ(omni->GetDiffuse().a, 1.0f);

  EXPECT_EQ(spot->GetType(), 2);
  EXPECT_FLOAT_EQ(spot->GetAttenuation()[0], 0.5f);
  EXPECT_FLOAT_EQ(spot->GetAttenuation()[1], 0.0f);
  EXPECT_FLOAT_EQ(spot->GetAttenuation()[2], 0.0f);
  EXPECT_NEAR(spot->GetCut()[0], std::cos(10.0 * M_PI / 180.0), 1e-6);  // kept as cosines
  EXPECT_NEAR(spot->GetCut()[1], std::cos(20.0 * M_PI / 180.0), 1e-6);
  EXPECT_FLOAT_EQ(spot->GetDiffuse().r, 1.0f);

  for (int32_t i = 0; i < 3; i++) EXPECT_EQ(scene.GetLight(size_t(i))->GetIndex(), i);
}

// A later file that brings only cameras deletes the camera a light was
// attached to: the light gets a node of its own where the camera was.
TEST_F(EntitySceneFile, ReplacedCamerasLeaveNoAttachedLightOnAFreedNode) {
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  LIGHT* omni = scene.GetLight(1);
  ASSERT_TRUE(scene.Load("cameras_only.quorlscene"));
  ASSERT_EQ(scene.GetCameras().size(), 1u);
  EXPECT_EQ(scene.GetCameras().front()->GetName(), "other");
  ASSERT_EQ(scene.GetLight(1), omni);
  ASSERT_NE(omni->GetNode(), nullptr);
  EXPECT_NE(omni->GetNode(), scene.GetCameras().front()->GetNode());
  ExpectVector(omni->GetNode()->GetPosition(), 0, 3, 0);
}

TEST_F(EntitySceneFile, HdrPostProcessesDefaultGammaAndExposure) {
  ASSERT_TRUE(scene.Load("stage.quorlscene"));
  ASSERT_EQ(scene.GetPostProcesses().size(), 2u);  // the unknown type makes nothing
  auto* defaults = dynamic_cast<HDRFIX*>(scene.GetPostProcesses()[0]);
  auto* explicitValues = dynamic_cast<HDRFIX*>(scene.GetPostProcesses()[1]);
  ASSERT_NE(defaults, nullptr);
  ASSERT_NE(explicitValues, nullptr);
  EXPECT_FLOAT_EQ(defaults->gamma, 2.2f);
  EXPECT_FLOAT_EQ(defaults->exposure, 0.22f);
  EXPECT_FLOAT_EQ(explicitValues->gamma, 1.8f);
  EXPECT_FLOAT_EQ(explicitValues->exposure, 1.0f);
  EXPECT_EQ(defaults->GetWidth(), 320);
  EXPECT_EQ(defaults->GetHeight(), 200);
}

TEST_F(EntitySceneFile, AMissingFileLeavesTheSceneAsItWas) {
  scene.Init();
  const size_t cameras = scene.GetCameras().size();
  const size_t lights = scene.GetLights().size();
  LogCapture log;
  EXPECT_TRUE(scene.Load("nowhere.quorlscene"));
  EXPECT_EQ(scene.GetCameras().size(), cameras);
  EXPECT_EQ(scene.GetLights().size(), lights);
  EXPECT_TRUE(scene.GetObjects().empty());
  EXPECT_TRUE(scene.GetPostProcesses().empty());
  EXPECT_TRUE(scene.GetNodes().empty());
  bool logged = false;
  for (const LogLine& line : log.lines) logged |= line.text.find("Error opening file") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A text the JSON reader refuses is no empty file: Load answers false, with
// one error line naming the file, and what the scene held before (here the
// stage) stays exactly as it was.
TEST_F(EntitySceneFile, ARefusedTextAnswersFalseAndLeavesTheSceneAsItWas) {
  // Objects left open with distinct keys: each level reads the rest once
  // more, so the tree doubles at every level and the reader's own bound
  // refuses a text of a few hundred bytes.
  std::string unclosed = "{";
  for (int i = 0; i < 60; ++i) unclosed += "\"k" + std::to_string(i) + "\": {";
  const std::string small = R"({"cameras": [{"name": "other"}], "lights": [{"type": "sun"}], "nodes": [{"name": "n"}],
                             "entities": [{"mesh": "cube"}], "postproduction": [{"type": "bloom"}]})";
  struct CASE {
    const char* what;
    const std::string& text;
    uint64_t budget;  // 0: none open, the load's own
    const char* line;
  };
  const CASE cases[] = {
      {"a tree past the reader's bound", unclosed, 0, " refused: the JSON reader refused its text of "},
      {"a tree past what is left of the budget", small, 64,
       " refused: its JSON tree would take it past the 64 bytes a model may decode to"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    MATERIAL::LIBRARY::Instance()->SetRoot(std::string(QUORL_TEST_DATA_DIR) + "/scene");
    SCENE stage;
    stage.Init();
    ASSERT_TRUE(stage.Load("stage.quorlscene"));
    const auto cameras = stage.GetCameras();
    const auto lights = stage.GetLights();
    const size_t objects = stage.GetObjects().size(), nodes = stage.GetNodes().size();
    const size_t postProcesses = stage.GetPostProcesses().size();
    CAMERA* active = SCENE::GetActiveCamera();

    const std::string folder = MakeTempFolder("quorl-scenerefused-");
    MATERIAL::LIBRARY::Instance()->SetRoot(folder);
    std::ofstream(folder + "/refused.quorlscene") << c.text;
    const std::string path = QUORL::TEXTURE::GetRoot() + "refused.quorlscene";
    LogCapture log;
    {
      std::optional<QUORL::MODELBUDGET::SCOPE> budget;
      if (c.budget) budget.emplace(path, c.budget);
      EXPECT_FALSE(stage.Load("refused.quorlscene"));
    }
    EXPECT_EQ(stage.GetCameras(), cameras);
    EXPECT_EQ(stage.GetLights(), lights);
    EXPECT_EQ(stage.GetObjects().size(), objects);
    EXPECT_EQ(stage.GetNodes().size(), nodes);
    EXPECT_EQ(stage.GetPostProcesses().size(), postProcesses);
    EXPECT_EQ(SCENE::GetActiveCamera(), active);
    const std::vector<LogLine> lines = log.From("QUORL::SCENE::Load");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text.rfind(path + c.line, 0), 0u) << lines[0].text;
    std::filesystem::remove_all(folder);
    SCENE::SetProcessActiveCamera(nullptr);
  }
}

// Every file a scene names (an entity's model, a material's pictures, a
// light's texture, the sky) stays below the graphics root: one leading out
// by a ".." step, as an absolute name or through a link is refused with a
// line naming the scene file and the name, and what it names is not read.
TEST_F(EntitySceneFile, FilesOutsideTheRootAreRefusedWithALine) {
  const std::string folder = MakeTempFolder("quorl-scenenames-");
  const std::string graphics = folder + "/graphics";
  const std::string outside = folder + "/outside";
  std::filesystem::create_directories(graphics);
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, graphics + "/out");
  MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
  struct NAMED {
    const char* key;
    std::string name;
    const char* source;
    const char* fault;
  };
  const NAMED names[] = {
      {"model", "../outside/model.fbx", "QUORL::SCENE::Load", "a \"..\" step"},
      {"model", outside + "/model.fbx", "QUORL::SCENE::Load", "an absolute name"},
      {"model", "out/model.fbx", "QUORL::SCENE::Load", "a link leading out of"},
      {"albedo", "out/../../outside/picture.png", "QUORL::MATERIAL::LIBRARY::CreateFromJSON", "a \"..\" step"},
      {"light", "sprite(out/sheet.png,2,2)", "QUORL::SCENE::Load", "a link leading out of"},
      {"sky", outside + "/sky.hdr", "QUORL::SCENE::Load", "an absolute name"},
  };
  std::string entities;
  for (const NAMED& n : names)
    if (std::string(n.key) == "model")
      entities += std::string(entities.empty() ? "" : ",") + "{\"model\": \"" + n.name + "\"}";
  const std::string text = "{\"entities\": [" + entities + "], \"materials\": [{\"name\": \"cover\", \"albedo\": \"" +
                           names[3].name + "\"}], \"lights\": [{\"type\": \"point\", \"texture\": \"" + names[4].name +
                           "\"}], \"environment\": {\"texture\": \"" + names[5].name + "\"}}";
  std::ofstream(graphics + "/outward.quorlscene") << text;

  LogCapture log;
  ASSERT_TRUE(scene.Load("outward.quorlscene"));
  EXPECT_TRUE(scene.GetObjects().empty());
  ASSERT_NE(MATERIAL::LIBRARY::Instance()->Find("cover"), nullptr);
  EXPECT_EQ(MATERIAL::LIBRARY::Instance()->Find("cover")->GetTexture(0), nullptr);
  ASSERT_EQ(scene.GetLights().size(), 1u);
  EXPECT_EQ(scene.GetLights()[0]->GetTexture(), nullptr);
  for (const NAMED& n : names) {
    SCOPED_TRACE(n.name);
    std::string shown = n.name;
    if (shown.rfind("sprite(", 0) == 0) shown = "out/sheet.png";  // the sheet's file
    const std::string start = graphics + "/outward.quorlscene: \"" + shown + "\" refused: " + n.fault;
    int found = 0;
    for (const std::string& line : log.TextsFrom(n.source)) found += line.rfind(start, 0) == 0;
    EXPECT_EQ(found, 1) << start;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
