// The game object's data model after construction, and game over through the
// registered game. No window is needed: nothing here draws.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "GLOAMWICK.h"

namespace {

// These checks fail the build rather than a test. The two bases let the engine run the object as
// its game and let animation players report to it, and the exact atomic type is what the
// topState.load() calls below rely on.
static_assert(std::is_base_of_v<QUORL::GAME, GLOAMWICK>);
static_assert(std::is_base_of_v<QUORL::ANIMATION::OBSERVER, GLOAMWICK>);
static_assert(std::is_same_v<decltype(GLOAMWICK::topState), std::atomic<int32_t>>);

TEST(GloamwickModel, ConstructedWithItsStartingValues) {
  auto game = std::make_unique<GLOAMWICK>();
  EXPECT_EQ(game->handSize, 5);
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::EXPLORATION_SETUP);
  EXPECT_EQ(game->introRunning, 1);
  EXPECT_EQ(game->topState.load(), 0);
  EXPECT_EQ(game->activeSide, 0);
  EXPECT_EQ(game->pickWaiting, 0);
  EXPECT_EQ(game->targetingStrip, nullptr);
  EXPECT_EQ(game->loadThread, nullptr);
  EXPECT_TRUE(game->executions.empty());
  EXPECT_TRUE(game->unlockedClasses.empty());
  EXPECT_EQ(game->finalEncounter.rewardClass, -1);
  for (const auto& shelf : game->explore.shelves) EXPECT_TRUE(shelf.empty());
  for (CREATURE* hero : game->explore.heroFigures) EXPECT_EQ(hero, nullptr);

  // The animation players' reports are all heard and answered true.
  QUORL::ANIMATION::OBSERVER& observer = *game;
  // Called through the base reference, so the virtual overrides answer. The arguments are null, so
  // a handler that read from them without a check would crash here.
  EXPECT_TRUE(observer.OnStarted(nullptr));
  EXPECT_TRUE(observer.OnFinished(nullptr, nullptr));
  EXPECT_TRUE(observer.OnEvent(nullptr, nullptr));
  EXPECT_TRUE(observer.OnLooped(nullptr, nullptr));
  // Hearing the four reports must not move the game on to another phase.
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::EXPLORATION_SETUP);
}

TEST(GloamwickModel, GameOverReachesOnlyTheRegisteredGame) {
  // The registered game is static state shared by the whole process, so the test clears it first
  // instead of relying on what ran before.
  GLOAMWICK::SetGame(nullptr);
  GLOAMWICK::GameOver();  // no game: logged, nothing to change
  auto game = std::make_unique<GLOAMWICK>();
  EXPECT_EQ(game->topState.load(), 0);

  GLOAMWICK::SetGame(game.get());
  EXPECT_EQ(GLOAMWICK::GetGame(), game.get());
  GLOAMWICK::GameOver();
  EXPECT_EQ(game->topState.load(), 5);
  GLOAMWICK::GameOver();
  EXPECT_EQ(game->topState.load(), 5);
  // Only a raw pointer was registered. It is cleared before the unique_ptr destroys the game, or
  // later static calls would reach a dead object.
  GLOAMWICK::SetGame(nullptr);
}

TEST(GloamwickModel, SwapHandCardsExchangesOnlyCardsInTheHand) {
  auto game = std::make_unique<GLOAMWICK>();
  CARD a, b, c, outside;
  game->deck.hand = {&a, &b, &c};
  game->SwapHandCards(&a, &c);
  // The first and third cards trade places and b keeps the middle: a, b, c becomes c, b, a.
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{&c, &b, &a}));
  // A card outside the hand is tried in both argument positions, then a null one; each call must
  // leave the order as it was.
  game->SwapHandCards(&b, &outside);
  game->SwapHandCards(&outside, &b);
  game->SwapHandCards(nullptr, &a);
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{&c, &b, &a}));
  game->SwapHandCards(&b, &b);
  EXPECT_EQ(game->deck.hand, (std::vector<CARD*>{&c, &b, &a}));
}

// Game over shows in the top state; resetting it before the repeated call
// shows whether that call ended the game a second time.
TEST(GloamwickCreatures, RemovingTheLastHeroEndsTheGameOnce) {
  auto game = std::make_unique<GLOAMWICK>();
  GLOAMWICK::SetGame(game.get());
  std::unique_ptr<QUORL::OBJECT> figure(new QUORL::OBJECT);
  CREATURE enemy, warrior, mage;
  enemy.enemy = 1;
  // Only the warrior gets a figure. The enemy and the mage go through the removal with a null one,
  // so both cases are covered.
  warrior.figure = figure.get();
  game->enemies = {&enemy};
  game->heroes = {&warrior, &mage};

  game->RemoveDeadCreature(&enemy);
  EXPECT_TRUE(game->enemies.empty());
  EXPECT_EQ(enemy.state, CREATURE_DEAD);
  game->RemoveDeadCreature(&warrior);
  EXPECT_EQ(game->heroes, std::vector<CREATURE*>{&mage});
  // The figure is hidden but not deleted: the test's unique_ptr still owns it and reads it here.
  EXPECT_FALSE(figure->visible);
  // Neither the emptied enemy list nor the loss of one hero out of two ends the game.
  EXPECT_EQ(game->topState.load(), 0);

  game->RemoveDeadCreature(&mage);
  EXPECT_TRUE(game->heroes.empty());
  EXPECT_EQ(game->topState.load(), 5);
  // A second call in the same pass: nothing changes, no second game over.
  game->topState = 4;
  // The mage has already left the list and no heroes remain, so a removal that only asked whether
  // the list is empty would set 5 again.
  game->RemoveDeadCreature(&mage);
  game->RemoveDeadCreature(nullptr);
  EXPECT_EQ(game->topState.load(), 4);
  GLOAMWICK::SetGame(nullptr);
}

TEST(GloamwickCreatures, CloneCopiesValuesAndGetsItsOwnFigure) {
  std::unique_ptr<QUORL::OBJECT> figure(new QUORL::OBJECT);
  CREATURE templ;
  templ.figure = figure.get();
  templ.stats["life"] = 8.0f;
  templ.actions.resize(2);
  std::unique_ptr<CREATURE> copy(templ.Clone());
  ASSERT_NE(copy->figure, nullptr);
  EXPECT_NE(copy->figure, templ.figure);
  EXPECT_EQ(copy->stats["life"], 8.0f);
  EXPECT_EQ(copy->actions.size(), 2u);
  // The copy's unique_ptr holds only the creature, so the test frees the cloned figure itself.
  delete copy->figure;

  CREATURE bare;
  std::unique_ptr<CREATURE> bareCopy(bare.Clone());
  EXPECT_EQ(bareCopy->figure, nullptr);
}

TEST(GloamwickModel, ExecutionRecordDefaultsAndSharedTargets) {
  EXECUTION record;
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.wanted, 1);
  EXPECT_EQ(record.pickMask, 2);
  EXPECT_EQ(record.effect.range, 1);
  CREATURE target;
  record.targets.push_back(&target);
  record.originator = &target;
  // Copying the record copies its pointers, not the creatures: both records refer to the same
  // target, which must outlive them.
  const EXECUTION copy = record;
  EXPECT_EQ(copy.targets[0], &target);
  EXPECT_EQ(copy.originator, &target);
}

}  // namespace
