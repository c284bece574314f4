// DROPLIST and its parts: the pop-up box of options (DROPBOX), its scroll
// bar (SCROLLER) and the options (OPTION).
//
// Sections: DROPBOX; SCROLLER; OPTION; DROPLIST building; opening and
// choosing; pointer messages.
#include <algorithm>
#include <cstdio>

#include "CODES.h"
#include "GRPNODE.h"
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "GRPWIDGETSTYLE.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "WIDGETNUMBERS.h"

namespace {

// Both are above zero, so on a page GRPWIDGET::DrawDirect puts the box and the scroller in the
// deferred list instead of drawing them among the list's children.
constexpr int DROPBOX_Z = 2;
constexpr int SCROLLER_Z = 3;
// Options shown before the scroller is needed.
constexpr int VISIBLE_OPTIONS = 9;
// Holds only until the list is opened: Open places the box's node anew each time.
constexpr float DROPBOX_FIRST_Y = 40.0f;

const char* const DROPBOX_STYLE =
    "\n\t\twidth:90%;\t\t\t\t\n\t\tline-height:inherit;\t\n\t\toverflow:hidden;\n\t\tdisplay:inline-block;\n\t\tborder:"
    " 1px "
    "solid black;\n\t";
const char* const SCROLLER_STYLE =
    "\t\n\t\twidth:10%;\t\t\t\n\t\tposition:relative;\t\n\t\tbackground-color:lightgrey;\t\t\t\t\n\t\tdisplay:inline-"
    "block;\n\t\twriting-mode: vertical-lr; \t\t\n\t";

// "height:" and ten times the length with six decimals, in pixels.
std::string TenTimesHeight(float length) {
  // The largest float times ten has 40 digits before the point; with sign, decimals, "height:",
  // "px;" and the end mark that makes 59 characters, so 64 are enough. A length of 24 gives
  // "height:240.000000px;".
  char text[64];
  std::snprintf(text, sizeof text, "height:%fpx;", 10.0 * static_cast<double>(length));
  return text;
}

// The height an option takes in the box, as the scroller counts it.
int OptionExtent(GRPWIDGET* option) {
  return WIDGETNUMBERS::Cut(option->GetOuterHeight() + option->GetBorderWidth(GRPWIDGET::TOP) +
                            option->GetBorderWidth(GRPWIDGET::BOTTOM) + option->GetMargin(GRPWIDGET::TOP) +
                            option->GetMargin(GRPWIDGET::BOTTOM));
}

// Every widget of the subtree that contains the point, the widget first.
void HitSubtree(GRPWIDGET* widget, float x, float y, std::vector<GRPWIDGET*>& hits) {
  if (!widget) return;
  if (widget->ContainsPoint(x, y)) hits.push_back(widget);
  // Children are tested even when their parent misses the point, as they may lie outside it. The
  // first hit is therefore the starting widget only if that widget itself contains the point,
  // which OnPointerOutside relies on.
  for (GRPWIDGET* child : widget->GetChildren()) HitSubtree(child, x, y, hits);
}

}  // namespace

// ================================================================ DROPBOX

DROPLIST* DROPLIST::DROPBOX::GetList() const { return dynamic_cast<DROPLIST*>(parent); }

void DROPLIST::DROPBOX::ResetContentSize() {
  DROPLIST* list = GetList();
  // The box takes its page from the list, since it is made with new in CreateControl and not by
  // the page. Without a list the height in the style is 0.
  if (list) SetPage(list->GetPage());
  SetInlineStyle(std::string(DROPBOX_STYLE) + TenTimesHeight(list ? list->GetOuterHeight() : 0.0f));
  GRPWIDGET::ResetContentSize();
}

// Makes the box taller so that its content reaches y, and returns true only if it grew. With
// height 100, bottom padding 5 and 300 available, y = 90 changes nothing (90 is not above 95), y =
// 120 sets the height to 125, and y = 500 is held to 300 and sets 305.
bool DROPLIST::DROPBOX::GrowHeight(float y) {
  int bottom = WIDGETNUMBERS::Size(y);
  bottom = std::min(bottom, WIDGETNUMBERS::Size(GetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT)));
  const float paddingBottom = GetPadding(BOTTOM);
  // The negated test also ends here when the height or padding is not a number, so such a value
  // never reaches the style.
  if (!(static_cast<float>(bottom) > height - paddingBottom)) return false;
  SetStyleValue(GRPSTYLEID::HEIGHT, static_cast<float>(bottom) + paddingBottom, GRPSTYLEUNIT::KEYWORD);
  UpdateHeight();
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE | GRPWIDGETDIRTY::BORDER_CREATE |
           GRPWIDGETDIRTY::SHADOW_CREATE;
  // The box floats over the page: the list keeps its size and the scroller
  // takes the box's.
  DROPLIST* list = GetList();
  if (SCROLLER* bar = list ? list->GetScroller() : nullptr) {
    bar->SetStyleValue(GRPSTYLEID::HEIGHT, GetContentHeight(), GRPSTYLEUNIT::KEYWORD);
  }
  return true;
}

