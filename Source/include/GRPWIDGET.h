// The element of the HTML widget UI and the factory that makes plain ones.
//
//   GRPWIDGET         one object per HTML element: tag, class text,
//                     attributes, text, style values by style id, state,
//                     children, the scene node and part elements that draw
//                     it, and the dirty bits that drive rebuilding
//   GRPWIDGETFACTORY  makes a plain GRPWIDGET for any tag; the form controls'
//                     factory derives from it
//
// Ownership: a widget owns its children, its node and its part elements and
// part nodes; it does not own its page, its matched rules or its part
// materials. A widget that dies leaves its parent's children, so a tree may
// be torn down in any order.
//
// Style values are read through GetStyleValue, which resolves inheritance
// and percentages against the parent with the page processor's default
// records. The work a widget still has to do is a set of dirty bits that
// Update serves, children first, until none is left.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CODES.h"
#include "GRPBB.h"
#include "GRPCOLOR.h"
#include "GRPDRAWABLE.h"
#include "GRPNODE.h"
#include "GRPVECTOR.h"
#include "GRPWIDGETSTYLE.h"
#include "OBSERVER.h"
#include "ZMAP.h"

class GRPELEMENT;
class GRPFONT;
class GRPMATERIAL;
class GRPSHADERPROGRAM;
class GRPWIDGETALIGNER;
class GRPWIDGETPAGE;
class GRPWIDGETPASS;
class ZMUTEX;

// The work the next Update does; several bits may be set.
namespace GRPWIDGETDIRTY {
inline constexpr uint32_t BORDER_CREATE = 0x1;
inline constexpr uint32_t BACKGROUND_CREATE = 0x2;
inline constexpr uint32_t CONTENT_CREATE = 0x4;
inline constexpr uint32_t TEXT_CREATE = 0x8;
inline constexpr uint32_t TEXT_CREATE_TOO = 0x10;  // either bit creates the text part
inline constexpr uint32_t STYLES = 0x20;
inline constexpr uint32_t LAYOUT = 0x40;
inline constexpr uint32_t TEXT_UPDATE = 0x80;
inline constexpr uint32_t BACKGROUND_UPDATE = 0x100;
inline constexpr uint32_t BORDER_UPDATE = 0x200;
inline constexpr uint32_t CONTENT_UPDATE = 0x400;
inline constexpr uint32_t SHADOW_CREATE = 0x800;
inline constexpr uint32_t SHADOW_UPDATE = 0x1000;
inline constexpr uint32_t TEXTSHADOW_CREATE = 0x2000;
inline constexpr uint32_t TEXTSHADOW_UPDATE = 0x4000;
inline constexpr uint32_t OUTLINE_CREATE = 0x8000;
inline constexpr uint32_t OUTLINE_UPDATE = 0x10000;
inline constexpr uint32_t ALIGNERS = 0x20000;  // on the root: aligners and anonymous holders
}  // namespace GRPWIDGETDIRTY

// Keys of a widget's parts, drawn in this order.
namespace GRPWIDGETPART {
inline constexpr int SHADOW = 0;
inline constexpr int BACKGROUND = 1;
inline constexpr int CONTENT = 2;
inline constexpr int TEXT = 3;
inline constexpr int TEXTSHADOW = 4;
inline constexpr int BORDER = 5;
inline constexpr int OUTLINE = 6;
inline constexpr int CONTROL = 7;
}  // namespace GRPWIDGETPART

// Keys of the programs a widget draws its parts with: the widget pass keeps
// one program per key, looked up by these names in the shader library (a
// missing name gives a null program).
namespace GRPWIDGETPROGRAM {
inline constexpr int DIFFUSE = 0;            // plain coloured parts
inline constexpr int TEXTURE = 1;            // pictures without a background colour
inline constexpr int TEXTURE_COLOR = 2;      // pictures over a background colour
inline constexpr int TEXTURE_OPERATION = 3;  // sprite-sheet backgrounds
inline constexpr int TEXT = 4;
inline constexpr int SHADOW = 5;  // box shadows, with the uniform "gradient_factor"
inline constexpr int COUNT = 6;
// "WidgetDiffuse", "Texture", "TextureColor", "TextureOperation", "text",
// "2DShadow"; null for any other key.
const char* Name(int key);
}  // namespace GRPWIDGETPROGRAM

// ---------------------------------------------------------------- GRPWIDGET

