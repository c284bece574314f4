// The engine's only lock: an abstract mutex that the thread holding it may
// lock again (each lock needs its own unlock), and the scoped lock that holds
// one for a block. The platform factory makes the mutexes.
#pragma once

#include <atomic>

class ZMUTEX {
 public:
  ZMUTEX() = default;
  ZMUTEX(const ZMUTEX&) = delete;
  ZMUTEX& operator=(const ZMUTEX&) = delete;
  virtual ~ZMUTEX() = default;

  // Waits without time limit until the calling thread holds the mutex; true
  // and the locked flag set, or false (flag unchanged) when the wait fails.
  virtual bool Lock() = 0;
  // Releases one hold of the calling thread and clears the locked flag; true.
  virtual bool Unlock() = 0;

  // Whether a Lock is in effect, not by which thread. Read from another
  // thread it is only a hint.
  bool IsLocked() const { return locked.load(std::memory_order_relaxed); }

 protected:
  // Atomic only so that reading it from another thread is not a data race;
  // it carries no ordering.
  std::atomic<bool> locked{false};
};

// Holds a mutex for one block. A null mutex is stored and nothing is locked.
class ZMUTEXLOCK {
 public:
  explicit ZMUTEXLOCK(ZMUTEX* mutex);
  ZMUTEXLOCK(const ZMUTEXLOCK&) = delete;
  ZMUTEXLOCK& operator=(const ZMUTEXLOCK&) = delete;
  ~ZMUTEXLOCK();

 private:
  ZMUTEX* mutex;
};
