// Animation events: entering, staying in and leaving a span of frames, and
// the actions they take on their stack.
#include "GRPANIMATION.h"

namespace GRPANIMATION {

namespace {
// The damping at which a slow-down counts as stopped.
constexpr float STOPPED_DAMPING = 0.997f;
}  // namespace

// The frame is kept even without a stack, so that Attach can turn it into ticks later.
void EVENT::SetStart(float frame) {
  startFrame = frame;
  if (stack) startTicks = stack->FrameToTime(TruncateTicks(frame));
}

void EVENT::SetEnd(float frame) {
  endFrame = frame;
  if (stack) endTicks = stack->FrameToTime(TruncateTicks(frame));
}

// The frame counts from the stack's range start. That start is turned into a frame number and
// added before SetStart does the conversion to ticks; without a stack the frame is taken as it is.
void EVENT::SetStartAfterRange(float frame) {
  if (stack) frame += static_cast<float>(stack->TimeToFrame(stack->GetRangeStart()));
  SetStart(frame);
}

void EVENT::SetEndAfterRange(float frame) {
  if (stack) frame += static_cast<float>(stack->TimeToFrame(stack->GetRangeStart()));
  SetEnd(frame);
}

// Frames set before there was a stack get their ticks here. FrameToTime depends on the stack's
// local stop and frame rate at this moment. A null owner only detaches and leaves the old ticks
// standing.
void EVENT::Attach(STACK* owner) {
  stack = owner;
  if (!stack) return;
  startTicks = stack->FrameToTime(TruncateTicks(startFrame));
  endTicks = stack->FrameToTime(TruncateTicks(endFrame));
  spanTicks = endTicks - startTicks;
  span = endFrame - startFrame;
}

void EVENT::Reset(bool enabled) {
  // SIGNAL events are rearmed whatever the argument is, and without a message. STACK::ResetEvents
  // passes false, so it disarms the events with other actions, and OnPass, OnInside and OnLeave
  // then ignore them.
  if (action == SIGNAL) {
    disarmed = 0;
    return;
  }
  disarmed = enabled ? 0 : 1;
  Notify(enabled ? GRPMESSAGE::REARMED : GRPMESSAGE::REARMED_FLAGGED);
  OnReset(disarmed != 0);
  passCount = 0;
}

void EVENT::OnPass(int64_t /*time*/) {
  if (disarmed) return;
  // Only every passInterval-th entry acts. With an interval of 3, the first two entries return
  // with inside at 0 and the third one acts and restarts the count.
  if (++passCount < passInterval) {
    inside = 0;
    return;
  }
  // Set before the action, because ProcessEvents tests it right after this call to choose between
  // staying in and leaving.
  inside = 1;
  passCount = 0;
  if (action == SIGNAL) {
    Notify(GRPMESSAGE::EVENT_ACTION);
    return;
  }
  if (!stack) return;
  switch (action) {
    case REPLAY: stack->ShowFrame(TruncateTicks(startFrame)); break;
    case JUMP_TO_END:
      stack->ResetLayerTimes();
      stack->SetFinished(true);
      break;
    case SHOW_START:
      stack->ShowFrame(TruncateTicks(startFrame));
      stack->SetFinished(true);
      break;
    case SHOW_END:
    // OnLeave gives this speed back to the stack for both actions.
    case SLOW_DOWN: savedSpeed = stack->GetSpeed(); break;
    case REVERSE: stack->ReverseLayers(); break;
    default: break;
  }
}

void EVENT::OnInside(int64_t time) {
  if (action != SLOW_DOWN || disarmed || !inside || !stack || spanTicks == 0) return;
  // Damping grows with the part of the span already covered: with a start of 1000 and a span of
  // 400 ticks, time 1100 gives 0.25, and the stack then moves at 0.75 of its step. Near 1 the
  // clock would barely creep on, so from 0.997 it is put on the end frame directly.
  if (static_cast<double>(stack->GetDamping()) < static_cast<double>(STOPPED_DAMPING))
    stack->SetDamping(static_cast<float>(time - startTicks) / static_cast<float>(spanTicks));
  else
    stack->SetFrame(TruncateTicks(endFrame));
}

void EVENT::OnLeave(int64_t /*time*/) {
  if (disarmed || !inside) return;
  passCount = 0;
  inside = 0;
  if (!stack) return;
  switch (action) {
    case REPLAY: stack->Start(); break;
    case SHOW_START: stack->SetFinished(true); break;
    case SHOW_END:
    case SLOW_DOWN:
      stack->ShowFrame(TruncateTicks(endFrame));
      stack->SetSpeed(savedSpeed);
      stack->SetFinished(true);
      break;
    case REVERSE: stack->ReverseLayers(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- on the stack

bool STACK::AddEvent(EVENT* event) {
  // A null event is stored as well, so loops over the events must test for it. The stack deletes
  // its events in its destructor.
  events.push_back(event);
  if (event) event->Attach(this);
  return true;
}

EVENT* STACK::GetEvent(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= events.size()) return nullptr;
  return events[static_cast<size_t>(index)];
}

bool STACK::ResetEvents() {
  damping = 0.0f;
  for (EVENT* event : events)
    if (event) event->Reset(false);
  Reset();
  finished = 0;
  return true;
}

void STACK::ProcessEvents(int64_t /*step*/) {
  for (size_t e = events.size(); e-- > 0;) {
    EVENT* event = events[e];
    if (!event) continue;
    for (size_t l = layers.size(); l-- > 0;) {
      LAYER* layer = layers[l];
      if (!layer || !layer->IsActive() || event->IsDisarmed()) continue;
      // Unsigned, so a negative clock counts as past every span.
      const auto now = static_cast<uint64_t>(layer->GetTime());
      const auto before = static_cast<uint64_t>(layer->GetPreviousTime());
      event->SetLastTime(layer->GetTime());
      event->SetPreviousTime(layer->GetPreviousTime());
      const auto start = static_cast<uint64_t>(event->GetStartTicks());
      const auto end = static_cast<uint64_t>(event->GetEndTicks());
      // Entry needs a clock that has reached the start and was not already past it. With a start
      // of 100, going from 90 to 110 enters and going from 110 to 120 does not. The test before >=
      // now lets in a clock that stood still or wrapped, such as 900 to 150.
      if (!event->IsInside() && now >= start && (before <= start || before >= now) &&
          event->Notify(GRPMESSAGE::STARTED))
        event->OnPass(layer->GetTime());
      if (!event->IsInside()) continue;
      // A step that jumps over a whole short span enters and leaves in the same pass, so both
      // actions still run.
      if (now >= end) {
        if (event->Notify(GRPMESSAGE::ENDED)) event->OnLeave(layer->GetTime());
      } else if (event->Notify(GRPMESSAGE::INSIDE)) {
        event->OnInside(layer->GetTime());
      }
    }
  }
}

}  // namespace GRPANIMATION
