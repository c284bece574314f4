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
//   DROPLIST     a "select": the chosen option's text, and a pop-up box
//                (DROPBOX) of OPTIONs with a vertical scroll bar (SCROLLER)
//                that opens on a press and closes on a choice
//
// A slider's range is maximum - minimum from its "max" and "min"
// attributes; an empty range counts as 1, so a slider whose ends meet
// moves its thumb and keeps the value 0.
#pragma once

#include <string>
#include <vector>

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
  // Not GetValue: that is every widget's text value, which this would hide.
  float GetRangeValue() const { return value; }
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

class DROPLIST : public GRPWIDGET {
 public:
  class OPTION;

  // The pop-up box: its children are the options. Hangs from the list
  // without being one of its children; the list draws and deletes it.
  class DROPBOX : public GRPWIDGET {
   public:
    // The box's inline style, ten list heights tall, and the list's page.
    void ResetContentSize() override;
    // Grows as any widget, but never its parent: the scroller takes the
    // box's content height instead.
    bool GrowHeight(float y) override;
    // The list decides what a pointer outside the box means.
    bool OnPointerOutside() override;
    void HangFrom(DROPLIST* list) { parent = list; }
    DROPLIST* GetList() const;
  };

  // The box's vertical scroll bar: a slider whose value is the box's
  // scroll offset.
  class SCROLLER : public SLIDER {
   public:
    void ResetContentSize() override;
    void HangFrom(DROPLIST* list) { parent = list; }
    // The range the box scrolls through: the height of the first ten
    // options to the height of all of them.
    void SetBounds(float low, float high) {
      minimum = low;
      maximum = high;
    }
  };

  // One entry of the box; a press chooses it.
  class OPTION : public GRPWIDGET {
   public:
    ~OPTION() override;
    // Leaves its list's selection first: an option may be deleted on its
    // own (RemoveWidget) while the list lives on.
    void ReleaseResources() override;
    // 56 hands 65 with the option to its list and answers what the list
    // answers; other codes get the base handling.
    bool Notify(int message, GRPSUBJECT* subject) override;
    using GRPSUBJECT::Notify;
    int GetIndex() const { return index; }
    void SetIndex(int value) { index = value; }
    DROPLIST* GetList() const { return list; }
    void SetList(DROPLIST* value) { list = value; }
    // State 512 (or back to 0) and the styles of that state at the next
    // update.
    void SetSelected(bool on);

   private:
    int index = 0;
    DROPLIST* list = nullptr;
  };

  ~DROPLIST() override;
  void ReleaseResources() override;

  // The box ("dropbox", z-index 2) and the scroller ("scroller", z-index 3)
  // once, closed, observed by the list; then 36. True.
  bool CreateControl() override;
  // An "option" goes into the box (the first one is chosen at once, from
  // the tenth the scroller shows); the list's own words ("anonymous_text")
  // are its children; anything else is ignored. True.
  bool AddChild(GRPWIDGET* child, GRPWIDGET* after = nullptr) override;
  // The selection, the text and the options go; the box and scroller stay.
  void RemoveAllChildren() override;
  // The box's update, then the list's own.
  bool Update() override;
  // The list's text comes only from a choice: typing and setting text do
  // nothing, and so do attributes. True.
  bool SetText(const std::string&) override { return true; }
  bool OnCharacter(int) override { return true; }
  bool ApplyAttributes() override { return true; }
  // While open, the box and the scroller over the list's own children.
  bool DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  // The chosen option's "value", else its text; with no choice the first
  // option's; empty without options.
  std::string GetValue() override;
  // A press on the scroller captures the pointer for it (false); a pointer
  // off the scroller gives the capture back to the box; a pointer off the
  // whole list closes it. True otherwise.
  bool OnPointerOutside() override;
  // 64 from the scroller scrolls the box; 54 captures for the box; 56
  // toggles the box; 42 closes it (from the box) or gives the capture back
  // (from the scroller); 65 chooses the option it names.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // An option made straight from its text and value (the text when no
  // value is given), never parsed as markup, appended to the box. True.
  virtual bool AddOption(const std::string& text, const std::string& value = std::string());
  // Shows the box under the list with the scroller beside it, captures
  // the pointer for it, publishes 50. True.
  virtual bool Open();
  // Hides the box, lets the pointer go, publishes 51. True.
  virtual bool Close();
  // The option at that index of the box (from 0) is selected and chosen;
  // false, and the choice kept, for an index without an option.
  virtual bool SelectIndex(int index);
  // The option becomes the only selection and is chosen. True.
  virtual bool OnSelection(OPTION* option);
  virtual bool ClearSelection();
  virtual bool DeselectOthers(OPTION* option);
  // The option's text becomes the list's, the box closes, the pass
  // publishes 65 with the option, which enters state 512. True.
  virtual bool Choose(OPTION* option);

  bool IsOpen() const { return open != 0; }
  DROPBOX* GetDropBox() const { return dropBox; }
  SCROLLER* GetScroller() const { return scroller; }
  const std::vector<OPTION*>& GetSelection() const { return selection; }
  // The options of the box, in order.
  std::vector<OPTION*> GetOptions() const;
  // Drops a dying option from the selection.
  void ForgetOption(OPTION* option);

 private:
  int open = 0;
  DROPBOX* dropBox = nullptr;
  SCROLLER* scroller = nullptr;
  std::vector<OPTION*> selection;  // not owned; at most one
};
