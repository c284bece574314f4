// Animation nodes: the values of one property's curves sent to its target.
#include <string>

#include "CODES.h"
#include "GRPANIMATION.h"
#include "GRPNODE.h"

namespace GRPANIMATION {

NODE::NODE() { type = GRPKIND::ANIMATION_NODE; }

NODE::~NODE() = default;

// The layer gets the curve too, since it is the layer that evaluates its curves and deletes them.
bool NODE::AddCurve(int channel, CURVE* curve) {
  if (layer) layer->AddCurve(curve);
  return curves.Add(channel, curve);
}

// The target must not be null here; Apply and LAYER::Rewind test it before calling.
void NODE::SendDefaults() {
  for (uint32_t i = 0; i < defaultValues.GetSize(); ++i)
    target->SetAnimatedProperty(this, propertyType, defaultValues.FastGetKey(i), defaultValues.FastGetElement(i), 0.0);
}

void NODE::Apply(int64_t /*time*/) {
  if (!target) return;
  // Defaults go first, so a channel without an active curve falls back to its default while the
  // others are overwritten below.
  SendDefaults();
  for (uint32_t i = 0; i < curves.GetSize(); ++i) {
    CURVE* curve = curves.FastGetElement(i);
    if (!curve || !curve->active) continue;
    const int channel = curves.FastGetKey(i);
    const double value = static_cast<double>(curve->GetValue()) + static_cast<double>(offsets.Get(channel));
    const double base = static_cast<double>(defaultValues.Get(channel));
    for (GRPANIMATABLE* listener : listeners) listener->SetAnimatedProperty(this, propertyType, channel, value, base);
    // A target that refuses the channel switches the curve off, so later calls skip it. Listeners
    // have already received this value.
    if (!target->SetAnimatedProperty(this, propertyType, channel, value, base)) curve->active = 0;
  }
}

bool NODE::AddListener(const std::string& text, GRPANIMATABLE* listener) {
  if (!listener) return false;
  STACK* stack = layer ? layer->GetStack() : nullptr;
  CONTROL* control = stack ? stack->GetControl() : nullptr;
  bool matched = false;
  for (uint32_t i = 0; i < curves.GetSize(); ++i) {
    CURVE* curve = curves.FastGetElement(i);
    // The text may stand anywhere in the curve's name. One call can match several curves, and the
    // listener is added once for each.
    if (!curve || curve->GetName().find(text) == std::string::npos) continue;
    if (control) control->AddTarget(listener, this);
    listeners.push_back(listener);
    matched = true;
  }
  return matched;
}

}  // namespace GRPANIMATION
