// A state: tracks of animation steps that play together while the state is
// current, and the acceptance of the state that may follow it.
#include "AI.h"
#include "GRPANIMATION.h"

namespace AI {

STATE::STATE(int32_t id, const char* name) : id(id) { SetName(name); }

// The state owns its tracks, and each track deletes its own steps in turn, so a step handed to
// AddAnimation must not be deleted by anyone else.
STATE::~STATE() { tracks.DeleteContents(); }

bool STATE::Notify(int message, GRPSUBJECT* subject) {
  // A state outside a controller has nobody to ask, so the message counts as handled.
  if (!controller) return true;
  return controller->OnNotify(message, subject);
}

bool STATE::AddTrack(TRACK* track) {
  if (!track) return false;
  // The track reaches its stacks and the controller only through this pointer, so it must be set
  // before the track is updated.
  track->state = this;
  return tracks.Add(track);
}

bool STATE::AddAnimation(ANIMATION* animation) {
  if (!animation) return false;
  // The first step of an empty state creates a track for itself. Later steps join the last track,
  // so calling AddTrack in between directs the steps that follow to the new track.
  if (tracks.GetSize() == 0 && !AddTrack(new TRACK)) return false;
  if (!tracks.GetLast()->AddAnimation(animation)) return false;
  Subscribe(animation);
  animation->SetState(this);
  return true;
}

// Steps hold only a stack id, which is looked up through the controller at each use. Callers must
// expect null, which is the answer for a state without a controller.
GRPANIMATION::STACK* STATE::FindStack(int32_t stackId) const {
  return controller ? controller->FindStack(stackId) : nullptr;
}

ANIMATION* STATE::GetCurrentAnimation() const {
  TRACK* track = tracks.Get(0);
  return track ? track->GetCurrentAnimation() : nullptr;
}

ANIMATION* STATE::GetPreviousAnimation() const {
  TRACK* track = tracks.Get(0);
  // Testing for an index below 1 keeps the subtraction from going negative and wrapping in the
  // unsigned cast: at step 0 the answer is null, at step 2 it is step 1.
  if (!track || track->index < 1) return nullptr;
  return track->GetAnimations().Get(static_cast<uint32_t>(track->index - 1));
}

ANIMATION* STATE::GetNextAnimation() const {
  TRACK* track = tracks.Get(0);
  if (!track || track->index < 0) return nullptr;
  return track->GetAnimations().Get(static_cast<uint32_t>(track->index + 1));
}

GRPANIMATION::STACK* STATE::GetCurrentStack() const {
  ANIMATION* animation = GetCurrentAnimation();
  return animation ? FindStack(animation->GetStackId()) : nullptr;
}

// ---------------------------------------------------------------- entering and leaving

void STATE::Enter() { EnterAt(0); }

// Brings each track to the step at index, clearing the marks of the last visit, then rewinds the
// stacks of all steps and starts the current ones. A track too short for the index begins at 0:
// EnterAt(2) on tracks of four and one steps puts the first at step 2 and the second at step 0.
void STATE::EnterAt(int32_t index) {
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    if (!track) continue;
    ZVECTOR<ANIMATION*>& steps = track->GetAnimations();
    for (uint32_t a = 0; a < steps.GetSize(); ++a)
      if (ANIMATION* step = steps.Get(a)) step->finished = 0;
    // Plays counted before the state was last left must not shorten the
    // step's plays now.
    track->passes = 0;
    const bool inRange = index >= 0 && static_cast<uint32_t>(index) < steps.GetSize();
    track->index = inRange ? index : 0;
    // Only the early activation is skipped here; Resume below still starts the stack of step 0.
    if (!inRange) continue;
    ANIMATION* step = steps.Get(static_cast<uint32_t>(index));
    if (GRPANIMATION::STACK* stack = step ? FindStack(step->GetStackId()) : nullptr) {
      stack->SetActive(true);
      stack->ResetEvents();
    }
  }
  // PrepareStacks must run before Resume: it leaves attached stacks inactive, and Resume switches
  // on those of the current step again.
  PrepareStacks();
  Notify(GRPMESSAGE::STARTED);
  Resume();
  for (uint32_t t = 0; t < tracks.GetSize(); ++t)
    if (TRACK* track = tracks.Get(t)) track->ResetMilestones();
  Notify(GRPMESSAGE::STARTED);
}

// Covers every step of every track, not just the current ones, so a step reached later does not
// begin with a stack left halfway by an earlier visit.
void STATE::PrepareStacks() {
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    if (!track) continue;
    ZVECTOR<ANIMATION*>& steps = track->GetAnimations();
    for (uint32_t a = 0; a < steps.GetSize(); ++a) {
      ANIMATION* step = steps.Get(a);
      if (!step) continue;
      if (GRPANIMATION::STACK* stack = FindStack(step->GetStackId())) stack->Rewind();
      ZVECTOR<ANIMATION*>& attached = step->GetAttached();
      for (uint32_t k = 0; k < attached.GetSize(); ++k) {
        ANIMATION* extra = attached.Get(k);
        GRPANIMATION::STACK* stack = extra ? FindStack(extra->GetStackId()) : nullptr;
        if (!stack) continue;
        // An attached stack is active only while it is rewound, then stays off until its step
        // becomes current.
        stack->SetActive(true);
        stack->Rewind();
        stack->SetActive(false);
      }
    }
  }
}

