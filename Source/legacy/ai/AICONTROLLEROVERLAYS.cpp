// The overlays: stacks that play beside the states, each moved through its
// statuses once per update, and the links by which one overlay starts, stops
// or deactivates others.
#include "AI.h"
#include "GRPANIMATION.h"

#include <algorithm>

namespace AI {

namespace {

// Steps each overlay through its statuses and spreads the effect to linked overlays.
// UpdateOverlays passes them one by one to StepOverlay, which picks the method for the status;
// starting, stopping and finishing also apply the links. Those links can start or stop further
// overlays, which apply their own in turn. One LINKWALK is shared by such a chain and lists the
// overlays already reached, so links that form a ring come to an end. Without a current state or a
// stack for the overlay, nothing is done.
bool Reached(const std::vector<OVERLAY*>& walk, OVERLAY* overlay) {
  return std::find(walk.begin(), walk.end(), overlay) != walk.end();
}

}  // namespace

bool CONTROLLER::RequirementHolds(STATE* state, OVERLAY* overlay) const {
  ZVECTOR<int32_t>& requirements = overlay->GetRequirements();
  if (requirements.IsEmpty()) return true;
  ANIMATION* animation = state ? state->GetCurrentAnimation() : nullptr;
  // The requirements are stack ids, and one match is enough: with 3 and 5 listed, an animation on
  // stack 5 passes, one on stack 4 or no animation fails.
  return animation && requirements.Find(animation->GetStackId()) >= 0;
}

void CONTROLLER::UpdateOverlays() {
  STATE* state = GetCurrent();
  for (uint32_t i = 0; i < overlays.GetSize(); ++i)
    if (OVERLAY* overlay = overlays.GetElement(i)) StepOverlay(state, overlay);
}

void CONTROLLER::StepOverlay(STATE* state, OVERLAY* overlay) {
  // Overlays act only beside a current state.
  if (!state || !overlay) return;
  GRPANIMATION::STACK* stack = FindStack(overlay->GetStackId());
  if (!stack) return;
  switch (overlay->GetStatus()) {
    case OVERLAY::STARTED: StartOverlay(state, overlay); break;
    case OVERLAY::PLAYING:
      // Set on every step, so a stack switched off elsewhere comes back while its overlay plays.
      stack->SetActive(true);
      if (!stack->IsFinished()) break;
      ++overlay->counter;
      if (stack->GetLoopMode() != GRPANIMATION::LAYER::LOOP) {
        // A stack that does not loop plays once, whatever loops says.
        overlay->SetStatus(OVERLAY::FINISHED);
        // Deactivation and links wait for the next update, which finds the status FINISHED.
        overlay->Notify(GRPMESSAGE::ENDED);
      } else if (overlay->counter < overlay->loops || overlay->loops == 0) {
        // The counter holds the rounds finished. With loops at 3 the overlay repeats after rounds
        // 1 and 2 and ends after round 3; 0 repeats without end.
        RepeatOverlay(state, overlay);
        // RepeatOverlay may leave the status at STARTED, which would make the next update start
        // the overlay afresh and apply its links again.
        overlay->SetStatus(OVERLAY::PLAYING);
      } else {
        overlay->counter = 0;
        overlay->SetStatus(OVERLAY::FINISHED);
        overlay->Notify(GRPMESSAGE::ENDED);
      }
      break;
    // The status stays STOPPED, so this runs on each update until another status is set.
    case OVERLAY::STOPPED: StopOverlay(state, overlay); break;
    case OVERLAY::FINISHED:
      overlay->counter = 0;
      // This makes the status INACTIVE, so the links of a finished overlay are applied once and
      // not again on the next update.
      DeactivateOverlay(state, overlay);
      ApplyOverlayLinks(state, overlay);
      break;
    case OVERLAY::PAUSED: PauseOverlay(state, overlay); break;
    case OVERLAY::INACTIVE: DeactivateOverlay(state, overlay); break;
    default:  // released, or a number the file gave
      break;
  }
}

bool CONTROLLER::StartOverlay(STATE* state, OVERLAY* overlay) {
  LINKWALK walk;
  return StartOverlay(state, overlay, walk);
}

bool CONTROLLER::StartOverlay(STATE* state, OVERLAY* overlay, LINKWALK& walk) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  if (RequirementHolds(state, overlay)) {
    overlay->SetStatus(OVERLAY::STARTED);
    overlay->Notify(GRPMESSAGE::STARTED);
    stack->SetActive(true);
    stack->Rewind();
    stack->Reset();
  }
  // Without its requirement the overlay still plays on from where it is.
  stack->SetActive(true);
  ApplyOverlayLinks(state, overlay, walk);
  // Replaces STARTED, so that the next step watches for the end and does not start again.
  overlay->SetStatus(OVERLAY::PLAYING);
  overlay->Notify(GRPMESSAGE::STARTED);
  return true;
}

