// Input devices.
//
//   INPDEVICE    the base of every device: the concrete class supplies its
//                button and cursor lists, the base answers every query by
//                code, index or cursor id on top of them
//   INPKEYBOARD  the kind of the keyboard devices
//   INPGAMEPAD   the kind of the gamepad devices
//
// Lookups of buttons that do not exist answer the device's dummy button,
// whose state reads 5 (no such button), so they never answer null. Devices
// are subjects of kind 50 so that observers can tell them apart; they publish
// no messages.
#pragma once

#include <cstdint>

#include "INPBUTTON.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPSCREEN;
class INPCURSOR;
class INPMANAGER;

class INPDEVICE : public GRPSUBJECT {
 public:
  // Device types, the keys under which the input manager registers devices.
  enum TYPE : int32_t { TYPE_NONE = 0, TYPE_KEYBOARD = 1, TYPE_MOUSE = 2, TYPE_GAMEPAD = 3 };

  INPDEVICE();
  // A device still registered with a manager leaves it.
  ~INPDEVICE() override;
  INPDEVICE(const INPDEVICE&) = delete;
  INPDEVICE& operator=(const INPDEVICE&) = delete;

  int GetSubjectType() override;

  // Binds the device to the screen's window.
  virtual bool Attach(GRPSCREEN* screen) = 0;
  // Offered to devices with an input area; every device answers true.
  virtual bool ReservedArea(int, int, int, int) { return true; }
  // The pointer's offset from the window's centre; the base has no pointer
  // and answers false without writing.
  virtual bool GetRelativeMotion(int& dx, int& dy);
  virtual bool CenterCursor() { return false; }
  // The device's lists, null when it has none.
  virtual ZVECTOR<INPBUTTON*>* GetButtons() { return nullptr; }
  virtual ZVECTOR<INPCURSOR*>* GetCursors() { return nullptr; }
  // Puts every button up; the base has none and answers false.
  virtual bool ReleaseAll() { return false; }
  // Once per frame; the base only logs.
  virtual bool Update();
  // Takes in the input already waiting for the device without changing its
  // states (the next Update serves it); the manager calls it just before a
  // frame is presented. The base has nothing to take.
  virtual void TakeWaitingInput() {}
  // Offered to devices with a life cycle; every device answers true.
  virtual bool ReservedHook() { return true; }
  virtual void SetCursorPosition(int x, int y, int, int) {
    (void)x;
    (void)y;
  }

  bool IsActive() const { return active; }
  void SetActive(bool on) { active = on; }
  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  INPMANAGER* GetManager() const { return manager; }
  void SetManager(INPMANAGER* value) { manager = value; }

  uint32_t GetButtonCount();
  // The first button with the code, else the dummy button.
  INPBUTTON* GetButton(int32_t code);
  bool HasButton(int32_t code);
  // The button at the list index; the dummy button when there is none.
  INPBUTTON* GetButtonByIndex(uint32_t index);
  // GetState of the first button with the code (marking it read); 5 when
  // the device has no such button.
  INPBUTTON::STATE GetButtonState(int32_t code);
  // True when the button's state is 2 (pressed).
  bool IsButtonPressed(int32_t code);
  // Among the buttons with codes first..last, in list order, the first
  // whose state is not idle, as its code minus first; last + 1 when none is
  // active, 5 without a list. The buttons passed on the way are marked read.
  int32_t GetFirstActiveInRange(int32_t first, int32_t last);
  // The first button with the native code, else the dummy button.
  INPBUTTON* GetButtonByNativeCode(uint16_t nativeCode);
  // The first button whose IsDown answers true, or null.
  INPBUTTON* GetFirstDownButton();
  uint32_t GetCursorCount();
  // The first cursor with the id, or null.
  INPCURSOR* GetCursorById(int id);
  // The cursor at the list index, or null.
  INPCURSOR* GetCursor(uint32_t index);
  // The first cursor whose moved flag is set, or null.
  INPCURSOR* GetMovedCursor();
  // Appends a new button with the two codes to the device's list; false when
  // the device has no list or the button cannot be made.
  bool AddButton(uint16_t nativeCode, int32_t code);

  // The device's dummy button (state 5, code 0).
  INPBUTTON* GetDummyButton() { return &dummy; }

 protected:
  // The first button with the code or native code, null when there is none.
  INPBUTTON* FindButton(int32_t code);
  INPBUTTON* FindButtonByNativeCode(uint16_t nativeCode);

 private:
  INPMANAGER* manager = nullptr;
  bool active = false;
  int32_t type = TYPE_NONE;
  INPBUTTON dummy;
};

class INPKEYBOARD : public INPDEVICE {};

class INPGAMEPAD : public INPDEVICE {
 public:
  // Leaves the input manager's list of gamepads.
  ~INPGAMEPAD() override;
};
