// A whole match, played as a player would: the program runs the game with
// its own hooks, sound on through OpenAL Soft's file-writing back end and a
// fixed seed, and a per-frame script reads the game's state and answers
// only through the Win32-subset layer's input injection (motion, buttons,
// keys) before the real UpdateLogic runs. The game's clocks go by the frame
// count, not the machine's speed. The script waits out the intro (its clock
// sped up), clicks "empezar" on the menu page, clicks the first bookcase,
// plays every affordable card past the play line (choosing a creature in
// range when a card asks for one) and presses END TURN when nothing is left
// to play, takes the reward, and presses Escape back at the shelves.
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GRPBB.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "GameHarness.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "ProgramSupport.h"
#include "SCENE.h"
#include "WaveCapture.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::ScriptedGame;

constexpr int Width = 1280;
constexpr int Height = 720;
// The game's clocks go by the frame count: a frame is a 60th of a second,
// except that the intro's 40 s pass in about 30 frames and the combat
// queue's records (a second each) in three or four.
constexpr int IntroSpeed = 80;
constexpr int QueueSpeed = 20;
constexpr int FrameBound = 30000;
constexpr int GridStep = 16;

// The first pixel of a coarse grid over the window whose ray through the
// scene's first camera satisfies the test (rays take y up from the bottom,
// pixels y down from the top).
PIXEL ScanScreen(QUORL::SCENE& scene, const std::function<bool(const GRPRAY&)>& test) {
  if (scene.GetCameras().empty()) return {};
  QUORL::CAMERA* camera = scene.GetCameras().front();
  for (int up = GridStep / 2; up < Height; up += GridStep) {
    for (int x = GridStep / 2; x < Width; x += GridStep) {
      if (test(camera->ScreenToWorldRay(float(x), float(up)))) return {x, Height - up};
    }
  }
  return {};
}

// The nearest hit of the pick, or null.
const QUORL::SCENE::HIT* Nearest(const std::vector<QUORL::SCENE::HIT>& hits) {
  return hits.empty() ? nullptr : &hits[0];
}

// The centre of an overlay item (its node's position is its lower left
// corner, its scale its size, in pixels from the bottom left).
PIXEL Centre(QUORL::OVERLAY::ITEM* item) {
  if (!item || !item->GetNode()) return {};
  const GRPVECTOR& origin = item->GetNode()->GetPosition();
  const GRPVECTOR& size = item->GetNode()->GetScale();
  return {int(origin.x + size.x / 2), Height - int(origin.y + size.y / 2)};
}

// What the player does next, one step a frame.
class PLAYER {
 public:
  explicit PLAYER(HWND window) : window(window) {}

  bool Busy() const { return !steps.empty(); }
  void Step() {
    if (steps.empty()) return;
    std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    if (step) step();
  }
  void Wait(int frames) {
    for (int i = 0; i < frames; i++) steps.emplace_back();
  }
  void MoveTo(PIXEL at) {
    steps.emplace_back([this, at] { winapi::test::InjectMouseMotion(window, at.x, at.y); });
  }
  void Button(PIXEL at, bool down) {
    steps.emplace_back([this, at, down] { winapi::test::InjectMouseButton(window, 1, down, at.x, at.y); });
  }
  void Click(PIXEL at) {
    MoveTo(at);
    Wait(2);
    Button(at, true);
    Wait(2);
    Button(at, false);
    Wait(3);
  }
  // Press on one pixel, move to another while holding, let go there.
  void Drag(PIXEL from, PIXEL to) {
    MoveTo(from);
    Wait(2);
    Button(from, true);
    Wait(3);
    MoveTo(to);
    Wait(3);
    Button(to, false);
    Wait(3);
  }
  void Key(WORD key) {
    steps.emplace_back([this, key] { winapi::test::InjectKey(window, key, true); });
  }

 private:
  HWND window;
  std::deque<std::function<void()>> steps;
};

// What the run saw, read after the program has deleted its game.
struct MATCH {
  PAGEBUTTON startButton{"start"};
  int menuClicks = 0;
  bool shelfClicked = false;
  bool fought = false;
  int cardsPlayed = 0;
  int turnsEnded = 0;
  int targetsChosen = 0;
  bool rewardTaken = false;
  bool escapePressed = false;
  size_t cardsAtStart = 0;
  size_t cardsAtEnd = 0;
  bool encounterDone = false;
  bool rangerUnlocked = false;
  int phaseAtEnd = -1;
  int stuckFrames = 0;
};

class Playthrough : public GAMEPROGRAM {
 protected:
  void WriteRunSettings() {
    const std::string resources = folder + "/resources";
    std::ofstream(resources + "/quorl.ini", std::ios::binary)
        << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=" << Width << "\nresolutiony=" << Height
        << "\n[SOUND]\nisactive=yes\ngeneralvolume=100\n";
    std::ofstream(resources + "/seed.json", std::ios::binary) << "{\"seed\":\"estantes\"}";
  }
};

// The shelves: the first pixel whose nearest shelf hit is the bookcase
// tagged 1, found with the game's own camera and pick.
PIXEL FirstBookcase(ScriptedGame& game) {
  return ScanScreen(game.shelvesScene, [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.shelvesScene.Pick(ray, hits, 255);
    for (const QUORL::SCENE::HIT& hit : hits) {
      if (hit.entity && hit.entity->tag != 0) return hit.entity->tag == 1;
    }
    return false;
  });
}

// A pixel on the card's own object in the card scene.
PIXEL OnCard(ScriptedGame& game, CARD* card) {
  return ScanScreen(game.cardScene, [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.cardScene.Pick(ray, hits, 0xFFFFFF);
    const QUORL::SCENE::HIT* nearest = Nearest(hits);
    return nearest && nearest->object == card->visual;
  });
}

