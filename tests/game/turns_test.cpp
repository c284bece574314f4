// Turn starts, the piles and the enemies' intentions, with a test clock and
// a scripted random draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "LOG.h"
#include "OVERLAY.h"
#include "combat_fixture.h"

namespace {

// Keeps the lines of one log source.
class CAPTURINGPRINTER : public QUORL::DEBUG::PRINTER {
 public:
  // The source is matched whole and by content, so a log line from any other source is dropped.
  explicit CAPTURINGPRINTER(std::string wanted) : source(std::move(wanted)) {}
  // A null source matches nothing, even an empty wanted name, while a null text is still kept as
  // an empty line so that the line count stays right.
  void Print(int, const char* from, const char* text) override {
    if (from && source == from) lines.emplace_back(text ? text : "");
  }
  void PrintW(int, const char*, const char16_t*) override {}
  std::string source;
  std::vector<std::string> lines;
};

// Adds card ownership and small builders to the combat fixture. The deck's piles hold plain
// pointers, so each card made here is kept alive by the fixture for the whole test.
class TurnsTest : public CombatTest {
 protected:
  // Ids go on counting over several calls in one test: Cards(3) and then Cards(10) give card1 to
  // card13. The pointers handed out stay valid when the owning vector grows, since each card has
  // its own allocation.
  std::vector<CARD*> Cards(size_t count) {
    std::vector<CARD*> made;
    for (size_t i = 0; i < count; ++i) {
      cards.push_back(std::make_unique<CARD>());
      cards.back()->id = "card" + std::to_string(cards.size());
      made.push_back(cards.back().get());
    }
    return made;
  }

  // Sets only the four fields given here. A test that checks another one, such as fx or animation,
  // has to fill it in afterwards.
  static ACTION Action(const char* name, int32_t kind, int32_t flags, std::vector<EFFECT> effects) {
    ACTION action;
    action.name = name;
    action.kind = kind;
    action.flags = flags;
    action.effects = std::move(effects);
    return action;
  }
  static EFFECT Effect(int32_t typeCode, int32_t value, int32_t range = 1) {
    EFFECT effect;
    effect.typeCode = typeCode;
    effect.value = value;
    effect.range = range;
    return effect;
  }

  // Runs frames, a second apart, until the queue is empty.
  void RunQueue() {
    // The cap of 100 frames turns a queue that never drains into a failure instead of a hang. The
    // assertion at the end returns from this helper only; the calling test goes on with its own
    // checks.
    for (int frame = 0; frame < 100 && !game->executions.empty(); ++frame) {
      game->ProcessExecutions();
      // The clock moves after the frame, so the first pass runs at the current time and a record
      // with a delay of 1000 can come due one frame later.
      now += 1000;
    }
    ASSERT_TRUE(game->executions.empty());
  }

