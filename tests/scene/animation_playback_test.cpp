// Animation playback: nodes sending curve values to targets, layer clocks at
// the ends of their range, stacks scaling the step, and the control driven
// by a hand-set timer.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "GRPANIMATION.h"
#include "GRPNODE.h"
#include "LogCapture.h"
#include "TIMER.h"

namespace {

using GRPANIMATION::CONTROL;
using GRPANIMATION::CURVE;
using GRPANIMATION::LAYER;
using GRPANIMATION::NODE;
using GRPANIMATION::STACK;
constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

struct Call {
  int channel;
  double value;
  double base;
};

// Records what the nodes send; refuses the channels listed.
class Target : public GRPANIMATABLE {
 public:
  // The call is recorded before the refusal is decided, so a refused send still counts once in
  // calls.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override {
    EXPECT_NE(source, nullptr);
    lastType = type;
    calls.push_back({channel, value, base});
    return refused.count(channel) == 0;
  }
  std::vector<Call> calls;
  std::set<int> refused;
  int32_t lastType = -1;
};

// Time that moves only when the test says so.
class FakeTimer : public QUORL::TIMER {
 public:
  explicit FakeTimer(uint64_t* clock) : now(clock) {}
  uint64_t GetMicroseconds() override { return *now; }
  // Points at a clock owned by the test, which can move time on after the timer has been handed to
  // the control. The clock must outlive the timer.
  uint64_t* now;
};

// A linear curve whose value equals the time between its two keys.
CURVE* Ramp(int64_t from, int64_t to) {
  auto* curve = new CURVE;
  curve->keyTimes = {from, to};
  curve->keyValues = {static_cast<double>(from), static_cast<double>(to)};
  // One attribute with a count of 2 covers both keys.
  curve->attributeFlags = {CURVE::LINEAR};
  curve->attributeRefCounts = {2};
  curve->attributeData = {0, 0, 0, 0};
  // Has to follow the filled arrays, since Init derives the segments from them.
  curve->Init();
  return curve;
}

// One stack of one layer of one node driving channel 0 of the target with a
// ramp over [0, rampEnd]; the stack's range is [start, stop] ticks.
struct Rig {
  Rig(int64_t start, int64_t stop, int64_t rampEnd = 1000) {
    stack->SetLocalStart(start);
    stack->SetLocalStop(stop);
    node->SetTarget(&target);
    // The node joins the layer before it gets its curve, because a layer does not pick up curves a
    // node already had.
    layer->AddNode(node);
    node->AddCurve(0, Ramp(0, rampEnd));
    stack->AddLayer(layer);
  }
  // Deletes the stack unless a control has taken it; deleting null does nothing. A test that calls
  // AddStack on a control must set owned to null, or the stack is deleted twice.
  ~Rig() { delete owned; }
  Target target;
  STACK* stack = new STACK;
  STACK* owned = stack;  // null once a control took it
  LAYER* layer = new LAYER;
  NODE* node = new NODE;
};

// ---------------------------------------------------------------- nodes

TEST(AnimationNode, SendsDefaultsThenCurvesWithOffsetAndBase) {
  Rig rig(0, 1000);
  NODE& node = *rig.node;
  node.SetPropertyType(7);
  node.GetDefaultValues().Add(0, 2.0f);
  node.GetDefaultValues().Add(5, 9.0f);
  // Offset returns a reference. Its 0.5 is added to the curve's value, so time 40 sends 40.5.
  node.Offset(0) = 0.5f;
  rig.layer->Play();
  rig.layer->Update(40);
  ASSERT_EQ(rig.target.calls.size(), 3u);
  EXPECT_EQ(rig.target.calls[0].channel, 0);
  EXPECT_DOUBLE_EQ(rig.target.calls[0].value, 2.0);
  // Defaults go out with a base of 0. The curve's call carries the default of its channel as the
  // base, which is 2 here.
  EXPECT_DOUBLE_EQ(rig.target.calls[0].base, 0.0);
  EXPECT_EQ(rig.target.calls[1].channel, 5);
  EXPECT_DOUBLE_EQ(rig.target.calls[2].value, 40.5);
  EXPECT_DOUBLE_EQ(rig.target.calls[2].base, 2.0);
  EXPECT_EQ(rig.target.lastType, 7);
  EXPECT_EQ(node.GetSubjectType(), 4);
  EXPECT_EQ(node.GetTargetName(), "NoTargetName");
}

