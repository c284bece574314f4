// FRAMEPACER: the frame schedule of the main loop.
#include "FRAMEPACER.h"

void FRAMEPACER::SetRate(int framesPerSecond) {
  period = framesPerSecond > 0 ? 1000000 / framesPerSecond : 0;
  deadline = -1;
}

int64_t FRAMEPACER::Wait(int64_t now) {
  if (period <= 0) return 0;
  // The first frame sets the schedule; so does a frame that ran over.
  if (deadline < 0 || now >= deadline) {
    deadline = now + period;
    return 0;
  }
  const int64_t wait = deadline - now;
  deadline += period;
  return wait;
}
