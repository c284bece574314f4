// The message queue, raw input, key and cursor state, dropped files and
// gamepads over SDL2.
//
// Index:
//   state       - the posted queue, raw records, drops, button latches
//   keys        - SDL scancodes <-> virtual keys, MapVirtualKeyA
//   translation - one SDL event -> the messages Windows would post
//   queue       - PeekMessageW, TranslateMessage, DispatchMessageW, posting
//   input       - raw input, key state, cursor, foreground window, XInput
//   test        - what tests inject
#include "messages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "text.h"
#include "winapi_test.h"

// No object stands behind this type: the handle is a number cast to a pointer and must not be
// dereferenced.
struct HRAWINPUT__ {};
// A heap-allocated list of dropped paths. Its address travels as the wParam of WM_DROPFILES, so
// ownership passes from pendingDrop to the queued message and, after dispatch, to dispatchedDrop.
struct HDROP__ {
  std::vector<std::u16string> paths;
};

namespace winapi {
namespace {

// ---- state ---------------------------------------------------------------------------------

std::deque<MSG> posted;
// Raw records stay readable until the message that names them has been
// dispatched; a handle is the record's sequence number.
std::deque<RAWINPUT> rawRecords;
// The number of the record at the front of rawRecords. It starts at 1 so that a null handle names
// no record.
uintptr_t rawFirstId = 1;
// Bounds the memory held by raw records. When one more is stored the oldest goes, and its handle
// no longer resolves.
constexpr size_t kRawKept = 4096;

HDROP pendingDrop = nullptr;     // filled between SDL_DROPBEGIN and SDL_DROPCOMPLETE
HDROP dispatchedDrop = nullptr;  // freed at the next PeekMessageW (nobody calls DragFinish)

// A null target means that raw input goes to the window the event itself names.
HWND keyboardTarget = nullptr;
HWND mouseTarget = nullptr;
bool keyboardRegistered = false;
bool mouseRegistered = false;

// The current level of a button plus a latch for presses. The latch lets a poll notice a click
// that began and ended since the previous poll.
struct BUTTONSTATE {
  bool down = false;
  bool pressedSinceQuery = false;
};
std::array<BUTTONSTATE, 3> mouseButtons;  // left, right, middle
// False until a pointer event or SetCursorPos supplies a position; until then GetCursorPos asks
// SDL.
bool cursorKnown = false;
POINT cursor{0, 0};

// Once a test injects pointer input, the real pointer's events are dropped:
// test windows share one display, and a window mapped, closed or warped to
// by another program moves the real pointer into this one.
constexpr Uint32 kInjectedMouse = 0x7E57u;
bool injectedPointerOnly = false;
bool IgnoredPointer(Uint32 which) { return injectedPointerOnly && which != kInjectedMouse; }

// A negative entry leaves the slot to a real controller; 0 or more is the button mask to report.
std::array<int, 4> fakePads{-1, -1, -1, -1};
// Opened on demand by XInputGetState and kept between calls while the device stays attached.
std::array<SDL_GameController*, 4> controllers{};
bool controllersStarted = false;

// Appends a copy and answers its number. After 4097 records the front one has been dropped,
// rawFirstId is 2 and the size 4096, so the newest handle is 2 + 4096 - 1 = 4097: numbers keep
// rising although the deque stays bounded.
HRAWINPUT StoreRaw(const RAWINPUT& record) {
  rawRecords.push_back(record);
  if (rawRecords.size() > kRawKept) {
    rawRecords.pop_front();
    ++rawFirstId;
  }
  return reinterpret_cast<HRAWINPUT>(rawFirstId + rawRecords.size() - 1);
}

const RAWINPUT* FindRaw(HRAWINPUT handle) {
  uintptr_t id = reinterpret_cast<uintptr_t>(handle);
  // The lower bound must be tested before the subtraction below, which would wrap for a null or
  // dropped handle.
  if (id < rawFirstId || id >= rawFirstId + rawRecords.size()) return nullptr;
  return &rawRecords[id - rawFirstId];
}

// Stamps the message with the time and cursor of posting, so a caller that wants an event's own
// position must update the cursor first.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{window, message, wParam, lParam, SDL_GetTicks(), cursor};
  posted.push_back(msg);
}

// ---- keys ----------------------------------------------------------------------------------

struct KEYPAIR {
  SDL_Scancode scancode;
  WORD vk;
};

// Keys outside the contiguous ranges handled in code. The reverse lookup takes the first match, so
// order matters: Return stands before keypad Enter, and 0x0D therefore maps back to Return.
const KEYPAIR kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_TAB, 0x09},         {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},     {SDL_SCANCODE_PAUSE, 0x13},       {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},       {SDL_SCANCODE_SPACE, 0x20},       {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},     {SDL_SCANCODE_END, 0x23},         {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},         {SDL_SCANCODE_UP, 0x26},          {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},         {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},       {SDL_SCANCODE_LGUI, 0x5B},        {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},  {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},     {SDL_SCANCODE_KP_PERIOD, 0x6E},   {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x91},  {SDL_SCANCODE_LSHIFT, 0xA0},
    {SDL_SCANCODE_RSHIFT, 0xA1},       {SDL_SCANCODE_LCTRL, 0xA2},       {SDL_SCANCODE_RCTRL, 0xA3},
    {SDL_SCANCODE_LALT, 0xA4},         {SDL_SCANCODE_RALT, 0xA5},        {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},       {SDL_SCANCODE_COMMA, 0xBC},       {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},       {SDL_SCANCODE_SLASH, 0xBF},       {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},  {SDL_SCANCODE_BACKSLASH, 0xDC},   {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

}  // namespace

