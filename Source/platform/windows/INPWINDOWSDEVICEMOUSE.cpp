// The Windows mouse: button and pointer polling, the wheel subclass and
// pointer centring.
#include "platform/windows/INPWINDOWSDEVICEMOUSE.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "GRPSCREEN.h"
#include "INPCURSOR.h"
#include "INPMANAGER.h"

namespace {

// The mouse whose subclass is installed: the subclass is keyed by procedure
// and id, so a second mouse on the same window takes it over.
INPWINDOWSDEVICEMOUSE* subclassOwner = nullptr;

constexpr UINT_PTR kSubclassId = 1;
constexpr int kCursorId = 1;

}  // namespace

INPWINDOWSDEVICEMOUSE::INPWINDOWSDEVICEMOUSE(GRPSCREEN* target) {
  SetType(TYPE_MOUSE);
  bool attached = true;
  if (target) attached = Attach(target);
  bool built = AddButton(VK_RBUTTON, INPBUTTON::MOUSE_RIGHT_BUTTON) &&
               AddButton(VK_LBUTTON, INPBUTTON::MOUSE_LEFT_BUTTON) &&
               AddButton(VK_MBUTTON, INPBUTTON::MOUSE_MIDDLE_BUTTON);
  for (int i = 0; i < 3 && built; ++i) {
    INPCURSOR* cursor = new (std::nothrow) INPCURSOR;
    if (!cursor) {
      built = false;
      break;
    }
    cursor->SetId(kCursorId);
    cursors.Add(cursor);
  }
  if (attached && built) SetActive(true);
}

INPWINDOWSDEVICEMOUSE::~INPWINDOWSDEVICEMOUSE() {
  // A window that outlives its mouse must not call into a deleted one.
  if (subclassOwner == this) {
    RemoveWindowSubclass(subclassedWindow, &SubclassProc, kSubclassId);
    subclassOwner = nullptr;
  }
  buttons.DeleteContents();
  cursors.DeleteContents();
  SetActive(false);
  screen = nullptr;
}

HWND INPWINDOWSDEVICEMOUSE::GetWindow() const { return screen ? static_cast<HWND>(screen->GetHandle()) : nullptr; }

