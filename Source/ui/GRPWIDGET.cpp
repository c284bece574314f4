// GRPWIDGET: construction and release, the children, finders, classes,
// attributes and geometry.
//
//   construction and release
//   children
//   tree reading
//   classes and attributes
//   geometry
//   GRPWIDGETFACTORY
#include "GRPWIDGET.h"

#include <algorithm>
#include <cstdio>

#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGETALIGNER.h"
#include "GRPWIDGETPAGE.h"
#include "WIDGETNUMBERS.h"
#include "ZMUTEX.h"

// ================================================================ construction and release

GRPWIDGET::GRPWIDGET() {
  SetName("undefined");
  const int KEYWORD = GRPSTYLEUNIT::KEYWORD;
  SetStyleValue(GRPSTYLEID::FLOAT, 1.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::POSITION, 1.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::DISPLAY, 0.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::VISIBILITY, 0.0f, KEYWORD);
  // GrowWidth caps each request at the available width, so with 0 here a request of 300 is cut to
  // 0 until a layout stores more room.
  SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, 0.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, 0.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::VERTICAL_ALIGN, 1.0f, KEYWORD);
  SetStyleValue(GRPSTYLEID::TEXT_DECORATION, 0.0f, KEYWORD);
}

GRPWIDGET::~GRPWIDGET() {
  ReleaseResources();
  // A widget deleted by someone other than its parent must not stay listed
  // there, or the parent would delete it a second time.
  if (parent) {
    std::vector<GRPWIDGET*>& siblings = parent->children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end()) siblings.erase(found);
    parent = nullptr;
  }
}

// Null while the widget has no page, and the methods that lock then hand ZMUTEXLOCK that null. The
// mutex has to let one thread take it again: RemoveChild holds it while the child's
// RemoveAllChildren locks the same page's mutex.
ZMUTEX* GRPWIDGET::PageMutex() const { return page ? page->GetMutex() : nullptr; }

// Can run twice for one widget: RemoveChild calls it and the destructor calls it again. So what it
// frees is also cleared (the texture flag, node, parts, children), and a second run finds nothing
// to delete. A new owned pointer needs the same treatment.
void GRPWIDGET::ReleaseResources() {
  if (ownsContentTexture) {
    auto found = partMaterials.find(GRPWIDGETPART::CONTENT);
    if (found != partMaterials.end() && found->second) {
      GRPMATERIAL* material = found->second;
      delete material->GetTexture(0);
      // The slot is emptied because the texture is deleted first; otherwise the material would
      // hold a dangling pointer while it is being destroyed itself.
      material->SetTexture(0, nullptr);
      // The library must not keep listing a material that is about to go.
      GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
      // The library is searched by name, and another material may be registered under the same
      // one. Comparing the pointers makes sure that only this widget's material is taken out.
      if (library->FindMaterial(material->GetName().c_str()) == material) {
        library->RemoveMaterial(material->GetName().c_str());
      }
      delete material;
    }
    if (found != partMaterials.end()) partMaterials.erase(found);
    ownsContentTexture = false;
  }
  if (page) {
    // The page stops observing before the teardown, so the notice at the end no longer reaches it
    // through this subscription. The page pointer stays set, because RemoveAllChildren still needs
    // it for the mutex and the pointed widget.
    page->Unsubscribe(this);
    page->ForgetWidget(this);
  }
  RemoveAllChildren();
  // Frees the row aligner that AssignAligners makes for a single widget. The shared aligners are
  // static objects, which SetAligner recognises and does not delete.
  SetAligner(nullptr);
  for (auto& [kind, part] : parts) {
    DeletePartElement(part.element);
    delete part.node;
  }
  parts.clear();
  delete node;
  node = nullptr;
  colors.clear();
  classWords.clear();
  // Sent last, when children, parts and node are already gone: an observer can use the pointer to
  // drop its own reference, but must not expect to read the widget's contents.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
}

// ================================================================ children

