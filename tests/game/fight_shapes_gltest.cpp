// A fight at the window shapes a player may have, from 4:3 to 21:9, checked
// by the pixels of the frames the game draws: four enemies stand clear of
// END TURN, of each other and of the window's edges, and the arrow keys,
// held long, never bring a card over a status panel, in the next turn
// either; the panels' names and the damage numbers read. Then, at 16:9, the wheel with the deck browser open in a fight
// and the hover label of the last enemy to fall.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

using PIXELS = std::vector<std::array<uint8_t, 3>>;

struct SHAPE {
  const char* name;
  int width, height;
};

// Within the 1280 by 1024 screen the tests run on.
const SHAPE kShapes[] = {{"4to3", 960, 720}, {"16to10", 1152, 720}, {"16to9", 1280, 720}, {"21to9", 1260, 540}};

// The pointer to a pixel of a window of that height, y counted from the bottom.
void PointAt(ScriptedGame& game, int x, int y) {
  winapi::test::InjectMouseMotion(game.Window(), x, game.GetScreen()->GetHeight() - y);
}

RECT2 RectOf(const REGION& region) {
  return {float(region.x), float(region.y), float(region.x + region.width), float(region.y + region.height)};
}

// An overlay item's rectangle on screen: "endturn" or "deck".
REGION ItemOf(ScriptedGame& game, const std::string& name) {
  for (QUORL::ENTITY* entity : game.uiOverlay->GetEntities()) {
    if (entity->name != name) continue;
    const GRPVECTOR at = entity->GetNode()->GetPosition();
    const GRPVECTOR size = entity->GetNode()->GetScale();
    return {static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x), static_cast<int>(size.y)};
  }
  return {};
}

// Which pixels of a whole frame differ between two frames.
std::vector<bool> Changed(const PIXELS& a, const PIXELS& b) {
  std::vector<bool> changed(a.size());
  for (size_t i = 0; i < a.size(); i++) changed[i] = a[i] != b[i];
  return changed;
}

// The pixels of the mask that differ from the reference frame.
int Redrawn(const std::vector<bool>& mask, const PIXELS& reference, const PIXELS& now) {
  int redrawn = 0;
  for (size_t i = 0; i < mask.size(); i++) redrawn += mask[i] && reference[i] != now[i];
  return redrawn;
}

// The pixels of the mask inside the rectangle (clipped to the frame).
int MaskedIn(const std::vector<bool>& mask, int width, const RECT2& rect) {
  const int height = static_cast<int>(mask.size()) / width;
  int inside = 0;
  for (int y = std::max(0, int(rect.bottom)); y < std::min(height, int(rect.top) + 1); y++)
    for (int x = std::max(0, int(rect.left)); x < std::min(width, int(rect.right) + 1); x++)
      inside += mask[static_cast<size_t>(y * width + x)];
  return inside;
}

// The panel pixels any card of the hand lies on.
int PanelPixelsUnderTheHand(const std::vector<bool>& panels, int width, const std::vector<CARDSEEN>& hand) {
  int covered = 0;
  for (const CARDSEEN& card : hand) covered += MaskedIn(panels, width, card.body);
  return covered;
}

void ShowPanels(ScriptedGame& game, bool heroes, bool enemies) {
  for (CREATURE* hero : game.heroes) hero->panel->visible = heroes;
  for (CREATURE* enemy : game.enemies) enemy->panel->visible = enemies;
}

void ShowHand(ScriptedGame& game, bool shown) {
  for (CARD* card : game.deck.hand) card->visual->visible = shown;
}

// An overlay text item's rectangle on screen, through the UI scene's camera.
RECT2 TextOnScreen(ScriptedGame& game, QUORL::ENTITY* text) {
  return OnScreen(game.uiScene.GetCameras().front(), text);
}

// Every name on the status panels, then a damage number over every
// creature, each read by the pixels it changes: at least 10 pixels tall and
// at 4.5:1 against what is drawn under it. A name is read against the table
// as it stands; a number with the figures hidden, so that it stands still
// (a number rises only over a figure shown) and nothing moves under it
// between the two frames. The figures stay hidden after.
class LEGIBILITY {
 public:
  std::vector<STEP> Steps(const std::string& shape) {
    std::vector<STEP> steps;
    for (size_t i = 0; i < kCreatures; i++) Append(steps, ReadItem(shape, i, true));
    steps.push_back(Do([](ScriptedGame& game) {
      for (CREATURE* each : game.enemies) each->figure->visible = each->floatingText->visible = false;
      for (CREATURE* each : game.heroes) each->figure->visible = each->floatingText->visible = false;
    }));
    for (size_t i = 0; i < kCreatures; i++) {
      steps.push_back(Do([i](ScriptedGame& game) { game.ShowFloatingText(Creature(game, i), "12"); }));
      Append(steps, ReadItem(shape, i, false));
    }
    return steps;
  }

