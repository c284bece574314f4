// The end of the game, at the window shapes a player may have: the final
// fight (an emptied bookcase clicked again: two zombies, the flesh golem and
// the lich) won with a press on END TURN once its monsters are down, played
// with injected input and checked by the game's state, its log and the
// pixels of the frames it draws. From END TURN on the table stays on the
// display until the victory screen replaces it. The screen shows its title
// (inside the background's frame), the line that the lich has fallen
// (legible) and its button "fin", whole and apart, and nothing of the hand
// or of any card; END TURN deals nothing more; the button ends the program
// as game over does, with exit reason 2 and its closing line. Escape
// pressed as the screen's build begins ends the program within a quarter
// of a second of the main thread's own time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "LookChecks.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "ScreenRun.h"
#include "ThreadClock.h"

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

// The share of the two frames' pixels alike (no channel apart by more than
// 24) in their rows from `fromRow` up (rows count from the bottom): a frame
// of the table is nearly all alike to the table a moment before above the
// hand, whatever its figures and buttons do meanwhile and though the turn's
// end takes the hand away.
double Alike(const PIXELS& a, const PIXELS& b, int width, int fromRow = 0) {
  const size_t first = size_t(fromRow) * size_t(width);
  if (a.size() != b.size() || a.size() <= first) return 0.0;
  size_t alike = 0;
  for (size_t i = first; i < a.size(); i++) {
    alike +=
        std::abs(a[i][0] - b[i][0]) <= 24 && std::abs(a[i][1] - b[i][1]) <= 24 && std::abs(a[i][2] - b[i][2]) <= 24;
  }
  return double(alike) / double(a.size() - first);
}

// Presses END TURN where it stands and records every frame drawn from the
// press until the victory screen's first (VICTORY_SCREEN): `table` is the frame
// before the press, the pointer already on the button.
std::vector<STEP> EndTurnWatched(PIXELS& table, std::vector<PIXELS>& frames, const REGION& all) {
  auto at = std::make_shared<std::pair<int, int>>(-1, -1);
  auto lifted = std::make_shared<bool>(false);
  return {Do([at](ScriptedGame& game) {
            const QUORL::OVERLAY::ITEM* button = game.uiOverlay->Find("endturn");
            ASSERT_NE(button, nullptr);
            const GRPVECTOR corner = button->GetNode()->GetPosition(), size = button->GetNode()->GetScale();
            *at = {int(corner.x + size.x / 2), int(corner.y + size.y / 2)};
            winapi::test::InjectMouseMotion(game.Window(), at->first, Height(game) - at->second);
          }),
          nullptr, Do([at, &table, all](ScriptedGame& game) {
            gameharness::SaveFrameIfAsked("before-end-turn");
            table = PixelsOf(all);
            winapi::test::InjectMouseButton(game.Window(), 1, true, at->first, Height(game) - at->second);
          }),
          [at, lifted, &frames, all](ScriptedGame& game) {
            gameharness::SaveFrameIfAsked("after-end-turn-" + std::to_string(frames.size()));
            frames.push_back(PixelsOf(all));
            if (!*lifted) {
              winapi::test::InjectMouseButton(game.Window(), 1, false, at->first, Height(game) - at->second);
              *lifted = true;
            }
            // A frame limit of the run's own ends a win that never comes.
            return game.phase == GLOAMWICK::PHASE::VICTORY_SCREEN;
          }};
}

// The harness's log, with a look at each line as it is printed.
class LOGTAP : public QUORL::DEBUG::PRINTER {
 public:
  LOGTAP(QUORL::DEBUG::PRINTER& kept, std::function<void(const std::string&)> heard)
      : kept(kept), heard(std::move(heard)) {}
  void Print(int level, const char* source, const char* text) override {
    kept.Print(level, source, text);
    heard(source ? source : "");
  }
  void PrintW(int level, const char* source, const char16_t* text) override { kept.PrintW(level, source, text); }