class GRPWIDGET : public GRPDRAWABLE, public GRPSUBJECT, public GRPOBSERVER, public GRPANIMATABLE {
 public:
  // What a part's geometry was built from: a create operation that would
  // build the same geometry again keeps the element it has (an update loop
  // may ask many times in one frame).
  struct PARTKEY {
    const void* source = nullptr;
    float values[10] = {};
    bool operator==(const PARTKEY&) const = default;
  };
  // The mesh element of a part and the scene node that carries it; owned.
  struct PART {
    GRPELEMENT* element = nullptr;
    GRPNODE* node = nullptr;
    PARTKEY key;
  };

  // Name "undefined", displayed, visible and enabled, no dirty bits, and the
  // construction styles: float 1, position 1, display 0, visibility 0,
  // available width and height 0, vertical-align 1, text-decoration 0.
  GRPWIDGET();
  // ReleaseResources, then leaves the parent's children.
  ~GRPWIDGET() override;
  GRPWIDGET(const GRPWIDGET&) = delete;
  GRPWIDGET& operator=(const GRPWIDGET&) = delete;

  // ---- draw interface: a widget has no program of its own
  GRPSHADERPROGRAM* GetProgram() override { return nullptr; }
  void SetProgram(GRPSHADERPROGRAM*) override {}
  void UpdateMatrices(GRPMATRIX&, GRPPASS*, GRPMATRIX&) override {}
  // Matches the rules again when asked, brings the part nodes up to date
  // and, when displayed and visible, draws the parts, then the children
  // inside the clip. A widget with a positive z-index goes to its page's
  // deferred list instead (with its subtree); without a page it draws now.
  bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;
  // DrawDirect without the displayed, visible and z-index tests.
  virtual bool DrawDeferred(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection);
  // Every visible part element in kind order, each with the widget node's
  // world matrix as its model matrix (part node positions do not move the
  // drawn parts; the text's placement is baked into its mesh).
  virtual bool DrawParts(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection);
  virtual bool DrawChildren(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection);
  // With "overflow" scroll or hidden: the scissor rectangle from the
  // widget's origin to the far corner of its content box, in window pixels
  // (y up). EndClip pops exactly what BeginClip pushed.
  void BeginClip();
  void EndClip();
  bool DrawForPass(GRPPASS*) override { return false; }
  // The visible flag set and IsDisplayed.
  bool IsVisible() override;

  // ---- subject, observer, animatable
  int GetSubjectType() override { return GRPKIND::WIDGET; }
  using GRPSUBJECT::Notify;
  // Pointer messages from the page (53 to 60, 42) move the widget between
  // its states; true when a press was taken (a click, check, focus or drag).
  bool Notify(int message, GRPSUBJECT* subject) override;
  // Sets the style named by `channel` to the value cut to a whole number,
  // as a keyword.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

  // ---- children
  // Appends the child, or puts it right behind `after`; only the vector
  // changes. An `after` that is not a child appends.
  virtual void InsertChild(GRPWIDGET* child, GRPWIDGET* after);
  // Takes the child from its old parent, hangs its node below this one,
  // inserts it, gives it this root, rebuilds it and asks for layout here, on
  // the parent and (aligners) on the root. False for null or this widget.
  virtual bool AddChild(GRPWIDGET* child, GRPWIDGET* after = nullptr);
  // Releases and deletes one child; nothing when it is not a child.
  virtual void RemoveChild(GRPWIDGET* child);
  // Deletes every child, empties the text and asks for a new text part and
  // a new layout. The widget also leaves every subject it observes.
  virtual void RemoveAllChildren();
  // One bubble pass towards descending z-index, then every child's.
  virtual void SortChildren();
  // The child's side of AddChild, without rebuilding: also inherits bounds.
  void SetParent(GRPWIDGET* newParent);

  // ---- tree reading
  virtual int GetDepth();
  virtual void ShowTree();
  virtual void ShowTree(GRPWIDGET* widget, int& depth);
  virtual std::string GetDescription();
  // Depth first in document order, each widget before its children; `start`
  // (this widget when null) is tested first.
  GRPWIDGET* FindByName(const std::string& name, GRPWIDGET* start = nullptr);
  GRPWIDGET* FindByClass(const std::string& text, GRPWIDGET* start = nullptr);
  GRPWIDGET* FindByTag(const std::string& text, GRPWIDGET* start = nullptr);

