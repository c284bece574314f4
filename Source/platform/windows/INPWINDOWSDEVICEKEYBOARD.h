// The Windows keyboard: raw keyboard records reach it through a replaced
// window procedure of the screen window; it keeps one button per supported
// key and moves their states as records arrive and once per frame.
//
// A key pressed during a message drain reads 2 (pressed) until the next
// update and 3 (held) afterwards; a key let go reads 1 (released) until the
// next update and 0 afterwards. A key pressed and let go within one drain
// reads 1, then 0. Only one keyboard is hooked into a window at a time.
#pragma once

#include "INPDEVICE.h"
#include "WIN32.h"

class INPWINDOWSDEVICEKEYBOARD : public INPKEYBOARD {
 public:
  // Attaches to the screen (null: stays unattached), builds the key table
  // and becomes active.
  explicit INPWINDOWSDEVICEKEYBOARD(GRPSCREEN* screen);
  // Deletes the buttons; a window still hooked to this keyboard gets its
  // previous procedure back.
  ~INPWINDOWSDEVICEKEYBOARD() override;

  // Registers raw keyboard input for the main screen window and routes the
  // window's messages through WindowProc. True.
  bool Attach(GRPSCREEN* screen) override;
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  // Puts every key up (states unchanged) and releases it on the next read.
  bool ReleaseAll() override;
  // 2 becomes 3 for keys down, 1 becomes 0 for keys up.
  bool Update() override;

  // Adds the 92 keys with their characters and names. True.
  bool BuildKeyTable();
  // The input code of a virtual key; -1 for a key outside the table.
  static int32_t InputCodeOf(uint16_t virtualKey);
  // Applies one raw keyboard record.
  void ProcessRawInput(HRAWINPUT input);

  GRPSCREEN* GetScreen() const { return screen; }

  // Takes WM_INPUT for the keyboard of the window's user data while the
  // window is in the foreground; passes every other message on.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  ZVECTOR<INPBUTTON*> buttons;
  GRPSCREEN* screen = nullptr;
};
