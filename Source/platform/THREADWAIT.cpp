// The scheduler's wait figures (THREADWAIT.h), through the Win32-subset
// layer's own calls; Windows keeps no such figure.
#include "THREADWAIT.h"

#include "WIN32.h"

namespace QUORL::THREADWAIT {

uint32_t CurrentThread() {
#ifdef _WIN32
  return 0;
#else
  return winapi::SchedulerThreadId();
#endif
}

bool Waited(uint32_t thread, uint64_t& nanoseconds) {
#ifdef _WIN32
  (void)thread;
  (void)nanoseconds;
  return false;
#else
  ULONGLONG waited = 0;
  if (!winapi::GetThreadProcessorWait(thread, &waited)) return false;
  nanoseconds = waited;
  return true;
#endif
}

}  // namespace QUORL::THREADWAIT