// Maps contiguous runs by their offset and the rest through kKeys. The answer 0 means no virtual
// key, and Translate then makes no raw record.
WORD VirtualKeyFromScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<WORD>('A' + scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<WORD>('1' + scancode - SDL_SCANCODE_1);
  // SDL puts 0 after 9, as USB keyboards do, so the offset formula would give '1' + 9, which is
  // ':'.
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return static_cast<WORD>(0x70 + scancode - SDL_SCANCODE_F1);
  // Keypad digits have the same order: keypad 5 gives 0x61 + 4 = 0x65, and keypad 0 is again
  // handled apart.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return static_cast<WORD>(0x61 + scancode - SDL_SCANCODE_KP_1);
  if (scancode == SDL_SCANCODE_KP_0) return 0x60;
  for (const auto& key : kKeys)
    if (key.scancode == scancode) return key.vk;
  return 0;
}

// The inverse of VirtualKeyFromScancode, used for injected keys; its ranges must stay in step with
// the ones there. For example, 0x72 is two past 0x70 and gives F3. An unmapped key gives 0, SDL's
// unknown scancode.
int ScancodeFromVirtualKey(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return SDL_SCANCODE_A + (vk - 'A');
  if (vk >= '1' && vk <= '9') return SDL_SCANCODE_1 + (vk - '1');
  if (vk == '0') return SDL_SCANCODE_0;
  if (vk >= 0x70 && vk <= 0x7B) return SDL_SCANCODE_F1 + (vk - 0x70);
  if (vk >= 0x61 && vk <= 0x69) return SDL_SCANCODE_KP_1 + (vk - 0x61);
  if (vk == 0x60) return SDL_SCANCODE_KP_0;
  for (const auto& key : kKeys)
    if (key.vk == vk) return key.scancode;
  return 0;
}

