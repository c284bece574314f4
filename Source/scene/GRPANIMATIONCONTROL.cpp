// Animation control: the stacks of one owner, stepped from a platform timer,
// the play/stop/frame states and the diagnostic listings.
//
// Sections: stacks, playback, time and frames, diagnostics.
#include <algorithm>
#include <cstdio>
#include <string>

#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "LOG.h"
#include "TIMER.h"
#include "UTF8.h"

namespace GRPANIMATION {

namespace {
// The single-precision ticks per microsecond the clock step is formed with.
constexpr float TICKS_PER_MICROSECOND = 46186.158f;
}  // namespace

// The controller creates its own timer through the factory and zeroes it, so the first step is
// measured from construction. The factory may return null, and the methods here that use the timer
// allow for that.
CONTROL::CONTROL() {
  timer = QUORL::FACTORY::Instance()->CreateTimer();
  if (timer) timer->Reset();
}

// The controller owns its timer and the stacks added to it, including those pushed out by a later
// AddStack.
CONTROL::~CONTROL() {
  delete timer;
  std::vector<STACK*> owned = replacedStacks;
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) owned.push_back(stacks.FastGetElement(i));
  // A stack may sit under two identifiers or have been replaced and stored
  // again: each is deleted once.
  for (size_t i = 0; i < owned.size(); ++i) {
    // Add A under 0, then B under 0, then A under 1: the list reads A, B, A. The third entry
    // matches the first and is skipped, which avoids a double delete.
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = owned[j] == owned[i];
    if (!seen) delete owned[i];
  }
}

// ---------------------------------------------------------------- stacks

bool CONTROL::AddStack(STACK* stack, int32_t identifier) {
  // Ownership passes to the controller only from here on; a null stack is refused and changes
  // nothing.
  if (!stack) return false;
  stack->SetControl(this);
  // A stack added under a second identifier reports the latest one, while the map still finds it
  // under both.
  stack->SetId(identifier);
  STACK* previous = stacks.Get(identifier);
  // The displaced stack is kept until the destructor runs, so pointers to it held elsewhere stay
  // valid after the replacement.
  if (previous && previous != stack) replacedStacks.push_back(previous);
  return stacks.Set(identifier, stack);
}

// The index is a position in the map, not the identifier given to AddStack.
STACK* CONTROL::GetStackAt(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= stacks.GetSize()) return nullptr;
  return stacks.GetElement(static_cast<uint32_t>(index));
}

// The match is exact, and when several stacks share a name the first in map order is returned.
STACK* CONTROL::FindStackByName(const std::string& name) const {
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.GetElement(i);
    if (stack && stack->GetName() == name) return stack;
  }
  return nullptr;
}

bool CONTROL::IsStackActive(int32_t identifier) const {
  STACK* stack = stacks.Get(identifier);
  return stack && stack->IsActive();
}

STACK* CONTROL::SetStackActive(int32_t identifier, bool on) {
  STACK* stack = stacks.Get(identifier);
  if (!stack) return nullptr;
  // The layers follow the stack's switch, so any mix of active and inactive layers set earlier is
  // overwritten.
  stack->SetActive(on);
  std::vector<LAYER*>& layers = stack->GetLayers();
  for (size_t i = layers.size(); i-- > 0;)
    if (layers[i]) layers[i]->SetActive(on);
  return stack;
}

void CONTROL::SetStackActiveByName(const std::string& name, bool on) {
  // Identifiers are expected to run from 0 without gaps: with three stacks, 0, 1 and 2 are asked
  // for. The loop goes on after a match, so stacks sharing the name are all switched.
  const auto count = static_cast<int32_t>(stacks.GetSize());
  for (int32_t id = 0; id < count; ++id) {
    STACK* stack = stacks.Get(id);
    if (stack && stack->GetName() == name) SetStackActive(id, on);
  }
}

// Only the stacks' own switches are cleared; the layers keep theirs, unlike in SetStackActive.
void CONTROL::DeactivateAll() {
  for (uint32_t i = stacks.GetSize(); i-- > 0;)
    if (STACK* stack = stacks.FastGetElement(i)) stack->SetActive(false);
}

// ---------------------------------------------------------------- playback

void CONTROL::RestartTimer() {
  if (timer) timer->Reset();
}

bool CONTROL::SetTimer(QUORL::TIMER* replacement) {
  if (!replacement) return false;
  // Passing the timer already in use is allowed: it is not deleted, only reset. Any other
  // replacement becomes the controller's to delete.
  if (replacement != timer) delete timer;
  timer = replacement;
  timer->Reset();
  return true;
}

