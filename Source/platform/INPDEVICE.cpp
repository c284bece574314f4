// The input device base: queries by code, index and cursor id over the lists
// the concrete device supplies.
#include "INPDEVICE.h"

#include <new>

#include "CODES.h"
#include "INPCURSOR.h"
#include "INPMANAGER.h"
#include "LOG.h"

// The dummy stands in for a missing button in GetButton, GetButtonByIndex and
// GetButtonByNativeCode, so their callers get a pointer they can use without a null test. One
// dummy serves all misses of a device: a change made through it shows in later misses too.
INPDEVICE::INPDEVICE() { dummy.SetState(INPBUTTON::NO_BUTTON); }

// Takes this pointer out of the manager's registry under whatever key it sits, so that no update
// loop reaches a deleted device. Nothing happens when no manager exists.
INPDEVICE::~INPDEVICE() { INPMANAGER::ForgetDevice(this); }

int INPDEVICE::GetSubjectType() { return GRPKIND::INPUT_DEVICE; }

// False means that neither argument was written, so a caller must not read them then.
bool INPDEVICE::GetRelativeMotion(int&, int&) { return false; }

bool INPDEVICE::Update() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "INPDEVICE::Update", "Update()");
  return true;
}

uint32_t INPDEVICE::GetButtonCount() {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  return buttons ? buttons->GetSize() : 0;
}

// Entries may be null and are skipped. When two buttons share a code, the one earlier in the list
// wins.
INPBUTTON* INPDEVICE::FindButton(int32_t code) {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons) return nullptr;
  for (uint32_t i = 0; i < buttons->GetSize(); ++i) {
    INPBUTTON* button = buttons->Get(i);
    if (button && button->GetID() == code) return button;
  }
  return nullptr;
}

INPBUTTON* INPDEVICE::FindButtonByNativeCode(uint16_t nativeCode) {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons) return nullptr;
  for (uint32_t i = 0; i < buttons->GetSize(); ++i) {
    INPBUTTON* button = buttons->Get(i);
    if (button && button->GetNativeCode() == nativeCode) return button;
  }
  return nullptr;
}

INPBUTTON* INPDEVICE::GetButton(int32_t code) {
  INPBUTTON* button = FindButton(code);
  return button ? button : &dummy;
}

// Must ask FindButton: GetButton answers a miss with the dummy, so a null test on it would always
// succeed.
bool INPDEVICE::HasButton(int32_t code) { return FindButton(code) != nullptr; }

INPBUTTON* INPDEVICE::GetButtonByIndex(uint32_t index) {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  INPBUTTON* button = buttons ? buttons->Get(index) : nullptr;
  return button ? button : &dummy;
}

INPBUTTON::STATE INPDEVICE::GetButtonState(int32_t code) {
  INPBUTTON* button = FindButton(code);
  return button ? button->GetState() : INPBUTTON::NO_BUTTON;
}

bool INPDEVICE::IsButtonPressed(int32_t code) { return GetButtonState(code) == INPBUTTON::PRESSED; }

// Scans in list order, not code order, and takes the first button in the inclusive range that is
// in any state but IDLE. The result is an offset from first: with the range 10 to 19 and button 13
// active it is 3.
int32_t INPDEVICE::GetFirstActiveInRange(int32_t first, int32_t last) {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons) return INPBUTTON::NO_BUTTON;
  for (uint32_t i = 0; i < buttons->GetSize(); ++i) {
    INPBUTTON* button = buttons->Get(i);
    if (!button) continue;
    const int32_t code = button->GetID();
    if (code < first || code > last) continue;
    // In 64 bits: extreme ranges must not overflow.
    if (button->GetState() != INPBUTTON::IDLE) return static_cast<int32_t>(static_cast<int64_t>(code) - first);
  }
  // A miss gives last + 1, not an offset: 20 for the range 10 to 19. A missing list gives
  // NO_BUTTON instead.
  return static_cast<int32_t>(static_cast<int64_t>(last) + 1);
}

INPBUTTON* INPDEVICE::GetButtonByNativeCode(uint16_t nativeCode) {
  INPBUTTON* button = FindButtonByNativeCode(nativeCode);
  return button ? button : &dummy;
}

// Unlike the GetButton family, a miss here is null, not the dummy.
INPBUTTON* INPDEVICE::GetFirstDownButton() {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons) return nullptr;
  for (uint32_t i = 0; i < buttons->GetSize(); ++i) {
    INPBUTTON* button = buttons->Get(i);
    if (button && button->IsDown()) return button;
  }
  return nullptr;
}

uint32_t INPDEVICE::GetCursorCount() {
  ZVECTOR<INPCURSOR*>* cursors = GetCursors();
  return cursors ? cursors->GetSize() : 0;
}

INPCURSOR* INPDEVICE::GetCursorById(int id) {
  ZVECTOR<INPCURSOR*>* cursors = GetCursors();
  if (!cursors) return nullptr;
  for (uint32_t i = 0; i < cursors->GetSize(); ++i) {
    INPCURSOR* cursor = cursors->Get(i);
    if (cursor && cursor->GetId() == id) return cursor;
  }
  return nullptr;
}

// Takes a position in the list, where GetCursorById compares the cursor's own id.
INPCURSOR* INPDEVICE::GetCursor(uint32_t index) {
  ZVECTOR<INPCURSOR*>* cursors = GetCursors();
  return cursors ? cursors->Get(index) : nullptr;
}

INPCURSOR* INPDEVICE::GetMovedCursor() {
  ZVECTOR<INPCURSOR*>* cursors = GetCursors();
  if (!cursors) return nullptr;
  for (uint32_t i = 0; i < cursors->GetSize(); ++i) {
    INPCURSOR* cursor = cursors->Get(i);
    if (cursor && cursor->IsMoved()) return cursor;
  }
  return nullptr;
}

bool INPDEVICE::AddButton(uint16_t nativeCode, int32_t code) {
  ZVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons) return false;
  // The nothrow form reports exhausted memory as null, which the next test turns into false
  // instead of an exception.
  INPBUTTON* button = new (std::nothrow) INPBUTTON;
  if (!button) return false;
  button->SetNativeCode(nativeCode);
  button->SetID(static_cast<INPBUTTON::ID>(code));
  buttons->Add(button);
  return true;
}

// The manager keeps gamepads in a list apart from the device registry, so they need this removal
// of their own.
INPGAMEPAD::~INPGAMEPAD() { INPMANAGER::ForgetGamepad(this); }