void GRPWIDGET::InsertChild(GRPWIDGET* child, GRPWIDGET* after) {
  if (after) {
    auto found = std::find(children.begin(), children.end(), after);
    if (found != children.end()) {
      children.insert(found + 1, child);
      return;
    }
  }
  // Reached when no predecessor is given and also when the given one is not a child of this
  // widget: the child then goes to the end.
  children.push_back(child);
}

// Moves as well as adds: a child with a parent leaves that parent's list first, without being
// destroyed. WrapInlineRuns relies on this to shift children into a holder. Afterwards this widget
// owns the child and deletes it in RemoveAllChildren.
bool GRPWIDGET::AddChild(GRPWIDGET* child, GRPWIDGET* after) {
  if (!child || child == this) return false;
  if (child->parent) {
    std::vector<GRPWIDGET*>& siblings = child->parent->children;
    auto found = std::find(siblings.begin(), siblings.end(), child);
    if (found != siblings.end()) siblings.erase(found);
  }
  child->parent = this;
  if (child->node && node) child->node->LinkTo(node);
  InsertChild(child, after);
  // Parent, list position and root are in place before Rebuild runs, so it sees the child where it
  // now belongs.
  child->root = root;
  child->Rebuild();
  if (parent) parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  dirty |= GRPWIDGETDIRTY::LAYOUT;
  // The new child's display can change whether its parent lays out as a block or inline, so the
  // aligners have to be chosen again, not just the layout redone.
  if (root) root->dirty |= GRPWIDGETDIRTY::ALIGNERS;
  return true;
}

// Attaches from the child's side, at the end of the new parent's list. Unlike AddChild it neither
// rebuilds the widget nor marks a layout; it only takes over bounds and styles. With null the
// widget is detached and keeps its root and bounds.
void GRPWIDGET::SetParent(GRPWIDGET* newParent) {
  if (newParent == this) return;
  if (parent) {
    std::vector<GRPWIDGET*>& siblings = parent->children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end()) siblings.erase(found);
  }
  parent = newParent;
  if (newParent) {
    if (node && newParent->node) node->LinkTo(newParent->node);
    newParent->InsertChild(this, nullptr);
    root = newParent->root;
  }
  attachedParent = newParent;
  InheritBounds();
}

void GRPWIDGET::RemoveChild(GRPWIDGET* child) {
  ZMUTEXLOCK lock(PageMutex());
  auto found = std::find(children.begin(), children.end(), child);
  if (found == children.end()) return;
  // The page must not go on pointing at a widget that is about to be deleted.
  if (page && page->GetPointedWidget() == child) page->SetPointedWidget(nullptr);
  Unsubscribe(child);
  child->RemoveAllChildren();
  // Searched again instead of reusing the iterator from above: the calls in between may run other
  // code, and any change to the vector would make that iterator invalid.
  children.erase(std::find(children.begin(), children.end(), child));
  child->ReleaseResources();
  // With no parent set, the destructor skips its own search through the sibling list, which the
  // child has already left.
  child->parent = nullptr;
  delete child;
}

void GRPWIDGET::RemoveAllChildren() {
  ZMUTEXLOCK lock(PageMutex());
  // The widget stops observing whatever it subscribed to. Its own observers
  // stay: they are owed the death notice that ReleaseResources sends.
  const ZVECTOR<GRPSUBJECT*>& subjects = GetSubjects();
  for (uint32_t i = 0; i < subjects.GetSize(); i++) {
    if (GRPSUBJECT* subject = subjects.Get(i)) Unsubscribe(subject);
  }
  // Taken out first: a dying child leaves its parent's vector itself.
  std::vector<GRPWIDGET*> dying;
  dying.swap(children);
  // Two rounds: the first detaches the children from page and observer and empties their subtrees
  // while all the siblings still exist, the second deletes them.
  for (GRPWIDGET* child : dying) {
    if (page && page->GetPointedWidget() == child) page->SetPointedWidget(nullptr);
    Unsubscribe(child);
    child->RemoveAllChildren();
  }
  for (GRPWIDGET* child : dying) {
    child->parent = nullptr;
    delete child;
  }
  SetText("");
  dirty |= GRPWIDGETDIRTY::TEXT_CREATE | GRPWIDGETDIRTY::LAYOUT;
}

