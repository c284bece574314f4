// Animation stacks: frame and tick conversion over the local range, the
// speed, acceleration and damping of a playing stack, and the layer commands.
#include <cstdint>

#include "GRPANIMATION.h"

namespace GRPANIMATION {

STACK::STACK() { type = GRPKIND::ANIMATION_STACK; }

// Layers and events handed to the stack belong to it and are deleted with it.
STACK::~STACK() {
  for (LAYER* layer : layers) delete layer;
  for (EVENT* event : events) delete event;
}

bool STACK::AddLayer(LAYER* layer) {
  if (!layer) return false;
  layer->SetStack(this);
  layers.push_back(layer);
  return true;
}

LAYER* STACK::GetLayer(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= layers.size()) return nullptr;
  return layers[static_cast<size_t>(index)];
}

double STACK::GetFrameRate() const { return control ? control->GetFrameRate() : 30.0; }

// Ticks are scaled over the whole number of frames in the local range. With a stop at two seconds
// and 30 frames a second the count is 60, so one second gives frame 30. A stop of 0 would divide
// by zero and is answered with frame 0.
int32_t STACK::TimeToFrame(int64_t ticks) const {
  if (localStop == 0) return 0;
  const double stop = static_cast<double>(localStop);
  const int64_t count = TruncateTicks(stop * GetFrameRate() / static_cast<double>(TICKS_PER_SECOND));
  return TruncateFrame(static_cast<double>(count) * (static_cast<double>(ticks) / stop));
}

int64_t STACK::FrameToTime(int64_t frame) const {
  const double stop = static_cast<double>(localStop);
  const int64_t count = TruncateTicks(stop * GetFrameRate() / static_cast<double>(TICKS_PER_SECOND));
  // A range shorter than one frame truncates to a count of 0, which must not reach the division
  // below.
  if (count == 0) return 0;
  return TruncateTicks(static_cast<double>(frame) / static_cast<double>(count) * stop);
}

bool STACK::SetRange(int64_t startFrame, int64_t endFrame) {
  // Both ends are converted before either is stored, because FrameToTime scales by localStop.
  // Storing the new stop first would convert the other end against the wrong range.
  const int64_t startTicks = FrameToTime(startFrame);
  const int64_t stopTicks = FrameToTime(endFrame);
  localStart = startTicks;
  localStop = stopTicks;
  return true;
}

int64_t STACK::GetFrameCount() const {
  if (layers.empty() || !layers[0]) return 0;
  // Frame 0 counts too, so a first layer ending at frame 60 has 61 frames.
  return static_cast<int64_t>(TimeToFrame(layers[0]->GetEnd())) + 1;
}

void STACK::SetFrame(int64_t frame) {
  for (LAYER* layer : layers)
    if (layer) layer->SetFrame(frame);
}

int32_t STACK::GetFrame() const { return layers.empty() || !layers[0] ? 0 : layers[0]->GetFrame(); }

void STACK::ShowFrame(int64_t frame) {
  // Activation comes first, since Start ends in Update, which does nothing on an inactive stack.
  SetActive(true);
  SetFrame(frame);
  Start();
}

void STACK::SetActive(bool on) {
  active = on ? 1 : 0;
  for (LAYER* layer : layers)
    if (layer) layer->SetActive(on);
}

bool STACK::SetControl(CONTROL* owner) {
  if (!owner) return false;
  control = owner;
  return true;
}

void STACK::SetLoopMode(int32_t mode) {
  loopMode = mode;
  for (LAYER* layer : layers)
    if (layer) layer->SetLoopMode(mode);
}

bool STACK::Reset() {
  resetMark = 0;
  for (LAYER* layer : layers)
    if (layer && layer->IsActive()) layer->Play();
  return true;
}

bool STACK::Start() {
  for (LAYER* layer : layers)
    if (layer) layer->Hold();
  // While holding, Update runs no events and passes a step of 0, so the layers apply their curves
  // at the present time without advancing.
  state = LAYER::HOLDING;
  Update(0);
  return true;
}

bool STACK::StopLayers() {
  for (LAYER* layer : layers)
    if (layer && layer->IsActive()) layer->Deactivate();
  return true;
}

bool STACK::Rewind() {
  damping = 0.0f;
  finished = 0;
  for (LAYER* layer : layers)
    if (layer) layer->Rewind();
  return true;
}

bool STACK::ResetLayerTimes() {
  finished = 0;
  for (LAYER* layer : layers)
    if (layer) layer->JumpToEnd();
  return true;
}

bool STACK::ReverseLayers() {
  for (LAYER* layer : layers)
    if (layer) layer->ReverseDirection();
  return true;
}

bool STACK::MarkReset() {
  resetMark = 1;
  return true;
}

// The first match in layer order wins, and a node matches only if it has a curve on that channel.
NODE* STACK::FindNode(const std::string& targetName, int32_t propertyType, int channel) const {
  for (LAYER* layer : layers) {
    if (!layer) continue;
    for (NODE* node : layer->GetNodes())
      if (node && node->GetTargetName() == targetName && node->GetPropertyType() == propertyType &&
          node->GetCurves().Find(channel) >= 0)
        return node;
  }
  return nullptr;
}

bool STACK::FitToCurves() {
  for (LAYER* layer : layers)
    if (layer) layer->FitStackToCurves();
  return true;
}

void STACK::Update(int64_t step) {
  if (!active) {
    state = LAYER::HOLDING;
    return;
  }
  int64_t scaledStep = 0;
  if (state == LAYER::PLAYING) {
    // Both are added once per call, not scaled by the step, so the change of speed depends on how
    // often Update runs.
    speed += acceleration;
    speed -= deceleration;
    // A step of 1000 at speed 2 with damping 0.25 becomes 1500.
    const double scaled = static_cast<double>(step) * static_cast<double>(speed) * (1.0 - static_cast<double>(damping));
    // Damping above 1 or a negative speed would wrap round to a huge step.
    if (scaled > 0.0) scaledStep = TruncateTicks(scaled);
    // Events run before the layers move and so see the clocks left by the previous update. Changes
    // they make to speed or damping count from the next call, as the step is already computed.
    ProcessEvents(scaledStep);
  }
  for (size_t i = layers.size(); i-- > 0;) {
    LAYER* layer = layers[i];
    if (!layer) continue;
    // The state is read again for each layer, because an event may just have put the stack on hold
    // through ShowFrame. If the stack was not playing on entry, the step is 0 even when a layer
    // switches the state to PLAYING in this loop, so movement starts with the next call.
    layer->Update(state == LAYER::PLAYING ? scaledStep : 0);
    if (layer->IsFinished())
      finished = 1;
    else if (layer->GetState() != LAYER::HOLDING)
      state = LAYER::PLAYING;
  }
}

}  // namespace GRPANIMATION
