// The effects' arithmetic on creatures without overlays: strikes through
// buffs, flight, hiding, block and death; counter-attacks; heal, slay,
// exorcism, steal and block.
#include <gtest/gtest.h>

#include "OVERLAY.h"
#include "combat_fixture.h"

namespace {

// A floating-text item that keeps every text it is given.
class TEXTRECORDER : public QUORL::OVERLAY::ITEM {
 public:
  // Texts are appended in the order they are set, so the last element is the newest and an empty
  // list means that nothing was announced.
  void SetText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class EffectsTest : public CombatTest {
 protected:
  // The creature's floating text, as the figures build it, reduced to its
  // one item.
  TEXTRECORDER& FloatingText(CREATURE* creature) {
    // Each toast is allocated on its own, so the returned reference and the item address given to
    // the overlay stay valid when a second creature's toast makes the vector grow.
    toasts.push_back(std::make_unique<TOAST>());
    TOAST& toast = *toasts.back();
    toast.overlay = QUORL::OVERLAY::Create(nullptr, nullptr);
    // Hidden at first, so that a test can see a strike make it visible.
    toast.overlay->visible = false;
    toast.overlay->AddEntity(&toast.item);
    creature->floatingText = toast.overlay;
    return toast.item;
  }

  struct TOAST {
    // The destructor's body runs before the members are destroyed, so the item is still alive
    // while the overlay that points to it is deleted.
    ~TOAST() { delete overlay; }
    TEXTRECORDER item;
    QUORL::OVERLAY* overlay = nullptr;
  };
  std::vector<std::unique_ptr<TOAST>> toasts;
};

// One strike with its starting stats and expected result. The draws are the scripted random
// numbers, used in order: a hidden target needs one to decide the dodge, and a dying one needs one
// to choose between clips 8 and 9.
struct STRIKECASE {
  const char* name;
  std::map<std::string, float> target;
  std::map<std::string, float> originator;  // empty: a strike by nobody
  int32_t range;
  int32_t value;
  std::deque<int> draws;
  // Expected afterwards.
  float life;
  float block;
  int32_t clip;
  int32_t state;
};

TEST_F(EffectsTest, StrikeTable) {
  // Block is taken off first: 5 against block 3 costs 2 life and uses the block up, while block -2
  // turns 3 into 5. Melee on a flier halves 7 to 3, rounding down. Strength 2 less 5 turns a blow
  // of 2 into -1, held at 0, and a buff of 2.9 counts as 2. In the rows where the target survives,
  // no loss plays clip 0, losses of 2 to 5 clip 1, 6 and 7 clip 2, and 10 clip 3.
  const STRIKECASE cases[] = {
      {"block takes part of the blow", {{"life", 10}, {"block", 3}}, {}, 1, 5, {}, 8, 0, 1, CREATURE_STRUCK},
      {"block takes all of it", {{"life", 10}, {"block", 5}}, {}, 1, 3, {}, 10, 2, 0, CREATURE_STRUCK},
      {"negative block adds to the blow", {{"life", 10}, {"block", -2}}, {}, 1, 3, {}, 5, 0, 1, CREATURE_STRUCK},
      {"melee on a flier is halved", {{"life", 20}, {"flight", 1}}, {}, 1, 7, {}, 17, 0, 1, CREATURE_STRUCK},
      {"ranged on a flier is whole", {{"life", 20}, {"flight", 1}}, {}, 2, 7, {}, 13, 0, 2, CREATURE_STRUCK},
      {"debuff beyond the blow clamps at 0",
       {{"life", 20}},
       {{"buff_strength", 2}, {"debuff_strength", 5}},
       1,
       2,
       {},
       20,
       0,
       0,
       CREATURE_STRUCK},
      {"buff adds, truncated", {{"life", 20}}, {{"buff_strength", 2.9f}}, 1, 8, {}, 10, 0, 3, CREATURE_STRUCK},
      {"hidden, draw 19 dodges", {{"life", 20}, {"hide", 2}}, {}, 1, 6, {19}, 20, 0, 0, CREATURE_STRUCK},
      {"hidden, draw 20 hits", {{"life", 20}, {"hide", 1}}, {}, 1, 6, {20}, 14, 0, 2, CREATURE_STRUCK},
      {"exactly 0 life dies, clip 8", {{"life", 5}}, {}, 1, 5, {0}, 0, 0, 8, CREATURE_DYING},
      {"exactly 0 life dies, clip 9", {{"life", 5}}, {}, 1, 5, {1}, 0, 0, 9, CREATURE_DYING},
      {"life may go below 0", {{"life", 3}}, {}, 1, 10, {0}, -7, 0, 8, CREATURE_DYING},
      {"a missing life stat reads 0", {}, {}, 1, 0, {0}, 0, 0, 8, CREATURE_DYING},
  };
  for (const STRIKECASE& test : cases) {
    SCOPED_TRACE(test.name);
    // All rows share one game, so creatures and draws left by the row before are cleared first.
    game->heroes.clear();
    game->enemies.clear();
    draws = {};
    draws.values = test.draws;
    CREATURE* target = AddEnemy(0, test.target, true);
    // A row without originator stats strikes with a null originator, which Strike has to accept.
    CREATURE* originator = test.originator.empty() ? nullptr : AddHero(0, test.originator, true);
    EFFECT effect;
    effect.range = test.range;
    game->Strike(target, test.value, "slash1", effect, originator);
    // Indexing a map creates a missing stat as 0, so rows that name no life or block are compared
    // as if they had 0.
    EXPECT_EQ(target->stats["life"], test.life);
    EXPECT_EQ(target->stats["block"], test.block);
    EXPECT_TRUE(Played(target, test.clip));
    EXPECT_EQ(target->state, test.state);
    // A leftover draw would mean that Strike skipped a random decision the row expects.
    EXPECT_TRUE(draws.values.empty()) << "every scripted draw is used";
    EXPECT_TRUE(game->executions.empty()) << "no reprise, no counter-attack";
  }
}

TEST_F(EffectsTest, HideFallsByOnePerStrikeDownToZero) {
  CREATURE* target = AddEnemy(0, {{"life", 100}, {"hide", 2}});
  EFFECT melee;
  // With hide 2 a draw of 50 hits, and with hide 1 a draw of 5 dodges. Hide drops by one either
  // way.
  draws.values = {50, 5};
  game->Strike(target, 4, "", melee, nullptr);
  EXPECT_EQ(target->stats["hide"], 1);
  EXPECT_EQ(target->stats["life"], 96);
  game->Strike(target, 4, "", melee, nullptr);  // dodged
  EXPECT_EQ(target->stats["hide"], 0);
  EXPECT_EQ(target->stats["life"], 96);
  game->Strike(target, 4, "", melee, nullptr);  // no chance left: no draw
  EXPECT_EQ(target->stats["hide"], 0);
  EXPECT_EQ(target->stats["life"], 92);
  // Three strikes but only two requests, each for a number from 1 to 100: at hide 0 no draw is
  // made.
  EXPECT_EQ(draws.asked, (std::vector<std::pair<int, int>>{{1, 100}, {1, 100}}));
}

TEST_F(EffectsTest, DeathClearsFlightAndLaterEffectsPassOver) {
  CREATURE* target = AddEnemy(0, {{"life", 4}, {"maxhp", 10}, {"flight", 1}}, true);
  EFFECT ranged;
  ranged.range = 2;
  // The blow equals the life left, and reaching exactly 0 is enough to die. Flight is cleared at
  // the same moment.
  game->Strike(target, 4, "", ranged, nullptr);
  EXPECT_EQ(target->state, CREATURE_DYING);
  EXPECT_EQ(target->stats["flight"], 0);

  // Dying: nothing touches it any more.
  const std::map<std::string, float> before = target->stats;
  game->Strike(target, 4, "", ranged, nullptr);
  game->Block(target, 3, "");
  game->ChangeStat("life", target, 5);
  game->Slay(target, 100);
  // The whole map is compared, so even a new entry with value 0 would fail, not just a changed
  // number.
  EXPECT_EQ(target->stats, before);
  target->state = CREATURE_DEAD;
  game->ChangeStat("poison", target, 5);
  EXPECT_EQ(target->stats, before);
}

TEST_F(EffectsTest, RepriseQueuesOneCounterThatProvokesNone) {
  CREATURE* hero = AddHero(0, {{"life", 30}, {"reprise", 3}});
  CREATURE* enemy = AddEnemy(0, {{"life", 30}, {"reprise", 2}});
  EFFECT melee;
  // The hero is passed as originator, which gives the struck enemy somebody to answer. The counter
  // isn't carried out here but queued in executions.
  game->Strike(enemy, 4, "slash1", melee, hero);
  ASSERT_EQ(game->executions.size(), 1u);
  const EXECUTION& counter = game->executions.front();
  EXPECT_EQ(counter.kind, EXECUTION::EFFECTSTEP);
  EXPECT_EQ(counter.effect.typeCode, 2);
  // The value is the reprise of the creature that was struck, 2, and not the 3 of the hero who
  // struck.
  EXPECT_EQ(counter.effect.value, 2);
  EXPECT_EQ(counter.effect.range, 1);
  EXPECT_EQ(counter.delay, 100);
  EXPECT_EQ(counter.pickMask, 6);
  EXPECT_EQ(counter.fxName, "slash1");
  // The missing originator is what ends the exchange: when the counter lands, the hero's reprise
  // has nobody to aim at.
  EXPECT_EQ(counter.originator, nullptr);
  EXPECT_EQ(counter.targets, std::vector<CREATURE*>{hero});

  // The counter strikes the hero, whose own reprise answers nobody.
  EXECUTION running = counter;
  game->executions.clear();
  EXPECT_TRUE(game->RunExecution(running));
  // 30 less the counter's 2. The hero's reprise of 3 queues nothing.
  EXPECT_EQ(hero->stats["life"], 28);
  EXPECT_TRUE(game->executions.empty());

  // A blow fully blocked still provokes the counter.
  enemy->stats["block"] = 10;
  // Block 10 absorbs all 4 points. The queue was empty before, so the one entry comes from this
  // strike.
  game->Strike(enemy, 4, "", melee, hero);
  EXPECT_EQ(game->executions.size(), 1u);
}

TEST_F(EffectsTest, ChangeStatHealsUpToTheMaximumOnly) {
  CREATURE* hero = AddHero(0, {{"life", 25}, {"maxhp", 30}});
  game->ChangeStat("life", hero, 10);
  // 25 + 10 would be 35, and maxhp holds it at 30.
  EXPECT_EQ(hero->stats["life"], 30);
  game->ChangeStat("life", hero, -40);  // nothing clamps it from below
  EXPECT_EQ(hero->stats["life"], -10);

  // The hero has no poison stat yet, so the first change counts from 0 and the second adds to it.
  game->ChangeStat("poison", hero, 3);
  game->ChangeStat("poison", hero, 2);
  EXPECT_EQ(hero->stats["poison"], 5);
  // The old value loses its fraction before the change is added, so 2.7 and 1 make 3, not 3.7.
  hero->stats["power"] = 2.7f;  // read as 2
  game->ChangeStat("power", hero, 1);
  EXPECT_EQ(hero->stats["power"], 3);
  game->ChangeStat("buff_strength", hero, 2);
  game->ChangeStat("debuff_defence", hero, -1);
  EXPECT_EQ(hero->stats["buff_strength"], 2);
  EXPECT_EQ(hero->stats["debuff_defence"], -1);
}

TEST_F(EffectsTest, SlaySetsLifeToZeroWithoutDying) {
  CREATURE* weak = AddEnemy(0, {{"life", 5}});
  CREATURE* strong = AddEnemy(1, {{"life", 8}});
  // The value acts as a threshold on life: 5 is not above 5, so the weak enemy drops to 0, while 8
  // is above it and nothing changes. The state stays alive, because unlike Strike this doesn't
  // start a death.
  game->Slay(weak, 5);
  game->Slay(strong, 5);
  EXPECT_EQ(weak->stats["life"], 0);
  EXPECT_EQ(weak->state, CREATURE_ALIVE);
  EXPECT_EQ(strong->stats["life"], 8);
}

TEST_F(EffectsTest, ExorciseStrikesOnlyMirkleCreaturesAndByNobody) {
  // The mirkle stat makes this creature a valid target, and its reprise would queue a counter if
  // the strike named an originator.
  CREATURE* ghost = AddEnemy(0, {{"life", 20}, {"mirkle", 1}, {"reprise", 4}});
  CREATURE* orc = AddEnemy(1, {{"life", 20}});
  EFFECT effect;
  game->Exorcise(orc, 6, "holy", effect);
  EXPECT_EQ(orc->stats["life"], 20);
  game->Exorcise(ghost, 6, "holy", effect);
  EXPECT_EQ(ghost->stats["life"], 14);
  EXPECT_TRUE(game->executions.empty()) << "no originator: no counter-attack";
}

TEST_F(EffectsTest, StealHealsTheNominalValueAndNeedsAThief) {
  CREATURE* thief = AddHero(0, {{"life", 10}, {"maxhp", 30}});
  CREATURE* victim = AddEnemy(0, {{"life", 20}, {"block", 3}});
  EFFECT melee;
  // Block 3 lets only 2 points through, taking the victim from 20 to 18, yet the thief gains the
  // full 5.
  game->Steal(victim, 5, "", melee, thief);
  EXPECT_EQ(victim->stats["life"], 18);
  EXPECT_EQ(thief->stats["life"], 15);

  // The first blow used up the block, so all 5 points land: 18 - 5 = 13.
  game->Steal(victim, 5, "", melee, nullptr);  // only strikes
  EXPECT_EQ(victim->stats["life"], 13);
}

TEST_F(EffectsTest, BlockAddsUp) {
  CREATURE* hero = AddHero(0, {});
  // A hero without a block stat starts from 0, and the second call adds to the first: 4 + 3 = 7.
  game->Block(hero, 4, "shield");
  game->Block(hero, 3, "shield");
  EXPECT_EQ(hero->stats["block"], 7);
}

TEST_F(EffectsTest, FloatingTexts) {
  CREATURE* hero = AddHero(0, {{"life", 30}, {"maxhp", 30}});
  CREATURE* enemy = AddEnemy(0, {{"life", 30}, {"block", 5}, {"hide", 2}});
  TEXTRECORDER& heroText = FloatingText(hero);
  TEXTRECORDER& enemyText = FloatingText(enemy);
  EFFECT melee;

  // The draw of 50 defeats the hiding, and the blow then takes block from 5 to 2. Hide falls to 1,
  // which leaves one more chance to dodge.
  draws.values = {50};
  game->Strike(enemy, 3, "", melee, nullptr);  // all blocked: no number
  EXPECT_TRUE(enemyText.texts.empty());
  // This dodge leaves the block at 2 and brings hide to 0, so the strike after it needs no draw
  // and loses 2 of its 9 points to block.
  draws.values = {19};
  game->Strike(enemy, 30, "", melee, nullptr);  // hidden
  EXPECT_EQ(enemyText.texts, std::vector<std::string>{"oculto"});
  game->Strike(enemy, 9, "", melee, nullptr);  // 2 blocked, 7 taken
  EXPECT_EQ(enemyText.texts.back(), "7");
  EXPECT_TRUE(enemy->floatingText->visible);

  game->ChangeStat("buff_strength", hero, 2);
  game->ChangeStat("debuff_strength", hero, 3);
  game->ChangeStat("debuff_strength", hero, -3);
  game->ChangeStat("buff_armour", hero, 1);  // other buffs change silently
  game->ChangeStat("life", hero, 1);
  // The whole list is compared, so the armour buff and the life change must have added no text,
  // and the strength texts must come in the order of the calls.
  EXPECT_EQ(heroText.texts, (std::vector<std::string>{"Fuerza 2", "Fuerza -3", "Fuerza --3"}));

  // An enemy announces its intention when its record runs; a hero does not.
  EXECUTION intention = StrikeRecord(enemy, {hero}, 1);
  intention.name = "Zarpazo";
  // RunExecution shows the record's name over its originator, here the enemy, and the newest text
  // is the one checked.
  game->RunExecution(intention);
  EXPECT_EQ(enemyText.texts.back(), "Zarpazo");
  EXECUTION card = StrikeRecord(hero, {enemy}, 0);
  card.name = "warrior_slash";
  game->RunExecution(card);
  // Earlier changes left texts in the hero's list, so there is a last one to read, and it must not
  // be the card's name.
  EXPECT_NE(heroText.texts.back(), "warrior_slash");
}

}  // namespace
