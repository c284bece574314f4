#include "LOADTIME.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace LOADTIME {

namespace {
// The kernel's id of the load thread; 0 before it has begun.
std::atomic<int64_t> loadThread{0};
}  // namespace

void RecordLoadThread() { loadThread.store(static_cast<int64_t>(syscall(SYS_gettid)), std::memory_order_release); }

uint64_t WaitedNanoseconds(int64_t threadId, uint64_t fallback) {
  if (threadId <= 0) return fallback;
  // Per thread: the nanoseconds it ran, those it waited runnable, and its
  // time slices.
  std::ifstream figures("/proc/self/task/" + std::to_string(threadId) + "/schedstat");
  uint64_t ran = 0, waited = 0;
  if (!(figures >> ran >> waited)) return fallback;
  return waited;
}

STOPWATCH::STOPWATCH() : started(std::chrono::steady_clock::now()) {
  waitedAtStart = waitedLast = WaitedNanoseconds(loadThread.load(std::memory_order_acquire), 0);
}

uint64_t STOPWATCH::LoadMilliseconds() {
  const auto passed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  // A thread that has ended keeps the last figure read.
  waitedLast = WaitedNanoseconds(loadThread.load(std::memory_order_acquire), waitedLast);
  const uint64_t held = waitedLast >= waitedAtStart ? waitedLast - waitedAtStart : 0;
  const uint64_t wall = static_cast<uint64_t>(passed > 0 ? passed : 0);
  return (wall > held ? wall - held : 0) / 1000000;
}

}  // namespace LOADTIME
