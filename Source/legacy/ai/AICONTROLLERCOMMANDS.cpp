// Commands a controller runs, and the animation events it listens to.
#include "AI.h"
#include "GRPANIMATION.h"
#include "LOG.h"
#include "SNDMANAGER.h"
#include "ZVAR.h"

namespace AI {

// Carries out commands on a controller and subscribes it to animation events. A pressed button
// reaches this method through ProcessById, and the command's type selects a state change, a queued
// state, new overlay statuses or new variable values. Overlay statuses are only written here; the
// next UpdateOverlays acts on them. A null command gives false, an unknown type true.
bool CONTROLLER::Process(COMMAND* command) {
  if (!command) return false;
  switch (command->type) {
    case COMMAND::CHANGE_STATE: return ChangeState(command->state, true);

    case COMMAND::CHANGE_OVERLAYS:
      for (uint32_t i = 0; i < command->overlays.GetSize(); ++i)
        if (OVERLAY* overlay = overlays.Get(command->overlays.GetKey(i)))
          overlay->SetStatus(command->overlays.GetElement(i));
      return true;

    case COMMAND::ALTER_PROPERTIES:
      for (uint32_t i = 0; i < command->properties.GetSize(); ++i) {
        const int index = variables.Find(command->properties.GetKey(i));
        ZVAR* value = command->properties.GetElement(i);
        // Properties can only set variables the controller already has; other names are skipped.
        if (index < 0 || !value) continue;
        // A reference to the map's own slot, so a value created below is stored in the map.
        ZVAR*& variable = variables.FastGetElement(static_cast<uint32_t>(index));
        if (!variable) variable = new ZVAR;
        *variable = *value;
        // Sent once per variable set, so two known names and one unknown give two messages. The
        // qualifier is needed because the controller's own Notify hides the base class's.
        GRPSUBJECT::Notify(GRPMESSAGE::VARIABLES_SET);
      }
      return true;

    case COMMAND::PUSH_STATE:
      // Only a repeat of the newest entry is dropped: after 4, another 4 is ignored, but after 4,
      // 7 it is queued again.
      if (!pending.IsEmpty() && pending.GetLast() == command->state) return true;
      if (verbose && !pending.IsEmpty())
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "AI::CONTROLLER::Process",
                            "Pushing state: %d over %d states [current:%s]", command->state,
                            static_cast<int>(pending.GetSize()), GetName().c_str());
      return PushState(command->state);

    case COMMAND::SET_STATE: return SetState(command->state);

    default: return true;
  }
}

bool CONTROLLER::ProcessById(int32_t id) { return Process(commands.Get(id)); }

void CONTROLLER::SubscribeAnimationEvents() {
  GRPANIMATION::CONTROL* control = GetAnimationControl();
  if (!control) return;
  ZMAP<int, GRPANIMATION::STACK*>& stacks = control->GetStacks();
  for (uint32_t s = 0; s < stacks.GetSize(); ++s) {
    GRPANIMATION::STACK* stack = stacks.FastGetElement(s);
    if (!stack) continue;
    for (GRPANIMATION::EVENT* event : stack->GetEvents()) {
      if (!event) continue;
      auto* listener = dynamic_cast<SNDANIMATIONLISTENER*>(event);
      const bool playlist = listener && listener->GetType() == SNDANIMATIONLISTENER::PLAY_PLAYLIST;
      // Signal events are wanted, and playlist listeners whatever their action.
      if (event->GetAction() != GRPANIMATION::EVENT::SIGNAL && !playlist) continue;
      // A second call must not make every message arrive twice.
      if (GetSubjects().Find(event) >= 0) continue;
      Subscribe(event);
    }
  }
}

}  // namespace AI