TEST(AnimationNode, RefusedChannelStopsWhileOthersGoOn) {
  Rig rig(0, 1000);
  rig.node->AddCurve(1, Ramp(0, 1000));
  rig.target.refused = {0};
  rig.layer->Play();
  for (int frame = 0; frame < 3; ++frame) rig.layer->Update(10);
  int channel0 = 0, channel1 = 0;
  // The conditional picks one of two variables and the increment applies to the one picked.
  for (const Call& call : rig.target.calls) (call.channel == 0 ? channel0 : channel1)++;
  // The single call is the refused one itself; after it the node stops sending on that channel.
  EXPECT_EQ(channel0, 1);
  EXPECT_EQ(channel1, 3);
}

TEST(AnimationNode, WithoutTargetOrCurvesOnlyWhatExists) {
  Rig rig(0, 1000);
  rig.node->SetTarget(nullptr);
  rig.layer->Play();
  rig.layer->Update(10);
  EXPECT_TRUE(rig.target.calls.empty());

  // Defaults only: every update sets them again.
  auto* still = new NODE;
  still->SetTarget(&rig.target);
  still->GetDefaultValues().Add(3, 1.5f);
  rig.layer->AddNode(still);
  rig.layer->Update(10);
  rig.layer->Update(10);
  // Both calls come from the new node, since the first one still has no target.
  ASSERT_EQ(rig.target.calls.size(), 2u);
  EXPECT_EQ(rig.target.calls[1].channel, 3);
  EXPECT_DOUBLE_EQ(rig.target.calls[1].value, 1.5);
}

TEST(AnimationNode, CurveAddedBeforeTheLayerNeverReachesIt) {
  NODE loose;
  // This curve lives on the test's stack, which works only because a node outside a layer does not
  // delete its curves.
  CURVE early;
  loose.AddCurve(0, &early);
  LAYER layer;
  auto* node = new NODE;
  CURVE* late = Ramp(0, 500);
  layer.AddNode(node);
  node->AddCurve(0, late);
  EXPECT_EQ(layer.GetCurves(), std::vector<CURVE*>{late});
  // The layer's end follows the last key of the curve it took.
  EXPECT_EQ(layer.GetEnd(), 500);
  EXPECT_EQ(loose.GetCurves().GetSize(), 1u);
}

TEST(AnimationNode, ListenersHearMatchingCurvesBeforeTheTarget) {
  CONTROL control;
  Rig rig(0, 1000);
  // RemoveTarget is called on the control further down, and it reaches the node through this
  // stack.
  control.AddStack(rig.stack, 0);
  rig.owned = nullptr;
  rig.node->GetCurves().FastGetElement(0)->SetName("d|X");
  CURVE* other = Ramp(0, 1000);
  other->SetName("d|Y");
  rig.node->AddCurve(1, other);

  // Listeners see every curve of the node, once per curve that matched.
  Target listener;
  // A null listener is refused although the text matches both curves, and a text that matches no
  // curve registers nothing. "X" matches one curve, so the listener is registered once.
  EXPECT_FALSE(rig.node->AddListener("d|", nullptr));
  EXPECT_FALSE(rig.node->AddListener("Lcl", &listener));
  EXPECT_TRUE(rig.node->AddListener("X", &listener));
  // The target refuses channel 1, but the listener still hears both curves in the same update. The
  // refused call is counted among the target's two.
  rig.target.refused = {1};
  rig.layer->Play();
  rig.layer->Update(25);
  ASSERT_EQ(listener.calls.size(), 2u);
  EXPECT_DOUBLE_EQ(listener.calls[0].value, 25.0);
  EXPECT_EQ(rig.target.calls.size(), 2u);

  // Removing the registration leaves the node without a target.
  control.RemoveTarget(&listener);
  EXPECT_EQ(rig.node->GetTarget(), nullptr);
  rig.layer->Update(25);
  EXPECT_EQ(listener.calls.size(), 2u);
}

