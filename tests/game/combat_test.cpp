// Card play on records without a window: what a played card queues, who pays
// for it, where a released card goes, how the hand is laid out, the pick
// range, and the cards a class brings when it is unlocked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOAMWICK.h"
#include "NODE.h"
#include "OBJECT.h"

namespace {

EFFECT Effect(int32_t typeCode, int32_t value, int32_t range, int32_t flag = 0) {
  EFFECT effect;
  effect.typeCode = typeCode;
  effect.value = value;
  effect.range = range;
  effect.flag = flag;
  return effect;
}

// A warrior with 3 power facing two enemies, and a warrior card to play.
class CardPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    warrior.classCode = CLASS_WARRIOR;
    warrior.stats["power"] = 3;
    mage.classCode = CLASS_MAGE;
    mage.stats["power"] = 4;
    mage.position = 1;
    front.enemy = back.enemy = 1;
    front.position = 0;
    back.position = 1;
    game->heroes = {&warrior, &mage};
    game->enemies = {&front, &back};
    card.id = "warrior_test";
    card.cardClass = CLASS_WARRIOR;
    card.cost = 1;
    card.animation = 1;
    card.fx = "slash1";
  }

  std::unique_ptr<GLOAMWICK> game = std::make_unique<GLOAMWICK>();
  CREATURE warrior, mage, front, back;
  CARD card;
};

TEST_F(CardPlay, OnePausedRecordPerEffectThenTheDiscard) {
  card.effects = {Effect(1, 0, 7, SIDE_PARTY), Effect(2, 6, 1), Effect(16, 1, 0)};
  card.effects[2].stat = "strength";
  game->OnCardExecute(&card);

  ASSERT_EQ(game->executions.size(), 4u);
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const EXECUTION& record = game->executions[i];
    EXPECT_EQ(record.name, "warrior_test");
    EXPECT_EQ(record.animation, 1);
    EXPECT_EQ(record.originator, &warrior);
    EXPECT_EQ(record.fxName, "slash1");
    EXPECT_EQ(record.delay, 1000);
    EXPECT_EQ(record.wanted, 1);
    EXPECT_EQ(record.started, 0);
    EXPECT_EQ(record.effect.typeCode, card.effects[i].typeCode);
    EXPECT_EQ(record.effect.value, card.effects[i].value);
  }
  // A pick waits for the player, with the effect's flag as its mask.
  EXPECT_EQ(game->executions[0].kind, EXECUTION::PICK);
  EXPECT_EQ(game->executions[0].pickMask, SIDE_PARTY);
  EXPECT_TRUE(game->executions[0].targets.empty());
  // A strike of range 1 reaches the front enemy only.
  EXPECT_EQ(game->executions[1].kind, EXECUTION::EFFECTSTEP);
  EXPECT_EQ(game->executions[1].pickMask, SIDE_ENEMIES);
  EXPECT_EQ(game->executions[1].targets, (std::vector<CREATURE*>{&front}));
  // A buff reaches nobody by itself.
  EXPECT_EQ(game->executions[2].pickMask, 0);
  EXPECT_TRUE(game->executions[2].targets.empty());
  EXPECT_EQ(game->executions[2].effect.stat, "strength");

  const EXECUTION& discard = game->executions[3];
  EXPECT_EQ(discard.kind, EXECUTION::DISCARD);
  EXPECT_EQ(discard.name, "[discard]");
  EXPECT_EQ(discard.delay, 1000);
  EXPECT_EQ(discard.originator, nullptr);
  EXPECT_TRUE(discard.targets.empty());

  EXPECT_EQ(game->playedCard, &card);
  EXPECT_EQ(card.inPlay, 1);
  EXPECT_FLOAT_EQ(warrior.stats["power"], 2.0f);
}

