// A double click on a button that hands over to another screen, played on
// the program with its own hooks: "empezar" on the menu page and
// "continuar" on the reward screen, its two clicks injected in one frame
// (one update of the mouse) or two frames apart. The first click is served
// once; the second was made before the shelves it leads to were on the
// display, so it starts no fight, whatever stands under it. A click made
// once the shelves show does: the middle bookcase's fight starts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GRPSCREEN.h"
#include "GameHarness.h"
#include "MatchScript.h"
#include "ProgramSupport.h"
#include "SCENE.h"
#include "ScreenRun.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::ScriptedGame;

// The intro's 40 s pass in about 30 frames; a stuck run fails well before
// the suite's time-out.
constexpr int IntroSpeed = 80;
constexpr int FrameBound = 1500;
// Frames the shelves are watched for a fight once they show.
constexpr int ShelvesWatched = 12;

enum class TIMING { ONE_UPDATE, TWO_FRAMES_APART };

void Click(HWND window, PIXEL at) {
  winapi::test::InjectMouseMotion(window, at.x, at.y);
  winapi::test::InjectMouseButton(window, 1, true, at.x, at.y);
  winapi::test::InjectMouseButton(window, 1, false, at.x, at.y);
}

// What a double click led to, watched from its first click until the
// shelves have shown for ShelvesWatched frames.
struct OUTCOME {
  bool clicked = false;
  int bookcaseUnder = 0;  // the bookcase a click where it was made would choose
  bool shelvesShown = false;
  bool fightStarted = false;
};

// The bookcase (1 to 3) a click on the shelves at the pixel chooses; 0 for
// none.
int BookcaseAt(ScriptedGame& game, PIXEL at) {
  QUORL::SCENE& scene = game.shelvesScene;
  if (scene.GetCameras().empty() || !game.GetScreen()) return 0;
  const float up = float(game.GetScreen()->GetHeight() - at.y);
  std::vector<QUORL::SCENE::HIT> hits;
  scene.Pick(scene.GetCameras().front()->ScreenToWorldRay(float(at.x), up), hits, 255);
  for (const QUORL::SCENE::HIT& hit : hits)
    if (hit.entity && hit.entity->tag != 0) return hit.entity->tag;
  return 0;
}

// The double click at the pixel `where` finds (once it finds one), then the
// shelves watched.
MatchScript::STEP DoubleClickThenWatch(std::function<PIXEL(ScriptedGame&)> where, TIMING timing, OUTCOME& outcome) {
  auto at = std::make_shared<PIXEL>();
  auto frames = std::make_shared<int>(0);
  auto shown = std::make_shared<int>(0);
  return [=, &outcome](ScriptedGame& game, PLAYER&) {
    if (!at->Found()) {
      *at = where(game);
      if (!at->Found()) return false;
      Click(game.Window(), *at);
      if (timing == TIMING::ONE_UPDATE) Click(game.Window(), *at);
      outcome.clicked = true;
      return false;
    }
    if (++*frames == 2 && timing == TIMING::TWO_FRAMES_APART) Click(game.Window(), *at);
    if (game.phase == GLOAMWICK::PHASE::COMBAT) outcome.fightStarted = true;
    if (game.topState.load() == GLOAMWICK::TOP_PLAYING && game.phase == GLOAMWICK::PHASE::EXPLORATION) {
      if (++*shown == 1) outcome.bookcaseUnder = BookcaseAt(game, *at);
    }
    outcome.shelvesShown = *shown >= ShelvesWatched;
    return outcome.shelvesShown || outcome.fightStarted;
  };
}

// From the shelves: a fight of the middle bookcase won at once, on the
// reward screen with its button shown.
MatchScript::STEP WinAFight() {
  return [](ScriptedGame& game, PLAYER&) {
    if (game.phase == GLOAMWICK::PHASE::EXPLORATION) {
      game.ChooseBook(2);
      return false;
    }
    if (game.phase == GLOAMWICK::PHASE::COMBAT) {
      screenrun::StrikeDownEnemies(game);
      if (game.enemies.empty() && game.executions.empty() && game.activeSide == 0) game.EndTurn();
      return false;
    }
    return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN && game.rewardButton;
  };
}

class DoubleClick : public GAMEPROGRAM {
 protected:
  void Check(TIMING onStart, TIMING onContinue) {
    OUTCOME start, reward;
    bool laterClickFought = false;
    PAGEBUTTON startButton{"start"};
    MatchScript match;
    // The load has ended and the shelves are drawn ahead: "empezar" leads
    // straight to them.
    match.Then([](ScriptedGame& game, PLAYER&) { return game.shelvesWarm; });
    match.Then(DoubleClickThenWatch([&](ScriptedGame& game) { return startButton.Settled(game); }, onStart, start));
    match.Then(WinAFight());
    match.Then([](ScriptedGame&, PLAYER& player) {
      player.Wait(3);
      return true;
    });
    match.Then(DoubleClickThenWatch([](ScriptedGame& game) { return gameharness::ItemPixel(game, game.rewardButton); },
                                    onContinue, reward));
    // The shelves on the display take a click: the middle bookcase fights.
    match.Then([](ScriptedGame& game, PLAYER& player) {
      player.Click(gameharness::BookcasePixel(game, 2));
      return true;
    });
    match.Then([&](ScriptedGame& game, PLAYER&) {
      laterClickFought = game.phase == GLOAMWICK::PHASE::COMBAT;
      return laterClickFought;
    });
    match.Quit();
    RunGame(
        [&](ScriptedGame& game, int) {
          match.Frame(game);
          return true;
        },
        FrameBound,
        [](ScriptedGame& game) {
          game.scriptAfterGame = true;
          SpeedUpIntro(game, IntroSpeed);
        });

    EXPECT_TRUE(start.clicked && reward.clicked) << "a button was never found";
    EXPECT_EQ(lockedLog.Count("GLOAMWICK::OnNotify", "w start"), 1) << "\"empezar\" served once";
    EXPECT_TRUE(start.shelvesShown) << "\"empezar\" did not lead to the shelves";
    EXPECT_FALSE(start.fightStarted) << "the second press on \"empezar\" started a fight";
    EXPECT_TRUE(reward.shelvesShown) << "\"continuar\" did not lead to the shelves";
    EXPECT_FALSE(reward.fightStarted) << "the second press on \"continuar\" started a fight";
    EXPECT_EQ(reward.bookcaseUnder, 2) << "a click where \"continuar\" stands chooses the middle bookcase";
    EXPECT_TRUE(laterClickFought) << "the shown shelves took no click";
  }
};

TEST_F(DoubleClick, OnStartInOneUpdateAndOnContinueTwoFramesApart) {
  Check(TIMING::ONE_UPDATE, TIMING::TWO_FRAMES_APART);
}

TEST_F(DoubleClick, OnStartTwoFramesApartAndOnContinueInOneUpdate) {
  Check(TIMING::TWO_FRAMES_APART, TIMING::ONE_UPDATE);
}

}  // namespace
