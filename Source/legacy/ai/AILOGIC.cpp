// The logic of one scene object: its controllers, updated once a frame, and
// the commands fired by the input buttons pressed in that frame.
#include "AI.h"
#include "INPDEVICE.h"

namespace AI {

// Owns the controllers of one scene object and deletes them with itself. Update steps the
// controllers first and runs the commands of pressed buttons after that, so a state queued by a
// button is served by the next Update. A command's key in its controller's map is also the button
// that fires it. The state methods at the end act on the first controller alone, and messages from
// all added controllers are relayed to this object's observers.
LOGIC::~LOGIC() {
  controllers.DeleteContents();
  controllers.DeleteAll();
}

bool LOGIC::Notify(int message, GRPSUBJECT* subject) { return NotifyFrom(message, subject); }

bool LOGIC::AddController(CONTROLLER* controller) {
  if (!controller) return false;
  controllers.Add(controller);
  // A second subscription would make each message arrive twice.
  if (controller->GetObservers().Find(this) >= 0) return true;
  return Subscribe(controller);
}

CONTROLLER* LOGIC::FindController(const std::string& name) const {
  for (uint32_t i = 0; i < controllers.GetSize(); ++i) {
    CONTROLLER* controller = controllers.Get(i);
    if (controller && controller->GetName() == name) return controller;
  }
  return nullptr;
}

bool LOGIC::Update(INPDEVICE* device) {
  // Taken once for both loops, so a controller added during the pass waits for the next frame.
  const uint32_t count = controllers.GetSize();
  for (uint32_t i = 0; i < count; ++i)
    if (CONTROLLER* controller = controllers.Get(i)) controller->Update();
  // Without an input device the controllers have still been stepped; only the commands are
  // skipped.
  if (!device) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CONTROLLER* controller = controllers.Get(i);
    if (!controller) continue;
    ZMAP<int32_t, COMMAND*>& commands = controller->GetCommands();
    for (uint32_t c = 0; c < commands.GetSize(); ++c) {
      const int32_t id = commands.GetKey(c);
      if (device->GetButtonState(id) == INPBUTTON::PRESSED) controller->ProcessById(id);
    }
  }
  return false;
}

// ---------------------------------------------------------------- controller 0

bool LOGIC::ChangeState(int32_t id, bool notify) {
  CONTROLLER* first = First();
  return first && first->ChangeState(id, notify);
}

int32_t LOGIC::GetCurrentState() {
  CONTROLLER* first = First();
  // -1 says that there is no controller to ask.
  return first ? first->GetCurrentStateId() : -1;
}

bool LOGIC::SetCurrentState(STATE* state) {
  CONTROLLER* first = First();
  return first && first->SetCurrentState(state);
}

bool LOGIC::SetState(int32_t id) {
  CONTROLLER* first = First();
  return first && first->SetState(id);
}

int32_t LOGIC::GetStackSize() {
  CONTROLLER* first = First();
  return first ? static_cast<int32_t>(first->GetPendingStates().GetSize()) : 0;
}

bool LOGIC::PushState(STATE* state) {
  CONTROLLER* first = First();
  // Only the id is queued, so the controller must hold a state under that id when its turn comes.
  return first && state && first->PushState(state->GetId());
}

bool LOGIC::PushState(int32_t id) {
  CONTROLLER* first = First();
  return first && first->PushState(id);
}

}  // namespace AI