bool DROPLIST::DROPBOX::OnPointerOutside() {
  DROPLIST* list = GetList();
  return list ? list->OnPointerOutside() : true;
}

// ================================================================ SCROLLER

void DROPLIST::SCROLLER::ResetContentSize() {
  DROPLIST* list = dynamic_cast<DROPLIST*>(parent);
  if (list) SetPage(list->GetPage());
  GRPWIDGET::ResetContentSize();
  thumbMode = 1;
  // The bar is measured by the list's HEIGHT style, where the box takes the list's outer height.
  SetInlineStyle(std::string(SCROLLER_STYLE) + TenTimesHeight(list ? list->GetStyleValue(GRPSTYLEID::HEIGHT) : 0.0f));
}

// ================================================================ OPTION

bool DROPLIST::OPTION::Notify(int message, GRPSUBJECT* subject) {
  // A press on an option becomes a choice: the list gets the option as subject and goes on to
  // OnSelection. Once the list pointer is cleared, the press is handled like that of an ordinary
  // widget.
  if (message == GRPMESSAGE::PAGE_BUTTON_PRESSED && list) return list->Notify(GRPMESSAGE::OPTION_CHOSEN, this);
  return GRPWIDGET::Notify(message, subject);
}

DROPLIST::OPTION::~OPTION() { OPTION::ReleaseResources(); }

void DROPLIST::OPTION::ReleaseResources() {
  // The list drops the option from its selection before the option's resources go, so GetValue
  // can't read a dead option. Clearing the pointer afterwards makes a second release, from the
  // destructor, skip this step.
  if (list) list->ForgetOption(this);
  list = nullptr;
  GRPWIDGET::ReleaseResources();
}

void DROPLIST::OPTION::SetSelected(bool on) {
  // The state is written directly and not through SetState, so marking an option needs no matching
  // style rule and sends no state messages.
  state = on ? GRPWIDGETSTATE::SELECTED : 0;
  dirty |= GRPWIDGETDIRTY::STYLES;
}

// ================================================================ DROPLIST building

DROPLIST::~DROPLIST() { DROPLIST::ReleaseResources(); }

// Takes the list apart from the outside in: first the selection and the page's captured widget,
// which point at parts about to die, then the options' way back to the list, then the box and
// scroller. It can run twice, as the pointers are null afterwards and GetOptions returns nothing
// without a box.
void DROPLIST::ReleaseResources() {
  selection.clear();
  if (page && (page->GetCapturedWidget() == dropBox || page->GetCapturedWidget() == scroller)) {
    page->SetCapturedWidget(nullptr);
  }
  // The options die with the box: none is to call back into this list.
  for (OPTION* option : GetOptions()) option->SetList(nullptr);
  // Their nodes hang under the list's: they go first, options with the box.
  for (GRPWIDGET* part : {static_cast<GRPWIDGET*>(dropBox), static_cast<GRPWIDGET*>(scroller)}) {
    if (!part) continue;
    // The subscription ends while the part still exists, as the call needs the live pointer.
    Unsubscribe(part);
    delete part;
  }
  dropBox = nullptr;
  scroller = nullptr;
  // The base version is named because the list's own RemoveAllChildren empties the box and the
  // text but leaves the list's direct children.
  GRPWIDGET::RemoveAllChildren();
  GRPWIDGET::ReleaseResources();
}

bool DROPLIST::CreateControl() {
  // Every rebuild asks for the control again; box and scroller are made once.
  if (dropBox) return true;
  dropBox = new DROPBOX();
  scroller = new SCROLLER();
  struct MADE {
    GRPWIDGET* widget;
    const char* name;
    int z;
  };
  for (const MADE& made : {MADE{dropBox, "dropbox", DROPBOX_Z}, MADE{scroller, "scroller", SCROLLER_Z}}) {
    made.widget->SetZIndex(made.z);
    made.widget->SetName(made.name);
    // Each part gets a node of its own under the list's node, which lets Open place it by an
    // offset within the list.
    made.widget->SetNode(CreateNode());
    if (made.widget->GetNode() && node) made.widget->GetNode()->AttachTo(node);
    made.widget->SetRoot(root);
  }
  // ResetContentSize of both parts finds the list through the parent, so they are hung from it
  // before they are rebuilt.
  dropBox->HangFrom(this);
  scroller->HangFrom(this);
  dropBox->Rebuild();
  scroller->Rebuild();
  // Close hides the box, clears the page's captured widget and sends DROPLIST_CLOSED, so
  // subscribers hear that message before DROPLIST_BUILT.
  Close();
  Subscribe(dropBox);
  Subscribe(scroller);
  GRPSUBJECT::Notify(GRPMESSAGE::DROPLIST_BUILT);
  return true;
}