  void Expect(FRAMESIZE frame) const {
    ASSERT_EQ(reads.size(), 2 * kCreatures);
    for (const READ& read : reads) {
      SCOPED_TRACE(read.box.Show());
      ExpectLegible(GlyphByDifference(read.what, read.with, read.without, read.box, frame));
    }
  }

 private:
  // Four enemies and four heroes, the enemies first.
  static constexpr size_t kCreatures = 8;
  static CREATURE* Creature(ScriptedGame& game, size_t i) {
    return i < game.enemies.size() ? game.enemies[i] : game.heroes.at(i - game.enemies.size());
  }
  static QUORL::ENTITY* Item(CREATURE* creature, bool name) {
    return name ? creature->panel->GetEntities().at(1) : creature->floatingText->GetEntities().at(0);
  }

  // The frame with the item, then, the item hidden, the next one without.
  std::vector<STEP> ReadItem(const std::string& shape, size_t i, bool name) {
    std::vector<STEP> steps;
    steps.push_back(Do([this, shape, i, name](ScriptedGame& game) {
      CREATURE* seen = Creature(game, i);
      QUORL::ENTITY* item = Item(seen, name);
      gameharness::SaveFrameIfAsked(shape + (name ? "-name-" : "-number-") + std::to_string(i));
      const int W = game.GetScreen()->GetWidth(), H = game.GetScreen()->GetHeight();
      reads.push_back({(name ? "the name of " : "a number over ") + seen->figure->name, PixelsOf({0, 0, W, H}), {},
                       TextOnScreen(game, item)});
      item->visible = false;
    }));
    steps.push_back(Do([this, i, name](ScriptedGame& game) {
      CREATURE* seen = Creature(game, i);
      const int W = game.GetScreen()->GetWidth(), H = game.GetScreen()->GetHeight();
      reads.back().without = PixelsOf({0, 0, W, H});
      Item(seen, name)->visible = true;
      if (!name) seen->floatingText->visible = false;
    }));
    return steps;
  }

  struct READ {
    std::string what;
    PIXELS with, without;
    RECT2 box;
  };
  std::vector<READ> reads;
};

// ================================================================ the shapes

class FightShapes : public ScreenRun, public ::testing::WithParamInterface<SHAPE> {
 protected:
  void SetUp() override {
    ScreenRun::SetUp();
    std::ofstream(folder + "/resources/quorl.ini", std::ios::binary)
        << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=" << GetParam().width
        << "\nresolutiony=" << GetParam().height << "\n[SOUND]\nisactive=no\n";
  }
};