namespace {

// ---- translation ---------------------------------------------------------------------------

HWND TargetOf(uint32_t windowId) {
  // An id that matches no window, such as the 0 of an injected event without a native window,
  // falls back to the first window. The result can still be null, which callers that need a window
  // must test.
  HWND window = WindowFromNativeId(windowId);
  return window ? window : WindowAt(0);
}

// The character TranslateMessage would make of a key that SDL sends no text for.
WPARAM ControlCharacter(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}

// Turns SDL's button number into the index shared by mouseButtons and ButtonMessage. Other buttons
// answer -1, which must not reach the array.
int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// The message of a press or a release of the button (0 left, 1 right, 2 middle).
UINT ButtonMessage(int index, bool down) {
  switch (index) {
    case 0: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 1: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

// A client point as a button message carries it: x in the low 16 bits, y in
// the high, each a signed 16-bit number.
LPARAM ClientPointParameter(int x, int y) {
  // The step through uint16_t stops a negative x from spreading its sign bits over y: the point
  // (-5, 10) becomes 0x000AFFFB.
  const auto half = [](int value) { return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(value))); };
  return static_cast<LPARAM>(half(x) | (half(y) << 16));
}

// Events carry client coordinates while the cursor is kept in screen ones, so the window's
// position is added: (20, 30) in a window at (100, 50) gives (120, 80).
void TrackCursor(uint32_t windowId, int x, int y) {
  HWND window = TargetOf(windowId);
  int wx = 0, wy = 0;
  if (SDL_Window* native = NativeWindow(window)) SDL_GetWindowPosition(native, &wx, &wy);
  cursor = POINT{wx + x, wy + y};
  cursorKnown = true;
}

// Turns one event into zero or more posted messages. A key press can make two, WM_INPUT and then
// WM_CHAR, while pointer motion makes none and only moves the tracked cursor.
void Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // A quit request becomes WM_CLOSE for the first window, so its window procedure decides what
      // follows; WM_QUIT comes only from PostQuitMessage or a test.
      if (HWND window = WindowAt(0)) Post(window, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE)
        Post(TargetOf(event.window.windowID), WM_CLOSE, 0, 0);
      else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
        Post(TargetOf(event.window.windowID), WM_PAINT, 0, 0);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WORD vk = VirtualKeyFromScancode(event.key.keysym.scancode);
      // The registered target applies to WM_INPUT only; the WM_CHAR below goes to the window of
      // the event.
      HWND target = keyboardTarget ? keyboardTarget : TargetOf(event.key.windowID);
      if (keyboardRegistered && vk != 0 && target) {
        RAWINPUT record{};
        record.header.dwType = RIM_TYPEKEYBOARD;
        record.header.dwSize = sizeof(RAWINPUT);
        record.data.keyboard.VKey = vk;
        record.data.keyboard.MakeCode = static_cast<USHORT>(event.key.keysym.scancode);
        record.data.keyboard.Flags = event.type == SDL_KEYUP ? RI_KEY_BREAK : RI_KEY_MAKE;
        record.data.keyboard.Message = event.type == SDL_KEYUP ? 0x0101u : 0x0100u;
        Post(target, WM_INPUT, 0, reinterpret_cast<LPARAM>(StoreRaw(record)));
      }
      if (event.type == SDL_KEYDOWN) {
        // Only keys that bring no SDL_TEXTINPUT get their character here. Adding a printable key
        // to ControlCharacter would deliver it twice.
        if (WPARAM character = ControlCharacter(event.key.keysym.scancode))
          Post(TargetOf(event.key.windowID), WM_CHAR, character, 1);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      std::u16string units = ToUTF16(std::string(event.text.text));
      // One message per UTF-16 unit, so a character beyond the basic plane arrives as two, high
      // surrogate first.
      for (char16_t unit : units) Post(TargetOf(event.text.windowID), WM_CHAR, unit, 1);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (IgnoredPointer(event.wheel.which)) break;
      HWND target = mouseTarget ? mouseTarget : TargetOf(event.wheel.windowID);
      // Fine wheels report fractions of a notch; Windows carries them as
      // deltas below 120.
      long delta = event.wheel.preciseY != 0.0f ? std::lround(event.wheel.preciseY * WHEEL_DELTA)
                                                : static_cast<long>(event.wheel.y) * WHEEL_DELTA;
      // SDL negates the values when the system scrolls in the flipped direction; this restores the
      // plain sign.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      // The record holds the delta in 16 bits, so a larger value would wrap and could change its
      // sign.
      delta = std::clamp(delta, -32768L, 32767L);
      if (mouseRegistered && target && delta != 0) {
        RAWINPUT record{};
        record.header.dwType = RIM_TYPEMOUSE;
        record.header.dwSize = sizeof(RAWINPUT);
        record.data.mouse.usButtonFlags = RI_MOUSE_WHEEL;
        // The unsigned field carries the signed bits: -120 is stored as 0xFF88, and the reader has
        // to cast back to a signed 16-bit value.
        record.data.mouse.usButtonData = static_cast<USHORT>(static_cast<SHORT>(delta));
        Post(target, WM_INPUT, 0, reinterpret_cast<LPARAM>(StoreRaw(record)));
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (IgnoredPointer(event.button.which)) break;
      int index = ButtonIndex(event.button.button);
      // Must come before the Post below, which copies the cursor into the message. It also comes
      // before the index test, so an unmapped button still updates the position.
      TrackCursor(event.button.windowID, event.button.x, event.button.y);
      if (index < 0) break;
      mouseButtons[index].down = event.type == SDL_MOUSEBUTTONDOWN;
      // A release leaves the latch set; GetAsyncKeyState clears it when it reports the press.
      if (mouseButtons[index].down) mouseButtons[index].pressedSinceQuery = true;
      // The window hears each press and release with where it was made, as
      // Windows tells it: two clicks between two polls of the key state
      // would otherwise read as one, at the second one's place.
      Post(TargetOf(event.button.windowID), ButtonMessage(index, mouseButtons[index].down), 0,
           ClientPointParameter(event.button.x, event.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      if (!IgnoredPointer(event.motion.which)) TrackCursor(event.motion.windowID, event.motion.x, event.motion.y);
      break;
    case SDL_DROPBEGIN:
      // Discards a list left by a drop that began but did not complete.
      delete pendingDrop;
      pendingDrop = new HDROP__;
      break;
    case SDL_DROPFILE:
      // Accepts a file that arrives without a begin event.
      if (!pendingDrop) pendingDrop = new HDROP__;
      if (event.drop.file) {
        pendingDrop->paths.push_back(ToUTF16(std::string(event.drop.file)));
        // SDL2 leaves the name to the receiver of the event, so it is freed once copied.
        SDL_free(event.drop.file);
      }
      break;
    case SDL_DROPCOMPLETE:
      // From here the message owns the list. A drop without files posts nothing, and its list is
      // deleted at once.
      if (pendingDrop && !pendingDrop->paths.empty())
        Post(TargetOf(event.drop.windowID), WM_DROPFILES, reinterpret_cast<WPARAM>(pendingDrop), 0);
      else
        delete pendingDrop;
      // Cleared without a delete: the list now belongs to the message or is already gone.
      pendingDrop = nullptr;
      break;
    default: break;
  }
}

void Pump() {
  // Without SDL video there are no events to fetch, but messages posted directly can still be read
  // from the queue.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Translate(event);
}

}  // namespace
}  // namespace winapi

// ---- queue ---------------------------------------------------------------------------------

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (!message) return FALSE;
  // The list of the last dispatched drop is the layer's to free: the program
  // never calls DragFinish.
  if (winapi::dispatchedDrop) {
    delete winapi::dispatchedDrop;
    winapi::dispatchedDrop = nullptr;
  }
  // Fetches waiting events first, so they join the queue behind messages already posted and can be
  // returned by this same call.
  winapi::Pump();
  for (auto it = winapi::posted.begin(); it != winapi::posted.end(); ++it) {
    // WM_QUIT is posted with a null window, so it has to pass a window filter that would otherwise
    // hide it.
    if (window && it->hwnd != window && it->message != WM_QUIT) continue;
    // The range includes both ends; two zeros mean no filter.
    if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax)) continue;
    *message = *it;
    // Erasing invalidates the iterator, so the loop must be left at once. Without PM_REMOVE the
    // message stays and the next call can find it again.
    if (remove & PM_REMOVE) winapi::posted.erase(it);
    return TRUE;
  }
  return FALSE;
}

