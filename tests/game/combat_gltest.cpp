// Combat as the player plays it: mouse and keys injected through the Win32
// layer as a user's would arrive, the combat frame run once per frame on a
// stage set up from the generated resources, with the queue's clock and the
// random generator in the test's hands.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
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
#include "RANDOM.h"
#include "SCENE.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;

constexpr int kHeight = 720;
constexpr int64_t kFrameMilliseconds = 100;
constexpr WORD kKeyP = 0x50;

// ================================================================ content

// What the load task makes before a fight: materials, effect icons, books
// and class stats, the card library with its visuals, the card scene, and
// the warrior unlocked.
void LoadContent(ScriptedGame& game) {
  RandomSetSeed(20261215);
  game.CreateMaterials();
  game.LoadFx("resources/fx.json");
  game.LoadLibrary("resources/library.json");
  game.SetClassStats();
  game.LoadCards("resources/cards.json");
  game.BuildCardScene();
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
          now += kFrameMilliseconds;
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
      case 3: game.CombatPhase(); break;
      case 4: game.EndOfCombat(); break;
      case 5: game.RewardScene(); break;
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

}  // namespace