// The largest encounter, four enemies (three ogres and a kobold, as the
// first bookcase deals them), against the whole party; at the end, the
// names and damage numbers read.
TEST_P(FightShapes, FourEnemiesStandClearAndHeldArrowsKeepTheHandOffThePanels) {
  const int W = GetParam().width, H = GetParam().height;
  const REGION all{0, 0, W, H};
  const RECT2 window{0, 0, float(W), float(H)};
  PIXELS reference;
  std::vector<bool> panels, enemyPanels;
  REGION endTurn{};
  std::vector<RECT2> figures;
  struct HELD {
    std::string when;
    int redrawn;
    std::vector<CARDSEEN> hand;
  };
  std::vector<HELD> held;
  auto look = [&](const char* when) {
    return Do([&, when](ScriptedGame& game) {
      gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-" + when);
      held.push_back({when, Redrawn(panels, reference, PixelsOf(all)), SeeHand(game)});
    });
  };
  auto hold = [&](WORD key, int frames) {
    std::vector<STEP> steps{Do([key](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), key, true); })};
    Append(steps, Wait(frames));
    steps.push_back(Do([key](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), key, false); }));
    Append(steps, Wait(3));
    return steps;
  };

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"ogre_book", "ogre_book", "ogre_book", "kobold_book"};
    for (int32_t c : {CLASS_RANGER, CLASS_MAGE, CLASS_CLERIC}) game.unlockedClasses[c] = true;
    game.ChooseBook(1);
  }));
  Append(steps, Wait(3));
  // The pointer above everything; the panels drawn without the hand, then
  // without the enemies' panels, then without any.
  steps.push_back(Do([&](ScriptedGame& game) {
    PointAt(game, W / 2, H - 4);
    ShowHand(game, false);
  }));
  Append(steps, Wait(3));
  PIXELS noEnemyPanels;
  steps.push_back(Do([&](ScriptedGame& game) {
    reference = PixelsOf(all);
    ShowPanels(game, true, false);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    noEnemyPanels = PixelsOf(all);
    ShowPanels(game, false, false);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    panels = Changed(reference, PixelsOf(all));
    enemyPanels = Changed(reference, noEnemyPanels);
    ShowPanels(game, true, true);
    ShowHand(game, true);
    endTurn = ItemOf(game, "endturn");
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    for (CREATURE* enemy : game.enemies) {
      RECT2 figure;
      for (QUORL::ENTITY* part : enemy->figure->GetEntities()) {
        const RECT2 seen = OnScreen(camera, part);
        figure = {std::min(figure.left, seen.left), std::min(figure.bottom, seen.bottom),
                  std::max(figure.right, seen.right), std::max(figure.top, seen.top)};
      }
      figures.push_back(figure);
    }
  }));
  Append(steps, Wait(2));
  steps.push_back(look("rest"));
  // A card in play waits beside the hand at twice its size.
  steps.push_back(Do([](ScriptedGame& game) { game.deck.hand.front()->inPlay = 1; }));
  Append(steps, Wait(2));
  steps.push_back(look("in play"));
  steps.push_back(Do([](ScriptedGame& game) { game.deck.hand.front()->inPlay = 0; }));
  // Left held, then Right, long past where they stop.
  Append(steps, hold(kVirtualKeyLeft, 45));
  steps.push_back(look("left"));
  Append(steps, hold(kVirtualKeyRight, 75));
  steps.push_back(look("right"));
  // The enemies' turn, and the player's next hand: the slide stays.
  steps.push_back(Do([](ScriptedGame& game) { game.EndTurn(); }));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 0 && game.deck.hand.size() == 5; });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-next-turn");
    held.push_back({"next turn", -1, SeeHand(game)});
  }));
  LEGIBILITY legibility;
  Append(steps, legibility.Steps(GetParam().name));
  Play(steps, 900);

  // The enemies: each figure whole in the window and off END TURN; their
  // panels (names, bars, icons) off END TURN and the window's edge.
  ASSERT_EQ(figures.size(), 4u);
  ASSERT_GT(endTurn.width, 0);
  for (size_t a = 0; a < figures.size(); a++) {
    SCOPED_TRACE("enemy " + std::to_string(a + 1) + " at " + figures[a].Show());
    EXPECT_TRUE(figures[a].Inside(window, 0.0f)) << "cut by the window's edge";
    EXPECT_FALSE(figures[a].Overlaps(RectOf(endTurn))) << "under END TURN";
  }
  EXPECT_GT(std::count(enemyPanels.begin(), enemyPanels.end(), true), 2000) << "the enemies' panels not drawn";
  EXPECT_EQ(MaskedIn(enemyPanels, W, RectOf(endTurn)), 0) << "an enemy's panel on END TURN";
  EXPECT_EQ(MaskedIn(enemyPanels, W, {float(W - 1), 0, float(W - 1), float(H - 1)}), 0) << "cut by the right edge";

  // The hand: at rest, with a card in play, after each held key and in the
  // next turn, every card in the window and off every panel; the panels
  // drawn as without a hand.
  ASSERT_EQ(held.size(), 5u);
  for (const HELD& seen : held) {
    SCOPED_TRACE(seen.when);
    ASSERT_EQ(seen.hand.size(), 5u);
    for (const CARDSEEN& card : seen.hand) EXPECT_TRUE(card.body.Inside(window)) << card.body.Show();
    EXPECT_EQ(PanelPixelsUnderTheHand(panels, W, seen.hand), 0) << "a card over a status panel";
    if (seen.redrawn >= 0) {
      EXPECT_EQ(seen.redrawn, 0) << "panel pixels drawn over";
    }
  }

  // The panels' names and the damage numbers read.
  legibility.Expect({W, H});
}

INSTANTIATE_TEST_SUITE_P(Shapes, FightShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<SHAPE>& shape) { return std::string(shape.param.name); });

// ================================================================ the wheel and the hover label

// The first card the browser shows, by its place: the highest row's first.
float FirstCardHeight(ScriptedGame& game) {
  float top = -1e9f;
  for (QUORL::OBJECT* object : game.deckScene.GetObjects())
    if (object->name.find("Overlay") == std::string::npos) top = std::max(top, object->GetRootNode()->GetPosition().y);
  return top;
}