// Pumps like PeekMessageW but removes nothing, and it leaves the last dispatched drop alone. The
// predicate runs while the queue is being walked, so it must not post or remove messages.
bool winapi::AnyQueued(bool (*matches)(const MSG& message)) {
  if (!matches) return false;
  winapi::Pump();
  for (const MSG& message : winapi::posted)
    if (matches(message)) return true;
  return false;
}

// WM_CHAR is already made while the events are translated.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* message) {
  // WM_QUIT belongs to no window; the message loop is to act on it.
  if (!message || message->message == WM_QUIT) return 0;
  LRESULT result = winapi::DispatchToWindow(message->hwnd, message->message, message->wParam, message->lParam);
  if (message->message == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(message->wParam);
    // Two drops can be dispatched without a PeekMessageW between them; the earlier list is freed
    // here before its pointer is overwritten.
    if (winapi::dispatchedDrop && winapi::dispatchedDrop != drop) delete winapi::dispatchedDrop;
    winapi::dispatchedDrop = drop;
  }
  return result;
}

// Joins the end of the queue, so messages already posted are found before it. The exit code
// travels in wParam.
void PostQuitMessage(int exitCode) { winapi::Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  winapi::Post(window, message, wParam, lParam);
  return TRUE;
}

// The rectangle and flags are ignored: each call queues one WM_PAINT for the whole window, and
// repeated calls are not merged.
BOOL RedrawWindow(HWND window, const RECT*, void*, UINT) {
  if (!window) return FALSE;
  winapi::Post(window, WM_PAINT, 0, 0);
  return TRUE;
}