  std::vector<std::unique_ptr<CARD>> cards;
};

TEST_F(TurnsTest, ReshuffleOnlyWhenTheDrawPileStartsEmpty) {
  game->deck.drawPile = Cards(3);
  game->deck.discardPile = Cards(10);
  // A copy, because the check after the turn start must compare with the pile as it was before.
  const std::vector<CARD*> discarded = game->deck.discardPile;
  game->StartTurn();
  // A full hand is five cards, yet only three are dealt: the draw pile was not empty at the start,
  // so running dry halfway through the deal brings no discards back.
  EXPECT_EQ(game->deck.hand.size(), 3u);
  EXPECT_TRUE(game->deck.drawPile.empty());
  EXPECT_EQ(game->deck.discardPile, discarded);

  // Next turn the draw pile starts empty: the discards come back, shuffled.
  game->DiscardHand();
  // The 10 old discards plus the 3 cards of the hand. The next turn shuffles all 13 in and deals
  // 5, which leaves 8.
  EXPECT_EQ(game->deck.discardPile.size(), 13u);
  game->StartTurn();
  EXPECT_EQ(game->deck.hand.size(), 5u);
  EXPECT_EQ(game->deck.drawPile.size(), 8u);
  EXPECT_TRUE(game->deck.discardPile.empty());
}

TEST_F(TurnsTest, DrawTakesTheLastCardAndDiscardKeepsTheHandsOrder) {
  const std::vector<CARD*> pile = Cards(4);
  game->deck.drawPile = pile;
  game->DrawCard();
  game->DrawCard();
  game->DrawCard();
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{pile[3], pile[2], pile[1]}));
  game->DiscardCard(pile[2]);
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{pile[3], pile[1]}));
  game->DiscardCard(nullptr);
  // This card is also still in the draw pile, and discarding it does not take it out there. It
  // therefore sits in both piles, and the draw near the end of the test finds it.
  game->DiscardCard(pile[0]);  // not in the hand: still discarded
  EXPECT_EQ(game->deck.discardPile, (std::vector<CARD*>{pile[2], pile[0]}));

  // A null slot in the hand must vanish when the hand is discarded, without leaving a null in the
  // discard pile.
  game->deck.hand.push_back(nullptr);
  game->DiscardHand();
  EXPECT_TRUE(game->deck.hand.empty());
  EXPECT_EQ(game->deck.discardPile, (std::vector<CARD*>{pile[2], pile[0], pile[3], pile[1]}));

  game->DrawCard();
  game->DrawCard();  // empty draw pile: nothing
  EXPECT_EQ(game->deck.hand, std::vector<CARD*>{pile[0]});
}

TEST_F(TurnsTest, DiscardTakesTheVisualOutOfTheCardScene) {
  CARD card;
  std::unique_ptr<QUORL::OBJECT> visual(new QUORL::OBJECT);
  visual->keep = true;
  card.visual = visual.get();
  // The scene lists the visual by plain pointer, so discarding the card has to take the entry out
  // as well as hide the object.
  game->cardScene.GetObjects().push_back(visual.get());
  game->deck.hand = {&card};
  game->DiscardCard(&card);
  EXPECT_FALSE(visual->visible);
  EXPECT_TRUE(game->cardScene.GetObjects().empty());

  // A reshuffle shows every card of the new draw pile again.
  game->Reshuffle();
  EXPECT_EQ(game->deck.drawPile, std::vector<CARD*>{&card});
  EXPECT_TRUE(visual->visible);
}

TEST_F(TurnsTest, ReshuffleDrawsFromTheGameDraw) {
  const std::vector<CARD*> pile = Cards(3);
  game->deck.discardPile = pile;
  draws.values = {0, 0};  // Fisher-Yates: swap the last with the first, then again
  game->Reshuffle();
  // Both bounds are inclusive and the upper one shrinks by one each step. With cards 0, 1, 2,
  // swapping places 2 and 0 gives 2, 1, 0; swapping places 1 and 0 then gives 1, 2, 0.
  EXPECT_EQ(draws.asked, (std::vector<std::pair<int, int>>{{0, 2}, {0, 1}}));
  EXPECT_EQ(game->deck.drawPile, (std::vector<CARD*>{pile[1], pile[2], pile[0]}));
}

TEST_F(TurnsTest, HeroStunCostsWholeTurnsOfPower) {
  CREATURE* hero = AddHero(0, {{"maxpower", 3}, {"stun", 2}, {"block", 4}});
  // Stun 2 costs the first two turns, each using up one point, and the third gives the full
  // maxpower of 3. The block of 4 is gone from the first turn on, stunned or not.
  const float expected[] = {0, 0, 3};
  for (float power : expected) {
    game->StartTurn();
    EXPECT_EQ(hero->stats["power"], power);
    EXPECT_EQ(hero->stats["block"], 0);
  }
  // The third turn must not take the counter below zero.
  EXPECT_EQ(hero->stats["stun"], 0);
}

