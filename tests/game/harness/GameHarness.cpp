// The game's GL harness: see GameHarness.h.
#include "GameHarness.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "GRPCONFIG.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "SCENE.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"
#include "platform/winapi/winapi_test.h"

namespace gameharness {

// ============================================================ the fixture

void GameHarness::SetUp() {
  // A failed assertion leaves SetUp at once, but the test framework still calls TearDown, which
  // therefore checks how far the preparation got.
  folder = MakeTempFolder("gloamwick-harness-");
  ASSERT_FALSE(folder.empty());
  const std::string problem = PrepareGameFolder(folder);
  ASSERT_TRUE(problem.empty()) << problem;

  // The old working folder is saved before the change. If an earlier step failed, savedFolder
  // stays empty and TearDown does not change folders.
  ASSERT_NE(getcwd(savedFolder, sizeof(savedFolder)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  winapi::test::ResetInput();
  winapi::test::SetDebuggerPresent(0);
}

void GameHarness::TearDown() {
  // The program leaves its last GL context alive (deleting the context
  // object does not delete it); the next test gets a fresh one.
  if (HGLRC left = wglGetCurrentContext()) wglDeleteContext(left);
  SetGameMaker(nullptr);
  winapi::test::SetDebuggerPresent(-1);
  winapi::test::ResetInput();
  GRPCONFIG::ResetSettings();
  // Leaving the temporary folder comes before deleting it; otherwise the process would stand in a
  // removed directory and the next getcwd would fail.
  if (savedFolder[0]) {
    EXPECT_EQ(chdir(savedFolder), 0);
  }
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

void GameHarness::Run(ScriptedGame::SCRIPT script, std::function<void(ScriptedGame&)> configure) {
  framesRun = 0;
  // The maker captures script and configure by reference. That holds because WinMain returns
  // before Run does, and the maker is dropped right after.
  SetGameMaker([&] {
    auto* game = new ScriptedGame;
    game->onFrame = [&script, this](ScriptedGame& self, int frame) {
      framesRun = frame;
      return script(self, frame);
    };
    game->onFrameLimit = [](ScriptedGame& self) {
      ADD_FAILURE() << "the script did not end the run within " << self.frameLimit << " frames";
    };
    // Runs after both callbacks are installed, so configure can still replace them or change the
    // frame limit.
    if (configure) configure(*game);
    return game;
  });
  // An EXPECT, not an ASSERT, so that a wrong result still reaches the line that drops the maker.
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  SetGameMaker(nullptr);
}

// ============================================================ drawing and pixel helpers

std::array<uint8_t, 4> PixelAt(int x, int y) {
  // The frame as it will be presented: a kept scene picture waiting to be
  // copied goes in first, as the application does before it swaps.
  QUORL::STILLIMAGE::FinishFrame();
  std::array<uint8_t, 4> pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

// Alpha is ignored and the bound is inclusive: with a tolerance of 12, a channel of 240 matches
// 252 but 239 does not.
bool Near(const std::array<uint8_t, 4>& pixel, int r, int g, int b, int tolerance) {
  return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
         std::abs(pixel[2] - b) <= tolerance;
}

// The spread between the highest and lowest channel bounds all three pairs at once. With a
// tolerance of 6, 100, 104, 106 is grey and 100, 104, 107 is not.
bool Grey(const std::array<uint8_t, 4>& pixel, int tolerance) {
  const int high = std::max({pixel[0], pixel[1], pixel[2]});
  const int low = std::min({pixel[0], pixel[1], pixel[2]});
  return high - low <= tolerance;
}

void DrawScene(QUORL::SCENE& scene) {
  // A scene without cameras is still updated, with its active camera left alone.
  if (!scene.GetCameras().empty()) scene.SetActiveCamera(scene.GetCameras()[0]);
  scene.Update();
}

// Colour is kept: the next scene draws over the picture so far without being hidden by the depth
// of the scene before it.
void ClearDepth() { GRPGL::Clear(GL_DEPTH_BUFFER_BIT); }

void SaveFrameIfAsked(const std::string& name) {
  const char* target = std::getenv("GLOAMWICK_TEST_FRAMES");
  // An unset variable and an empty one both mean that no picture is wanted.
  if (!target || !*target) return;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return;
  // Four bytes a pixel, so 1280 by 720 takes 3,686,400 bytes. Widening to size_t before
  // multiplying keeps the product out of int, and rows of four-byte pixels need no padding under
  // GL's default alignment.
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  QUORL::STILLIMAGE::FinishFrame();
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up, the file's top-down.
  stbi_flip_vertically_on_write(1);
  stbi_write_png((std::string(target) + "/" + name + ".png").c_str(), width, height, 4, pixels.data(), width * 4);
}

// ============================================================ content stand-ins for the load task

void RegisterGameMaterials(GLOAMWICK& game) {
  // The code is the index into uiMaterials and does not follow the row order: the warrior atlas is
  // listed before the ranger's but has 6 against 5.
  const struct {
    const char* name;
    const char* texture;
    int32_t code;  // -1: not an interface material
  } table[] = {
      {"plank_verde", "gloamwick/GreenWood.png", -1},
      {"plank_amarillo", "gloamwick/YellowWood.png.png", -1},
      {"plank_morado", "gloamwick/PurpleWood.png", -1},
      {"combat_icons", "sprite(gloamwick/Combat_icons.png,2,2)", 0},
      {"status_icons", "sprite(gloamwick/status_icons.png,4,4)", 1},
      {"power_bg", "sprite(gloamwick/power_bg.png,2,2)", 2},
      {"backcard", "gloamwick/backcard.png", 3},
      {"card_background", "sprite(gloamwick/CardsBackground.png,2,2)", 4},
      {"card_atlas_w", "sprite(gloamwick/WarriorAtlas.png,4,4)", 6},
      {"card_atlas_r", "sprite(gloamwick/RangerAtlas.png,4,4)", 5},
      {"card_atlas_m", "sprite(gloamwick/MageAtlas.png,4,4)", 7},
      {"card_atlas_c", "sprite(gloamwick/ClericAtlas.png,4,4)", 8},
      {"reward_bg", "gloamwick/RewardBackground.png", -1},
  };
  QUORL::MATERIAL::LIBRARY* library = QUORL::MATERIAL::LIBRARY::Instance();
  for (const auto& row : table) {
    QUORL::MATERIAL* material = library->CreateFromTextures(row.name, {{0, row.texture}});
    // Rows with -1 are created in the library under their name only; the check keeps -1 from being
    // used as an index.
    if (row.code >= 0) game.uiMaterials[row.code] = material;
  }
}

}  // namespace gameharness
