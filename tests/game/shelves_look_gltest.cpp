// The shelves and the reward screen as the player sees them, checked by the
// pixels of the frames the game draws: the bookcases keep their shade after
// a fight, the hovered bookcase is outlined in red, the reward screen shows
// its banner, the shelves do not rebuild their camera's projection at every
// frame, the heroes' books stand upright, the books of a pile do not cut
// through each other and the locked heroes on the piles show. At every
// window shape from 4:3 to 21:9 the three bookcases stand whole in the
// window, and DECK, wherever it lies over them, opens the browser.
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "SCENE.h"
#include "GRPGL.h"
#include "MESH.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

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
  Append(steps, WinToTheReward());
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("reward");
    bannerPixels = BannerPixels();
  }));
  Append(steps, Click([](ScriptedGame& game) { return CentreOf(game.rewardButton); }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::EXPLORATION; });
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
  EXPECT_GT(bannerPixels, kBannerShown) << "\"Victoria!\" is hidden";
}

TEST_F(ScreenRun, TheHoveredBookcaseIsOutlinedInRed) {
  SPOT shelf;
  int redBefore = -1, redHovered = -1, whiteHovered = -1;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) {
    shelf = PixelOfShelf(game, 1);
    MoveTo(game, kAboveTheBookcases);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    redBefore = RedPixels(kBookcases);
    ASSERT_TRUE(shelf.Found());
    MoveTo(game, shelf);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("shelves-hover");
    redHovered = RedPixels(kBookcases);
    whiteHovered = WhitePixels(kBookcases);
  }));
  Play(steps);

  EXPECT_EQ(redBefore, 0);
  EXPECT_GT(redHovered, 500) << "no red outline";
  EXPECT_LT(whiteHovered, 200) << "the outline is drawn white";
}

// ================================================================ the figures on the shelves

// The pixels a figure covers: those that change when the shelves are drawn
// without it. The frame is left drawn with it.
struct COVERAGE {
  int pixels = 0;
  int top = -1, bottom = kHeight;
  // Light (cream) pixels of the figure in the upper and lower third of its rows.
  int lightAbove = 0, lightBelow = 0;
};

COVERAGE CoverageOf(ScriptedGame& game, QUORL::OBJECT* figure) {
  const REGION all{0, 0, kWidth, kHeight};
  auto draw = [&] {
    GRPGL::Clear(GRPGL::ClearAllBits);
    gameharness::DrawScene(game.shelvesScene);
    return PixelsOf(all);
  };
  figure->visible = false;
  const std::vector<std::array<uint8_t, 3>> without = draw();
  figure->visible = true;
  const std::vector<std::array<uint8_t, 3>> with = draw();
  COVERAGE seen;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      if (with[i] == without[i]) continue;
      seen.pixels++;
      seen.top = std::max(seen.top, y);
      seen.bottom = std::min(seen.bottom, y);
    }
  const int third = (seen.top - seen.bottom) / 3;
  for (int y = seen.bottom; y <= seen.top && seen.pixels; y++)
    for (int x = 0; x < kWidth; x++) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      const bool light = with[i][0] > 180 && with[i][1] > 160 && with[i][2] > 110 && with[i] != without[i];
      if (!light) continue;
      if (y >= seen.top - third) seen.lightAbove++;
      if (y <= seen.bottom + third) seen.lightBelow++;
    }
  return seen;
}

// The world box of a figure's first entity.
struct BOX3 {
  float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
  bool Overlaps(const BOX3& other, float slack) const {
    for (int a = 0; a < 3; a++)
      if (high[a] - slack <= other.low[a] || other.high[a] - slack <= low[a]) return false;
    return true;
  }
};
BOX3 WorldBox(QUORL::OBJECT* figure) {
  BOX3 box;
  for (const GRPVECTOR& world : WorldCorners(figure->GetEntities().front())) {
    const float v[3] = {world.x, world.y, world.z};
    for (int a = 0; a < 3; a++) {
      box.low[a] = std::min(box.low[a], v[a]);
      box.high[a] = std::max(box.high[a], v[a]);
    }
  }
  return box;
}

