// Interpolators, scores and timers on an injected clock: the linear and
// proportional curves, the bounds of values and targets, the reach and
// complete messages, the texts of scores and timers, timer expiry, and the
// shared moving sound over a sound factory that records what reaches it.
#include <memory>
#include <string>
#include <vector>

#include "AICOUNTER.h"
#include "FACTORY.h"
#include "GRPCONFIG.h"
#include "GRPTEXTCONTAINER.h"
#include "MachineFixture.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "TIMER.h"

namespace machine {
namespace {

// A clock that moves only when the test moves it.
class FakeClock : public QUORL::TIMER {
 public:
  // The clock reads through a pointer into the fixture's `now`, so one change of `now` moves the
  // clocks of all counters of a test together. The integer has to outlive the clock.
  explicit FakeClock(uint64_t* microseconds) : now(microseconds) {}
  uint64_t GetMicroseconds() override { return *now; }
  uint64_t* now;
};

// A text box that keeps its text and builds no geometry.
class TextBox : public GRPTEXTCONTAINER {
 public:
  bool UpdateContent(bool) override { return true; }
  void ClearElements() override {}
  bool SetAnimatedProperty(GRPSUBJECT*, int32_t, int32_t, double, double) override { return true; }
};

// A voice that writes down the volume and position it was given.
class RecordingSource : public SNDSOURCE {
 public:
  void SetVolume(float value) override { volume = value; }
  void SetSampleOffset(int value) override { offset = value; }
  // Both fields start at -1, which the tests never set, so a recorded 0 (the start of the samples)
  // can be told from a voice that was not touched.
  float volume = -1.0f;
  int offset = -1;
};

// Plays every element on one recording voice and writes down every call.
class RecordingSound : public SNDFACTORY {
 public:
  // Takes the instance off the voice in the destructor body, while `source` still exists; members
  // are destroyed only after the body has run.
  ~RecordingSound() override { source.SetInstance(nullptr); }
  // The call is written down before the refusal is looked at, so a refused attempt also counts in
  // `calls`. The retry test depends on this: one refused and one granted play give two entries.
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override {
    calls.push_back("play " + element->GetName());
    if (refuse) return nullptr;
    SNDINSTANCE* instance = SNDINSTANCE::Create(this, &source, element);
    source.SetInstance(instance);
    return instance;
  }
  void StopSound(SNDELEMENT* element) override { calls.push_back("stop " + element->GetName()); }

  std::vector<std::string> calls;
  RecordingSource source;
  bool refuse = false;
};

// Fixture for counters that run inside the object's logic. Counters made through Make or Curve
// share `now`, and a test moves time with Advance and lets the logic run with Frame, or calls
// Update itself.
class Counters : public Machine {
 protected:
  // The shared sound is static, one slot for all interpolators, so a sound left in it by one test
  // would keep the interpolators of the next from starting theirs.
  void TearDown() override { AI::INTERPOLATOR::ClearSharedSound(); }

  // A counter of the object's logic on the test's clock.
  template <typename COUNTER, typename... ARGS>
  COUNTER* Make(ARGS... args) {
    auto* counter = new COUNTER(args...);
    // The injected clock goes in before the logic gets the counter, so no frame measures real
    // time. The name set below turns up in the log texts, as in "Interpolator counter reached".
    counter->SetClock(new FakeClock(&now));
    counter->SetObject(&object);
    counter->SetName("counter");
    logic->AddController(counter);
    return counter;
  }
  // A mode-3 interpolator on the curve from `from` toward `to`.
  AI::INTERPOLATOR* Curve(int32_t curve, float from, float to, float maximum = 1000.0f) {
    // The 1 enables the counter; one built with 0 ignores its steps on a curve.
    AI::INTERPOLATOR* counter = Make<AI::INTERPOLATOR>(uint8_t{1});
    counter->SetMode(AI::INTERPOLATOR::CURVE);
    counter->SetCurve(curve);
    // The bounds are applied when a value or target is set, if the limit flags ask for it, so the
    // maximum has to be in place before SetValue and SetTarget.
    counter->SetMaximum(maximum);
    counter->SetValue(from);
    counter->SetTarget(to);
    return counter;
  }
  void Advance(uint64_t milliseconds) { now += milliseconds * 1000; }
  // The clock moves, then the logic runs one frame.
  void FrameAfter(uint64_t milliseconds) {
    Advance(milliseconds);
    Frame();
  }

