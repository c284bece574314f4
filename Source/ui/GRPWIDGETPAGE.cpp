// GRPWIDGETPAGE: construction, widget creation and registration, rule
// matching and the style sheets.
#include "GRPWIDGETPAGE.h"

#include <vector>

#include "CODES.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPNODE.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"
#include "ZMUTEX.h"

// ================================================================ construction

GRPWIDGETPAGE::GRPWIDGETPAGE() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  mutex = platform ? platform->CreateMutex() : nullptr;
}

// Both helpers made here pass to the page, whose destructor deletes them.
GRPWIDGETPAGE::GRPWIDGETPAGE(const std::string& fileName)
    : GRPWIDGETPAGE(fileName, new GRPSTYLEPROCESSORCSS(), new GRPWIDGETFACTORY()) {}

// Delegates to the default constructor first, so the mutex is set before this body runs. The page
// takes ownership of both pointers. Either may be null: without a processor the default sheet
// starts with no rules, and without a factory CreateElement returns null.
GRPWIDGETPAGE::GRPWIDGETPAGE(const std::string& fileName, GRPSTYLEPROCESSORCSS* processor, GRPWIDGETFACTORY* factory)
    : GRPWIDGETPAGE() {
  this->processor = processor;
  this->factory = factory;
  GRPWIDGETSTYLESHEET* sheet = new GRPWIDGETSTYLESHEET();
  sheet->name = "default";
  if (processor) processor->ApplyDefaultSheet(sheet);
  // This sheet comes first in the list, and the first sheet is the one ParseStyleSheet and
  // AddStyleRule write into.
  styleSheets.push_back(sheet);
  this->fileName = fileName;
}

GRPWIDGETPAGE::~GRPWIDGETPAGE() {
  // The widgets go first: their matched rules point into the sheets.
  if (root) {
    // The page stops listening to the root before the widgets are deleted, and the root drops its
    // own observers.
    Unsubscribe(root);
    root->RemoveAllObservers();
  }
  // A dying widget leaves the list with its whole subtree; one that did not
  // (it was moved to another page) is only dropped.
  while (!widgets.IsEmpty()) {
    GRPWIDGET* widget = widgets.Get(0);
    delete widget;
    if (!widgets.IsEmpty() && widgets.Get(0) == widget) widgets.DeleteIndex(0);
  }
  root = nullptr;
  // Sheets handed over through AddStyleSheet are deleted here too, so a caller must not delete
  // them itself.
  for (GRPWIDGETSTYLESHEET* sheet : styleSheets) delete sheet;
  styleSheets.clear();
  for (CURSOR* cursor : cursors) delete cursor;
  cursors.clear();
  delete animationControl;
  animationControl = nullptr;
  delete factory;
  factory = nullptr;
  delete processor;
  processor = nullptr;
  // The mutex outlasts the widgets because ForgetWidget locks it.
  delete mutex;
  mutex = nullptr;
  RemoveAllObservers();
}

int GRPWIDGETPAGE::GetSubjectType() { return GRPKIND::WIDGET; }

// Death is handled at once, while other messages wait in the queue as a message and widget pair.
// Subjects that are not widgets are refused with false.
bool GRPWIDGETPAGE::Notify(int message, GRPSUBJECT* subject) {
  GRPWIDGET* widget = dynamic_cast<GRPWIDGET*>(subject);
  if (!widget) return false;
  if (message == GRPMESSAGE::DESTROYED) {
    widget->RemoveAllObservers();
    Unsubscribe(widget);
    return true;
  }
  ZMUTEXLOCK lock(mutex);
  messageQueue.push_back({message, widget});
  return true;
}

// ================================================================ widgets

GRPWIDGET* GRPWIDGETPAGE::CreateElement(const std::string& tag, const char* type, const char* id,
                                        const std::string& classText, const std::string& style, const char* text) {
  GRPWIDGET* widget = factory ? factory->CreateWidget(tag, type ? type : "") : nullptr;
  if (!widget) return nullptr;
  widget->SetPage(this);
  widget->SetTag(tag);
  widget->SetClass(classText);
  // No id at all names the widget after its tag; an empty id leaves it
  // without a name.
  widget->SetName(id ? id : tag.c_str());
  // Null while the page's first element is being made; GRPWIDGETPAGEHTML::Load then sets that
  // widget as its own root.
  widget->SetRoot(root);
  delete widget->GetNode();
  GRPNODE* node = CreateNode();
  // Tag "div", class "div big" and id "ok" give the node name "div div big ok"; a null id adds
  // nothing after the last blank.
  node->SetName((tag + " " + classText + " " + (id ? id : "")).c_str());
  widget->SetNode(node);
  // The class has to be set by now, because matching splits it into words.
  MatchStyleRules(widget);
  if (processor) processor->Process(&widget->GetInlineStyle(), style);
  if (text) {
    std::string converted = text;
    ConvertEntities(converted);
    widget->SetText(converted);
  }
  // This only registers the widget with the page. Hanging it under a parent, or making it the
  // root, is left to the caller, as BuildElement does with AddChild.
  AddWidget(widget);
  return widget;
}

