// Combat as the player plays it: mouse and keys injected through the Win32
// layer as a user's would arrive, the combat frame run once per frame on a
// stage set up from the generated resources, with the queue's clock and the
// random generator in the test's hands.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAMERA.h"
#include "GameHarness.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "ANIMATION.h"
#include "RANDOM.h"
#include "SCENE.h"
#include "TEXT.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;

constexpr int kHeight = 720;
constexpr int64_t kFrameMilliseconds = 100;
constexpr WORD kKeyP = 0x50;

// ================================================================ content

// What the load task makes before a fight: materials, effect icons, books
// and class stats, the card library with its visuals, the card scene, the
// deck browser closed, and the warrior unlocked.
void LoadContent(ScriptedGame& game) {
  RandomSetSeed(20261215);
  game.CreateMaterials();
  game.LoadFx("resources/fx.json");
  game.LoadLibrary("resources/library.json");
  game.SetClassStats();
  game.LoadCards("resources/cards.json");
  game.BuildCardScene();
  game.deckScene.visible = false;
  game.unlockedClasses[CLASS_WARRIOR] = true;
}

// The player's cards: instances of the ids, all in the draw pile.
void Deal(ScriptedGame& game, const std::vector<std::pair<std::string, int>>& cards) {
  for (const auto& [id, count] : cards)
    for (int i = 0; i < count; i++) game.CreateCardInstance(game.deck.allCards, id);
  game.deck.drawPile = game.deck.allCards;
}

ENCOUNTER Encounter(const std::string& area, const std::vector<std::string>& books, int32_t rewardClass = -1) {
  ENCOUNTER encounter;
  encounter.area = area;
  encounter.books = books;
  encounter.rewardClass = rewardClass;
  return encounter;
}

// Six swords against an ogre and two orcs: the fight of the pick tests.
void SwordsAgainstAnOgreAndTwoOrcs(ScriptedGame& game) {
  Deal(game, {{"warrior_sword", 6}});
  game.finalEncounter = Encounter("forest", {"ogre_book", "orc_book", "orc_book"});
  game.SetupEncounter(&game.finalEncounter);
}

// ================================================================ input and geometry

struct PIXEL {
  int x = -1;
  int y = -1;  // up from the bottom, as the cursor reads it
  bool Found() const { return x >= 0; }
};

void MoveTo(ScriptedGame& game, PIXEL at) { winapi::test::InjectMouseMotion(game.Window(), at.x, kHeight - at.y); }
void Press(ScriptedGame& game, PIXEL at) {
  winapi::test::InjectMouseButton(game.Window(), 1, true, at.x, kHeight - at.y);
}
void Lift(ScriptedGame& game, PIXEL at) {
  winapi::test::InjectMouseButton(game.Window(), 1, false, at.x, kHeight - at.y);
}

void Key(ScriptedGame& game, WORD key, bool down) { winapi::test::InjectKey(game.Window(), key, down); }

QUORL::CAMERA* FirstCamera(QUORL::SCENE& scene) {
  return scene.GetCameras().empty() ? nullptr : scene.GetCameras().front();
}

// A pixel whose card-scene ray hits the object first, searched on a grid.
PIXEL PixelShowing(QUORL::SCENE& scene, const QUORL::OBJECT* object) {
  QUORL::CAMERA* camera = FirstCamera(scene);
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = 4; y < kHeight; y += 8) {
    for (int x = 4; x < 1280; x += 8) {
      hits.clear();
      if (camera && scene.Pick(camera->ScreenToWorldRay(x, y), hits, 0xFFFFFF) > 0 && hits.front().object == object)
        return {x, y};
    }
  }
  return {};
}

// The pixel of the centre row or column whose ray meets the table (y = 0)
// at the z nearest the wanted one within (low, high].
PIXEL PixelOverTableZ(QUORL::SCENE& cards, float wanted, float low, float high) {
  QUORL::CAMERA* camera = FirstCamera(cards);
  PIXEL best;
  float bestError = 1e9f;
  auto consider = [&](int x, int y) {
    float hx = 0, hy = 0, hz = 0;
    if (!camera->ScreenToWorldRay(x, y).IntersectPlane(0, -1, 0, 0, hx, hy, hz)) return;
    if (hz <= low || hz > high) return;
    if (std::fabs(hz - wanted) < bestError) {
      bestError = std::fabs(hz - wanted);
      best = {x, y};
    }
  };
  for (int y = 0; y < kHeight; y++) consider(640, y);
  for (int x = 0; x < 1280; x++) consider(x, 360);
  return best;
}

// Where a creature's figure stands on screen.
PIXEL PixelOfFigure(ScriptedGame& game, const CREATURE* creature) {
  QUORL::CAMERA* camera = FirstCamera(game.GetScene());
  const GRPVECTOR at = creature->figure->GetRootNode()->GetWorldPosition();
  GRPVECTOR screen;
  if (!camera || !camera->WorldToScreen(at.x, at.y, at.z, 1.0f, screen)) return {};
  return {static_cast<int>(screen.x), static_cast<int>(screen.y)};
}

