// The game's GL harness: see GameHarness.h.
#include "GameHarness.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "CAMERA.h"
#include "GRPCONFIG.h"
#include "GRPGL.h"
#include "INPBUTTON.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "StbImageWrite.h"
#include "TIMER.h"
#include "TempDirectory.h"
#include "platform/winapi/winapi_test.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"

namespace {

namespace fs = std::filesystem;

// The game object the next run makes, set by GameHarness::Run.
std::function<gameharness::ScriptedGame*()> gameMaker;

const char* const ConfigurationFile =
    "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\n[SOUND]\nisactive=no\n";

// The repository's resource root, where the build generates the binaries.
fs::path RepositoryResources() { return fs::path(QUORL_GAME_RESOURCES); }

// The driven time of the shared clocks that take plain functions: the
// scenes' (milliseconds) and the buttons' (nanoseconds) readings when the
// run began driving them, and the milliseconds driven since. The load
// thread reads them beside the main thread.
std::atomic<int32_t> sceneStart{0};
std::atomic<int64_t> buttonStart{0};
std::atomic<int64_t> drivenMilliseconds{0};

int32_t DrivenSceneClock() { return sceneStart + static_cast<int32_t>(drivenMilliseconds.load()); }
int64_t DrivenButtonClock() { return buttonStart + drivenMilliseconds * 1000000; }

// The application's frame timer, reading the frame count of its game.
class FRAMETIMER : public QUORL::TIMER {
 public:
  FRAMETIMER(const gameharness::ScriptedGame& game, int milliseconds) : game(game), milliseconds(milliseconds) {}
  uint64_t GetMicroseconds() override { return uint64_t(game.frames) * uint64_t(milliseconds) * 1000; }

 private:
  const gameharness::ScriptedGame& game;
  int milliseconds;
};

}  // namespace

QUORL::APPLICATION* CreateApplication() {
  if (gameMaker) return gameMaker();
  return new gameharness::ScriptedGame;
}