TEST_F(TurnsTest, PoisonTicksEveryTurnUndiminished) {
  CREATURE* hero = AddHero(0, {{"life", 20}, {"maxhp", 20}, {"poison", 3}}, true);
  for (int turn = 1; turn <= 3; ++turn) {
    game->StartTurn();
    ASSERT_EQ(game->executions.size(), 1u);
    // This reference dies when the queue is run, so every check on the record comes before
    // RunQueue.
    const EXECUTION& tick = game->executions.front();
    EXPECT_EQ(tick.name, "<poison effect>");
    EXPECT_EQ(tick.fxName, "poison");
    EXPECT_EQ(tick.originator, nullptr);
    EXPECT_EQ(tick.delay, 0);
    EXPECT_EQ(tick.effect.typeCode, 2);
    EXPECT_EQ(tick.effect.range, 1);
    RunQueue();
    // Life goes 17, 14, 11: the same 3 each turn, because the tick does not use up the poison.
    EXPECT_EQ(hero->stats["life"], 20 - 3 * turn);
    EXPECT_EQ(hero->stats["poison"], 3);
  }
}

TEST_F(TurnsTest, TwoPoisonedEnemiesTickAtTheirTurnEachOnItself) {
  CREATURE* hero = AddHero(0, {{"life", 50}});
  CREATURE* a = AddEnemy(0, {{"life", 10}, {"poison", 2}, {"block", 5}});
  CREATURE* b = AddEnemy(1, {{"life", 10}, {"poison", 3}});
  // Side 1 is the enemies, so the next StartTurn is theirs and ticks their poison, not the hero's.
  game->activeSide = 1;
  game->StartTurn();  // block reset first, so poison hits whole
  RunQueue();
  // With the block of 5 still up, the 2 points of poison would have been absorbed and life would
  // have stayed at 10.
  EXPECT_EQ(a->stats["life"], 8);
  EXPECT_EQ(b->stats["life"], 7);
  EXPECT_EQ(hero->stats["life"], 50) << "no intentions chosen: only pauses";
}

TEST_F(TurnsTest, ChooseIntentionPicksAmongActionsWithSomeoneInRange) {
  AddHero(0);
  // The distance between the sides is the sum of both positions plus one: 0 + 2 + 1 = 3. The bite,
  // with range 1, falls short, and the curse, with range 3, just reaches.
  CREATURE* enemy = AddEnemy(2);  // 3 away from the first hero
  enemy->actions = {Action("bite", 2, SIDE_PARTY, {Effect(2, 4, 1)}), Action("guard", 3, SIDE_ENEMIES, {Effect(4, 5)}),
                    Action("curse", 4, SIDE_PARTY, {Effect(17, 1, 3)})};
  QUORL::OVERLAY* overlay = QUORL::OVERLAY::Create(nullptr, nullptr);
  QUORL::ENTITY* icon = overlay->AddIcon(nullptr, 0);
  // Starts the icon moving, so that the later check for speed 0 proves that choosing an intention
  // stops it on its cell.
  icon->speed = 1.0f;
  enemy->intentionOverlay = overlay;

  draws.values = {1};  // candidates: guard (itself in range), curse
  enemy->ChooseIntention();
  // A range of 0 to 1 means two candidates, which shows that the bite was left out before the draw
  // and not rejected after it.
  EXPECT_EQ(draws.asked.back(), (std::pair<int, int>{0, 1}));
  EXPECT_EQ(enemy->intention.name, "curse");
  // The icon's time selects the cell shown: 2 for this action of kind 4, while 3 is the stunned
  // cell.
  EXPECT_EQ(icon->time, 2.0f);
  EXPECT_EQ(icon->speed, 0.0f);

  // Nobody in range of any action: the stunned cell, the intention kept.
  enemy->actions = {Action("bite", 2, SIDE_PARTY, {Effect(2, 4, 1)})};
  enemy->ChooseIntention();
  EXPECT_EQ(enemy->intention.name, "curse");
  EXPECT_EQ(icon->time, 3.0f);

  // An action of no known kind shows the stunned cell too.
  enemy->actions = {Action("odd", 0, SIDE_ENEMIES, {Effect(4, 1)})};
  enemy->ChooseIntention();
  // Unlike the case before, the action is in range and does become the intention; only its icon
  // falls back.
  EXPECT_EQ(enemy->intention.name, "odd");
  EXPECT_EQ(icon->time, 3.0f);

  delete overlay;
}

