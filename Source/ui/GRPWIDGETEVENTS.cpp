// GRPWIDGET: states and pointer messages. A widget can only enter a state
// its page's rules are written for, so a button becomes active (and
// publishes its click, 38) only when a rule with ":active" matches it.
#include <cmath>

#include "CODES.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "WIDGETNUMBERS.h"

namespace {
constexpr int OVERFLOW_STYLE = 75;
constexpr int OVERFLOW_SCROLL = 1;
}  // namespace

bool GRPWIDGET::SetState(int value) {
  if (value == state) return true;
  // The refusal is how Notify finds out what a widget can do: it tries states in turn and takes
  // the first that is accepted.
  if (!HasStateRule(value)) return false;
  // Runs while state still holds the old value, which the case for 0 reads to tell whether a check
  // mark is going away. Whatever the messages and actions in it set, state ends up as value below.
  OnStateEnter(value);
  if (parent) parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  dirty |= GRPWIDGETDIRTY::STYLES;
  state = value;
  return true;
}

bool GRPWIDGET::OnStateEnter(int value) {
  switch (value) {
    case 0:
      // Only leaving CHECKED is reported; going back to 0 from hover or active sends nothing from
      // here.
      if (state == GRPWIDGETSTATE::CHECKED) GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_UNFOCUSED);
      break;
    case GRPWIDGETSTATE::HOVER: GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_HOVER); break;
    case GRPWIDGETSTATE::ACTIVE:
      if (IsShown() && IsEnabled() && HasAction()) RunAction();
      break;
    case GRPWIDGETSTATE::HOLD:
      if (HasAction()) RunAction();
      break;
    case GRPWIDGETSTATE::FOCUS:
      if (page) page->SetFocusedWidget(this);
      break;
    case GRPWIDGETSTATE::CHECKED: {
      if (!IsEnabled()) break;
      if (!formName.empty() && page) {
        // A radio group: the others of the name go back to 0 (a copy, as a
        // state change may touch the page's registry).
        auto found = page->GetNamedWidgets().find(formName);
        if (found != page->GetNamedWidgets().end()) {
          std::vector<GRPWIDGET*> group = found->second;
          for (GRPWIDGET* other : group) {
            // The member that was checked sends WIDGET_UNFOCUSED on its way to 0; members already
            // at 0 return at once from SetState.
            if (other && other != this) other->SetState(0);
          }
        }
      }
      // Set ahead of SetState's own assignment, so that subscribers and the action below already
      // see the widget as checked.
      state = GRPWIDGETSTATE::CHECKED;
      GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_FOCUSED);
      if (HasAction()) RunAction();
      break;
    }
    default: break;
  }
  return true;
}