void CONTROL::Play() {
  // Without the restart, the first step would include the time that passed before playing began.
  RestartTimer();
  state = PLAYING;
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    if (stack && stack->IsActive()) stack->Reset();
  }
}

// Every layer of every stack gets the state.
static void SetLayerStates(ZMAP<int, STACK*>& stacks, int32_t state) {
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    if (!stack) continue;
    for (LAYER* layer : stack->GetLayers())
      if (layer) layer->SetState(state);
  }
}

void CONTROL::Stop() {
  RestartTimer();
  time = 0;
  state = STOPPED;
  // Layers of inactive stacks return to INITIAL too.
  SetLayerStates(stacks, LAYER::INITIAL);
}

void CONTROL::Rewind() {
  // Goes back to savedTime, where Stop goes to 0, and leaves the rest to each stack's own Rewind.
  time = savedTime;
  state = STOPPED;
  RestartTimer();
  for (uint32_t i = 0; i < stacks.GetSize(); ++i)
    if (STACK* stack = stacks.FastGetElement(i)) stack->Rewind();
}

void CONTROL::ApplyCurrentFrame() {
  state = FRAME_SET;
  SetLayerStates(stacks, LAYER::HOLDING);
  Update();
}

void CONTROL::SetFrame(int64_t frame) {
  // The layers receive their frame before ApplyCurrentFrame marks them HOLDING; inactive stacks
  // are included.
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    if (!stack) continue;
    for (LAYER* layer : stack->GetLayers())
      if (layer) layer->SetFrame(frame);
  }
  ApplyCurrentFrame();
}

void CONTROL::Update() {
  int64_t step = 0;
  if (state == PLAYING) {
    // Without a timer the step is 0, so the stacks are still updated but do not advance.
    lastStep = timer ? timer->GetElapsedMicroseconds() : 0;
    // One second, 1,000,000 microseconds, makes about 46,186,158,000 ticks; a speed of 0.5 then
    // halves the step to about 23,093,079,000.
    const int64_t ticks = TruncateTicks(static_cast<float>(lastStep) * TICKS_PER_MICROSECOND);
    step = TruncateTicks(static_cast<float>(ticks) * speed);
  } else if (state == STOPPED) {
    time = 0;
  } else {
    // While a set frame is held, the timer is not restarted and no stack is updated.
    return;
  }
  // Restarted after the reading above, so the next step covers only the time since this update. A
  // stopped controller gets here as well and updates its stacks with a step of 0.
  RestartTimer();
  // This reverses the order in which the stacks are visited, not the direction of time: the step
  // is the same either way.
  if (reverseUpdate != 0) {
    for (uint32_t i = stacks.GetSize(); i-- > 0;)
      if (STACK* stack = stacks.FastGetElement(i)) stack->Update(step);
  } else {
    for (uint32_t i = 0; i < stacks.GetSize(); ++i)
      if (STACK* stack = stacks.FastGetElement(i)) stack->Update(step);
  }
}

// ---------------------------------------------------------------- time and frames

double CONTROL::GetFrameRate() const {
  switch (timeMode) {
    case 1: return 120.0;
    case 2: return 100.0;
    case 3: return 60.0;
    case 4: return 50.0;
    case 5: return 48.0;
    case 10: return 25.0;
    case 11: return 24.0;
    // The single-precision constant widens to about 23.9759998, so comparing the result with the
    // double 23.976 fails.
    case 13: return static_cast<double>(23.976f);
    default: return 30.0;
  }
}

int64_t CONTROL::SetTimeFraction(float fraction) {
  // The stack under identifier 0 sets the length; without it the result is 0 and the current time
  // is left alone.
  STACK* stack = stacks.Get(0);
  if (!stack) return 0;
  // Kept whole: cut to 32 bits, any time past 93 ms would wrap round.
  const float ticks = static_cast<float>(stack->GetLocalStop()) * fraction;
  // A zero or negative product gives 0. With a local stop at two seconds, a fraction of 0.25 gives
  // about half a second of ticks.
  time = ticks > 0.0f ? TruncateTicks(ticks) : 0;
  return time;
}

uint64_t CONTROL::GetDuration() const {
  STACK* stack = stacks.Get(0);
  if (!stack) return 0;
  const double seconds = static_cast<double>(stack->GetLocalStop()) / static_cast<double>(TICKS_PER_SECOND);
  // Part frames are cut off: a stop at 1.5 seconds gives 37 frames in mode 10 and 45 in the other
  // modes.
  return static_cast<uint64_t>(seconds * (timeMode == 10 ? 25.0 : 30.0));
}

