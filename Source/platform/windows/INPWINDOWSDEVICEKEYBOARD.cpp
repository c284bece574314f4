// The Windows keyboard: key table, window hook, raw records and the
// per-frame update.
#include "platform/windows/INPWINDOWSDEVICEKEYBOARD.h"

#include <cstddef>
#include <cstring>

#include "INPMANAGER.h"
#include "LOG.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"

namespace {

// The window the keyboard hooked and the procedure it replaced there: one
// keyboard at a time, as the window's user data holds one device.
HWND hookedWindow = nullptr;
WNDPROC previousProcedure = nullptr;

// A run of virtual keys and the input codes they map to, in step.
struct KEYRANGE {
  uint16_t firstKey;
  uint16_t lastKey;
  int32_t firstCode;
};

const KEYRANGE kKeyTable[] = {
    {0x08, 0x09, INPBUTTON::KEY_BACKSPACE},  // backspace, tab
    {0x0D, 0x0D, INPBUTTON::KEY_RETURN},
    {0x1B, 0x1B, INPBUTTON::KEY_ESCAPE},
    {0x14, 0x14, INPBUTTON::KEY_CAPS_LOCK},
    {0xA1, 0xA1, INPBUTTON::KEY_SHIFT_RIGHT},
    {0xA0, 0xA0, INPBUTTON::KEY_SHIFT_LEFT},
    {0xA3, 0xA3, INPBUTTON::KEY_CONTROL_RIGHT},
    {0xA2, 0xA2, INPBUTTON::KEY_CONTROL_LEFT},
    {0xA5, 0xA5, INPBUTTON::KEY_ALT_RIGHT},
    {0xA4, 0xA4, INPBUTTON::KEY_ALT_LEFT},
    {0xBC, 0xBE, INPBUTTON::KEY_COMMA},   // comma, minus, point
    {0x20, 0x28, INPBUTTON::KEY_SPACE},   // space, page up/down, end, home, arrows
    {0x2D, 0x2E, INPBUTTON::KEY_INSERT},  // insert, delete
    {0x30, 0x39, INPBUTTON::KEY_0},
    {0x41, 0x5A, INPBUTTON::KEY_A},
    {0x90, 0x90, INPBUTTON::KEY_NUMLOCK},
    {0x60, 0x6B, INPBUTTON::KEY_PAD_0},     // keypad digits, multiply, add
    {0x6D, 0x6F, INPBUTTON::KEY_SUBTRACT},  // keypad subtract, decimal, divide
    {0x70, 0x7B, INPBUTTON::KEY_F1},
    {0x2C, 0x2C, INPBUTTON::KEY_PRINT_SCREEN},
    {0x91, 0x91, INPBUTTON::KEY_SCROLL_LOCK},
    {0x13, 0x13, INPBUTTON::KEY_PAUSE},
};

// Records are small; anything larger is not a keyboard record.
constexpr UINT kRecordLimit = 128;

}  // namespace

INPWINDOWSDEVICEKEYBOARD::INPWINDOWSDEVICEKEYBOARD(GRPSCREEN* screen) {
  Attach(screen);
  SetType(TYPE_KEYBOARD);
  SetActive(BuildKeyTable());
}

INPWINDOWSDEVICEKEYBOARD::~INPWINDOWSDEVICEKEYBOARD() {
  buttons.DeleteContents();
  SetActive(false);
  screen = nullptr;
  // A window that outlives its keyboard must not call into a deleted one.
  if (hookedWindow && GetWindowLongW(hookedWindow, GWL_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
    SetWindowLongW(hookedWindow, GWL_USERDATA, 0);
    if (GetWindowLongW(hookedWindow, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProc))
      SetWindowLongW(hookedWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure));
    hookedWindow = nullptr;
    previousProcedure = nullptr;
  }
}

bool INPWINDOWSDEVICEKEYBOARD::Attach(GRPSCREEN* target) {
  if (!target) return true;
  screen = target;
  HWND window = MainWindowHandle ? *MainWindowHandle : nullptr;
  if (!window) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "INPWINDOWSDEVICEKEYBOARD::Attach",
                        "No screen window to attach to");
    return true;
  }
  SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RAWINPUTDEVICE device{1, 6, 0, window};
  if (RegisterRawInputDevices(&device, 1, sizeof(device)) != 1) {
    GetLastError();
    return true;
  }
  // Hooked already (another keyboard on the same window): keep the original
  // procedure, or the chain would call itself for ever.
  const LONG_PTR hook = reinterpret_cast<LONG_PTR>(&WindowProc);
  if (GetWindowLongW(window, GWL_WNDPROC) != hook)
    previousProcedure = reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, hook));
  hookedWindow = window;
  return true;
}

