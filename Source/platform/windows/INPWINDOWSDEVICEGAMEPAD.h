// The Windows gamepad: polls one XInput controller per update and turns its
// A, B, X and Y buttons into button states. START, BACK, the shoulders and
// the d-pad are only reported as lines on standard output; sticks and
// triggers are not read, and the four cursors never move.
//
// A button seen down by a poll moves 0 or 1 to 2 (pressed) and 2 or 3 to 3
// (held); seen up, it moves 2 or 3 to 1 (released) and 1 to 0. An absent
// controller leaves every state as it is.
#pragma once

#include "INPDEVICE.h"

class INPWINDOWSDEVICEGAMEPAD : public INPGAMEPAD {
 public:
  // padIndex: the XInput user index, 0 to 3.
  explicit INPWINDOWSDEVICEGAMEPAD(int padIndex);
  ~INPWINDOWSDEVICEGAMEPAD() override;

  bool Attach(GRPSCREEN*) override { return true; }
  bool GetRelativeMotion(int&, int&) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  // One poll of the controller; false, whatever it saw.
  bool Update() override;

  // A poll saw the button down; true.
  bool OnPressed(int32_t code);
  // A poll saw the button up; true.
  bool OnRelased(int32_t code);

  int GetPadIndex() const { return padIndex; }

 private:
  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
  int padIndex = 0;
};
