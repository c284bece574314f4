// Message part of the Win32-subset layer: the thread's message queue over
// SDL's event queue, raw keyboard and mouse input, key and cursor state,
// dropped files and XInput gamepads.
//
// PeekMessageW pumps SDL's events and turns each into the messages Windows
// would post: a close request into WM_CLOSE, exposure into WM_PAINT, keys and
// wheel notches into WM_INPUT raw records, text into WM_CHAR (Backspace, Tab,
// Enter and Escape too, as TranslateMessage would), dropped files into one
// WM_DROPFILES. Messages posted by the program come through the same queue.
#pragma once

#include "window.h"

typedef unsigned short USHORT;
typedef short SHORT;
typedef UINT* PUINT;
typedef struct HRAWINPUT__* HRAWINPUT;
typedef struct HDROP__* HDROP;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
void PostQuitMessage(int exitCode);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define RDW_INTERNALPAINT 0x0002u
// Asks the window to repaint: a WM_PAINT reaches it through the queue.
BOOL RedrawWindow(HWND window, const RECT* update, void* region, UINT flags);

// ---- dropped files ---------------------------------------------------------------------------
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT length);
void DragFinish(HDROP drop);

// ---- raw input -------------------------------------------------------------------------------
struct RAWINPUTDEVICE {
  USHORT usUsagePage;
  USHORT usUsage;
  DWORD dwFlags;
  HWND hwndTarget;
};

struct RAWINPUTHEADER {
  DWORD dwType;
  DWORD dwSize;
  HANDLE hDevice;
  WPARAM wParam;
};

struct RAWMOUSE {
  USHORT usFlags;
  union {
    ULONG ulButtons;
    struct {
      USHORT usButtonFlags;
      USHORT usButtonData;
    };
  };
  ULONG ulRawButtons;
  LONG lLastX;
  LONG lLastY;
  ULONG ulExtraInformation;
};

struct RAWKEYBOARD {
  USHORT MakeCode;
  USHORT Flags;
  USHORT Reserved;
  USHORT VKey;
  UINT Message;
  ULONG ExtraInformation;
};

struct RAWINPUT {
  RAWINPUTHEADER header;
  union {
    RAWMOUSE mouse;
    RAWKEYBOARD keyboard;
  } data;
};

#define RIM_TYPEMOUSE 0u
#define RIM_TYPEKEYBOARD 1u
#define RID_INPUT 0x10000003u
#define RI_KEY_MAKE 0u
#define RI_KEY_BREAK 1u
#define RI_MOUSE_WHEEL 0x0400u
#define WHEEL_DELTA 120

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, PUINT size, UINT headerSize);

// ---- keys and cursor -------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define MAPVK_VK_TO_CHAR 2u

struct WINDOWINFO {
  DWORD cbSize;
  RECT rcWindow;
  RECT rcClient;
  DWORD dwStyle;
  DWORD dwExStyle;
  DWORD dwWindowStatus;
  UINT cxWindowBorders;
  UINT cyWindowBorders;
  ATOM atomWindowType;
  WORD wCreatorVersion;
};

SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL GetWindowInfo(HWND window, WINDOWINFO* info);
HWND GetForegroundWindow();
UINT MapVirtualKeyA(UINT code, UINT mapType);

// ---- XInput ----------------------------------------------------------------------------------
struct XINPUT_GAMEPAD {
  WORD wButtons;
  BYTE bLeftTrigger;
  BYTE bRightTrigger;
  SHORT sThumbLX;
  SHORT sThumbLY;
  SHORT sThumbRX;
  SHORT sThumbRY;
};

struct XINPUT_STATE {
  DWORD dwPacketNumber;
  XINPUT_GAMEPAD Gamepad;
};

#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);

namespace winapi {
// Windows virtual-key code of an SDL scancode (0 for keys without one).
WORD VirtualKeyFromScancode(int scancode);
// The SDL scancode of a virtual key (0 for none).
int ScancodeFromVirtualKey(WORD virtualKey);
// Pumps the window events into the queue, as PeekMessageW does, and answers
// whether a queued message matches, taking none: for a long step that must
// notice a close or a key waiting behind it.
bool AnyQueued(bool (*matches)(const MSG& message));
}  // namespace winapi