// Answers three questions: the number of files for index 0xFFFFFFFF, the length of one path
// without its terminator when buffer is null, and otherwise a copy of that path. A caller sizing a
// buffer must add one unit for the terminator.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT length) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::u16string& path = drop->paths[index];
  if (!buffer) return static_cast<UINT>(path.size());
  if (length == 0) return 0;
  // One unit is kept for the terminator: with length 4, a path of ten units is cut to three and
  // the answer is 3.
  UINT copied = std::min<UINT>(static_cast<UINT>(path.size()), length - 1);
  std::copy(path.begin(), path.begin() + copied, buffer);
  buffer[copied] = 0;
  return copied;
}

void DragFinish(HDROP drop) {
  // Forgets the pointer before the delete, or the next PeekMessageW would free the list again.
  if (drop == winapi::dispatchedDrop) winapi::dispatchedDrop = nullptr;
  delete drop;
}

// ---- input ---------------------------------------------------------------------------------

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT) {
  if (!devices || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT i = 0; i < count; ++i) {
    // Entries of other usage pages, and other usages of page 1, are passed over without an error.
    // Registering a device again replaces its target.
    if (devices[i].usUsagePage != 1) continue;
    if (devices[i].usUsage == 6) {
      winapi::keyboardRegistered = true;
      winapi::keyboardTarget = devices[i].hwndTarget;
    } else if (devices[i].usUsage == 2) {
      winapi::mouseRegistered = true;
      winapi::mouseTarget = devices[i].hwndTarget;
    }
  }
  return TRUE;
}

// Meant to be called twice: with null data it stores the needed size and answers 0, then with a
// buffer it copies the record and answers the bytes written. Reading does not consume the record,
// so the same handle can be read again while it is kept.
UINT GetRawInputData(HRAWINPUT input, UINT command, LPVOID data, PUINT size, UINT) {
  const RAWINPUT* record = winapi::FindRaw(input);
  if (!record || command != RID_INPUT || !size) {
    SetLastError(ERROR_INVALID_HANDLE);
    // The answer is unsigned, so failure reads as 0xFFFFFFFF and not as a negative number.
    return static_cast<UINT>(-1);
  }
  if (!data) {
    *size = sizeof(RAWINPUT);
    return 0;
  }
  if (*size < sizeof(RAWINPUT)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<UINT>(-1);
  }
  std::memcpy(data, record, sizeof(RAWINPUT));
  return sizeof(RAWINPUT);
}

// Knows the three mouse buttons only; any other key answers 0. The top bit says held now, the
// lowest bit pressed since the last query. A click made between two polls reads 1 and then 0,
// while a button still held reads 0x8001 and then 0x8000.
SHORT GetAsyncKeyState(int virtualKey) {
  int index = virtualKey == VK_LBUTTON ? 0 : virtualKey == VK_RBUTTON ? 1 : virtualKey == VK_MBUTTON ? 2 : -1;
  if (index < 0) return 0;
  auto& button = winapi::mouseButtons[index];
  unsigned short state = (button.down ? 0x8000u : 0u) | (button.pressedSinceQuery ? 1u : 0u);
  // Asking consumes the latch, so two readers of the same button take presses from each other.
  button.pressedSinceQuery = false;
  return static_cast<SHORT>(state);
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  // cursorKnown stays false here, so SDL is asked afresh on each call until an event or
  // SetCursorPos gives a position.
  if (!winapi::cursorKnown && SDL_WasInit(SDL_INIT_VIDEO)) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    winapi::cursor = POINT{x, y};
  }
  *point = winapi::cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Stored at once, so GetCursorPos answers the new place without waiting for the motion event of
  // the warp.
  winapi::cursor = POINT{x, y};
  winapi::cursorKnown = true;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
  return TRUE;
}

