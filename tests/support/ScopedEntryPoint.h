// Swaps one GLEW entry point (a `__glewXxx` slot) for a test double for the
// length of a scope. Make it after the window: GLEW fills its slots when it
// starts.
#pragma once

template <typename FUNCTION>
class ScopedEntryPoint {
 public:
  ScopedEntryPoint(FUNCTION& slot, FUNCTION replacement) : slot(slot), saved(slot) { slot = replacement; }
  ~ScopedEntryPoint() { slot = saved; }
  ScopedEntryPoint(const ScopedEntryPoint&) = delete;
  ScopedEntryPoint& operator=(const ScopedEntryPoint&) = delete;

 private:
  FUNCTION& slot;
  FUNCTION saved;
};
