// The shared random engine: ranges, reversed bounds, chance limits, the
// FNV-1a seed hash and reproducible sequences and shuffles.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "RANDOM.h"
#include "ZVECTOR.h"

namespace {

// Pins down the shared random engine by fixed hashes, by bounds checked over many draws and by
// repeated runs. The engine's state is global, so the tests that draw numbers seed it first, and
// the order of draws after that decides the results. The shuffles draw from the same sequence as
// the number functions.
TEST(Random, FNV1aHash) {
  EXPECT_EQ(HashFNV1a("a"), 0xe40c292cu);
  EXPECT_EQ(HashFNV1a(""), 0x811c9dc5u);
  EXPECT_EQ(HashFNV1a("foobar"), 0xbf9cf968u);
  EXPECT_EQ(HashFNV1a(std::string("\xFF")), HashFNV1a("\xFF", 1));
}

TEST(Random, RangesAndReversedBounds) {
  // A fixed seed makes the 2000 draws the same in each run, so the count of distinct values below
  // cannot fail by chance.
  RandomSetSeed(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(RandomInt(5, 5), 5);
    const int reversed = RandomInt(6, 1);
    ASSERT_GE(reversed, 1);
    ASSERT_LE(reversed, 6);
    seen.insert(reversed);

    const float f = RandomFloat(2.0f, 1.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LT(f, 2.0f);
    const float unit = Random01();
    ASSERT_GE(unit, 0.0f);
    ASSERT_LT(unit, 1.0f);

    EXPECT_FALSE(RandomChance(0.0f));
    EXPECT_TRUE(RandomChance(1.0f));
  }
  // All of 1 to 6 turned up, so both integer bounds are included, unlike the upper float bound.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(RandomFloat(3.0f, 3.0f), 3.0f);
}

TEST(Random, SameSeedTextSameRun) {
  auto run = []() {
    RandomSetSeedFromText("gloamwick");
    std::vector<int> values;
    for (int i = 0; i < 20; ++i) values.push_back(RandomInt(0, 1000));
    values.push_back(static_cast<int>(RandomFloat(0.0f, 1000.0f)));

    std::vector<int> pile = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    RandomShuffle(pile);
    values.insert(values.end(), pile.begin(), pile.end());

    ZVECTOR<int> cards;
    for (int i = 0; i < 10; ++i) cards.Add(i);
    RandomShuffle(cards);
    for (uint32_t i = 0; i < cards.GetSize(); ++i) values.push_back(cards.Get(i));
    return values;
  };
  const std::vector<int> first = run();
  EXPECT_EQ(run(), first);
  EXPECT_EQ(RandomGetSeed(), HashFNV1a("gloamwick"));

  RandomSetSeedFromText("another seed");
  std::vector<int> other;
  for (int i = 0; i < 20; ++i) other.push_back(RandomInt(0, 1000));
  // The first 20 values of a run are its RandomInt(0, 1000) draws, so like is compared with like.
  EXPECT_NE(other, std::vector<int>(first.begin(), first.begin() + 20));
}

TEST(Random, ShuffleKeepsTheElements) {
  RandomSetSeed(99);
  ZVECTOR<int> empty;
  RandomShuffle(empty);
  EXPECT_EQ(empty.GetSize(), 0u);

  std::vector<int> pile(52);
  for (int i = 0; i < 52; ++i) pile[static_cast<size_t>(i)] = i;
  RandomShuffle(pile);
  EXPECT_EQ(std::multiset<int>(pile.begin(), pile.end()).size(), 52u);
  // Sorting gives 0 to 51 back only if no card was lost or doubled.
  std::vector<int> sorted = pile;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 52; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
}

}  // namespace