TEST_F(ScreenRun, ShelfFiguresStandUprightInWholePilesAndTheLockedHeroesShow) {
  COVERAGE warrior;
  std::vector<COVERAGE> locked;
  int crossings = -1;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) {
    warrior = CoverageOf(game, game.explore.heroFigures[CLASS_WARRIOR]->figure);
    for (int32_t c : {CLASS_RANGER, CLASS_MAGE, CLASS_CLERIC}) locked.push_back(CoverageOf(game, game.explore.rewardFigures[c]));
    gameharness::SaveFrameIfAsked("shelves-figures");
    crossings = 0;
    for (const std::vector<ENCOUNTER>& shelf : game.explore.shelves)
      for (const ENCOUNTER& encounter : shelf)
        for (size_t i = 0; i < encounter.shelfFigures.size(); i++)
          for (size_t j = i + 1; j < encounter.shelfFigures.size(); j++)
            crossings += WorldBox(encounter.shelfFigures[i]->figure).Overlaps(WorldBox(encounter.shelfFigures[j]->figure), 1e-4f);
  }));
  Play(steps);

  EXPECT_GT(warrior.pixels, 2000);
  // The cover's name is written under its emblem.
  EXPECT_GT(warrior.lightBelow, warrior.lightAbove) << "the warrior's book is upside down";
  ASSERT_EQ(locked.size(), 3u);
  // A whole cover on a shelf is about 4000 pixels; under a shelf board only a
  // sliver of about 1000 shows.
  for (const COVERAGE& hero : locked) EXPECT_GT(hero.pixels, 1600) << "a locked hero shows only a sliver";
  EXPECT_EQ(crossings, 0) << "books of a pile cut through each other";
}

// ================================================================ the window's shapes

class ShelvesShapes : public ShapedScreenRun {};

// The pointer to a pixel of a window of that height, y counted from the bottom.
void PointAt(ScriptedGame& game, SPOT at) {
  winapi::test::InjectMouseMotion(game.Window(), at.x, game.GetScreen()->GetHeight() - at.y);
}
void PressAt(ScriptedGame& game, SPOT at, bool down) {
  winapi::test::InjectMouseButton(game.Window(), 1, down, at.x, game.GetScreen()->GetHeight() - at.y);
}

// Where a bookcase shows: the pixels that change when the shelves are drawn
// without it. The frame is left drawn with it.
struct SEEN {
  int pixels = 0;
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
  std::string Show() const {
    return std::to_string(pixels) + " pixels in [" + std::to_string(left) + ".." + std::to_string(right) + "] x [" +
           std::to_string(bottom) + ".." + std::to_string(top) + "]";
  }
};

SEEN Bookcase(ScriptedGame& game, QUORL::ENTITY* bookcase, int width, int height) {
  const REGION all{0, 0, width, height};
  auto draw = [&] {
    GRPGL::Clear(GRPGL::ClearAllBits);
    gameharness::DrawScene(game.shelvesScene);
    return PixelsOf(all);
  };
  bookcase->visible = false;
  const std::vector<std::array<uint8_t, 3>> without = draw();
  bookcase->visible = true;
  const std::vector<std::array<uint8_t, 3>> with = draw();
  SEEN seen;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t i = static_cast<size_t>(y * width + x);
      if (with[i] == without[i]) continue;
      seen.pixels++;
      seen.left = std::min(seen.left, x);
      seen.right = std::max(seen.right, x);
      seen.bottom = std::min(seen.bottom, y);
      seen.top = std::max(seen.top, y);
    }
  return seen;
}

// Whether the shelves' ray through the pixel meets a bookcase.
bool OverABookcase(ScriptedGame& game, SPOT at) {
  std::vector<QUORL::SCENE::HIT> hits;
  game.shelvesScene.Pick(game.shelvesScene.GetCameras().front()->ScreenToWorldRay(float(at.x), float(at.y)), hits, 255);
  return std::any_of(hits.begin(), hits.end(),
                     [](const QUORL::SCENE::HIT& hit) { return hit.entity && hit.entity->tag != 0; });
}

int OutlinedEntities(ScriptedGame& game) {
  int outlined = 0;
  for (QUORL::ENTITY* entity : game.shelvesScene.GetObjects().front()->GetEntities()) outlined += entity->outlineOn;
  return outlined;
}

