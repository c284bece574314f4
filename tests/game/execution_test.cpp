// The execution queue against a test clock: due times, one record per frame,
// the budget of targets, targets handed on between records, the waiting
// pick, the log text of a record, and the targeting queries.
#include <gtest/gtest.h>

#include "FACTORY.h"
#include "OVERLAY.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "combat_fixture.h"

namespace {

using ExecutionTest = CombatTest;

// Only kind and delay are set, because the tests using this look at nothing but how many records
// are left in the queue.
EXECUTION Pause(int32_t delay) {
  EXECUTION pause;
  pause.kind = EXECUTION::INTENTIONEND;
  pause.delay = delay;
  return pause;
}

// Trace of the due times: the front record is due at 1000, when the clock started, and its own 500
// is not waited for. The second is due 300 after that, at 1300. Each size check just before a due
// time shows that a record does not run 1 ms early.
TEST_F(ExecutionTest, RecordsFallDueTheirOwnDelayAfterTheOneAhead) {
  game->ProcessExecutions();  // the first call starts the clock at 1000
  game->executions = {Pause(500), Pause(300)};
  now = 999;
  game->ProcessExecutions();
  EXPECT_EQ(game->executions.size(), 2u);
  now = 1000;
  game->ProcessExecutions();  // one record per frame, however late
  EXPECT_EQ(game->executions.size(), 1u);
  now = 1299;
  game->ProcessExecutions();
  EXPECT_EQ(game->executions.size(), 1u);
  now = 1300;
  game->ProcessExecutions();
  EXPECT_TRUE(game->executions.empty());

  // The queue ran empty: the next record waits the delay of the last one.
  game->executions.push_back(Pause(0));
  // The last record ran at 1300 with a delay of 300, so the new one is due at 1600, although its
  // own delay is 0.
  now = 1599;
  game->ProcessExecutions();
  EXPECT_EQ(game->executions.size(), 1u);
  now = 1600;
  game->ProcessExecutions();
  EXPECT_TRUE(game->executions.empty());
}

// The blow lands on the first call, at 1000, taking the enemy from 30 to 25. The enemy's reprise
// of 2 puts one new record on the queue, due at 1100, which takes the hero from 30 to 28. The hero
// has no reprise, so nothing answers the counter and the queue ends empty.
TEST_F(ExecutionTest, CounterAttackFallsDue100MsAfterTheBlow) {
  CREATURE* hero = AddHero(0, {{"life", 30}});
  CREATURE* enemy = AddEnemy(0, {{"life", 30}, {"reprise", 2}});
  game->executions = {StrikeRecord(hero, {enemy}, 5)};
  game->ProcessExecutions();
  EXPECT_EQ(enemy->stats["life"], 25);
  ASSERT_EQ(game->executions.size(), 1u);
  now = 1099;
  game->ProcessExecutions();
  EXPECT_EQ(hero->stats["life"], 30);
  now = 1100;
  game->ProcessExecutions();
  EXPECT_EQ(hero->stats["life"], 28);
  EXPECT_TRUE(game->executions.empty());
}

// A record touches its targets in list order until wanted of them are served; wanted is 1 unless
// set. The three strikes share the same creatures, so the life values add up from one block to the
// next.
TEST_F(ExecutionTest, BudgetTouchesWantedTargetsUnlessAll) {
  CREATURE* hero = AddHero(0);
  CREATURE* a = AddEnemy(0, {{"life", 10}});
  CREATURE* b = AddEnemy(1, {{"life", 10}});
  CREATURE* c = AddEnemy(2, {{"life", 10}});

  EXECUTION one = StrikeRecord(hero, {a, b, c}, 3);
  EXPECT_TRUE(game->RunExecution(one));
  EXPECT_EQ(a->stats["life"], 7);
  EXPECT_EQ(b->stats["life"], 10);
  EXPECT_EQ(c->stats["life"], 10);

  // With wanted at 2 the strike reaches a (7 to 4) and b (10 to 7) and stops before c.
  EXECUTION two = StrikeRecord(hero, {a, b, c}, 3);
  two.wanted = 2;
  EXPECT_TRUE(game->RunExecution(two));
  EXPECT_EQ(b->stats["life"], 7);
  EXPECT_EQ(c->stats["life"], 10);

  // The target "all" overrides wanted, which is still 1 here: a goes from 4 to 3, b from 7 to 6
  // and c from 10 to 9.
  EXECUTION all = StrikeRecord(hero, {a, b, c}, 1);
  all.effect.target = "all";
  EXPECT_TRUE(game->RunExecution(all));
  EXPECT_EQ(a->stats["life"], 3);
  EXPECT_EQ(b->stats["life"], 6);
  EXPECT_EQ(c->stats["life"], 9);

  // A record runs once only.
  EXPECT_FALSE(game->RunExecution(all));
  EXPECT_EQ(c->stats["life"], 9);
}

// Each row runs one effect of value 3 on a fresh hero and reads a single stat afterwards. Codes 16
// and 17 build the stat's key from a prefix and effect.stat, so "strength" ends up under
// buff_strength or debuff_strength.
TEST_F(ExecutionTest, EffectCodesReachTheirStats) {
  struct CASE {
    int32_t typeCode;
    std::string stat;
    // Key of the stat read after the run. Rows whose code must leave life alone name life and
    // expect its starting 10.
    const char* changed;
    float expected;
  };
  const CASE cases[] = {
      {4, "", "block", 3},
      {7, "", "life", 13},
      {8, "", "poison", 3},
      {11, "", "power", 3},
      {16, "strength", "buff_strength", 3},
      {17, "strength", "debuff_strength", 3},
      {5, "", "life", 10},  // stun does nothing
      {6, "", "life", 10},  // pierce does nothing
      {9, "", "life", 10},
      {12, "", "life", 10},
      {13, "", "life", 10},
      {14, "", "life", 10},
  };
  for (const CASE& test : cases) {
    // Names the type code in a failure message, since all rows share the same two checks.
    SCOPED_TRACE(test.typeCode);
    game->heroes.clear();
    // Code 7 raises life from 10 to 13, which stays below the maxhp of 20.
    CREATURE* hero = AddHero(0, {{"life", 10}, {"maxhp", 20}});
    EXECUTION record;
    record.originator = hero;
    record.targets = {hero};
    record.effect.typeCode = test.typeCode;
    record.effect.value = 3;
    record.effect.stat = test.stat;
    EXPECT_TRUE(game->RunExecution(record));
    EXPECT_EQ(hero->stats[test.changed], test.expected);
  }
}

// Both records come from the same hero, so when the first has run its target list replaces the
// second's. Creature a takes 2 and then 3, ending at 5, while b, named only by the second record,
// keeps its 10.
TEST_F(ExecutionTest, ACardsSecondEffectActsOnTheFirstOnesTargets) {
  CREATURE* hero = AddHero(0);
  CREATURE* a = AddEnemy(0, {{"life", 10}});
  CREATURE* b = AddEnemy(1, {{"life", 10}});
  game->executions = {StrikeRecord(hero, {a}, 2, 1000), StrikeRecord(hero, {b}, 3, 1000)};
  game->ProcessExecutions();
  now += 1000;
  game->ProcessExecutions();
  EXPECT_EQ(a->stats["life"], 5);
  EXPECT_EQ(b->stats["life"], 10);
}

// Handing targets on is meant for records of one originator. With a null originator each tick must
// hit its own creature: 10 - 3 = 7 for a and 10 - 4 = 6 for b. The test clock does not move
// between the two calls.
TEST_F(ExecutionTest, RecordsByNobodyKeepTheirOwnTargets) {
  // Two poison ticks in a row each hit their own creature.
  CREATURE* a = AddEnemy(0, {{"life", 10}});
  CREATURE* b = AddEnemy(1, {{"life", 10}});
  game->executions = {StrikeRecord(nullptr, {a}, 3), StrikeRecord(nullptr, {b}, 4)};
  game->ProcessExecutions();
  game->ProcessExecutions();
  EXPECT_EQ(a->stats["life"], 7);
  EXPECT_EQ(b->stats["life"], 6);

  // A counter-attack queued behind the card's discard keeps its target.
  CREATURE* hero = AddHero(0, {{"life", 30}});
  CREATURE* spiky = AddEnemy(2, {{"life", 30}, {"reprise", 4}});
  EXECUTION discard;
  discard.kind = EXECUTION::DISCARD;
  discard.name = "[discard]";
  game->executions = {StrikeRecord(hero, {spiky}, 5), discard};
  // Three frames run the strike, the discard and the counter, in that order. If the strike's
  // target were handed on through the discard, the 4 points would land on spiky instead of taking
  // the hero from 30 to 26.
  for (int frame = 0; frame < 3; ++frame) {
    now += 1000;
    game->ProcessExecutions();
  }
  EXPECT_TRUE(game->executions.empty());
  EXPECT_EQ(spiky->stats["life"], 25);
  EXPECT_EQ(hero->stats["life"], 26);
}

TEST_F(ExecutionTest, APickWaitsAtTheFrontUntilItsTargetsAreChosen) {
  CREATURE* hero = AddHero(0);
  CREATURE* a = AddEnemy(0, {{"life", 10}});
  CREATURE* b = AddEnemy(1, {{"life", 10}});
  // The strip starts hidden, so its being visible later shows that the waiting pick turned it on.
  // The test owns it; the game gets a plain pointer.
  std::unique_ptr<QUORL::OBJECT> strip(new QUORL::OBJECT);
  strip->visible = false;
  game->targetingStrip = strip.get();

  EXECUTION pick;
  pick.kind = EXECUTION::PICK;
  pick.originator = hero;
  pick.wanted = 1;
  // The strike has no targets of its own and depends on the pick ahead of it to supply them.
  game->executions = {pick, StrikeRecord(hero, {}, 4, 1000)};
  game->ProcessExecutions();
  EXPECT_EQ(game->pickWaiting, 1);
  EXPECT_TRUE(strip->visible);
  // Fifteen seconds pass, far beyond the strike's delay, and both records stay queued: time alone
  // does not end a pick.
  for (int frame = 0; frame < 3; ++frame) {
    now += 5000;
    game->ProcessExecutions();
    EXPECT_EQ(game->executions.size(), 2u);
  }

  // A creature already chosen and a null are both ignored, so three calls leave a single target.
  game->AddToTarget(b);
  game->AddToTarget(b);
  game->AddToTarget(nullptr);
  EXPECT_EQ(game->executions.front().targets, std::vector<CREATURE*>{b});
  // Ending the pick removes it from the queue, hides the strip and hands the chosen list to the
  // strike behind it.
  EXPECT_TRUE(game->EndTargetPick());
  EXPECT_EQ(game->pickWaiting, 0);
  EXPECT_FALSE(strip->visible);
  ASSERT_EQ(game->executions.size(), 1u);
  EXPECT_EQ(game->executions.front().targets, std::vector<CREATURE*>{b});

  now += 1000;
  game->ProcessExecutions();
  EXPECT_EQ(a->stats["life"], 10);
  EXPECT_EQ(b->stats["life"], 6);

  // Nothing to add to with an empty queue.
  game->AddToTarget(a);
  EXPECT_TRUE(game->executions.empty());
}

// StartTargetPick lowers wanted to the number of creatures that can be chosen; otherwise the pick
// would wait for targets that do not exist. Here only the first enemy counts: the second is dying
// and the third stands at 0 + 5 + 1 = 6, beyond the range of 3.
TEST_F(ExecutionTest, APickNeverWantsMoreThanCanBeChosen) {
  CREATURE* hero = AddHero(0);
  AddEnemy(0);
  CREATURE* dying = AddEnemy(1);
  AddEnemy(5);  // beyond the range
  dying->state = CREATURE_DYING;

  EXECUTION pick;
  pick.kind = EXECUTION::PICK;
  pick.originator = hero;
  pick.pickMask = SIDE_ENEMIES;
  pick.effect.range = 3;
  pick.wanted = 3;
  game->executions = {pick};
  game->StartTargetPick();
  EXPECT_EQ(game->executions.front().wanted, 1);

  // Nobody to choose: it wants none, so the pick can end at once.
  pick.pickMask = 0;
  // The queue holds a copy of the record, so the local pick still wants 3 although the queued one
  // was lowered to 1.
  game->executions = {pick};
  game->StartTargetPick();
  EXPECT_EQ(game->executions.front().wanted, 0);

  // Enough to choose from: the wanted number stands.
  pick.pickMask = SIDE_ALL;
  // The hero counts as well as the first enemy under SIDE_ALL, which makes exactly the two wanted.
  pick.wanted = 2;
  game->executions = {pick};
  game->StartTargetPick();
  EXPECT_EQ(game->executions.front().wanted, 2);

  // With no front record there is no wanted number to lower, yet the call still returns true and
  // pickWaiting is 1.
  game->executions.clear();
  EXPECT_TRUE(game->StartTargetPick());
  EXPECT_EQ(game->pickWaiting, 1);
}

// The record carries no card: RunExecution works on game->playedCard. The card must leave the
// hand, enter the discard pile, lose its inPlay mark and stop being the played card.
TEST_F(ExecutionTest, DiscardRecordFinishesThePlayedCard) {
  CARD card;
  card.inPlay = 1;
  game->deck.hand = {&card};
  game->playedCard = &card;
  EXECUTION discard;
  discard.kind = EXECUTION::DISCARD;
  EXPECT_TRUE(game->RunExecution(discard));
  EXPECT_EQ(game->playedCard, nullptr);
  EXPECT_EQ(card.inPlay, 0);
  EXPECT_TRUE(game->deck.hand.empty());
  EXPECT_EQ(game->deck.discardPile, std::vector<CARD*>{&card});
}

TEST_F(ExecutionTest, RunningAnEffectPlaysTheOriginatorsClip) {
  CREATURE* hero = AddHero(0, {}, true);
  CREATURE* enemy = AddEnemy(0, {{"life", 10}});
  EXECUTION record = StrikeRecord(hero, {enemy}, 1);
  // The record's animation number selects the clip, and it is the originator, not the target, that
  // is asked for it below.
  record.animation = 5;
  game->RunExecution(record);
  EXPECT_TRUE(Played(hero, 5));
}

TEST_F(ExecutionTest, PrintExecutionText) {
  CREATURE* hero = AddHero(0);
  CREATURE* a = AddEnemy(0);
  CREATURE* b = AddEnemy(1);
  EXECUTION record = StrikeRecord(hero, {a, b}, 1);
  record.name = "warrior_slash";
  record.wanted = 2;
  // The number after "Targets:" is wanted, not the length of the list that follows it.
  EXPECT_EQ(GLOAMWICK::PrintExecution(record),
            "Execution: { warrior_slash Originator: hero0 Targets: 2 from [  <enemy0>  <enemy1>  ] ");
  // The empty name leaves two blanks after the brace, a missing originator prints as (null), and
  // wanted shows its default of 1.
  EXPECT_EQ(GLOAMWICK::PrintExecution(EXECUTION{}), "Execution: {  Originator: (null) Targets: 1 from [  ] ");
}

// On one side the range is the difference of the two places; across sides it is the sum of both
// places plus 1. So h0 to h2 is 2, h0 to e0 is 1, and h2 to e1 is 2 + 1 + 1 = 4.
TEST_F(ExecutionTest, RangesAndTargets) {
  CREATURE* h0 = AddHero(0);
  CREATURE* h1 = AddHero(1);
  CREATURE* h2 = AddHero(2);
  CREATURE* e0 = AddEnemy(0);
  CREATURE* e1 = AddEnemy(1);
  EXPECT_EQ(GLOAMWICK::GetRange(h1, h1), 0);
  EXPECT_EQ(GLOAMWICK::GetRange(h0, h2), 2);
  EXPECT_EQ(GLOAMWICK::GetRange(h2, h0), 2);
  EXPECT_EQ(GLOAMWICK::GetRange(h0, e0), 1);
  EXPECT_EQ(GLOAMWICK::GetRange(h2, e1), 4);

  using LIST = std::vector<CREATURE*>;
  // The asking creature is in its own range at 0, and heroes are listed before enemies. From h0,
  // e1 is at 2 and so falls outside a range of 1.
  EXPECT_EQ(game->GetTargets(h0, SIDE_ALL, 1), (LIST{h0, h1, e0}));
  EXPECT_EQ(game->GetTargets(h0, SIDE_ENEMIES, 2), (LIST{e0, e1}));
  // The side mask names fixed sides rather than sides relative to the asker: an enemy asking for
  // SIDE_PARTY gets heroes.
  EXPECT_EQ(game->GetTargets(e0, SIDE_PARTY, 2), (LIST{h0, h1}));
  EXPECT_EQ(game->GetTargets(h1, SIDE_PARTY, 0), (LIST{h1}));
  EXPECT_EQ(game->GetTargets(h1, 0, 10), LIST{});
  EXPECT_EQ(game->GetTargets(nullptr, SIDE_ALL, 10), LIST{});
  h1->state = CREATURE_DEAD;
  e0->state = CREATURE_DYING;  // dying creatures can still be chosen
  EXPECT_EQ(game->GetTargets(h0, SIDE_ALL, 10), (LIST{h0, h2, e0, e1}));

  h2->classCode = CLASS_MAGE;
  e1->classCode = CLASS_MAGE;
  EXPECT_EQ(game->GetCreaturesByClass(CLASS_MAGE, SIDE_ALL), (LIST{h2, e1}));
  EXPECT_EQ(game->GetCreaturesByClass(CLASS_MAGE, SIDE_PARTY), (LIST{h2}));

  std::unique_ptr<QUORL::OBJECT> figure(new QUORL::OBJECT);
  e1->figure = figure.get();
  EXPECT_EQ(game->FindCreature(figure.get()), e1);
  // A null figure must find nobody, even though a bare pointer comparison would match a creature
  // that has no figure.
  EXPECT_EQ(game->FindCreature(nullptr), nullptr);

  EXPECT_EQ(GLOAMWICK::GetBookTier("ogre_book"), 3);
  EXPECT_EQ(GLOAMWICK::GetBookTier("no_book"), 0);
}

// Counts what reaches the sound service.
class COUNTINGSOUND : public SNDFACTORY {
 public:
  // Notes the element and returns null, so no sound instance exists for the caller to use.
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override {
    played.push_back(element);
    return nullptr;
  }
  std::vector<SNDELEMENT*> played;
};

TEST_F(ExecutionTest, EffectIconAndSoundOncePerTarget) {
  auto* sound = new COUNTINGSOUND;
  QUORL::FACTORY::Instance()->SetSoundFactory(sound);  // owned by the platform factory
  SNDELEMENT slash;
  game->fxSounds["slash1"] = &slash;

  CREATURE* hero = AddHero(0);
  CREATURE* a = AddEnemy(0, {{"life", 10}});
  CREATURE* b = AddEnemy(1, {{"life", 10}});
  CREATURE* c = AddEnemy(2, {{"life", 10}});
  QUORL::OVERLAY* icons[2] = {QUORL::OVERLAY::Create(nullptr, nullptr), QUORL::OVERLAY::Create(nullptr, nullptr)};
  // The icons start hidden, so the visibility checked below can only come from running the record.
  for (QUORL::OVERLAY* overlay : icons) overlay->AddIcon(nullptr, 0)->visible = false;
  a->fxOverlay = icons[0];
  b->fxOverlay = icons[1];  // c has no effect icon

  EXECUTION record = StrikeRecord(hero, {a, b, c}, 1);
  record.effect.target = "all";
  record.fxName = "slash1";
  game->RunExecution(record);
  // Three targets are hit but only two sounds play, because c has no effect overlay and is skipped
  // for both icon and sound.
  EXPECT_EQ(sound->played, (std::vector<SNDELEMENT*>{&slash, &slash}));
  EXPECT_TRUE(icons[0]->GetEntities().front()->visible);
  EXPECT_TRUE(icons[1]->GetEntities().front()->visible);

  // A name missing from the tables plays nothing and adds no entry.
  record.started = 0;
  // With started cleared the same record can run again; left set, RunExecution would refuse it and
  // the check below would prove nothing.
  record.fxName = "fizzle";
  game->RunExecution(record);
  EXPECT_EQ(sound->played.size(), 2u);
  // count is used because looking the name up with [] would itself add the entry.
  EXPECT_EQ(game->fxSounds.count("fizzle"), 0u);
  EXPECT_EQ(game->fxMaterials.count("fizzle"), 0u);

  for (QUORL::OVERLAY* overlay : icons) {
    // The test created these overlays and must free them; unregistering comes first so that no
    // registry entry points at a deleted object.
    QUORL::OBJECT::Unregister(overlay);
    delete overlay;
  }
  QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
}

}  // namespace
