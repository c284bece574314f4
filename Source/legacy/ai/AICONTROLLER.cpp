// The controller's life cycle, its maps, the relay of messages and the state
// changes: the current state, the pending states served first in, first
// out, and the fall-back to the default state when a state's tracks end.
#include "AI.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "ZMUTEX.h"
#include "ZVAR.h"

namespace AI {

namespace {

// Runs a state machine and a set of overlays over one scene object's animation stacks. Each Update
// steps the states first and the overlays second, so overlays see the state that pass settled on.
// UpdateStates serves the oldest pending id, then updates the tracks of the state it began with,
// and asks for the default state when those end. ChangeState and SetState meet in ChangeTo, where
// the current state may refuse the next one; SetCurrentState and RestartAt do not ask. States are
// requested by id, so they have to be added before they can be entered.
const char* NameOf(STATE* state) { return state ? state->GetName().c_str() : ""; }

}  // namespace

CONTROLLER::CONTROLLER() {
  SetName("STATE");
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) lock = factory->CreateMutex();
}

CONTROLLER::~CONTROLLER() {
  // The pointed-to objects go before the maps are emptied, since the maps hold the only pointers
  // used here to reach them.
  states.DeleteElementContents();
  states.DeleteAll();
  commands.DeleteElementContents();
  commands.DeleteAll();
  overlays.DeleteElementContents();
  overlays.DeleteAll();
  variables.DeleteElementContents();
  variables.DeleteAll();
  delete lock;
  lock = nullptr;
  pending.DeleteAll();
}

bool CONTROLLER::Notify(int message, GRPSUBJECT* subject) { return OnNotify(message, subject); }

// Messages from the states and overlays subscribed below go on to this controller's observers with
// the subject that came with them.
bool CONTROLLER::OnNotify(int message, GRPSUBJECT* subject) { return NotifyFrom(message, subject); }

bool CONTROLLER::AddState(int32_t id, STATE* state) {
  if (!state) return false;
  state->SetController(this);
  Subscribe(state);
  // From here the controller owns the state. The key should equal the state's own id: ChangeTo
  // looks up by key but compares GetId() with current.
  return states.Add(id, state);
}

bool CONTROLLER::AddOverlay(int32_t key, OVERLAY* overlay) {
  if (!overlay) return false;
  overlay->SetController(this);
  Subscribe(overlay);
  return overlays.Add(key, overlay);
}

STATE* CONTROLLER::FindState(const std::string& name) const {
  for (uint32_t i = 0; i < states.GetSize(); ++i) {
    STATE* state = states.GetElement(i);
    if (state && state->GetName() == name) return state;
  }
  return nullptr;
}

OVERLAY* CONTROLLER::FindOverlay(const std::string& name) const {
  for (uint32_t i = 0; i < overlays.GetSize(); ++i) {
    OVERLAY* overlay = overlays.GetElement(i);
    if (overlay && overlay->GetName() == name) return overlay;
  }
  return nullptr;
}

GRPANIMATION::CONTROL* CONTROLLER::GetAnimationControl() const {
  return object ? object->GetAnimationControl() : nullptr;
}

GRPANIMATION::STACK* CONTROLLER::FindStack(int32_t stackId) const {
  // -1 stands for no stack.
  if (stackId == -1) return nullptr;
  GRPANIMATION::CONTROL* control = GetAnimationControl();
  return control ? control->GetStack(stackId) : nullptr;
}

// ---------------------------------------------------------------- one frame

bool CONTROLLER::Update() {
  if (!object) return false;
  if (!states.IsEmpty()) UpdateStates();
  UpdateOverlays();
  return true;
}