// The middle of an overlay item's rectangle.
PIXEL PixelOfItem(const QUORL::OVERLAY::ITEM* item) {
  const GRPVECTOR& position = item->GetNode()->GetPosition();
  const GRPVECTOR& scale = item->GetNode()->GetScale();
  return {static_cast<int>(position.x + scale.x / 2), static_cast<int>(position.y + scale.y / 2)};
}

QUORL::OVERLAY::ITEM* Item(QUORL::OVERLAY* overlay, size_t index) {
  return dynamic_cast<QUORL::OVERLAY::ITEM*>(overlay->GetEntities().at(index));
}

bool Holds(const std::vector<CARD*>& pile, const CARD* card) {
  return std::find(pile.begin(), pile.end(), card) != pile.end();
}

// ================================================================ the combat run

// One frame's scripted work, run before the phase's operation: true when
// done, false to be asked again in the next frame (a wait for what the last
// input did: an injected event reaches the devices' states a frame or two
// later).
using STEP = std::function<bool(ScriptedGame&)>;

// A step that does its work once.
STEP Do(std::function<void(ScriptedGame&)> work) {
  return [work](ScriptedGame& game) {
    work(game);
    return true;
  };
}

// Frame 1 loads the content and runs the set-up; every later frame runs the
// current scripted step, then the phase's operation, with the queue's clock
// 100 ms further on. The records the queue removed are noted with the time.
class CombatRun : public GameHarness {
 protected:
  struct REMOVED {
    std::string name;
    int64_t at;
  };

  void TearDown() override {
    GLOAMWICK::SetExecutionClock(nullptr);
    GameHarness::TearDown();
  }

  void Play(std::function<void(ScriptedGame&)> setUp, std::vector<STEP> steps) {
    now = 0;
    clockStep = kFrameMilliseconds;
    size_t index = 0;
    GLOAMWICK::SetExecutionClock([this] { return now; });
    Run(
        [&](ScriptedGame& game, int frame) {
          if (frame == 1) {
            LoadContent(game);
            setUp(game);
            return true;
          }
          if (index >= steps.size()) return false;
          now += clockStep;
          if (!steps[index] || steps[index](game)) index++;
          const std::deque<EXECUTION> before = game.executions;
          RunPhase(game);
          NoteRemoved(before, game.executions);
          return true;
        },
        [](ScriptedGame& game) {
          game.frameLimit = 300;
          // Every creature the encounters built goes with the run.
          game.onTeardown = [](ScriptedGame& ended) {
            ended.extraCreatures.insert(ended.extraCreatures.end(), ended.encounterCreatures.begin(),
                                        ended.encounterCreatures.end());
            ended.encounterCreatures.clear();
          };
        });
    EXPECT_EQ(index, steps.size()) << "every step was done";
  }

  static void RunPhase(ScriptedGame& game) {
    switch (game.phase) {
      case GLOAMWICK::PHASE::COMBAT: game.CombatPhase(); break;
      case GLOAMWICK::PHASE::REWARD_SCREEN: game.EndOfCombat(); break;
      case GLOAMWICK::PHASE::REWARD_SETUP: game.RewardScene(); break;
      default: break;
    }
  }

  void NoteRemoved(const std::deque<EXECUTION>& before, const std::deque<EXECUTION>& after) {
    if (before.empty() || after.size() >= before.size()) return;
    removed.push_back({before.front().name, now});
  }

  // Steps that only let frames pass.
  static std::vector<STEP> Wait(int frames) { return std::vector<STEP>(static_cast<size_t>(frames)); }
  static void Append(std::vector<STEP>& steps, std::vector<STEP> more) {
    steps.insert(steps.end(), more.begin(), more.end());
  }

  int64_t now = 0;
  int64_t clockStep = kFrameMilliseconds;  // 0 holds the queue's records back
  std::vector<REMOVED> removed;
};

// ================================================================ dragging and playing

// Picks the first hand card up with the mouse, drags it to a table point of
// the given z and lets go; the steps end once the card is let go.
struct DRAG {
  CARD* card = nullptr;
  PIXEL from;
  PIXEL to;
  // Seen in the frame after the release, before anything else ran.
  float releasedZ = 0;
  std::deque<EXECUTION> queued;
  CARD* played = nullptr;
  float power = 0;
};

std::vector<STEP> DragFirstCardTo(DRAG* drag, float wanted, float low, float high) {
  return {
      Do([drag](ScriptedGame& game) {
        ASSERT_FALSE(game.deck.hand.empty());
        drag->card = game.deck.hand.front();
        drag->from = PixelShowing(game.cardScene, drag->card->visual);
        ASSERT_TRUE(drag->from.Found());
        MoveTo(game, drag->from);
        Press(game, drag->from);
      }),
      [drag, wanted, low, high](ScriptedGame& game) {
        if (game.draggedCard != drag->card) return false;  // picked up by the press
        drag->to = PixelOverTableZ(game.cardScene, wanted, low, high);
        EXPECT_TRUE(drag->to.Found());
        MoveTo(game, drag->to);
        return true;
      },
      [drag, wanted](ScriptedGame& game) {
        if (std::fabs(drag->card->visual->GetRootNode()->GetPosition().z - wanted) > 0.02f) return false;
        Lift(game, drag->to);
        return true;
      },
      [drag](ScriptedGame& game) {
        if (game.draggedCard != nullptr) return false;
        drag->releasedZ = drag->card->visual->GetRootNode()->GetPosition().z;
        drag->queued = game.executions;
        drag->played = game.playedCard;
        drag->power = game.heroes.front()->stats["power"];
        return true;
      },
  };
}

