// SLIDER and its thumb SLIDER::BAR.
#include <cerrno>
#include <cstdlib>

#include "CODES.h"
#include "GRPNODE.h"
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETSTYLE.h"
#include "LOG.h"

namespace {

// Turns pointer positions into a slider value and a thumb offset, and tells observers of the
// change. CreateControl reads the direction and builds the thumb, and SetThumbProportion gives it
// its length. After that a pointer message runs from Notify through SetFromPointer, which
// computes, to UpdateThumb, which moves the thumb's node and raises SLIDER_CHANGED. On a vertical
// slider SetFromPointer measures with thumbLength, so the proportion has to be set before the
// pointer is read.
constexpr int WRITING_MODE = 81;
constexpr int VERTICAL_LR = 2;
constexpr int VERTICAL_RL = 3;

// A decimal whole number after optional blanks and a sign; false for a
// text that does not start with one or leaves the 32-bit range.
bool ReadLeadingInt(const std::string& text, int& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old ERANGE would otherwise be taken for this call's.
  errno = 0;
  const long long read = std::strtoll(start, &end, 10);
  // Text after the digits is ignored: "12px" reads as 12. On failure out keeps its old value.
  if (end == start || errno == ERANGE || read < INT32_MIN || read > INT32_MAX) return false;
  out = static_cast<int>(read);
  return true;
}

}  // namespace

// ================================================================ BAR

void SLIDER::BAR::ResetContentSize() {
  // A parent that is no SLIDER, or no parent at all, gives null and so the horizontal style below.
  SLIDER* slider = dynamic_cast<SLIDER*>(GetParent());
  if (GetParent()) SetPage(GetParent()->GetPage());
  std::string style = "border:1px solid black;background-color:darkgrey;";
  // The thumb fills the track crosswise and starts at zero along it; SetThumbProportion later
  // writes the real length.
  style += slider && slider->IsVertical() ? "height:0%;width:100%;" : "width:0%;height:100%;";
  SetInlineStyle(style);
  GRPWIDGET::ResetContentSize();
}

// ================================================================ SLIDER

SLIDER::~SLIDER() { SLIDER::ReleaseResources(); }

void SLIDER::ReleaseResources() {
  // The thumb's node hangs under the slider's: it goes first.
  delete bar;
  // Cleared because the destructor runs this again after an earlier explicit release; deleting
  // null does nothing.
  bar = nullptr;
  GRPWIDGET::ReleaseResources();
}

bool SLIDER::CreateControl() {
  const int mode = static_cast<int>(GetStyleValue(WRITING_MODE));
  // Read before the early return, so a rebuild picks up a changed writing mode although the thumb
  // is kept.
  vertical = mode == VERTICAL_LR || mode == VERTICAL_RL ? 1 : 0;
  // Every rebuild asks for the control again; the thumb is made once.
  if (bar) return true;
  bar = new BAR();
  bar->SetName("bar");
  bar->SetNode(CreateNode());
  if (bar->GetNode() && node) bar->GetNode()->AttachTo(node);
  bar->SetRoot(root);
  // The parent has to be known before the thumb's ResetContentSize runs, since that takes page and
  // direction from it.
  bar->HangFrom(this);
  bar->Rebuild();
  return true;
}

bool SLIDER::ApplyAttributes() {
  // Pairs an attribute name with the field it fills, so both bounds share one reading loop. A
  // missing or unreadable attribute leaves its field as it was.
  struct BOUND {
    const char* name;
    float* field;
  };
  for (const BOUND& bound : {BOUND{"max", &maximum}, BOUND{"min", &minimum}}) {
    const auto found = attributes.find(bound.name);
    if (found == attributes.end()) continue;
    int read = 0;
    if (ReadLeadingInt(found->second, read)) {
      *bound.field = static_cast<float>(read);
    } else {
      QUORL::DEBUG::Print(2, "SLIDER::ApplyAttributes", "%s \"%s\" is not a whole number: 0 kept", bound.name,
                          found->second.c_str());
    }
  }
  if (attributes.count("value")) ReservedHook(0);
  return true;
}

bool SLIDER::DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (bar && bar->GetNode()) {
    // UpdateThumb may have moved the node since the last frame, so its matrices are refreshed
    // before the thumb draws.
    bar->GetNode()->Update();
    bar->GetNode()->UpdateWorldMatrix();
    bar->DrawDirect(view, pass, projection);
  }
  return GRPWIDGET::DrawChildren(view, pass, projection);
}

float SLIDER::Range() const {
  const float range = maximum - minimum;
  // Equal bounds would make the callers divide by zero; 1 stands in for the empty range.
  return range == 0.0f ? 1.0f : range;
}

