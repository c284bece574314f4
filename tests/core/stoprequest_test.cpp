// The stop request's glance: the flag at every call, the look at most once
// every GlanceMilliseconds on the calling thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "STOPREQUEST.h"

namespace {

int looks = 0;
bool found = false;
bool CountingLook() {
  ++looks;
  return found;
}

class StopRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::STOPREQUEST::Clear();
    looks = 0;
    found = false;
    QUORL::STOPREQUEST::SetLook(&CountingLook);
  }
  void TearDown() override {
    QUORL::STOPREQUEST::SetLook(nullptr);
    QUORL::STOPREQUEST::Clear();
  }
};

TEST_F(StopRequest, AGlanceLooksAtMostOnceAnIntervalAndSeesTheFlagAtOnce) {
  using Clock = std::chrono::steady_clock;
  // Past the interval since any earlier look of this thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(QUORL::STOPREQUEST::GlanceMilliseconds + 1));
  const Clock::time_point began = Clock::now();
  for (int i = 0; i < 10000; ++i) EXPECT_FALSE(QUORL::STOPREQUEST::Glance());
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
  EXPECT_GE(looks, 1) << "the first glance after the interval looks";
  EXPECT_LE(looks, 1 + spent / QUORL::STOPREQUEST::GlanceMilliseconds) << "at most one look an interval";

  // A request waiting in the queue is found by the next glance that looks.
  found = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(QUORL::STOPREQUEST::GlanceMilliseconds + 1));
  const int before = looks;
  EXPECT_TRUE(QUORL::STOPREQUEST::Glance());
  EXPECT_EQ(looks, before + 1);
  EXPECT_TRUE(QUORL::STOPREQUEST::Flagged()) << "what the look found is recorded";

  // The flag answers at once, without a look.
  found = false;
  const int flaggedLooks = looks;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(QUORL::STOPREQUEST::Glance());
  EXPECT_EQ(looks, flaggedLooks);
}

// The look is made only on the thread that set it.
TEST_F(StopRequest, AGlanceOnAnotherThreadReadsTheFlagAlone) {
  found = true;
  bool seen = true;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(QUORL::STOPREQUEST::GlanceMilliseconds + 1));
    seen = QUORL::STOPREQUEST::Glance();
  });
  other.join();
  EXPECT_FALSE(seen);
  EXPECT_EQ(looks, 0);
  QUORL::STOPREQUEST::Request();
  std::thread flagged([&] { seen = QUORL::STOPREQUEST::Glance(); });
  flagged.join();
  EXPECT_TRUE(seen);
}

}  // namespace