// Collects the options in the order of the box's children, looking one level into children that
// are not options themselves. That order is what SelectIndex counts by. The result is a fresh
// vector, so callers may change option states while walking it.
std::vector<DROPLIST::OPTION*> DROPLIST::GetOptions() const {
  std::vector<OPTION*> options;
  if (!dropBox) return options;
  for (GRPWIDGET* child : dropBox->GetChildren()) {
    if (auto* option = dynamic_cast<OPTION*>(child)) {
      options.push_back(option);
    } else {
      // Options the box's layout wrapped into an anonymous holder.
      for (GRPWIDGET* wrapped : child->GetChildren()) {
        if (auto* inner = dynamic_cast<OPTION*>(wrapped)) options.push_back(inner);
      }
    }
  }
  return options;
}

// Only the selection is touched: the text on show stays until another choice or a clearing
// replaces it.
void DROPLIST::ForgetOption(OPTION* option) { std::erase(selection, option); }

bool DROPLIST::AddChild(GRPWIDGET* child, GRPWIDGET* after) {
  if (!child || child == this) return false;
  if (child->GetTag() == "anonymous_text") return GRPWIDGET::AddChild(child, after);
  auto* option = dynamic_cast<OPTION*>(child);
  // A child of another tag is answered with true but hung nowhere, so the list does not take it
  // over.
  if (child->GetTag() != "option" || !option) return true;
  if (!dropBox) CreateControl();
  if (!dropBox) return false;
  if (dropBox->GetNode()) dropBox->GetNode()->SetPosition(0.0f, DROPBOX_FIRST_Y, 0.0f);
  dropBox->AddChild(option, nullptr);
  if (parent) page = parent->GetPage();
  option->SetList(this);
  const int count = static_cast<int>(GetOptions().size());
  // The count already includes the new option, so these indexes start at 1, whereas SelectIndex
  // counts from 0.
  option->SetIndex(count);
  // The options decide between the block and the inline layout.
  dropBox->AssignAligners();
  dropBox->Update();
  // The first option becomes the choice at once, which puts its text on the list through
  // OnSelection and Choose.
  if (count == 1) OnSelection(option);
  // Nine options hide the scroller; the tenth shows it with a proportion of 9 to 11.
  if (count > VISIBLE_OPTIONS) {
    scroller->SetThumbProportion(VISIBLE_OPTIONS, count + 1);
    scroller->SetVisible(true);
  } else {
    scroller->SetVisible(false);
  }
  return true;
}

bool DROPLIST::AddOption(const std::string& text, const std::string& value) {
  // Without a value the text serves for both: the text "Red" alone yields an option whose GetValue
  // is "Red".
  const std::string given = value.empty() ? text : value;
  // The line shows the element the option stands for; nothing parses it.
  const std::string markup = "<option value=\"" + given + "\" >" + text + "</option>";
  QUORL::DEBUG::Print(0, "DROPLIST::AddOption", "%s", markup.c_str());
  if (!page) {
    QUORL::DEBUG::Print(3, "DROPLIST::AddOption", "%s: no page to make the option in", GetName().c_str());
    return false;
  }
  // No text to CreateElement: it would resolve references in it.
  GRPWIDGET* made = page->CreateElement("option", "", "", "option", "", nullptr);
  if (!made) return false;
  made->GetAttributes()["value"] = given;
  made->ApplyAttributes();
  made->SetText(text);
  if (!dynamic_cast<OPTION*>(made)) {
    // A factory without drop-down options: the widget stays the page's.
    QUORL::DEBUG::Print(3, "DROPLIST::AddOption", "the page's factory makes no options");
    return false;
  }
  return AddChild(made, nullptr);
}

// Empties the list of options but keeps the box and scroller for the next ones. The selection goes
// first because it points at options the box is about to remove.
void DROPLIST::RemoveAllChildren() {
  selection.clear();
  shownText.clear();
  sourceText.clear();
  GRPWIDGET::SetText("");
  dirty |= GRPWIDGETDIRTY::TEXT_CREATE | GRPWIDGETDIRTY::LAYOUT;
  if (dropBox) dropBox->RemoveAllChildren();
}

