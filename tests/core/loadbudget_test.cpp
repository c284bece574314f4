// The program's budget of held bytes: charges within it are taken, one past
// it is refused with a line naming what was refused (and the file being
// read) and leaves the count as it was; what a block holds is given back
// when it is released, so the same work can be done again and again; and
// nothing is counted while no budget is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "STB.h"

namespace {

namespace BUDGET = QUORL::LOADBUDGET;

TEST(LoadBudget, ChargesUpToTheBudgetAndRefusesPastIt) {
  LogCapture log;
  EXPECT_TRUE(BUDGET::Charge(uint64_t(1) << 40, "anything", "test"));
  EXPECT_EQ(BUDGET::Charged(), 0u);
  {
    const BUDGET::SCOPE budget(1000);
    EXPECT_TRUE(BUDGET::Charge(600, "a.png", "test"));
    EXPECT_FALSE(BUDGET::Charge(401, "b.png", "test"));
    EXPECT_TRUE(BUDGET::Charge(400, "c.png", "test"));
    EXPECT_FALSE(BUDGET::Charge(uint64_t(-1), "d.png", "test"));
    EXPECT_EQ(BUDGET::Charged(), 1000u);
  }
  EXPECT_EQ(BUDGET::Charged(), 0u);
  EXPECT_TRUE(BUDGET::Charge(5000, "e.png", "test"));
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text,
            "b.png refused: its 401 bytes would take what the program holds past its budget of 1000 bytes "
            "(600 held)");
  EXPECT_EQ(lines[1].text.rfind("d.png refused: its 18446744073709551615 bytes", 0), 0u);
}

// Threads charging at once never take more than the budget between them:
// 1000 charges of 10 in a budget of 9995 leave exactly one refused.
TEST(LoadBudget, ThreadsNeverTakeMoreThanTheBudgetTogether) {
  const BUDGET::SCOPE budget(9995);
  std::vector<std::thread> threads;
  std::vector<int> taken(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < 250; ++i) taken[t] += BUDGET::Charge(10, "piece", "test") ? 10 : 0;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(taken[0] + taken[1] + taken[2] + taken[3], 9990);
  EXPECT_EQ(BUDGET::Charged(), 9990u);
}

// What a block holds comes back when it is released, once; a pending charge
// nobody took comes back at its end; a hold moves with Transfer. So work
// done over and over (a stage read at every fight) never fills the budget.
TEST(LoadBudget, HeldBytesComeBackWhenTheirBlockIsReleased) {
  const BUDGET::SCOPE budget(1000);
  int block = 0, other = 0;
  for (int round = 0; round < 50; ++round) {
    BUDGET::PENDING charge;
    ASSERT_TRUE(charge.Charge(300, "a.png", "test"));
    ASSERT_TRUE(charge.Charge(300, "a.png", "test"));
    charge.HeldBy(&block);
    EXPECT_EQ(BUDGET::Charged(), 600u);
    EXPECT_EQ(BUDGET::Transfer(&block, &other), 600u);
    EXPECT_EQ(BUDGET::Release(&block), 0u) << "moved away";
    EXPECT_EQ(BUDGET::Release(&other), 600u);
    EXPECT_EQ(BUDGET::Release(&other), 0u) << "given back once";
    EXPECT_EQ(BUDGET::Charged(), 0u);
  }
  {
    BUDGET::PENDING failed;
    ASSERT_TRUE(failed.Charge(700, "b.png", "test"));
    EXPECT_EQ(BUDGET::Charged(), 700u);
  }
  EXPECT_EQ(BUDGET::Charged(), 0u) << "work that made nothing gives its charge back";
}

// A closed budget forgets its holds: a block released later (a cache
// emptied after the game's end) gives nothing back to the next budget.
TEST(LoadBudget, ABudgetsEndForgetsItsHolds) {
  int block = 0;
  {
    const BUDGET::SCOPE budget(1000);
    ASSERT_TRUE(BUDGET::Charge(400, "a.png", "test"));
    BUDGET::Hold(&block, 400);
  }
  const BUDGET::SCOPE budget(1000);
  ASSERT_TRUE(BUDGET::Charge(100, "b.png", "test"));
  EXPECT_EQ(BUDGET::Release(&block), 0u);
  EXPECT_EQ(BUDGET::Charged(), 100u);
}