  uint64_t now = 1000000;
};

// ---------------------------------------------------------------- interpolator

TEST_F(Counters, DefaultsOfEachCounter) {
  AI::INTERPOLATOR interpolator(0);
  EXPECT_EQ(interpolator.GetSubjectType(), GRPKIND::AI_INTERPOLATOR);
  // A plain interpolator starts in JUMP, which takes the target at once. That is why Curve has to
  // set the mode before any gradual movement can be seen.
  EXPECT_EQ(interpolator.GetMode(), AI::INTERPOLATOR::JUMP);
  EXPECT_EQ(interpolator.GetCurve(), AI::INTERPOLATOR::LINEAR);
  // This default speed is behind most of the numbers below: a linear counter moves 6.75 units in
  // 100 ms, a proportional one 0.0675 of the distance left.
  EXPECT_FLOAT_EQ(interpolator.GetSpeed(), 6.75f);
  EXPECT_FLOAT_EQ(interpolator.GetFactor(), 1.0f);
  EXPECT_FLOAT_EQ(interpolator.GetVolume(), 1.0f);
  EXPECT_EQ(interpolator.GetStackId(), -1);
  EXPECT_TRUE(interpolator.IsChanged());
  EXPECT_NE(interpolator.GetTimer(), nullptr);

  AI::SCORE score;
  EXPECT_EQ(score.GetSubjectType(), GRPKIND::AI_SCORE);
  EXPECT_EQ(score.GetMode(), AI::INTERPOLATOR::CURVE);
  EXPECT_EQ(score.GetCurve(), AI::INTERPOLATOR::PROPORTIONAL);
  EXPECT_EQ(score.GetDirection(), 3);
  EXPECT_EQ(score.GetLimitFlags(), 6);
  EXPECT_FLOAT_EQ(score.GetMaximum(), 1000000.0f);
  // With the factor of 1000 a score shows thousandths: the whole box gets value / 1000 and the
  // fraction box the three digits below it.
  EXPECT_FLOAT_EQ(score.GetFactor(), 1000.0f);
  EXPECT_EQ(score.IsEnabled(), 1);

  AI::TIMER timer;
  // A timer reports the same kind as a score, so code that goes by the subject type alone cannot
  // tell the two apart.
  EXPECT_EQ(timer.GetSubjectType(), GRPKIND::AI_SCORE);
  EXPECT_FLOAT_EQ(timer.GetFactor(), 1.0f);
}

TEST_F(Counters, LinearUpwardKeepsTheFractionAndDownwardMovesWholeUnits) {
  AI::INTERPOLATOR* up = Curve(AI::INTERPOLATOR::LINEAR, 0, 100);
  AI::INTERPOLATOR* down = Curve(AI::INTERPOLATOR::LINEAR, 50, 10);
  Frame();  // the clocks start counting from here
  // 200 ms at 6.75 units per 100 ms make a step of 13.5 for both counters. The upward one takes
  // all of it, the downward one only the 13 whole units.
  FrameAfter(200);
  EXPECT_FLOAT_EQ(up->GetValue(), 13.5f);
  EXPECT_FLOAT_EQ(down->GetValue(), 37.0f);  // 50 - trunc(13.5)
  // 10 ms: 0.675 downward is below a whole unit.
  FrameAfter(10);
  // The half unit cut off in the step before is not carried either: 0.5 + 0.675 = 1.175 would have
  // been enough to reach 36.
  EXPECT_FLOAT_EQ(down->GetValue(), 37.0f);
  EXPECT_FLOAT_EQ(up->GetValue(), 13.5f + 0.675f);
}

TEST_F(Counters, ProportionalCarriesItsRemainderIntoTheNextStep) {
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::PROPORTIONAL, 0, 1000);
  Frame();
  // 0.0675 × 1000 = 67.5. The value takes the whole 67 and the remainder keeps 0.5, so that
  // cutting to whole units does not slow the counter down.
  FrameAfter(100);
  EXPECT_FLOAT_EQ(counter->GetValue(), 67.0f);
  EXPECT_FLOAT_EQ(counter->GetRemainder(), 0.5f);
  // 0.0675 × 933 + 0.5 = 63.4775: 63 more, 0.4775 carried.
  FrameAfter(100);
  EXPECT_FLOAT_EQ(counter->GetValue(), 130.0f);
  EXPECT_NEAR(counter->GetRemainder(), 0.4775f, 1e-3);
  // Downward: the distance left is value − target.
  counter->SetTarget(0);
  // The remainder of the upward run is cleared first. With it the step would be 8.775 + 0.4775 =
  // 9.2525, cut to 9 rather than 8.
  counter->SetRemainder(0);
  FrameAfter(100);
  EXPECT_FLOAT_EQ(counter->GetValue(), 122.0f);  // trunc(0.0675 × 130) = 8
}

TEST_F(Counters, ReachAndCompleteAreAnnouncedOncePerArrival) {
  // Target and maximum are both 20, so a single arrival is a reach, announced with FINISHED, and
  // also a completion, announced with EXPIRED.
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 0, 20, 20);
  counter->SetVerbose(true);
  Frame();
  FrameAfter(200);  // 13.5
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED, counter), 0);
  FrameAfter(200);  // 27 passes 20
  // Two more frames after the arrival show that a counter resting on its target does not announce
  // it again.
  FrameAfter(200);
  FrameAfter(200);
  EXPECT_FLOAT_EQ(counter->GetValue(), 20.0f);
  std::vector<int> heard = recorder.From(counter);
  // How often the value changed does not matter here. With those messages gone, the order of the
  // other two can be compared exactly: the reach comes before the completion.
  std::erase(heard, GRPMESSAGE::VALUE_CHANGED);
  EXPECT_EQ(heard, (std::vector<int>{GRPMESSAGE::FINISHED, GRPMESSAGE::EXPIRED}));
  EXPECT_EQ(log.TextsFrom("AI::INTERPOLATOR::OnReach"), std::vector<std::string>{"Interpolator counter reached"});
  EXPECT_EQ(log.TextsFrom("AI::INTERPOLATOR::OnComplete"), std::vector<std::string>{"Interpolator counter Complete"});

  // Below the maximum, and downward, a reach does not complete.
  counter->SetTarget(5);
  FrameAfter(200);
  // 20 - trunc(13.5) = 7. The next step would give 7 - 13 = -6, which passes 5, so the value is
  // set to the target and the second reach is announced.
  EXPECT_FLOAT_EQ(counter->GetValue(), 7.0f);
  FrameAfter(200);
  EXPECT_FLOAT_EQ(counter->GetValue(), 5.0f);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED, counter), 2);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EXPIRED, counter), 1);
}

