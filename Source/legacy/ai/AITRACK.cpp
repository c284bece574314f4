// A track: the steps of a state played one after another, each until its
// stack has played `loops` times.
#include "AI.h"
#include "GRPANIMATION.h"
#include "LOG.h"

namespace AI {

namespace {

// The three operations that start a stack from its beginning.
void Restart(GRPANIMATION::STACK* stack) {
  stack->SetActive(true);
  stack->Rewind();
  stack->Reset();
}

}  // namespace

// The track owns its steps.
TRACK::~TRACK() { animations.DeleteContents(); }

bool TRACK::AddAnimation(ANIMATION* animation) {
  if (!animation) return false;
  animation->SetState(state);
  return animations.Add(animation);
}

GRPANIMATION::STACK* TRACK::FindStack(const ANIMATION* animation) const {
  if (!animation || !state) return nullptr;
  return state->FindStack(animation->GetStackId());
}

GRPANIMATION::CONTROL* TRACK::GetControl() const {
  CONTROLLER* controller = state ? state->GetController() : nullptr;
  return controller ? controller->GetAnimationControl() : nullptr;
}

bool TRACK::IsVerbose() const {
  CONTROLLER* controller = state ? state->GetController() : nullptr;
  return controller && controller->IsVerbose();
}

bool TRACK::Update() {
  // The sign is tested before the cast, so a negative index cannot turn into a large unsigned one.
  // The false ends the round in STATE::UpdateTracks.
  if (index < 0 || static_cast<uint32_t>(index) >= animations.GetSize()) return false;
  GRPANIMATION::STACK* stack = FindStack(GetCurrentAnimation());
  if (!stack) return false;
  // The mark has to be on the stack before OnStackEnd runs, because Repeat reads the hold from the
  // stack and not from the state.
  stack->SetResetMark(state->IsHeld());
  if (stack->IsFinished()) return OnStackEnd(stack);
  state->Notify(GRPMESSAGE::PROGRESS);
  return true;
}

bool TRACK::OnStackEnd(GRPANIMATION::STACK* stack) {
  if (GRPANIMATION::CONTROL* control = GetControl()) control->DeactivateAll();
  // Counted before Repeat compares it with loops: with loops at 3, the counts 1 and 2 restart the
  // stack and 3 lets the step end, so it plays three times.
  ++passes;
  ANIMATION* animation = GetCurrentAnimation();
  if (Repeat(stack, animation)) return true;
  if (animation) animation->Notify(GRPMESSAGE::ENDED);
  // Asked again because listeners have run since the first test; a stack that no longer reports
  // its end keeps the track on this step.
  return stack->IsFinished() ? ManageEnd(stack) : true;
}

bool TRACK::Repeat(GRPANIMATION::STACK* stack, ANIMATION* animation) {
  if (!stack || !animation) return false;
  const int32_t loops = animation->loops;
  const bool held = stack->IsResetMarked();
  // With loops at 0 the step repeats without limit, unless the state is held: then passes >= 0 is
  // true and the step ends with the current play.
  if ((loops != 0 || held) && passes >= loops) return false;
  animation->Notify(GRPMESSAGE::RESTARTED);
  // A held stack is not started again; the false sends OnStackEnd on to the end of the step.
  if (held) return false;
  Restart(stack);
  for (uint32_t i = 0; i < animation->GetAttached().GetSize(); ++i)
    if (GRPANIMATION::STACK* attached = FindStack(animation->GetAttached().Get(i))) Restart(attached);
  return true;
}

// Stops the finished step's stacks, applies its onEnd code and moves to the next step. True means
// the track goes on; false means its last step is done or the next step has no stack.
bool TRACK::ManageEnd(GRPANIMATION::STACK* stack) {
  if (!stack) return false;
  ANIMATION* step = GetCurrentAnimation();
  if (!step) return false;

  auto stop = [](GRPANIMATION::STACK* s) {
    s->ResetEvents();
    s->StopLayers();
    s->SetActive(false);
  };
  // This leaves the stack inactive whatever the code, which is why END_PAUSE has to activate it
  // again.
  stop(stack);
  for (uint32_t i = 0; i < step->GetAttached().GetSize(); ++i)
    if (GRPANIMATION::STACK* attached = FindStack(step->GetAttached().Get(i))) stop(attached);

  // Each code is compared for equality, so a combination of codes matches
  // none of them; forward resets the layer times twice.
  const int32_t onEnd = step->onEnd;
  if (onEnd == ANIMATION::END_FORWARD) stack->ResetLayerTimes();
  if (onEnd == ANIMATION::END_PAUSE) {
    // The step stays current with its stack waiting at its start, so the
    // state stays until another is accepted.
    step->finished = 1;
    stack->SetActive(true);
    stack->ResetLayerTimes();
    stack->Start();
    state->Notify(GRPMESSAGE::ENDED);
    // Leaving here skips the step change below: the index stays, and the true lets the remaining
    // tracks be updated.
    return true;
  }
  if (onEnd == ANIMATION::END_REWIND) stack->Rewind();
  if (onEnd == ANIMATION::END_STOP) stack->SetActive(false);
  if (onEnd == ANIMATION::END_FORWARD) stack->ResetLayerTimes();

  // The count belongs to one step; carried over, it would shorten the next step's plays.
  passes = 0;
  // With three steps, index 1 moves on to 2, while at index 2 the sum 3 reaches the size and the
  // track is done.
  if (static_cast<uint32_t>(index) + 1 >= animations.GetSize()) {
    // STATE::Accepts reads this mark for ACCEPT_WHEN_FINISHED. It is set before the message, so a
    // listener that asks for the next state at once finds the step finished.
    step->finished = 1;
    state->Notify(GRPMESSAGE::ENDED);
    if (IsVerbose())
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "AI::TRACK::ManageEnd", u"AI::TRACK\tfinished state : %d",
                           step->GetStackId());
    // Reset only after the message and the log, so listeners to ENDED still find the last step
    // current.
    index = 0;
    return false;
  }

