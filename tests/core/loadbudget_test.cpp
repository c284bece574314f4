// The load's budget: charges within it are taken, one past it is refused
// with a line naming what was refused and leaves the count as it was, and
// nothing is counted while no budget is open.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"

namespace {

TEST(LoadBudget, ChargesUpToTheBudgetAndRefusesPastIt) {
  LogCapture log;
  EXPECT_TRUE(QUORL::LOADBUDGET::Charge(uint64_t(1) << 40, "anything", "test"));
  EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u);
  {
    const QUORL::LOADBUDGET::SCOPE budget(1000);
    EXPECT_TRUE(QUORL::LOADBUDGET::Charge(600, "a.png", "test"));
    EXPECT_FALSE(QUORL::LOADBUDGET::Charge(401, "b.png", "test"));
    EXPECT_TRUE(QUORL::LOADBUDGET::Charge(400, "c.png", "test"));
    EXPECT_FALSE(QUORL::LOADBUDGET::Charge(uint64_t(-1), "d.png", "test"));
    EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 1000u);
  }
  EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u);
  EXPECT_TRUE(QUORL::LOADBUDGET::Charge(5000, "e.png", "test"));
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text,
            "b.png refused: its 401 decoded bytes would take the load past its budget of 1000 bytes (600 used)");
  EXPECT_EQ(lines[1].text.rfind("d.png refused: its 18446744073709551615 decoded bytes", 0), 0u);
}

// Threads charging at once never take more than the budget between them:
// 1000 charges of 10 in a budget of 9995 leave exactly one refused.
TEST(LoadBudget, ThreadsNeverTakeMoreThanTheBudgetTogether) {
  const QUORL::LOADBUDGET::SCOPE budget(9995);
  std::vector<std::thread> threads;
  std::vector<int> taken(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < 250; ++i) taken[t] += QUORL::LOADBUDGET::Charge(10, "piece", "test") ? 10 : 0;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(taken[0] + taken[1] + taken[2] + taken[3], 9990);
  EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 9990u);
}

}  // namespace