TEST_F(Counters, ProportionalLandingExactlyOnTheTargetIsNotAReach) {
  // 1 × 1 × (1 − 0) = 1: the value lands on 1 without passing it.
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::PROPORTIONAL, 0, 1);
  counter->SetSpeed(100);
  Frame();
  FrameAfter(100);
  // The distance is now 0, so this step is 0 too, and the late frame does not turn the exact
  // landing into a reach.
  FrameAfter(100);
  EXPECT_FLOAT_EQ(counter->GetValue(), 1.0f);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED, counter), 0);
  // Passing it does.
  counter->SetTarget(3);
  // At speed 200 the step is 2 × (3 - 1) = 4, and 1 + 4 = 5 passes 3. The value is held at 3 and
  // the remainder is dropped, so nothing spills over into a later movement.
  counter->SetSpeed(200);
  FrameAfter(100);
  EXPECT_FLOAT_EQ(counter->GetValue(), 3.0f);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::FINISHED, counter), 1);
  EXPECT_FLOAT_EQ(counter->GetRemainder(), 0.0f);
}

TEST_F(Counters, UpdateAnswersByTheWholeValueAndTheChangedFlag) {
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 0, 100);
  EXPECT_TRUE(counter->Update());   // changed by the sets, cleared now
  EXPECT_FALSE(counter->Update());  // nothing elapsed, nothing moved
  Advance(200);
  EXPECT_TRUE(counter->Update());  // 13.5: a new whole value
  // The first Update answered true because of the flag alone and sent no message; only a differing
  // whole value sends VALUE_CHANGED, so the count is 1 here.
  EXPECT_EQ(recorder.Count(GRPMESSAGE::VALUE_CHANGED, counter), 1);
  // A value resting on a fraction differs from its whole part every time.
  counter->SetTarget(counter->GetValue());
  EXPECT_TRUE(counter->Update());
  EXPECT_EQ(recorder.Count(GRPMESSAGE::VALUE_CHANGED, counter), 2);
}

