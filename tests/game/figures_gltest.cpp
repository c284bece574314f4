// Creature figures on screen at 1280 by 720: the stage and the UI scene set
// up as the encounter does, books from the generated figures, and the
// panels, bars, status icons, floating texts and icons read back from the
// frame the game draws (stage scene, then the UI scene over it).
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GameHarness.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "TTF.h"

namespace {

using gameharness::PixelAt;
using gameharness::ScriptedGame;

// One process per suite: the figure tests run apart from the other game runs.
class FiguresOnScreen : public gameharness::GameHarness {};

constexpr float W = 1280.0f;
constexpr float H = 720.0f;

void AddBook(const std::string& book, const std::string& file, const std::string& name, int32_t classCode,
             std::map<std::string, float> stats) {
  QUORL::OBJECT* figure = QUORL::MODEL::Get("gloamwick/figures/" + file);
  ASSERT_NE(figure, nullptr) << file;
  figure->name = name;
  CREATURE& entry = bookLibrary[book];
  entry.figure = figure;
  entry.classCode = classCode;
  entry.stats = std::move(stats);
}

// The stage and the UI scene as the encounter set-up makes them, and the
// books of a small fight.
void SetUpEncounterScenes(GLOAMWICK& game) {
  gameharness::RegisterGameMaterials(game);
  QUORL::TTF::SetSignedDistanceField(true);  // as the load task leaves it
  QUORL::SCENE& stage = game.GetScene();
  stage.Init();
  stage.DeleteLights();
  stage.Load("gloamwick/stage.quorlscene");
  QUORL::CAMERA* camera = stage.GetSceneCamera();
  camera->SetMode(4);
  camera->SetPosition(5.0f, 2.0f, 0.0f);
  camera->SetAngles(180.0f, -20.0f, 0.0f);
  camera->SetDistance(5.0f);
  camera->Update();

  QUORL::SCENE& ui = game.uiScene;
  ui.Init();
  ui.DeleteLights();
  ui.DeleteCameras();
  QUORL::CAMERA* uiCamera = ui.CreateCamera();
  uiCamera->SetName("UI CAM");
  ui.SetActiveCamera(uiCamera);
  uiCamera->SetProjection(0);
  uiCamera->SetViewport(static_cast<int32_t>(W), static_cast<int32_t>(H));
  uiCamera->Update();

  AddBook("goblin_book", "goblin.quorl", "Trasgo", CLASS_NEUTRAL, {{"maxhp", 6}});
  AddBook("warrior_book", "warrior.quorl", "Guerrera", CLASS_WARRIOR, {{"maxhp", 60}, {"power", 3}});
}

CREATURE* Hero(ScriptedGame& game) {
  CREATURE* hero = game.BuildHeroFigure("warrior_book", "warrior_start");
  if (hero) game.heroes.push_back(hero);
  return hero;
}

void DrawCombat(GLOAMWICK& game) {
  gameharness::DrawScene(game.GetScene());
  gameharness::DrawScene(game.uiScene);
}

// Where an overlay's root stands on screen after the last draw.
GRPVECTOR OverlayPlace(QUORL::OVERLAY* overlay) { return overlay->GetRootNode()->GetPosition(); }

GRPVECTOR FigureOnScreen(GLOAMWICK& game, CREATURE* creature) {
  const GRPVECTOR world = creature->figure->GetRootNode()->GetWorldPosition();
  GRPVECTOR screen;
  game.GetScene().GetSceneCamera()->WorldToScreen(world.x, world.y, world.z, 1.0f, screen);
  return screen;
}

std::string Show(const std::array<uint8_t, 4>& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST_F(FiguresOnScreen, PanelsStandInTheirRowsWithBarsColouredByBlockAndPoison) {
  std::array<uint8_t, 4> enemyBars[3] = {}, heroBar{}, underThird{};
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      SetUpEncounterScenes(game);
      if (!Hero(game)) return false;
      for (const char* spot : {"enemy1", "enemy2", "enemy3"})
        if (!game.BuildEnemyFigure("goblin_book", spot)) return false;
      game.enemies[1]->stats["block"] = 5;
      game.enemies[2]->stats["block"] = 5;
      game.enemies[2]->stats["poison"] = 2;
      for (CREATURE* enemy : game.enemies) game.RefreshFigure(enemy);
      return true;
    }
    DrawCombat(game);
    gameharness::SaveFrameIfAsked("figures");
    // The bars' right ends, clear of the status icons at their left.
    const int barRight = static_cast<int>(0.75f * W + 0.05f * W + 0.15f * W * 0.9f);
    for (int n = 1; n <= 3; ++n)
      enemyBars[n - 1] = PixelAt(barRight, static_cast<int>(0.01f * H + 0.12f * H * (n - 1) + 2.5f));
    underThird = PixelAt(barRight, static_cast<int>(0.01f * H + 0.24f * H - 3.0f));
    heroBar = PixelAt(static_cast<int>(0.01f * W + 0.05f * W + 0.15f * W * 0.9f), static_cast<int>(0.01f * H + 2.5f));
    return false;
  });
  EXPECT_TRUE(gameharness::Near(enemyBars[0], 255, 0, 0)) << "red, " << Show(enemyBars[0]);
  EXPECT_TRUE(gameharness::Near(enemyBars[1], 102, 153, 153)) << "blue-grey with block, " << Show(enemyBars[1]);
  EXPECT_TRUE(gameharness::Near(enemyBars[2], 51, 255, 51)) << "green: poison wins, " << Show(enemyBars[2]);
  EXPECT_FALSE(gameharness::Near(underThird, 51, 255, 51)) << "the third bar starts at 0.01H + 0.24H";
  EXPECT_TRUE(gameharness::Near(heroBar, 255, 0, 0)) << "the first hero's bar at the left, " << Show(heroBar);
}