bool INPWINDOWSDEVICEMOUSE::Attach(GRPSCREEN* target) {
  screen = target;
  HWND window = GetWindow();
  RAWINPUTDEVICE device{1, 2, 0, window};
  RegisterRawInputDevices(&device, 1, sizeof(device));  // without it the wheel stays still
  if (SetWindowSubclass(window, &SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    subclassedWindow = window;
    subclassOwner = this;
  }
  return true;
}

LRESULT CALLBACK INPWINDOWSDEVICEMOUSE::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                     DWORD_PTR data) {
  if (auto* mouse = reinterpret_cast<INPWINDOWSDEVICEMOUSE*>(data)) {
    if (message == WM_INPUT)
      mouse->OnRawInput(reinterpret_cast<HRAWINPUT>(lParam));
    else
      mouse->OnButtonMessage(message, lParam);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

bool INPWINDOWSDEVICEMOUSE::OnButtonMessage(UINT message, LPARAM place) {
  // The buttons' indices in the list: right, left, middle.
  uint32_t button = 0;
  bool down = false;
  switch (message) {
    case WM_RBUTTONDOWN: button = 0, down = true; break;
    case WM_RBUTTONUP: button = 0; break;
    case WM_LBUTTONDOWN: button = 1, down = true; break;
    case WM_LBUTTONUP: button = 1; break;
    case WM_MBUTTONDOWN: button = 2, down = true; break;
    case WM_MBUTTONUP: button = 2; break;
    default: return false;
  }
  const auto value = static_cast<uint32_t>(place);
  const int x = static_cast<int16_t>(value & 0xFFFFu);
  const int y = static_cast<int16_t>((value >> 16) & 0xFFFFu);
  // A device that is not updated (inactive) keeps only the latest.
  if (heard.size() >= BacklogLimit) heard.erase(heard.begin());
  const uint64_t stamp = GetManager() ? GetManager()->GetPresentedFrames() : 0;
  heard.push_back({button, down, x, y, stamp});
  return true;
}

void INPWINDOWSDEVICEMOUSE::HearQueuedButtons() {
  HWND window = GetWindow();
  if (!window) return;
  // Dispatched as the main loop would, so the subclass hears them (and the
  // window's procedure sees them) once each, in their order; other messages
  // stay queued for the main loop.
  MSG message{};
  while (PeekMessageW(&message, window, WM_LBUTTONDOWN, WM_MBUTTONUP, PM_REMOVE)) DispatchMessageW(&message);
}

void INPWINDOWSDEVICEMOUSE::TakeHeardEvents() {
  const auto presses = std::count_if(heard.begin(), heard.end(), [](const BUTTONEVENT& event) { return event.down; });
  if (!backlog.empty() || presses > 1) {
    backlog.insert(backlog.end(), heard.begin(), heard.end());
    heard.clear();
  }
  while (backlog.size() > BacklogLimit) backlog.pop_front();
}

bool INPWINDOWSDEVICEMOUSE::Takes(const BUTTONEVENT& event) const {
  return !GetManager() || GetManager()->TakesPress(event.stamp);
}

void INPWINDOWSDEVICEMOUSE::DropRefused() {
  while (!backlog.empty()) {
    const BUTTONEVENT& event = backlog.front();
    if (event.button >= ButtonCount) {
      backlog.pop_front();
    } else if (event.down && !Takes(event)) {
      refused[event.button] = true;
      backlog.pop_front();
    } else if (!event.down && refused[event.button]) {
      refused[event.button] = false;
      backlog.pop_front();
    } else {
      return;
    }
  }
}

void INPWINDOWSDEVICEMOUSE::Apply(uint32_t index, const BUTTONEVENT* first, const BUTTONEVENT* last) {
  INPBUTTON* button = buttons.Get(index);
  INPCURSOR* cursor = cursors.Get(index);
  if (!button || !cursor) return;
  bool pressed = false;
  for (const BUTTONEVENT* event = first; event != last; ++event) {
    if (event->button != index) continue;
    if (event->down) {
      // Refused: the button stays up, and so its release changes nothing.
      refused[index] = !Takes(*event);
      if (refused[index]) continue;
      pressed = true;
      down[index] = true;
    } else if (refused[index]) {
      refused[index] = false;
    } else {
      down[index] = false;
    }
  }
  const INPBUTTON::STATE state = button->PeekState();
  const bool wasDown = state == INPBUTTON::PRESSED || state == INPBUTTON::HELD;
  // Pressed and let go again since the last update is still a press, read
  // for one update (the release is seen at the next), or the click would be
  // lost; pressed again while held, it stays held.
  if (pressed && (down[index] || !wasDown)) {
    if (state != INPBUTTON::HELD) button->SetState(INPBUTTON::PRESSED);
    button->ResetHoldTime(false);
    cursor->Track(true);
  } else if (down[index]) {
    button->SetState(INPBUTTON::HELD);
    cursor->Track(true);
  } else {
    button->SetState(wasDown ? INPBUTTON::RELEASED : INPBUTTON::IDLE);
    button->ResetHoldTime(false);
    cursor->Track(false);
  }
}

void INPWINDOWSDEVICEMOUSE::OnRawInput(HRAWINPUT input) {
  UINT size = 0;
  if (GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return;
  if (size < sizeof(RAWINPUTHEADER)) return;
  std::vector<unsigned char> buffer(size);
  const UINT read = GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER));
  if (read == static_cast<UINT>(-1) || read < offsetof(RAWINPUT, data) + sizeof(RAWMOUSE)) return;
  RAWINPUT record{};
  std::memcpy(&record, buffer.data(), read < sizeof(record) ? read : sizeof(record));
  if (record.header.dwType != RIM_TYPEMOUSE || (record.data.mouse.usButtonFlags & RI_MOUSE_WHEEL) == 0) return;
  INPCURSOR* pointer = cursors.Get(0);
  if (!pointer) return;
  const SHORT delta = static_cast<SHORT>(record.data.mouse.usButtonData);
  pointer->SetZ(static_cast<float>(pointer->GetZ() + delta / static_cast<double>(WHEEL_DELTA)));
}

bool INPWINDOWSDEVICEMOUSE::Update() {
  if (!IsActive()) return false;
  int lx = 0;
  int ly = 0;
  INPCURSOR* pointer = cursors.Get(0);
  if (pointer) pointer->GetPreviousScreenPosition() = pointer->GetScreenPosition();

  // The button messages still in the window's queue are heard now, so the
  // update serves every press made so far, each stamped before any frame
  // presented after it was made (a look at the queue in the middle of a
  // frame takes the window's events in without dispatching them).
  HearQueuedButtons();
  // Presses that one update cannot tell apart are served from the backlog,
  // one an update, each where it was made.
  TakeHeardEvents();
  DropRefused();
  const BUTTONEVENT* served = backlog.empty() ? nullptr : &backlog.front();

  POINT point{};
  if (GetCursorPos(&point)) {
    if (pointer) {
      pointer->GetScreenPosition().x = static_cast<float>(point.x);
      pointer->GetScreenPosition().y = static_cast<float>(point.y);
    }
    WINDOWINFO info{};
    info.cbSize = sizeof(info);
    HWND window = GetWindow();
    // Without the window's client area the position cannot be placed in it:
    // the client, motion and normalised values keep their previous values.
    if (window && GetWindowInfo(window, &info)) {
      const RECT& client = info.rcClient;
      const int width = std::abs(client.right - client.left);
      const int height = std::abs(client.bottom - client.top);
      lx = served ? served->x : point.x - client.left;
      ly = served ? height - served->y : client.bottom - point.y;
      if (pointer) {
        GRPPOINT& position = pointer->GetClientPosition();
        position.x = static_cast<float>(lx);
        position.y = static_cast<float>(height - ly);
        GRPPOINT& motion = pointer->GetMotion();
        motion.x = pointer->GetScreenPosition().x - pointer->GetPreviousScreenPosition().x;
        motion.y = pointer->GetScreenPosition().y - pointer->GetPreviousScreenPosition().y;
        GRPPOINT& normalised = pointer->GetNormalisedPosition();
        normalised.x = width != 0 ? position.x / static_cast<float>(width) : 0.0f;
        normalised.y = height != 0 ? position.y / static_cast<float>(height) : 0.0f;
      }
    }
  }

  for (uint32_t i = 0; i < buttons.GetSize(); ++i) {
    INPBUTTON* button = buttons.Get(i);
    INPCURSOR* cursor = cursors.Get(i);
    if (!button || !cursor || i >= ButtonCount) continue;
    const float fx = static_cast<float>(lx);
    const float fy = static_cast<float>(ly);
    if (fx != cursor->GetX() || fy != cursor->GetY()) {
      cursor->SetMoved(true);
      cursor->SetX(fx);
      cursor->SetY(fy);
    } else {
      cursor->SetMoved(false);
    }

    if (served) {
      // The front event is this update's; the other buttons wait for theirs.
      const bool mine = served->button == i;
      Apply(i, mine ? served : nullptr, mine ? served + 1 : nullptr);
      continue;
    }
    // A button down by its messages whose release never reached the window
    // (let go where another window had the pointer) is let go now.
    const bool keyDown = (static_cast<unsigned short>(GetAsyncKeyState(button->GetNativeCode())) & 0x8000u) != 0;
    const bool anyHeard = std::any_of(heard.begin(), heard.end(), [i](const BUTTONEVENT& e) { return e.button == i; });
    if (down[i] && !keyDown && !anyHeard) down[i] = false;
    Apply(i, heard.data(), heard.data() + heard.size());
  }
  if (served) {
    backlog.pop_front();
  } else {
    heard.clear();
  }
  return true;
}

bool INPWINDOWSDEVICEMOUSE::CenterCursor() {
  if (!screen) return false;
  int x = 0;
  int y = 0;
  screen->GetPosition(x, y);
  const int centreX = static_cast<int>(static_cast<float>(x + screen->GetWidth() / 2.0));
  const int centreY = static_cast<int>(static_cast<float>(y + screen->GetHeight() / 2.0));
  SetCursorPosition(centreX, centreY, 0, 0);
  return true;
}

bool INPWINDOWSDEVICEMOUSE::GetRelativeMotion(int& dx, int& dy) {
  Update();
  INPCURSOR* pointer = cursors.Get(0);
  if (!screen || !pointer) return false;
  dx = static_cast<int>(pointer->GetX() - screen->GetWidth() / 2.0);
  dy = static_cast<int>(pointer->GetY() - screen->GetHeight() / 2.0);
  CenterCursor();
  return false;
}

void INPWINDOWSDEVICEMOUSE::SetCursorPosition(int x, int y, int, int) { SetCursorPos(x, y); }
