// The deck browser's rules that need no window: which cards it shows and in
// what order, what closing does to the draw pile, and the wheel scroll with
// its limits. The picking of cards is drawn for real in the gl tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "APPLICATION.h"
#include "GLOAMWICK.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "NODE.h"
#include "OBJECT.h"

namespace {

// Twelve cards of mixed classes in allCards; the draw pile holds eight of
// them in a shuffled order.
class DeckBrowserRules : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::pair<int32_t, std::string>> made = {
        {1, "warrior_sword"}, {0, "ranger_shot"},   {1, "warrior_axe"},     {3, "cleric_light"},
        {2, "mage_bolt"},     {4, "no_class"},      {1, "warrior_buckler"}, {0, "ranger_aim"},
        {2, "mage_ice"},      {3, "cleric_prayer"}, {1, "warrior_cry"},     {0, "ranger_trap"},
    };
    for (const auto& [cardClass, id] : made) {
      auto card = std::make_unique<CARD>();
      card->cardClass = cardClass;
      card->id = id;
      game.deck.allCards.push_back(card.get());
      cards.push_back(std::move(card));
    }
    // Cards 1, 4, 7 and 10 are left out.
    for (int index : {11, 0, 2, 3, 5, 6, 8, 9}) game.deck.drawPile.push_back(cards[index].get());
  }

  CARD* Card(int index) { return cards[index].get(); }

  std::vector<std::unique_ptr<CARD>> cards;
  GLOAMWICK game;
};

std::vector<std::string> Ids(const std::vector<CARD*>& list) {
  std::vector<std::string> ids;
  for (const CARD* card : list) ids.push_back(card->id);
  return ids;
}

TEST_F(DeckBrowserRules, FromTheShelvesEveryCardShowsGreyWhenOutOfTheDrawPileInCardOrder) {
  const std::vector<CARD*> shown = game.DeckBrowserCards(1);
  EXPECT_EQ(Ids(shown), (std::vector<std::string>{"ranger_aim", "ranger_shot", "ranger_trap", "warrior_axe",
                                                  "warrior_buckler", "warrior_cry", "warrior_sword", "mage_bolt",
                                                  "mage_ice", "cleric_light", "cleric_prayer", "no_class"}));
  for (int index = 0; index < 12; ++index) {
    const bool left = index == 1 || index == 4 || index == 7 || index == 10;
    EXPECT_EQ(Card(index)->unaffordable, left ? 1 : 0) << Card(index)->id;
  }
  // Showing changes no pile.
  EXPECT_EQ(game.deck.allCards.size(), 12u);
  EXPECT_EQ(game.deck.drawPile.size(), 8u);
}

TEST_F(DeckBrowserRules, FromAFightOnlyTheDrawPileShowsAllInColour) {
  for (auto& card : cards) card->unaffordable = 1;  // the fight's affordability marks
  const std::vector<CARD*> shown = game.DeckBrowserCards(0);
  EXPECT_EQ(Ids(shown), (std::vector<std::string>{"ranger_trap", "warrior_axe", "warrior_buckler", "warrior_sword",
                                                  "mage_ice", "cleric_light", "cleric_prayer", "no_class"}));
  for (const CARD* card : shown) EXPECT_EQ(card->unaffordable, 0) << card->id;
  EXPECT_EQ(Card(1)->unaffordable, 1);  // cards out of the pile keep their marks
}

TEST_F(DeckBrowserRules, ClosingFromTheShelvesRebuildsTheDrawPileInAllCardsOrder) {
  game.DeckBrowserCards(1);
  Card(4)->unaffordable = 0;  // a grey card clicked back in
  Card(0)->unaffordable = 1;  // and a coloured one left out
  game.deckScene.visible = true;
  game.deckBrowserMode = 1;
  EXPECT_TRUE(game.ShowDeck(1));
  EXPECT_FALSE(game.deckScene.visible);
  EXPECT_EQ(Ids(game.deck.drawPile),
            (std::vector<std::string>{"warrior_axe", "cleric_light", "mage_bolt", "no_class", "warrior_buckler",
                                      "mage_ice", "cleric_prayer", "ranger_trap"}));

  // Every card grey: the draw pile is left empty.
  for (auto& card : cards) card->unaffordable = 1;
  game.deckScene.visible = true;
  game.ShowDeck(1);
  EXPECT_TRUE(game.deck.drawPile.empty());
}

TEST_F(DeckBrowserRules, ABrowserOpenedInAFightClosesWithoutTouchingThePiles) {
  const std::vector<CARD*> before = game.deck.drawPile;
  for (auto& card : cards) card->unaffordable = 1;
  game.deckScene.visible = true;
  game.deckBrowserMode = 0;
  game.ShowDeck(1);  // closed by the shelves' button after the fight ended
  EXPECT_FALSE(game.deckScene.visible);
  EXPECT_EQ(game.deck.drawPile, before);
  game.deckScene.visible = true;
  game.ShowDeck(0);
  EXPECT_EQ(game.deck.drawPile, before);
}

