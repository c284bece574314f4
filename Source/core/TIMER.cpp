/*
 * Measures time as the distance from a stored start to the current microsecond clock; Reset sets
 * that start.
 */
#include "TIMER.h"

namespace QUORL {

uint64_t TIMER::Reset() {
  start = GetMicroseconds();
  return start;
}

// Moves the start back, so later elapsed readings grow by this amount.
void TIMER::Subtract(uint64_t microseconds) { start -= microseconds; }

uint64_t TIMER::GetElapsedMicroseconds() { return GetMicroseconds() - start; }

uint64_t TIMER::GetElapsedMilliseconds() { return GetElapsedMicroseconds() / 1000; }

uint64_t TIMER::GetElapsedSeconds() { return GetElapsedMilliseconds() / 1000; }

}  // namespace QUORL
