// A match played as a player plays it: see MatchScript.h.
#include "MatchScript.h"

#include <algorithm>
#include <cmath>
#include <map>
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

using PHASE = GLOAMWICK::PHASE;

// The spacings of the grids of window pixels the pickers try: fine for
// cards, coarse for the bookcases, whose scene is slow to pick.
constexpr int CardGrid = 24;
constexpr int BookcaseGrid = 64;

int ScreenWidth(ScriptedGame& game) { return game.GetScreen() ? game.GetScreen()->GetWidth() : 1280; }
int ScreenHeight(ScriptedGame& game) { return game.GetScreen() ? game.GetScreen()->GetHeight() : 720; }

// Every pixel of a grid over the window, its ray through the scene's first
// camera (rays take y up from the bottom, pixels y down from the top).
void ScanScreen(ScriptedGame& game, QUORL::SCENE& scene, int step,
                const std::function<void(const GRPRAY&, PIXEL)>& visit) {
  if (scene.GetCameras().empty()) return;
  QUORL::CAMERA* camera = scene.GetCameras().front();
  const int width = ScreenWidth(game), height = ScreenHeight(game);
  for (int up = step / 2; up < height; up += step) {
    for (int x = step / 2; x < width; x += step) visit(camera->ScreenToWorldRay(float(x), float(up)), {x, height - up});
  }
}

// The middle one of the grid's pixels whose rays satisfy the test: well
// inside what it finds.
PIXEL MiddleOfMatches(ScriptedGame& game, QUORL::SCENE& scene, int step,
                      const std::function<bool(const GRPRAY&)>& test) {
  std::vector<PIXEL> found;
  ScanScreen(game, scene, step, [&](const GRPRAY& ray, PIXEL at) {
    if (test(ray)) found.push_back(at);
  });
  return found.empty() ? PIXEL{} : found[found.size() / 2];
}

bool AsksForTarget(const CARD* card) {
  return std::any_of(card->effects.begin(), card->effects.end(),
                     [](const EFFECT& effect) { return effect.type == "pick"; });
}

}  // namespace

// ============================================================ screens

