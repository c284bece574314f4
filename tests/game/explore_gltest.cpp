// The shelves and the deck browser as the player uses them: the exploration
// frame run once per frame on the shelves built from the generated
// resources, the mouse moved, pressed and turned through the Win32 layer,
// and the pixels to point at found by picking with the game's own cameras.
#include <algorithm>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GameHarness.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXT.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// ================================================================ content

// What the load task makes before the shelves are explored (the cards
// aside), with the warrior unlocked as a new game starts.
void LoadShelves(ScriptedGame& game) {
  RandomSetSeed(20261215);
  game.CreateMaterials();
  game.LoadLibrary("resources/library.json");
  game.SetClassStats();
  game.BuildCardScene();
  game.BuildShelvesScene();
  game.PopulateShelvesStage();
  game.deckScene.visible = false;  // the browser starts closed
  game.unlockedClasses[CLASS_WARRIOR] = true;
}

// What the game's teardown lets go of: the shelves' creature records, and
// the exploration overlay, which the UI scene owns and the exploration UI
// scene only lists.
void FreeShelfCreatures(ScriptedGame& game) {
  for (CREATURE* creature : game.shelfCreatures) delete creature;
  game.shelfCreatures.clear();
  game.explore.exploreUIScene.GetObjects().clear();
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

// A pixel whose shelves ray meets the shelf of that number before any
// other shelf: the middle one of those found on a 16-pixel grid.
PIXEL PixelOfShelf(ScriptedGame& game, int32_t shelf) {
  QUORL::CAMERA* camera = FirstCamera(game.shelvesScene);
  std::vector<PIXEL> found;
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = 8; camera && y < kHeight; y += 16) {
    for (int x = 8; x < kWidth; x += 16) {
      hits.clear();
      game.shelvesScene.Pick(camera->ScreenToWorldRay(x, y), hits, 255);
      const auto first = std::find_if(hits.begin(), hits.end(),
                                      [](const QUORL::SCENE::HIT& hit) { return hit.entity && hit.entity->tag != 0; });
      if (first != hits.end() && first->entity->tag == shelf) found.push_back({x, y});
    }
  }
  return found.empty() ? PIXEL{} : found[found.size() / 2];
}

std::string Caption(ScriptedGame& game) {
  QUORL::OVERLAY::ITEM* label = game.explore.exploreItems["mouseover"];
  auto* text = label ? dynamic_cast<QUORL::TEXT*>(label->GetMesh()) : nullptr;
  return text ? text->GetText() : std::string("<no label>");
}

QUORL::ENTITY* ShelfEntity(ScriptedGame& game, int32_t shelf) {
  QUORL::OBJECT* shelves = game.shelvesScene.FindObject("shelves");
  if (!shelves) return nullptr;
  for (QUORL::ENTITY* entity : shelves->GetEntities()) {
    if (entity && entity->tag == shelf) return entity;
  }
  return nullptr;
}

int OutlinedEntities(ScriptedGame& game) {
  QUORL::OBJECT* shelves = game.shelvesScene.FindObject("shelves");
  int outlined = 0;
  for (QUORL::ENTITY* entity : shelves ? shelves->GetEntities() : std::vector<QUORL::ENTITY*>()) {
    outlined += entity && entity->outlineOn;
  }
  return outlined;
}

// ================================================================ the shelves stage

