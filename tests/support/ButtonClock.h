// A clock the test moves by hand, put into every INPBUTTON for the life of
// the object: press times and hold times then follow the test's steps, not
// how fast the machine runs them.
#pragma once

#include <cstdint>

#include "INPBUTTON.h"

class ButtonClock {
 public:
  ButtonClock() {
    now = 0;
    INPBUTTON::SetClock([] { return now; });
  }
  ~ButtonClock() { INPBUTTON::SetClock(nullptr); }
  ButtonClock(const ButtonClock&) = delete;
  ButtonClock& operator=(const ButtonClock&) = delete;

  void Advance(int64_t milliseconds) { now += milliseconds * 1000000; }

 private:
  static inline int64_t now = 0;
};