TEST_F(Counters, ModesJumpAndFollowDown) {
  struct Case {
    int32_t mode;
    float value, target, expected;
  };
  // JUMP takes the target in both directions. FOLLOW_DOWN takes it only when it is lower, so 8
  // leaves 5 alone, and it stops at 0, so -3 gives 0. A mode without a case, here 7, leaves the
  // value as it is.
  for (const Case& c : std::vector<Case>{{AI::INTERPOLATOR::JUMP, 5, 8, 8},
                                         {AI::INTERPOLATOR::FOLLOW_DOWN, 5, 8, 5},
                                         {AI::INTERPOLATOR::FOLLOW_DOWN, 5, 3, 3},
                                         {AI::INTERPOLATOR::FOLLOW_DOWN, 5, -3, 0},
                                         {7, 5, 8, 5}}) {
    AI::INTERPOLATOR counter(1);
    counter.SetMode(c.mode);
    counter.SetValue(c.value);
    counter.SetTarget(c.target);
    // Step answers false even in the rows where the value changes, such as 5 to 8, so its answer
    // must not be read as "the value moved".
    EXPECT_FALSE(counter.Step(100));
    EXPECT_FLOAT_EQ(counter.GetValue(), c.expected) << "mode " << c.mode << " target " << c.target;
  }
}

TEST_F(Counters, CurveDirectionBoundsAndTheEnabledByte) {
  AI::INTERPOLATOR counter(0);
  counter.SetMode(AI::INTERPOLATOR::CURVE);
  counter.SetValue(0);
  counter.SetTarget(100);
  counter.Step(200);
  EXPECT_FLOAT_EQ(counter.GetValue(), 0.0f);  // disabled
  counter.SetEnabled(1);
  counter.Step(200);
  EXPECT_FLOAT_EQ(counter.GetValue(), 13.5f);
  // Direction 2 never stays below the target: it jumps up to it.
  counter.SetDirection(AI::INTERPOLATOR::DOWNWARD);
  // No time has passed in this step, yet the value goes from 13.5 to 100: the jump comes from the
  // direction and does not depend on the elapsed time.
  counter.Step(0);
  EXPECT_FLOAT_EQ(counter.GetValue(), 100.0f);
}

TEST_F(Counters, ValueBoundsAreScaledAndTargetBoundsAreNot) {
  AI::INTERPOLATOR counter(1);
  counter.SetMaximum(100);
  counter.SetMinimum(10);
  counter.SetFactor(2);
  counter.SetLimitFlags(AI::INTERPOLATOR::LIMIT_MAXIMUM | AI::INTERPOLATOR::LIMIT_MINIMUM);
  counter.SetValue(500);
  // The factor applies to the bounds of the value: 100 × 2 = 200 at the top and 10 × 2 = 20 at the
  // bottom. The target below is held between the plain 10 and 100.
  EXPECT_FLOAT_EQ(counter.GetValue(), 200.0f);
  counter.SetValue(5);
  EXPECT_FLOAT_EQ(counter.GetValue(), 20.0f);

  counter.Update();  // jumps to the target, 0
  counter.Update();  // clears changed
  // The checks on the flag below mean something only if it starts out cleared, so the test ends
  // here otherwise.
  ASSERT_FALSE(counter.IsChanged());
  counter.SetTarget(500);
  EXPECT_FLOAT_EQ(counter.GetTarget(), 100.0f);
  EXPECT_FALSE(counter.IsChanged());  // a clamped target leaves it
  counter.SetTarget(5);
  EXPECT_FLOAT_EQ(counter.GetTarget(), 10.0f);
  EXPECT_FALSE(counter.IsChanged());
  counter.SetTarget(50);
  EXPECT_TRUE(counter.IsChanged());
}

