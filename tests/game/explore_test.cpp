// The shelves' generated encounters over many seeds: book counts, tier sums,
// areas, order, reproducibility, and the draw cap for an area no book has.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GLOAMWICK.h"
#include "LogCapture.h"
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

}  // namespace
