// GRPWIDGETPAGE: pointer input. Once a frame each cursor's left button and
// position become the widget messages 53 to 60: the widgets under the
// pointer hear from the topmost down, those it left hear 54, and a widget
// that captured the pointer hears 42 when it is let go outside it.
#include <algorithm>

#include "CODES.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "ZMUTEX.h"

namespace {

constexpr int HOLD_STYLE = 118;
constexpr int64_t DEFAULT_HOLD_MILLISECONDS = 3000;

}  // namespace

bool GRPWIDGETPAGE::AddCursor(INPDEVICE* device) {
  ZMUTEXLOCK lock(mutex);
  CURSOR* cursor = new CURSOR();
  cursor->device = device;
  cursors.push_back(cursor);
  return true;
}

bool GRPWIDGETPAGE::UpdateCursors() {
  ZMUTEXLOCK lock(mutex);
  pointerX = 0.0f;
  pointerY = 0.0f;
  bool hit = false;
  for (CURSOR* cursor : cursors) {
    if (!cursor || !cursor->device || !cursor->device->GetCursors()) continue;
    if (UpdateInput(cursor, pointerX, pointerY) > 0) hit = true;
  }
  return hit;
}

void GRPWIDGETPAGE::HitTest(GRPWIDGET* widget, std::vector<GRPWIDGET*>& hits) {
  if (!widget) return;
  if (widget->ContainsPoint(pointerX, pointerY)) hits.push_back(widget);
  for (GRPWIDGET* child : widget->GetChildren()) HitTest(child, hits);
}

int GRPWIDGETPAGE::UpdateInput(CURSOR* cursor, float& x, float& y) {
  INPDEVICE* device = cursor ? cursor->device : nullptr;
  if (!device) return 0;
  ZMUTEXLOCK lock(mutex);
  INPBUTTON* button = device->GetButton(INPBUTTON::MOUSE_LEFT_BUTTON);
  INPBUTTON::STATE state = button->GetState();
  // Never stored by the buttons; were it ever, it is still a held button.
  if (state == INPBUTTON::HELD_PAST_THRESHOLD) state = INPBUTTON::HELD;

  // Client pixels from the window's top-left corner, y down: the page's
  // own space. Left of and above the window both are negative.
  if (device->GetCursors() && device->GetCursorCount() > 0) {
    if (INPCURSOR* pointer = device->GetCursor(0)) {
      x = pointer->GetClientPosition().x * inputScale;
      y = pointer->GetClientPosition().y * inputScale;
    }
  }
  pointerX = x;
  pointerY = y;
  // A pointer gone off the window's top-left cannot be let go where the
  // widgets see it: take it as released there.
  if (x < 0.0f && y < 0.0f && state != INPBUTTON::IDLE) state = INPBUTTON::RELEASED;

  std::vector<GRPWIDGET*> hits;
  if (capturedWidget) {
    GRPWIDGET* captured = capturedWidget;
    if (state == INPBUTTON::RELEASED) captured->Notify(GRPMESSAGE::PAGE_POINTER_RELEASED, this);
    HitTest(captured, hits);
    if ((state == INPBUTTON::PRESSED || state == INPBUTTON::HELD) && hits.empty()) {
      captured->Notify(GRPMESSAGE::PAGE_POINTER_RELEASED, this);
    }
  } else {
    HitTest(root, hits);
  }

  // By index: a widget told it was left may change the list.
  for (uint32_t i = 0; i < widgets.GetSize(); i++) {
    GRPWIDGET* widget = widgets.FastGet(i);
    if (!widget || !widget->IsPointerOver()) continue;
    if (std::find(hits.begin(), hits.end(), widget) != hits.end()) continue;
    widget->SetPointerOver(false);
    widget->Notify(GRPMESSAGE::PAGE_POINTER_LEFT, this);
  }

  if (!hits.empty()) {
    // Stable: equal z-indexes keep their tree order, so the later one is
    // on top.
    std::stable_sort(hits.begin(), hits.end(),
                     [](GRPWIDGET* a, GRPWIDGET* b) { return a->GetZIndex() < b->GetZIndex(); });
    pointedWidget = hits.back();
  }

  const int count = static_cast<int>(hits.size());
  for (auto entry = hits.rbegin(); entry != hits.rend(); ++entry) {
    GRPWIDGET* widget = *entry;
    if (!widget || !widget->IsShown()) continue;
    const bool wasOver = widget->IsPointerOver();
    if (!wasOver) widget->Notify(GRPMESSAGE::PAGE_POINTER_ENTERED, device);
    switch (state) {
      case INPBUTTON::IDLE:
        if (wasOver) widget->Notify(GRPMESSAGE::PAGE_POINTER_MOVE, device);
        break;
      case INPBUTTON::RELEASED: widget->Notify(GRPMESSAGE::PAGE_BUTTON_RELEASED, device); break;
      case INPBUTTON::PRESSED:
        // The widget that takes the press ends the walk.
        if (widget->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, device)) return count;
        break;
      case INPBUTTON::HELD: {
        int64_t limit = static_cast<int64_t>(widget->GetStyleValue(HOLD_STYLE));
        if (limit == 0) limit = DEFAULT_HOLD_MILLISECONDS;
        const uint64_t held = static_cast<uint64_t>(button->GetHoldTime());
        if (held <= static_cast<uint64_t>(limit)) {
          widget->Notify(GRPMESSAGE::PAGE_BUTTON_HELD, device);
        } else {
          QUORL::DEBUG::Print(1, "GRPWIDGETPAGE::UpdateInput", "Hold over %s %d", widget->GetName().c_str(),
                              static_cast<int>(limit));
          widget->Notify(GRPMESSAGE::PAGE_BUTTON_HELD_LONG, device);
        }
        break;
      }
      default: break;
    }
    widget->SetPointerOver(true);
  }
  return count;
}