// ---------------------------------------------------------------- layers

TEST(AnimationLayer, ClampHoldsAtTheStopReportingFinished) {
  Rig rig(0, 100, 100);
  rig.layer->Play();
  rig.layer->Update(60);
  EXPECT_FALSE(rig.layer->IsFinished());
  for (int frame = 0; frame < 3; ++frame) {
    // 60 + 60 would be 120, so the clock is held at the stop, and each further update reports
    // finished again and resends the last pose.
    rig.layer->Update(60);
    EXPECT_EQ(rig.layer->GetTime(), 100);
    EXPECT_TRUE(rig.layer->IsFinished());
    EXPECT_DOUBLE_EQ(rig.target.calls.back().value, 100.0);
  }
}

TEST(AnimationLayer, LoopWrapsAfterResendingDefaults) {
  Rig rig(0, 100);
  rig.node->GetDefaultValues().Add(4, 8.0f);
  rig.layer->SetLoopMode(LAYER::LOOP);
  rig.layer->Play();
  // The overshoot is kept: 130 - 100 = 30.
  rig.layer->Update(130);
  EXPECT_EQ(rig.layer->GetTime(), 30);
  EXPECT_TRUE(rig.layer->IsFinished());
  // Default, curve at 130, then the rewind's default.
  ASSERT_EQ(rig.target.calls.size(), 3u);
  // The ramp runs on to 1000, which makes it visible that the curve was sampled before the wrap
  // and not at 30.
  EXPECT_DOUBLE_EQ(rig.target.calls[1].value, 130.0);
  EXPECT_EQ(rig.target.calls[2].channel, 4);
}

TEST(AnimationLayer, ReverseRunsBackAndTurnsForwardAtTheStart) {
  Rig rig(0, 100, 100);
  rig.layer->SetLoopMode(LAYER::REVERSE);
  rig.layer->Play();
  rig.layer->Update(130);
  // Passing the stop turns the direction and adds the range to the overrun clock: 130 + 100 = 230.
  // From there the steps subtract: 130, then 30, then -70, which is held at 0 and turns the clock
  // forward again.
  EXPECT_EQ(rig.layer->GetTime(), 230);
  EXPECT_EQ(rig.layer->GetDirection(), 1);
  struct {
    int64_t delta, time, direction;
  } steps[] = {{100, 130, 1}, {100, 30, 1}, {100, 0, 0}, {50, 50, 0}};
  for (const auto& step : steps) {
    rig.layer->Update(step.delta);
    EXPECT_EQ(rig.layer->GetTime(), step.time) << step.delta;
    EXPECT_EQ(rig.layer->GetDirection(), step.direction) << step.time;
  }
  // The curve showed its last value while the clock stood above the stop.
  EXPECT_DOUBLE_EQ(rig.target.calls[1].value, 100.0);
}