// Clears the hold and starts the stacks of each track's current step. The track's index and play
// count are left alone, so steps already passed are not repeated.
void STATE::Resume() {
  held = 0;
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    ANIMATION* step = track ? track->GetCurrentAnimation() : nullptr;
    if (!step) continue;
    if (GRPANIMATION::STACK* stack = FindStack(step->GetStackId())) {
      stack->SetActive(true);
      stack->Reset();
    }
    ZVECTOR<ANIMATION*>& attached = step->GetAttached();
    for (uint32_t k = 0; k < attached.GetSize(); ++k) {
      ANIMATION* extra = attached.Get(k);
      if (GRPANIMATION::STACK* stack = extra ? FindStack(extra->GetStackId()) : nullptr) {
        stack->SetActive(true);
        stack->Reset();
      }
    }
  }
}

void STATE::Leave(bool notify) {
  // Sent while the index and the stacks are still untouched, so a listener can still ask for the
  // step that was playing.
  if (notify) Notify(GRPMESSAGE::ENDED);
  StopStacks();
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    if (!track || track->GetAnimations().GetSize() == 0) continue;
    ANIMATION* step = track->GetCurrentAnimation();
    // A step whose onStart is 0 keeps its stack as StopStacks left it; any other value also
    // rewinds and deactivates it.
    if (step && step->onStart != 0)
      if (GRPANIMATION::STACK* stack = FindStack(step->GetStackId())) {
        stack->Rewind();
        stack->SetActive(false);
      }
    // The index goes back last, because both StopStacks and the onStart test work on the current
    // step.
    track->index = 0;
  }
}

void STATE::StopStacks() {
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    if (!track || track->GetAnimations().GetSize() == 0) continue;
    ANIMATION* step = track->GetCurrentAnimation();
    GRPANIMATION::STACK* stack = step ? FindStack(step->GetStackId()) : nullptr;
    if (!stack) return;
    stack->Rewind();
    stack->StopLayers();
    ZVECTOR<ANIMATION*>& attached = step->GetAttached();
    for (uint32_t k = 0; k < attached.GetSize(); ++k) {
      ANIMATION* extra = attached.Get(k);
      GRPANIMATION::STACK* other = extra ? FindStack(extra->GetStackId()) : nullptr;
      if (!other) continue;
      other->ResetEvents();
      other->Rewind();
      other->StopLayers();
    }
  }
}

// Only the first track's stack is marked at once. The others get the mark at their next
// TRACK::Update, which copies the state's hold to the stack each time; a mark set without the hold
// would be overwritten there.
void STATE::Hold() {
  held = 1;
  if (GRPANIMATION::STACK* stack = GetCurrentStack()) stack->SetResetMark(true);
}

bool STATE::UpdateTracks() {
  // The first track that returns false ends the round: with three tracks, a false from the second
  // leaves the third without an update.
  for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
    TRACK* track = tracks.Get(t);
    if (track && !track->Update()) return false;
  }
  return true;
}

bool STATE::JumpTo(int32_t stateId, int32_t index) {
  if (!controller) return false;
  // The stacks to stop are those of the state being left, so this has to come before RestartAt
  // changes the current state.
  if (STATE* now = controller->GetCurrent()) now->StopStacks();
  if (!controller->RestartAt(stateId, 0)) return false;
  // Read again because RestartAt may have made another state current; the index belongs to that
  // state's tracks, not to this one's.
  STATE* next = controller->GetCurrent();
  if (!next) return false;
  for (uint32_t t = 0; t < next->tracks.GetSize(); ++t)
    if (TRACK* track = next->tracks.Get(t)) track->index = index;
  return true;
}

// ---------------------------------------------------------------- acceptance

bool STATE::Accepts(STATE* next) const {
  // The last step of the first track decides for the whole state; other tracks have no say. A
  // state without tracks or steps accepts any state that is not null.
  if (!next) return false;
  TRACK* first = tracks.Get(0);
  if (!first) return true;
  ANIMATION* last = first->GetAnimations().GetLast();
  if (!last) return true;
  switch (last->accept) {
    case ANIMATION::ACCEPT_ALWAYS: return IsAccepted(next->GetId());
    // TRACK::ManageEnd sets the finished mark and EnterAt clears it. While the last of three steps
    // is still playing the mark is 0, so even a listed id is refused.
    case ANIMATION::ACCEPT_WHEN_FINISHED: return last->finished != 0 && IsAccepted(next->GetId());
    default: return false;
  }
}

// Not the opposite of Accepts: a null state is neither accepted nor rejected.
bool STATE::Rejects(STATE* next) const { return next && IsRejected(next->GetId()); }

}  // namespace AI
