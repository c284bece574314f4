// Form controls: the widget classes HTMLWIDGETFACTORY makes for HTML form
// elements in place of plain widgets.
//
//   CHECKBOX     an "input" of type "checkbox": reports "true" while in the
//                checked state (32), else "false"
//   INPUTNUMBER  an "input" of type "number": a text of digits and at most
//                one point, edited by typed characters
//   PROGRESS     a "progress" element: a bar whose width is value / maximum
#pragma once

#include <string>

#include "GRPWIDGET.h"

class CHECKBOX : public GRPWIDGET {
 public:
  std::string GetText() override { return GetState() == GRPWIDGETSTATE::CHECKED ? checkedText : uncheckedText; }
  // "true" or "1" enters the checked state, any other text state 0; either
  // goes through SetState, so a page without a rule for the state keeps
  // the box as it is.
  bool SetValue(const std::string& value);
  // A check box keeps its children and text: clearing a form only unchecks.
  void RemoveAllChildren() override {}

 private:
  std::string checkedText = "true";
  std::string uncheckedText = "false";
};

class INPUTNUMBER : public GRPWIDGET {
 public:
  // A non-empty text made of letters only becomes "0"; any other text,
  // the empty one included, is kept as given.
  bool SetText(const std::string& text) override;
  // The base's, then the text "0".
  void RemoveAllChildren() override;
  // Starts from "0" whatever the element held, then the base's attributes.
  bool ApplyAttributes() override;
  // 8 removes the last character; "." is appended only once; a digit
  // replaces a text of "0" or "" and is appended otherwise; other codes
  // change nothing. True.
  bool OnCharacter(int code) override;
};

class PROGRESS : public GRPWIDGET {
 public:
  bool CreateControl() override { return true; }
  void SetMax(int value) { maximum = static_cast<float>(value); }
  // The value, cut to the maximum, sets the width to value / maximum; a
  // maximum of 0 (or below) shows an empty bar.
  void SetValue(int value);
  float GetProgressValue() const { return value; }
  float GetMax() const { return maximum; }

 private:
  float value = 0.0f;
  float maximum = 0.0f;
};
