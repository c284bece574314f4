// Scores and timers: counters shown in text boxes.
#include <cmath>
#include <cstdint>

#include "AICOUNTER.h"
#include "CODES.h"
#include "GRPTEXTCONTAINER.h"
#include "TIMER.h"

namespace AI {

// ---------------------------------------------------------------- SCORE

SCORE::SCORE() : INTERPOLATOR(1) {
  maximum = 1000000.0f;
  factor = 1000.0f;
  minimum = 0.0f;
  mode = CURVE;
  curve = PROPORTIONAL;
  direction = 3;
  limitFlags = LIMIT_MAXIMUM | LIMIT_MINIMUM;
  speed = 6.75f;
  stackId = -1;
}

bool SCORE::Update() {
  INTERPOLATOR::Update();
  Refresh();
  return true;
}

// A factor whose whole part is below 1 would divide by zero (and take a
// modulo by zero): it counts as 1.
void SCORE::Refresh() {
  const auto n = static_cast<int32_t>(WholePart(value, INT32_MIN, INT32_MAX));
  const auto wholeFactor = static_cast<int64_t>(factor);
  const bool usable = wholeFactor >= 1;
  const double divisor = usable ? static_cast<double>(factor) : 1.0;
  const int64_t modulus = usable ? wholeFactor : 1;
  if (fractionTextBox) fractionTextBox->SetText("%03d", static_cast<int>(n % modulus));
  if (textBox) textBox->SetText("%d", static_cast<int>(std::trunc(n / divisor)));
}

// ---------------------------------------------------------------- TIMER

TIMER::TIMER() { factor = 1.0f; }

void TIMER::SetTarget(float x) {
  INTERPOLATOR::SetTarget(x);
  Restart();
}

void TIMER::Restart() {
  if (clock) clock->Reset();
}

std::string TIMER::GetText() const { return textBox ? textBox->GetText() : std::string(); }

// The clock is not restarted each update: it counts from the last restart.
bool TIMER::Update() {
  if (target == 0.0f) {
    Restart();
    return false;
  }
  const auto elapsed = static_cast<int64_t>(clock ? clock->GetElapsedSeconds() : 0);
  // The expiring update of a countdown is a second past zero: it shows zero
  // rather than a negative clock.
  int64_t shown = mode == FOLLOW_DOWN ? WholePart(target, INT32_MIN, INT32_MAX) - elapsed : elapsed;
  if (shown < 0) shown = 0;
  if (textBox) {
    if (shown >= 3600)
      textBox->SetText("%2d:%02d:%02d", static_cast<int>(shown / 3600), static_cast<int>(shown / 60 % 60),
                       static_cast<int>(shown % 60));
    else
      textBox->SetText("%02d:%02d", static_cast<int>(shown / 60), static_cast<int>(shown % 60));
  }
  if (static_cast<float>(elapsed) > target) {
    Restart();
    target = 0.0f;
    Notify(GRPMESSAGE::EXPIRED);
  }
  return true;
}

}  // namespace AI