TEST_F(Counters, ValueDrivesItsStackFrameAndAMissingStackIsSkipped) {
  AddStack(7);
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 0, 20);
  EXPECT_EQ(counter->SetStack(7), Stack(7));
  Frame();
  FrameAfter(200);
  // The stack gets the whole part of the value as its frame: 13.5 selects frame 13.
  EXPECT_EQ(Stack(7)->GetFrame(), 13);

  AI::INTERPOLATOR* orphan = Curve(AI::INTERPOLATOR::LINEAR, 0, 20);
  // A failed lookup answers null but keeps the id. The movement does not depend on the stack, so
  // the value advances all the same.
  EXPECT_EQ(orphan->SetStack(99), nullptr);
  EXPECT_EQ(orphan->GetStackId(), 99);
  FrameAfter(200);
  EXPECT_FLOAT_EQ(orphan->GetValue(), 13.5f);
}

// ---------------------------------------------------------------- score

TEST_F(Counters, ScoreWritesWholeAndFractionParts) {
  TextBox whole, fraction;
  AI::SCORE* score = Make<AI::SCORE>();
  score->SetTextBox(&whole);
  score->SetFractionTextBox(&fraction);
  // 12345 / 1000 gives 12 with 345 left over. The fraction is padded to three digits, so 7 becomes
  // "007"; without the zeros it would read as 0.7 instead of 0.007.
  score->SetValue(12345);
  score->Refresh();
  EXPECT_EQ(whole.GetText(), "12");
  EXPECT_EQ(fraction.GetText(), "345");
  score->SetValue(7);
  score->Refresh();
  EXPECT_EQ(whole.GetText(), "0");
  EXPECT_EQ(fraction.GetText(), "007");

  // A factor below 1 counts as 1 rather than dividing by zero.
  score->SetFactor(0.5f);
  score->SetValue(12345);
  score->Refresh();
  EXPECT_EQ(whole.GetText(), "12345");
  EXPECT_EQ(fraction.GetText(), "000");
}

TEST_F(Counters, UnboundedHugeValuesAreHeldWithinTheIntegerRange) {
  TextBox whole;
  AI::SCORE* score = Make<AI::SCORE>();
  score->SetTextBox(&whole);
  // The flags are cleared so that the score's own bounds do not catch the value first. 1e20 then
  // reaches the conversion to an integer, which is undefined in C++ for a float out of range, so
  // it has to be held at 2147483647 before that.
  score->SetLimitFlags(0);
  score->SetFactor(1);
  score->SetValue(1e20f);
  score->Refresh();
  EXPECT_EQ(whole.GetText(), "2147483647");
  uint32_t value = 0, target = 0;
  float speed = 0;
  score->SetValue(-5);
  score->SetTarget(7);
  score->GetValues(value, target, speed);
  // The values are handed out as unsigned, so a negative one wraps around: -5 comes back as
  // 4294967291, and the caller has to cast it back.
  EXPECT_EQ(value, static_cast<uint32_t>(-5));
  EXPECT_EQ(target, 7u);
  EXPECT_FLOAT_EQ(speed, 6.75f);
}

TEST_F(Counters, ScoreUpdateMovesThenWritesWithoutAFractionBox) {
  TextBox whole;
  AI::SCORE* score = Make<AI::SCORE>();
  // With the default factor of 1000 the 67 reached below would be written as "0". The text
  // matching the new value also shows that the move comes before the writing within one frame.
  score->SetFactor(1);
  score->SetTextBox(&whole);
  score->SetTarget(1000);
  Frame();
  FrameAfter(100);
  EXPECT_FLOAT_EQ(score->GetValue(), 67.0f);
  EXPECT_EQ(whole.GetText(), "67");
}

// ---------------------------------------------------------------- timer