TEST(AnimationLayer, BackwardLoopWrapsFromTheEnd) {
  Rig rig(20, 100);
  // The ramp moved the layer's end to 1000; this brings it back to the stack's stop.
  rig.layer->SetEnd(100);
  rig.layer->SetLoopMode(LAYER::LOOP);
  rig.layer->ReverseDirection();
  rig.layer->Play();
  rig.layer->SetFrame(1);  // the only frame of so short a range: the stop
  EXPECT_EQ(rig.layer->GetTime(), 100);
  rig.layer->Update(70);
  EXPECT_EQ(rig.layer->GetTime(), 30);
  rig.target.calls.clear();
  // 30 - 20 = 10 falls 10 below the start at 20, so the clock continues at 100 - 10 = 90.
  rig.layer->Update(20);  // 10, ten ticks under the start
  EXPECT_EQ(rig.layer->GetTime(), 90);
  EXPECT_EQ(rig.layer->GetDirection(), 1);
  // The pose at 10, then the end pose the wrap applied.
  ASSERT_EQ(rig.target.calls.size(), 2u);
  // The wrap shows the pose of the end itself, although the clock already stands at 90.
  EXPECT_DOUBLE_EQ(rig.target.calls[1].value, 100.0);
}

TEST(AnimationLayer, DegenerateRangesHoldInsteadOfSpinning) {
  // No stack: the range is 0..0.
  LAYER alone;
  alone.Play();
  alone.Update(50);
  EXPECT_EQ(alone.GetTime(), 0);
  EXPECT_TRUE(alone.IsFinished());

  // Looping over stop == start, either way round, holds at the start.
  for (int direction = 0; direction < 2; ++direction) {
    // The range has a length of 0, so taking it off repeatedly would never bring the clock back
    // inside. The layer has to hold at 50 instead.
    Rig rig(50, 50);
    rig.layer->SetLoopMode(LAYER::LOOP);
    if (direction) rig.layer->ReverseDirection();
    rig.layer->Play();
    rig.layer->Update(70);
    rig.layer->Update(10);
    EXPECT_EQ(rig.layer->GetTime(), 50) << direction;
  }
}

// ---------------------------------------------------------------- stacks and control

struct Player {
  // The control takes over the timer and the stack, so owned is cleared right after AddStack.
  Player() {
    control.SetTimer(new FakeTimer(&now));
    control.AddStack(rig.stack, 0);
    rig.owned = nullptr;
  }
  // Advances the fake clock, runs one update and returns how many ticks the layer's clock moved.
  // The result can be negative when the layer wraps or runs backwards.
  int64_t Frame(uint64_t microseconds) {
    now += microseconds;
    const int64_t before = rig.layer->GetTime();
    control.Update();
    return rig.layer->GetTime() - before;
  }
  // The order of these members matters. They are destroyed in reverse, so the control goes first,
  // taking timer and stack with it, while the clock and the target they point to still exist.
  uint64_t now = 1000;
  Rig rig{0, 100 * SECOND};
  CONTROL control;
};

TEST(AnimationControl, NeverPlayedAppliesThePoseWithStepZero) {
  Player player;
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(player.Frame(1000000), 0);
  // Without Play the clock stands still, yet each update sends the pose again: one call per frame.
  EXPECT_EQ(player.rig.target.calls.size(), 3u);
}

TEST(AnimationControl, OneSecondIsTheSinglePrecisionTickCount) {
  Player player;
  player.control.Play();
  // Single-precision values of this size lie 4096 ticks apart, and the expected count is a
  // multiple of that, 11275917 * 4096. SECOND is therefore not used here.
  EXPECT_EQ(player.Frame(1000000), 46186156032LL);
  EXPECT_EQ(player.control.GetLastStep(), 1000000u);
}

TEST(AnimationControl, SpeedDampingAndAcceleration) {
  constexpr int64_t MS = 46186156;  // ticks of 1000 µs
  // The step is scaled by speed * (1 - damping): 0.5 * (1 - 0.5) = 0.25. Acceleration is added to
  // the speed before each step, giving 1.1, 1.2, 1.3. A negative product counts as 0, so damping
  // 1.5 stops the clock.
  struct {
    float speed, damping, acceleration;
    std::vector<double> factors;
  } cases[] = {
      {1.0f, 0.0f, 0.1f, {1.1, 1.2, 1.3}}, {1.0f, 1.0f, 0.0f, {0, 0}},
      {1.0f, 1.5f, 0.0f, {0, 0}},   // would run backwards
      {-2.0f, 0.0f, 0.0f, {0, 0}},  // likewise
      {0.5f, 0.5f, 0.0f, {0.25}},
  };
  for (const auto& c : cases) {
    Player player;
    player.rig.stack->SetSpeed(c.speed);
    player.rig.stack->SetDamping(c.damping);
    player.rig.stack->SetAcceleration(c.acceleration);
    player.control.Play();
    // The 16 ticks allow for single-precision rounding; neighbouring values near MS are 4 apart.
    for (double factor : c.factors) EXPECT_NEAR(player.Frame(1000), MS * factor, 16) << c.speed << " " << c.damping;
  }
}