int32_t INPWINDOWSDEVICEKEYBOARD::InputCodeOf(uint16_t virtualKey) {
  for (const KEYRANGE& range : kKeyTable) {
    if (virtualKey >= range.firstKey && virtualKey <= range.lastKey)
      return range.firstCode + (virtualKey - range.firstKey);
  }
  return -1;
}

bool INPWINDOWSDEVICEKEYBOARD::BuildKeyTable() {
  for (const KEYRANGE& range : kKeyTable)
    for (uint16_t key = range.firstKey; key <= range.lastKey; ++key)
      AddButton(key, range.firstCode + (key - range.firstKey));
  INPMANAGER* manager = INPMANAGER::Instance();
  for (uint32_t i = 0; i < buttons.GetSize(); ++i) {
    INPBUTTON* button = buttons.Get(i);
    button->SetCharacter(static_cast<char16_t>(MapVirtualKeyA(button->GetNativeCode(), MAPVK_VK_TO_CHAR) & 0xFFFF));
    button->SetName(manager->GetButtonName(button->GetID()));
  }
  return true;
}

LRESULT CALLBACK INPWINDOWSDEVICEKEYBOARD::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INPUT) return CallWindowProcW(previousProcedure, window, message, wParam, lParam);
  if (window == GetForegroundWindow()) {
    auto* keyboard = reinterpret_cast<INPWINDOWSDEVICEKEYBOARD*>(GetWindowLongW(window, GWL_USERDATA));
    if (keyboard) keyboard->ProcessRawInput(reinterpret_cast<HRAWINPUT>(lParam));
  }
  return 0;
}

void INPWINDOWSDEVICEKEYBOARD::ProcessRawInput(HRAWINPUT input) {
  UINT size = 0;
  if (GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return;
  if (size > kRecordLimit) return;
  unsigned char buffer[kRecordLimit] = {};
  const UINT read = GetRawInputData(input, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
  if (read == static_cast<UINT>(-1) || read < offsetof(RAWINPUT, data) + sizeof(RAWKEYBOARD)) return;
  RAWINPUT copy{};
  std::memcpy(&copy, buffer, read < sizeof(copy) ? read : sizeof(copy));
  const RAWINPUT* record = &copy;
  if (record->header.dwType != RIM_TYPEKEYBOARD) return;
  const USHORT key = record->data.keyboard.VKey;
  if (key == 0xFF) return;
  INPBUTTON* button = FindButtonByNativeCode(key);
  if (!button) return;
  const INPBUTTON::STATE state = button->PeekState();
  if ((record->data.keyboard.Flags & RI_KEY_BREAK) == 0) {
    // Going through SetDown stamps the press time of a new press, so hold
    // times and threshold queries work for keys as they do for the mouse.
    // Auto-repeat records of a held key find it pressed or held: no change.
    button->SetDown(true);
    if (state == INPBUTTON::IDLE || state == INPBUTTON::RELEASED) {
      button->SetState(INPBUTTON::PRESSED);
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "INPWINDOWSDEVICEKEYBOARD::ProcessRawInput",
                          "Key  %d %s [PRESSED] ", key, button->GetName().c_str());
    }
  } else {
    button->SetDown(false);
    if (state == INPBUTTON::PRESSED || state == INPBUTTON::HELD) {
      button->SetState(INPBUTTON::RELEASED);
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "INPWINDOWSDEVICEKEYBOARD::ProcessRawInput",
                          "Key  %d %s [RELEASED] ", key, button->GetName().c_str());
    }
  }
}

bool INPWINDOWSDEVICEKEYBOARD::Update() {
  if (!IsActive()) return false;
  for (uint32_t i = 0; i < buttons.GetSize(); ++i) {
    INPBUTTON* button = buttons.Get(i);
    if (!button) continue;
    // The down flag is read directly: IsDown would mark the key read.
    const bool down = button->PeekDown();
    if (!down && button->PeekState() == INPBUTTON::RELEASED) {
      button->SetState(INPBUTTON::IDLE);
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "INPWINDOWSDEVICEKEYBOARD::Update", "Key  %d %s [IDLE] ",
                          static_cast<int>(button->GetID()), button->GetName().c_str());
    } else if (down && button->PeekState() == INPBUTTON::PRESSED) {
      button->SetState(INPBUTTON::HELD);
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_VERBOSE, "INPWINDOWSDEVICEKEYBOARD::Update", "Key  %d %s [HOLD] ",
                          static_cast<int>(button->GetID()), button->GetName().c_str());
    }
  }
  return true;
}

bool INPWINDOWSDEVICEKEYBOARD::ReleaseAll() {
  for (uint32_t i = 0; i < buttons.GetSize(); ++i) {
    if (INPBUTTON* button = buttons.Get(i)) {
      button->SetDown(false);
      button->SetReleaseOnRead(true);
    }
  }
  return true;
}
