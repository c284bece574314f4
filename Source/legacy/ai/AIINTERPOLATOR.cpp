// The interpolator: a value that moves toward its target once a frame by the
// milliseconds its clock measured, with the shared moving sound.
#include <cmath>
#include <cstdint>
#include <new>

#include "AICOUNTER.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCONFIG.h"
#include "LOG.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "TIMER.h"

namespace AI {

namespace {

// The moving sound of whichever interpolator started it; a token compared
// with null, never dereferenced once stored (the back end owns it).
SNDINSTANCE* sharedSound = nullptr;
// The interpolator that started it, so that deleting it mid-move does not
// leave the slot taken (and its sound playing) for good.
const INTERPOLATOR* soundStarter = nullptr;

SNDFACTORY* SoundFactory() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetSoundFactory() : nullptr;
}

// Below this the carried fraction of the proportional curve counts as 0.
constexpr float REMAINDER_EPSILON = 0.0000001f;

}  // namespace

INTERPOLATOR::INTERPOLATOR(uint8_t enabledFlag) : enabled(enabledFlag) {
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) clock = factory->CreateTimer();
}

INTERPOLATOR::~INTERPOLATOR() {
  if (sharedSound && soundStarter == this) {
    sharedSound = nullptr;
    soundStarter = nullptr;
    if (SNDFACTORY* factory = sound ? SoundFactory() : nullptr) factory->StopSound(sound);
  }
  delete clock;
  clock = nullptr;
}

bool INTERPOLATOR::SetClock(QUORL::TIMER* replacement) {
  if (!replacement) return false;
  delete clock;
  clock = replacement;
  clock->Reset();
  return true;
}

SNDINSTANCE* INTERPOLATOR::GetSharedSound() { return sharedSound; }

void INTERPOLATOR::ClearSharedSound() {
  sharedSound = nullptr;
  soundStarter = nullptr;
}

int64_t INTERPOLATOR::WholePart(float number, int64_t lowest, int64_t highest) {
  if (std::isnan(number)) return 0;
  const double whole = std::trunc(static_cast<double>(number));
  if (whole <= static_cast<double>(lowest)) return lowest;
  if (whole >= static_cast<double>(highest)) return highest;
  return static_cast<int64_t>(whole);
}

GRPANIMATION::STACK* INTERPOLATOR::SetStack(int32_t id) {
  stackId = id;
  stack = FindStack(id);
  return stack;
}

void INTERPOLATOR::GetValues(uint32_t& valueOut, uint32_t& targetOut, float& speedOut) {
  valueOut = static_cast<uint32_t>(WholePart(value, INT32_MIN, UINT32_MAX));
  targetOut = static_cast<uint32_t>(WholePart(target, INT32_MIN, UINT32_MAX));
  speedOut = speed;
}

void INTERPOLATOR::SetValues(uint32_t newValue, uint32_t newTarget, float newSpeed) {
  value = static_cast<float>(newValue);
  target = static_cast<float>(newTarget);
  speed = newSpeed;
}

void INTERPOLATOR::SetValue(float x) {
  value = x;
  if ((limitFlags & LIMIT_MAXIMUM) && value > maximum * factor) value = maximum * factor;
  if ((limitFlags & LIMIT_MINIMUM) && value < minimum * factor) value = minimum * factor;
  changed = 1;
}

// The target's bounds are not scaled by the factor, the value's are.
void INTERPOLATOR::SetTarget(float x) {
  if ((limitFlags & LIMIT_MAXIMUM) && x > maximum) {
    target = maximum;
  } else if ((limitFlags & LIMIT_MINIMUM) && x < minimum) {
    target = minimum;
  } else {
    target = x;
    changed = 1;
  }
}

void INTERPOLATOR::SetVolume(float x) {
  volume = x;
  if (sound) sound->SetVolume(x);
}

bool INTERPOLATOR::Update() {
  uint64_t elapsed = 0;
  if (clock) {
    elapsed = clock->GetElapsedMilliseconds();
    clock->Reset();
  }
  const float whole = std::trunc(value);
  Step(elapsed);
  // An id without a stack behind it leaves nothing to drive.
  if (stackId != -1 && stack) stack->SetFrame(WholePart(value, INT32_MIN, INT32_MAX));
  UpdateSound();
  if (value != whole) {
    NotifyFrom(GRPMESSAGE::VALUE_CHANGED, this);
    return true;
  }
  if (changed) {
    changed = 0;
    return true;
  }
  return false;
}

