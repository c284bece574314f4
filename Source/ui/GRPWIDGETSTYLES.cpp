// GRPWIDGET: the style-value store, the cascade's last step, colours and
// the state value.
#include <cmath>

#include "GRPWIDGET.h"
#include "GRPWIDGETALIGNER.h"
#include "GRPWIDGETPAGE.h"

// ================================================================ style values

GRPWIDGETSTYLE* GRPWIDGET::DefaultRecord(int styleId) const {
  GRPSTYLEPROCESSORCSS* processor = page ? page->GetStyleProcessor() : nullptr;
  return processor ? processor->FindDefaultStyle(styleId) : nullptr;
}

bool GRPWIDGET::SetStyleValue(int styleId, float value, int unit) {
  return styleValues.Set(styleId, value) && styleUnits.Set(styleId, unit);
}

float GRPWIDGET::GetStyleValue(int styleId) {
  float value = styleValues.Get(styleId);
  if (!parent) return value;
  if (value == 0.0f) {
    GRPWIDGETSTYLE* record = DefaultRecord(styleId);
    return record && record->inherited ? parent->GetStyleValue(styleId) : 0.0f;
  }
  if (styleUnits.Get(styleId) == GRPSTYLEUNIT::PERCENT) {
    GRPWIDGETSTYLE* record = DefaultRecord(styleId);
    if (record && record->percentageBase != 0) {
      return value / 100.0f * parent->GetStyleValue(record->percentageBase);
    }
  }
  return value;
}

int GRPWIDGET::GetStyleUnit(int styleId) {
  int unit = styleUnits.Get(styleId);
  if (unit != 0 || !parent) return unit;
  return parent->GetStyleUnit(styleId);
}

bool GRPWIDGET::HasStyle(int styleId) {
  return styleValues.Find(styleId) >= 0 || inlineStyle.declarations.count(styleId) > 0;
}

bool GRPWIDGET::SetInlineStyle(const std::string& text) {
  GRPSTYLEPROCESSORCSS* processor = page ? page->GetStyleProcessor() : nullptr;
  if (!processor || !processor->Process(&inlineStyle, text)) return false;
  dirty |= GRPWIDGETDIRTY::STYLES;
  return true;
}

void GRPWIDGET::ResetBorderImage() { SetStyleValue(GRPSTYLEID::BORDER_IMAGE, 0.0f, GRPSTYLEUNIT::KEYWORD); }

void GRPWIDGET::ApplyStyles() {
  // By index: applying a rule may not grow the list, but a control's
  // override of a part operation could make the page match again.
  for (size_t i = 0; i < matchedRules.size(); i++) {
    GRPWIDGETSTYLECLASS* rule = matchedRules[i];
    if (rule->Matches(this)) rule->ApplyTo(this);
  }
  inlineStyle.ApplyTo(this);
  dirty &= ~GRPWIDGETDIRTY::STYLES;
}

// Animation curves name the style in their channel, whatever their type.
bool GRPWIDGET::SetAnimatedProperty(GRPSUBJECT*, int32_t, int32_t channel, double value, double) {
  return SetStyleValue(channel, static_cast<float>(std::trunc(value)), GRPSTYLEUNIT::KEYWORD);
}

// ================================================================ colours

GRPCOLOR GRPWIDGET::GetColor(int slot) {
  auto found = colors.find(slot);
  if (found != colors.end()) return found->second;
  return parent ? parent->GetColor(slot) : GRPCOLOR();
}

// ================================================================ state

bool GRPWIDGET::HasStateRule(int value) {
  for (GRPWIDGETSTYLECLASS* rule : matchedRules) {
    for (GRPWIDGETSTYLESELECTOR* part : rule->chain) {
      if (part->state == value) return true;
    }
  }
  return false;
}

bool GRPWIDGET::ForceState(int value) {
  if (value == state) return true;
  if (!HasStateRule(value)) return true;
  if (parent) parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  dirty |= GRPWIDGETDIRTY::STYLES;
  state = value;
  return true;
}

void GRPWIDGET::SetEnabled(bool on) {
  ForceState(on ? 0 : GRPWIDGETSTATE::DISABLED);
  enabled = on;
}

bool GRPWIDGET::IsEnabled() {
  for (GRPWIDGET* widget = this; widget; widget = widget->parent) {
    if (!widget->enabled) return false;
  }
  return state != GRPWIDGETSTATE::DISABLED;
}

bool GRPWIDGET::IsShown() {
  for (GRPWIDGET* widget = this; widget; widget = widget->parent) {
    if (!widget->visible) return false;
  }
  return node && node->IsVisible();
}

// "display: none" takes the widget out of the page: it is neither laid out
// nor drawn, and takes no room (the head and its title text among them).
bool GRPWIDGET::IsDisplayed() {
  const float display = GetStyleValue(GRPSTYLEID::DISPLAY);
  return displayed && display != 1.0f && display != static_cast<float>(GRPWIDGETDISPLAY::NONE);
}

bool GRPWIDGET::IsVisible() { return visible && IsDisplayed(); }

void GRPWIDGET::SetVisible(bool on) {
  ForceState(on ? 0 : GRPWIDGETSTATE::DISABLED);
  visible = on;
  if (node) node->SetVisible(on);
}

bool GRPWIDGET::SetDisplayed(bool on) {
  if (displayed == on) return false;
  displayed = on;
  dirty |= GRPWIDGETDIRTY::LAYOUT;
  if (parent) parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  return true;
}

