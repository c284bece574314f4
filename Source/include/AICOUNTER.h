// The counters of a scenario's GUI: controllers that the object's LOGIC
// updates once a frame like any other.
//
//   INTERPOLATOR  a value that moves toward a target (jump, follow down, or
//                 by a linear or proportional curve), bounded by a maximum
//                 and a minimum, driving an animation stack's frame and a
//                 sound while it moves
//   SCORE         an interpolator shown as "%d" (value / factor) and "%03d"
//                 (value modulo factor) in two text boxes
//   TIMER         a clock text counting up, or down from its limit, that
//                 expires past the limit
//
// Messages: 76 value changed, 20 target reached, 74 target reached at the
// maximum or timer expired; each sent with the counter as subject.
//
// Clocks come from the platform factory (steady, milliseconds) and can be
// replaced with SetClock. One moving-sound handle is shared by every
// interpolator of the process: while one plays, no other starts its own.
//
// Sections: INTERPOLATOR, SCORE, TIMER.
#pragma once

#include <cstdint>
#include <string>

#include "AI.h"

class GRPTEXTCONTAINER;
class SNDELEMENT;
class SNDINSTANCE;

namespace QUORL {
class TIMER;
}

namespace AI {

// ---------------------------------------------------------------- INTERPOLATOR

class INTERPOLATOR : public CONTROLLER {
 public:
  enum MODE : int32_t { JUMP = 1, FOLLOW_DOWN = 2, CURVE = 3 };
  enum CURVE_KIND : int32_t { LINEAR = 1, PROPORTIONAL = 2 };
  enum DIRECTION : int32_t { UPWARD = 1, DOWNWARD = 2 };
  enum LIMIT : int32_t { LIMIT_MAXIMUM = 2, LIMIT_MINIMUM = 4 };

  // `enabled` only matters in mode 3, which moves nothing while it is 0.
  explicit INTERPOLATOR(uint8_t enabled);
  // Deletes the clock.
  ~INTERPOLATOR() override;

  int GetSubjectType() override { return GRPKIND::AI_INTERPOLATOR; }
  // One step by the milliseconds since the last update; true when the
  // value's whole part changed (message 76) or once after a set.
  bool Update() override;

  virtual void SetEnabled(uint8_t value) { enabled = value; }
  // Stores the id and the object's stack under it (null when none).
  virtual GRPANIMATION::STACK* SetStack(int32_t id);
  // Moves the value by the mode; always false.
  virtual bool Step(uint64_t elapsedMilliseconds);
  virtual int32_t GetMode() { return mode; }
  virtual int32_t GetDirection() { return direction; }
  virtual void GetValues(uint32_t& valueOut, uint32_t& targetOut, float& speedOut);
  virtual void SetValues(uint32_t newValue, uint32_t newTarget, float newSpeed);
  virtual float GetValue() { return value; }
  // Clamped by maximum × factor and minimum × factor per the limit flags.
  virtual void SetValue(float x);
  virtual float GetTarget() { return target; }
  virtual float GetSpeed() { return speed; }
  virtual void SetSpeed(float x) { speed = x; }
  virtual float GetMinimum() { return minimum; }
  virtual float GetFactor() { return factor; }
  virtual int32_t GetCurve() { return curve; }
  virtual int32_t GetLimitFlags() { return limitFlags; }
  // Clamped by the unscaled maximum and minimum; a clamped target leaves
  // `changed` as it was.
  virtual void SetTarget(float x);
  virtual float GetRemainder() { return remainder; }
  virtual void SetRemainder(float x) { remainder = x; }
  // Message 20 (and 74): the target was reached (at the maximum).
  virtual bool OnReach();
  virtual bool OnComplete();
  // Not owned.
  virtual void SetSound(SNDELEMENT* element) { sound = element; }
  // Also the sound element's volume when one is set.
  virtual void SetVolume(float x);
  // Starts the shared moving sound while the value moves, stops it on
  // arrival; nothing without an element or while sound is off.
  virtual void UpdateSound();
  virtual QUORL::TIMER* GetTimer() { return clock; }