void GRPWIDGET::SortChildren() {
  for (size_t i = 1; i < children.size(); i++) {
    if (children[i - 1]->zIndex < children[i]->zIndex) std::swap(children[i - 1], children[i]);
  }
  for (GRPWIDGET* child : children) child->SortChildren();
}

// On true the pointer is dead, and the destructor has also taken the widget out of its parent's
// children. A caller looping over that vector must allow for the shift.
bool GRPWIDGET::DeleteIfAnonymousText(GRPWIDGET* widget) {
  if (!widget || widget->GetStyleValue(GRPSTYLEID::ANONYMOUS_TEXT) == 0.0f) return false;
  delete widget;
  return true;
}

// ================================================================ tree reading

int GRPWIDGET::GetDepth() {
  int depth = 0;
  for (GRPWIDGET* up = parent; up; up = up->parent) depth++;
  return depth;
}

// One separator for each ancestor, then the matched rules. At depth 2 with rules named a and b the
// address is followed by " >  > a b ", trailing space included.
std::string GRPWIDGET::GetDescription() {
  char address[32];
  std::snprintf(address, sizeof(address), "%p", static_cast<void*>(this));
  std::string text = address;
  for (int i = GetDepth(); i > 0; i--) text += " > ";
  for (GRPWIDGETSTYLECLASS* rule : matchedRules) text += rule->GetName() + " ";
  return text;
}

// Depth first, a child before its own descendants. A given start is tested itself; without one the
// search covers only the descendants of this widget, whereas FindByClass and FindByTag test this
// widget too.
GRPWIDGET* GRPWIDGET::FindByName(const std::string& name, GRPWIDGET* start) {
  if (start && start->GetName() == name) return start;
  GRPWIDGET* from = start ? start : this;
  for (GRPWIDGET* child : from->children) {
    if (child->GetName() == name) return child;
    if (GRPWIDGET* found = FindByName(name, child)) return found;
  }
  return nullptr;
}

GRPWIDGET* GRPWIDGET::FindFirst(GRPWIDGET* start, bool (*test)(GRPWIDGET*, const std::string&),
                                const std::string& text) {
  if (test(start, text)) return start;
  for (GRPWIDGET* child : start->children) {
    if (GRPWIDGET* found = FindFirst(child, test, text)) return found;
  }
  return nullptr;
}

GRPWIDGET* GRPWIDGET::FindByClass(const std::string& text, GRPWIDGET* start) {
  ZMUTEXLOCK lock(PageMutex());
  return FindFirst(
      start ? start : this, [](GRPWIDGET* w, const std::string& t) { return w->HasClass(t); }, text);
}

GRPWIDGET* GRPWIDGET::FindByTag(const std::string& text, GRPWIDGET* start) {
  ZMUTEXLOCK lock(PageMutex());
  return FindFirst(
      start ? start : this, [](GRPWIDGET* w, const std::string& t) { return w->tag == t; }, text);
}

// ================================================================ classes and attributes

void GRPWIDGET::SetClass(const std::string& text) {
  classText = text;
  classWords.clear();
  matchedRules.clear();
  classWords.push_back(tag);
}

// Not numbered for comments.
bool GRPWIDGET::HasClass(const std::string& text) const { return classText.find(text) != std::string::npos; }

bool GRPWIDGET::AddClass(const std::string& word) {
  ZMUTEXLOCK lock(PageMutex());
  if (HasClass(word)) return false;
  if (!classText.empty()) classText += " ";
  classText += word;
  needsRuleMatching = true;
  return true;
}