  GRPWIDGET* GetParent() const { return parent; }
  GRPWIDGET* GetAttachedParent() const { return attachedParent; }
  GRPWIDGET* GetRoot() const { return root; }
  void SetRoot(GRPWIDGET* value) { root = value; }
  GRPWIDGETPAGE* GetPage() const { return page; }
  void SetPage(GRPWIDGETPAGE* value) { page = value; }
  std::vector<GRPWIDGET*>& GetChildren() { return children; }

  // ---- tag, classes, attributes
  virtual void SetTag(const std::string& text) { tag = text; }
  const std::string& GetTag() const { return tag; }
  // Stores the class text; the class words become the tag alone and the
  // matched rules are forgotten.
  virtual void SetClass(const std::string& text);
  const std::string& GetClass() const { return classText; }
  // A plain substring test of the class text.
  bool HasClass(const std::string& text) const;
  bool AddClass(const std::string& word);
  bool RemoveClass(const std::string& word);
  bool ReplaceClass(const std::string& text);
  std::vector<std::string>& GetClassWords() { return classWords; }
  std::vector<GRPWIDGETSTYLECLASS*>& GetMatchedRules() { return matchedRules; }
  bool NeedsRuleMatching() const { return needsRuleMatching; }
  void SetNeedsRuleMatching(bool flag) { needsRuleMatching = flag; }

  std::map<std::string, std::string>& GetAttributes() { return attributes; }
  // "" for a missing attribute.
  std::string GetAttribute(const std::string& name) const;
  // "readonly" disables the widget, "checked" makes 32 its initial state.
  virtual bool ApplyAttributes();
  const std::string& GetFormName() const { return formName; }
  void SetFormName(const std::string& text) { formName = text; }
  const std::string& GetAction() const { return action; }
  void SetAction(const std::string& text) { action = text; }
  virtual bool HasAction() { return !action.empty(); }

  // ---- text
  // Removes "\r", "\n" and "\t", then leading blanks, applies the
  // text-transform and asks for the text part and a layout.
  virtual bool SetText(const std::string& text);
  virtual std::string GetText() { return sourceText; }
  // One "anonymous_text" child per blank-separated word (white-space
  // normal), else one for the whole text; false without a page.
  virtual bool CreateTextWidgets(const std::string& text);
  // The first family of the font-family list the font manager holds in the
  // widget's style bits; else (logged) a loaded font, the default family or
  // the first indexed font. Null for an empty list or no font at all.
  GRPFONT* FindSuitableFont();
  // Deletes the anonymous text children and the text part.
  virtual bool RemoveTextChildren();
  // Words as pixel text over their font's glyph atlas (one quad per
  // character, the program "text") instead of outline geometry. Off unless
  // set; for the whole process.
  static void SetPixelText(bool on) { pixelText = on; }
  static bool IsPixelText() { return pixelText; }
  // Style 119 of the widget itself: a word made by CreateTextWidgets.
  bool IsAnonymousText() const { return styleValues.Get(GRPSTYLEID::ANONYMOUS_TEXT) != 0.0f; }
  int GetWordIndex() const { return wordIndex; }

  // The text helpers, by themselves for their callers and tests.
  // "\r", "\n", "\t" removed (not replaced), then leading blanks.
  static std::string CleanText(const std::string& text);
  // text-transform: 2 capitalize, 3 capitalize first, 4 upper, 5 lower case;
  // others unchanged.
  static std::string TransformText(const std::string& text, int transform);
  // At most `count` code points, never cut inside a UTF-8 sequence.
  static std::string CutToCodePoints(const std::string& text, size_t count);
  // The mask once per byte: "*" (security 0), "" (1), "◌" (2), "·" (3),
  // "■" (4); any other value masks with nothing.
  static std::string MaskPassword(const std::string& text, int security);
  virtual std::string GetValue() { return sourceText; }
  const std::string& GetShownText() const { return shownText; }