SCREEN ScreenOf(GLOAMWICK& game) {
  switch (game.topState.load()) {
    case GLOAMWICK::TOP_GAMEOVER: return SCREEN::GAMEOVER;
    case GLOAMWICK::TOP_PLAYING:
      if (game.phase == PHASE::COMBAT) return SCREEN::FIGHT;
      if (game.phase == PHASE::REWARD_SCREEN || game.phase == PHASE::REWARD_SETUP) return SCREEN::REWARD;
      if (game.phase == PHASE::VICTORY_SETUP || game.phase == PHASE::VICTORY_SCREEN) return SCREEN::VICTORY;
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
    case SCREEN::VICTORY: return "victory";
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

void PLAYER::Key(WORD key, int framesHeld) {
  steps.emplace_back([key](HWND window) { winapi::test::InjectKey(window, key, true); });
  Wait(framesHeld);
  steps.emplace_back([key](HWND window) { winapi::test::InjectKey(window, key, false); });
}

void PLAYER::Wheel(int notches) {
  steps.emplace_back([notches](HWND window) { winapi::test::InjectWheel(window, notches); });
}

// ============================================================ where to click

PIXEL BookcasePixel(ScriptedGame& game, int bookcase) {
  return MiddleOfMatches(game, game.shelvesScene, BookcaseGrid, [&](const GRPRAY& ray) {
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
  return MiddleOfMatches(game, game.cardScene, CardGrid, [&](const GRPRAY& ray) {
    std::vector<QUORL::SCENE::HIT> hits;
    game.cardScene.Pick(ray, hits, 0xFFFFFF);
    return !hits.empty() && hits.front().object == card->visual;
  });
}

PIXEL PastThePlayLine(ScriptedGame& game) {
  return MiddleOfMatches(game, game.cardScene, CardGrid, [](const GRPRAY& ray) {
    float x = 0, y = 0, z = 0;
    return ray.IntersectPlane(0, -1, 0, 0, x, y, z) && z <= -2.0f && std::fabs(x) < 1.0f;
  });
}

PIXEL PickableCreaturePixel(ScriptedGame& game) {
  if (game.executions.empty()) return {};
  const EXECUTION& waiting = game.executions.front();
  return MiddleOfMatches(game, game.GetScene(), CardGrid, [&](const GRPRAY& ray) {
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

std::map<const CARD*, PIXEL> DeckCardPixels(ScriptedGame& game) {
  std::map<const QUORL::OBJECT*, std::vector<PIXEL>> seen;
  ScanScreen(game, game.deckScene, CardGrid, [&](const GRPRAY& ray, PIXEL at) {
    // The browser picks its cards with mask 15.
    std::vector<QUORL::SCENE::HIT> hits;
    game.deckScene.Pick(ray, hits, 15);
    if (!hits.empty()) seen[hits.front().object].push_back(at);
  });
  std::map<const CARD*, PIXEL> pixels;
  for (const CARD* card : game.deck.allCards) {
    const auto found = seen.find(card->visual);
    if (found != seen.end()) pixels[card] = found->second[found->second.size() / 2];
  }
  return pixels;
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
    if (ScreenOf(game) == SCREEN::SHELVES && game.phase == PHASE::EXPLORATION) return true;
    if (game.topState.load() != GLOAMWICK::TOP_INTRO) return false;
    // "empezar" once the page's layout has settled, again should the layout
    // have moved under the first click. A click the game keeps for the end
    // of the load is waited for as a player would: a second one could land
    // on the shelves as they open, on whatever bookcase stands under the
    // button.
    if (game.startPending) return false;
    const PIXEL start = startButton.Settled(game);
    if (!start.Found()) return false;
    player.Click(start);
    record.menuClicks++;
    return false;
  });
}

void MatchScript::ChooseBookcase(int bookcase) {
  auto clicked = std::make_shared<bool>(false);
  orders.emplace_back([this, bookcase, clicked](ScriptedGame& game) {
    switch (ScreenOf(game)) {
      case SCREEN::GAMEOVER:
      case SCREEN::VICTORY: return true;
      case SCREEN::FIGHT: return game.activeSide == 0 && !game.deck.hand.empty();
      case SCREEN::SHELVES: {
        if (*clicked || game.phase != PHASE::EXPLORATION) return false;
        const PIXEL at = BookcasePixel(game, bookcase);
        if (!at.Found()) return false;
        player.Click(at);
        *clicked = true;
        playedThisFight.clear();
        record.fightsStarted++;
        return false;
      }
      default: return false;
    }
  });
}

void MatchScript::PlayFight(int cards) {
  // The count of cards played when the order began, taken at its first frame.
  auto playedBefore = std::make_shared<int>(-1);
  orders.emplace_back([this, cards, playedBefore](ScriptedGame& game) {
    if (*playedBefore < 0) *playedBefore = record.cardsPlayed;
    switch (ScreenOf(game)) {
      case SCREEN::GAMEOVER: return true;
      case SCREEN::REWARD:
      case SCREEN::VICTORY:
        if (game.phase != PHASE::REWARD_SCREEN && game.phase != PHASE::VICTORY_SCREEN) return false;
        record.fightsWon++;
        return true;
      case SCREEN::FIGHT:
        if (cards >= 0 && record.cardsPlayed - *playedBefore >= cards) return true;
        DecideInFight(game);
        return false;
      default: return false;
    }
  });
}

void MatchScript::TakeReward() {
  auto clicked = std::make_shared<bool>(false);
  orders.emplace_back([this, clicked](ScriptedGame& game) {
    const SCREEN now = ScreenOf(game);
    // The game won or lost: no reward comes.
    if (now == SCREEN::GAMEOVER || now == SCREEN::VICTORY) return true;
    if (*clicked) return now == SCREEN::SHELVES && game.phase == PHASE::EXPLORATION;
    if (now != SCREEN::REWARD || game.phase != PHASE::REWARD_SCREEN || !game.rewardButton) return false;
    player.Click(ItemPixel(game, game.rewardButton));
    *clicked = true;
    record.rewardsTaken++;
    return false;
  });
}

void MatchScript::Fight(int bookcase) {
  ChooseBookcase(bookcase);
  PlayFight();
  TakeReward();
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
  std::vector<CARD*> playable;
  for (CARD* card : game.deck.hand) {
    if (!card->unaffordable && !card->inPlay) playable.push_back(card);
  }
  // The cards played least in this fight first, and of those the ones that
  // ask for a target, while creatures are there to choose.
  std::stable_sort(playable.begin(), playable.end(), [this](const CARD* a, const CARD* b) {
    const int playedA = playedThisFight[a], playedB = playedThisFight[b];
    if (playedA != playedB) return playedA < playedB;
    return AsksForTarget(a) && !AsksForTarget(b);
  });
  if (!playable.empty()) {
    const PIXEL to = PastThePlayLine(game);
    for (CARD* card : playable) {
      const PIXEL from = CardPixel(game, card);
      if (!from.Found() || !to.Found()) continue;
      player.Drag(from, to);
      playedThisFight[card]++;
      record.cardsPlayed++;
      return;
    }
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
