// The end of the game, at the window shapes a player may have: the final
// fight (an emptied bookcase clicked again: two zombies, the flesh golem and
// the lich) won with a press on END TURN once its monsters are down, played
// with injected input and checked by the game's state, its log and the
// pixels of the frames it draws. The victory screen shows its title (inside
// the background's frame), the line that the lich has fallen (legible) and
// its button, whole and apart, and nothing of the hand or of any card; END
// TURN deals nothing more; the button ends the program as game over does,
// with exit reason 2 and its closing line.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "LookChecks.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

// The inner edge of the gold frame the background picture draws, 24 of its
// 512 pixels in from each side; the picture fills the window.
constexpr float kFrameInner = 24.0f / 512.0f;

int Height(ScriptedGame& game) { return game.GetScreen()->GetHeight(); }

// Moves to the middle of the overlay item, presses and lets go a few frames
// apart (rows from the bottom, as the overlays lay them out).
std::vector<STEP> ClickItem(std::function<const QUORL::OVERLAY::ITEM*(ScriptedGame&)> item) {
  auto at = std::make_shared<std::pair<int, int>>(-1, -1);
  const auto inject = [at](ScriptedGame& game, int button) {
    if (button < 0)
      winapi::test::InjectMouseMotion(game.Window(), at->first, Height(game) - at->second);
    else
      winapi::test::InjectMouseButton(game.Window(), 1, button == 1, at->first, Height(game) - at->second);
  };
  return {Do([item, at, inject](ScriptedGame& game) {
            const QUORL::OVERLAY::ITEM* found = item(game);
            ASSERT_NE(found, nullptr) << "nothing to click";
            const GRPVECTOR corner = found->GetNode()->GetPosition(), size = found->GetNode()->GetScale();
            *at = {int(corner.x + size.x / 2), int(corner.y + size.y / 2)};
            inject(game, -1);
          }),
          nullptr,
          Do([inject](ScriptedGame& game) { inject(game, 1); }),
          nullptr,
          Do([inject](ScriptedGame& game) { inject(game, 0); }),
          nullptr};
}

QUORL::OVERLAY* VictoryOverlay(ScriptedGame& game) {
  for (QUORL::OBJECT* object : game.victoryScene.GetObjects())
    if (auto* overlay = dynamic_cast<QUORL::OVERLAY*>(object)) return overlay;
  return nullptr;
}

QUORL::OVERLAY::ITEM* VictoryItem(ScriptedGame& game, const char* name) {
  QUORL::OVERLAY* overlay = VictoryOverlay(game);
  return overlay ? overlay->Find(name) : nullptr;
}

void ShowItems(ScriptedGame& game, std::initializer_list<const char*> names, bool shown) {
  for (const char* name : names) VictoryItem(game, name)->visible = shown;
}

// The card visuals of every card the player owns, shown or hidden; the
// ones shown before are shown again.
void ShowCards(ScriptedGame& game, std::vector<QUORL::OBJECT*>& hidden, bool shown) {
  if (shown) {
    for (QUORL::OBJECT* visual : hidden) visual->visible = true;
    hidden.clear();
    return;
  }
  for (CARD* card : game.deck.allCards) {
    if (card->visual && card->visual->visible) {
      card->visual->visible = false;
      hidden.push_back(card->visual);
    }
  }
}