  // ---- style values by style id
  // The computed value: the own value; 0 on an inherited style means the
  // parent's; a percentage is of the parent's value of the style's base; a
  // root answers its own values.
  float GetStyleValue(int styleId);
  // The own unit, else the parent's.
  int GetStyleUnit(int styleId);
  bool SetStyleValue(int styleId, float value, int unit);
  // The widget's own stored value, 0 when it has none.
  float GetOwnStyleValue(int styleId) { return styleValues.Get(styleId); }
  // A stored value or an inline declaration for the id.
  bool HasStyle(int styleId);
  GRPWIDGETSTYLECLASS& GetInlineStyle() { return inlineStyle; }
  // The page's processor parses the declarations into the inline rule; a
  // change asks for the styles again. False without a page processor.
  bool SetInlineStyle(const std::string& text);
  // Border image back to none before the rules are matched again.
  void ResetBorderImage();

  // Every matched rule that matches in the current state, in order, then
  // the inline rule.
  virtual void ApplyStyles();

  // ---- state
  int GetState() const { return state; }
  // Set while the pointer is over the widget; the page's input keeps it.
  bool IsPointerOver() const { return pointerOver; }
  void SetPointerOver(bool on) { pointerOver = on; }
  bool IsState(int value) const { return state == value; }
  void SetInitialState(int value) { initialState = value; }
  int GetInitialState() const { return initialState; }
  // Some matched rule has a selector part for exactly this state.
  bool HasStateRule(int value);
  // Enters the state without its side effects when a rule is written for
  // it: the parent is laid out again and the styles are applied again.
  // True also when there is no such rule (nothing changes then).
  bool ForceState(int value);
  void SetEnabled(bool on);
  // The enabled flags up to the root, and not disabled.
  virtual bool IsEnabled();
  // The visible flags up to the root and the widget's node visible.
  virtual bool IsShown();
  bool IsDisplayed();
  bool SetDisplayed(bool on);
  // On: state 0, node and flag visible. Off: state 128 (disabled), flag and
  // node invisible, which hides the whole subtree.
  void SetVisible(bool on);
  bool GetVisibleFlag() const { return visible; }

  // ---- dirty bits and the frame's work
  uint32_t GetDirty() const { return dirty; }
  void SetDirty(uint32_t bits) { dirty |= bits; }
  void ClearDirty(uint32_t bits) { dirty &= ~bits; }
  // Serves the dirty bits, children first, until none is left; false when
  // this widget had nothing to do. At most MAX_UPDATE_ROUNDS rounds, so a
  // bit nobody clears cannot hang a frame.
  virtual bool Update();
  static constexpr int MAX_UPDATE_ROUNDS = 64;
  // Everything again: styles, then the parts 3, 1, 2, 5, 4 and the control.
  virtual void Rebuild();
  virtual void RequestLayout() { dirty |= GRPWIDGETDIRTY::LAYOUT; }

  // ---- layout
  // AssignAligners when the widget has none, then the aligner's Align.
  virtual bool Align();
  // Aligners for the subtree by display; in a widget with block children,
  // every run of other children is wrapped into an "anonymousholder".
  virtual bool AssignAligners();
  // 3 block, 4 inline, 13 table, 21 the shared table-row aligner; else null.
  static GRPWIDGETALIGNER* GetAlignerForDisplay(int display);
  GRPWIDGETALIGNER* GetAligner() const { return aligner; }
  // Deletes the aligner it replaces unless that one is shared.
  void SetAligner(GRPWIDGETALIGNER* value);
  // The width field grows to x (at most the available width, style 1); the
  // parent grows too and lays out again. False when nothing grew.
  virtual bool GrowWidth(float x);
  // The "height" style grows to y (at most style 2), so it persists.
  virtual bool GrowHeight(float y);
  // The layouts the aligners run on this widget.
  bool AlignBlock();
  // A block child's width and "auto" margins in a container of that content
  // width (the block layout's first step for each child).
  void FitToContainer(GRPWIDGET* child, float contentWidth);
  // A block that fills its container and has not been given a width yet:
  // laying its children out in no width would only grow it wrongly.
  bool WaitsForWidth();
  bool AlignInline();
  bool AlignTable();
  virtual void InheritBounds();
  virtual bool UpdateWidth();
  virtual bool UpdateHeight();
  virtual void ResetContentSize();