TEST_F(FiguresOnScreen, StatusIconsLineUpInKeyOrderOneStepApart) {
  std::vector<std::array<uint8_t, 4>> withIcons, without;
  const int s = static_cast<int>(W * 0.02f);
  // The row above the name, its first step at the bar's start.
  const int panelX = static_cast<int>(0.75f * W + 0.05f * W) - s;
  const int row = static_cast<int>(0.01f * H + 0.03f * W + W * 0.02f / 2);
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      SetUpEncounterScenes(game);
      CREATURE* enemy = game.BuildEnemyFigure("goblin_book", "enemy1");
      if (!enemy) return false;
      enemy->stats["stun"] = 1;
      enemy->stats["flight"] = 1;
      game.RefreshFigure(enemy);
      return true;
    }
    DrawCombat(game);
    std::vector<std::array<uint8_t, 4>>& line = frame == 2 ? withIcons : without;
    for (int x = 0; x < 4 * s; ++x) line.push_back(PixelAt(panelX + x, row));
    if (frame == 2) {
      gameharness::SaveFrameIfAsked("status");
      game.enemies[0]->stats["stun"] = 0;
      game.enemies[0]->stats["flight"] = 0;
      game.RefreshFigure(game.enemies[0]);
      return true;
    }
    return false;
  });
  ASSERT_EQ(withIcons.size(), without.size());
  auto changedIn = [&](int from, int to) {
    int changed = 0;
    for (int x = from; x < to; ++x) changed += withIcons[x] != without[x];
    return changed;
  };
  const int f = static_cast<int>(W * 0.02f);
  EXPECT_EQ(changedIn(0, s - 1), 0) << "nothing before the first step";
  EXPECT_GT(changedIn(s + 2, s + f / 2), f / 4) << "flight at x = s";
  EXPECT_GT(changedIn(2 * s + 2, 2 * s + f / 2), f / 4) << "stun at x = 2s";
  EXPECT_EQ(changedIn(3 * s + 2, 4 * s), 0) << "two icons only, and no number beside them";
}

TEST_F(FiguresOnScreen, IconsFloatAboveTheFigureAndAFloatingTextRisesThenHides) {
  std::vector<bool> shown;
  std::vector<float> heights;
  GRPVECTOR figureAt, intentionAt, fxAt;
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      SetUpEncounterScenes(game);
      return game.BuildEnemyFigure("goblin_book", "enemy1") != nullptr;
    }
    CREATURE* enemy = game.enemies[0];
    if (frame == 2) game.ShowFloatingText(enemy, "-6");
    game.UpdateFigures();
    DrawCombat(game);
    if (frame == 2) {
      figureAt = FigureOnScreen(game, enemy);
      intentionAt = OverlayPlace(enemy->intentionOverlay);
      fxAt = OverlayPlace(enemy->fxOverlay);
    }
    if (frame == 20) gameharness::SaveFrameIfAsked("toast");
    shown.push_back(enemy->floatingText->visible);
    heights.push_back(OverlayPlace(enemy->floatingText).y);
    return frame < 130;
  });
  // The icons stand above the book's centre and on the screen.
  EXPECT_GT(intentionAt.y, fxAt.y);
  EXPECT_GT(fxAt.y, figureAt.y);
  EXPECT_LT(intentionAt.y, H);
  EXPECT_NEAR(intentionAt.x, figureAt.x, 20.0f) << "over the figure";

  ASSERT_GE(shown.size(), 127u);
  int visibleFrames = 0;
  while (visibleFrames < static_cast<int>(shown.size()) && shown[visibleFrames]) ++visibleFrames;
  // The frame that shows it raises it too: it rises in 125 updates, the
  // 126th hides it.
  EXPECT_EQ(visibleFrames, 125);
  EXPECT_GT(heights[100], heights[10]) << "it rises";
  EXPECT_GT(heights[10], figureAt.y);
}