bool CONTROLLER::UpdateStates() {
  static const char* const source = "AI::CONTROLLER::UpdateStates";
  // One state serves the whole pass, even when a step below changes the id.
  STATE* now = GetCurrent();

  // At most one entry is served per pass: with 4 and 7 pending, 7 is not looked at before the next
  // pass, even if 4 is accepted.
  if (!pending.IsEmpty()) {
    const int32_t id = pending.Get(0);
    STATE* next = states.Get(id);
    if (!next) {
      // An id without a state is dropped, and this pass ends without updating any tracks.
      pending.DeleteIndex(0);
      return false;
    }
    if (!now) {
      // The entry stays until a current state accepts or rejects it.
      SetState(id);
    } else if (now->Accepts(next)) {
      // Taken out before the change, so code that the change sets off finds the next entry at the
      // front.
      pending.DeleteIndex(0);
      ChangeState(id, true);
      if (verbose) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "---- POP STATE: %d %s", id, NameOf(next));
    } else if (now->Rejects(next)) {
      // A rejected id is dropped. A state that neither accepts nor rejects leaves the id at the
      // front, where it is asked about again next pass and holds back those behind it.
      pending.DeleteIndex(0);
      if (verbose)
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source, "---- POP STATE: %d %s [REJECTED]", id, NameOf(next));
    }
  }

  if (now && now->UpdateTracks()) return true;

  GRPANIMATION::CONTROL* control = GetAnimationControl();
  if (now) {
    if (control) {
      // This covers all stacks of the object, including the ones overlays play, not just the stack
      // of the ended state.
      ZMAP<int, GRPANIMATION::STACK*>& stacks = control->GetStacks();
      for (uint32_t i = 0; i < stacks.GetSize(); ++i)
        if (GRPANIMATION::STACK* stack = stacks.FastGetElement(i)) stack->ResetEvents();
    }
  } else {
    if (verbose)
      QUORL::DEBUG::PrintW(
          QUORL::DEBUG::LEVEL_ERROR, source,
          u"AI::CONTROLLER::Update()  <%hs> SEQUENCE ERROR : requested[%d] turned out not valid [maximun animation "
          u"id<%d]",
          object->GetName().c_str(), current, control ? static_cast<int>(control->GetStacks().GetSize()) : 0);
    current = 0;
  }
  if (verbose)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, source, "AI::CONTROLLER::Update()  going back to default: %s",
                        NameOf(states.Get(defaultState)));
  // This is a request like any other: a current state that does not accept the default stays, and
  // is asked again when a later pass finds its tracks ended.
  SetState(defaultState);
  return true;
}

// ---------------------------------------------------------------- state changes

bool CONTROLLER::ChangeState(int32_t id, bool notify) { return ChangeTo(id, notify, true); }

bool CONTROLLER::SetState(int32_t id) { return ChangeTo(id, false, false); }

// ChangeState (byChange) and SetState differ only with no current state,
// which ChangeState hands to SetState, and in the old state's message 12.
bool CONTROLLER::ChangeTo(int32_t id, bool notify, bool byChange) {
  const char* const source = byChange ? "AI::CONTROLLER::ChangeState" : "AI::CONTROLLER::SetState";
  ZMUTEXLOCK hold(lock);
  STATE* next = states.Get(id);
  if (!next) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, source, u"Unknown state!");
    return false;
  }
  // Asking for the state that is already current succeeds without leaving or entering it.
  if (next->GetId() == current) return true;
  STATE* now = GetCurrent();
  if (!now) {
    if (byChange) {
      // SetState comes back into ChangeTo while this lock is held, so the mutex must let the same
      // thread in twice.
      SetState(id);
      return false;
    }
    // With nothing current there is no one to ask, so the state is entered at once. The result is
    // still false, so false alone does not mean that the request was refused.
    current = id;
    next->Enter();
    return false;
  }
  if (now->Accepts(next)) {
    if (verbose)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "AI::CONTROLLER\tAccepted state! %d %s", id, NameOf(next));
    now->Leave(byChange && notify);
    // While Enter runs, current still holds the old id; the branch above, with no old state, sets
    // it before Enter.
    next->Enter();
    current = id;
    return true;
  }
  if (verbose)
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source,
                        "AI::CONTROLLER\tUnnaceptable : State Requested: %d %s Current: %d %s", id, NameOf(next),
                        current, NameOf(now));
  return false;
}

// Forces a state: the old one is neither asked nor left, and the id stored is the state's own, not
// checked against the map.
bool CONTROLLER::SetCurrentState(STATE* state) {
  ZMUTEXLOCK hold(lock);
  if (!state) return false;
  state->Enter();
  current = state->GetId();
  return true;
}

bool CONTROLLER::PushState(int32_t id) {
  static const char* const source = "AI::CONTROLLER::PushState";
  // The id is not checked here; UpdateStates drops an unknown one when it reaches the front.
  // Duplicates are kept.
  pending.Add(id);
  QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, source, u"[STACK]");
  for (uint32_t i = 0; i < pending.GetSize(); ++i)
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, source, u"[%d]", pending.Get(i));
  QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, source, u"[/STACK]");
  return true;
}

bool CONTROLLER::RestartAt(int32_t id, int32_t index) {
  STATE* state = states.Get(id);
  if (!state) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "AI::CONTROLLER::RestartAt", "Unknown state %d: nothing restarted",
                        id);
    return false;
  }
  current = id;
  state->EnterAt(index);
  // Looked up after EnterAt, since entering at another index can change which stack is current.
  if (GRPANIMATION::STACK* stack = state->GetCurrentStack()) stack->ResetEvents();
  return true;
}

bool CONTROLLER::Interrupt(int32_t id) {
  // The state is told to leave but stays current. The switch itself waits for UpdateStates, where
  // that state must still accept the id. With 4 and 7 pending, Interrupt(2) gives 2, 4, 7.
  if (STATE* now = GetCurrent()) now->Leave(true);
  return pending.Insert(0, id);
}

}  // namespace AI