  // ---- parts
  virtual bool CreatePart(int kind);
  virtual bool UpdatePart(int kind);
  // Each part operation clears its own dirty bit; drawing builds the parts.
  virtual bool CreateBackground();
  virtual bool CreateShadow();
  virtual bool CreateBorder();
  virtual bool CreateOutline();
  virtual bool CreateContent();
  virtual bool CreateText();
  virtual bool CreateTextShadow();
  virtual bool CreateControl() { return true; }
  virtual bool UpdateTextColor();
  virtual bool UpdateBackground();
  virtual bool UpdateBorder();
  virtual bool UpdateContent();
  virtual bool UpdateShadow();
  virtual bool UpdateTextShadow();
  virtual bool UpdateOutline();
  virtual void SetPartOrder(int kind);
  virtual void RemovePart(int kind);
  std::map<int, PART>& GetParts() { return parts; }
  std::map<int, GRPMATERIAL*>& GetPartMaterials() { return partMaterials; }

  // ---- part pictures and animation (GRPWIDGETPARTIMAGES.cpp)
  // The picture file (graphics folder) into the first texture of the part's
  // material, which asks for the part's update. False, and nothing changes,
  // when the part has no material or the file gives no picture.
  bool SetPartImage(int kind, const std::string& path);
  // The picture into the content material, else into the background
  // material, and the background updated; a widget with neither makes a
  // content material of its own from the file (or, when no file gives a
  // picture, from the text read as base64). False when nothing loads.
  bool SetBackgroundImage(const std::string& path);
  // The animation speed or frame (clock) of the part's node; false when the
  // part has no node.
  bool SetPartSpeed(float speed, int kind);
  bool SetPartFrame(int frame, int kind);

  // The program of the key: the widget pass's, or, for a page that no pass
  // shows, the shader library's program of the key's name. Null when there
  // is none.
  GRPSHADERPROGRAM* GetPassProgram(int key);
  // The pass that shows the page of the tree's top widget, or null.
  GRPWIDGETPASS* GetPass();
  // The root, or the topmost ancestor when there is no root.
  GRPWIDGET* GetTopWidget();
  // The screen the page is shown on, in pixels: the pass's screen, else the
  // root's available size (styles 1 and 2). False with zeros when there is
  // neither.
  bool GetScreenSize(float& screenWidth, float& screenHeight);
  // The value the shadow program's "gradient_factor" gets for this widget.
  float GetShadowGradient() const { return shadowGradient; }

  // ---- colours: the slot's own, else the parent's, else white
  GRPCOLOR GetColor(int slot);
  void SetColor(int slot, const GRPCOLOR& color) { colors[slot] = color; }

  // ---- geometry
  virtual GRPNODE* CreateNode();
  GRPNODE* GetNode() const { return node; }
  void SetNode(GRPNODE* value) { node = value; }
  virtual bool GlobalToLocal(float x, float y, float& localX, float& localY);
  // Strictly inside the widget's box.
  virtual bool ContainsPoint(float x, float y);
  virtual GRPVECTOR GetHalfSize();
  virtual GRPVECTOR GetCenter();
  virtual GRPVECTOR GetWorldPosition();
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  // The style as a keyword, then the field.
  void SetWidth(float x);
  void SetHeight(float y);
  float GetOuterWidth() const;
  float GetOuterHeight() const;
  // Box measures by side; each array keeps its own order inside.
  enum SIDE { TOP = 0, RIGHT = 1, BOTTOM = 2, LEFT = 3 };
  float GetMargin(SIDE side) const;
  void SetMargin(SIDE side, float value);
  float GetPadding(SIDE side) const;
  void SetPadding(SIDE side, float value);
  float GetBorderWidth(SIDE side) const;
  void SetBorderWidth(SIDE side, float value);
  // 0 width, 1 height, 2 x offset, 3 y offset of the background or content
  // image.
  float GetContentSize(int index) const { return index >= 0 && index < 4 ? contentSize[index] : 0.0f; }
  void SetContentSize(int index, float value) {
    if (index >= 0 && index < 4) contentSize[index] = value;
  }
  bool UsesBlending() const { return usesBlending; }
  void SetBlending(bool on) { usesBlending = on; }
  bool OwnsContentTexture() const { return ownsContentTexture; }
  void SetOwnsContentTexture(bool on) { ownsContentTexture = on; }
  GRPPOINT& GetScrollPosition() { return scrollPosition; }
  std::vector<int>& GetColumnWidths() { return columnWidths; }
  std::vector<int>& GetRowHeights() { return rowHeights; }
  float GetContentWidth();
  float GetContentHeight();
  // x of the node's world position; y of it plus the computed padding-top.
  float GetWorldX();
  float GetContentTop();
  GRPAABB& GetBounds() { return bounds; }
  int GetZIndex() const { return zIndex; }
  void SetZIndex(int value) { zIndex = value; }
  // The font-family text of the nearest widget that has one.
  std::string GetFontFamily();
  void SetFontFamily(const std::string& text) { fontFamily = text; }