// Each bookcase whole in the window, the pointer on DECK outlining and
// naming none, and a click on DECK opening the browser with no fight.
TEST_P(ShelvesShapes, TheThreeBookcasesStandWholeAndDeckOpensTheBrowser) {
  const int W = GetParam().width, H = GetParam().height;
  const REGION all{0, 0, W, H};
  const REGION captionBand{0, H * 93 / 100, W, H * 7 / 100};
  std::vector<std::pair<std::string, SEEN>> bookcases;
  SPOT deck;
  bool deckOverABookcase = false;
  int redBefore = -1, redOnDeck = -1, outlinedOnDeck = -1;
  std::vector<std::array<uint8_t, 3>> captionBefore, captionOnDeck;
  bool browserOpen = false;
  std::optional<GLOAMWICK::PHASE> phaseAfter;
  bool encounterStarted = true;

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) { PointAt(game, {W / 2, H - 4}); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string("shelves-") + GetParam().name);
    redBefore = RedPixels(all);
    captionBefore = PixelsOf(captionBand);
    for (QUORL::ENTITY* entity : game.shelvesScene.GetObjects().front()->GetEntities())
      if (entity->tag != 0) bookcases.push_back({entity->name, Bookcase(game, entity, W, H)});
    deck = CentreOf(game.explore.exploreItems["deck"]);
    deckOverABookcase = OverABookcase(game, deck);
    PointAt(game, deck);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string("shelves-on-deck-") + GetParam().name);
    redOnDeck = RedPixels(all);
    captionOnDeck = PixelsOf(captionBand);
    outlinedOnDeck = OutlinedEntities(game);
    PressAt(game, deck, true);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) { PressAt(game, deck, false); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string("shelves-deck-") + GetParam().name);
    browserOpen = game.deckScene.visible;
    phaseAfter = game.phase;
    encounterStarted = game.currentEncounter != nullptr || !game.enemies.empty();
  }));
  Play(steps);

  ASSERT_EQ(bookcases.size(), 3u);
  for (const auto& [name, seen] : bookcases) {
    SCOPED_TRACE(name + ": " + seen.Show());
    EXPECT_GT(seen.pixels, W * H / 20) << "hardly shown";
    EXPECT_GT(seen.left, 0) << "cut by the window's left edge";
    EXPECT_LT(seen.right, W - 1) << "cut by the window's right edge";
    EXPECT_GT(seen.bottom, 0) << "cut by the window's bottom edge";
    EXPECT_LT(seen.top, H - 1) << "cut by the window's top edge";
  }
  SCOPED_TRACE(deckOverABookcase ? "DECK lies over a bookcase" : "DECK lies clear of the bookcases");
  EXPECT_EQ(outlinedOnDeck, 0) << "a bookcase outlined under DECK";
  EXPECT_EQ(redOnDeck, redBefore) << "a red outline drawn under DECK";
  EXPECT_TRUE(captionOnDeck == captionBefore) << "a bookcase named under DECK";
  EXPECT_TRUE(browserOpen) << "DECK did not open the browser";
  EXPECT_EQ(phaseAfter, GLOAMWICK::PHASE::EXPLORATION) << "the shelves were left";
  EXPECT_FALSE(encounterStarted) << "DECK started a fight";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShelvesShapes, ::testing::ValuesIn(kShapes),
                         ShapeName);

// ================================================================ the deck browser

TEST_F(ScreenRun, TheDeckBrowserScrollsAThirdOfARowANotchAndKeepsThinLetters) {
  const REGION column = kFirstColumn;
  std::vector<std::array<uint8_t, 3>> before, after;
  int darkTitle = -1, tintedTitle = -1;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) { game.ShowDeck(1); }));
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("deck");
    before = PixelsOf(column);
    // The title of "Hacha", drawn far below its font's size: its strokes,
    // thinner than a pixel, must come out dark, not in another colour (a
    // green fringe where the edge's blur took the outline's colour) nor
    // lost.
    for (CARD* card : game.deck.allCards) {
      if (card->id != "warrior_axe") continue;
      QUORL::ENTITY* title = card->visual->GetEntities()[2];
      QUORL::CAMERA* camera = game.deckScene.GetCameras().front();
      const QUORL::BOUNDINGBOX& box = title->GetMesh()->GetBounds();
      const GRPMATRIX model = title->GetModelMatrix();
      const GRPVECTOR a = model.TransformVector4(box.minX, box.minY, 0, 1);
      const GRPVECTOR b = model.TransformVector4(box.maxX, box.maxY, 0, 1);
      GRPVECTOR low, high;
      camera->WorldToScreen(a.x, a.y, a.z, 1.0f, low);
      camera->WorldToScreen(b.x, b.y, b.z, 1.0f, high);
      const REGION strip{int(std::min(low.x, high.x)) + 1, int(std::min(low.y, high.y)) + 1,
                         int(std::fabs(high.x - low.x)) - 1, int(std::fabs(high.y - low.y)) - 1};
      darkTitle = tintedTitle = 0;
      for (const auto& pixel : PixelsOf(strip)) {
        darkTitle += pixel[0] < 110 && pixel[1] < 110 && pixel[2] < 110;
        tintedTitle += pixel[1] > pixel[0] + 30 && pixel[1] > pixel[2] + 30;
      }
      break;
    }
    winapi::test::InjectWheel(game.Window(), -1);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("deck-scrolled");
    after = PixelsOf(column);
  }));
  Play(steps);

  EXPECT_NEAR(BestShift(before, after, 150), kNotchShift, 3) << "one notch down";
  EXPECT_GT(darkTitle, 15) << "the title of \"Hacha\" lost its strokes";
  EXPECT_EQ(tintedTitle, 0) << "the title's strokes show in the outline's colour";
}

}  // namespace