BOOL GetWindowInfo(HWND window, WINDOWINFO* info) {
  SDL_Window* native = winapi::NativeWindow(window);
  if (!native || !info) return FALSE;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(native, &x, &y);
  SDL_GetWindowSize(native, &w, &h);
  info->rcClient = RECT{x, y, x + w, y + h};
  // Both rectangles are the client area in screen coordinates, without borders or title bar. A
  // window at (100, 50) of 800 by 600 gives right 900 and bottom 650, just past the last pixel.
  info->rcWindow = info->rcClient;
  info->dwStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  return TRUE;
}

HWND GetForegroundWindow() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // The focused window may be one the layer did not create; the search then goes on to the
    // fallback below.
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) {
      if (HWND window = winapi::WindowFromNativeId(SDL_GetWindowID(focus))) return window;
    }
  }
  // Without a window manager nothing grants focus: the only window counts.
  return winapi::WindowCount() == 1 ? winapi::WindowAt(0) : nullptr;
}

// Only the mapping from key to character is supported, and 0 means no character. Different keys
// may share one: 0x6D and 0xBD both give '-'.
UINT MapVirtualKeyA(UINT code, UINT mapType) {
  if (mapType != MAPVK_VK_TO_CHAR) return 0;
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
  switch (code) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE: return code;
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    default: return 0;
  }
}

