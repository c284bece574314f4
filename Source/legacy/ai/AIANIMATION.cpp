// Animation steps and the command record.
#include "AI.h"
#include "GRPANIMATION.h"
#include "ZVAR.h"

namespace AI {

// Releases what a command and an animation step own, and steers the stack that a step's state
// currently plays. A command deletes its property values, while its overlay entries are plain
// status numbers and are only dropped.
COMMAND::~COMMAND() {
  properties.DeleteElementContents();
  properties.DeleteAll();
  overlays.DeleteAll();
}

ANIMATION::ANIMATION(int32_t stackId, int32_t loops, int32_t milestone)
    : loops(loops), milestone(milestone), stackId(stackId) {}

ANIMATION::~ANIMATION() { attached.DeleteContents(); }

bool ANIMATION::AddAttached(ANIMATION* animation) {
  if (!animation) return false;
  return attached.Add(animation);
}

bool ANIMATION::RewindStateStack() {
  GRPANIMATION::STACK* stack = state ? state->GetCurrentStack() : nullptr;
  if (!stack) return false;
  return stack->Rewind();
}

bool ANIMATION::HoldStateStack() {
  GRPANIMATION::STACK* stack = state ? state->GetCurrentStack() : nullptr;
  if (!stack) return false;
  // Without a state or a current stack nothing is marked.
  stack->SetResetMark(true);
  return true;
}

}  // namespace AI
