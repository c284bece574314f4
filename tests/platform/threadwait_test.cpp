// The scheduler's wait figures of the program's threads (THREADWAIT.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <future>
#include <thread>

#include "THREADWAIT.h"

namespace {

// Whether this kernel keeps scheduler statistics at all.
bool KernelKeepsFigures() { return std::ifstream("/proc/self/schedstat").good(); }

}  // namespace

TEST(ThreadWait, EachThreadIsNamedAndItsWaitsReadFromAnyThread) {
  if (!KernelKeepsFigures()) GTEST_SKIP() << "this kernel keeps no scheduler statistics";
  const uint32_t self = QUORL::THREADWAIT::CurrentThread();
  ASSERT_NE(self, 0u);
  uint64_t before = 0;
  ASSERT_TRUE(QUORL::THREADWAIT::Waited(self, before));

  // Another thread, held running until its figure has been read here.
  std::promise<uint32_t> named;
  std::promise<void> release;
  std::thread other([&] {
    named.set_value(QUORL::THREADWAIT::CurrentThread());
    release.get_future().wait();
  });
  const uint32_t otherId = named.get_future().get();
  uint64_t otherWaited = 0;
  const bool read = QUORL::THREADWAIT::Waited(otherId, otherWaited);
  release.set_value();
  other.join();
  EXPECT_NE(otherId, 0u);
  EXPECT_NE(otherId, self);
  EXPECT_TRUE(read);

  // A thread's figure only grows.
  uint64_t after = 0;
  ASSERT_TRUE(QUORL::THREADWAIT::Waited(self, after));
  EXPECT_GE(after, before);
}

TEST(ThreadWait, NoThreadHasNoFigureAndWritesNothing) {
  // 0 is no thread, and no scheduler id reaches 2^32 - 1 (they stop at 2^22).
  for (const uint32_t id : {0u, UINT32_MAX}) {
    uint64_t kept = 7;
    EXPECT_FALSE(QUORL::THREADWAIT::Waited(id, kept)) << id;
    EXPECT_EQ(kept, 7u) << id;
  }
}
