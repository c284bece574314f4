// QUORL::SCENE::Load on a real context: the environment section builds the
// image-based-lighting sky from an HDR picture, a loaded stage draws a
// frame, and mutated stage files go through Load and Update under the
// sanitizers.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "ENTITY.h"
#include "GLTestWindow.h"
#include "GRPGL.h"
#include "IMAGE.h"
#include "LIGHT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "PROFILER.h"
#include "SCENE.h"
#include "SHADER.h"
#include "StbImageWrite.h"
#include "TEXTURE.h"
#include "TempDirectory.h"

using QUORL::MATERIAL;
using QUORL::SCENE;

namespace {

namespace fs = std::filesystem;

int32_t clockNow = 1000;
int32_t TestClock() { return clockNow; }

class EntitySceneFileGL : public ::testing::Test {
 protected:
  static constexpr int Size = 32;

  static void SetUpTestSuite() {
    window = new GLTestWindow(Size, Size);
    if (!window->IsReady()) return;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    GRPPROFILER::SetEnabled(false);
    GRPGL::Init();
    QUORL::SHADER::RegisterDefaults();
  }
  static void TearDownTestSuite() {
    if (window->IsReady()) {
      QUORL::MESH::LIBRARY::Destroy();
      MATERIAL::LIBRARY::Destroy();
      GRPGL::Shutdown();
    }
    delete window;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(window->IsReady()) << window->Error();
    QUORL::ScreenWidth = QUORL::ScreenHeight = Size;
    SCENE::SetProcessActiveCamera(nullptr);
    SCENE::SetClock(&TestClock);
    QUORL::LIGHT::SetShadows(false);
    folder = MakeTempFolder("quorl_scenefile_");
    ASSERT_FALSE(folder.empty());
    std::vector<float> rgb;
    for (int i = 0; i < 16 * 8; i++) rgb.insert(rgb.end(), {2.0f, 1.0f, 0.5f});
    ASSERT_NE(stbi_write_hdr((folder / "sky.hdr").c_str(), 16, 8, 3, rgb.data()), 0);
    std::ifstream in(std::string(QUORL_TEST_DATA_DIR "/scene/stage.quorlscene"), std::ios::binary);
    stage.assign(std::istreambuf_iterator<char>(in), {});
    // The stage with a sky: the environment key goes in after the first '{'.
    stage.insert(stage.find('{') + 1, R"( "environment": { "texture": "sky.hdr" },)");
    MATERIAL::LIBRARY::Instance()->SetRoot(folder.string());
  }
  void TearDown() override {
    SCENE::SetClock(nullptr);
    SCENE::SetProcessActiveCamera(nullptr);
    QUORL::ENTITY::DeleteAll();
    QUORL::NODE::DeleteAll();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    fs::remove_all(folder);
  }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  static inline GLTestWindow* window = nullptr;
  fs::path folder;
  std::string stage;
};

TEST_F(EntitySceneFileGL, TheEnvironmentBecomesTheSkyAndTheStageDraws) {
  Write("stage.quorlscene", stage);
  auto scene = std::make_unique<SCENE>();
  scene->Init();
  ASSERT_TRUE(scene->Load("stage.quorlscene"));
  MATERIAL* sky = scene->GetSkyMaterial();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky, MATERIAL::LIBRARY::Instance()->GetEnvironment("sky.hdr"));
  EXPECT_NE(sky->GetTexture(9), nullptr);  // the environment cube

  clockNow += 16;
  scene->Update();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  scene.reset();
}

TEST_F(EntitySceneFileGL, MutatedStagesLoadAndDraw) {
  // The 64 x 64 sphere is rebuilt at every load; a cube in its place keeps
  // the loop to seconds under the sanitizers without losing a code path.
  const std::string fixture = std::string(stage).replace(stage.find("\"sphere\""), 8, "\"cube\"");
  std::mt19937 random(41);
  const char alphabet[] = "{}[]\",:0123456789-.e abcxyz";
  auto scene = std::make_unique<SCENE>();
  for (int i = 0; i < 500; i++) {
    std::string text = fixture;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % (sizeof(alphabet) - 1)]; break;
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]); break;
      }
    }
    Write("mutated.quorlscene", text);
    ASSERT_TRUE(scene->Load("mutated.quorlscene"));
    // A load costs some 3 ms and a frame some 10 ms under the sanitizers:
    // five hundred loads with every fifth drawn keep the loop to seconds.
    if (i % 5 == 4) {
      clockNow += 16;
      scene->Update();
    }
    // A fresh scene now and then keeps the objects and post-processes the
    // loads add from piling up.
    if (i % 25 == 24) {
      scene = std::make_unique<SCENE>();
      QUORL::ENTITY::DeleteAll();
      QUORL::NODE::DeleteAll();
      SCENE::SetProcessActiveCamera(nullptr);
    }
  }
  scene.reset();
}

}  // namespace