TEST_F(CombatRun, ACardDraggedPastThePlayLineIsPlayedAndDiscarded) {
  CREATURE* orc = nullptr;
  DRAG drag;
  std::vector<STEP> steps = {nullptr};  // one frame lays the hand out
  Append(steps, DragFirstCardTo(&drag, -1.6f, -1.7f, -1.5f));
  steps.push_back([](ScriptedGame& game) { return game.executions.empty(); });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_FLOAT_EQ(orc->stats["life"], 6.0f) << "12 less the sword's 6";
    EXPECT_TRUE(Holds(game.deck.discardPile, drag.card));
    EXPECT_FALSE(Holds(game.deck.hand, drag.card));
    EXPECT_EQ(game.playedCard, nullptr);
    EXPECT_EQ(drag.card->inPlay, 0);
  }));
  Play(
      [&](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 6}});
        game.finalEncounter = Encounter("forest", {"orc_book"});
        game.SetupEncounter(&game.finalEncounter);
        ASSERT_EQ(game.enemies.size(), 1u);
        orc = game.enemies.front();
      },
      steps);

  EXPECT_NEAR(drag.releasedZ, -1.6f, 0.02f) << "where the card was let go";
  ASSERT_EQ(drag.queued.size(), 2u) << "one record per effect, then the discard";
  EXPECT_EQ(drag.queued[0].name, "warrior_sword");
  EXPECT_EQ(drag.queued[0].targets, (std::vector<CREATURE*>{orc}));
  EXPECT_EQ(drag.queued[1].name, "[discard]");
  EXPECT_EQ(drag.played, drag.card);
  EXPECT_FLOAT_EQ(drag.power, 2.0f) << "the sword's cost paid";

  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].name, "warrior_sword");
  EXPECT_EQ(removed[1].name, "[discard]");
  EXPECT_EQ(removed[1].at - removed[0].at, 1000) << "the discard a second after the strike";
}

TEST_F(CombatRun, ACardLetGoBeforeThePlayLineGoesBackToTheHand) {
  DRAG drag;
  std::vector<STEP> steps = {nullptr};
  Append(steps, DragFirstCardTo(&drag, -1.49f, -1.5f, -1.48f));
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_GT(drag.releasedZ, -1.5f);
    EXPECT_TRUE(drag.queued.empty());
    EXPECT_EQ(drag.played, nullptr);
    EXPECT_FLOAT_EQ(drag.power, 3.0f);
    EXPECT_TRUE(Holds(game.deck.hand, drag.card));
    // Laid out again at its place in the hand.
    const GRPVECTOR& at = drag.card->visual->GetRootNode()->GetPosition();
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
  }));
  Play(
      [&](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 6}});
        game.finalEncounter = Encounter("forest", {"orc_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

// A click: the pointer moves there and presses, then lets go a few frames
// later, once the press has been seen.
std::vector<STEP> Click(std::function<PIXEL(ScriptedGame&)> where) {
  auto at = std::make_shared<PIXEL>();
  auto frames = std::make_shared<int>(0);
  return {
      Do([at, where](ScriptedGame& game) {
        *at = where(game);
        EXPECT_TRUE(at->Found());
        MoveTo(game, *at);
        Press(game, *at);
      }),
      [at, frames](ScriptedGame& game) {
        if (++*frames < 3) return false;
        Lift(game, *at);
        return true;
      },
      nullptr,
      nullptr,
  };
}

// The P key pressed and let go: its debug pick of two creatures.
std::vector<STEP> PressP() {
  return {Do([](ScriptedGame& game) { Key(game, kKeyP, true); }), nullptr,
          Do([](ScriptedGame& game) { Key(game, kKeyP, false); })};
}

// The figures have no clips: a dying creature's death clip is ended by hand,
// as its animation player would report it.
void EndDeathClips(ScriptedGame& game) {
  std::vector<CREATURE*> creatures = game.enemies;
  creatures.insert(creatures.end(), game.heroes.begin(), game.heroes.end());
  for (CREATURE* creature : creatures) {
    if (creature->state != CREATURE_DYING || !creature->figure) continue;
    for (int32_t clip : {8, 9, 10}) creature->figure->GetPlayer().SetState(clip, QUORL::ANIMATION::STATE_FINISHED);
  }
}

// ================================================================ target picking

QUORL::ENTITY* StripEntity(ScriptedGame& game) { return game.targetingStrip->GetEntities().front(); }

std::string LabelText(ScriptedGame& game) {
  auto* mesh = dynamic_cast<QUORL::TEXT*>(Item(game.uiOverlay, 0)->GetMesh());
  return mesh ? mesh->GetText() : std::string("(no text mesh)");
}

bool Red(const QUORL::COLOR& colour) { return colour.r == 1.0f && colour.g == 0.0f && colour.b == 0.0f; }

TEST_F(CombatRun, TargetsArePickedWithinRangeAndOnce) {
  std::vector<STEP> steps = {nullptr};
  Append(steps, PressP());
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  steps.push_back(Do([](ScriptedGame& game) {
    ASSERT_FALSE(game.executions.empty());
    EXPECT_EQ(game.executions.front().kind, EXECUTION::PICK);
    EXPECT_EQ(game.executions.front().wanted, 2) << "two of the three stand within range 2";
    // Nothing aimed at yet: no strip drawn, and the label asks for a target.
    EXPECT_FALSE(game.targetingStrip->visible);
    EXPECT_TRUE(Item(game.uiOverlay, 0)->visible);
    EXPECT_EQ(LabelText(game), "Elige un enemigo");
  }));
  // The third enemy stands 3 away: shown red, not taken.
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[2]); }));
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_TRUE(game.executions.front().targets.empty());
    EXPECT_TRUE(game.targetingStrip->visible);
    EXPECT_TRUE(Red(StripEntity(game)->color));
    EXPECT_EQ(game.pickWaiting, 1);
  }));
  // The first one twice: taken once, the strip in the in-range colour.
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[0]); }));
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[0]); }));
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_EQ(game.executions.front().targets, (std::vector<CREATURE*>{game.enemies[0]}));
    EXPECT_FALSE(Red(StripEntity(game)->color));
    EXPECT_EQ(game.pickWaiting, 1);
  }));
  // The second one completes the pick: the strike after it takes the two.
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[1]); }));
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_EQ(game.pickWaiting, 0);
    EXPECT_FALSE(game.targetingStrip->visible);
  }));
  Play(SwordsAgainstAnOgreAndTwoOrcs, steps);
  ASSERT_GE(removed.size(), 1u);
  EXPECT_EQ(removed[0].name, "") << "the pick record left the queue first";
}