// A frame of the main thread decodes and uploads at most FRAME_BYTES (96
// MiB): a charge past what is left of it is refused with a line, even the
// frame's first, other threads are not held to it, and the next frame
// starts afresh.
TEST(LoadBudget, AFrameOfTheMainThreadDoesOnlyItsShare) {
  constexpr uint64_t MiB = uint64_t(1) << 20;
  LogCapture log;
  const BUDGET::SCOPE budget(1024 * MiB);
  BUDGET::FrameBegins();
  EXPECT_FALSE(BUDGET::FitsTheFrame(97 * MiB)) << "larger than a whole frame";
  EXPECT_FALSE(BUDGET::Charge(124 * MiB, "large.png", "test")) << "a frame's first charge too";
  EXPECT_TRUE(BUDGET::FitsTheFrame(96 * MiB));
  EXPECT_TRUE(BUDGET::Charge(70 * MiB, "a.png", "test"));
  EXPECT_TRUE(BUDGET::Charge(26 * MiB, "b.png", "test"));
  EXPECT_FALSE(BUDGET::FitsTheFrame(1));
  EXPECT_FALSE(BUDGET::Charge(1, "c.png", "test"));
  bool elsewhere = false;
  std::thread([&elsewhere] { elsewhere = BUDGET::Charge(300 * MiB, "d.png", "test"); }).join();
  EXPECT_TRUE(elsewhere) << "the load's thread keeps to the budget alone";
  BUDGET::FrameBegins();
  EXPECT_TRUE(BUDGET::Charge(90 * MiB, "e.png", "test"));
  EXPECT_EQ(BUDGET::Charged(), 486 * MiB);
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "large.png refused: its 130023424 bytes would take this frame past the 100663296 it may "
                           "decode and upload (0 taken)");
  EXPECT_EQ(lines[1].text, "c.png refused: its 1 bytes would take this frame past the 100663296 it may decode and "
                           "upload (100663296 taken)");
}

// A picture decoded through QUORL::STB is held by its buffer until Free;
// one past the budget is refused from its header, its line naming the
// file being read.
TEST(LoadBudget, PicturesAreHeldUntilFreedAndRefusalsNameTheirFile) {
  // A 64 x 64 RGBA picture: 16384 bytes decoded.
  std::vector<uint8_t> pixels(64 * 64 * 4, 200);
  int length = 0;
  uint8_t* png = QUORL::STB::WritePNGToMemory(64, 64, 4, pixels.data(), &length);
  ASSERT_NE(png, nullptr);
  LogCapture log;
  const BUDGET::SCOPE budget(40000);
  int w = 0, h = 0, n = 0;
  uint8_t* first = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  uint8_t* second = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BUDGET::Charged(), 32768u);
  {
    const BUDGET::READING reading("graphics/third.png");
    EXPECT_EQ(QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4), nullptr);
  }
  EXPECT_EQ(BUDGET::Charged(), 32768u);
  QUORL::STB::Free(first);
  EXPECT_EQ(BUDGET::Charged(), 16384u);
  uint8_t* third = QUORL::STB::LoadFromMemory(png, length, &w, &h, &n, 4);
  EXPECT_NE(third, nullptr) << "the freed picture's bytes are there again";
  QUORL::STB::Free(second);
  QUORL::STB::Free(third);
  EXPECT_EQ(BUDGET::Charged(), 0u);
  std::free(png);
  const std::vector<LogLine> lines = log.From("QUORL::STB");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "graphics/third.png: A 64 x 64 picture refused: its 16384 bytes would take what the program holds past "
            "its budget of 40000 bytes (32768 held)");
}

}  // namespace