 private:
  QUORL::DEBUG::PRINTER& kept;
  std::function<void(const std::string&)> heard;
};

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
  bool buttonNamed = false;  // "fin", for what it does
  std::vector<QUORL::OBJECT*> hiddenCards;
  // After the win: hands dealt and turns started by END TURN.
  size_t handAfterEndTurn = 99, drawPileAfterEndTurn = 0;
  std::optional<GLOAMWICK::PHASE> phaseAfterEndTurn;
  int sideAfterEndTurn = -1;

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
  // Every frame until the victory shows is the table or the victory.
  PIXELS table;
  std::vector<PIXELS> untilShown;
  Append(steps, EndTurnWatched(table, untilShown, all));
  steps.push_back(Do([&](ScriptedGame& game) {
    drawPileAtWin = game.deck.drawPile.size();
    activeSideAtWin = game.activeSide;
  }));
  // The pointer off the button.
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectMouseMotion(game.Window(), 2, 2); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("victory-" + shape);
    shown = PixelsOf(all);
    button = RectOfItem(game.victoryButton);
    buttonNamed = game.victoryButton && VictoryItem(game, "fin") == game.victoryButton;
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
  EXPECT_TRUE(buttonNamed) << "the button is not named \"fin\"";
  EXPECT_FALSE(titleDrawn.Overlaps(lineDrawn));
  EXPECT_EQ(MaskedIn(titlePixels, W, button), 0) << "the title on the button";
  EXPECT_EQ(MaskedIn(linePixels, W, button), 0) << "the line on the button";
  // The line reads: its glyphs on their plate.
  ExpectLegible(GlyphByDifference("the lich has fallen", shown, noGlyphs, lineDrawn, {W, H}));
  // No hand and no card anywhere on the screen.
  EXPECT_EQ(Count(Changed(shown, noCards)), 0) << "card pixels on the victory screen";
  // From END TURN to the victory, the table stood until the screen took
  // its place: no frame of anything else came between them.
  ASSERT_FALSE(untilShown.empty());
  EXPECT_GT(Alike(untilShown.back(), shown, W), 0.97) << "the victory's first frame is not the victory";
  for (size_t i = 0; i < untilShown.size(); i++) {
    // The hand keeps below 0.3 of the height at every shape.
    const double asTable = Alike(untilShown[i], table, W, int(H * 0.3f)), asVictory = Alike(untilShown[i], shown, W);
    EXPECT_TRUE(asTable > 0.9 || asVictory > 0.97) << "frame " << i << " after END TURN is neither the table ("
                                                   << asTable << ") nor the victory (" << asVictory << ")";
  }

  // The table stood still after the win.
  EXPECT_EQ(handAfterEndTurn, 0u) << "END TURN dealt a hand after the win";
  EXPECT_EQ(drawPileAfterEndTurn, drawPileAtWin);
  EXPECT_EQ(sideAfterEndTurn, activeSideAtWin);
  EXPECT_EQ(phaseAfterEndTurn, GLOAMWICK::PHASE::VICTORY_SCREEN);

  // The button ended the program as game over does.
  EXPECT_TRUE(endedByGame) << "the run did not end by the game's own logic";
  EXPECT_EQ(exitReasonAtEnd, 2);
  const std::vector<std::string> ending = log.TextsFrom("ZMAIN::End");
  ASSERT_FALSE(ending.empty());
  EXPECT_EQ(ending.back(), "Application Closed after finishing execution");
}

// Escape pressed as the victory screen's build begins: the build gives up
// and the program ends, the main thread working at most a quarter of a
// second of its own processor time after the request, whatever the machine
// does meanwhile. One shape is enough.
TEST_P(FinalVictory, EscapeDuringTheScreensBuildEndsTheProgramAtOnce) {
  if (std::string(GetParam().name) != "16to9") GTEST_SKIP() << "checked at 16:9";
  std::shared_ptr<threadclock::THREADCLOCK> mainThread;
  threadclock::AFTERREQUEST span;
  HWND window = nullptr;
  LOGTAP tap(log, [&](const std::string& source) {
    if (source != "GLOAMWICK::VictoryScene" || span.requested) return;
    winapi::test::InjectKey(window, VK_ESCAPE, true);
    span.Request(mainThread->Nanoseconds());
  });
  onEnded = [&](ScriptedGame&) { span.End(mainThread->Nanoseconds()); };

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    for (ENCOUNTER& encounter : game.explore.shelves[0]) encounter.done = 1;
    game.ChooseBook(1);
  }));
  Append(steps, Wait(3));
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty() && game.executions.empty();
  });
  steps.push_back(Do([&](ScriptedGame& game) {
    mainThread = threadclock::THREADCLOCK::OfThisThread();
    window = game.Window();
    QUORL::DEBUG::SetPrinter(&tap);
  }));
  Append(steps, ClickItem([](ScriptedGame& game) { return game.uiOverlay->Find("endturn"); }));
  // The run goes on until the game itself ends it.
  steps.push_back([](ScriptedGame&) { return false; });
  Play(steps, 600, true);
  QUORL::DEBUG::SetPrinter(&log);

  EXPECT_TRUE(span.requested) << "the victory screen's build never began";
  std::printf("Escape as the victory screen's build began: the main thread ran %.3f s of its own time after it\n",
              span.Seconds());
  EXPECT_TRUE(endedByGame) << "the run did not end by the game's own logic";
  EXPECT_EQ(log.TextsFrom("GLOAMWICK::EndOfGame").size(), 0u);
  EXPECT_TRUE(threadclock::HeldAtMost(span, "the main thread", 0.25));
}

INSTANTIATE_TEST_SUITE_P(Shapes, FinalVictory, ::testing::ValuesIn(kShapes), ShapeName);

}  // namespace
