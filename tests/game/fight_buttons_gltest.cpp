// The fight's buttons as a player meets them, played with injected input
// and checked by the game's state, its log and the pixels it draws:
// - END TURN pressed while an arrow waits for its enemy, with DECK open:
//   the browser closes, the label asks for the enemy, and once it is
//   chosen and the arrow has flown the turn ends;
// - DECK with an empty draw pile says so on the browser's panel, legibly;
// - a DECK press and a card press within one frame, in either order: both
//   are served in the order made (DECK first: the card press lands on the
//   open browser and takes nothing; the card first: it is taken up and put
//   back, then the browser opens).
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "LookChecks.h"
#include "MatchScript.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "ScreenRun.h"
#include "TEXT.h"

namespace {

using namespace screenrun;
using namespace lookchecks;
using gameharness::CardPixel;
using gameharness::ItemPixel;
using gameharness::PickableCreaturePixel;

// Moves to the pixel (y from the top) the function finds when the step
// runs, presses and lets go a few frames apart.
std::vector<STEP> ClickAt(std::function<PIXEL(ScriptedGame&)> where) {
  auto at = std::make_shared<PIXEL>();
  return {Do([where, at](ScriptedGame& game) {
            *at = where(game);
            EXPECT_TRUE(at->Found()) << "nothing to click";
            winapi::test::InjectMouseMotion(game.Window(), at->x, at->y);
          }),
          nullptr,
          Do([at](ScriptedGame& game) { winapi::test::InjectMouseButton(game.Window(), 1, true, at->x, at->y); }),
          nullptr,
          Do([at](ScriptedGame& game) { winapi::test::InjectMouseButton(game.Window(), 1, false, at->x, at->y); }),
          nullptr};
}

// Two clicks within one frame, the first at `first`, the second at `second`.
void TwoClicksInOneFrame(ScriptedGame& game, PIXEL first, PIXEL second) {
  HWND window = game.Window();
  for (const PIXEL& at : {first, second}) {
    winapi::test::InjectMouseMotion(window, at.x, at.y);
    winapi::test::InjectMouseButton(window, 1, true, at.x, at.y);
    winapi::test::InjectMouseButton(window, 1, false, at.x, at.y);
  }
}

PIXEL FightButton(ScriptedGame& game, const char* name) { return ItemPixel(game, game.uiOverlay->Find(name)); }

std::string LabelText(ScriptedGame& game) {
  auto* mesh = dynamic_cast<QUORL::TEXT*>(game.uiOverlay->Find("mouseover")->GetMesh());
  return mesh ? mesh->GetText() : std::string("(no text mesh)");
}

// The middle bookcase: an ogre and a kobold against the warrior and the
// ranger.
std::vector<STEP> StartFight() {
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    ENCOUNTER& encounter = game.explore.shelves[1][0];
    encounter.books = {"ogre_book", "kobold_book"};
    game.unlockedClasses[CLASS_RANGER] = true;
    game.ChooseBook(2);
  }));
  Append(steps, Wait(3));
  return steps;
}

// Puts a card of the id into the hand in place of the first one and plays it.
void PlayNew(ScriptedGame& game, const std::string& id) {
  game.DiscardCard(game.deck.hand.front());
  game.deck.drawPile.push_back(game.CreateCardInstance(game.deck.allCards, id));
  game.DrawCard();
  for (CREATURE* hero : game.heroes) hero->stats["power"] = 9;
  game.OnCardExecute(game.deck.hand.back());
}

using FightButtons = ScreenRun;

TEST_F(FightButtons, EndTurnWithAPickWaitingAndTheBrowserOpenClosesItAndAsksForTheTarget) {
  bool openBeforeEndTurn = false, openAfterEndTurn = true, labelShown = false, turnWaits = false;
  int pickAfterEndTurn = -1, sideAfterEndTurn = -1;
  std::string label;
  size_t handAfterEndTurn = 0, handBefore = 0;

  std::vector<STEP> steps = StartFight();
  steps.push_back(Do([](ScriptedGame& game) { PlayNew(game, "ranger_arrow"); }));
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "deck"); }));
  steps.push_back([&](ScriptedGame& game) {
    openBeforeEndTurn = game.deckScene.visible;
    handBefore = game.deck.hand.size();
    return true;
  });
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "endturn"); }));
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("endturn-pick");
    openAfterEndTurn = game.deckScene.visible;
    pickAfterEndTurn = game.pickWaiting;
    sideAfterEndTurn = game.activeSide;
    handAfterEndTurn = game.deck.hand.size();
    labelShown = game.uiOverlay->Find("mouseover")->visible;
    label = LabelText(game);
    turnWaits = game.endTurnWaiting;
  }));
  // The enemy chosen: the arrow flies, and the turn END TURN asked to end
  // ends once it has.
  Append(steps, ClickAt(PickableCreaturePixel));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 1; });
  Play(steps, 600);

  EXPECT_TRUE(openBeforeEndTurn);
  EXPECT_FALSE(openAfterEndTurn) << "the browser stayed over the pick";
  EXPECT_EQ(pickAfterEndTurn, 1) << "the pick is still the player's to answer";
  EXPECT_EQ(sideAfterEndTurn, 0);
  EXPECT_EQ(handAfterEndTurn, handBefore);
  EXPECT_TRUE(labelShown);
  EXPECT_EQ(label, "Elige un enemigo");
  EXPECT_TRUE(turnWaits);
  const std::vector<std::string> lines = log.TextsFrom("GLOAMWICK::UILogic");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("END TURN waits for ", 0) == 0; }));
  EXPECT_FALSE(log.TextsFrom("GLOAMWICK::AddToTarget").empty()) << "the enemy was not taken";
}