TEST_F(CombatRun, APickThatCannotHaveItsCountEnds) {
  CREATURE* ogre = nullptr;
  std::vector<STEP> steps = {nullptr};
  Append(steps, PressP());
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  steps.push_back(Do(
      [](ScriptedGame& game) { EXPECT_EQ(game.executions.front().wanted, 1) << "one enemy to choose from, not two"; }));
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[0]); }));
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(game.pickWaiting, 0) << "the one creature there was ends the pick";
    // A pick nobody can answer (nothing within range 0 on the enemies'
    // side) ends as soon as it starts.
    game.executions.clear();
    EXECUTION pick;
    pick.kind = EXECUTION::PICK;
    pick.wanted = 1;
    pick.effect.range = 0;
    pick.pickMask = SIDE_ENEMIES;
    pick.originator = game.heroes.front();
    game.executions.push_back(pick);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(game.pickWaiting, 0);
    EXPECT_TRUE(game.executions.empty());
    EXPECT_FLOAT_EQ(ogre->stats["life"], 13.0f) << "the strike after the pick took the picked ogre";
  }));
  Play(
      [&](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 6}});
        game.finalEncounter = Encounter("forest", {"ogre_book"});
        game.SetupEncounter(&game.finalEncounter);
        ogre = game.enemies.front();
      },
      steps);
}

// A creature struck down while a pick waits is no target: a click where it
// stood takes nothing, no strip is drawn there and the label asks again;
// the creatures left move up and the pick takes them.
TEST_F(CombatRun, ACreatureStruckDownWhileAPickWaitsIsNoTarget) {
  std::vector<STEP> steps = {nullptr};
  Append(steps, PressP());
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  auto fallenAt = std::make_shared<PIXEL>();
  steps.push_back(Do([fallenAt](ScriptedGame& game) {
    EXPECT_EQ(game.executions.front().wanted, 2);
    *fallenAt = PixelOfFigure(game, game.enemies[0]);
    // The figures have no clips: it leaves the board at once.
    game.Strike(game.enemies[0], 1000, "", EFFECT(), nullptr);
  }));
  Append(steps, Click([fallenAt](ScriptedGame&) { return *fallenAt; }));
  steps.push_back(Do([](ScriptedGame& game) {
    ASSERT_EQ(game.enemies.size(), 2u);
    EXPECT_EQ(game.pickWaiting, 1);
    EXPECT_TRUE(game.executions.front().targets.empty());
    EXPECT_EQ(game.executions.front().wanted, 2) << "both orcs now within range 2";
    EXPECT_FALSE(game.targetingStrip->visible);
    EXPECT_EQ(LabelText(game), "Elige un enemigo");
  }));
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[0]); }));
  Append(steps, Click([](ScriptedGame& game) { return PixelOfFigure(game, game.enemies[1]); }));
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(game.pickWaiting, 0);
    const std::vector<std::string> added = log.TextsFrom("GLOAMWICK::AddToTarget");
    EXPECT_EQ(added, std::vector<std::string>(2, "Added to target in stack Orco")) << "both orcs, nothing else";
  }));
  Play(SwordsAgainstAnOgreAndTwoOrcs, steps);
}

// ================================================================ the hand's state

