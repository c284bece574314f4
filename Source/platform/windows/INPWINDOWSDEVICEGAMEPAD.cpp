// The Windows gamepad: buttons, cursors and the XInput poll.
#include "platform/windows/INPWINDOWSDEVICEGAMEPAD.h"

#include <cstdio>
#include <new>

#include "INPCURSOR.h"
#include "LOG.h"
#include "WIN32.h"

namespace {

// Device input is handled here by polling: the constructor fills the button and cursor lists from
// the fixed tables, and each Update takes one snapshot of the controller. The first four table
// entries go through OnPressed or OnRelased, which look the button up by code and step its state;
// the other buttons only print a line. The state lives in the button objects, so it advances once
// per poll, not by elapsed time.
struct PADBUTTON {
  // Tested against wButtons in Update and also given to AddButton as the button's native code.
  uint16_t mask;
  int32_t code;
};

// Created in this order; names stay empty.
const PADBUTTON kButtons[] = {
    {XINPUT_GAMEPAD_A, INPBUTTON::GAMEPAD_A},
    {XINPUT_GAMEPAD_B, INPBUTTON::GAMEPAD_B},
    {XINPUT_GAMEPAD_X, INPBUTTON::GAMEPAD_X},
    {XINPUT_GAMEPAD_Y, INPBUTTON::GAMEPAD_Y},
    {XINPUT_GAMEPAD_START, INPBUTTON::GAMEPAD_START},
    {XINPUT_GAMEPAD_BACK, INPBUTTON::GAMEPAD_BACK},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, INPBUTTON::GAMEPAD_LEFT_SHOULDER},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, INPBUTTON::GAMEPAD_RIGHT_SHOULDER},
    {XINPUT_GAMEPAD_DPAD_UP, INPBUTTON::GAMEPAD_UP},
    {XINPUT_GAMEPAD_DPAD_DOWN, INPBUTTON::GAMEPAD_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, INPBUTTON::GAMEPAD_LEFT},
    {XINPUT_GAMEPAD_DPAD_RIGHT, INPBUTTON::GAMEPAD_RIGHT},
};

// One cursor per entry; the last two share id 8, so an id alone does not tell them apart.
const int kCursorIds[] = {6, 7, 8, 8};

// The buttons that only report themselves, with their console lines (the
// "ó" is the single Latin-1 byte 0xF3 the console has always shown).
struct REPORTED {
  uint16_t mask;
  const char* line;
};
const REPORTED kReported[] = {
    {XINPUT_GAMEPAD_START, "Bot\xF3n START presionado\n"},
    {XINPUT_GAMEPAD_BACK, "Bot\xF3n BACK presionado\n"},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, "Bot\xF3n LB presionado\n"},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, "Bot\xF3n RB presionado\n"},
    {XINPUT_GAMEPAD_DPAD_UP, "D-Pad Arriba\n"},
    {XINPUT_GAMEPAD_DPAD_DOWN, "D-Pad Abajo\n"},
    {XINPUT_GAMEPAD_DPAD_LEFT, "D-Pad Izquierda\n"},
    {XINPUT_GAMEPAD_DPAD_RIGHT, "D-Pad Derecha\n"},
};

}  // namespace

INPWINDOWSDEVICEGAMEPAD::INPWINDOWSDEVICEGAMEPAD(int index) : padIndex(index) {
  SetType(TYPE_GAMEPAD);
  for (const PADBUTTON& button : kButtons) AddButton(button.mask, button.code);
  for (int id : kCursorIds) {
    // A failed allocation skips that cursor, so the list can hold fewer than four.
    if (INPCURSOR* cursor = new (std::nothrow) INPCURSOR) {
      cursor->SetId(id);
      cursors.Add(cursor);
    }
  }
}

INPWINDOWSDEVICEGAMEPAD::~INPWINDOWSDEVICEGAMEPAD() {
  buttons.DeleteContents();
  cursors.DeleteContents();
}

bool INPWINDOWSDEVICEGAMEPAD::Update() {
  XINPUT_STATE state{};
  // Leaving here matters: the zeroed state would otherwise read as four buttons let go.
  if (XInputGetState(static_cast<DWORD>(padIndex), &state) != ERROR_SUCCESS) return false;
  const WORD pressed = state.Gamepad.wButtons;
  // A, B, X and Y: a clear bit releases the button, so a press does not
  // stay held for ever.
  for (int i = 0; i < 4; ++i) {
    // Relies on A, B, X and Y being the first four entries of kButtons. Held for three polls and
    // then let go, a button goes 0, 2, 3, 3, 1, 0.
    if (pressed & kButtons[i].mask)
      OnPressed(kButtons[i].code);
    else
      OnRelased(kButtons[i].code);
  }
  // No earlier state is compared, so a button down for three polls prints its line three times.
  for (const REPORTED& report : kReported)
    if (pressed & report.mask) std::fputs(report.line, stdout);
  return false;
}

bool INPWINDOWSDEVICEGAMEPAD::OnPressed(int32_t code) {
  INPBUTTON* button = FindButton(code);
  if (!button || button->PeekState() > INPBUTTON::HELD) return true;
  // The comparisons need the states in the order idle 0, released 1, pressed 2, held 3.
  if (button->PeekState() <= INPBUTTON::RELEASED) {
    button->SetState(INPBUTTON::PRESSED);
    button->ResetHoldTime(false);  // hold times count from the press
    QUORL::LOG::GetInstance()->Print("INPWINDOWSDEVICEGAMEPAD::OnPressed", QUORL::DEBUG::LEVEL_VERBOSE, "%s PRESSED",
                                     button->GetName().c_str());
  } else {
    // The hold time is left alone here, so it keeps running from the first poll that saw the
    // press.
    button->SetState(INPBUTTON::HELD);
    QUORL::LOG::GetInstance()->Print("INPWINDOWSDEVICEGAMEPAD::OnPressed", QUORL::DEBUG::LEVEL_VERBOSE, "%s HOLD",
                                     button->GetName().c_str());
  }
  return true;
}

bool INPWINDOWSDEVICEGAMEPAD::OnRelased(int32_t code) {
  INPBUTTON* button = FindButton(code);
  // An unknown code or a state above held is left untouched, yet still returns true.
  if (!button || button->PeekState() > INPBUTTON::HELD) return true;
  if (button->PeekState() >= INPBUTTON::PRESSED) {
    button->SetState(INPBUTTON::RELEASED);
    QUORL::LOG::GetInstance()->Print("INPWINDOWSDEVICEGAMEPAD::OnRelased", QUORL::DEBUG::LEVEL_VERBOSE, "%s RELEASED",
                                     button->GetName().c_str());
  } else {
    // Released therefore lasts a single poll; an idle button is simply set idle again, without a
    // log line.
    button->SetState(INPBUTTON::IDLE);
  }
  return true;
}
