// GRPWIDGETPAGE: what a plain page answers for loading, look-ups in its
// tree, and the link to the pass that shows it.
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "ZMUTEX.h"

// A plain page is built by hand: it has no source of its own.
int GRPWIDGETPAGE::Load() { return 0; }

GRPWIDGET* GRPWIDGETPAGE::AppendMarkup(const std::string&, GRPWIDGET*, GRPWIDGET*) { return nullptr; }

GRPWIDGET* GRPWIDGETPAGE::Open(const std::string&, const std::string&) { return nullptr; }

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
  for (size_t i = 1; i < siblings.size(); i++) {
    if (siblings[i] == widget) return siblings[i - 1];
  }
  return nullptr;
}

GRPWIDGET* GRPWIDGETPAGE::FindWidgetByName(const std::string& name) {
  return root ? root->FindByName(name, root) : nullptr;
}

bool GRPWIDGETPAGE::GetScreenSize(float& width, float& height) {
  width = 0.0f;
  height = 0.0f;
  return false;
}

void GRPWIDGETPAGE::PublishFromPass(int) {}