// The deck browser opened in a fight with two rows of cards: kept as one
// picture, it shows what it shows drawn whole; the wheel scrolls the cards
// (not past the first row) and leaves the table's camera where it stands,
// also once the browser closes. Then the pointer rests on the
// only enemy's spot as it falls: its hover label goes with it.
TEST_F(ScreenRun, TheBrowsersWheelLeavesTheTableAndAFallenEnemysLabelGoes) {
  GRPVECTOR eyeBefore, eyeOpen, eyeClosed;
  float firstRow = 0, afterForward = 0, afterBack = 0;
  int forwardShift = -1, backShift = 0;
  PIXELS column;
  const REGION labelBand{0, kHeight * 93 / 100, kWidth, kHeight * 7 / 100};
  PIXELS labelBefore, labelHovered, labelAfter;
  // The browser's columns as kept and as drawn whole.
  const REGION kColumns{kWidth / 10, 0, kWidth * 3 / 4, kHeight};
  PIXELS columnsKept, columnsWhole;
  bool labelShown = false, labelHidden = false;
  auto stageEye = [](ScriptedGame& game) { return game.GetScene().GetCameras().front()->GetEye(); };
  auto deckButton = [](ScriptedGame& game) {
    const REGION deck = ItemOf(game, "deck");
    return SPOT{deck.x + deck.width / 2, deck.y + deck.height / 2};
  };

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"kobold_book"};
    game.ChooseBook(1);
    // Two rows in the browser: eight more cards in the draw pile.
    for (int i = 0; i < 8; i++) game.deck.drawPile.push_back(game.CreateCardInstance(game.deck.allCards, "warrior_sword"));
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    eyeBefore = stageEye(game);
    labelBefore = PixelsOf(labelBand);
  }));
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return game.deckScene.visible; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck");
    firstRow = FirstCardHeight(game);
    column = PixelsOf(kFirstColumn);
    columnsKept = PixelsOf(kColumns);
    // The next frame draws the browser whole again.
    DECKCOVER::Forget();
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck-whole");
    columnsWhole = PixelsOf(kColumns);
    winapi::test::InjectWheel(game.Window(), 1);  // forward, at the top already
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    afterForward = FirstCardHeight(game);
    forwardShift = BestShift(column, PixelsOf(kFirstColumn), 150);
    winapi::test::InjectWheel(game.Window(), -1);  // back: the rows move up
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck-scrolled");
    afterBack = FirstCardHeight(game);
    backShift = BestShift(column, PixelsOf(kFirstColumn), 150);
    eyeOpen = stageEye(game);
    winapi::test::InjectWheel(game.Window(), -3);  // left for the close
  }));
  Append(steps, Wait(2));
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return !game.deckScene.visible; });
  Append(steps, Wait(3));
  // The enemy under the pointer, then struck down where it stands.
  steps.push_back(Do([&](ScriptedGame& game) {
    eyeClosed = stageEye(game);
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    const GRPVECTOR at = game.enemies.front()->figure->GetRootNode()->GetWorldPosition();
    GRPVECTOR screen;
    ASSERT_TRUE(camera->WorldToScreen(at.x, at.y, at.z, 1.0f, screen));
    MoveTo(game, {static_cast<int>(screen.x), static_cast<int>(screen.y)});
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("enemy-hovered");
    labelShown = game.uiOverlay->GetEntities()[0]->visible;
    labelHovered = PixelsOf(labelBand);
    StrikeDownEnemies(game);
  }));
  steps.push_back([](ScriptedGame& game) { return game.enemies.empty(); });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("enemy-fallen");
    labelHidden = !game.uiOverlay->GetEntities()[0]->visible;
    labelAfter = PixelsOf(labelBand);
  }));
  Play(steps);

  // Kept, the browser shows what it shows drawn whole; only the table seen
  // through its panel (a fifth of it) may have moved on.
  ASSERT_EQ(columnsKept.size(), columnsWhole.size());
  int same = 0, apart = 0;
  for (size_t i = 0; i < columnsKept.size(); i++) {
    same += columnsKept[i] == columnsWhole[i];
    for (int c = 0; c < 3; c++) apart = std::max(apart, std::abs(columnsKept[i][c] - columnsWhole[i][c]));
  }
  EXPECT_LE(apart, 60) << "the kept browser differs from the browser drawn whole";
  EXPECT_GT(same, static_cast<int>(columnsKept.size()) * 9 / 10);

  EXPECT_EQ(afterForward, firstRow) << "the first row left the top: an empty band above it";
  EXPECT_EQ(forwardShift, 0);
  EXPECT_NEAR(afterBack - firstRow, GLOAMWICK::DeckCellWidthShare * kWidth * 1.2f / 3.0f, 0.01f) << "a notch back moves a third of a row";
  EXPECT_NEAR(backShift, kNotchShift, 3);
  for (const GRPVECTOR& eye : {eyeOpen, eyeClosed}) {
    EXPECT_FLOAT_EQ(eye.x, eyeBefore.x);
    EXPECT_FLOAT_EQ(eye.y, eyeBefore.y);
    EXPECT_FLOAT_EQ(eye.z, eyeBefore.z);
  }

  EXPECT_TRUE(labelShown);
  EXPECT_NE(labelHovered, labelBefore) << "the label was not drawn";
  EXPECT_TRUE(labelHidden);
  EXPECT_EQ(labelAfter, labelBefore) << "the fallen enemy's label is still drawn";
}

}  // namespace