bool CONTROLLER::RepeatOverlay(STATE* state, OVERLAY* overlay) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  // Sent even when the requirement fails and the stack is not rewound.
  overlay->Notify(GRPMESSAGE::RESTARTED);
  if (RequirementHolds(state, overlay)) {
    overlay->SetStatus(OVERLAY::STARTED);
    stack->SetActive(true);
    stack->Rewind();
    stack->Reset();
  }
  return true;
}

bool CONTROLLER::StopOverlay(STATE* state, OVERLAY* overlay) {
  LINKWALK walk;
  return StopOverlay(state, overlay, walk);
}

bool CONTROLLER::StopOverlay(STATE* state, OVERLAY* overlay, LINKWALK& walk) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  if (RequirementHolds(state, overlay)) {
    overlay->SetStatus(OVERLAY::STOPPED);
    stack->SetActive(true);
    stack->StopLayers();
  }
  // The links apply even when the requirement kept this overlay's own layers running.
  return ApplyOverlayLinks(state, overlay, walk);
}

bool CONTROLLER::PauseOverlay(STATE* state, OVERLAY* overlay) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  if (RequirementHolds(state, overlay)) {
    overlay->SetStatus(OVERLAY::PAUSED);
    // Switched off without the Rewind that DeactivateOverlay makes.
    stack->SetActive(false);
    stack->Start();
  }
  return true;
}

bool CONTROLLER::DeactivateOverlay(STATE* state, OVERLAY* overlay) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  // No requirement is asked and no links are applied, so deactivating a linked overlay goes no
  // further along the chain.
  overlay->SetStatus(OVERLAY::INACTIVE);
  stack->SetActive(false);
  stack->Rewind();
  stack->Start();
  return true;
}

bool CONTROLLER::FinishOverlay(STATE* state, OVERLAY* overlay) {
  GRPANIMATION::STACK* stack = overlay ? FindStack(overlay->GetStackId()) : nullptr;
  if (!state || !stack) return true;
  if (RequirementHolds(state, overlay)) {
    overlay->Notify(GRPMESSAGE::ENDED);
    // The next update finds this status, deactivates the overlay and applies its links.
    overlay->SetStatus(OVERLAY::FINISHED);
    stack->Rewind();
    stack->SetActive(false);
    stack->SetFrame(0);
  }
  return true;
}

bool CONTROLLER::ApplyOverlayLinks(STATE* state, OVERLAY* overlay) {
  LINKWALK walk;
  return ApplyOverlayLinks(state, overlay, walk);
}

bool CONTROLLER::ApplyOverlayLinks(STATE* state, OVERLAY* overlay, LINKWALK& walk) {
  if (!overlay) return true;
  // The overlay that begins a walk is entered here; linked ones were entered before the call.
  if (!Reached(walk, overlay)) walk.push_back(overlay);
  ZMAP<int32_t, int32_t>& links = overlay->GetLinks();
  for (uint32_t i = 0; i < links.GetSize(); ++i) {
    const int32_t key = links.GetKey(i);
    OVERLAY* linked = overlays.Get(key);
    // The link's key has to name both an overlay and a stack. An overlay reached twice in a walk
    // follows the first link only.
    if (!linked || !FindStack(key) || Reached(walk, linked)) continue;
    switch (links.GetElement(i)) {
      case OVERLAY::STARTED:
        // Entered before the call, or a ring would not end: 1 starts 2, 2 links back to 1, and 1
        // is already in the walk.
        walk.push_back(linked);
        StartOverlay(state, linked, walk);
        break;
      case OVERLAY::STOPPED:
        walk.push_back(linked);
        StopOverlay(state, linked, walk);
        break;
      case OVERLAY::INACTIVE:
        walk.push_back(linked);
        DeactivateOverlay(state, linked);
        break;
      // Links with other statuses have no effect.
      default: break;
    }
  }
  return true;
}

}  // namespace AI