bool DROPLIST::Update() {
  if (dropBox) dropBox->Update();
  return GRPWIDGET::Update();
}

bool DROPLIST::DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) {
  if (open) {
    if (dropBox) dropBox->DrawDirect(view, pass, projection);
    if (scroller) scroller->DrawDirect(view, pass, projection);
  }
  return GRPWIDGET::DrawChildren(view, pass, projection);
}

// Reads the chosen option, or the first one when nothing is chosen, so a value can come back after
// ClearSelection. An option without a "value" attribute answers with its text; a list without
// options gives an empty string.
std::string DROPLIST::GetValue() {
  OPTION* shown = nullptr;
  if (!selection.empty()) {
    shown = selection.front();
  } else {
    const std::vector<OPTION*> options = GetOptions();
    if (!options.empty()) shown = options.front();
  }
  if (!shown) return std::string();
  const auto& attributes = shown->GetAttributes();
  const auto found = attributes.find("value");
  return found != attributes.end() ? found->second : shown->GetText();
}

// ================================================================ opening and choosing

bool DROPLIST::Open() {
  if (!dropBox || !scroller) return false;
  open = 1;
  dropBox->SetVisible(true);
  dropBox->SetEnabled(true);
  // While the list is open the box holds the pointer, so that a press elsewhere on the page can be
  // noticed and close it.
  if (page) page->SetCapturedWidget(dropBox);
  const float below = floatOffset.y + GetContentHeight();
  if (GRPNODE* boxNode = dropBox->GetNode()) {
    boxNode->SetPosition(floatOffset.x, below, floatOffset.z);
    boxNode->Update();
  }
  if (GRPNODE* barNode = scroller->GetNode()) {
    // Aligns the bar with the list's right edge: outer widths of 200 and 20 put it 180 to the
    // right.
    const float right = static_cast<float>(WIDGETNUMBERS::Cut(GetOuterWidth() - scroller->GetOuterWidth()));
    barNode->SetPosition(floatOffset.x + right, below, floatOffset.z);
    barNode->Update();
  }
  const std::vector<OPTION*> options = GetOptions();
  int firstTen = 0;
  int all = 0;
  for (size_t i = 0; i < options.size(); i++) {
    const int extent = OptionExtent(options[i]);
    // Twelve options of 20 each give firstTen = 200 and all = 240, the two bounds of the scroller.
    // With ten options or fewer both sums are equal.
    if (i < 10) firstTen += extent;
    all += extent;
  }
  scroller->SetBounds(static_cast<float>(firstTen), static_cast<float>(all));
  scroller->SetStyleValue(GRPSTYLEID::HEIGHT, dropBox->GetContentHeight(), GRPSTYLEUNIT::KEYWORD);
  scroller->UpdateThumb(0.0f, 0.0f);
  scroller->UpdateHeight();
  scroller->RequestLayout();
  GRPSUBJECT::Notify(GRPMESSAGE::DROPLIST_OPENED);
  dropBox->SetDirty(GRPWIDGETDIRTY::LAYOUT);
  return true;
}

// Also runs on a list that is already closed, as every choice passes through it. The scroller
// needs no hiding, because DrawChildren draws it only while open is set.
bool DROPLIST::Close() {
  open = 0;
  if (dropBox) dropBox->SetVisible(false);
  if (page) page->SetCapturedWidget(nullptr);
  GRPSUBJECT::Notify(GRPMESSAGE::DROPLIST_CLOSED);
  return true;
}

bool DROPLIST::SelectIndex(int index) {
  const std::vector<OPTION*> options = GetOptions();
  // An index without an option changes nothing, the current choice included.
  if (index < 0 || static_cast<size_t>(index) >= options.size()) return false;
  ClearSelection();
  options[static_cast<size_t>(index)]->SetSelected(true);
  // Sent through Notify so that a choice made by code takes the same path as a pressed option:
  // OnSelection, then Choose. With three options, index 2 picks the last.
  return Notify(GRPMESSAGE::OPTION_CHOSEN, options[static_cast<size_t>(index)]);
}

bool DROPLIST::OnSelection(OPTION* option) {
  if (!option) return false;
  DeselectOthers(option);
  selection.clear();
  // The selection holds one option at most and is set before Choose, so whoever asks GetValue
  // during the published message already gets the new value.
  selection.push_back(option);
  Choose(option);
  const std::string value = GetValue();
  const std::string text = option->GetText();
  QUORL::LOG::GetInstance()->Print("DROPLIST::OnSelection", 0, "Selected option : %s %s", value.c_str(), text.c_str());
  return true;
}