TEST(AnimationControl, WildFactorsPinTheClockInsteadOfOverflowing) {
  // Comparisons with NaN are false, so a limit written as a plain less-than or greater-than test
  // can let it through, and converting it to an integer is undefined.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    float controlSpeed, stackSpeed, damping, weight;
    int32_t loopMode;
  } cases[] = {
      {1e30f, 1e30f, 0.0f, 1.0f, LAYER::CLAMP}, {1.0f, 1e30f, 0.0f, 1e30f, LAYER::REVERSE},
      {1.0f, 1.0f, 0.0f, -1e30f, LAYER::LOOP},  {nan, 1.0f, 0.0f, 1.0f, LAYER::LOOP},
      {1.0f, nan, nan, 1.0f, LAYER::REVERSE},   {-1e30f, 1.0f, -1e30f, 1.0f, LAYER::CLAMP},
  };
  for (const auto& c : cases) {
    Player player;
    player.control.SetSpeed(c.controlSpeed);
    player.rig.stack->SetSpeed(c.stackSpeed);
    player.rig.stack->SetDamping(c.damping);
    player.rig.stack->SetLoopMode(c.loopMode);
    player.rig.layer->SetWeight(c.weight);
    player.control.Play();
    // The largest 32-bit count is about 4295 s, far beyond the 100 s range even at a factor of 1.
    for (int frame = 0; frame < 4; ++frame) player.Frame(UINT32_MAX);
    const int64_t time = player.rig.layer->GetTime();
    // The upper bound is twice the stop because a reversing layer's clock may stand above the stop
    // while it runs back.
    EXPECT_TRUE(time >= 0 && time <= 100 * SECOND * 2) << time;
  }
  // A step too large for the clock runs it to the stop, not back to 0.
  Player fast;
  fast.control.SetSpeed(1e30f);
  fast.control.Play();
  fast.Frame(1000);
  EXPECT_EQ(fast.rig.layer->GetTime(), 100 * SECOND);
}

TEST(AnimationControl, FrameRatesAndConversions) {
  CONTROL control;
  const std::pair<int, double> rates[] = {{1, 120},
                                          {2, 100},
                                          {3, 60},
                                          {4, 50},
                                          {5, 48},
                                          {6, 30},
                                          {10, 25},
                                          {11, 24},
                                          {12, 30},
                                          {0, 30},
                                          {13, 23.97599983215332}};
  // Modes 0 and 12 share 30 with mode 6. The last rate is 23.976 in single precision widened to
  // double, which is why an exact comparison holds.
  for (auto [mode, rate] : rates) {
    control.SetTimeMode(mode);
    EXPECT_EQ(control.GetFrameRate(), rate) << mode;
  }

  STACK stack;
  control.SetTimeMode(6);
  stack.SetControl(&control);
  // With a stop of 0 there is no range to convert against, and the answer is frame 0.
  EXPECT_EQ(stack.TimeToFrame(5 * SECOND), 0);  // stop 0
  stack.SetLocalStop(10 * SECOND);
  EXPECT_EQ(stack.TimeToFrame(10 * SECOND), 300);
  EXPECT_EQ(stack.TimeToFrame(5 * SECOND), 150);
  EXPECT_EQ(stack.FrameToTime(150), 5 * SECOND);
  control.SetTimeMode(13);
  stack.SetLocalStop(SECOND);
  // Frames are cut and not rounded: 23.976 becomes 23.
  EXPECT_EQ(stack.TimeToFrame(SECOND), 23);
  EXPECT_EQ(stack.TimeToFrame(SECOND / 2), 11);

  // Both ends converted with the stop as it was before.
  control.SetTimeMode(6);
  stack.SetLocalStop(10 * SECOND);
  stack.SetRange(30, 60);
  EXPECT_EQ(stack.GetLocalStart(), SECOND);
  EXPECT_EQ(stack.GetLocalStop(), 2 * SECOND);
}

