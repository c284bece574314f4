// The shelves and the reward screen as the player sees them, checked by the
// pixels of the frames the game draws: the bookcases keep their shade after
// a fight, the hovered bookcase is outlined in red, the reward screen shows
// its banner, and the shelves do not rebuild their camera's projection at
// every frame.
#include <algorithm>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "SCENE.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;

// The back panel of the middle bookcase's middle section, left of its books.
constexpr REGION kMiddlePanel{505, 300, 60, 60};
// The frame below the caption: the bookcases and what stands before them.
constexpr REGION kBookcases{0, 0, kWidth, 640};

// The pixel whose ray meets the bookcase first, searched on a coarse grid.
SPOT PixelOfShelf(ScriptedGame& game, int32_t shelf) {
  QUORL::CAMERA* camera = game.shelvesScene.GetCameras().front();
  std::vector<SPOT> found;
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = 8; y < kHeight; y += 16) {
    for (int x = 8; x < kWidth; x += 16) {
      hits.clear();
      game.shelvesScene.Pick(camera->ScreenToWorldRay(float(x), float(y)), hits, 255);
      const auto first = std::find_if(hits.begin(), hits.end(), [](const QUORL::SCENE::HIT& hit) {
        return hit.entity && hit.entity->tag != 0;
      });
      if (first != hits.end() && first->entity->tag == shelf) found.push_back({x, y});
    }
  }
  return found.empty() ? SPOT{} : found[found.size() / 2];
}

int AspectLines(gameharness::GameHarness&, LogCapture& log) {
  int count = 0;
  for (const std::string& text : log.TextsFrom("QUORL::CAMERA::Update")) count += text.rfind("Aspect Ratio", 0) == 0;
  return count;
}

TEST_F(ScreenRun, TheShelvesKeepTheirShadeAfterAFightAndTheRewardShowsItsBanner) {
  double before = -1, after = -1;
  int aspectBefore = 0, aspectAfter = 0;
  int bannerPixels = -1;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("shelves-first");
    before = BrightnessOf(kMiddlePanel);
    aspectBefore = AspectLines(*this, log);
  }));
  Append(steps, Wait(20));
  steps.push_back(Do([&](ScriptedGame& game) {
    EXPECT_EQ(AspectLines(*this, log), aspectBefore) << "the shelves rebuilt a projection they had built";
    game.ChooseBook(1);
  }));
  Append(steps, Wait(5));
  steps.push_back(Do([](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight");
    StrikeDownEnemies(game);
  }));
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty();
  });
  // The next turn finds nobody to fight: the reward screen.
  steps.push_back([](ScriptedGame& game) {
    if (game.executions.empty() && game.phase == 3) game.EndTurn();
    return game.phase == 4;
  });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("reward");
    // "Victoria!" in the overlay's white text, across the top fifth.
    bannerPixels = CountNear({0, 540, kWidth, 180}, 255, 255, 255, 40);
  }));
  Append(steps, Click([](ScriptedGame& game) { return CentreOf(game.rewardButton); }));
  steps.push_back([](ScriptedGame& game) { return game.phase == 1; });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("shelves-after");
    after = BrightnessOf(kMiddlePanel);
    aspectAfter = AspectLines(*this, log);
  }));
  Append(steps, Wait(20));
  steps.push_back(Do([&](ScriptedGame&) { EXPECT_EQ(AspectLines(*this, log), aspectAfter); }));
  Play(steps);

  EXPECT_GT(before, 25.0) << "the panel is lit";
  EXPECT_LT(before, 140.0) << "the panel is a dark grey";
  EXPECT_NEAR(after, before, 8.0) << "a fight left the shelves " << (after > before ? "washed out" : "darker");
  EXPECT_GT(bannerPixels, 2000) << "\"Victoria!\" is hidden";
}

TEST_F(ScreenRun, TheHoveredBookcaseIsOutlinedInRed) {
  SPOT shelf;
  int redBefore = -1, redHovered = -1, whiteHovered = -1;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) {
    shelf = PixelOfShelf(game, 1);
    MoveTo(game, {640, 700});  // above the bookcases
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    redBefore = CountNear(kBookcases, 255, 0, 0, 40);
    ASSERT_TRUE(shelf.Found());
    MoveTo(game, shelf);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("shelves-hover");
    redHovered = CountNear(kBookcases, 255, 0, 0, 40);
    whiteHovered = CountNear(kBookcases, 255, 255, 255, 10);
  }));
  Play(steps);

  EXPECT_EQ(redBefore, 0);
  EXPECT_GT(redHovered, 500) << "no red outline";
  EXPECT_LT(whiteHovered, 200) << "the outline is drawn white";
}

}  // namespace