  // ---- hooks the controls override
  virtual bool ReservedHook(int) { return true; }
  virtual bool OnPointerOutside() { return true; }
  virtual bool OnClick() { return true; }

  // ---- events and actions
  // Enters the state only when a matched rule is written for exactly it,
  // running its entry effects first (OnStateEnter); false, and nothing
  // changes, without such a rule.
  bool SetState(int value);
  // The effects of entering a state: 46 when leaving checked for 0, 39 on
  // hover, the action on active and hold, the page's focus, a radio group's
  // check (45). True.
  bool OnStateEnter(int value);
  // "verb:argument" (open, play, key, submit, clear, show, hide), or
  // "close" with or without an argument; any other verb does nothing. The
  // answer of open and key, else true.
  virtual bool DoAction(const std::string& command);
  // The action's commands split at ";", in order, stopping at the first
  // that fails (false then). An empty action answers true.
  virtual bool RunAction();
  // SetVisible on the page's widget of that name, if any. True.
  virtual bool ShowWidget(const std::string& name, bool show);
  // Plays the file (not streamed) through the sound factory when it gives
  // a sound, then the pass publishes 48 with this widget. True.
  virtual bool PlaySound(const std::string& file);
  // The page's focused, enabled widget takes the character; false without.
  virtual bool Key(int code);
  // 8 removes the last character, 13 changes nothing, any other code is
  // appended as UTF-8. True.
  virtual bool OnCharacter(int code);
  // The named widget (else the nearest "form" ancestor) when it is a form:
  // its fields' names and values as a JSON object become its submitted
  // data, and the pass publishes 49 with the form. True.
  virtual bool Submit(const std::string& formName);
  // A form's fields emptied, or any other named widget's children removed;
  // never a widget this one lies inside (it would delete itself).
  virtual bool ClearForm(const std::string& formName);
  // Every member of the JSON object sets the text of the widget of the
  // subtree named after its key. True, but for a text the JSON reader
  // refused: nothing filled in, a line, false.
  virtual bool FillForm(const std::string& json);
  // The fields ("input", "textarea", "select") under the widget, depth
  // first, as `"name":"value"` pairs joined by ",", escaped as JSON strings.
  std::string CollectFormData(GRPWIDGET* form);
  void CollectFormFields(GRPWIDGET* form, std::vector<GRPWIDGET*>& fields);
  // The nearest ancestor whose tag is "form"; null without one.
  GRPWIDGET* FindForm();
  const std::string& GetSubmittedData() const { return submittedData; }
  // The page's first cursor relative to the widget's world position.
  virtual GRPVECTOR GetPointerPosition();
  virtual void StartDrag();
  virtual void DragToPointer();
  virtual void EndDrag();
  int GetDragPhase() const { return dragPhase; }
  // Scrolls the content by the step, never past its top; lays out again.
  void ScrollBy(float step);
  // SetState on the widget when the state is 0 or the point is inside it,
  // then the same on every child.
  virtual void SetStateAtPoint(int value, float x, float y);

  // Deletes a widget marked as anonymous text (style 119); true when it did.
  static bool DeleteIfAnonymousText(GRPWIDGET* widget);
  // Deletes a part element; a sprite lets go of the part node first (it
  // would delete the node it holds, which the widget deletes itself).
  static void DeletePartElement(GRPELEMENT* element);

  // Lets go of everything the widget holds: the content texture it made,
  // its page registration, its children, parts and node, colours and class
  // words; then tells its observers (message 2). Safe to run twice.
  virtual void ReleaseResources();