TEST_F(FightButtons, DeckWithAnEmptyDrawPileSaysSoLegibly) {
  PIXELS shown, noNotice;
  RECT2 notice;
  std::string words;
  std::vector<STEP> steps = StartFight();
  steps.push_back(Do([](ScriptedGame& game) {
    std::vector<CARD*>& draw = game.deck.drawPile;
    game.deck.discardPile.insert(game.deck.discardPile.end(), draw.begin(), draw.end());
    draw.clear();
  }));
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "deck"); }));
  steps.push_back([](ScriptedGame& game) { return game.deckScene.visible; });
  // The pointer off the button.
  steps.push_back(Do([](ScriptedGame& game) { winapi::test::InjectMouseMotion(game.Window(), 640, 30); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("deck-empty");
    shown = PixelsOf({0, 0, kWidth, kHeight});
    QUORL::OVERLAY::ITEM* text = nullptr;
    for (QUORL::OBJECT* object : game.deckScene.GetObjects())
      if (auto* panel = dynamic_cast<QUORL::OVERLAY*>(object)) text = panel->Find("empty");
    ASSERT_NE(text, nullptr) << "no notice on the panel";
    auto* mesh = dynamic_cast<QUORL::TEXT*>(text->GetMesh());
    words = mesh ? mesh->GetText() : "";
    text->visible = false;
    DECKCOVER::Forget();
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    noNotice = PixelsOf({0, 0, kWidth, kHeight});
    for (QUORL::OBJECT* object : game.deckScene.GetObjects())
      if (auto* panel = dynamic_cast<QUORL::OVERLAY*>(object)) panel->Find("empty")->visible = true;
    DECKCOVER::Forget();
  }));
  Play(steps, 600);

  EXPECT_EQ(words, "No quedan cartas en el mazo");
  const std::vector<bool> glyphs = Changed(shown, noNotice);
  notice = Extent(glyphs, kWidth);
  // On the browser's panel (0.1 W to 0.85 W, from 0.1 H up).
  EXPECT_TRUE(notice.Inside({0.1f * kWidth, 0.1f * kHeight, 0.85f * kWidth, float(kHeight)}, 0.0f)) << notice.Show();
  ExpectLegible(GlyphByDifference("the empty pile's notice", shown, noNotice, notice));
}

TEST_F(FightButtons, ADeckPressAndACardPressInOneFrameAreBothServedInTheirOrder) {
  struct SEEN {
    bool open = false;
    CARD* dragged = nullptr;
    bool anySelected = true, anyInPlay = true;
    size_t hand = 0, decks = 0, sweeps = 0;
  };
  SEEN deckFirst, cardFirst;
  size_t handBefore = 0;
  const auto see = [this](ScriptedGame& game) {
    SEEN seen;
    seen.open = game.deckScene.visible;
    seen.dragged = game.draggedCard;
    seen.anySelected = std::any_of(game.deck.hand.begin(), game.deck.hand.end(), [](CARD* c) { return c->selected; });
    seen.anyInPlay = std::any_of(game.deck.hand.begin(), game.deck.hand.end(), [](CARD* c) { return c->inPlay; });
    seen.hand = game.deck.hand.size();
    const std::vector<std::string> lines = log.TextsFrom("GLOAMWICK::UILogic");
    seen.decks = size_t(std::count(lines.begin(), lines.end(), "DECK"));
    seen.sweeps = log.TextsFrom("GLOAMWICK::CombatPhase").size();
    return seen;
  };

  std::vector<STEP> steps = StartFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    handBefore = game.deck.hand.size();
    TwoClicksInOneFrame(game, FightButton(game, "deck"), CardPixel(game, game.deck.hand.front()));
  }));
  Append(steps, Wait(8));
  steps.push_back(Do([&](ScriptedGame& game) { deckFirst = see(game); }));
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "deck"); }));
  steps.push_back([](ScriptedGame& game) { return !game.deckScene.visible; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    TwoClicksInOneFrame(game, CardPixel(game, game.deck.hand.front()), FightButton(game, "deck"));
  }));
  Append(steps, Wait(8));
  steps.push_back(Do([&](ScriptedGame& game) { cardFirst = see(game); }));
  Play(steps, 600);

  // DECK first: the browser opens; the card press after it lands on the
  // browser, which takes no press on the table.
  EXPECT_TRUE(deckFirst.open) << "the DECK press was lost";
  EXPECT_EQ(deckFirst.decks, 1u);
  EXPECT_EQ(deckFirst.dragged, nullptr);
  EXPECT_FALSE(deckFirst.anySelected);
  EXPECT_EQ(deckFirst.sweeps, 0u) << "the card press reached the hand through the browser";
  EXPECT_EQ(deckFirst.hand, handBefore);
  // The card first: it is taken up and let go where it lay (back in the
  // hand, nothing played), then DECK opens the browser.
  EXPECT_TRUE(cardFirst.open) << "the DECK press was lost";
  EXPECT_EQ(cardFirst.decks, 3u) << "opened, closed, opened";
  EXPECT_GT(cardFirst.sweeps, 0u) << "the card press was lost";
  EXPECT_EQ(cardFirst.dragged, nullptr);
  EXPECT_FALSE(cardFirst.anySelected);
  EXPECT_FALSE(cardFirst.anyInPlay);
  EXPECT_EQ(cardFirst.hand, handBefore);
}

}  // namespace