// A pixel whose ray meets the cards' plane well past the play line.
PIXEL PastThePlayLine(ScriptedGame& game) {
  return ScanScreen(game.cardScene, [](const GRPRAY& ray) {
    float x = 0, y = 0, z = 0;
    return ray.IntersectPlane(0, -1, 0, 0, x, y, z) && z <= -2.0f && std::fabs(x) < 1.0f;
  });
}

// A pixel on a creature the waiting pick may take and can reach.
PIXEL OnPickableCreature(ScriptedGame& game) {
  if (game.executions.empty()) return {};
  const int32_t mask = game.executions.front().pickMask;
  return ScanScreen(game.GetScene(), [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.GetScene().Pick(ray, hits, mask);
    for (const QUORL::SCENE::HIT& hit : hits) {
      CREATURE* creature = game.FindCreature(hit.object);
      if (!creature) continue;
      const auto& targets = game.executions.front().targets;
      const bool chosen = std::find(targets.begin(), targets.end(), creature) != targets.end();
      return !chosen && game.CheckPickRange(creature) == 1;
    }
    return false;
  });
}

// One decision of the player, when the last one has been carried out.
void Decide(ScriptedGame& game, PLAYER& player, MATCH& match) {
  if (game.topState.load() == GLOAMWICK::TOP_INTRO) {
    // The menu: "empezar" once the page's layout has settled (again should
    // the layout have moved under the first click).
    const PIXEL start = match.startButton.Settled(game);
    if (!start.Found()) return;
    gameharness::SaveFrameIfAsked("menu");
    player.Click(start);
    match.menuClicks++;
    return;
  }
  if (game.topState.load() != GLOAMWICK::TOP_PLAYING) return;

  switch (game.phase) {
    case 1: {  // the shelves
      if (match.rewardTaken) {
        if (!match.escapePressed) {
          match.cardsAtEnd = game.deck.allCards.size();
          match.encounterDone = !game.explore.shelves[0].empty() && game.explore.shelves[0][0].done;
          const auto ranger = game.unlockedClasses.find(CLASS_RANGER);
          match.rangerUnlocked = ranger != game.unlockedClasses.end() && ranger->second;
          player.Wait(3);
          player.Key(VK_ESCAPE);
          match.escapePressed = true;
        }
        return;
      }
      if (match.shelfClicked) return;
      const PIXEL bookcase = FirstBookcase(game);
      if (!bookcase.Found()) return;
      match.cardsAtStart = game.deck.allCards.size();
      player.Click(bookcase);
      match.shelfClicked = true;
      return;
    }
    case 3: {  // combat
      match.fought = true;
      if (game.activeSide != 0 || game.draggedCard) return;
      if (game.pickWaiting) {
        const PIXEL creature = OnPickableCreature(game);
        if (creature.Found()) {
          player.Click(creature);
          match.targetsChosen++;
        }
        return;
      }
      if (!game.executions.empty() || game.playedCard) return;
      for (CARD* card : game.deck.hand) {
        if (card->unaffordable || card->inPlay) continue;
        const PIXEL from = OnCard(game, card);
        const PIXEL to = PastThePlayLine(game);
        if (!from.Found() || !to.Found()) continue;
        player.Drag(from, to);
        match.cardsPlayed++;
        return;
      }
      // Nothing affordable: END TURN (the UI overlay's second item).
      player.Click(Centre(game.uiOverlay ? game.uiOverlay->Find("endturn") : nullptr));
      player.Wait(5);
      match.turnsEnded++;
      return;
    }
    case 4:  // the reward screen
      if (match.rewardTaken) return;
      player.Click(Centre(game.rewardButton));
      match.rewardTaken = true;
      return;
    default: return;
  }
}

TEST_F(Playthrough, FromTheTitlePageToTheEndOfAMatch) {
  WaveCapture& capture = WaveCapture::Instance();  // before the program opens its device
  WriteRunSettings();
  MATCH match;
  std::unique_ptr<PLAYER> player;
  const auto started = std::chrono::steady_clock::now();
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) player = std::make_unique<PLAYER>(game.Window());
        if (player->Busy()) {
          player->Step();
        } else {
          Decide(game, *player, match);
        }
        return true;
      },
      FrameBound,
      [&](ScriptedGame& game) {
        game.DriveClocks(DrivenFrameMilliseconds, IntroSpeed * DrivenFrameMilliseconds,
                         QueueSpeed * DrivenFrameMilliseconds);
      },
      [&](ScriptedGame& game) { match.phaseAtEnd = game.phase; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  EXPECT_GE(match.menuClicks, 1);
  EXPECT_TRUE(match.shelfClicked);
  EXPECT_TRUE(match.fought);
  EXPECT_GT(match.cardsPlayed, 0);
  EXPECT_TRUE(match.rewardTaken);
  EXPECT_TRUE(match.escapePressed);
  EXPECT_TRUE(match.encounterDone);
  EXPECT_TRUE(match.rangerUnlocked);
  EXPECT_EQ(match.cardsAtEnd, match.cardsAtStart + 4 + 14) << "four reward cards and the ranger's own";
  EXPECT_LT(framesRun, FrameBound);
  EXPECT_EQ(match.phaseAtEnd, 1);
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
  EXPECT_TRUE(lockedLog.Containing("Unable to open").empty()) << lockedLog.Containing("Unable to open").front();
  EXPECT_TRUE(lockedLog.Containing("Error opening file").empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "/resources/log.log"));

  WaveSamples wave;
  ASSERT_TRUE(capture.Read(wave));
  EXPECT_GT(NonSilentSpan(wave, 0).Length(), 0) << "the run played no sound";
  RecordProperty("frames", framesRun);
  RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
