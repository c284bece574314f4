// A microsecond timer on the platform's monotonic clock. A timer from the
// platform factory has been reset at its creation, so it runs from the moment
// it was made; it never stops.
#pragma once

#include <cstdint>

namespace QUORL {

class TIMER {
 public:
  TIMER() = default;
  virtual ~TIMER() = default;

  // The platform's current time in microseconds (monotonic, high resolution).
  virtual uint64_t GetMicroseconds() = 0;

  // Stores the current time as the start and returns it.
  uint64_t Reset();
  // Moves the start back by the amount, so the elapsed time grows by it.
  void Subtract(uint64_t microseconds);

  uint64_t GetElapsedMicroseconds();
  uint64_t GetElapsedMilliseconds();  // truncating
  uint64_t GetElapsedSeconds();       // whole seconds, truncating
  // Whole seconds despite its name: the same as GetElapsedSeconds.
  uint64_t GetMilliseconds() { return GetElapsedSeconds(); }

  uint64_t GetStart() const { return start; }

 protected:
  uint64_t start = 0;
};

}  // namespace QUORL
