// Animation events: pass intervals, entering and leaving in one frame, the
// slow-down to a stop, observers refusing, and re-arming on reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "CODES.h"
#include "GRPANIMATION.h"

namespace {

using GRPANIMATION::EVENT;
using GRPANIMATION::LAYER;
using GRPANIMATION::STACK;
constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

// Records the messages of the events it watches; may refuse one code.
class Watcher : public GRPOBSERVER {
 public:
  // The destruction message is accepted but not recorded, which keeps it out of the exact message
  // lists the tests compare.
  bool Notify(int message, GRPSUBJECT*) override {
    if (message == GRPMESSAGE::DESTROYED) return true;
    messages.push_back(message);
    return message != refuse;
  }
  int Count(int message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }
  std::vector<int> messages;
  int refuse = -1;
};

// A playing stack of one layer over 4 s (120 frames at 30 per second) and
// one event over frames 30 to 60 (1 s to 2 s), watched.
struct Rig {
  explicit Rig(int32_t action, int32_t loopMode = LAYER::CLAMP, float startFrame = 30, float endFrame = 60) {
    stack->SetLocalStop(4 * SECOND);
    stack->AddLayer(layer);
    stack->SetLoopMode(loopMode);
    event->SetStart(startFrame);
    event->SetEnd(endFrame);
    event->SetAction(action);
    stack->AddEvent(event);
    // A new event starts disarmed, so it has to be armed here. This happens before the watcher
    // subscribes, so arming leaves no message.
    event->Reset(true);
    watcher.Subscribe(event);
    watcher.messages.clear();
    stack->Reset();
  }
  // Declared before the stack and so destroyed after it, which keeps the watcher alive while the
  // stack goes. The layer and event are handed to the stack and not deleted here.
  Watcher watcher;
  std::unique_ptr<STACK> stack = std::make_unique<STACK>();
  LAYER* layer = new LAYER;
  EVENT* event = new EVENT;
};

TEST(AnimationEvent, PassIntervalActsOnEveryNthEntry) {
  // Intervals and the expected number of acting passes out of six entries: 0 behaves like 1, and 3
  // acts on 6 / 3 = 2 of them.
  const std::pair<int, int> cases[] = {{0, 6}, {1, 6}, {3, 2}};
  for (auto [interval, acts] : cases) {
    Rig rig(EVENT::SIGNAL, LAYER::LOOP);
    rig.event->SetPassInterval(interval);
    // Eight half-second steps a loop, six loops and a step to see the last.
    for (int frame = 0; frame < 6 * 8 + 2; ++frame) rig.stack->Update(SECOND / 2);
    // STARTED is sent for each of the six entries, even those the interval skips; the action and
    // ENDED follow only on passes that act.
    EXPECT_EQ(rig.watcher.Count(GRPMESSAGE::STARTED), 6) << interval;
    EXPECT_EQ(rig.watcher.Count(GRPMESSAGE::EVENT_ACTION), acts) << interval;
    EXPECT_EQ(rig.watcher.Count(GRPMESSAGE::ENDED), acts) << interval;
  }
}

TEST(AnimationEvent, JumpOverTheSpanEntersActsAndLeavesInOneFrame) {
  Rig rig(EVENT::SHOW_END);
  rig.stack->SetSpeed(1.5f);
  // 2 s at speed 1.5 moves the clock by 3 s, past the span's end at 2 s. Events look at the clock
  // as it stood before the step, so they have nothing to report yet.
  rig.stack->Update(2 * SECOND);  // the events saw 0; the clock is now at 3 s
  EXPECT_TRUE(rig.watcher.messages.empty());
  rig.stack->SetSpeed(7.0f);
  // A step of zero is enough: the events now see 3 s, having last seen 0, and the whole span lies
  // between.
  rig.stack->Update(0);
  EXPECT_EQ(rig.watcher.messages, (std::vector<int>{GRPMESSAGE::STARTED, GRPMESSAGE::ENDED}));
  EXPECT_TRUE(rig.stack->IsFinished());
  // Finishing must leave the speed setting as it was.
  EXPECT_FLOAT_EQ(rig.stack->GetSpeed(), 7.0f);
  EXPECT_EQ(rig.layer->GetTime(), 2 * SECOND);  // the end frame shown
  EXPECT_FALSE(rig.event->IsInside());
}

TEST(AnimationEvent, SlowDownRampsDampingThenRestsOnTheEndFrame) {
  Rig rig(EVENT::SLOW_DOWN, LAYER::CLAMP, 30, 40);
  rig.stack->SetSpeed(2.0f);
  float lastDamping = 0.0f;
  int frames = 0;
  // The frame limit turns a slow-down that never comes to rest into a failed ASSERT instead of a
  // hang.
  while (!rig.stack->IsFinished() && frames++ < 500) {
    rig.stack->Update(SECOND / 60);  // a frame a step at speed 2
    EXPECT_GE(rig.stack->GetDamping(), lastDamping);
    lastDamping = rig.stack->GetDamping();
  }
  ASSERT_TRUE(rig.stack->IsFinished());
  // The stack finishes once damping is this close to 1, since the remaining speed would creep
  // towards the end frame. Damping does the braking; the speed setting still reads 2.
  EXPECT_GE(static_cast<double>(lastDamping), static_cast<double>(0.997f));
  EXPECT_FLOAT_EQ(rig.stack->GetSpeed(), 2.0f);
  EXPECT_EQ(rig.layer->GetTime(), rig.stack->FrameToTime(40));
  EXPECT_GT(rig.watcher.Count(GRPMESSAGE::INSIDE), 10);
}

TEST(AnimationEvent, ObserverRefusingEntryKeepsTheEventOutside) {
  Rig rig(EVENT::SIGNAL);
  rig.watcher.refuse = GRPMESSAGE::STARTED;
  for (int frame = 0; frame < 4; ++frame) rig.stack->Update(SECOND / 2);
  // At least one and not exactly one: the event remains outside, so entry can be offered again
  // while the clock is in the span.
  EXPECT_GE(rig.watcher.Count(GRPMESSAGE::STARTED), 1);
  EXPECT_EQ(rig.watcher.Count(GRPMESSAGE::EVENT_ACTION), 0);
  EXPECT_FALSE(rig.event->IsInside());
}

TEST(AnimationEvent, ResetEventsKeepsOnlySignalsArmed) {
  Rig rig(EVENT::SIGNAL);
  auto* other = new EVENT;
  other->SetAction(EVENT::REVERSE);
  rig.stack->AddEvent(other);
  other->Reset(true);
  EXPECT_FALSE(other->IsDisarmed());
  // Subscribed after arming, so the list below holds just what ResetEvents sends. Two events are
  // watched, yet one message arrives.
  rig.watcher.Subscribe(other);
  rig.stack->SetDamping(0.5f);
  rig.stack->SetFinished(true);
  rig.stack->ResetEvents();
  EXPECT_FALSE(rig.event->IsDisarmed());
  EXPECT_TRUE(other->IsDisarmed());
  EXPECT_EQ(rig.watcher.messages, std::vector<int>{GRPMESSAGE::REARMED_FLAGGED});
  EXPECT_EQ(rig.stack->GetDamping(), 0.0f);
  EXPECT_FALSE(rig.stack->IsFinished());
  EXPECT_EQ(rig.layer->GetState(), LAYER::PLAYING);
  EXPECT_EQ(rig.event->GetSubjectType(), 28);
  EXPECT_EQ(EVENT().IsDisarmed(), true);
}

TEST(AnimationEvent, ZeroSpanDoesNothingInside) {
  Rig rig(EVENT::SLOW_DOWN, LAYER::CLAMP, 30, 30);
  EXPECT_EQ(rig.event->GetSpanTicks(), 0);
  // Called directly to enter the event without running the clock.
  rig.event->OnPass(SECOND);
  ASSERT_TRUE(rig.event->IsInside());
  // A span of 0 ticks has no fraction of the way to work out, so neither the damping nor the
  // layer's time may change.
  rig.event->OnInside(SECOND + 5);
  EXPECT_EQ(rig.stack->GetDamping(), 0.0f);
  EXPECT_EQ(rig.layer->GetTime(), 0);
}

TEST(AnimationEvent, AttachConvertsFramesThroughTheStack) {
  Rig rig(0, LAYER::CLAMP, 15.7f, 90);
  // The start frame 15.7 is cut to 15 for the ticks, while GetSpan keeps the fraction: 90 - 15.7 =
  // 74.3 frames.
  EXPECT_EQ(rig.event->GetStartTicks(), rig.stack->FrameToTime(15));
  EXPECT_EQ(rig.event->GetEndTicks(), 3 * SECOND);
  EXPECT_FLOAT_EQ(rig.event->GetSpan(), 90 - 15.7f);
  rig.event->SetEnd(60);  // span ticks stay as attached
  // The end ticks follow the new frame at once, 60 / 30 = 2 s, whereas the span ticks still
  // reflect the 90 given before attaching.
  EXPECT_EQ(rig.event->GetEndTicks(), 2 * SECOND);
  EXPECT_EQ(rig.event->GetSpanTicks(), 3 * SECOND - rig.stack->FrameToTime(15));
}

}  // namespace