TEST_F(FiguresOnScreen, TheLastHerosDeathEndsTheGameOnce) {
  int afterDeath = -1, afterSecondPass = -1;
  bool figureHidden = false;
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      SetUpEncounterScenes(game);
      return Hero(game) && game.BuildEnemyFigure("goblin_book", "enemy1");
    }
    CREATURE* hero = game.heroes.empty() ? nullptr : game.heroes[0];
    if (frame == 2) {
      game.extraCreatures.push_back(hero);
      hero->state = CREATURE_DYING;
      game.UpdateFigures();
      afterDeath = game.topState;
      figureHidden = !hero->figure->visible;
      game.topState = GLOAMWICK::TOP_PLAYING;
      game.UpdateFigures();
      game.RemoveDeadCreature(game.extraCreatures[0]);
      afterSecondPass = game.topState;
    }
    DrawCombat(game);
    return frame < 3;
  });
  EXPECT_EQ(afterDeath, GLOAMWICK::TOP_GAMEOVER);
  EXPECT_TRUE(figureHidden);
  EXPECT_EQ(afterSecondPass, GLOAMWICK::TOP_PLAYING) << "a hero already removed ends nothing again";
}

// A hero's power of absurd data (pinned at the 32-bit limits: ten digits and
// a sign) is drawn on its diamond's light disc, as a power of a few digits
// is, not across the panel's name or out of the window.
TEST_F(FiguresOnScreen, APowerOfTenDigitsStaysOnItsDiamond) {
  const float powers[] = {12.0f, 3e9f, -3e9f};
  struct SEEN {
    int pixels = 0, left = 1 << 30, right = -1;
  };
  std::vector<SEEN> seen;
  std::vector<std::array<uint8_t, 4>> with;
  // The panel's foot, up to the top of the diamond.
  const int rows = static_cast<int>(0.01f * H + 0.075f * W);
  const int columns = static_cast<int>(0.2f * W);
  auto read = [&] {
    std::vector<std::array<uint8_t, 4>> pixels;
    for (int y = 0; y < rows; y++)
      for (int x = 0; x < columns; x++) pixels.push_back(PixelAt(x, y));
    return pixels;
  };
  Run([&](ScriptedGame& game, int frame) {
    if (frame == 1) {
      SetUpEncounterScenes(game);
      return Hero(game) != nullptr;
    }
    CREATURE* hero = game.heroes[0];
    QUORL::ENTITY* number = hero->panel->GetEntities()[3];
    const size_t index = static_cast<size_t>(frame - 2) / 2;
    if (frame % 2 == 0) {
      hero->stats["power"] = powers[index];
      game.RefreshFigure(hero);
      number->visible = true;
    }
    DrawCombat(game);
    if (frame % 2 == 0) {
      gameharness::SaveFrameIfAsked("power-" + std::to_string(index));
      with = read();
      number->visible = false;
      return true;
    }
    const std::vector<std::array<uint8_t, 4>> without = read();
    SEEN drawn;
    for (size_t i = 0; i < with.size(); i++) {
      if (with[i] == without[i]) continue;
      const int x = static_cast<int>(i % size_t(columns));
      drawn.pixels++;
      drawn.left = std::min(drawn.left, x);
      drawn.right = std::max(drawn.right, x);
    }
    seen.push_back(drawn);
    return index + 1 < std::size(powers);
  });
  ASSERT_EQ(seen.size(), std::size(powers));
  // The diamond's middle stands 0.035 W in; its disc is 0.035 W wide.
  const float middle = 0.035f * W, disc = 0.035f * W;
  for (size_t i = 0; i < seen.size(); i++) {
    SCOPED_TRACE("power " + std::to_string(powers[i]));
    EXPECT_GT(seen[i].pixels, 20) << "the number is not drawn";
    EXPECT_GE(seen[i].left, middle - disc / 2 - 2) << "the number runs off the disc to the left";
    EXPECT_LE(seen[i].right, middle + disc / 2 + 2) << "the number runs off the disc over the name";
  }
}

}  // namespace
