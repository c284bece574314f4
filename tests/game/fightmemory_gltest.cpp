// Five fights in a row: what a fight loads (materials, textures, decoded
// pictures) is loaded once and shared by the next fights, and what it
// builds (the stage's figures, the interface's overlays, the reward screen,
// the hand) goes when the next screen replaces it. The counts at the end of
// the second fight and of the fifth are the same, so memory stays flat
// however long a game goes on.
#include <map>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "MatchScript.h"
#include "ProgramSupport.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::ScriptedGame;

constexpr int IntroSpeed = 80;
constexpr int QueueSpeed = 20;
constexpr int Fights = 5;
constexpr int FrameBound = 30000;

using COUNTS = std::map<std::string, long>;

// The last fight's stage and interface stay until the next fight replaces
// them; later fights have more enemies, so those two are counted beyond what
// the fight's creatures bring (a figure on the stage; a panel, a floating
// text, an effect icon and, for enemies, an intention, about four overlays).
COUNTS Count(GLOAMWICK& game) {
  QUORL::MATERIAL::LIBRARY* library = QUORL::MATERIAL::LIBRARY::Instance();
  const long creatures = long(game.encounterCreatures.size());
  return {
      {"materials", long(library->GetMaterialCount())},
      {"textures", long(library->GetTextureCount())},
      {"pictures", long(QUORL::IMAGECACHE::GetInstance()->GetCount())},
      {"stage objects beyond the figures", long(game.GetScene().GetObjects().size()) - creatures},
      {"interface objects beyond four a creature", long(game.uiScene.GetObjects().size()) - 4 * creatures},
      {"reward objects", long(game.rewardScene.GetObjects().size())},
      {"card scene objects", long(game.cardScene.GetObjects().size())},
      {"shelves objects", long(game.shelvesScene.GetObjects().size())},
      {"exploration objects", long(game.explore.exploreUIScene.GetObjects().size())},
  };
}

class FiveFights : public GAMEPROGRAM {};

TEST_F(FiveFights, WhatAFightBuildsGoesWithIt) {
  std::vector<COUNTS> afterFight;
  MatchScript match;
  match.Enter();
  for (int i = 0; i < Fights; i++) {
    match.Fight(1);
    match.Then([&](ScriptedGame& game, PLAYER&) {
      afterFight.push_back(Count(game));
      return true;
    });
  }
  match.Quit();

  RunGame(
      [&](ScriptedGame& game, int) {
        match.Frame(game);
        return true;
      },
      FrameBound,
      [&](ScriptedGame& game) {
        game.DriveClocks(DrivenFrameMilliseconds, IntroSpeed * DrivenFrameMilliseconds,
                         QueueSpeed * DrivenFrameMilliseconds);
      });

  ASSERT_EQ(match.Record().fightsWon, Fights);
  ASSERT_EQ(afterFight.size(), size_t(Fights));
  for (const auto& [what, second] : afterFight[1]) EXPECT_EQ(afterFight[4].at(what), second) << what;
}

}  // namespace