bool GRPWIDGET::Notify(int message, GRPSUBJECT* subject) {
  // Pointer messages are passed to the widget's own subscribers before the state is looked at, so
  // they arrive in every state.
  if (message == GRPMESSAGE::PAGE_POINTER_LEFT) GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_POINTER_LEFT);
  if (message == GRPMESSAGE::PAGE_POINTER_ENTERED) GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_POINTER_ENTERED);
  if (message == GRPMESSAGE::PAGE_BUTTON_HELD && subject &&
      WIDGETNUMBERS::Cut(GetStyleValue(OVERFLOW_STYLE)) == OVERFLOW_SCROLL) {
    INPDEVICE* device = dynamic_cast<INPDEVICE*>(subject);
    // The cursor's z serves as the scroll step. Widgets with hidden overflow are clipped like
    // scrolling ones but do not react to it.
    if (INPCURSOR* cursor = device ? device->GetCursor(0) : nullptr) ScrollBy(WIDGETNUMBERS::Whole(cursor->GetZ()));
  }

  switch (state) {
    case 0:
    case GRPWIDGETSTATE::HOVER:
      switch (message) {
        case GRPMESSAGE::PAGE_POINTER_RELEASED: OnPointerOutside(); return false;
        case GRPMESSAGE::PAGE_POINTER_MOVE:
        case GRPMESSAGE::PAGE_POINTER_ENTERED: SetState(GRPWIDGETSTATE::HOVER); return false;
        case GRPMESSAGE::PAGE_POINTER_LEFT: SetState(0); return false;
        case GRPMESSAGE::PAGE_BUTTON_PRESSED:
          if (!IsEnabled()) return false;
          // The order of these attempts decides: drag, active, checked, then focus. A widget with
          // rules for both active and focus is clicked and not focused. A refused SetState changes
          // nothing, so the next attempt starts from the same state.
          if (SetState(GRPWIDGETSTATE::DRAG)) {
            StartDrag();
            QUORL::DEBUG::Print(1, "GRPWIDGET::Notify", "Dragging %s", GetName().c_str());
            return true;
          }
          if (SetState(GRPWIDGETSTATE::ACTIVE)) {
            OnClick();
            QUORL::DEBUG::Print(1, "GRPWIDGET::Notify", "Clicked %s", GetName().c_str());
            GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_ACTION);
            return true;
          }
          if (SetState(GRPWIDGETSTATE::CHECKED)) {
            QUORL::DEBUG::Print(1, "GRPWIDGET::Notify", "Checked %s", GetName().c_str());
            return true;
          }
          // The rule is checked before anything else, so the other widgets lose their focus only
          // when this one can take it.
          if (HasStateRule(GRPWIDGETSTATE::FOCUS)) {
            if (page) {
              ZVECTOR<GRPWIDGET*>& list = page->GetWidgets();
              for (uint32_t i = 0; i < list.GetSize(); i++) {
                GRPWIDGET* other = list.FastGet(i);
                if (other && other->IsState(GRPWIDGETSTATE::FOCUS)) other->SetState(0);
              }
            }
            SetState(GRPWIDGETSTATE::FOCUS);
            if (page) page->SetFocusedWidget(this);
            QUORL::DEBUG::Print(1, "GRPWIDGET::Notify", "Focused %s", GetName().c_str());
            return true;
          }
          return false;
        case GRPMESSAGE::PAGE_BUTTON_HELD_LONG:
          if (!SetState(GRPWIDGETSTATE::HOLD)) return false;
          GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_HELD);
          return true;
        default: return false;
      }
    case GRPWIDGETSTATE::ACTIVE:
      if (message == GRPMESSAGE::PAGE_POINTER_LEFT || message == GRPMESSAGE::PAGE_BUTTON_RELEASED) {
        // The state goes to 0 even if the pointer is still over the widget; the next move message
        // brings hover back.
        SetState(0);
        return false;
      }
      // Without a hold rule the widget stays active and the long press is reported as not handled.
      if (message == GRPMESSAGE::PAGE_BUTTON_HELD_LONG && SetState(GRPWIDGETSTATE::HOLD)) {
        GRPSUBJECT::Notify(GRPMESSAGE::WIDGET_HELD);
        return true;
      }
      return false;
    case GRPWIDGETSTATE::HOLD:
      // Only the next press clears a hold.
      if (message == GRPMESSAGE::PAGE_BUTTON_PRESSED) SetState(0);
      return false;
    case GRPWIDGETSTATE::CHECKED:
      // A plain check box unchecks; a radio button (named) stays checked.
      if (message == GRPMESSAGE::PAGE_BUTTON_PRESSED && formName.empty()) SetState(0);
      return false;
    case GRPWIDGETSTATE::DRAG:
      if (message == GRPMESSAGE::PAGE_POINTER_MOVE || message == GRPMESSAGE::PAGE_BUTTON_HELD) DragToPointer();
      return false;
    default: return false;
  }
}

void GRPWIDGET::SetStateAtPoint(int value, float x, float y) {
  // State 0 is applied to the whole subtree wherever the point is; other values need a hit.
  // Children are asked even when their parent is missed.
  if (value == 0 || ContainsPoint(x, y)) SetState(value);
  // A copy: a state change may rebuild children.
  std::vector<GRPWIDGET*> list = children;
  for (GRPWIDGET* child : list) child->SetStateAtPoint(value, x, y);
}

// ---------------------------------------------------------------- drag and scroll

GRPVECTOR GRPWIDGET::GetPointerPosition() {
  GRPVECTOR position;
  INPDEVICE* device = page && !page->GetCursors().empty() ? page->GetCursors()[0]->device : nullptr;
  if (INPCURSOR* cursor = device ? device->GetCursor(0) : nullptr) {
    const GRPVECTOR world = GetWorldPosition();
    // The result is relative to the widget: a cursor at x = 120 over a widget at x = 100 gives 20.
    // Without a page, device or cursor the default position is returned.
    position = GRPVECTOR(cursor->GetX() - world.x, cursor->GetY() - world.y, cursor->GetZ() - world.z);
  }
  position.w = 0.0f;
  QUORL::DEBUG::Print(0, "GRPWIDGET::GetPointerPosition", "%g,%g,%g", position.x, position.y, position.z);
  return position;
}

void GRPWIDGET::StartDrag() {
  dragPhase = 2;
  dragStartPosition = GetWorldPosition();
  dragPointerPosition = GetPointerPosition();
}

void GRPWIDGET::DragToPointer() {
  if (page && node) node->SetPosition(page->GetPointerX(), page->GetPointerY(), 0.0f);
}

void GRPWIDGET::EndDrag() { dragPhase = 3; }

void GRPWIDGET::ScrollBy(float step) {
  // An infinite or undefined step has to stop here: a NaN passes the comparison with 0 below and
  // would stay in the offset through every later addition.
  if (!std::isfinite(step)) return;
  float offset = scrollPosition.y + step;
  // The offset is 0 at the top and negative further down: from -30, a step of 50 gives 20 and is
  // held to 0, while a step of -50 gives -80. The lower end is not limited here.
  if (offset > 0.0f) offset = 0.0f;
  scrollPosition.y = offset;
  RequestLayout();
}