TEST_F(TurnsTest, ABuiltEnemyShowsItsFirstIntentionAtOnce) {
  AddHero(0);
  CREATURE& entry = bookLibrary["test_book"];
  std::unique_ptr<QUORL::OBJECT> figure(new QUORL::OBJECT);
  figure->AddEntity(QUORL::ENTITY::Create());
  entry.figure = figure.get();
  // Range 0 reaches no hero, as the nearest possible one is at distance 1. Guard is thus the only
  // candidate, and the result does not hang on the draw.
  entry.actions = {Action("guard", 3, SIDE_ENEMIES, {Effect(4, 2)}), Action("far", 2, SIDE_PARTY, {Effect(2, 1, 0)})};

  CREATURE* enemy = game->BuildEnemyFigure("test_book", "enemy1");
  // The library entry goes before the checks, so the built enemy must carry its own actions and
  // intention. The reference to the entry is not usable from here on.
  bookLibrary.erase("test_book");
  ASSERT_NE(enemy, nullptr);
  creatures.emplace_back(enemy);
  EXPECT_EQ(enemy->intention.name, "guard");
  EXPECT_EQ(enemy->intentionOverlay->GetEntities().front()->time, 1.0f);
  EXPECT_EQ(enemy->intentionOverlay->GetEntities().front()->speed, 0.0f);
}

TEST_F(TurnsTest, StunnedEnemyKeepsItsIntentionAndStillActs) {
  CREATURE* hero = AddHero(0, {{"life", 30}});
  CREATURE* enemy = AddEnemy(0, {{"stun", 1}});
  enemy->actions = {Action("bite", 2, SIDE_PARTY, {Effect(2, 4)}), Action("claw", 2, SIDE_PARTY, {Effect(2, 9)})};
  enemy->intention = enemy->actions[0];
  QUORL::OVERLAY* overlay = QUORL::OVERLAY::Create(nullptr, nullptr);
  QUORL::ENTITY* icon = overlay->AddIcon(nullptr, 0);
  enemy->intentionOverlay = overlay;

  draws.values = {1};  // would pick "claw", were it choosing
  // This is the player's turn start, when enemies choose. The stun is used up here, in place of a
  // new choice, and the icon shows the stunned cell.
  game->StartTurn();
  EXPECT_EQ(enemy->stats["stun"], 0);
  EXPECT_EQ(icon->time, 3.0f);
  EXPECT_EQ(enemy->intention.name, "bite");

  game->activeSide = 1;
  game->StartTurn();
  RunQueue();
  // The kept bite deals 4, so 30 becomes 26; the claw would have left 21.
  EXPECT_EQ(hero->stats["life"], 26);
  delete overlay;
}