 protected:
  int dragPhase = 0;
  GRPVECTOR dragStartPosition;
  GRPVECTOR dragPointerPosition;
  bool ownsContentTexture = false;
  GRPPOINT scrollPosition;
  std::string tag;
  std::string classText;
  std::string formName;
  std::vector<std::string> classWords;
  std::vector<GRPWIDGETSTYLECLASS*> matchedRules;  // not owned
  std::map<int, PART> parts;
  std::map<int, GRPMATERIAL*> partMaterials;  // not owned
  std::map<int, GRPCOLOR> colors;
  int state = 0;
  int initialState = 0;
  GRPWIDGETSTYLECLASS inlineStyle;
  GRPWIDGET* parent = nullptr;
  GRPWIDGET* attachedParent = nullptr;
  GRPWIDGET* root = nullptr;
  GRPNODE* node = nullptr;
  GRPAABB bounds;
  float width = 0.0f;
  float height = 0.0f;
  float margins[4] = {0, 0, 0, 0};       // left, right, top, bottom
  float paddings[4] = {0, 0, 0, 0};      // top, left, right, bottom
  float borderWidths[4] = {0, 0, 0, 0};  // right, left, top, bottom
  std::string sourceText;
  uint32_t dirty = 0;
  float contentSize[4] = {1, 1, 0, 0};  // width, height, x offset, y offset
  std::string shownText;
  int wordIndex = 0;
  GRPVECTOR floatOffset;
  std::string fontFamily;
  ZMAP<int, float> styleValues;
  ZMAP<int, int> styleUnits;
  std::string submittedData;
  GRPWIDGETPAGE* page = nullptr;
  std::vector<int> columnWidths;
  std::vector<int> rowHeights;
  GRPWIDGETALIGNER* aligner = nullptr;  // owned only when not shared
  std::map<std::string, std::string> attributes;
  bool usesBlending = false;
  bool firstDraw = true;
  bool pointerOver = false;
  bool enabled = true;
  bool visible = true;
  bool displayed = true;
  bool needsRuleMatching = true;
  bool clipPushed = false;
  float shadowGradient = 0.0f;
  int zIndex = 0;
  std::string action;
  std::vector<GRPWIDGET*> children;  // owned

 private:
  GRPWIDGET* FindFirst(GRPWIDGET* start, bool (*test)(GRPWIDGET*, const std::string&), const std::string& text);
  // The page's lock, or null without a page.
  ZMUTEX* PageMutex() const;
  // The page's default record for the id, or null.
  GRPWIDGETSTYLE* DefaultRecord(int styleId) const;
  // Wraps every run of children whose display is not block into a new
  // anonymous holder; true when it wrapped any.
  bool WrapInlineRuns();

  // ---- part helpers (GRPWIDGETPARTS.cpp)
  // The part's entry with a node, made and hung below the widget's node
  // when it has none.
  PART& MakePartNode(int kind);
  // Loop, speed and frame of the part node from the styles; the frame the
  // part's previous node had when "frame" is not set.
  void ApplyPartAnimation(GRPNODE* partNode, float previousFrame);
  // The clock of the part's node, 0 without one.
  float PartFrame(int kind);
  // The element's colour and its node's diffuse colour and opacity.
  static void ColorPart(PART& part, const GRPCOLOR& color);
  // Texture scale and offset that map the content image onto a rectangle.
  void ContentMapping(float w, float h, float mapping[4]);
  GRPMATERIAL* PartMaterial(int kind);
  // "text-decoration" of a word: its own, else its parent's, so that the
  // words of an underlined element are underlined.
  int WordDecoration();
  // The part of the kind when it has an element built from `key`.
  PART* FindBuiltPart(int kind, const PARTKEY& key);
  // The text element of an anonymous word (CreateText's last step).
  bool CreateWordElement();
  // The same as pixel text over the font's glyph atlas, at `scale` times
  // the font size (GRPWIDGETPIXELTEXT.cpp).
  bool CreatePixelWordElement(GRPFONT* font, PART& part, float scale);
  // Both kinds' last steps: the blank after the word (added to the right
  // margin set so far), the left margin, the height, the colour, and the
  // element made the text part of the word, `s` being the font's scale.
  void SettleWordElement(GRPFONT* font, PART& part, GRPELEMENT* element, float s);
  static inline bool pixelText = false;
};

// ---------------------------------------------------------------- GRPWIDGETFACTORY

class GRPWIDGETFACTORY {
 public:
  GRPWIDGETFACTORY() = default;
  virtual ~GRPWIDGETFACTORY() = default;
  GRPWIDGETFACTORY(const GRPWIDGETFACTORY&) = delete;
  GRPWIDGETFACTORY& operator=(const GRPWIDGETFACTORY&) = delete;

  // A plain widget whatever the tag and type.
  virtual GRPWIDGET* CreateWidget(const std::string& tag, const std::string& type);
};