TEST_F(GameHarness, ShelvesStageStandsItsBooksHeroesAndCaptionsOnTheModel) {
  int shelfFigures[3] = {};
  int expectedFigures[3] = {};
  bool stacked = true;
  std::vector<std::string> captions;
  std::vector<int32_t> tags;
  bool heroes = true, rewards = true, lichTurned = false;
  Run(
      [&](ScriptedGame& game, int frame) {
        LoadShelves(game);
        for (int s = 0; s < 3; ++s) {
          for (const ENCOUNTER& encounter : game.explore.shelves[s]) {
            expectedFigures[s] += static_cast<int>(encounter.books.size());
            shelfFigures[s] += static_cast<int>(encounter.shelfFigures.size());
            for (size_t k = 0; k < encounter.shelfFigures.size(); ++k) {
              QUORL::NODE* stack = encounter.shelfFigures[k]->figure->GetRootNode()->GetParent();
              stacked = stacked && stack && stack->GetPosition().y == 0.2f * static_cast<float>(k) &&
                        stack->GetScale().x == 0.8f;
            }
          }
        }
        for (int32_t shelf = 1; shelf <= 3; ++shelf) {
          QUORL::ENTITY* entity = ShelfEntity(game, shelf);
          captions.push_back(entity ? entity->name : "");
          tags.push_back(entity ? entity->tag : 0);
        }
        for (int c = 0; c < 4; ++c)
          heroes = heroes && game.explore.heroFigures[c] && game.explore.heroFigures[c]->figure;
        rewards = !game.explore.rewardFigures[1] && game.explore.rewardFigures[0] && game.explore.rewardFigures[2] &&
                  game.explore.rewardFigures[3];
        EXPECT_EQ(game.explore.shelves[0][0].rewardClass, 0);
        EXPECT_EQ(game.explore.shelves[1][0].rewardClass, 2);
        EXPECT_EQ(game.explore.shelves[2][0].rewardClass, 3);
        for (CREATURE* creature : game.shelfCreatures) {
          const GRPVECTOR& turn = creature->figure->GetRootNode()->GetRotation();
          lichTurned = lichTurned || (turn.x == 90.0f && turn.y == 0.0f && turn.z == 90.0f);
        }
        (void)frame;
        return false;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  for (int s = 0; s < 3; ++s) EXPECT_EQ(shelfFigures[s], expectedFigures[s]) << "shelf " << s + 1;
  EXPECT_TRUE(stacked) << "books stacked 0.2 apart at scale 0.8";
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Estante de los Valientes", "Estante de los Heroes", "Estante de la Muerte"}));
  EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(heroes);
  EXPECT_TRUE(rewards) << "rewards for the ranger, the mage and the cleric only";
  EXPECT_TRUE(lichTurned);
}

// ================================================================ exploring

TEST_F(GameHarness, HoveringTheDeathShelfOutlinesItAndAPressFightsItsFirstOpenBook) {
  PIXEL shelf;
  bool outlined = false;
  int outlinedCount = 0;
  std::string caption;
  int phaseBeforePress = -1;
  ENCOUNTER* chosen = nullptr;
  ENCOUNTER* expected = nullptr;
  int pressFrame = 0, chosenFrame = 0;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.explore.shelves[2][0].done = 1;  // its first book already won
          expected = &game.explore.shelves[2][1];
          game.SetupExplore();
          return true;
        }
        if (game.phase == 1) game.ExplorePhase();
        if (frame == 2) {
          shelf = PixelOfShelf(game, 3);
          if (!shelf.Found()) return false;
          MoveTo(game, shelf);
        }
        if (frame == 5) {
          QUORL::ENTITY* entity = ShelfEntity(game, 3);
          outlined = entity && entity->outlineOn && entity->outlineColor.r == 1.0f && entity->outlineColor.g == 0.0f &&
                     entity->outlineColor.a == 1.0f && entity->outlineWidth == 2.0f;
          outlinedCount = OutlinedEntities(game);
          caption = Caption(game);
          gameharness::SaveFrameIfAsked("explore_hover");
          phaseBeforePress = game.phase;
          Press(game, shelf);
          pressFrame = frame;
        }
        if (pressFrame && game.phase == 3) {
          chosen = game.currentEncounter;
          chosenFrame = frame;
          Lift(game, shelf);
          return false;
        }
        return frame < 12;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(shelf.Found()) << "no pixel shows the third shelf";
  EXPECT_TRUE(outlined) << "red outline of width 2";
  EXPECT_EQ(outlinedCount, 1);
  EXPECT_EQ(caption, "Estante de la Muerte");
  EXPECT_EQ(phaseBeforePress, 1);
  EXPECT_EQ(chosen, expected);
  EXPECT_LE(chosenFrame - pressFrame, 2) << "the fight starts on the frame the press is read";
}

TEST_F(GameHarness, AnEmptiedShelfStartsTheFinalFightAndWonBooksAreHidden) {
  PIXEL shelf;
  ENCOUNTER* chosen = nullptr;
  ENCOUNTER* expected = nullptr;
  bool wonHidden = true, openShown = true;
  bool heroShown[4] = {};
  bool rewardShown[4] = {};
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.unlockedClasses[CLASS_MAGE] = true;
          for (ENCOUNTER& encounter : game.explore.shelves[2]) encounter.done = 1;
          game.explore.shelves[0][3].done = 1;
          expected = &game.finalEncounter;
          game.SetupExplore();
          for (int s = 0; s < 3; ++s) {
            for (const ENCOUNTER& encounter : game.explore.shelves[s]) {
              for (const CREATURE* book : encounter.shelfFigures) {
                if (encounter.done) wonHidden = wonHidden && !book->figure->visible;
                if (!encounter.done) openShown = openShown && book->figure->visible;
              }
            }
          }
          for (int c = 0; c < 4; ++c) {
            heroShown[c] = game.explore.heroFigures[c]->figure->visible;
            rewardShown[c] = game.explore.rewardFigures[c] && game.explore.rewardFigures[c]->visible;
          }
          return true;
        }
        if (game.phase == 1) game.ExplorePhase();
        if (frame == 2) {
          shelf = PixelOfShelf(game, 3);
          if (!shelf.Found()) return false;
          MoveTo(game, shelf);
        }
        if (frame == 4) Press(game, shelf);
        if (game.phase == 3) {
          chosen = game.currentEncounter;
          Lift(game, shelf);
          return false;
        }
        return frame < 12;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(shelf.Found());
  EXPECT_EQ(chosen, expected);
  EXPECT_TRUE(wonHidden);
  EXPECT_TRUE(openShown);
  EXPECT_FALSE(heroShown[CLASS_RANGER]);
  EXPECT_TRUE(heroShown[CLASS_WARRIOR]);
  EXPECT_TRUE(heroShown[CLASS_MAGE]);
  EXPECT_FALSE(heroShown[CLASS_CLERIC]);
  EXPECT_TRUE(rewardShown[CLASS_RANGER]);
  EXPECT_FALSE(rewardShown[CLASS_MAGE]) << "an unlocked class waits on no shelf";
  EXPECT_TRUE(rewardShown[CLASS_CLERIC]);
}

}  // namespace