TEST_F(TurnsTest, PushIntentionsQueuesOneRecordPerEffectThenAPause) {
  CAPTURINGPRINTER printer("GLOAMWICK::PushIntentions");
  // Printer and level are global, so both are saved here and put back for the tests that follow.
  QUORL::DEBUG::PRINTER* previous = QUORL::DEBUG::GetPrinter();
  const int previousLevel = QUORL::DEBUG::GetLevel();
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_VERBOSE);
  QUORL::DEBUG::SetPrinter(&printer);

  CREATURE* h0 = AddHero(0);
  CREATURE* h1 = AddHero(1);
  CREATURE* enemy = AddEnemy(0);
  CREATURE* ally = AddEnemy(1);
  EFFECT strike = Effect(2, 4, 2);
  EFFECT heal = Effect(7, 3, 1);
  EFFECT steal = Effect(3, 2, 5);
  enemy->intention = Action("drain", 4, SIDE_PARTY, {strike, heal, steal});
  enemy->intention.fx = "dark";
  enemy->intention.animation = 6;
  draws.values = {0, 1};  // the strike's two targets swapped, the heal's kept
  game->PushIntentions(enemy);
  // Restored before the first assertion that can leave the test, since the global pointer must not
  // outlive the local printer.
  QUORL::DEBUG::SetPrinter(previous);

  ASSERT_EQ(game->executions.size(), 4u);
  const EXECUTION& first = game->executions[0];
  EXPECT_EQ(first.name, "drain");
  EXPECT_EQ(first.originator, enemy);
  EXPECT_EQ(first.animation, 6);
  EXPECT_EQ(first.fxName, "dark");
  EXPECT_EQ(first.delay, 1000);
  // One target is wanted although two are listed: the list holds the shuffled candidates, which
  // the log line shows as "1 from" both heroes.
  EXPECT_EQ(first.wanted, 1);
  EXPECT_EQ(first.pickMask, SIDE_PARTY);
  EXPECT_EQ(first.targets, (std::vector<CREATURE*>{h1, h0}));
  // The side comes from each effect and not only from the action's flags: the heal goes to the
  // enemy's own side although the action is aimed at the party.
  EXPECT_EQ(game->executions[1].pickMask, SIDE_ENEMIES);
  EXPECT_EQ(game->executions[1].targets, (std::vector<CREATURE*>{enemy, ally}));
  // A steal by an enemy reaches nobody.
  EXPECT_EQ(game->executions[2].pickMask, 0);
  EXPECT_TRUE(game->executions[2].targets.empty());
  EXPECT_EQ(game->executions[3].kind, EXECUTION::INTENTIONEND);
  EXPECT_EQ(game->executions[3].delay, 1000);
  EXPECT_EQ(game->executions[3].originator, nullptr);

  // One line for each of the three effects; the closing pause logs nothing under this source.
  ASSERT_EQ(printer.lines.size(), 3u);
  EXPECT_EQ(printer.lines[0],
            "Pushing intention : Execution: { drain Originator: enemy0 Targets: 1 from [  <hero1>  <hero0>  ] ");

  // An enemy with nothing to do says so and only pauses.
  printer.lines.clear();
  QUORL::DEBUG::SetPrinter(&printer);
  game->executions.clear();
  // A default action has no effects, which is the case that logs "Unable to act".
  ally->intention = ACTION{};
  game->PushIntentions(ally);
  QUORL::DEBUG::SetPrinter(previous);
  QUORL::DEBUG::SetLevel(previousLevel);
  EXPECT_EQ(printer.lines, std::vector<std::string>{"Unable to act"});
  ASSERT_EQ(game->executions.size(), 1u);
  EXPECT_EQ(game->executions[0].kind, EXECUTION::INTENTIONEND);
}

TEST_F(TurnsTest, ExorcismIntentionQueuesARecordThatDoesNothing) {
  CREATURE* hero = AddHero(0, {{"life", 10}, {"mirkle", 1}});
  CREATURE* enemy = AddEnemy(0);
  enemy->intention = Action("banish", 4, SIDE_PARTY, {Effect(15, 5)});
  game->activeSide = 1;
  game->StartTurn();
  // The effect's record and the pause. The record is queued even with no targets, and running it
  // must leave the hero's life alone.
  ASSERT_EQ(game->executions.size(), 2u);
  EXPECT_TRUE(game->executions.front().targets.empty());
  RunQueue();
  EXPECT_EQ(hero->stats["life"], 10);
}

