// Form controls: the widget classes HTMLWIDGETFACTORY makes for HTML form
// elements in place of plain widgets.
//
//   CHECKBOX     an "input" of type "checkbox": reports "true" while in the
//                checked state (32), else "false"
//   INPUTNUMBER  an "input" of type "number": a text of digits and at most
//                one point, edited by typed characters
//   PROGRESS     a "progress" element: a bar whose width is value / maximum
//   SLIDER       an "input" of type "range": a track with a thumb (BAR) that
//                follows the pointer and publishes 64 when it moves
//
// A slider's range is maximum - minimum from its "max" and "min"
// attributes; an empty range counts as 1, so a slider whose ends meet
// moves its thumb and keeps the value 0.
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

class SLIDER : public GRPWIDGET {
 public:
  // The thumb: not one of the slider's children; the slider draws and
  // deletes it.
  class BAR : public GRPWIDGET {
   public:
    // The parent's page and the thumb's inline style, across the track of
    // a vertical slider or along a horizontal one.
    void ResetContentSize() override;
    // The slider becomes the parent without taking the thumb among its
    // children.
    void HangFrom(SLIDER* slider) { parent = slider; }
  };

  ~SLIDER() override;
  // The thumb "bar" once, under the slider's node; vertical when
  // "writing-mode" is vertical-lr or vertical-rl. True.
  bool CreateControl() override;
  // "max" and "min" as leading whole numbers; one that does not start
  // with a number or leaves the 32-bit range keeps 0 (logged). "value"
  // goes to ReservedHook and does not move the thumb. True.
  bool ApplyAttributes() override;
  bool DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  // 42, 54, 58 reach the parent widget as 42 from the slider; 53 and 60
  // move the thumb to the pointer, then the base handling.
  bool Notify(int message, GRPSUBJECT* subject) override;
  void ReleaseResources() override;

  float ValueToPosition(int position);
  float GetVisiblePosition();
  // Vertical: the thumb centred on the position within the track, the
  // value and the fraction from it. Horizontal: only the value answered.
  virtual float SetFromPointer(float position);
  // The thumb's node to its offset (thumb mode 1) or the origin, a layout,
  // then message 64; the answer of the publication.
  virtual bool UpdateThumb(float x, float y);
  // Thumb length visible / total of the outer height, at least 20 pixels.
  virtual bool SetThumbProportion(int visible, int total);

  static constexpr float MIN_THUMB_LENGTH = 20.0f;

  bool IsVertical() const { return vertical != 0; }
  BAR* GetBar() const { return bar; }
  float GetMaximum() const { return maximum; }
  float GetMinimum() const { return minimum; }
  float GetValue() const { return value; }
  float GetThumbLength() const { return thumbLength; }
  float GetThumbOffset() const { return thumbOffset; }
  void SetThumbLength(float length) { thumbLength = length; }
  void SetThumbMode(int mode) { thumbMode = mode; }

 protected:
  // maximum - minimum, 1 when they meet.
  float Range() const;

  int vertical = 0;
  int thumbMode = 1;
  float totalAmount = 10.0f;
  float visibleAmount = 0.0f;
  float maximum = 0.0f;
  float minimum = 0.0f;
  float thumbLength = 0.0f;
  float thumbOffset = 0.0f;
  float value = 0.0f;
  BAR* bar = nullptr;
};
