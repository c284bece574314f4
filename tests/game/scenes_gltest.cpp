// The game's scenes drawn in the real 1280 by 720 window of the harness: the
// UI scene's buttons where their layout puts them, and the shelves scene
// showing its three wooden shelves lit by its one light.
#include <array>
#include <algorithm>
#include <cstdint>

#include "DrawnCells.h"
#include "GRPSCREEN.h"
#include "GameHarness.h"
#include "OVERLAY.h"
#include "SCENE.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;
using PIXEL = std::array<uint8_t, 4>;

TEST_F(GameHarness, UISceneShowsEndTurnAndDeckWhereTheyAreLaidOut) {
  sheetcells::COLOUR endTurnSeen{};
  PIXEL endTurnLeft{}, deckBack{}, aboveDeck{};
  bool laidOut = false;
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      game.CreateMaterials();
      game.BuildUIScene();
      QUORL::OVERLAY::ITEM* endTurn = game.uiOverlay->Find("endturn");
      laidOut = endTurn && endTurn->GetNode()->GetPosition().x == 1152.0f &&
                endTurn->GetNode()->GetScale().y == 36.0f && game.GetScreen()->GetWidth() == 1280;
    }
    if (frame == 2) {
      gameharness::DrawScene(game.uiScene);
      // END TURN covers (1152, 360) to (1280, 396) and shows its normal
      // cell, the sheet's first quarter.
      endTurnSeen = sheetcells::Signature(drawncells::Drawn({1152, 360, 128, 36}), sheetcells::kFace);
      endTurnLeft = gameharness::PixelAt(1140, 378);
      // DECK covers (12.8, 360) to (76.8, 432): the card back's plain ground
      // a little inside its upper left corner.
      deckBack = gameharness::PixelAt(24, 419);
      aboveDeck = gameharness::PixelAt(44, 440);
    }
    return frame < 2;
  });
  EXPECT_TRUE(laidOut);
  const std::vector<sheetcells::COLOUR> states =
      drawncells::SheetSignatures("gloamwick/EndTurn.png", 1, 4, sheetcells::kFace);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(sheetcells::NearestCell({states[0], states[1], states[2]}, endTurnSeen), 0)
      << sheetcells::Show(endTurnSeen) << " against the normal " << sheetcells::Show(states[0]);
  EXPECT_TRUE(gameharness::Near(endTurnLeft, 51, 51, 51, 2)) << "nothing drawn left of the button";
  EXPECT_TRUE(gameharness::Near(deckBack, 50, 30, 60, 16))
      << int(deckBack[0]) << " " << int(deckBack[1]) << " " << int(deckBack[2]);
  EXPECT_TRUE(gameharness::Near(aboveDeck, 51, 51, 51, 2)) << "nothing drawn above the button";
}

TEST_F(GameHarness, ShelvesSceneDrawsItsThreeShelves) {
  // Samples of the frame in a 64 by 36 grid, sorted into thirds of the width.
  // Lit wood is warm, red its strongest channel; the clear colour is an even
  // grey and unlit faces are black. The first two shelves' woods are greener
  // than blue, the third's bluer than green, as their textures are.
  int woodInThird[3] = {0, 0, 0};
  int greenOverBlue[3] = {0, 0, 0};
  int samples = 0;
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      game.CreateMaterials();
      game.BuildShelvesScene();
    }
    if (frame == 2) {
      gameharness::DrawScene(game.shelvesScene);
      for (int row = 0; row < 36; ++row)
        for (int column = 0; column < 64; ++column) {
          const PIXEL pixel = gameharness::PixelAt(column * 20 + 10, row * 20 + 10);
          ++samples;
          const int r = pixel[0], g = pixel[1], b = pixel[2];
          const bool warm = r >= g && r >= b && r - std::min(g, b) >= 2;
          if (!warm) continue;
          ++woodInThird[column * 3 / 64];
          greenOverBlue[column * 3 / 64] += g - b;
        }
    }
    return frame < 2;
  });
  ASSERT_EQ(samples, 64 * 36);
  for (int third = 0; third < 3; ++third) {
    EXPECT_GT(woodInThird[third], 64 * 36 / 3 / 4) << "a shelf of wood in third " << third;
  }
  EXPECT_GT(greenOverBlue[0], 0);
  EXPECT_GT(greenOverBlue[1], 0);
  EXPECT_LE(greenOverBlue[2], 0);
}

}  // namespace