// The side each effect code reaches from a hero, and so its targets: the
// enemies in range, the heroes in range, or nobody.
TEST_F(CardPlay, EveryEffectCodeReachesItsSide) {
  struct CASE {
    int32_t code;
    int32_t side;
  };
  const CASE cases[] = {{0, 0},  {2, 2},  {3, 2},  {4, 4},  {5, 2},  {6, 2},  {7, 4},  {8, 2},  {9, 4},
                        {10, 2}, {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 2}, {16, 0}, {17, 0}, {42, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.code);
    game->executions.clear();
    warrior.stats["power"] = 3;
    card.effects = {Effect(c.code, 2, 7)};
    game->OnCardExecute(&card);
    ASSERT_EQ(game->executions.size(), 2u);
    const EXECUTION& record = game->executions.front();
    EXPECT_EQ(record.kind, EXECUTION::EFFECTSTEP);
    EXPECT_EQ(record.pickMask, c.side);
    const std::vector<CREATURE*> expected = c.side == SIDE_ENEMIES ? std::vector<CREATURE*>{&front, &back}
                                            : c.side == SIDE_PARTY ? std::vector<CREATURE*>{&warrior, &mage}
                                                                   : std::vector<CREATURE*>{};
    EXPECT_EQ(record.targets, expected);
  }
}

// Only the first hero of the card's class pays, with its power truncated;
// a card it cannot pay, or whose hero has fallen, queues nothing.
TEST_F(CardPlay, TheFirstHeroOfTheClassPaysWithWholePower) {
  struct CASE {
    const char* what;
    float power;
    int32_t cost;
    int32_t state;
    bool played;
    float powerAfter;
  };
  const CASE cases[] = {
      {"cost equal to power", 3.0f, 3, CREATURE_ALIVE, true, 0.0f},
      {"2.9 counts as 2", 2.9f, 3, CREATURE_ALIVE, false, 2.9f},
      {"2.9 pays 2", 2.9f, 2, CREATURE_ALIVE, true, 0.0f},
      {"struck heroes still pay", 3.0f, 1, CREATURE_STRUCK, true, 2.0f},
      {"a dying hero pays nothing", 3.0f, 1, CREATURE_DYING, false, 3.0f},
      {"a dead hero pays nothing", 3.0f, 1, CREATURE_DEAD, false, 3.0f},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    game->executions.clear();
    game->playedCard = nullptr;
    card.inPlay = 0;
    warrior.stats["power"] = c.power;
    warrior.state = c.state;
    card.cost = c.cost;
    card.effects = {Effect(2, 6, 1)};
    game->OnCardExecute(&card);
    EXPECT_EQ(game->executions.size(), c.played ? 2u : 0u);
    EXPECT_EQ(game->playedCard, c.played ? &card : nullptr);
    EXPECT_EQ(card.inPlay, c.played ? 1 : 0);
    EXPECT_FLOAT_EQ(warrior.stats["power"], c.powerAfter);
  }

  // A card of a class without a hero stays in the hand.
  warrior.state = CREATURE_ALIVE;
  card.cardClass = CLASS_CLERIC;
  game->executions.clear();
  game->OnCardExecute(&card);
  EXPECT_TRUE(game->executions.empty());
  EXPECT_EQ(card.inPlay, 0);
}

// The play line is z = -1.5: a card released on it is played; a little
// before it, the card goes back to the hand.
TEST_F(CardPlay, ReleasePlaysOnlyAtOrPastThePlayLine) {
  std::unique_ptr<QUORL::OBJECT> visual(new QUORL::OBJECT);
  card.visual = visual.get();
  card.effects = {Effect(2, 6, 1)};
  game->deck.hand = {&card};

  visual->GetRootNode()->SetPosition(0.3f, 0.5f, -1.49f);
  game->SelectCard(&card);
  game->ReleaseCard(&card);
  EXPECT_TRUE(game->executions.empty());
  EXPECT_EQ(game->draggedCard, nullptr);
  EXPECT_EQ(card.dragging, 0);
  EXPECT_EQ(card.selected, 0);

  visual->GetRootNode()->SetPosition(0.3f, 0.5f, -1.5f);
  game->SelectCard(&card);
  EXPECT_EQ(game->draggedCard, &card);
  game->ReleaseCard(&card);
  EXPECT_EQ(game->executions.size(), 2u);
  EXPECT_EQ(game->playedCard, &card);
  EXPECT_EQ(game->draggedCard, nullptr);

  // A release with nothing held only forgets the drag.
  game->draggedCard = &card;
  game->ReleaseCard(nullptr);
  EXPECT_EQ(game->draggedCard, nullptr);
  EXPECT_EQ(game->executions.size(), 2u);

  game->ClearPlayedCard(&card);
  EXPECT_EQ(card.inPlay, 0);
  EXPECT_EQ(game->playedCard, nullptr);
}