void CONTROL::ComputeFrameRanges() {
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    LAYER* layer = stack ? stack->GetCurrentLayer() : nullptr;
    // A stack with no current layer keeps the range it had.
    if (!layer) continue;
    stack->SetRangeEnd(stack->TimeToFrame(layer->GetEnd()));
    stack->SetRangeStart(stack->TimeToFrame(layer->GetStart()));
  }
}

bool CONTROL::AddTarget(GRPANIMATABLE* target, NODE* node) { return targets.Add(target, node); }

bool CONTROL::RemoveTarget(GRPANIMATABLE* target) {
  // A target may be paired with several nodes, so the search repeats until none is left. A target
  // that was not there still gives true.
  for (int index = targets.Find(target); index >= 0; index = targets.Find(target)) {
    // The node must drop its pointer before the pair is deleted, since the index found is good
    // only until then.
    if (NODE* node = targets.GetElement(static_cast<uint32_t>(index))) node->SetTarget(nullptr);
    targets.Delete(target);
  }
  return true;
}

void CONTROL::FitStacksToCurves() {
  for (uint32_t i = 0; i < stacks.GetSize(); ++i)
    if (STACK* stack = stacks.FastGetElement(i)) stack->FitToCurves();
}

// ---------------------------------------------------------------- diagnostics

namespace {
void AppendWide(std::u16string& out, const std::string& text) { out += UTF8ToUTF16(text); }
}  // namespace

void CONTROL::ShowAllData() {
  static const char* SOURCE = "GRPANIMATION::CONTROL::ShowAllData";
  std::u16string text;
  AppendWide(text, "\n\nShowing Animation Output:");
  // Holds just the numbered labels; names are appended separately, so a long one is not cut to
  // this size.
  char line[64];
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    if (!stack) continue;
    std::snprintf(line, sizeof line, "\n\tStack[%d]:", static_cast<int>(i));
    AppendWide(text, line);
    AppendWide(text, stack->GetName());
    const std::vector<LAYER*>& layers = stack->GetLayers();
    for (size_t j = 0; j < layers.size(); ++j) {
      if (!layers[j]) continue;
      std::snprintf(line, sizeof line, "\n\t\tLayer[%d]", static_cast<int>(j));
      AppendWide(text, line);
      const std::vector<NODE*>& nodes = layers[j]->GetNodes();
      for (size_t k = 0; k < nodes.size(); ++k) {
        if (!nodes[k]) continue;
        std::snprintf(line, sizeof line, "\n\t\t\tNode[%d] ", static_cast<int>(k));
        AppendWide(text, line);
        AppendWide(text, nodes[k]->GetTargetName());
        // The text is handed over as it stands: it must not be read as a format.
        QUORL::DEBUG::PrintLineW(1, SOURCE, text.c_str());
        // Headings gather in the text until a node is reached and go out with it. Clearing here
        // keeps them from being repeated before the next node.
        text.clear();
      }
    }
  }
}

void CONTROL::ShowAllNodesAndCurvesAffectingTargetByName(const std::string& name) {
  static const char* SOURCE = "GRPANIMATION::CONTROL::ShowAllNodesAndCurvesAffectingTargetByName";
  for (uint32_t i = 0; i < stacks.GetSize(); ++i) {
    STACK* stack = stacks.FastGetElement(i);
    if (!stack) continue;
    for (LAYER* layer : stack->GetLayers()) {
      if (!layer) continue;
      const std::vector<NODE*>& nodes = layer->GetNodes();
      for (size_t k = 0; k < nodes.size(); ++k) {
        NODE* node = nodes[k];
        if (!node || node->GetTargetName() != name) continue;
        QUORL::DEBUG::Print(1, SOURCE, "Stack[%03d]:%20s Node[%03d] %20s %20s %f", static_cast<int>(i),
                            stack->GetName().c_str(), static_cast<int>(k), node->GetTargetName().c_str(),
                            node->GetName().c_str(), 0.0);
        ZMAP<int, CURVE*>& curves = node->GetCurves();
        for (uint32_t c = 0; c < curves.GetSize(); ++c) {
          CURVE* curve = curves.FastGetElement(c);
          if (!curve) continue;
          QUORL::DEBUG::Print(1, SOURCE, "\t %s %d %d", curve->GetName().c_str(), curve->bezierCount,
                              curves.FastGetKey(c));
          // Times and values are printed in pairs, so the shorter array sets the count: five times
          // and four values give four lines.
          const size_t keys = std::min(curve->keyTimes.size(), curve->keyValues.size());
          for (size_t key = 0; key < keys; ++key)
            QUORL::DEBUG::Print(1, SOURCE, "\t\t\t [%llu,%f]", static_cast<unsigned long long>(curve->keyTimes[key]),
                                curve->keyValues[key]);
        }
      }
    }
  }
}

}  // namespace GRPANIMATION