namespace {
// Reads each mapped button from the open controller and joins the masks of those held down.
WORD ControllerButtons(SDL_GameController* pad) {
  struct MAP {
    SDL_GameControllerButton button;
    WORD mask;
  };
  static const MAP kMap[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
      {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
      {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
      {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
      {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
  };
  WORD buttons = 0;
  for (const auto& m : kMap)
    if (SDL_GameControllerGetButton(pad, m.button)) buttons |= m.mask;
  return buttons;
}
}  // namespace

// Fills only the buttons; the rest of the state stays zero. A fake pad is answered first, without
// touching SDL, and a real controller is otherwise found, opened and cached per index.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
  if (userIndex > 3 || !state) return 160;  // ERROR_BAD_ARGUMENTS
  *state = XINPUT_STATE{};
  // A mask of 0 is a connected pad with nothing pressed, which is why the test is not for a
  // nonzero value.
  if (winapi::fakePads[userIndex] >= 0) {
    state->Gamepad.wButtons = static_cast<WORD>(winapi::fakePads[userIndex]);
    return ERROR_SUCCESS;
  }
  if (!winapi::controllersStarted) {
    // Set before the attempt, so the subsystem is started at most once here; if that fails, the
    // test below reports no device on every call.
    winapi::controllersStarted = true;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return ERROR_DEVICE_NOT_CONNECTED;
  // Refreshes the button states, so they are current even if no events were pumped.
  SDL_GameControllerUpdate();
  // A reference into the array, so opening or closing below changes the cached slot itself.
  SDL_GameController*& pad = winapi::controllers[userIndex];
  // An unplugged controller is closed, and the search below runs in the same call, so a
  // replacement can be picked up at once.
  if (pad && !SDL_GameControllerGetAttached(pad)) {
    SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  if (!pad) {
    // The n-th game controller among the joysticks is pad n.
    int seen = 0;
    for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i) {
      if (!SDL_IsGameController(i)) continue;
      // Only game controllers are counted. With a plain joystick at 0 and controllers at 1 and 2,
      // userIndex 1 skips the joystick, counts the first controller and opens device 2.
      if (seen++ == static_cast<int>(userIndex)) pad = SDL_GameControllerOpen(i);
    }
  }
  if (!pad) return ERROR_DEVICE_NOT_CONNECTED;
  state->Gamepad.wButtons = ControllerButtons(pad);
  return ERROR_SUCCESS;
}

// ---- test ----------------------------------------------------------------------------------

namespace winapi::test {
namespace {
// Answers 0 when the window has no native one; TargetOf then sends the event to the first window.
uint32_t NativeId(HWND window) {
  SDL_Window* native = NativeWindow(window);
  return native ? SDL_GetWindowID(native) : 0;
}
}  // namespace

// Goes through SDL's own queue, so the key takes the same path as a real one and shows up at the
// next pump. A virtual key without a scancode is pushed as unknown and yields no message.
void InjectKey(HWND window, WORD virtualKey, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = NativeId(window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(ScancodeFromVirtualKey(virtualKey));
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  SDL_PushEvent(&event);
}

void InjectText(HWND window, const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = NativeId(window);
  // Text longer than the event's fixed buffer is cut, so long strings need several calls.
  SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
  SDL_PushEvent(&event);
}

void InjectMouseButton(HWND window, int button, bool down, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = NativeId(window);
  // This is SDL's number, 1 left, 2 middle and 3 right, not the index used by mouseButtons.
  event.button.button = static_cast<Uint8>(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  event.button.which = kInjectedMouse;
  // From now until ResetInput, events of the real pointer are ignored.
  injectedPointerOnly = true;
  SDL_PushEvent(&event);
}

// Makes no message; after the next pump GetCursorPos answers the window's position plus this
// point.
void InjectMouseMotion(HWND window, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = NativeId(window);
  event.motion.x = x;
  event.motion.y = y;
  event.motion.which = kInjectedMouse;
  injectedPointerOnly = true;
  SDL_PushEvent(&event);
}

void InjectWheel(HWND window, int notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = NativeId(window);
  // The precise amount stays 0, so Translate falls back to whole notches: 2 gives a delta of twice
  // WHEEL_DELTA.
  event.wheel.y = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.which = kInjectedMouse;
  injectedPointerOnly = true;
  SDL_PushEvent(&event);
}

// Pushes the sequence of a real drop: begin, one event per path, complete. An empty list therefore
// ends without a WM_DROPFILES.
void InjectDrop(HWND window, const std::vector<std::string>& paths) {
  uint32_t id = NativeId(window);
  SDL_Event event{};
  event.type = SDL_DROPBEGIN;
  event.drop.windowID = id;
  SDL_PushEvent(&event);
  for (const std::string& path : paths) {
    event = SDL_Event{};
    event.type = SDL_DROPFILE;
    event.drop.windowID = id;
    // Needs a copy from SDL's allocator, because Translate releases it with SDL_free.
    event.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&event);
  }
  event = SDL_Event{};
  event.type = SDL_DROPCOMPLETE;
  event.drop.windowID = id;
  SDL_PushEvent(&event);
}

// Asks this one window to close, unlike SDL_QUIT, which goes to the first window.
void InjectClose(HWND window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = NativeId(window);
  SDL_PushEvent(&event);
}

// Goes straight into the posted queue, so it comes ahead of events injected earlier but not yet
// pumped.
void PostQuit(WPARAM parameter) { Post(nullptr, WM_QUIT, parameter, 0); }

// A negative value hands the slot back to the real controllers; a pad number out of range is
// ignored.
void SetGamepadButtons(int pad, int buttons) {
  if (pad >= 0 && pad < 4) fakePads[pad] = buttons;
}

// Puts input back to its starting state between tests. Events still in SDL's own queue are not
// removed and will be translated at the next pump, and opened controllers stay open.
void ResetInput() {
  posted.clear();
  rawRecords.clear();
  // Numbering starts over, so a raw handle kept from before the reset could name a new record.
  rawFirstId = 1;
  mouseButtons = {};
  fakePads = {-1, -1, -1, -1};
  keyboardRegistered = mouseRegistered = false;
  keyboardTarget = mouseTarget = nullptr;
  cursorKnown = false;
  injectedPointerOnly = false;
}
}  // namespace winapi::test
