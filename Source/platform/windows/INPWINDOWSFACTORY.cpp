/*
 * Chooses the input device class by exact, case-sensitive name; the answer is null for a null or
 * unknown name and when memory runs out.
 */
#include "platform/windows/INPWINDOWSFACTORY.h"

#include <new>
#include <string_view>

#include "INPMANAGER.h"
#include "platform/windows/INPWINDOWSDEVICEGAMEPAD.h"
#include "platform/windows/INPWINDOWSDEVICEKEYBOARD.h"
#include "platform/windows/INPWINDOWSDEVICEMOUSE.h"

INPDEVICE* INPWINDOWSFACTORY::CreateDevice(const char16_t* name, GRPSCREEN* screen) {
  if (!name) return nullptr;
  std::u16string_view kind(name);
  if (kind == u"keyboard") return new (std::nothrow) INPWINDOWSDEVICEKEYBOARD(screen);
  if (kind == u"mouse") return new (std::nothrow) INPWINDOWSDEVICEMOUSE(screen);
  if (kind == u"gamepad") {
    std::vector<INPGAMEPAD*>& gamepads = INPMANAGER::Instance()->GetGamepads();
    // The number is the list's size before the push, so the first pad gets 0 and the next 1; a
    // failed allocation leaves the list as it was.
    auto* pad = new (std::nothrow) INPWINDOWSDEVICEGAMEPAD(static_cast<int>(gamepads.size()));
    if (pad) gamepads.push_back(pad);
    return pad;
  }
  return nullptr;
}
