// The game harness itself: a scripted game runs frames through the engine's
// entry in its own working folder, with the game registered, a 1280 by 720
// window, the generated resources and the load task's materials at hand,
// and ends when its script says so.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "GRPSCREEN.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "TEXTURE.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;

TEST_F(GameHarness, RunsScriptedFramesOfTheRegisteredGameUntilTheScriptEnds) {
  std::vector<int> seen;
  std::string workingFolder;
  int width = 0, height = 0;
  bool registered = false;
  std::array<uint8_t, 4> cleared{};
  size_t materials = 0;
  bool atlasLoaded = false;
  Run([&](ScriptedGame& game, int frame) {
    seen.push_back(frame);
    if (frame == 1) {
      char here[4096] = {};
      if (getcwd(here, sizeof(here))) workingFolder = here;
      width = game.GetScreen()->GetWidth();
      height = game.GetScreen()->GetHeight();
      registered = GLOAMWICK::GetGame() == &game;
      gameharness::RegisterGameMaterials(game);
      materials = game.uiMaterials.size();
      QUORL::TEXTURE* texture = game.uiMaterials[6]->GetTexture(0);
      atlasLoaded = texture && texture->GetImage() && texture->GetImage()->GetWidth() == 512;
    }
    if (frame == 2) cleared = gameharness::PixelAt(640, 360);
    return frame < 3;
  });

  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(framesRun, 3);
  EXPECT_EQ(std::filesystem::canonical(workingFolder), std::filesystem::canonical(folder));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_TRUE(registered);
  EXPECT_EQ(materials, 9u) << "interface materials 0 to 8";
  EXPECT_TRUE(atlasLoaded) << "the warrior atlas from the generated resources";
  EXPECT_TRUE(gameharness::Near(cleared, 51, 51, 51, 1)) << "the engine's clear colour";
  EXPECT_EQ(GLOAMWICK::GetGame(), nullptr) << "the run forgets its game";
  const std::vector<std::string> ending = log.TextsFrom("ZMAIN::End");
  ASSERT_FALSE(ending.empty());
  EXPECT_EQ(ending.back(), "Application Closed after finishing execution");
}

}  // namespace