// Plain pages keep their text as it is; GRPWIDGETPAGEHTML converts escapes and character
// references.
void GRPWIDGETPAGE::ConvertEntities(std::string&) {}

bool GRPWIDGETPAGE::AddWidget(GRPWIDGET* widget) {
  if (!widget) return false;
  ZMUTEXLOCK lock(mutex);
  widget->SetPage(this);
  // From here on the widget's messages arrive in Notify.
  Subscribe(widget);
  widgets.Add(widget);
  return true;
}

// Clears the page's own references to the widget without deleting it. A new member that holds
// widget pointers needs a line here as well, or it would keep a dangling pointer.
void GRPWIDGETPAGE::ForgetWidget(GRPWIDGET* widget) {
  ZMUTEXLOCK lock(mutex);
  widgets.Delete(widget);
  // Messages still waiting would hand the pass a widget that is gone.
  std::erase_if(messageQueue, [widget](const MESSAGE& message) { return message.widget == widget; });
  std::erase(deferredWidgets, widget);
  if (pointedWidget == widget) pointedWidget = nullptr;
  if (focusedWidget == widget) focusedWidget = nullptr;
  if (root == widget) root = nullptr;
  if (capturedWidget == widget) capturedWidget = nullptr;
  // A name keeps its entry even when its list becomes empty, so finding the name does not mean a
  // widget is there.
  for (auto& [name, named] : namedWidgets) std::erase(named, widget);
}

// Rebuilds the class words and the matched rules from scratch, so it can be run again whenever the
// sheets or the class change.
bool GRPWIDGETPAGE::MatchStyleRules(GRPWIDGET* widget) {
  if (!widget) return false;
  ZMUTEXLOCK lock(mutex);
  std::vector<std::string>& words = widget->GetClassWords();
  words.clear();
  const std::string& classText = widget->GetClass();
  size_t start = 0;
  // With "div  big" the words are "div" (0 to 3) and "big" (5 to 8); the second blank gives end
  // equal to start and adds nothing. An empty class takes one turn and yields no words.
  while (start <= classText.size()) {
    size_t end = classText.find(' ', start);
    if (end == std::string::npos) end = classText.size();
    if (end > start) words.push_back(classText.substr(start, end - start));
    start = end + 1;
  }
  widget->ResetBorderImage();
  std::vector<GRPWIDGETSTYLECLASS*>& matched = widget->GetMatchedRules();
  matched.clear();
  // Matches are stored in sheet order, then in rule order within a sheet.
  for (GRPWIDGETSTYLESHEET* sheet : styleSheets) {
    for (uint32_t i = 0; i < sheet->rules.GetSize(); i++) {
      GRPWIDGETSTYLECLASS* rule = sheet->rules.FastGet(i);
      for (auto part = rule->chain.rbegin(); part != rule->chain.rend(); ++part) {
        if (!GRPWIDGETSTYLECLASS::MatchSelectorName(*part, widget)) continue;
        matched.push_back(rule);
        widget->SetDirty(GRPWIDGETDIRTY::STYLES);
      }
    }
  }
  widget->SetNeedsRuleMatching(false);
  return true;
}

GRPNODE* GRPWIDGETPAGE::CreateNode() {
  GRPNODE* node = new GRPNODE();
  node->ResetMatrices();
  return node;
}

// ================================================================ style sheets

bool GRPWIDGETPAGE::AddStyleSheet(GRPWIDGETSTYLESHEET* sheet) {
  if (!sheet) return false;
  ZMUTEXLOCK lock(mutex);
  // Widgets that already exist keep their old matches until MatchStyleRules runs on them again.
  styleSheets.push_back(sheet);
  return true;
}

bool GRPWIDGETPAGE::ParseStyleSheet(const std::string& css) {
  if (!processor) return false;
  // Without any sheet an empty one is made first, so the parsed rules have somewhere to go.
  if (styleSheets.empty()) styleSheets.push_back(new GRPWIDGETSTYLESHEET());
  return processor->ParseSheet(styleSheets.front(), css);
}

GRPWIDGETSTYLESHEET* GRPWIDGETPAGE::GetStyleSheet(uint32_t index) {
  return index < styleSheets.size() ? styleSheets[index] : nullptr;
}