TEST_F(TurnsTest, TheLastEnemyDyingOnThePlayersTurnWinsAtTheEnemiesTurnStart) {
  ENCOUNTER encounter;
  game->currentEncounter = &encounter;
  game->phase = GLOAMWICK::PHASE::COMBAT;
  CREATURE* hero = AddHero(0, {{"power", 3}});
  CREATURE* enemy = AddEnemy(0, {{"life", 3}});
  game->executions = {StrikeRecord(hero, {enemy}, 5)};
  RunQueue();
  EXPECT_EQ(enemy->state, CREATURE_DYING);
  // The strike of 5 kills the enemy with 3 life, but the death alone ends nothing: the win is only
  // noticed when the enemies' turn starts.
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::COMBAT);
  EXPECT_EQ(encounter.done, 0);

  CARD grey;
  // Marked by hand, to show that winning also clears the mark on cards still in the draw pile.
  grey.unaffordable = 1;
  game->deck.drawPile = {&grey};
  game->activeSide = 1;
  game->StartTurn();
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::REWARD_SETUP);
  EXPECT_EQ(encounter.done, 1);
  EXPECT_EQ(grey.unaffordable, 0);
}

// The final encounter won ends the game: the table stops where it stands
// (no record is left to run, END TURN deals no hand), the win is logged, and
// the victory screen follows in place of a reward. (Left as it was, the
// fight went on with an empty table and END TURN dealt hands for ever.)
TEST_F(TurnsTest, WinningTheFinalEncounterStopsTheTableAndTheVictoryScreenFollows) {
  CAPTURINGPRINTER printer("GLOAMWICK::FinalVictory");
  QUORL::DEBUG::SetPrinter(&printer);
  ENCOUNTER final;
  final.kind = ENCOUNTER::FINAL_KIND;
  game->currentEncounter = &final;
  game->phase = GLOAMWICK::PHASE::COMBAT;
  AddHero(0);
  game->deck.drawPile = Cards(6);
  // No enemy was added, so the enemies' turn starts with nobody left on their side and counts as
  // won at once.
  game->activeSide = 1;
  game->StartTurn();
  QUORL::DEBUG::SetPrinter(nullptr);
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::VICTORY_SETUP);
  EXPECT_EQ(final.done, 1);
  EXPECT_TRUE(game->gameWon);
  EXPECT_EQ(printer.lines, std::vector<std::string>{"The game is won: the lich has fallen"});

  // END TURN, as often as pressed, deals nothing and starts no turn.
  for (int press = 0; press < 3; ++press) game->EndTurn();
  EXPECT_TRUE(game->deck.hand.empty());
  // All six cards are still there, more than a full hand, so even one deal would have shown.
  EXPECT_EQ(game->deck.drawPile.size(), 6u);
  EXPECT_EQ(game->activeSide, 1);
  EXPECT_TRUE(game->executions.empty());

  // Nothing to win without an encounter.
  game->currentEncounter = nullptr;
  // Put back to combat so that the check below can tell whether the phase was touched. Without an
  // encounter the call still returns true but changes no phase.
  game->phase = GLOAMWICK::PHASE::COMBAT;
  EXPECT_TRUE(game->EncounterWon());
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::COMBAT);
}

TEST_F(TurnsTest, RenumberingSkipsTheDead) {
  CREATURE* h0 = AddHero(5);
  CREATURE* h1 = AddHero(6);
  CREATURE* h2 = AddHero(7);
  CREATURE* e0 = AddEnemy(9);
  h1->state = CREATURE_DEAD;
  h2->state = CREATURE_DYING;
  // Each side counts from 0 on its own. The dead hero keeps 6 and uses up no number, while the
  // dying one still counts and moves up from 7 to 1.
  game->RenumberCreatures();
  EXPECT_EQ(h0->position, 0);
  EXPECT_EQ(h1->position, 6);
  EXPECT_EQ(h2->position, 1);
  EXPECT_EQ(e0->position, 0);
}

}  // namespace