bool GRPWIDGET::RemoveClass(const std::string& word) {
  ZMUTEXLOCK lock(PageMutex());
  size_t at = classText.find(word);
  if (at == std::string::npos) return false;
  // The space before the word goes with it. Removing "b" from "a b c" finds it at 2, starts at 1
  // and erases two characters, which leaves "a c".
  size_t from = at > 0 && classText[at - 1] == ' ' ? at - 1 : at;
  classText.erase(from, at + word.size() - from);
  needsRuleMatching = true;
  return true;
}

bool GRPWIDGET::ReplaceClass(const std::string& text) {
  ZMUTEXLOCK lock(PageMutex());
  if (classText == text) return false;
  // SetClass drops the matched rules but does not ask for new matching, so the flag is set here.
  SetClass(text);
  needsRuleMatching = true;
  return true;
}

// A missing attribute and one with an empty value both come back empty, so callers cannot tell
// them apart.
std::string GRPWIDGET::GetAttribute(const std::string& name) const {
  auto found = attributes.find(name);
  return found == attributes.end() ? std::string() : found->second;
}

bool GRPWIDGET::ApplyAttributes() {
  // Only presence with some text counts, not what it says: readonly="false" disables the widget as
  // well.
  if (!GetAttribute("readonly").empty()) SetEnabled(false);
  if (!GetAttribute("checked").empty()) initialState = GRPWIDGETSTATE::CHECKED;
  return true;
}

// The nearest family set on the way up wins; the result is empty when neither the widget nor an
// ancestor has one.
std::string GRPWIDGET::GetFontFamily() {
  if (!fontFamily.empty() || !parent) return fontFamily;
  return parent->GetFontFamily();
}

// ================================================================ geometry

GRPNODE* GRPWIDGET::CreateNode() { return page ? page->CreateNode() : nullptr; }

GRPVECTOR GRPWIDGET::GetWorldPosition() {
  GRPVECTOR position;
  if (node) node->GetWorldPosition(position);
  return position;
}

// The local coordinates are written whatever the result, and ContainsPoint uses them while
// ignoring the return value. Only the position is subtracted; the node's scale is not applied.
bool GRPWIDGET::GlobalToLocal(float x, float y, float& localX, float& localY) {
  GRPVECTOR position = GetWorldPosition();
  localX = x - position.x;
  localY = y - position.y;
  return localX > 0.0f && localY > 0.0f;
}

bool GRPWIDGET::ContainsPoint(float x, float y) {
  float localX = 0.0f;
  float localY = 0.0f;
  GlobalToLocal(x, y, localX, localY);
  // The edges themselves are outside. For a widget at x 100 with width 20, 110 is inside while 100
  // and 120 are not.
  return localX > 0.0f && localX < width && localY > 0.0f && localY < height;
}

GRPVECTOR GRPWIDGET::GetHalfSize() { return GRPVECTOR(GetContentWidth() / 2.0f, GetContentHeight() / 2.0f, 0.0f); }

GRPVECTOR GRPWIDGET::GetCenter() {
  GRPVECTOR position = GetWorldPosition();
  GRPVECTOR half = GetHalfSize();
  return GRPVECTOR(position.x + half.x, position.y + half.y, position.z);
}

void GRPWIDGET::SetWidth(float x) {
  SetStyleValue(GRPSTYLEID::WIDTH, x, GRPSTYLEUNIT::KEYWORD);
  // Has to run before the assignment below: it compares the styled width with the old one to
  // decide whether background and content are made again. With the new width already stored, it
  // could see no change and mark nothing.
  UpdateWidth();
  width = x;
}

void GRPWIDGET::SetHeight(float y) {
  SetStyleValue(GRPSTYLEID::HEIGHT, y, GRPSTYLEUNIT::KEYWORD);
  UpdateHeight();
  height = y;
}

// Marks the background and content for re-creation only when the cut value differs from the
// current width, so repeated calls with the same style cost no rebuild.
bool GRPWIDGET::UpdateWidth() {
  float value = static_cast<float>(WIDGETNUMBERS::Cut(GetStyleValue(GRPSTYLEID::WIDTH)));
  if (value == width) return false;
  width = value;
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE;
  return true;
}

