// The Windows mouse: its three buttons from the window's button messages and
// the wheel from raw mouse records, both heard in a subclass of the screen
// window, and the pointer polled once per frame.
//
// Buttons, in list order: right (109), left (110), middle (111); one cursor
// per button, at the same index, each with id 1. Cursor 0 carries the
// pointer: its x and y are pixels from the left and from the bottom of the
// window's client area (y up, unclamped), passed through its rectangle
// mapping; z is the accumulated wheel (one notch is 1.0, consumers reset it);
// its client position counts from the top-left corner, y down. The other
// cursors get the same x and y and record their button's motion path.
//
// States move in the update: 2 when a button was pressed since the
// previous update, 3 while it stays down, 1 on the first update that sees
// it up, then 0. A click that begins and ends between two updates reads
// pressed, then released at the next update.
//
// The presses and releases are the window's button messages, each with the
// place it was made and the frames presented by then (INPMANAGER): the one
// source of the buttons' states. The key state only lets go of a button
// whose release never reached the window. When more than one press came
// between two updates (a click and then another, quicker than a frame),
// the events are served one an update, in their order, each with the
// pointer where it was made, until the mouse has caught up. A press the
// manager refuses (made before the screen that now reads the mouse was on
// the display) is dropped with its release: the button stays up. The update
// (and TakeWaitingInput, just before a frame is presented) takes the button
// messages still queued for the window first, so every press is stamped
// with the frame on the display when it was made.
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
  // Takes the window's queued button messages in (HearQueuedButtons).
  void TakeWaitingInput() override { HearQueuedButtons(); }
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
  // the pointer's client place (y down), and the frames presented when it
  // was heard.
  struct BUTTONEVENT {
    uint32_t button;
    bool down;
    int x, y;
    uint64_t stamp;
  };
  // Takes the button messages waiting in the window's queue and dispatches
  // them, so the heard events hold every press made so far.
  void HearQueuedButtons();
  // The events heard since the last update join the backlog when they hold
  // more than one press, or while it still holds any.
  void TakeHeardEvents();
  // Drops refused presses at the backlog's front, and the releases of the
  // presses dropped.
  void DropRefused();
  // Whether the manager takes the press (a mouse with no manager takes all).
  bool Takes(const BUTTONEVENT& event) const;
  // The button after this update's events for it (none: it stays down or
  // goes on up), in their order.
  void Apply(uint32_t index, const BUTTONEVENT* first, const BUTTONEVENT* last);

  // At most this many events wait; beyond it the oldest are dropped (a
  // player clicking faster than a stalled program draws).
  static constexpr size_t BacklogLimit = 16;
  static constexpr uint32_t ButtonCount = 3;

  GRPSCREEN* screen = nullptr;
  std::vector<BUTTONEVENT> heard;
  std::deque<BUTTONEVENT> backlog;
  // Per button: down by the events served, and a refused press whose
  // release is still to come.
  bool down[ButtonCount] = {};
  bool refused[ButtonCount] = {};
  HWND subclassedWindow = nullptr;
  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
};
