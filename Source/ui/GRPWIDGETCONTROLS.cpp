// CHECKBOX, INPUTNUMBER and PROGRESS.
#include "GRPWIDGETCONTROLS.h"

#include "GRPWIDGETSTYLE.h"
#include "UTF8.h"

// ================================================================ CHECKBOX

bool CHECKBOX::SetValue(const std::string& value) {
  // The comparison is exact: "TRUE", "yes" and an empty string all ask for state 0.
  return SetState(value == "true" || value == "1" ? GRPWIDGETSTATE::CHECKED : 0);
}

// ================================================================ INPUTNUMBER

bool INPUTNUMBER::SetText(const std::string& text) {
  // An empty text skips the letter test and is stored as it is, so the field can stand blank after
  // its last digit is deleted.
  if (!text.empty() && UTF8IsAlpha(text)) return GRPWIDGET::SetText("0");
  return GRPWIDGET::SetText(text);
}

void INPUTNUMBER::RemoveAllChildren() {
  GRPWIDGET::RemoveAllChildren();
  SetText("0");
}

bool INPUTNUMBER::ApplyAttributes() {
  // The reset comes before the attributes: run after them, it would overwrite a text they set with
  // "0".
  RemoveAllChildren();
  return GRPWIDGET::ApplyAttributes();
}

bool INPUTNUMBER::OnCharacter(int code) {
  std::string text = GetText();
  if (code == 8) {
    if (!text.empty()) {
      // A text kept as given may end in a multi-byte character: drop it whole.
      size_t at = text.size() - 1;
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at--;
      // With "5é" (bytes 35 C3 A9), at steps back from A9 to C3 and the cut leaves "5".
      text.erase(at);
    }
  } else if (code == '.') {
    if (text.find('.') == std::string::npos) text += '.';
  } else if (code >= '0' && code <= '9') {
    // A lone zero gives way to the digit: "0" then 5 reads "5", while "0." then 5 reads "0.5".
    if (text == "0") text.clear();
    text += static_cast<char>(code);
  }
  SetText(text);
  return true;
}

// ================================================================ PROGRESS

void PROGRESS::SetValue(int newValue) {
  value = static_cast<float>(newValue);
  if (value > maximum) value = maximum;
  // No division by an empty range: the bar is simply empty.
  float fraction = maximum > 0.0f ? value / maximum : 0.0f;
  // Only the bar is limited below: -20 stays in value, but the width becomes 0.
  if (fraction < 0.0f) fraction = 0.0f;
  SetStyleValue(GRPSTYLEID::WIDTH, fraction, GRPSTYLEUNIT::KEYWORD);
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE;
  SetNeedsRuleMatching(true);
}