TEST_F(CardPlay, HandLayoutFollowsSelectionAndPlay) {
  CARD cards[4];
  std::unique_ptr<QUORL::OBJECT> visuals[4];
  for (int i = 0; i < 4; i++) {
    visuals[i].reset(new QUORL::OBJECT);
    cards[i].visual = visuals[i].get();
    game->deck.hand.push_back(&cards[i]);
  }
  game->SelectCard(&cards[0]);
  game->SelectCard(&cards[1]);  // the first one is put down
  cards[1].dragging = 0;        // held still, not dragged
  cards[3].inPlay = 1;
  game->HandleHand();

  struct EXPECTED {
    float x, y, z, scale;
  };
  // The played card waits in the view's middle (the card camera's x, 2),
  // above the hand's top edge, at a hand card's size.
  const EXPECTED expected[] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.8f, 0.5f, -0.7f, 2.0f}, {1.6f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, -1.15f, 1.0f}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    QUORL::NODE* root = visuals[i]->GetRootNode();
    EXPECT_FLOAT_EQ(root->GetPosition().x, expected[i].x);
    EXPECT_FLOAT_EQ(root->GetPosition().y, expected[i].y);
    EXPECT_FLOAT_EQ(root->GetPosition().z, expected[i].z);
    EXPECT_FLOAT_EQ(root->GetScale().x, expected[i].scale);
  }
  EXPECT_EQ(cards[0].selected, 0);
  EXPECT_EQ(cards[1].selected, 1);

  // Picking the selected card up again puts it down.
  game->SelectCard(&cards[1]);
  EXPECT_EQ(cards[1].selected, 0);
  EXPECT_EQ(cards[1].dragging, 1);
}

TEST_F(CardPlay, PickRangeIsMeasuredFromTheFrontRecordsOriginator) {
  EXPECT_EQ(game->CheckPickRange(&front), 0);  // nothing queued
  EXECUTION pick;
  pick.kind = EXECUTION::PICK;
  pick.originator = &warrior;
  pick.effect.range = 1;
  game->executions.push_back(pick);
  EXPECT_EQ(game->CheckPickRange(&front), 1);    // 0 + 0 + 1
  EXPECT_EQ(game->CheckPickRange(&back), 2);     // 0 + 1 + 1
  EXPECT_EQ(game->CheckPickRange(&mage), 1);     // one step along the party
  EXPECT_EQ(game->CheckPickRange(&warrior), 1);  // itself
}