bool DROPLIST::ClearSelection() {
  for (OPTION* option : GetOptions()) {
    // Options in other states are left alone, so their styles are not marked for matching again.
    if (option->GetState() == GRPWIDGETSTATE::SELECTED) option->SetSelected(false);
  }
  selection.clear();
  // The words of the former choice go at the next update.
  GRPWIDGET::SetText("");
  return true;
}

bool DROPLIST::DeselectOthers(OPTION* option) {
  for (OPTION* other : GetOptions()) {
    if (other != option && other->GetState() == GRPWIDGETSTATE::SELECTED) other->SetSelected(false);
  }
  return true;
}

bool DROPLIST::Choose(OPTION* option) {
  if (!option) return false;
  GRPWIDGET::SetText(option->GetText());
  // The text is built at once instead of waiting for the next update.
  CreateText();
  Close();
  // Published after Close, so receivers find the list closed already. The option is marked only
  // afterwards, so on a pointer choice they should read the choice from the list's selection and
  // not from the option's state.
  if (GRPWIDGETPASS* pass = GetPass()) pass->PublishWidgetMessage(GRPMESSAGE::OPTION_CHOSEN, option);
  option->SetSelected(true);
  return true;
}

// ================================================================ pointer messages

bool DROPLIST::OnPointerOutside() {
  if (!page || page->GetCursors().empty()) return true;
  INPDEVICE* device = page->GetCursors()[0]->device;
  INPCURSOR* cursor = device && device->GetCursors() && device->GetCursorCount() > 0 ? device->GetCursor(0) : nullptr;
  if (!cursor) return true;
  // The pointer as the page reads it: client pixels times the input scale.
  const float x = cursor->GetClientPosition().x * page->GetInputScale();
  const float y = cursor->GetClientPosition().y * page->GetInputScale();
  std::vector<GRPWIDGET*> hits;
  HitSubtree(scroller, x, y, hits);
  // False is returned only here, when the bar itself is under the pointer and takes it over from
  // the box.
  if (!hits.empty() && hits.front() == scroller) {
    page->SetCapturedWidget(scroller);
    return false;
  }
  // Off the bar and all its children, the pointer goes back to the box; if just a child of the bar
  // is hit, the capture stays as it is.
  if (hits.empty() && page->GetCapturedWidget() == scroller) page->SetCapturedWidget(dropBox);
  std::vector<GRPWIDGET*> onList;
  HitSubtree(this, x, y, onList);
  if (onList.empty()) Close();
  return true;
}

bool DROPLIST::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::SLIDER_CHANGED && scroller && subject == scroller && dropBox) {
    // The box's content moves up as the bar moves down: a range value of 60 gives y = -60. A
    // negative range value would push the content below its top, so it is held to 0. The message
    // then still goes through the switch below.
    float offset = -scroller->GetRangeValue();
    if (offset > 0.0f) offset = 0.0f;
    dropBox->GetScrollPosition().y = offset;
    dropBox->SetDirty(GRPWIDGETDIRTY::LAYOUT);
    dropBox->Update();
    dirty |= GRPWIDGETDIRTY::LAYOUT;
    Update();
  }
  switch (message) {
    case GRPMESSAGE::PAGE_POINTER_LEFT:
      // Only an open list holds on to the pointer: a closed one would make
      // the page test its hidden box and swallow the next press.
      if (open && page) page->SetCapturedWidget(dropBox);
      // An open list stops here, so the base class does not reset its state or send
      // WIDGET_POINTER_LEFT.
      if (open) return false;
      break;
    // The press toggles the list and never reaches the base class, so it can't start a drag, a
    // click or a focus on the list.
    case GRPMESSAGE::PAGE_BUTTON_PRESSED: return open ? Close() : Open();
    case GRPMESSAGE::PAGE_POINTER_RELEASED:
      if (subject == dropBox && dropBox && open) return Close();
      if (subject == scroller && scroller) {
        // Letting go of the bar ends the scrolling but not the list: the box holds the pointer
        // again.
        if (page) page->SetCapturedWidget(dropBox);
        return false;
      }
      break;
    case GRPMESSAGE::WIDGET_POINTER_LEFT:
      if (subject == scroller && scroller && page) page->SetCapturedWidget(dropBox);
      break;
    case GRPMESSAGE::OPTION_CHOSEN: {
      auto* option = dynamic_cast<OPTION*>(subject);
      // A subject that is not an option changes nothing and gives false.
      return option ? OnSelection(option) : false;
    }
    default: break;
  }
  return GRPWIDGET::Notify(message, subject);
}
