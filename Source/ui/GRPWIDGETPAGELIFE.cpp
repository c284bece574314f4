// GRPWIDGETPAGE: what a plain page answers for loading, look-ups in its
// tree, and the link to the pass that shows it.
#include "GRPSCREEN.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "ZMUTEX.h"

// A plain page is built by hand: it has no source of its own.
int GRPWIDGETPAGE::Load() { return 0; }

GRPWIDGET* GRPWIDGETPAGE::AppendMarkup(const std::string&, GRPWIDGET*, GRPWIDGET*) { return nullptr; }

GRPWIDGET* GRPWIDGETPAGE::Open(const std::string&, const std::string&) { return nullptr; }

// A state of 0 lets GRPWIDGETPAGEHTML::Load run again instead of returning early, and the cleared
// text makes it read the file anew, so markup given through SetSource is lost.
int GRPWIDGETPAGE::Reload() {
  {
    ZMUTEXLOCK lock(mutex);
    pageState = 0;
    sourceText.clear();
    namedWidgets.clear();
  }
  return Load();
}

GRPWIDGET* GRPWIDGETPAGE::GetPreviousSibling(GRPWIDGET* widget) {
  GRPWIDGET* parent = widget ? widget->GetParent() : nullptr;
  if (!parent) return nullptr;
  std::vector<GRPWIDGET*>& siblings = parent->GetChildren();
  // Starts at 1 because the first child has nothing before it: among a, b, c the answer for c is
  // b, and for a it is null.
  for (size_t i = 1; i < siblings.size(); i++) {
    if (siblings[i] == widget) return siblings[i - 1];
  }
  return nullptr;
}

GRPWIDGET* GRPWIDGETPAGE::FindWidgetByName(const std::string& name) {
  return root ? root->FindByName(name, root) : nullptr;
}

// Both sizes are written even without a screen, as 0, so callers that ignore the result still get
// defined values.
bool GRPWIDGETPAGE::GetScreenSize(float& width, float& height) {
  GRPSCREEN* screen = pass ? pass->GetScreen() : nullptr;
  width = screen ? static_cast<float>(screen->GetWidth()) : 0.0f;
  height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
  return screen != nullptr;
}

void GRPWIDGETPAGE::PublishFromPass(int message) {
  // Without a pass the message is dropped, not kept for later.
  if (pass) pass->NotifyFrom(message, this);
}

GRPWIDGET* GRPWIDGETPAGE::FindWidgetByTag(const std::string& tag) {
  return root ? root->FindByTag(tag, root) : nullptr;
}

// Depth first, the widget before its children, so the first match in tree order wins. It reads the
// stored matches, so rules must have been matched beforehand.
static GRPWIDGET* FindByRuleName(GRPWIDGET* widget, const std::string& name) {
  for (GRPWIDGETSTYLECLASS* rule : widget->GetMatchedRules()) {
    if (rule && rule->GetName() == name) return widget;
  }
  for (GRPWIDGET* child : widget->GetChildren()) {
    if (GRPWIDGET* found = FindByRuleName(child, name)) return found;
  }
  return nullptr;
}

GRPWIDGET* GRPWIDGETPAGE::FindWidgetByRule(const std::string& name) {
  return root ? FindByRuleName(root, name) : nullptr;
}

GRPWIDGET* GRPWIDGETPAGE::FindForm() {
  ZMUTEXLOCK lock(mutex);
  // Walks the page's flat list rather than the tree, so a form not yet hung under a parent is
  // found too.
  for (uint32_t i = 0; i < widgets.GetSize(); i++) {
    GRPWIDGET* widget = widgets.FastGet(i);
    if (widget && widget->GetTag() == "form") return widget;
  }
  return nullptr;
}

void GRPWIDGETPAGE::RemoveWidget(GRPWIDGET* widget) {
  if (!widget) return;
  ZMUTEXLOCK lock(mutex);
  widget->RemoveAllChildren();
  // The parent has to be marked while the widget still exists to name it.
  if (GRPWIDGET* parent = widget->GetParent()) parent->SetDirty(GRPWIDGETDIRTY::LAYOUT);
  // Its death takes it out of its parent's children and out of the list.
  delete widget;
}

bool GRPWIDGETPAGE::AddStyleRule(GRPWIDGETSTYLECLASS* rule) {
  // On false the rule was not stored and stays with the caller. A stored rule reaches existing
  // widgets only when they are matched again.
  if (!rule || styleSheets.empty()) return false;
  styleSheets.front()->rules.Add(rule);
  return true;
}
