// A device's cursor: rectangle mapping of its position and motion tracking.
#include "INPCURSOR.h"

#include "FACTORY.h"
#include "TIMER.h"

namespace {

// value's place between from0 and from1, carried to the same place between
// to0 and to1. An empty source range cannot place anything: it answers to0.
float MapRange(float value, float from0, float from1, float to0, float to1) {
  const float span = from1 - from0;
  if (span == 0.0f) return to0;
  return (value - from0) / span * (to1 - to0) + to0;
}

}  // namespace

INPCURSOR::INPCURSOR() {
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) timer = factory->CreateTimer();
}

INPCURSOR::~INPCURSOR() {
  delete timer;
  timer = nullptr;
}

void INPCURSOR::Set(float px, float py, float pz) {
  x = MapX(px);
  y = MapY(py);
  z = pz;
}

void INPCURSOR::SetX(float value) { x = MapX(value); }

void INPCURSOR::SetY(float value) { y = MapY(value); }

bool INPCURSOR::IsInside(float px, float py, float w, float h) const {
  return px <= x && x <= px + w && py <= y && y <= py + h;
}

void INPCURSOR::Track(bool down) {
  if (down) {
    if (!recorder.IsTracking()) {
      recorder.Reset();
      recorder.SetTracking(true);
    }
    recorder.AddPoint(x, y, z);
    return;
  }
  if (recorder.IsTracking()) {
    recorder.AddPoint(x, y, z);
    recorder.SetEndTime(timer ? static_cast<int64_t>(timer->GetElapsedMilliseconds()) : 0);
    recorder.SetTracking(false);
  }
}

void INPCURSOR::SetSourceRect(float x0, float y0, float x1, float y1) {
  source[0] = x0;
  source[1] = y0;
  source[2] = x1;
  source[3] = y1;
}

void INPCURSOR::SetTargetRect(float x0, float y0, float x1, float y1) {
  target[0] = x0;
  target[1] = y0;
  target[2] = x1;
  target[3] = y1;
}

float INPCURSOR::MapX(float value) const { return MapRange(value, source[0], source[2], target[0], target[2]); }

float INPCURSOR::MapY(float value) const { return MapRange(value, source[1], source[3], target[1], target[3]); }