namespace gameharness {

// ============================================================ the scripted game

bool ScriptedGame::Start() {
  if (runGameHooks) return GLOAMWICK::Start();
  SetGame(this);
  return QUORL::APPLICATION::Start();
}

bool ScriptedGame::UpdateLogic() {
  ++frames;
  if (clocksDriven) drivenMilliseconds += frameStep;
  if (frames > frameLimit) {
    ADD_FAILURE() << "the script did not end the run within " << frameLimit << " frames";
    return false;
  }
  if (onFrame && !onFrame(*this, frames)) return false;
  return runGameHooks ? GLOAMWICK::UpdateLogic() : true;
}

bool ScriptedGame::Teardown() {
  const bool result = runGameHooks ? GLOAMWICK::Teardown() : true;
  if (onTeardown) onTeardown(*this);
  ReleaseLeftovers();
  ReleaseClocks();
  if (GetGame() == this) SetGame(nullptr);
  return result;
}

void ScriptedGame::DriveClocks(int frameMilliseconds, int introMilliseconds, int queueMilliseconds) {
  clocksDriven = true;
  frameStep = frameMilliseconds;
  delete mainTimer;
  mainTimer = new FRAMETIMER(*this, frameMilliseconds);
  mainTimer->Reset();

  // The shared clocks go on from where they stand, so nothing timed before
  // sees time run backwards.
  drivenMilliseconds = 0;
  sceneStart = QUORL::SCENE::ReadClock();
  buttonStart =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  QUORL::SCENE::SetClock(DrivenSceneClock);
  INPBUTTON::SetClock(DrivenButtonClock);

  const auto introStart = std::chrono::steady_clock::now();
  intro.SetClock([this, introStart, introMilliseconds] {
    return introStart + std::chrono::milliseconds(int64_t(frames) * introMilliseconds);
  });
  SetExecutionClock([this, queueMilliseconds] { return int64_t(frames) * queueMilliseconds; });
}

void ScriptedGame::ReleaseClocks() {
  if (!clocksDriven) return;
  QUORL::SCENE::SetClock(nullptr);
  INPBUTTON::SetClock(nullptr);
  SetExecutionClock(nullptr);
  clocksDriven = false;
}

HWND ScriptedGame::Window() { return static_cast<GRPWINDOWSSCREEN*>(GetScreen())->GetWindow(); }

void ScriptedGame::ReleaseLeftovers() {
  // Every instance is in allCards; the other piles point at the same ones.
  std::vector<CARD*> cards = deck.allCards;
  for (std::vector<CARD*>* pile : {&deck.unused, &deck.drawPile, &deck.hand, &deck.discardPile, &deck.last}) {
    for (CARD* card : *pile)
      if (std::find(cards.begin(), cards.end(), card) == cards.end()) cards.push_back(card);
    pile->clear();
  }
  deck.allCards.clear();
  for (CARD* card : cards) DeleteCardInstance(card);

  for (auto& [id, card] : cardLibrary) delete card.visual;
  cardLibrary.clear();
  for (auto& [book, creature] : bookLibrary) delete creature.figure;
  bookLibrary.clear();

  // The records only: their figures and overlays belong to the scenes.
  std::vector<CREATURE*> creatures;
  auto note = [&creatures](CREATURE* creature) {
    if (creature && std::find(creatures.begin(), creatures.end(), creature) == creatures.end())
      creatures.push_back(creature);
  };
  for (CREATURE* creature : extraCreatures) note(creature);
  for (std::vector<CREATURE*>* side : {&heroes, &enemies}) {
    for (CREATURE* creature : *side) note(creature);
    side->clear();
  }
  // The shelves' figures: the heroes before them and the encounters' books.
  for (CREATURE*& hero : explore.heroFigures) {
    note(hero);
    hero = nullptr;
  }
  for (std::vector<ENCOUNTER>& shelf : explore.shelves)
    for (ENCOUNTER& encounter : shelf) {
      for (CREATURE* book : encounter.shelfFigures) note(book);
      encounter.shelfFigures.clear();
    }
  for (CREATURE* book : finalEncounter.shelfFigures) note(book);
  finalEncounter.shelfFigures.clear();
  extraCreatures.clear();
  for (CREATURE* creature : creatures) delete creature;
}

// ============================================================ the fixture

void GameHarness::SetUp() {
  folder = MakeTempFolder("gloamwick-harness-");
  ASSERT_FALSE(folder.empty());

  // The generated binaries are linked in, the data files copied, so a test
  // may write its own data files without touching the repository's.
  const fs::path source = RepositoryResources();
  const fs::path resources = fs::path(folder) / "resources";
  fs::create_directories(resources);
  for (const char* sub : {"graphics", "sounds", "fonts"}) {
    ASSERT_TRUE(fs::exists(source / sub)) << (source / sub) << " is missing: build the game_resources target";
    fs::create_directory_symlink(source / sub, resources / sub);
  }
  fs::create_directories(resources / "video");
  for (const char* data : {"cards.json", "library.json", "fx.json"}) fs::copy_file(source / data, resources / data);
  std::ofstream(resources / "quorl.ini", std::ios::binary) << ConfigurationFile;

  ASSERT_NE(getcwd(savedFolder, sizeof(savedFolder)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  winapi::test::ResetInput();
  winapi::test::SetDebuggerPresent(0);
}

void GameHarness::TearDown() {
  // The program leaves its last GL context alive (deleting the context
  // object does not delete it); the next test gets a fresh one.
  if (HGLRC left = wglGetCurrentContext()) wglDeleteContext(left);
  gameMaker = nullptr;
  winapi::test::SetDebuggerPresent(-1);
  winapi::test::ResetInput();
  GRPCONFIG::ResetSettings();
  if (savedFolder[0]) {
    EXPECT_EQ(chdir(savedFolder), 0);
  }
  if (!folder.empty()) fs::remove_all(folder);
}

void GameHarness::Run(ScriptedGame::SCRIPT script, std::function<void(ScriptedGame&)> configure) {
  framesRun = 0;
  gameMaker = [&] {
    auto* game = new ScriptedGame;
    game->onFrame = [&script, this](ScriptedGame& self, int frame) {
      framesRun = frame;
      return script(self, frame);
    };
    if (configure) configure(*game);
    return game;
  };
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  gameMaker = nullptr;
}

// ============================================================ drawing and pixel helpers

std::array<uint8_t, 4> PixelAt(int x, int y) {
  std::array<uint8_t, 4> pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

bool Near(const std::array<uint8_t, 4>& pixel, int r, int g, int b, int tolerance) {
  return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
         std::abs(pixel[2] - b) <= tolerance;
}

bool Grey(const std::array<uint8_t, 4>& pixel, int tolerance) {
  const int high = std::max({pixel[0], pixel[1], pixel[2]});
  const int low = std::min({pixel[0], pixel[1], pixel[2]});
  return high - low <= tolerance;
}

void DrawScene(QUORL::SCENE& scene) {
  if (!scene.GetCameras().empty()) scene.SetActiveCamera(scene.GetCameras()[0]);
  scene.Update();
}

void ClearDepth() { GRPGL::Clear(GL_DEPTH_BUFFER_BIT); }

void SaveFrameIfAsked(const std::string& name) {
  const char* target = std::getenv("GLOAMWICK_TEST_FRAMES");
  if (!target || !*target) return;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  if (width <= 0 || height <= 0) return;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom-up, the file's top-down.
  stbi_flip_vertically_on_write(1);
  stbi_write_png((std::string(target) + "/" + name + ".png").c_str(), width, height, 4, pixels.data(), width * 4);
}

// ============================================================ content stand-ins for the load task

void RegisterGameMaterials(GLOAMWICK& game) {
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
    if (row.code >= 0) game.uiMaterials[row.code] = material;
  }
}

std::array<uint8_t, 3> KeyColour(int cell) {
  static const std::array<uint8_t, 3> keys[16] = {
      {170, 60, 60},  {60, 140, 70},   {60, 80, 170},  {170, 150, 50}, {140, 60, 150}, {50, 140, 150},
      {190, 110, 50}, {110, 110, 110}, {120, 170, 60}, {60, 60, 110},  {170, 80, 120}, {90, 60, 40},
      {60, 170, 120}, {150, 120, 170}, {120, 40, 40},  {40, 100, 60},
  };
  return keys[cell & 15];
}

}  // namespace gameharness