float SLIDER::ValueToPosition(int position) {
  // With bounds 0 and 200, position 50 is the fraction 0.25, which lies 75 pixels along a 300
  // pixel track.
  const float fraction = (static_cast<float>(position) - minimum) / Range();
  return fraction * (vertical ? GetContentHeight() : GetContentWidth());
}

float SLIDER::GetVisiblePosition() { return (visibleAmount - minimum) / Range() * GetContentWidth(); }

float SLIDER::SetFromPointer(float position) {
  if (!vertical) {
    const float track = GetContentWidth();
    return track > 0.0f ? Range() * position / track + minimum : minimum;
  }
  // Half a thumb at either end of the track counts as the end itself. With a track of 100 and a
  // thumb of 20, positions up to 10 give 0, position 50 gives 40 / 80 = 0.5, and positions past 90
  // give 1.
  const float half = thumbLength / 2.0f;
  const float track = GetContentHeight();
  float fraction = 0.0f;
  if (position <= half) {
    fraction = 0.0f;
  } else if (position > track - half) {
    fraction = 1.0f;
  } else {
    // Here half < position <= track - half, so the track outruns the thumb.
    fraction = (position - half) / (track - thumbLength);
  }
  value = (maximum - minimum) * fraction;
  // Centres the thumb under the pointer. The upper limit is applied first, so a thumb longer than
  // the track ends at 0 and not at a negative offset.
  float offset = position - half;
  if (offset > track - thumbLength) offset = track - thumbLength;
  if (offset < 0.0f) offset = 0.0f;
  thumbOffset = offset;
  return fraction;
}

bool SLIDER::UpdateThumb(float, float) {
  if (bar && bar->GetNode()) {
    if (thumbMode == 1) {
      if (vertical)
        bar->GetNode()->SetPosition(0.0f, thumbOffset, 0.0f);
      else
        bar->GetNode()->SetPosition(thumbOffset, 0.0f, 0.0f);
      bar->RequestLayout();
    } else {
      bar->GetNode()->SetPosition(0.0f, 0.0f, 0.0f);
    }
    bar->Update();
  }
  Update();
  dirty |= GRPWIDGETDIRTY::LAYOUT;
  // Called by its class name so that the message goes to the base and does not enter
  // SLIDER::Notify again.
  return GRPSUBJECT::Notify(GRPMESSAGE::SLIDER_CHANGED);
}

bool SLIDER::SetThumbProportion(int visible, int total) {
  visibleAmount = static_cast<float>(visible);
  totalAmount = static_cast<float>(total);
  // A total of zero or less counts as everything visible, and also avoids the division. 25 visible
  // of 100 over an outer height of 200 gives a thumb of 50.
  const float proportion = total > 0 ? visibleAmount / totalAmount : 1.0f;
  thumbLength = proportion * GetOuterHeight();
  if (thumbLength < MIN_THUMB_LENGTH) thumbLength = MIN_THUMB_LENGTH;
  if (bar) {
    if (vertical) {
      bar->SetStyleValue(GRPSTYLEID::HEIGHT, thumbLength, GRPSTYLEUNIT::KEYWORD);
      bar->UpdateHeight();
    } else {
      bar->SetStyleValue(GRPSTYLEID::WIDTH, thumbLength, GRPSTYLEUNIT::KEYWORD);
      bar->UpdateWidth();
    }
  }
  return UpdateThumb(0.0f, 0.0f);
}

// Release and leave messages go to the parent alone, all as PAGE_POINTER_RELEASED with the slider
// as subject. Move and hold messages update the slider first and then still pass to
// GRPWIDGET::Notify.
bool SLIDER::Notify(int message, GRPSUBJECT* subject) {
  QUORL::DEBUG::PrintW(3, "SLIDER::Notify", u" SLIDER::Notify %d", message);
  switch (message) {
    case GRPMESSAGE::PAGE_POINTER_RELEASED:
    case GRPMESSAGE::PAGE_POINTER_LEFT:
    case GRPMESSAGE::PAGE_BUTTON_RELEASED:
      QUORL::DEBUG::Print(3, "SLIDER::Notify", "Released on slider");
      return parent ? parent->Notify(GRPMESSAGE::PAGE_POINTER_RELEASED, this) : false;
    case GRPMESSAGE::PAGE_POINTER_MOVE:
    case GRPMESSAGE::PAGE_BUTTON_HELD: {
      const GRPVECTOR pointer = GetPointerPosition();
      QUORL::DEBUG::Print(3, "SLIDER::Notify", "Clicked on slider: %d %d", static_cast<int>(pointer.x),
                          static_cast<int>(pointer.y));
      SetFromPointer(vertical ? pointer.y : pointer.x);
      UpdateThumb(0.0f, 0.0f);
      break;
    }
    default: break;
  }
  return GRPWIDGET::Notify(message, subject);
}
