// The Windows mouse: polls its three buttons and the pointer once per frame
// and takes the wheel from raw mouse records in a subclass of the screen
// window.
//
// Buttons, in list order: right (109), left (110), middle (111); one cursor
// per button, at the same index, each with id 1. Cursor 0 carries the
// pointer: its x and y are pixels from the left and from the bottom of the
// window's client area (y up, unclamped), passed through its rectangle
// mapping; z is the accumulated wheel (one notch is 1.0, consumers reset it);
// its client position counts from the top-left corner, y down. The other
// cursors get the same x and y and record their button's motion path.
//
// States move in the update: 2 when a button is down and was pressed since
// the previous poll, 3 while it stays down, 1 on the first update that sees
// it up, then 0. A click that begins and ends between two updates is seen up.
//
// The window's button messages tell each press and release with its place.
// When more than one press came between two updates (a click and then
// another, quicker than a frame), the poll would show only the last one, at
// its place: the presses and releases heard are then served one an update,
// in their order, each with the pointer where it was made, until the mouse
// has caught up; then the poll takes over again. The update takes the
// button messages still queued for the window first, so no press the poll
// sees is heard only later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "INPDEVICE.h"
#include "WIN32.h"

class INPWINDOWSDEVICEMOUSE : public INPDEVICE {
 public:
  // Attaches to the screen when given one, adds the buttons and cursors and
  // becomes active.
  explicit INPWINDOWSDEVICEMOUSE(GRPSCREEN* screen);
  // Deletes the buttons and cursors and leaves the window's subclass chain.
  ~INPWINDOWSDEVICEMOUSE() override;

  // Registers raw mouse input for the screen's window and subclasses it. True.
  bool Attach(GRPSCREEN* screen) override;
  // Updates once more, writes cursor 0's offset from the window's centre and
  // moves the pointer back there. False, as every device answers.
  bool GetRelativeMotion(int& dx, int& dy) override;
  // Moves the pointer to the centre of the screen. True.
  bool CenterCursor() override;
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  bool Update() override;
  // Moves the system pointer to the screen coordinates.
  void SetCursorPosition(int x, int y, int, int) override;

  // Adds one raw record's wheel delta, in notches, to cursor 0's z.
  void OnRawInput(HRAWINPUT input);
  // Keeps a button message's press or release, with its client place, for
  // the next update; false for any other message.
  bool OnButtonMessage(UINT message, LPARAM place);

  GRPSCREEN* GetScreen() const { return screen; }

  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);

 private:
  // The window of the attached screen, or null.
  HWND GetWindow() const;

  // A press or a release the window heard: the button's index in the list,
  // and the pointer's client place (y down).
  struct BUTTONEVENT {
    uint32_t button;
    bool down;
    int x, y;
  };
  // Takes the button messages waiting in the window's queue and dispatches
  // them, so the heard events hold every press the key state shows.
  void HearQueuedButtons();
  // The events heard since the last update join the backlog when they hold
  // more than one press, or while it still holds any.
  void TakeHeardEvents();
  // The button's state after the event served to it, or after an update in
  // which it waits for its next one in the backlog.
  static void Serve(INPBUTTON* button, INPCURSOR* cursor, bool down);
  static void Wait(INPBUTTON* button);
  bool Waits(uint32_t button) const;

  // At most this many events wait; beyond it the oldest are dropped (a
  // player clicking faster than a stalled program draws).
  static constexpr size_t BacklogLimit = 16;

  GRPSCREEN* screen = nullptr;
  std::vector<BUTTONEVENT> heard;
  std::deque<BUTTONEVENT> backlog;
  HWND subclassedWindow = nullptr;
  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
};