// A waiting pick, checked every frame: it waits while someone is left to
// choose; with nobody left, a card's pick gives the card back when nothing
// of it has run, and any other pick ends with what it has.
TEST_F(CardPlay, APickWithNobodyLeftToChooseGivesItsCardBack) {
  enum OUTCOME { WAITS, GIVEN_BACK, ENDS };
  struct CASE {
    const char* what;
    std::vector<EFFECT> effects;
    int32_t frontState, backState;
    bool pickRunsFirst;  // else the effect ahead of it has run
    OUTCOME outcome;
  };
  const CASE cases[] = {
      {"both enemies standing", {Effect(1, 0, 7, SIDE_ENEMIES), Effect(2, 5, 7)}, CREATURE_ALIVE, CREATURE_STRUCK, true,
       WAITS},
      {"one dying, one standing", {Effect(1, 0, 7, SIDE_ENEMIES), Effect(2, 5, 7)}, CREATURE_DYING, CREATURE_ALIVE,
       true, WAITS},
      {"one fallen, one dying", {Effect(1, 0, 7, SIDE_ENEMIES), Effect(2, 5, 7)}, CREATURE_DEAD, CREATURE_DYING, true,
       GIVEN_BACK},
      {"nobody within reach", {Effect(1, 0, 0, SIDE_ENEMIES), Effect(2, 5, 0)}, CREATURE_ALIVE, CREATURE_ALIVE, true,
       GIVEN_BACK},
      {"an effect of the card has run", {Effect(16, 1, 7), Effect(1, 0, 7, SIDE_ENEMIES), Effect(2, 5, 7)},
       CREATURE_DEAD, CREATURE_DEAD, false, ENDS},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    game->executions.clear();
    game->playedCard = nullptr;
    game->pickWaiting = 0;
    game->deck.hand = {&card};
    card.inPlay = 0;
    warrior.stats["power"] = 3;
    front.state = c.frontState;
    back.state = c.backState;
    card.cost = 2;
    card.effects = c.effects;
    game->OnCardExecute(&card);
    if (!c.pickRunsFirst) {
      ASSERT_TRUE(game->RunExecution(game->executions.front()));
      game->PopExecution();
    }
    ASSERT_EQ(game->executions.front().kind, EXECUTION::PICK);
    const size_t queued = game->executions.size();
    EXPECT_FALSE(game->RunExecution(game->executions.front()));
    EXPECT_EQ(game->pickWaiting, 1);
    game->KeepTargetPickAnswerable();

    EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{&card})) << "the card stays in the hand either way";
    EXPECT_EQ(game->pickWaiting, c.outcome == WAITS ? 1 : 0);
    if (c.outcome == GIVEN_BACK) {
      EXPECT_TRUE(game->executions.empty()) << "its records and its discard dropped";
      EXPECT_EQ(game->playedCard, nullptr);
      EXPECT_EQ(card.inPlay, 0);
      EXPECT_FLOAT_EQ(warrior.stats["power"], 3.0f) << "its cost given back";
    } else {
      EXPECT_EQ(game->executions.size(), c.outcome == WAITS ? queued : queued - 1);
      EXPECT_EQ(game->playedCard, &card);
      EXPECT_FLOAT_EQ(warrior.stats["power"], 1.0f);
    }
  }

  // A pick that is no card's (the debug key's) has nothing to give back: a
  // creature it took that has fallen since is dropped, and with nobody left
  // the pick ends without it.
  game->executions.clear();
  game->playedCard = nullptr;
  front.state = CREATURE_DEAD;
  back.state = CREATURE_DEAD;
  EXECUTION pick;
  pick.kind = EXECUTION::PICK;
  pick.wanted = 2;
  pick.originator = &warrior;
  pick.pickMask = SIDE_ENEMIES;
  pick.targets = {&front};
  EXECUTION strike;
  strike.originator = &warrior;
  strike.targets = {&back};
  game->executions = {pick, strike};
  game->pickWaiting = 1;
  EXPECT_FALSE(game->GiveBackPlayedCard());
  game->KeepTargetPickAnswerable();
  EXPECT_EQ(game->pickWaiting, 0);
  ASSERT_EQ(game->executions.size(), 1u);
  EXPECT_TRUE(game->executions.front().targets.empty()) << "the fallen creature passed on to nobody";
}

TEST_F(CardPlay, EndTurnWaitsForAnEmptyQueue) {
  card.effects = {Effect(2, 6, 1)};
  game->deck.hand = {&card};
  game->OnCardExecute(&card);
  game->EndTurn();
  EXPECT_EQ(game->activeSide, 0);
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{&card}));
  EXPECT_EQ(game->executions.size(), 2u);
}

// Unlocking a class adds its reward cards once per call, to the cards the
// player owns only.
TEST(ClassRewards, EachClassBringsItsCards) {
  const std::vector<std::string> ids = {"ranger_arrow",  "ranger_poison",        "ranger_arrow_rain",   "ranger_potion",
                                        "mage_fireball", "mage_arcane_missile",  "mage_shield",         "mage_meteor",
                                        "mage_mana",     "cleric_heal",          "cleric_greater_heal", "cleric_ray",
                                        "cleric_hammer", "cleric_turning_undead"};
  for (const std::string& id : ids) {
    CARD prototype;
    prototype.id = id;
    cardLibrary[id] = prototype;
  }
  struct CASE {
    int32_t classCode;
    size_t cards;
    const char* first;
  };
  const CASE cases[] = {{CLASS_RANGER, 14, "ranger_arrow"},
                        {CLASS_MAGE, 13, "mage_fireball"},
                        {CLASS_CLERIC, 13, "cleric_heal"},
                        {CLASS_WARRIOR, 0, nullptr},
                        {CLASS_NEUTRAL, 0, nullptr}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.classCode);
    auto game = std::make_unique<GLOAMWICK>();
    game->AddClassRewards(c.classCode);
    EXPECT_EQ(game->deck.allCards.size(), c.cards);
    EXPECT_TRUE(game->deck.drawPile.empty());
    if (c.first) {
      EXPECT_EQ(game->deck.allCards.front()->id, c.first);
    }
    for (CARD* made : game->deck.allCards) game->DeleteCardInstance(made);
    game->deck.allCards.clear();
  }
  cardLibrary.clear();
}

}  // namespace