RECT2 RectOfItem(const QUORL::ENTITY* item) {
  const GRPVECTOR at = item->GetNode()->GetPosition();
  const GRPVECTOR size = item->GetNode()->GetScale();
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

int Count(const std::vector<bool>& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

class FinalVictory : public ShapedScreenRun {};

TEST_P(FinalVictory, TheWonFinalFightShowsTheVictoryAndItsButtonEndsTheGame) {
  const int W = GetParam().width, H = GetParam().height;
  const std::string shape = GetParam().name;
  const REGION all{0, 0, W, H};
  bool finalFight = false;
  size_t firstHand = 0, drawPileAtWin = 0;
  int activeSideAtWin = -1;
  // The frames: all shown, then without the title, the line (with its
  // plate), the line's glyphs alone, the button, and every card the player
  // owns.
  PIXELS shown, noTitle, noLine, noGlyphs, noButton, noCards;
  RECT2 button;
  std::vector<QUORL::OBJECT*> hiddenCards;
  // After the win: hands dealt and turns started by END TURN.
  size_t handAfterEndTurn = 99, drawPileAfterEndTurn = 0;
  int phaseAfterEndTurn = -1, sideAfterEndTurn = -1;

  std::vector<STEP> steps = Wait(3);
  // The first bookcase emptied: a click on it starts the final fight.
  steps.push_back(Do([&](ScriptedGame& game) {
    for (ENCOUNTER& encounter : game.explore.shelves[0]) encounter.done = 1;
    game.ChooseBook(1);
    finalFight = game.currentEncounter == &game.finalEncounter && game.enemies.size() == 4;
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) { firstHand = game.deck.hand.size(); }));
  // The test's own data makes it short: every monster struck down at once.
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty() && game.executions.empty();
  });
  // The player presses END TURN: the turn that finds nobody to fight wins.
  Append(steps, ClickItem([](ScriptedGame& game) { return game.uiOverlay->Find("endturn"); }));
  steps.push_back([&](ScriptedGame& game) {
    if (game.phase != 7) return false;
    drawPileAtWin = game.deck.drawPile.size();
    activeSideAtWin = game.activeSide;
    return true;
  });
  // The pointer off the button.
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectMouseMotion(game.Window(), 2, 2); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("victory-" + shape);
    shown = PixelsOf(all);
    button = RectOfItem(game.victoryButton);
    ShowItems(game, {"victory"}, false);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noTitle = PixelsOf(all);
    ShowItems(game, {"victory"}, true);
    ShowItems(game, {"fallen", "plate"}, false);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noLine = PixelsOf(all);
    ShowItems(game, {"plate"}, true);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noGlyphs = PixelsOf(all);
    ShowItems(game, {"fallen"}, true);
    game.victoryButton->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noButton = PixelsOf(all);
    game.victoryButton->visible = true;
    ShowCards(game, hiddenCards, false);
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noCards = PixelsOf(all);
    ShowCards(game, hiddenCards, true);
  }));

  // END TURN, where it stood, and the game's own END TURN: nothing is dealt.
  Append(steps, ClickItem([](ScriptedGame& game) { return game.uiOverlay->Find("endturn"); }));
  steps.push_back(Do([&](ScriptedGame& game) {
    game.EndTurn();
    handAfterEndTurn = game.deck.hand.size();
    drawPileAfterEndTurn = game.deck.drawPile.size();
    phaseAfterEndTurn = game.phase;
    sideAfterEndTurn = game.activeSide;
  }));
  // "fin": the run goes on until the game itself ends it.
  Append(steps, ClickItem([](ScriptedGame& game) { return game.victoryButton; }));
  Play(steps, 900, true);

  ASSERT_TRUE(finalFight) << "the emptied bookcase did not start the final fight";
  EXPECT_GT(firstHand, 0u);
  EXPECT_EQ(log.TextsFrom("GLOAMWICK::FinalVictory"), std::vector<std::string>{"The game is won: the lich has fallen"});
  ASSERT_EQ(shown.size(), size_t(W) * size_t(H));

  // The title, the line and the button drawn, whole in the window and apart.
  const std::vector<bool> titlePixels = Changed(shown, noTitle);
  const std::vector<bool> linePixels = Changed(shown, noLine);
  const std::vector<bool> buttonPixels = Changed(shown, noButton);
  const RECT2 frame{kFrameInner * W, kFrameInner * H, (1 - kFrameInner) * W, (1 - kFrameInner) * H};
  const RECT2 titleDrawn = Extent(titlePixels, W), lineDrawn = Extent(linePixels, W);
  SCOPED_TRACE("title " + titleDrawn.Show() + ", line " + lineDrawn.Show() + ", button " + button.Show());
  EXPECT_GT(Count(titlePixels), 2000) << "the title is not drawn";
  EXPECT_TRUE(titleDrawn.Inside(frame, 0.0f)) << "the title runs out of the frame";
  EXPECT_GT(Count(linePixels), 500) << "the line is not drawn";
  EXPECT_TRUE(lineDrawn.Inside(frame, 0.0f)) << "the line runs out of the frame";
  EXPECT_GT(MaskedIn(buttonPixels, W, button), int(button.right - button.left) * int(button.top - button.bottom) / 2)
      << "the button is not drawn";
  EXPECT_TRUE(button.Inside({0, 0, float(W), float(H)}, 0.0f)) << "the button runs out of the window";
  EXPECT_FALSE(titleDrawn.Overlaps(lineDrawn));
  EXPECT_EQ(MaskedIn(titlePixels, W, button), 0) << "the title on the button";
  EXPECT_EQ(MaskedIn(linePixels, W, button), 0) << "the line on the button";
  // The line reads: its glyphs on their plate.
  ExpectLegible(GlyphByDifference("the lich has fallen", shown, noGlyphs, lineDrawn, {W, H}));
  // No hand and no card anywhere on the screen.
  EXPECT_EQ(Count(Changed(shown, noCards)), 0) << "card pixels on the victory screen";

  // The table stood still after the win.
  EXPECT_EQ(handAfterEndTurn, 0u) << "END TURN dealt a hand after the win";
  EXPECT_EQ(drawPileAfterEndTurn, drawPileAtWin);
  EXPECT_EQ(sideAfterEndTurn, activeSideAtWin);
  EXPECT_EQ(phaseAfterEndTurn, 7);

  // The button ended the program as game over does.
  EXPECT_TRUE(endedByGame) << "the run did not end by the game's own logic";
  EXPECT_EQ(exitReasonAtEnd, 2);
  const std::vector<std::string> ending = log.TextsFrom("ZMAIN::End");
  ASSERT_FALSE(ending.empty());
  EXPECT_EQ(ending.back(), "Application Closed after finishing execution");
}

INSTANTIATE_TEST_SUITE_P(Shapes, FinalVictory, ::testing::ValuesIn(kShapes), ShapeName);

}  // namespace