bool GRPWIDGET::UpdateHeight() {
  float value = static_cast<float>(WIDGETNUMBERS::Cut(GetStyleValue(GRPSTYLEID::HEIGHT)));
  if (value == height) return false;
  height = value;
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE;
  return true;
}

// Paddings are not added, as the width already contains them. Width 100 with margins of 5 and
// borders of 1 on both sides gives 112.
float GRPWIDGET::GetOuterWidth() const { return width + margins[0] + margins[1] + borderWidths[1] + borderWidths[0]; }

float GRPWIDGET::GetOuterHeight() const { return height + margins[2] + margins[3] + borderWidths[3] + borderWidths[2]; }

// The arrays keep the orders their readers were written for: margins left,
// right, top, bottom; paddings top, left, right, bottom; borders right,
// left, top, bottom.
namespace {
// A SIDE counts top, right, bottom, left, and each table turns it into a position in its own
// array. BOTTOM is 2 and lands on index 3 in all three; left is 3 and gives 0 for margins but 1
// for paddings and borders.
constexpr int MARGIN_INDEX[4] = {2, 1, 3, 0};
constexpr int PADDING_INDEX[4] = {0, 2, 3, 1};
constexpr int BORDER_INDEX[4] = {2, 0, 3, 1};
}  // namespace

float GRPWIDGET::GetMargin(SIDE side) const { return margins[MARGIN_INDEX[side]]; }
void GRPWIDGET::SetMargin(SIDE side, float value) { margins[MARGIN_INDEX[side]] = value; }
float GRPWIDGET::GetPadding(SIDE side) const { return paddings[PADDING_INDEX[side]]; }
// Changes the array only. GetContentWidth and GetContentHeight read the padding styles instead, so
// they do not see a value set here.
void GRPWIDGET::SetPadding(SIDE side, float value) { paddings[PADDING_INDEX[side]] = value; }
float GRPWIDGET::GetBorderWidth(SIDE side) const { return borderWidths[BORDER_INDEX[side]]; }
void GRPWIDGET::SetBorderWidth(SIDE side, float value) { borderWidths[BORDER_INDEX[side]] = value; }

// Worked out from the styles, not from the width field, which GrowWidth can raise without touching
// the style. A styled width of 200 with paddings of 10 and 10 at scale 0.5 gives 90.
float GRPWIDGET::GetContentWidth() {
  float scale = node ? node->GetScale().x : 1.0f;
  return (GetStyleValue(GRPSTYLEID::WIDTH) - GetStyleValue(GRPSTYLEID::PADDING_LEFT) -
          GetStyleValue(GRPSTYLEID::PADDING_RIGHT)) *
         scale;
}

float GRPWIDGET::GetContentHeight() {
  float scale = node ? node->GetScale().y : 1.0f;
  return (GetStyleValue(GRPSTYLEID::HEIGHT) - GetStyleValue(GRPSTYLEID::PADDING_TOP) -
          GetStyleValue(GRPSTYLEID::PADDING_BOTTOM)) *
         scale;
}

float GRPWIDGET::GetWorldX() { return GetWorldPosition().x; }

float GRPWIDGET::GetContentTop() { return GetWorldPosition().y + GetStyleValue(GRPSTYLEID::PADDING_TOP); }

// SetParent calls this last, since it reads the new parent. Without a parent the old bounds stay,
// but the styles are still applied again.
void GRPWIDGET::InheritBounds() {
  if (parent) bounds = parent->bounds;
  ApplyStyles();
}

void GRPWIDGET::ResetContentSize() {
  contentSize[0] = 1.0f;
  contentSize[1] = 1.0f;
}

// ================================================================ GRPWIDGETFACTORY

GRPWIDGET* GRPWIDGETFACTORY::CreateWidget(const std::string&, const std::string&) { return new GRPWIDGET(); }
