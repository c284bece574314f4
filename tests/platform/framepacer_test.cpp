// The main loop's frame schedule, on a clock the test moves.
#include <gtest/gtest.h>

#include "FRAMEPACER.h"

namespace {

TEST(FramePacer, QuickFramesWaitOutTheirShareAndSlowOnesStartTheNextAtOnce) {
  FRAMEPACER pacer(50);  // 20 000 microseconds a frame
  struct STEP {
    int64_t now;
    int64_t wait;
  } steps[] = {
      {1000, 0},      // the first frame sets the schedule: the next may begin at 21 000
      {6000, 15000},  // a quick frame waits out its share
      {41500, 0},     // frames began at 21 000; this one ran over its 41 000 deadline
      {45000, 16500}, // the schedule starts again from 41 500
      {81500, 0},     // exactly on the deadline: no wait
  };
  for (const STEP& step : steps) EXPECT_EQ(pacer.Wait(step.now), step.wait) << "at " << step.now;
}

TEST(FramePacer, NoRateNoWait) {
  for (int rate : {0, -5}) {
    FRAMEPACER pacer(rate);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_EQ(pacer.Wait(0), 0);
    EXPECT_EQ(pacer.Wait(10), 0);
  }
}

}  // namespace