// A turn's end and the fight's end, won or lost, close a browser opened in
// the fight (the draw pile it shows changes there, and the shelves are to
// open with none of the fight's over them); one opened at the shelves stays.
TEST_F(DeckBrowserRules, AFightsTurnEndAndItsEndWonOrLostCloseItsBrowser) {
  ENCOUNTER encounter;
  const std::vector<std::pair<std::string, std::function<void()>>> endings = {
      {"a turn ended",
       [&] {
         game.currentEncounter = nullptr;
         game.EndTurn();
       }},
      {"the fight won",
       [&] {
         game.currentEncounter = &encounter;
         game.EncounterWon();
       }},
      {"the fight lost",
       [&] {
         auto hero = std::make_unique<CREATURE>();
         game.heroes = {hero.get()};
         game.RemoveDeadCreature(hero.get());
       }},
  };
  for (const auto& [ending, end] : endings) {
    for (int32_t mode : {0, 1}) {
      SCOPED_TRACE(ending + ", opened in mode " + std::to_string(mode));
      const std::vector<CARD*> drawPile = game.deck.drawPile;
      game.phase = GLOAMWICK::PHASE::COMBAT;
      game.activeSide = 0;
      game.deckScene.visible = true;
      game.deckBrowserMode = mode;
      end();
      EXPECT_EQ(game.deckScene.visible, mode == 1);
      EXPECT_EQ(game.deck.drawPile, drawPile) << "closing changed the draw pile";
    }
  }
}

// A mouse with one cursor whose wheel the test turns.
class WheelMouse : public INPDEVICE {
 public:
  WheelMouse() {
    SetType(TYPE_MOUSE);
    cursors.Add(new INPCURSOR());
  }
  ~WheelMouse() override { cursors.DeleteContents(); }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  ZVECTOR<INPCURSOR*> cursors;
};

TEST(DeckBrowserScroll, TheWheelMovesTheCardsButNotThePanelBetweenTheFirstAndLastRows) {
  auto mouse = new WheelMouse();
  INPMANAGER::Instance()->AddDevice(mouse);
  auto game = std::make_unique<GLOAMWICK>();
  GLOAMWICK::SetGame(game.get());

  // A panel and twelve cards: two full rows of five below the first, so the
  // cards go up at most two cell heights, 2 x 0.15 x 640 x 1.2 = 230.4.
  QUORL::OBJECT* panel = QUORL::OBJECT::Create();
  panel->name = "Overlay Object 1";
  game->deckScene.Add(panel);
  std::vector<QUORL::OBJECT*> shown;
  for (int index = 0; index < 12; ++index) {
    QUORL::OBJECT* card = QUORL::OBJECT::Create();
    card->name = "card";
    game->deckScene.Add(card);
    shown.push_back(card);
  }
  const int savedWidth = QUORL::ScreenWidth;
  QUORL::ScreenWidth = 640;
  INPCURSOR* cursor = mouse->GetCursor(0);
  auto turn = [&](float wheel) {
    cursor->SetZ(wheel);
    game->deck.Pick();
  };

  // One notch moves the cards a third of a row, 38.4: back (the wheel's
  // value falls) up, forward down.
  auto y = [&](QUORL::OBJECT* object) { return object->GetRootNode()->GetPosition().y; };
  turn(0.0f);  // no change: nothing moves
  EXPECT_EQ(y(shown[0]), 0.0f);
  turn(1.0f);  // forward at the top: the first row stays, no band above it
  EXPECT_EQ(y(shown[0]), 0.0f);
  turn(0.0f);  // back one notch
  EXPECT_NEAR(y(shown[0]), 38.4f, 1e-3f);
  EXPECT_NEAR(y(shown[11]), 38.4f, 1e-3f);
  EXPECT_EQ(y(panel), 0.0f);
  turn(-2.0f);  // two more
  EXPECT_NEAR(y(shown[0]), 115.2f, 1e-3f);
  turn(-6.0f);  // past the last row: it stays where the first one stood
  EXPECT_NEAR(y(shown[0]), 230.4f, 1e-3f);
  turn(-5.0f);  // forward a notch from there
  EXPECT_NEAR(y(shown[0]), 192.0f, 1e-3f);
  turn(100.0f);  // far forward: back at the top, and no further
  EXPECT_NEAR(y(shown[0]), 0.0f, 1e-3f);
  EXPECT_EQ(y(panel), 0.0f);

  QUORL::ScreenWidth = savedWidth;
  GLOAMWICK::SetGame(nullptr);
  INPMANAGER::Destroy();
}

}  // namespace
