// The shelves' generated encounters over many seeds: book counts, tier sums,
// areas, order, reproducibility, and the draw cap for an area no book has;
// the shelves stage on a model that lacks its named parts; a shelf number
// out of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GLOAMWICK.h"
#include "LogCapture.h"
#include "OBJECT.h"
#include "RANDOM.h"

namespace {

std::string AreaOf(const std::string& book) {
  const auto row = std::find_if(bookTable.begin(), bookTable.end(), BOOKNAMEPREDICATE{book});
  return row == bookTable.end() ? std::string("?") : row->area;
}

int32_t TierSum(const ENCOUNTER& encounter) {
  int32_t sum = 0;
  for (const std::string& book : encounter.books) sum += BookTier(book);
  return sum;
}

TEST(ShelfGeneration, EveryEncounterHoldsOneToFourSortedBooksOfItsShelfsArea) {
  const char* const areas[3] = {"forest", "", "mirkle"};
  int restarts = 0;
  int mixedOnSecondShelf = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    RandomSetSeed(seed);
    auto game = std::make_unique<GLOAMWICK>();
    game->GenerateShelfEncounters();
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(game->explore.shelves[s].size(), 6u) << "seed " << seed;
      for (int j = 1; j <= 6; ++j) {
        const ENCOUNTER& encounter = game->explore.shelves[s][j - 1];
        SCOPED_TRACE("seed " + std::to_string(seed) + " shelf " + std::to_string(s + 1) + " book " + std::to_string(j));
        EXPECT_EQ(encounter.area, areas[s]);
        EXPECT_EQ(encounter.done, 0);
        EXPECT_EQ(encounter.kind, 0);
        EXPECT_EQ(encounter.rewardClass, -1);
        EXPECT_TRUE(encounter.shelfFigures.empty());
        ASSERT_GE(encounter.books.size(), 1u);
        ASSERT_LE(encounter.books.size(), 4u);

        // The tiers use up the last budget exactly: the first one, or the
        // book's place on its shelf after a restart.
        const int32_t sum = TierSum(encounter);
        const int32_t firstBudget = j == 1 ? 10 : 12;
        EXPECT_TRUE(sum == firstBudget || sum == j) << "sum " << sum;
        if (sum == j) ++restarts;

        EXPECT_TRUE(std::is_sorted(encounter.books.begin(), encounter.books.end(), BookOrder));
        bool forest = false, mirkle = false;
        for (const std::string& book : encounter.books) {
          const std::string area = AreaOf(book);
          if (s != 1) {
            EXPECT_EQ(area, areas[s]) << book;
          }
          forest |= area == "forest";
          mirkle |= area == "mirkle";
          EXPECT_TRUE(forest || mirkle) << book;
        }
        if (s == 1 && forest && mirkle) ++mixedOnSecondShelf;
      }
    }
  }
  // Both roads of the loop are taken over these seeds, and shelf 2 mixes areas.
  EXPECT_GT(restarts, 0);
  EXPECT_GT(mixedOnSecondShelf, 0);
}

TEST(ShelfGeneration, OneSeedGivesTheSameShelvesTwice) {
  auto first = std::make_unique<GLOAMWICK>();
  auto second = std::make_unique<GLOAMWICK>();
  RandomSetSeedFromText("shelves");
  first->GenerateShelfEncounters();
  RandomSetSeedFromText("shelves");
  second->GenerateShelfEncounters();
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(first->explore.shelves[s].size(), second->explore.shelves[s].size());
    for (size_t j = 0; j < first->explore.shelves[s].size(); ++j) {
      EXPECT_EQ(first->explore.shelves[s][j].books, second->explore.shelves[s][j].books);
    }
  }
}

