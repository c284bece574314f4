// How long the load has had to stop: the time that passed less the time its
// thread waited, runnable, for a processor the machine's other work held.
// A load that does not look at the stop request uses the time, running or
// stuck in a call that never returns; one that waits for a processor does
// not, so a busy machine never makes the program give up on a load that is
// on its way out.
#pragma once

#include <chrono>
#include <cstdint>

namespace LOADTIME {

// Called on the load thread as it begins: its time is the one measured.
void RecordLoadThread();

class STOPWATCH {
 public:
  // Starts now.
  STOPWATCH();
  // The milliseconds the load has had since the start. Wall time alone
  // where the system keeps no figure of the load thread's waits
  // (QUORL::THREADWAIT).
  uint64_t LoadMilliseconds();

 private:
  std::chrono::steady_clock::time_point started;
  uint64_t waitedAtStart = 0;
  uint64_t waitedLast = 0;
};

}  // namespace LOADTIME