TEST(AnimationControl, DurationCountsAt25Or30) {
  Player player;
  player.rig.stack->SetLocalStop(2 * SECOND);
  EXPECT_EQ(player.control.GetDuration(), 60u);
  player.control.SetTimeMode(10);
  EXPECT_EQ(player.control.GetDuration(), 50u);
  // Mode 1 plays at 120 frames a second, but the duration is still counted at 30: 2 s give 60.
  player.control.SetTimeMode(1);
  EXPECT_EQ(player.control.GetDuration(), 60u);
  CONTROL empty;
  EXPECT_EQ(empty.GetDuration(), 0u);
}

TEST(AnimationControl, AddStackReplacesAndKeepsTheOldOneUntilDeleted) {
  CONTROL control;
  auto* first = new STACK;
  auto* second = new STACK;
  EXPECT_FALSE(control.AddStack(nullptr, 1));
  EXPECT_TRUE(control.AddStack(first, 1));
  EXPECT_TRUE(control.AddStack(second, 1));
  // The same stack is now registered under two identifiers, so the control must recognise it when
  // deleting. GetStack looks up by identifier, GetStackAt by position, and positions 0 and 1 are
  // in use.
  EXPECT_TRUE(control.AddStack(second, 2));
  EXPECT_EQ(control.GetStack(1), second);
  EXPECT_EQ(control.GetStackAt(0), second);
  EXPECT_EQ(control.GetStackAt(2), nullptr);
  EXPECT_EQ(control.GetStackAt(-1), nullptr);
  EXPECT_EQ(second->GetControl(), &control);
  // The sanitizer checks that both are deleted once.
}

TEST(AnimationControl, AppliedFrameStaysStill) {
  Player player;
  player.control.Play();
  player.Frame(1000);
  player.control.ApplyCurrentFrame();
  EXPECT_EQ(player.control.GetState(), CONTROL::FRAME_SET);
  // Counted after ApplyCurrentFrame, so anything that call sent is left out. In this state an
  // update sends nothing, unlike a control that was never played, which repeats the pose.
  const size_t calls = player.rig.target.calls.size();
  EXPECT_EQ(player.Frame(1000000), 0);
  EXPECT_EQ(player.rig.target.calls.size(), calls);
  // Play leaves the applied-frame state and the clock moves again.
  player.control.Play();
  EXPECT_GT(player.Frame(1000), 0);
}

TEST(AnimationControl, SetFramePlacesEveryLayer) {
  Player player;
  player.control.SetFrame(1500);  // frame 1500 of 3000
  EXPECT_EQ(player.rig.layer->GetTime(), 50 * SECOND);
  EXPECT_EQ(player.rig.stack->GetFrame(), 1500);
  player.control.SetFrame(999999);  // limited to the stop
  EXPECT_EQ(player.rig.layer->GetTime(), 100 * SECOND);
}

