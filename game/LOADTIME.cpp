#include "LOADTIME.h"

#include <atomic>

#include "THREADWAIT.h"

namespace LOADTIME {

namespace {
// The scheduler's id of the load thread; 0 before it has begun.
std::atomic<uint32_t> loadThread{0};

// What the load thread has waited for a processor; `fallback` when the
// system does not tell (or the thread has ended).
uint64_t Waited(uint64_t fallback) {
  uint64_t waited = fallback;
  QUORL::THREADWAIT::Waited(loadThread.load(std::memory_order_acquire), waited);
  return waited;
}
}  // namespace

void RecordLoadThread() { loadThread.store(QUORL::THREADWAIT::CurrentThread(), std::memory_order_release); }

STOPWATCH::STOPWATCH() : started(std::chrono::steady_clock::now()) { waitedAtStart = waitedLast = Waited(0); }

uint64_t STOPWATCH::LoadMilliseconds() {
  const auto passed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  // A thread that has ended keeps the last figure read.
  waitedLast = Waited(waitedLast);
  const uint64_t held = waitedLast >= waitedAtStart ? waitedLast - waitedAtStart : 0;
  const uint64_t wall = static_cast<uint64_t>(passed > 0 ? passed : 0);
  return (wall > held ? wall - held : 0) / 1000000;
}

}  // namespace LOADTIME