TEST_F(Counters, TimerClockTexts) {
  struct Case {
    int32_t mode;
    float limit;
    uint64_t seconds;
    const char* text;
  };
  // FOLLOW_DOWN shows the time left, 90 - 31 = 59; CURVE shows the time passed. 45296 s are 12 ×
  // 3600 + 34 × 60 + 56. The hours appear only from 3600 s on, padded with a space and not a zero.
  // The limits lie above the elapsed seconds, so no timer expires here.
  for (const Case& c : std::vector<Case>{{AI::INTERPOLATOR::FOLLOW_DOWN, 90, 0, "01:30"},
                                         {AI::INTERPOLATOR::FOLLOW_DOWN, 90, 31, "00:59"},
                                         {AI::INTERPOLATOR::CURVE, 10000, 3600, " 1:00:00"},
                                         {AI::INTERPOLATOR::CURVE, 100000, 45296, "12:34:56"},
                                         {AI::INTERPOLATOR::CURVE, 10000, 3599, "59:59"}}) {
    TextBox box;
    AI::TIMER* timer = Make<AI::TIMER>();
    timer->SetTextBox(&box);
    timer->SetMode(c.mode);
    timer->SetLimit(c.limit);
    Advance(c.seconds * 1000);
    // Update is called directly rather than through a frame, so the timers of earlier rows, which
    // stay in the logic, do not run.
    EXPECT_TRUE(timer->Update());
    EXPECT_EQ(timer->GetText(), c.text) << c.seconds << " s";
    // The box ends with this pass of the loop while the logic keeps the timer, so the timer must
    // let go of the pointer.
    timer->SetTextBox(nullptr);
  }
}

TEST_F(Counters, TimerExpiresAfterItsLimitWritingItsTextFirst) {
  TextBox box;
  AI::TIMER* timer = Make<AI::TIMER>();
  timer->SetTextBox(&box);
  timer->SetLimit(90);
  // The text at the moment 74 is heard.
  std::string textWhenExpired;
  class Snooper : public GRPOBSERVER {
   public:
    Snooper(TextBox* box, std::string* seen) : box(box), seen(seen) {}
    // The text is copied inside the notification. Read after the frame, it could not show whether
    // the text was written before or after the message.
    bool Notify(int message, GRPSUBJECT*) override {
      if (message == GRPMESSAGE::EXPIRED) *seen = box->GetText();
      return true;
    }
    TextBox* box;
    std::string* seen;
  } snooper(&box, &textWhenExpired);
  snooper.Subscribe(timer);

  // 90.999 s count as 90, and the timer expires only when the whole seconds exceed the limit. The
  // next millisecond makes them 91, hence the text "01:31" at expiry.
  FrameAfter(90999);  // 90 whole seconds: not past the limit
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EXPIRED, timer), 0);
  EXPECT_EQ(box.GetText(), "01:30");
  FrameAfter(1);  // 91
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EXPIRED, timer), 1);
  EXPECT_EQ(textWhenExpired, "01:31");
  // Expiry sets the limit back to 0, which is the idle state, so the message is not sent again on
  // later updates.
  EXPECT_FLOAT_EQ(timer->GetLimit(), 0.0f);

  // Idle until a new limit: each update restarts the clock and answers false.
  Advance(5000);
  EXPECT_FALSE(timer->Update());
  timer->SetLimit(10);
  EXPECT_TRUE(timer->Update());
  // The idle update restarted the clock, so the 5 s before the new limit do not count; otherwise
  // the text would be "00:05".
  EXPECT_EQ(box.GetText(), "00:00");
}

TEST_F(Counters, CountdownExpiryShowsZeroNotANegativeClock) {
  TextBox box;
  AI::TIMER* timer = Make<AI::TIMER>();
  timer->SetTextBox(&box);
  timer->SetMode(AI::INTERPOLATOR::FOLLOW_DOWN);
  timer->SetLimit(2);
  // One long frame jumps from 0 to 3 s, past the limit of 2. The time left would be -1 and is
  // written as zero.
  FrameAfter(3000);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EXPIRED, timer), 1);
  EXPECT_EQ(box.GetText(), "00:00");
}

TEST_F(Counters, TimerWithoutALimitAnswersFalse) {
  AI::TIMER* timer = Make<AI::TIMER>();
  EXPECT_FALSE(timer->Update());
  // An idle timer does not even write "00:00"; its text stays empty until an update with a limit.
  EXPECT_EQ(timer->GetText(), "");
}

