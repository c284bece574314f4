// Animation layers: the tick clock, curve evaluation, node application and
// the clamp, loop and reverse handling at the ends of the stack's range.
#include <algorithm>

#include "GRPANIMATION.h"

namespace GRPANIMATION {

LAYER::~LAYER() {
  for (NODE* node : nodes) delete node;
  for (CURVE* curve : curves) delete curve;
}

bool LAYER::AddNode(NODE* node) {
  if (!node) return false;
  nodes.push_back(node);
  node->SetLayer(this);
  return true;
}

bool LAYER::AddCurve(CURVE* curve) {
  if (!curve) return false;
  if (std::find(curves.begin(), curves.end(), curve) == curves.end()) curves.push_back(curve);
  // An uninitialised curve has its first key at INT64_MAX and its last at
  // INT64_MIN, so it widens nothing.
  if (curve->firstKeyTime < start) start = curve->firstKeyTime;
  if (curve->lastKeyTime > end) end = curve->lastKeyTime;
  return true;
}

bool LAYER::SetStack(STACK* owner) {
  if (!owner) return false;
  stack = owner;
  return true;
}

void LAYER::Play() {
  finished = 0;
  state = PLAYING;
}

void LAYER::Hold() {
  state = HOLDING;
  finished = 0;
}

void LAYER::Rewind() {
  finished = 0;
  time = start;
  for (NODE* node : nodes)
    if (node && node->GetTarget()) node->SendDefaults();
  // The range start is a frame number compared with ticks; with ordinary
  // data (range start 0, times not negative) it never moves the clock.
  if (stack && time < stack->GetRangeStart()) time = stack->GetRangeStart();
  if (state == WAITING) state = PLAYING;
}

void LAYER::JumpToEnd() {
  finished = 0;
  time = end;
  if (state == WAITING) state = PLAYING;
  Update(0);
}

void LAYER::Range(int64_t& rangeStart, int64_t& rangeStop) const {
  rangeStart = stack ? stack->GetLocalStart() : 0;
  rangeStop = stack ? stack->GetLocalStop() : 0;
}

void LAYER::Update(int64_t delta) {
  if (!active) return;
  if (state == PLAYING) {
    previousTime = time;
    const int64_t step = TruncateTicks(static_cast<float>(delta) * weight);
    if (direction == 0)
      time = AddTicks(time, step);
    else if (time > delta)
      time = AddTicks(time, step == INT64_MIN ? INT64_MAX : -step);
    else
      time = 0;
    finished = 0;
  }
  for (size_t i = curves.size(); i-- > 0;)
    if (curves[i]) curves[i]->Evaluate(time);
  for (size_t i = nodes.size(); i-- > 0;)
    if (nodes[i]) nodes[i]->Apply(time);
  HandleRangeEnds();
}

void LAYER::HandleRangeEnds() {
  int64_t rangeStart, rangeStop;
  Range(rangeStart, rangeStop);
  // Wrapping needs a range to wrap over: with stop <= start a looping clock
  // holds at the start instead of never leaving the stop.
  const bool canWrap = rangeStop > rangeStart;
  if (time >= rangeStop) {
    if (direction == 0) {
      if (loopMode == LOOP) {
        const int64_t kept = time;
        Rewind();
        time = canWrap ? AddTicks(kept - rangeStop, rangeStart) : rangeStart;
      } else if (loopMode == REVERSE) {
        direction = 1;
        time = AddTicks(AddTicks(rangeStop, time), -rangeStart);
      } else {
        time = rangeStop;
      }
    }
    finished = 1;
  }
  if (time <= rangeStart) {
    if (direction == 1) {
      if (loopMode == LOOP && !wrapping) {
        const int64_t kept = time;
        wrapping = true;
        JumpToEnd();
        wrapping = false;
        if (canWrap) {
          // kept <= start < stop: no overflow, and one wrap at most.
          time = rangeStop - (rangeStart - kept);
          while (time >= rangeStop) time = time - rangeStop + rangeStart;
        } else {
          time = rangeStart;
        }
      } else if (loopMode == REVERSE) {
        direction = 0;
      }
    } else {
      time = rangeStart;
    }
  }
}

void LAYER::SetFrame(int64_t frame) {
  const int64_t stop = stack ? stack->GetLocalStop() : 0;
  const double rate = stack ? stack->GetFrameRate() : 30.0;
  int64_t count = TruncateTicks(static_cast<double>(stop) * rate / static_cast<double>(TICKS_PER_SECOND));
  if (count < 1) count = 1;
  if (frame > count) frame = count;
  int64_t ticks = TruncateTicks(static_cast<double>(frame) / static_cast<double>(count) * static_cast<double>(stop));
  if (ticks > stop) ticks = stop;
  if (ticks < start) ticks = start;
  time = ticks;
  previousTime = ticks;
  const uint8_t wasActive = active;
  active = 1;
  Update(0);
  active = wasActive;
}

int32_t LAYER::GetFrame() const { return stack ? stack->TimeToFrame(time) : 0; }

void LAYER::FitStackToCurves() {
  if (!stack) return;
  int64_t latest = 0;
  for (CURVE* curve : curves) {
    if (!curve || curve->lastKeyTime <= latest) continue;
    latest = curve->lastKeyTime;
    stack->SetLocalStop(latest);
    stack->SetRangeEnd(stack->TimeToFrame(latest));
  }
}

}  // namespace GRPANIMATION
