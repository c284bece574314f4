/*
 * Holds a mutex locked for an object's lifetime; a null pointer skips both calls.
 */
#include "ZMUTEX.h"

ZMUTEXLOCK::ZMUTEXLOCK(ZMUTEX* mutex) : mutex(mutex) {
  if (mutex) mutex->Lock();
}

ZMUTEXLOCK::~ZMUTEXLOCK() {
  if (mutex) mutex->Unlock();
  mutex = nullptr;
}