TEST(ShelfGeneration, TheFinalEncounterIsFixedAndUnsorted) {
  auto game = std::make_unique<GLOAMWICK>();
  RandomSetSeed(7);
  game->GenerateShelfEncounters();
  EXPECT_EQ(game->finalEncounter.kind, 7);
  EXPECT_EQ(game->finalEncounter.books,
            (std::vector<std::string>{"zombie_book", "zombie_book", "fleshgolem_book", "lich_book"}));
  EXPECT_EQ(game->finalEncounter.done, 0);
  EXPECT_EQ(game->finalEncounter.rewardClass, -1);

  // A second generation replaces the shelves instead of appending to them.
  game->GenerateShelfEncounters();
  for (const auto& shelf : game->explore.shelves) EXPECT_EQ(shelf.size(), 6u);
}

TEST(ShelfGeneration, AnAreaWithoutBooksStopsAfterTheDrawCapWithAWarning) {
  LogCapture log;
  RandomSetSeed(3);
  const ENCOUNTER encounter = GLOAMWICK::GenerateEncounter("swamp", 2);
  EXPECT_EQ(encounter.area, "swamp");
  EXPECT_TRUE(encounter.books.empty());
  const std::vector<LogLine> warnings = log.From("GLOAMWICK::GenerateEncounter");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, QUORL::DEBUG::LEVEL_WARNING);
}

TEST(ShelvesStage, AModelWithoutItsSpotsAndOneShelfIsLoggedAndSkipped) {
  // Entities of a model lacking every named node and the entity "C002".
  QUORL::ENTITY first, third, plank;
  first.name = "C003";
  third.name = "C1";
  plank.name = "Plank";
  auto game = std::make_unique<GLOAMWICK>();
  QUORL::OBJECT* model = QUORL::OBJECT::Create();
  model->name = "shelves";
  for (QUORL::ENTITY* entity : {&first, &plank, &third}) model->AddEntity(entity);
  game->shelvesScene.Add(model);

  LogCapture log;
  RandomSetSeed(11);
  game->PopulateShelvesStage();

  // The encounters are still generated; nothing stands on the missing spots.
  for (const auto& shelf : game->explore.shelves) {
    ASSERT_EQ(shelf.size(), 6u);
    for (const ENCOUNTER& encounter : shelf) EXPECT_TRUE(encounter.shelfFigures.empty());
  }
  EXPECT_EQ(game->explore.shelves[2][0].rewardClass, CLASS_CLERIC);
  EXPECT_TRUE(game->shelfCreatures.empty());
  for (CREATURE* hero : game->explore.heroFigures) EXPECT_EQ(hero, nullptr);
  for (QUORL::OBJECT* reward : game->explore.rewardFigures) EXPECT_EQ(reward, nullptr);

  // The shelves that are there are captioned; the rest keep tag 0.
  EXPECT_EQ(first.name, "Estante de los Valientes");
  EXPECT_EQ(first.tag, 1);
  EXPECT_EQ(third.name, "Estante de la Muerte");
  EXPECT_EQ(third.tag, 3);
  EXPECT_EQ(plank.tag, 0);
  const std::vector<std::string> warnings = log.TextsFrom("GLOAMWICK::PopulateShelvesStage");
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "the shelves model has no entity \"C002\""), warnings.end());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "the shelves model has no node \"Model::Lich\""),
            warnings.end());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "the shelves model has no node \"Model::Shelf_B_004\""),
            warnings.end());
}

TEST(ShelvesStage, ChoosingAShelfThatIsNotThereChangesNothing) {
  auto game = std::make_unique<GLOAMWICK>();
  LogCapture log;
  for (int32_t shelf : {0, 4, -1}) EXPECT_TRUE(game->ChooseBook(shelf));
  EXPECT_EQ(game->phase, GLOAMWICK::PHASE::EXPLORATION_SETUP);
  EXPECT_EQ(game->currentEncounter, nullptr);
  EXPECT_EQ(log.TextsFrom("GLOAMWICK::ChooseBook").size(), 3u);
}

}  // namespace
