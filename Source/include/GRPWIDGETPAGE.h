// One page of the widget UI: the owner of a widget tree, of the style
// sheets, style processor and widget factory that build and style it, and
// of the queue of widget messages waiting for the pass that shows it.
//
// So far the page does what the tree and the cascade need: it makes and
// registers widgets, matches rules to them, makes their scene nodes and
// keeps the lock they take for tree changes. Loading pages, drawing and
// pointer input build on it.
//
// Ownership: the page owns its sheets, processor, factory, mutex and every
// widget it registered (a widget leaves the list as it dies). The pointed
// and focused widgets are only read and cleared.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPMATRIX;
class GRPNODE;
namespace GRPANIMATION {
class CONTROL;
}
class GRPSTYLEPROCESSORCSS;
class GRPWIDGET;
class GRPWIDGETFACTORY;
class GRPWIDGETPASS;
class GRPWIDGETSTYLECLASS;
class GRPWIDGETSTYLESHEET;
class INPDEVICE;
class ZMUTEX;

class GRPWIDGETPAGE : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // A widget message waiting for the pass.
  struct MESSAGE {
    int32_t code = 0;
    GRPWIDGET* widget = nullptr;
  };

  // A mutex from the platform factory; no processor and no factory.
  GRPWIDGETPAGE();
  // A plain factory, a processor and a first sheet "default" holding the
  // built-in rules.
  explicit GRPWIDGETPAGE(const std::string& fileName);
  // As above with the given processor and factory, owned from now on.
  GRPWIDGETPAGE(const std::string& fileName, GRPSTYLEPROCESSORCSS* processor, GRPWIDGETFACTORY* factory);
  ~GRPWIDGETPAGE() override;
  GRPWIDGETPAGE(const GRPWIDGETPAGE&) = delete;
  GRPWIDGETPAGE& operator=(const GRPWIDGETPAGE&) = delete;

  int GetSubjectType() override;
  using GRPSUBJECT::Notify;
  // Refuses subjects that are not widgets. A dying widget is forgotten;
  // every other message is queued for the pass.
  bool Notify(int message, GRPSUBJECT* subject) override;

  // ---- widgets
  // The factory's widget for (tag, type) with its page, tag, class text,
  // name (the id; the tag when `id` is null), root, a fresh node, matched
  // rules, inline style and text; registered. Null when the factory makes
  // none.
  virtual GRPWIDGET* CreateElement(const std::string& tag, const char* type, const char* id,
                                   const std::string& classText, const std::string& style, const char* text);
  // Page text clean-up before SetText; plain pages keep the text as it is.
  virtual void ConvertEntities(std::string& text);
  // The tree from the page's source; a plain page has none to build and
  // answers 0. HTML pages answer 0 built, 1 no root element, 2 unreadable.
  virtual int Load();
  // Builds markup under the parent; a plain page builds nothing (null).
  virtual GRPWIDGET* AppendMarkup(const std::string& markup, GRPWIDGET* parent, GRPWIDGET* position);
  // Builds a file's content under the named widget; null on a plain page.
  virtual GRPWIDGET* Open(const std::string& file, const std::string& elementName);
  // State 0, no source text, no named widgets, then Load.
  virtual int Reload();
  // The child of the widget's parent just before it; null for a widget
  // without a parent, the first child, or one the parent does not list.
  virtual GRPWIDGET* GetPreviousSibling(GRPWIDGET* widget);
  // Depth first from the root, each widget before its children; null
  // without a root.
  GRPWIDGET* FindWidgetByName(const std::string& name);
  GRPWIDGET* FindWidgetByTag(const std::string& tag);
  // The first widget one of whose matched rules has that name.
  GRPWIDGET* FindWidgetByRule(const std::string& name);
  // The first "form" of the widget list, in creation order.
  GRPWIDGET* FindForm();
  // Takes the widget out of the tree (its parent lays out again) and
  // deletes it with its children.
  void RemoveWidget(GRPWIDGET* widget);
  // Appends a rule to the first sheet; false without one.
  bool AddStyleRule(GRPWIDGETSTYLECLASS* rule);
  // The widgets that carry the form name, in the order they were built.
  std::map<std::string, std::vector<GRPWIDGET*>>& GetNamedWidgets() { return namedWidgets; }
  // The size of the screen the page is shown on, in pixels; zeros and
  // false when no pass shows it.
  bool GetScreenSize(float& width, float& height);
  // The owning pass sends the message with this page as the subject;
  // nothing without a pass.
  void PublishFromPass(int message);
  // Page state: 0 not loaded, 1 loaded, 2 opening, 3 open, 4 closing, 5
  // closed.
  int32_t GetState() const { return pageState; }
  void SetState(int32_t value) { pageState = value; }
  int32_t GetPageId() const { return pageId; }
  void SetPageId(int32_t value) { pageId = value; }

  // ---- page life (run by the pass's queued commands)
  // Loads a page in state 0, state 3, ResetStates, no captured widget, and
  // the pass publishes 68 with the page. True.
  bool Activate();
  // The pass publishes 69 with the page, no captured widget, state 5. True.
  bool Deactivate();
  // Under the page mutex: an active widget goes back to 0, every other
  // enabled one that is not disabled to its initial state without side
  // effects; then the first enabled widget with a focus rule takes focus.
  bool ResetStates();
  // The widget's SetState.
  bool SetWidgetState(GRPWIDGET* widget, int value);

  // ---- drawing
  // A page in state 0 loads first (again every frame while that fails);
  // only an opening or open page (states 2, 3) draws: its root's Update,
  // the tree, then the deferred widgets, and no scissor left on. The pass's
  // view and projection, else page pixels (y down) over the screen.
  bool Draw();
  bool Draw(GRPMATRIX& view, GRPMATRIX& projection);
  // Updated once every drawn frame; made on first use.
  GRPANIMATION::CONTROL* GetAnimationControl();

  // ---- pointer input
  // A pointer source: one input device (not owned).
  struct CURSOR {
    INPDEVICE* device = nullptr;
  };
  bool AddCursor(INPDEVICE* device);
  std::vector<CURSOR*>& GetCursors() { return cursors; }
  // Every cursor whose device offers cursors, under the page mutex; true
  // when any of them hit a widget.
  bool UpdateCursors();
  // One cursor's frame: the left button's state and the first cursor's
  // position (top-down window pixels times the scale) become messages 53 to
  // 60 for the widgets under it, topmost first; 54 for those it left, 42 to
  // a captured widget let go. Answers how many widgets are under it.
  int UpdateInput(CURSOR* cursor, float& x, float& y);
  // Pre-order: the widget when it contains the pointer, then its children
  // whether or not it did.
  void HitTest(GRPWIDGET* widget, std::vector<GRPWIDGET*>& hits);
  float GetPointerX() const { return pointerX; }
  float GetPointerY() const { return pointerY; }
  // Hit testing starts here instead of at the root while set.
  GRPWIDGET* GetCapturedWidget() const { return capturedWidget; }
  void SetCapturedWidget(GRPWIDGET* widget) { capturedWidget = widget; }
  // The factor the pointer position is multiplied by.
  float GetInputScale() const { return inputScale; }
  void SetInputScale(float value) { inputScale = value; }
  // The page observes the widget and lists it.
  bool AddWidget(GRPWIDGET* widget);
  // Takes the widget out of the list (its death does this itself), drops
  // its queued messages and forgets it as the root, pointed or focused
  // widget.
  void ForgetWidget(GRPWIDGET* widget);
  // Splits the class text into words and collects, from every sheet in
  // order, each rule once for every chain part whose kind and name accept
  // the widget; sets the widget's restyle bit for each.
  bool MatchStyleRules(GRPWIDGET* widget);
  // A new node with reset matrices; the caller owns it.
  GRPNODE* CreateNode();

  // ---- style sheets
  bool AddStyleSheet(GRPWIDGETSTYLESHEET* sheet);
  // The rules of the text go to the first sheet (made when there is none).
  bool ParseStyleSheet(const std::string& css);
  // Null for an index out of range.
  GRPWIDGETSTYLESHEET* GetStyleSheet(uint32_t index);
  std::vector<GRPWIDGETSTYLESHEET*>& GetStyleSheets() { return styleSheets; }

  // ---- fields
  ZMUTEX* GetMutex() const { return mutex; }
  GRPSTYLEPROCESSORCSS* GetStyleProcessor() const { return processor; }
  GRPWIDGETFACTORY* GetWidgetFactory() const { return factory; }
  GRPWIDGET* GetRoot() const { return root; }
  void SetRoot(GRPWIDGET* widget) { root = widget; }
  GRPWIDGET* GetFocusedWidget() const { return focusedWidget; }
  void SetFocusedWidget(GRPWIDGET* widget) { focusedWidget = widget; }
  GRPWIDGET* GetPointedWidget() const { return pointedWidget; }
  void SetPointedWidget(GRPWIDGET* widget) { pointedWidget = widget; }
  ZVECTOR<GRPWIDGET*>& GetWidgets() { return widgets; }
  // Widgets with a positive z-index that the tree's draw put aside, to be
  // drawn after it (DrawDeferred); emptied at the start of each page draw.
  std::vector<GRPWIDGET*>& GetDeferredWidgets() { return deferredWidgets; }
  // The pass that shows the page (not owned); null until a pass takes it.
  GRPWIDGETPASS* GetPass() const { return pass; }
  void SetPass(GRPWIDGETPASS* value) { pass = value; }
  std::vector<MESSAGE>& GetMessageQueue() { return messageQueue; }
  const std::string& GetFileName() const { return fileName; }

 protected:
  std::vector<MESSAGE> messageQueue;
  ZMUTEX* mutex = nullptr;
  GRPSTYLEPROCESSORCSS* processor = nullptr;
  GRPWIDGETFACTORY* factory = nullptr;
  GRPWIDGET* root = nullptr;
  GRPWIDGET* focusedWidget = nullptr;
  GRPWIDGET* pointedWidget = nullptr;
  std::string fileName;
  std::string sourceText;
  ZVECTOR<GRPWIDGET*> widgets;              // owned
  std::vector<GRPWIDGET*> deferredWidgets;  // not owned
  GRPWIDGETPASS* pass = nullptr;
  std::vector<GRPWIDGETSTYLESHEET*> styleSheets;  // owned
  // Pointer input, page life and form names.
  std::vector<CURSOR*> cursors;  // owned records
  std::map<std::string, std::vector<GRPWIDGET*>> namedWidgets;
  GRPWIDGET* capturedWidget = nullptr;
  float pointerX = 0.0f;
  float pointerY = 0.0f;
  float inputScale = 1.0f;
  int32_t pageId = 0;
  // Set by the pass's commands under the pass's lock (from any thread) and
  // read by the draw under the page's own: lock-free for both.
  std::atomic<int32_t> pageState{0};
  GRPANIMATION::CONTROL* animationControl = nullptr;  // owned
};
