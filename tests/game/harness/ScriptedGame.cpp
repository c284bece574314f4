// A GLOAMWICK run through the engine's entry with a script: see ScriptedGame.h.
#include "ScriptedGame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "INPBUTTON.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "TIMER.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"

namespace {

namespace fs = std::filesystem;

// The game object the next run makes (SetGameMaker).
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

bool ScriptedGame::Start() {
  if (runGameHooks) return GLOAMWICK::Start();
  SetGame(this);
  return QUORL::APPLICATION::Start();
}

bool ScriptedGame::UpdateLogic() {
  ++frames;
  if (clocksDriven) drivenMilliseconds += frameStep;
  if (frames > frameLimit) {
    if (onFrameLimit) onFrameLimit(*this);
    return false;
  }
  if (runGameHooks && scriptAfterGame) {
    if (!GLOAMWICK::UpdateLogic()) return false;
    return !onFrame || onFrame(*this, frames);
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

void SetGameMaker(std::function<ScriptedGame*()> maker) { gameMaker = std::move(maker); }

std::string PrepareGameFolder(const std::string& folder) {
  // The generated binaries are linked in, the data files copied, so a run
  // may write its own data files without touching the repository's.
  const fs::path source = RepositoryResources();
  const fs::path resources = fs::path(folder) / "resources";
  std::error_code error;
  fs::create_directories(resources / "video", error);
  if (error) return "cannot make " + resources.string() + ": " + error.message();
  for (const char* sub : {"graphics", "sounds", "fonts"}) {
    if (!fs::exists(source / sub)) return (source / sub).string() + " is missing: build the game_resources target";
    fs::create_directory_symlink(source / sub, resources / sub, error);
    if (error) return "cannot link " + (resources / sub).string() + ": " + error.message();
  }
  for (const char* data : {"cards.json", "library.json", "fx.json"}) {
    fs::copy_file(source / data, resources / data, error);
    if (error) return "cannot copy " + (source / data).string() + ": " + error.message();
  }
  std::ofstream(resources / "quorl.ini", std::ios::binary) << ConfigurationFile;
  return {};
}

}  // namespace gameharness
