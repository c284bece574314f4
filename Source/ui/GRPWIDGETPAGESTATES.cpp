// GRPWIDGETPAGE: what a page does when its pass opens or closes it, and the
// reset of its widgets' states that comes with it.
#include "CODES.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "ZMUTEX.h"

namespace {
constexpr int32_t PAGE_OPEN = 3;
constexpr int32_t PAGE_CLOSED = 5;
}  // namespace

bool GRPWIDGETPAGE::Activate() {
  {
    ZMUTEXLOCK lock(mutex);
    if (pageState == 0) Load();
    pageState = PAGE_OPEN;
  }
  ResetStates();
  capturedWidget = nullptr;
  PublishFromPass(GRPMESSAGE::PAGE_OPENED);
  return true;
}

bool GRPWIDGETPAGE::Deactivate() {
  PublishFromPass(GRPMESSAGE::PAGE_CLOSED);
  capturedWidget = nullptr;
  pageState = PAGE_CLOSED;
  return true;
}

bool GRPWIDGETPAGE::ResetStates() {
  ZMUTEXLOCK lock(mutex);
  // By index: a state change may build or drop widgets of the list.
  for (uint32_t i = 0; i < widgets.GetSize(); i++) {
    GRPWIDGET* widget = widgets.FastGet(i);
    if (!widget) continue;
    if (widget->IsState(GRPWIDGETSTATE::ACTIVE)) {
      widget->SetState(0);
    } else if (!widget->IsState(GRPWIDGETSTATE::DISABLED) && widget->IsEnabled()) {
      widget->ForceState(widget->GetInitialState());
    }
  }
  for (uint32_t i = 0; i < widgets.GetSize(); i++) {
    GRPWIDGET* widget = widgets.FastGet(i);
    if (widget && widget->HasStateRule(GRPWIDGETSTATE::FOCUS) && widget->IsEnabled()) {
      widget->SetState(GRPWIDGETSTATE::FOCUS);
      break;
    }
  }
  return true;
}

bool GRPWIDGETPAGE::SetWidgetState(GRPWIDGET* widget, int value) { return widget ? widget->SetState(value) : false; }