bool INTERPOLATOR::Step(uint64_t elapsedMilliseconds) {
  switch (mode) {
    case JUMP: value = target; break;
    case FOLLOW_DOWN:
      if (value > target) value = target;
      if (value <= 0.0f) value = 0.0f;
      break;
    case CURVE:
      Advance(elapsedMilliseconds);
      if (direction == UPWARD && value > target) value = target;
      if (direction == DOWNWARD && target > value) value = target;
      break;
    default: break;
  }
  return false;
}

void INTERPOLATOR::Advance(uint64_t elapsedMilliseconds) {
  if (!enabled) return;
  if (curve == LINEAR) StepLinear(elapsedMilliseconds);
  if (curve == PROPORTIONAL) StepProportional(elapsedMilliseconds);
}

// Upward steps keep their fraction; downward ones move whole units only, so
// a product below 1 does not move the value down at all.
void INTERPOLATOR::StepLinear(uint64_t elapsedMilliseconds) {
  const float f = static_cast<float>(elapsedMilliseconds) / 100.0f;
  float v = value;
  const float t = target;
  if (t > v) {
    if (elapsedMilliseconds != 0) v += speed * f;
    if (v >= t) {
      v = t;
      remainder = 0.0f;
      value = v;
      OnReach();
      if (t == maximum) OnComplete();
    }
  } else if (t < v) {
    if (elapsedMilliseconds != 0) v -= std::trunc(speed * f);
    if (v <= t) {
      v = t;
      remainder = 0.0f;
      value = v;
      OnReach();
    }
  }
  value = v;
}

// Whole steps proportional to the distance left, the fraction carried to the
// next step. Landing exactly on the target announces nothing: only a step
// that passes it reaches it.
void INTERPOLATOR::StepProportional(uint64_t elapsedMilliseconds) {
  const float f = static_cast<float>(elapsedMilliseconds) / 100.0f;
  float v = value;
  const float t = target;
  if (t == v || elapsedMilliseconds == 0) return;
  if (remainder < REMAINDER_EPSILON) remainder = 0.0f;
  const bool upward = t > v;
  const float s = speed / 100.0f * f * (upward ? t - v : v - t) + remainder;
  remainder = s - std::trunc(s);
  v += upward ? std::trunc(s) : -std::trunc(s);
  if (upward && v > t) {
    value = t;
    OnReach();
    if (t == maximum) OnComplete();
    remainder = 0.0f;
    return;
  }
  if (!upward && v < t) {
    value = t;
    OnReach();
    remainder = 0.0f;
    return;
  }
  value = v;
}

bool INTERPOLATOR::OnReach() {
  if (IsVerbose())
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "AI::INTERPOLATOR::OnReach", "Interpolator %s reached",
                        GetName().c_str());
  NotifyFrom(GRPMESSAGE::FINISHED, this);
  return true;
}

bool INTERPOLATOR::OnComplete() {
  if (IsVerbose())
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "AI::INTERPOLATOR::OnComplete", "Interpolator %s Complete",
                        GetName().c_str());
  NotifyFrom(GRPMESSAGE::EXPIRED, this);
  return true;
}

void INTERPOLATOR::UpdateSound() {
  if (!sound || !GRPCONFIG::SoundActive) return;
  SNDFACTORY* factory = SoundFactory();
  if (!factory) return;
  if (target != value && !sharedSound) {
    sharedSound = factory->PlaySound(sound);
    if (!sharedSound) return;  // tried again next update
    soundStarter = this;
    if (SNDSOURCE* source = sharedSound->GetSource()) {
      source->SetVolume(volume);
      // A maximum of 0 gives no position within the sound: it starts at 0.
      // A value outside 0..maximum starts at the nearer end of the sound.
      double fraction = maximum != 0.0f ? static_cast<double>(value) / maximum : 0.0;
      if (!(fraction > 0.0)) fraction = 0.0;
      if (fraction > 1.0) fraction = 1.0;
      source->SetSampleOffset(static_cast<int>(fraction * sound->GetSamples()));
    }
  } else if (target == value && sharedSound) {
    sharedSound = nullptr;
    soundStarter = nullptr;
    factory->StopSound(sound);
  }
}

}  // namespace AI
