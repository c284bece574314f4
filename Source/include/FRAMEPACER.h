// FRAMEPACER: holds the main loop to a frame rate. After each frame it says
// how long to sleep so that frames begin at most that many times a second;
// a frame that ran over its share starts the next one at once and sets the
// schedule from there (no burst of short frames to catch up).
//
// The clock is given in microseconds, so the schedule can be tested without
// waiting on real time.
#pragma once

#include <cstdint>

class FRAMEPACER {
 public:
  // Frames a second; 0 or less paces nothing.
  explicit FRAMEPACER(int framesPerSecond = 0) { SetRate(framesPerSecond); }

  void SetRate(int framesPerSecond);
  bool IsPacing() const { return period > 0; }

  // Called once a frame has been drawn, with the time now; answers the
  // microseconds to wait before the next frame begins.
  int64_t Wait(int64_t now);

 private:
  int64_t period = 0;    // microseconds a frame
  int64_t deadline = -1;  // when the next frame may begin; -1 before the first
};