  ++index;
  // Works on the current step, so the index must have moved first.
  ResetMilestones();
  ANIMATION* next = GetCurrentAnimation();
  GRPANIMATION::STACK* nextStack = FindStack(next);
  if (!nextStack) return false;
  const uint32_t attachedCount = next->GetAttached().GetSize();
  if (IsVerbose()) {
    if (attachedCount == 0)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "AI::TRACK::ManageEnd",
                          "AI::TRACK\tSwitched stack to [%d] %s milestone: %d", next->GetStackId(),
                          nextStack->GetName().c_str(), next->milestone);
    else
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "AI::TRACK::ManageEnd",
                          "\tSwitched stack to [%d] %s milestone: %d  (%d attached)", next->GetStackId(),
                          nextStack->GetName().c_str(), next->milestone, static_cast<int>(attachedCount));
  }
  // The stack starts before STARTED is sent, so listeners find the new step already under way.
  Restart(nextStack);
  next->Notify(GRPMESSAGE::STARTED);
  for (uint32_t i = 0; i < attachedCount; ++i)
    if (GRPANIMATION::STACK* attached = FindStack(next->GetAttached().Get(i))) Restart(attached);
  return true;
}

// Resets the milestone event of the current step and of each animation attached to it, so that
// they can be reached again in the new play.
void TRACK::ResetMilestones() {
  ANIMATION* step = GetCurrentAnimation();
  if (!step) return;
  auto rearm = [this](const ANIMATION* animation) {
    if (!animation || animation->milestone == -1) return;
    GRPANIMATION::STACK* stack = FindStack(animation);
    // A negative milestone names no event, so it must not be passed on as an index.
    if (!stack || animation->milestone < 0) return;
    if (GRPANIMATION::EVENT* event = stack->GetEvent(animation->milestone)) event->Reset(true);
  };
  rearm(step);
  for (uint32_t i = 0; i < step->GetAttached().GetSize(); ++i) rearm(step->GetAttached().Get(i));
}

}  // namespace AI