TEST(AnimationControl, StackCommandsByIdentifierAndName) {
  Player player;
  STACK& stack = *player.rig.stack;
  stack.SetName("walk");
  auto* second = new STACK;
  second->SetName("walk");
  second->SetLocalStop(SECOND);
  player.control.AddStack(second, 1);
  // Both stacks carry the name: the lookup returns the first, while switching by name reaches
  // both.
  EXPECT_EQ(player.control.FindStackByName("walk"), &stack);
  EXPECT_EQ(player.control.FindStackByName("run"), nullptr);
  player.control.SetStackActiveByName("walk", false);
  EXPECT_FALSE(player.control.IsStackActive(0));
  EXPECT_FALSE(player.control.IsStackActive(1));
  // Switching a stack reaches its layers as well, and switching it back on restores them.
  EXPECT_FALSE(player.rig.layer->IsActive());
  EXPECT_EQ(player.control.SetStackActive(7, true), nullptr);
  EXPECT_EQ(player.control.SetStackActive(0, true), &stack);
  EXPECT_TRUE(player.rig.layer->IsActive());

  // Frame ranges of the current layer, the frame count of the first one.
  player.rig.layer->SetStart(10 * SECOND);
  player.rig.layer->SetEnd(20 * SECOND);
  player.control.ComputeFrameRanges();
  EXPECT_EQ(stack.GetRangeStart(), 300);
  EXPECT_EQ(stack.GetRangeEnd(), 600);
  // Both ends count: 600 - 300 + 1 = 601.
  EXPECT_EQ(stack.GetFrameCount(), 601);
  EXPECT_EQ(second->GetFrameCount(), 0);

  // A quarter of the stop, in single precision and not cut to 32 bits.
  EXPECT_NEAR(player.control.SetTimeFraction(0.25f), 25 * SECOND, 1 << 17);  // a float step
  // A negative fraction is held at 0, and a control without a stack answers 0.
  EXPECT_EQ(player.control.SetTimeFraction(-1.0f), 0);
  EXPECT_EQ(CONTROL().SetTimeFraction(0.5f), 0);
  player.control.Play();
  player.Frame(1000);
  // Stop also rewinds: the time returns to 0 and the layer to its initial state.
  player.control.Stop();
  EXPECT_EQ(player.control.GetTime(), 0);
  EXPECT_EQ(player.rig.layer->GetState(), LAYER::INITIAL);
  EXPECT_TRUE(player.control.IsIdle());
}

TEST(AnimationControl, UpdateOrderFollowsReverseUpdate) {
  // Two stacks whose nodes drive the same target; only the second sends
  // channel 9.
  for (int reverse = 0; reverse < 2; ++reverse) {
    Player player;
    Rig other(0, 100 * SECOND);
    // Replaces the target the rig set up for itself. That one is destroyed before the control
    // deletes this stack, while the player's target lives longer.
    other.node->SetTarget(&player.rig.target);
    other.node->GetDefaultValues().Add(9, 1.0f);
    player.control.AddStack(other.stack, 1);
    other.owned = nullptr;
    player.control.SetReverseUpdate(reverse);
    player.control.Update();
    ASSERT_FALSE(player.rig.target.calls.empty());
    // The first stack has no defaults and opens with channel 0, so a channel 9 at the front means
    // the second stack was updated first.
    EXPECT_EQ(player.rig.target.calls.front().channel == 9, reverse == 1) << reverse;
  }
}

TEST(AnimationControl, ShowAllDataWritesAtEachNode) {
  Player player;
  player.rig.stack->SetName("walk");
  player.rig.node->SetTargetName("arm");
  player.rig.stack->AddLayer(new LAYER);  // no node: its line is lost
  LogCapture log;
  player.control.ShowAllData();
  const auto texts = log.TextsFrom("GRPANIMATION::CONTROL::ShowAllData");
  // The headings are gathered and written out when a node is reached, so the one node gives one
  // message holding the stack, layer and node lines.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "\n\nShowing Animation Output:\n\tStack[0]:walk\n\t\tLayer[0]\n\t\t\tNode[0] arm");
  player.control.ShowAllNodesAndCurvesAffectingTargetByName("arm");
  EXPECT_EQ(log.TextsFrom("GRPANIMATION::CONTROL::ShowAllNodesAndCurvesAffectingTargetByName").size(), 4u);
}

}  // namespace