TEST_F(CombatRun, CardsGreyByWholePowerAndAPressOnNothingSelectsNothing) {
  std::vector<STEP> steps = {Do([](ScriptedGame& game) { game.heroes.front()->stats["power"] = 1.9f; }), nullptr};
  steps.push_back(Do([](ScriptedGame& game) {
    for (const CARD* card : game.deck.hand) {
      SCOPED_TRACE(card->id);
      EXPECT_EQ(card->unaffordable, card->cost > 1 ? 1 : 0);
    }
  }));
  // The far corner of the card scene shows no card.
  Append(steps, Click([](ScriptedGame& game) {
           std::vector<QUORL::SCENE::HIT> hits;
           game.cardScene.Pick(FirstCamera(game.cardScene)->ScreenToWorldRay(1270, 700), hits, 0xFFFFFF);
           EXPECT_TRUE(hits.empty());
           return PIXEL{1270, 700};
         }));
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_EQ(game.draggedCard, nullptr);
    EXPECT_EQ(game.playedCard, nullptr);
    for (const CARD* card : game.deck.hand) EXPECT_EQ(card->selected, 0);
  }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 3}, {"warrior_axe", 3}});
        game.finalEncounter = Encounter("forest", {"goblin_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

// ================================================================ turns

PIXEL EndTurnButton(ScriptedGame& game) { return PixelOfItem(Item(game.uiOverlay, 1)); }

size_t Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

// END TURN pressed while a played card still resolves, with a quick click
// that goes down and up within one frame: the press is logged, the turn
// goes on until the card's records have run, then ends by itself; the
// enemies act and the hand is dealt again.
TEST_F(CombatRun, EndTurnPressedWhileACardResolvesEndsTheTurnOnceTheQueueIsEmpty) {
  size_t handBefore = 0;
  std::vector<STEP> steps = {nullptr};
  steps.push_back(Do([&](ScriptedGame& game) {
    // A played card's records held back by a stopped clock.
    ASSERT_FALSE(game.deck.hand.empty());
    game.OnCardExecute(game.deck.hand.front());
    clockStep = 0;
    handBefore = game.deck.hand.size();
    MoveTo(game, EndTurnButton(game));
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([](ScriptedGame& game) {
    Press(game, EndTurnButton(game));
    Lift(game, EndTurnButton(game));
  }));
  steps.push_back([&](ScriptedGame&) { return Count(log.TextsFrom("GLOAMWICK::UILogic"), "END TURN") == 1; });
  Append(steps, {nullptr, nullptr});
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(Count(log.TextsFrom("GLOAMWICK::UILogic"), "END TURN"), 1u);
    const std::vector<std::string> lines = log.TextsFrom("GLOAMWICK::UILogic");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("END TURN waits for ", 0) == 0; }),
              1)
        << "the reason it did not end at once";
    EXPECT_EQ(game.activeSide, 0) << "the card still resolves";
    EXPECT_EQ(game.deck.hand.size(), handBefore);
    clockStep = kFrameMilliseconds;
  }));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 1; });
  // The enemies' records run, then their turn ends by itself.
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 0; });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(Count(log.TextsFrom("GLOAMWICK::UILogic"), "END TURN"), 1u) << "one press, one line";
    EXPECT_FALSE(game.endTurnWaiting);
    EXPECT_EQ(game.deck.hand.size(), 5u) << "a full hand again";
    EXPECT_FLOAT_EQ(game.heroes.front()->stats["life"], 57.0f) << "the orc's attack of 3";
    EXPECT_FLOAT_EQ(game.heroes.front()->stats["power"], 3.0f);
  }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 12}});
        game.finalEncounter = Encounter("forest", {"orc_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

TEST_F(CombatRun, TheDeckButtonShowsTheDrawPileAndLeavesIt) {
  std::vector<CARD*> drawPile;
  auto deckButton = [](ScriptedGame& game) { return PixelOfItem(Item(game.uiOverlay, 2)); };
  std::vector<STEP> steps = {Do([&](ScriptedGame& game) { drawPile = game.deck.drawPile; })};
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return game.deckScene.visible; });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(Count(log.TextsFrom("GLOAMWICK::UILogic"), "DECK"), 1u);
    std::vector<QUORL::OBJECT*>& shown = game.deckScene.GetObjects();
    for (const CARD* card : drawPile) EXPECT_TRUE(std::count(shown.begin(), shown.end(), card->visual));
  }));
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return !game.deckScene.visible; });
  steps.push_back(Do([&](ScriptedGame& game) { EXPECT_EQ(game.deck.drawPile, drawPile) << "only looked at"; }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 4}, {"warrior_buckler", 6}});
        game.finalEncounter = Encounter("forest", {"orc_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

// ================================================================ winning and rewards

TEST_F(CombatRun, AWonEncounterRewardsFourCardsAndUnlocksItsClassOnce) {
  std::vector<std::string> expected;
  size_t owned = 0;
  std::map<std::string, CARD> emptiedLibrary;
  // Seeds the generator and works out which four cards the screen will
  // draw with it; nothing else draws until the screen is built.
  auto drawRewards = [&](ScriptedGame& game) {
    RandomSetSeed(77);
    expected.clear();
    for (int i = 0; i < 4; i++)
      expected.push_back(std::next(cardLibrary.begin(), RandomInt(0, static_cast<int>(cardLibrary.size()) - 1))->first);
    RandomSetSeed(77);
    owned = game.deck.allCards.size();
  };
  auto rewardsShown = [&](ScriptedGame& game) {
    if (game.phase != GLOAMWICK::PHASE::REWARD_SCREEN) return false;
    EXPECT_EQ(game.deck.allCards.size(), owned + 4);
    for (size_t i = 0; i < 4 && owned + i < game.deck.allCards.size(); i++) {
      const CARD* card = game.deck.allCards[owned + i];
      EXPECT_EQ(card->id, expected[i]);
      EXPECT_TRUE(std::count(game.rewardScene.GetObjects().begin(), game.rewardScene.GetObjects().end(), card->visual));
      EXPECT_FALSE(Holds(game.deck.drawPile, card)) << "rewards join the owned cards only";
    }
    EXPECT_EQ(game.rewardScene.name, "Reward UI scene");
    EXPECT_EQ(game.rewardScene.GetCameras().size(), 1u);
    if (!game.rewardScene.GetCameras().empty()) {
      EXPECT_EQ(game.rewardScene.GetCameras().front()->GetName(), "Explore UI CAM");
    }
    EXPECT_NE(game.rewardButton, nullptr);
    if (game.rewardButton) {
      EXPECT_EQ(game.rewardButton->name, "endturn");
      // It reads "continuar", not the fight's END TURN.
      QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
      EXPECT_EQ(game.rewardButton->GetMaterial(), materials->Find("continue"));
      EXPECT_NE(game.rewardButton->GetMaterial(), materials->Find("endturn"));
    }
    owned = game.deck.allCards.size();
    return true;
  };
  auto rewardButton = [](ScriptedGame& game) { return PixelOfItem(game.rewardButton); };

  std::vector<STEP> steps = {nullptr};
  steps.push_back(Do([](ScriptedGame& game) { game.OnCardExecute(game.deck.hand.front()); }));
  steps.push_back([](ScriptedGame& game) { return game.executions.empty(); });
  steps.push_back(Do(EndDeathClips));
  steps.push_back([](ScriptedGame& game) { return game.enemies.empty(); });
  steps.push_back(Do(drawRewards));
  Append(steps, Click(EndTurnButton));
  steps.push_back(rewardsShown);
  Append(steps, Click(rewardButton));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::EXPLORATION_SETUP; });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_TRUE(game.unlockedClasses[CLASS_RANGER]);
    EXPECT_EQ(game.deck.allCards.size(), owned + 14) << "the ranger's cards";
    EXPECT_TRUE(game.finalEncounter.done);
    // Another encounter that rewards the ranger: its four cards, no more.
    drawRewards(game);
    game.phase = GLOAMWICK::PHASE::REWARD_SETUP;
  }));
  steps.push_back(rewardsShown);
  Append(steps, Click(rewardButton));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::EXPLORATION_SETUP; });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(game.deck.allCards.size(), owned);
    // With no card to draw from, the screen comes without cards.
    cardLibrary.swap(emptiedLibrary);
    game.phase = GLOAMWICK::PHASE::REWARD_SETUP;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    cardLibrary.swap(emptiedLibrary);
    EXPECT_EQ(game.phase, GLOAMWICK::PHASE::REWARD_SCREEN);
    EXPECT_EQ(game.deck.allCards.size(), owned);
  }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_axe", 6}});
        game.finalEncounter = Encounter("forest", {"goblin_book"}, CLASS_RANGER);
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