// ---------------------------------------------------------------- sound

class CounterSound : public Counters {
 protected:
  void SetUp() override {
    Counters::SetUp();
    QUORL::FACTORY::Instance()->SetSoundFactory(sound);
    // The switch is global and lets the interpolators play at all. TearDown turns it off again so
    // that the other tests stay silent.
    GRPCONFIG::SoundActive = true;
    element.SetName("whoosh");
    element.SetSamples(44100);
  }
  void TearDown() override {
    GRPCONFIG::SoundActive = false;
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    Counters::TearDown();
  }
  RecordingSound* sound = new RecordingSound;  // owned by the platform factory
  SNDELEMENT element;
};

TEST_F(CounterSound, PlaysOnceWhileMovingFromItsPositionAndStopsOnArrival) {
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 25, 40, 100);
  counter->SetSound(&element);
  counter->SetVolume(0.5f);
  // The volume given to the interpolator is passed on to its element, and the voice gets it when
  // the sound starts.
  EXPECT_FLOAT_EQ(element.GetVolume(), 0.5f);
  Frame();
  EXPECT_EQ(sound->source.offset, 11025);  // 25 / 100 of the samples
  EXPECT_FLOAT_EQ(sound->source.volume, 0.5f);
  // A second interpolator does not start its own while the slot is taken.
  AI::INTERPOLATOR* other = Curve(AI::INTERPOLATOR::LINEAR, 0, 40, 100);
  other->SetSound(&element);
  FrameAfter(200);
  // The first counter goes from 38.5 past 40 and gives up the slot with a stop. The other, at 27
  // and still moving, runs later in the same frame and takes the slot, hence the second play.
  FrameAfter(200);  // the first arrives
  EXPECT_EQ(sound->calls, (std::vector<std::string>{"play whoosh", "stop whoosh", "play whoosh"}));
}

TEST_F(CounterSound, ZeroMaximumStartsAtTheBeginningAndRefusalsRetry) {
  sound->refuse = true;
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 5, 40, 0);
  counter->SetSound(&element);
  Frame();
  // A refused play leaves the slot empty, so the interpolator asks again on the next frame while
  // it still moves.
  EXPECT_EQ(AI::INTERPOLATOR::GetSharedSound(), nullptr);
  sound->refuse = false;
  Frame();
  EXPECT_NE(AI::INTERPOLATOR::GetSharedSound(), nullptr);
  // The start offset is value / maximum of the samples. With a maximum of 0 there is no such
  // share, and the sound starts at sample 0 although the value is 5.
  EXPECT_EQ(sound->source.offset, 0);
  EXPECT_EQ(sound->calls.size(), 2u);
}

TEST_F(CounterSound, DeletingTheMovingInterpolatorStopsItsSoundAndFreesTheSlot) {
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 0, 40, 100);
  counter->SetSound(&element);
  Frame();
  ASSERT_NE(AI::INTERPOLATOR::GetSharedSound(), nullptr);
  // The counter leaves the logic's list before it is deleted; the frame below would otherwise run
  // a freed controller.
  logic->GetControllers().Delete(counter);
  delete counter;
  EXPECT_EQ(AI::INTERPOLATOR::GetSharedSound(), nullptr);
  AI::INTERPOLATOR* next = Curve(AI::INTERPOLATOR::LINEAR, 0, 40, 100);
  next->SetSound(&element);
  Frame();
  EXPECT_EQ(sound->calls, (std::vector<std::string>{"play whoosh", "stop whoosh", "play whoosh"}));
}

TEST_F(CounterSound, NothingPlaysWhileSoundIsOff) {
  GRPCONFIG::SoundActive = false;
  AI::INTERPOLATOR* counter = Curve(AI::INTERPOLATOR::LINEAR, 0, 40, 100);
  counter->SetSound(&element);
  Frame();
  // Refused plays are recorded too, so an empty list proves that the switch is tested before the
  // factory is asked.
  EXPECT_TRUE(sound->calls.empty());
}

}  // namespace
}  // namespace machine
