// A match played as a player plays it: see MatchScript.h.
#include "MatchScript.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "CAMERA.h"
#include "GRPSCREEN.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "platform/winapi/winapi_test.h"

namespace gameharness {

namespace {

// The spacing of the grid of window pixels the pickers try.
constexpr int GridStep = 16;

int ScreenWidth(ScriptedGame& game) { return game.GetScreen() ? game.GetScreen()->GetWidth() : 1280; }
int ScreenHeight(ScriptedGame& game) { return game.GetScreen() ? game.GetScreen()->GetHeight() : 720; }

// The first pixel of a coarse grid over the window whose ray through the
// scene's first camera satisfies the test (rays take y up from the bottom,
// pixels y down from the top).
PIXEL ScanScreen(ScriptedGame& game, QUORL::SCENE& scene, const std::function<bool(const GRPRAY&)>& test) {
  if (scene.GetCameras().empty()) return {};
  QUORL::CAMERA* camera = scene.GetCameras().front();
  const int width = ScreenWidth(game), height = ScreenHeight(game);
  for (int up = GridStep / 2; up < height; up += GridStep) {
    for (int x = GridStep / 2; x < width; x += GridStep) {
      if (test(camera->ScreenToWorldRay(float(x), float(up)))) return {x, height - up};
    }
  }
  return {};
}

}  // namespace

// ============================================================ screens

SCREEN ScreenOf(GLOAMWICK& game) {
  switch (game.topState.load()) {
    case GLOAMWICK::TOP_GAMEOVER: return SCREEN::GAMEOVER;
    case GLOAMWICK::TOP_PLAYING:
      if (game.phase == 3) return SCREEN::FIGHT;
      if (game.phase == 4 || game.phase == 5) return SCREEN::REWARD;
      return SCREEN::SHELVES;
    default: {
      GRPWIDGETPASS* pass = game.intro.GetPagePass();
      return pass && pass->IsEnabled() ? SCREEN::MENU : SCREEN::LOADING;
    }
  }
}

const char* NameOf(SCREEN screen) {
  switch (screen) {
    case SCREEN::LOADING: return "loading";
    case SCREEN::MENU: return "menu";
    case SCREEN::SHELVES: return "shelves";
    case SCREEN::FIGHT: return "fight";
    case SCREEN::REWARD: return "reward";
    case SCREEN::GAMEOVER: return "game over";
  }
  return "";
}

// ============================================================ the player

void PLAYER::Step(HWND window) {
  if (steps.empty()) return;
  std::function<void(HWND)> step = std::move(steps.front());
  steps.pop_front();
  if (step) step(window);
}

void PLAYER::Wait(int frames) {
  for (int i = 0; i < frames; i++) steps.emplace_back();
}

void PLAYER::MoveTo(PIXEL at) {
  steps.emplace_back([at](HWND window) { winapi::test::InjectMouseMotion(window, at.x, at.y); });
}

void PLAYER::Button(PIXEL at, bool down) {
  steps.emplace_back([at, down](HWND window) { winapi::test::InjectMouseButton(window, 1, down, at.x, at.y); });
}

// Injected input reaches the devices' states a frame or two after the
// event: the waits let each part land before the next.
void PLAYER::Click(PIXEL at) {
  MoveTo(at);
  Wait(2);
  Button(at, true);
  Wait(2);
  Button(at, false);
  Wait(3);
}

void PLAYER::Drag(PIXEL from, PIXEL to) {
  MoveTo(from);
  Wait(2);
  Button(from, true);
  Wait(3);
  MoveTo(to);
  Wait(3);
  Button(to, false);
  Wait(3);
}

void PLAYER::Key(WORD key) {
  steps.emplace_back([key](HWND window) { winapi::test::InjectKey(window, key, true); });
  Wait(2);
  steps.emplace_back([key](HWND window) { winapi::test::InjectKey(window, key, false); });
}

void PLAYER::Wheel(int notches) {
  steps.emplace_back([notches](HWND window) { winapi::test::InjectWheel(window, notches); });
}

// ============================================================ where to click

PIXEL BookcasePixel(ScriptedGame& game, int bookcase) {
  return ScanScreen(game, game.shelvesScene, [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.shelvesScene.Pick(ray, hits, 255);
    // The nearest tagged entity is the bookcase a click there chooses.
    for (const QUORL::SCENE::HIT& hit : hits) {
      if (hit.entity && hit.entity->tag != 0) return hit.entity->tag == bookcase;
    }
    return false;
  });
}

PIXEL CardPixel(ScriptedGame& game, const CARD* card) {
  return ScanScreen(game, game.cardScene, [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.cardScene.Pick(ray, hits, 0xFFFFFF);
    return !hits.empty() && hits.front().object == card->visual;
  });
}

PIXEL PastThePlayLine(ScriptedGame& game) {
  return ScanScreen(game, game.cardScene, [](const GRPRAY& ray) {
    float x = 0, y = 0, z = 0;
    return ray.IntersectPlane(0, -1, 0, 0, x, y, z) && z <= -2.0f && std::fabs(x) < 1.0f;
  });
}

PIXEL PickableCreaturePixel(ScriptedGame& game) {
  if (game.executions.empty()) return {};
  const EXECUTION& waiting = game.executions.front();
  return ScanScreen(game, game.GetScene(), [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.GetScene().Pick(ray, hits, waiting.pickMask);
    for (const QUORL::SCENE::HIT& hit : hits) {
      CREATURE* creature = game.FindCreature(hit.object);
      if (!creature) continue;
      const bool chosen = std::find(waiting.targets.begin(), waiting.targets.end(), creature) != waiting.targets.end();
      return !chosen && game.CheckPickRange(creature) == 1;
    }
    return false;
  });
}

PIXEL ItemPixel(ScriptedGame& game, const QUORL::OVERLAY::ITEM* item) {
  if (!item || !item->GetNode()) return {};
  // An item's node holds its lower left corner and its size, in pixels from
  // the bottom left.
  const GRPVECTOR& origin = item->GetNode()->GetPosition();
  const GRPVECTOR& size = item->GetNode()->GetScale();
  return {int(origin.x + size.x / 2), ScreenHeight(game) - int(origin.y + size.y / 2)};
}

// ============================================================ orders

void MatchScript::Enter() {
  orders.emplace_back([this](ScriptedGame& game) {
    if (ScreenOf(game) == SCREEN::SHELVES && game.phase == 1) return true;
    if (game.topState.load() != GLOAMWICK::TOP_INTRO) return false;
    // "empezar" once the page's layout has settled, again should the layout
    // have moved under the first click.
    const PIXEL start = startButton.Settled(game);
    if (!start.Found()) return false;
    player.Click(start);
    record.menuClicks++;
    return false;
  });
}

void MatchScript::Fight(int bookcase) {
  // The order's own progress: the bookcase clicked, the fight seen, the
  // reward taken.
  struct PROGRESS {
    bool clicked = false;
    bool fought = false;
    bool rewarded = false;
  };
  auto progress = std::make_shared<PROGRESS>();
  orders.emplace_back([this, bookcase, progress](ScriptedGame& game) {
    switch (ScreenOf(game)) {
      case SCREEN::GAMEOVER: return true;
      case SCREEN::SHELVES: {
        if (progress->rewarded) return game.phase == 1;
        if (progress->clicked || game.phase != 1) return false;
        const PIXEL at = BookcasePixel(game, bookcase);
        if (!at.Found()) return false;
        player.Click(at);
        progress->clicked = true;
        record.fightsStarted++;
        return false;
      }
      case SCREEN::FIGHT:
        progress->fought = true;
        DecideInFight(game);
        return false;
      case SCREEN::REWARD:
        if (progress->rewarded || game.phase != 4 || !game.rewardButton) return false;
        player.Click(ItemPixel(game, game.rewardButton));
        progress->rewarded = true;
        record.fightsWon++;
        record.rewardsTaken++;
        return false;
      default: return false;
    }
  });
}

void MatchScript::Quit() {
  orders.emplace_back([this](ScriptedGame&) {
    player.Key(VK_ESCAPE);
    record.escapePressed = true;
    return true;
  });
}

void MatchScript::Then(STEP step) {
  orders.emplace_back([this, step = std::move(step)](ScriptedGame& game) { return step(game, player); });
}

void MatchScript::DecideInFight(ScriptedGame& game) {
  if (game.activeSide != 0 || game.draggedCard) return;
  if (game.pickWaiting) {
    const PIXEL creature = PickableCreaturePixel(game);
    if (!creature.Found()) return;
    player.Click(creature);
    record.targetsChosen++;
    return;
  }
  if (!game.executions.empty() || game.playedCard) return;
  PIXEL playLine;
  for (CARD* card : game.deck.hand) {
    if (card->unaffordable || card->inPlay) continue;
    if (!playLine.Found()) playLine = PastThePlayLine(game);
    const PIXEL from = CardPixel(game, card);
    if (!from.Found() || !playLine.Found()) continue;
    player.Drag(from, playLine);
    record.cardsPlayed++;
    return;
  }
  // Nothing affordable left: END TURN.
  player.Click(ItemPixel(game, game.uiOverlay ? game.uiOverlay->Find("endturn") : nullptr));
  player.Wait(5);
  record.turnsEnded++;
}

void MatchScript::Frame(ScriptedGame& game) {
  screen = ScreenOf(game);
  if (player.Busy()) {
    player.Step(game.Window());
    return;
  }
  if (!orders.empty() && orders.front()(game)) orders.pop_front();
}

}  // namespace gameharness