  void SetMode(int32_t x) { mode = x; }
  void SetDirection(int32_t x) { direction = x; }
  void SetMaximum(float x) { maximum = x; }
  float GetMaximum() const { return maximum; }
  void SetMinimum(float x) { minimum = x; }
  void SetFactor(float x) { factor = x; }
  void SetCurve(int32_t x) { curve = x; }
  void SetLimitFlags(int32_t x) { limitFlags = x; }
  float GetVolume() const { return volume; }
  int32_t GetStackId() const { return stackId; }
  bool IsChanged() const { return changed != 0; }
  uint8_t IsEnabled() const { return enabled; }

  // Owned from now on, in place of the factory's clock; null is refused.
  bool SetClock(QUORL::TIMER* replacement);
  // The handle in the process-wide moving-sound slot (only compared, never
  // used after it was stored), and a way to empty it.
  static SNDINSTANCE* GetSharedSound();
  static void ClearSharedSound();
  // The number truncated toward zero, held within the integer range (NaN
  // gives 0): a float cast outside it would be undefined.
  static int64_t WholePart(float number, int64_t lowest, int64_t highest);

 protected:
  int32_t mode = JUMP;
  int32_t direction = 0;
  float value = 0.0f;
  float target = 0.0f;
  float speed = 6.75f;
  float maximum = 0.0f;
  float minimum = 0.0f;
  float factor = 1.0f;
  float volume = 1.0f;
  float remainder = 0.0f;
  int32_t curve = LINEAR;
  int32_t limitFlags = 0;
  int32_t stackId = -1;
  QUORL::TIMER* clock = nullptr;
  SNDELEMENT* sound = nullptr;
  GRPANIMATION::STACK* stack = nullptr;
  uint8_t enabled = 0;
  uint8_t changed = 1;

 private:
  void Advance(uint64_t elapsedMilliseconds);
  void StepLinear(uint64_t elapsedMilliseconds);
  void StepProportional(uint64_t elapsedMilliseconds);
};

// ---------------------------------------------------------------- SCORE

class SCORE : public INTERPOLATOR {
 public:
  // Enabled, maximum 1000000, factor 1000, minimum 0, mode 3, proportional,
  // unbounded direction, both limits.
  SCORE();
  ~SCORE() override = default;

  int GetSubjectType() override { return GRPKIND::AI_SCORE; }
  // The interpolator's update, then the texts; always true.
  bool Update() override;
  // Writes the texts without moving the value.
  virtual void Refresh();
  // Not owned.
  virtual void SetTextBox(GRPTEXTCONTAINER* box) { textBox = box; }
  virtual void SetFractionTextBox(GRPTEXTCONTAINER* box) { fractionTextBox = box; }
  GRPTEXTCONTAINER* GetTextBox() const { return textBox; }
  GRPTEXTCONTAINER* GetFractionTextBox() const { return fractionTextBox; }

 protected:
  GRPTEXTCONTAINER* textBox = nullptr;
  GRPTEXTCONTAINER* fractionTextBox = nullptr;
};

// ---------------------------------------------------------------- TIMER

// The target is the limit in seconds; mode 2 counts down from it.
class TIMER : public SCORE {
 public:
  // The score's defaults with factor 1.
  TIMER();
  ~TIMER() override = default;

  int GetSubjectType() override { return GRPKIND::AI_SCORE; }
  // Writes the clock text and expires past the limit (message 74); false
  // while the limit is 0.
  bool Update() override;
  float GetLimit() { return target; }
  // The limit, then the clock restarts.
  void SetTarget(float x) override;
  void SetLimit(float x) { SetTarget(x); }
  // A timer's refresh is a restart of its clock.
  void Refresh() override { Restart(); }
  void Restart();
  // A copy of the text box's text; empty without a box.
  std::string GetText() const;
};

}  // namespace AI