// ================================================================ the set-up

// The dominant channels of the plank's wood where the camera sees it.
std::array<uint8_t, 4> PlankPixel(ScriptedGame& game) {
  gameharness::DrawScene(game.GetScene());
  QUORL::CAMERA* camera = FirstCamera(game.GetScene());
  GRPVECTOR screen;
  camera->WorldToScreen(1.0f, 0.0f, 0.2f, 1.0f, screen);
  return gameharness::PixelAt(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

TEST_F(CombatRun, TheStageIsSetByAreaPartyAndBooks) {
  struct PLANK {
    const char* area;
    const char* material;
    std::function<bool(const std::array<uint8_t, 4>&)> tint;
  };
  const std::vector<PLANK> planks = {
      {"forest", "plank_verde", [](const auto& p) { return p[1] > p[0] && p[1] > p[2]; }},
      {"mirkle", "plank_morado", [](const auto& p) { return p[2] > p[1] && p[0] > p[1]; }},
      {"", "plank_amarillo", [](const auto& p) { return p[0] > p[1] && p[1] > p[2]; }},
  };
  std::vector<STEP> steps;
  for (const PLANK& plank : planks) {
    steps.push_back(Do([plank](ScriptedGame& game) {
      SCOPED_TRACE(plank.area);
      game.finalEncounter = Encounter(plank.area, {"goblin_book", "kobold_book", "orc_book"});
      game.SetupEncounter(&game.finalEncounter);
      QUORL::ENTITY* table = game.GetScene().GetObjects().front()->GetEntities().front();
      ASSERT_NE(table->GetMaterial(), nullptr);
      EXPECT_EQ(table->GetMaterial()->GetName(), plank.material);
      const auto pixel = PlankPixel(game);
      EXPECT_TRUE(plank.tint(pixel)) << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
      ASSERT_EQ(game.enemies.size(), 3u);
      for (size_t i = 0; i < 3; i++) EXPECT_EQ(game.enemies[i]->name, "enemy" + std::to_string(i + 1));
      ASSERT_EQ(game.heroes.size(), 1u);
      EXPECT_EQ(game.heroes.front()->name, "warrior_start");
      EXPECT_EQ(game.phase, GLOAMWICK::PHASE::COMBAT);
    }));
  }
  steps.push_back(Do([](ScriptedGame& game) {
    // With the cleric too the cleric takes the next spot from the end.
    game.unlockedClasses[CLASS_CLERIC] = true;
    game.SetupEncounter(&game.finalEncounter);
    ASSERT_EQ(game.heroes.size(), 2u);
    EXPECT_EQ(game.heroes[0]->classCode, CLASS_WARRIOR);
    EXPECT_EQ(game.heroes[0]->name, "warrior_start");
    EXPECT_EQ(game.heroes[1]->classCode, CLASS_CLERIC);
    EXPECT_EQ(game.heroes[1]->name, "ranger_start");
  }));
  steps.push_back(Do([](ScriptedGame& game) {
    // Drawn once, the cleric stands where the stage's "ranger_start" is.
    const GRPVECTOR at = game.heroes[1]->figure->GetRootNode()->GetWorldPosition();
    EXPECT_NEAR(at.z, 1.2f, 1e-3f);
  }));
  steps.push_back(Do([](ScriptedGame& game) {
    // A dying enemy with its poison tick queued, a hero wounded to 12 of 30:
    // the next set-up starts clean and carries the wound over.
    CREATURE* dying = game.enemies.front();
    dying->state = CREATURE_DYING;
    EXECUTION tick;
    tick.name = "<poison effect>";
    tick.effect.typeCode = 2;
    tick.effect.value = 2;
    tick.fxName = "poison";
    tick.targets = {dying};
    game.executions.push_back(tick);
    game.pickWaiting = 1;
    CREATURE* warrior = game.heroes.front();
    warrior->stats["maxhp"] = 30;
    warrior->stats["life"] = 12;
    game.RefreshFigure(warrior);
    game.finalEncounter = Encounter("forest", {"goblin_book"});
    game.SetupEncounter(&game.finalEncounter);
    EXPECT_TRUE(game.executions.empty());
    EXPECT_EQ(game.pickWaiting, 0);
    ASSERT_EQ(game.enemies.size(), 1u);
    EXPECT_EQ(game.enemies.front()->state, CREATURE_ALIVE);
    EXPECT_FLOAT_EQ(game.heroes.front()->stats["life"], 12.0f);
    EXPECT_FLOAT_EQ(game.heroes.front()->stats["maxhp"], 30.0f);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([](ScriptedGame& game) {
    // The last heroes fall: the game is over once their figures are gone.
    for (CREATURE* hero : game.heroes) game.Strike(hero, 100, "", EFFECT(), nullptr);
    EndDeathClips(game);
  }));
  steps.push_back([](ScriptedGame& game) { return game.heroes.empty(); });
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_EQ(game.topState.load(), GLOAMWICK::TOP_GAMEOVER);
    game.executions.clear();
  }));
  // The debug pick needs a hero: without one the P key queues nothing.
  Append(steps, PressP());
  Append(steps, Wait(3));
  steps.push_back(Do([](ScriptedGame& game) { EXPECT_TRUE(game.executions.empty()); }));
  Play([](ScriptedGame& game) { Deal(game, {{"warrior_sword", 6}}); }, steps);
}

// Every text the interface scene's overlays show.
std::vector<std::string> InterfaceTexts(ScriptedGame& game) {
  std::vector<std::string> texts;
  for (QUORL::OBJECT* object : game.uiScene.GetObjects()) {
    auto* overlay = dynamic_cast<QUORL::OVERLAY*>(object);
    if (!overlay) continue;
    for (QUORL::ENTITY* entity : overlay->GetEntities()) {
      if (auto* mesh = dynamic_cast<QUORL::TEXT*>(entity->GetMesh())) texts.push_back(mesh->GetText());
    }
  }
  return texts;
}

TEST_F(CombatRun, AHeroFelledInAWonFightStaysOutOfTheFightsThatFollow) {
  // The ranger falls to an enemy's blow; the warrior wins the fight. Then
  // two further fights, the first chosen as the shelves choose it.
  std::string rangerFigure, warriorFigure;
  const auto rangerCard = [](const CARD* card) { return card->cardClass == CLASS_RANGER; };
  const auto noRanger = [&](ScriptedGame& game) {
    ASSERT_EQ(game.heroes.size(), 1u);
    EXPECT_EQ(game.heroes.front()->classCode, CLASS_WARRIOR);
    for (const CREATURE* creature : game.encounterCreatures) EXPECT_NE(creature->classCode, CLASS_RANGER);
    for (QUORL::OBJECT* object : game.GetScene().GetObjects()) EXPECT_NE(object->name, rangerFigure);
    const std::vector<std::string> texts = InterfaceTexts(game);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), rangerFigure), 0) << "a panel of the fallen ranger";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), warriorFigure), 1);
    for (const std::vector<CARD*>* pile : {&game.deck.hand, &game.deck.drawPile, &game.deck.discardPile})
      EXPECT_EQ(std::count_if(pile->begin(), pile->end(), rangerCard), 0) << "a ranger's card dealt";
    EXPECT_FALSE(game.deck.hand.empty());
  };
  size_t intentionsBefore = 0;
  std::vector<STEP> steps = {nullptr};
  steps.push_back(Do([&](ScriptedGame& game) {
    ASSERT_EQ(game.heroes.size(), 2u);
    CREATURE* ranger = game.heroes[1];
    ASSERT_EQ(ranger->classCode, CLASS_RANGER);
    rangerFigure = ranger->figure->name;
    warriorFigure = game.heroes[0]->figure->name;
    ASSERT_NE(rangerFigure, warriorFigure);
    ranger->stats["life"] = 1;
    game.RefreshFigure(ranger);
    game.Strike(ranger, 5, "", EFFECT(), game.enemies.front());
    EXPECT_EQ(ranger->state, CREATURE_DYING);
    // The enemies fall too, whether or not the ranger's clip has ended.
    for (CREATURE* enemy : game.enemies) game.Strike(enemy, 1000, "", EFFECT(), nullptr);
    EndDeathClips(game);
  }));
  steps.push_back([](ScriptedGame& game) { return game.enemies.empty(); });
  steps.push_back(Do([](ScriptedGame& game) {
    game.executions.clear();
    game.EndTurn();
  }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN; });
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_TRUE(game.HasFallen(CLASS_RANGER));
    EXPECT_FALSE(game.HasFallen(CLASS_WARRIOR));
    EXPECT_NE(game.topState.load(), GLOAMWICK::TOP_GAMEOVER) << "the warrior stands: the game goes on";
    game.explore.shelves[1] = {Encounter("", {"kobold_book", "goblin_book"})};
    game.ChooseBook(2);
    noRanger(game);
    intentionsBefore = log.TextsFrom("GLOAMWICK::PushIntentions").size();
    game.EndTurn();
  }));
  // The enemies act: they aim at the warrior alone.
  steps.push_back([&](ScriptedGame& game) {
    return game.activeSide == 0 && log.TextsFrom("GLOAMWICK::PushIntentions").size() > intentionsBefore;
  });
  steps.push_back(Do([&](ScriptedGame& game) {
    const std::vector<std::string> pushed = log.TextsFrom("GLOAMWICK::PushIntentions");
    for (size_t i = intentionsBefore; i < pushed.size(); i++) {
      EXPECT_EQ(pushed[i].find("ranger_start"), std::string::npos) << pushed[i];
    }
    game.finalEncounter = Encounter("forest", {"orc_book"});
    game.SetupEncounter(&game.finalEncounter);
    noRanger(game);
    // The warrior falls as the fight is won: nobody is left to stand in the
    // next one, and the game is over.
    game.Strike(game.heroes.front(), 1000, "", EFFECT(), nullptr);
    game.NoteFallenHeroes();
    game.SetupEncounter(&game.finalEncounter);
    EXPECT_TRUE(game.heroes.empty());
    EXPECT_EQ(game.topState.load(), GLOAMWICK::TOP_GAMEOVER);
  }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 6}, {"ranger_arrow", 6}});
        game.unlockedClasses[CLASS_RANGER] = true;
        game.finalEncounter = Encounter("forest", {"goblin_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

// ================================================================ the information label

TEST_F(CombatRun, TheLabelNamesTheCreatureUnderThePointer) {
  std::vector<STEP> steps = {nullptr};
  steps.push_back(Do([](ScriptedGame& game) { MoveTo(game, PixelOfFigure(game, game.enemies.front())); }));
  steps.push_back([](ScriptedGame& game) { return Item(game.uiOverlay, 0)->visible; });
  steps.push_back(Do([](ScriptedGame& game) {
    const CREATURE* enemy = game.enemies.front();
    EXPECT_EQ(LabelText(game), enemy->figure->name + " : " + enemy->intention.name);
    EXPECT_FALSE(enemy->intention.name.empty());
    EXPECT_TRUE(enemy->figure->GetEntities().front()->outlineOn);
    // A hero shows its name alone; an object that is no creature leaves the
    // label as it was; nothing hides it.
    game.ShowHoverInfo(game.heroes.front()->figure);
    EXPECT_EQ(LabelText(game), game.heroes.front()->figure->name);
    game.ShowHoverInfo(game.GetScene().GetObjects().front());
    EXPECT_EQ(LabelText(game), game.heroes.front()->figure->name);
    EXPECT_TRUE(Item(game.uiOverlay, 0)->visible);
    game.ShowHoverInfo(nullptr);
    EXPECT_EQ(LabelText(game), "");
    EXPECT_FALSE(Item(game.uiOverlay, 0)->visible);
  }));
  // The pointer off every creature hides it again.
  steps.push_back(Do([](ScriptedGame& game) { MoveTo(game, PIXEL{5, 5}); }));
  Append(steps, Wait(3));
  steps.push_back(Do([](ScriptedGame& game) {
    EXPECT_FALSE(Item(game.uiOverlay, 0)->visible);
    EXPECT_FALSE(game.enemies.front()->figure->GetEntities().front()->outlineOn);
  }));
  Play(
      [](ScriptedGame& game) {
        Deal(game, {{"warrior_sword", 6}});
        game.finalEncounter = Encounter("forest", {"goblin_book"});
        game.SetupEncounter(&game.finalEncounter);
      },
      steps);
}

}  // namespace
