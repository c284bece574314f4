// CSS for the widget UI: declarations, selector parts, rules, sheets and the
// processor that turns style text into rules.
//
// Every CSS property the UI knows has a numeric style id; widgets store style
// values and unit codes by id. The processor owns the name -> id table and
// one default record per id (inherited flag, percentage base).
#pragma once

#include <map>
#include <string>
#include <vector>
#include "GRPCOLOR.h"
#include "GRPNODE.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPTEXTURE;
class GRPWIDGET;

// Unit codes of a style value.
namespace GRPSTYLEUNIT {
inline constexpr int NUMBER = 1;  // plain number, "px" or "em"
inline constexpr int PERCENT = 2;
inline constexpr int VH = 3;
inline constexpr int VW = 4;
inline constexpr int KEYWORD = 5;  // anything that is not a number
inline constexpr int AUTO = 6;     // a margin of "auto": what the line leaves
inline constexpr int EM = 7;       // a margin in "em": of the element's own font size
}  // namespace GRPSTYLEUNIT

// Style ids the widget code itself reads or writes (the processor's table
// holds every id with its property names).
namespace GRPSTYLEID {
inline constexpr int AVAILABLE_WIDTH = 1;
inline constexpr int AVAILABLE_HEIGHT = 2;
inline constexpr int WIDTH = 5;
inline constexpr int HEIGHT = 6;
inline constexpr int DISPLAY = 7;
inline constexpr int VISIBILITY = 8;
inline constexpr int FLOAT = 9;
inline constexpr int POSITION = 11;
inline constexpr int TOP = 12;
inline constexpr int LEFT = 13;
inline constexpr int BACKGROUND_KIND = 18;
inline constexpr int BACKGROUND_SIZE_X = 22;
inline constexpr int BACKGROUND_SIZE_Y = 23;
inline constexpr int BACKGROUND_POSITION_X = 25;
inline constexpr int BACKGROUND_POSITION_Y = 26;
inline constexpr int BORDER = 28;
inline constexpr int BORDER_STYLE = 29;
inline constexpr int BORDER_WIDTH = 30;
inline constexpr int BORDER_IMAGE = 33;
inline constexpr int BORDER_BOTTOM = 37;
inline constexpr int BORDER_TOP = 38;
inline constexpr int BORDER_LEFT = 39;
inline constexpr int BORDER_RIGHT = 40;
inline constexpr int BORDER_BOTTOM_WIDTH = 42;
inline constexpr int BORDER_TOP_STYLE = 45;
inline constexpr int BORDER_TOP_WIDTH = 46;
inline constexpr int BORDER_LEFT_WIDTH = 50;
inline constexpr int BORDER_RIGHT_WIDTH = 54;
inline constexpr int SPACING_X = 58;
inline constexpr int SPACING_Y = 59;
inline constexpr int ROWSPAN = 60;
inline constexpr int COLSPAN = 61;
inline constexpr int COLOR = 62;
inline constexpr int FONT_SIZE = 63;
inline constexpr int TEXT_DECORATION = 66;
inline constexpr int LINE_HEIGHT = 69;
inline constexpr int FONT_STYLE = 70;
inline constexpr int VERTICAL_ALIGN = 73;
inline constexpr int TEXT_ALIGN = 78;
inline constexpr int BOX_SHADOW = 82;
inline constexpr int OUTLINE = 95;
inline constexpr int OUTLINE_WIDTH = 96;
inline constexpr int OUTLINE_STYLE = 97;
inline constexpr int MARGIN = 100;
inline constexpr int MARGIN_TOP = 101;
inline constexpr int MARGIN_RIGHT = 102;
inline constexpr int MARGIN_BOTTOM = 103;
inline constexpr int MARGIN_LEFT = 104;
inline constexpr int PADDING_TOP = 106;
inline constexpr int PADDING_RIGHT = 107;
inline constexpr int PADDING_BOTTOM = 108;
inline constexpr int PADDING_LEFT = 109;
inline constexpr int Z_INDEX = 110;
inline constexpr int SPRITE_FRAMES = 111;
inline constexpr int SPRITE_COLUMNS = 112;
inline constexpr int SPRITE_ROWS = 113;
inline constexpr int ANONYMOUS_TEXT = 119;
// No property's id: on a word that a blank followed in its text, the width
// of the one space that stands for the blanks (a line that ends at the word
// leaves it out).
inline constexpr int WORD_SPACE = 120;
}  // namespace GRPSTYLEID

// True when strtod reads something and the first non-blank character is a
// digit, sign or dot: "inf" and "nan" are not numbers, "1.5x" is.
bool IsNumericValue(const std::string& text);

// The CSS colour names (lower case) and "none", shared by every processor:
// made on first use, deleted by a processor's destructor, made again by the
// next lookup.
GRPNAMEDCOLORS& GetNamedColorMap();
void ReleaseNamedColorMap();

// ---------------------------------------------------------------- GRPWIDGETSTYLE

// One declaration.
class GRPWIDGETSTYLE {
 public:
  GRPWIDGETSTYLE(int styleId, bool inherited, int percentageBase)
      : styleId(styleId), percentageBase(percentageBase), inherited(inherited) {}

  // Reads a length: "em" x16 unit 1, "px" 1, "%" 2, "vh" 3, "vw" 4, a bare
  // number 1. Not a number: unit 5, false, the number untouched. The suffix
  // is cut from `text`, so callers hand in a copy.
  static bool ParseLength(std::string& text, float& number, int& unit);

  std::string name;
  std::string value;
  int unit = GRPSTYLEUNIT::NUMBER;
  int styleId = 0;
  int percentageBase = 0;
  bool inherited = false;
};

// ---------------------------------------------------------------- GRPWIDGETSTYLESELECTOR

// One simple selector of a rule's chain.
class GRPWIDGETSTYLESELECTOR {
 public:
  enum KIND { TAG = 0, ID = 1, CLASS = 2, TAGNAME = 3, AT = 4, UNIVERSAL = 5 };

  std::string name;  // without prefix character and pseudo-class
  int kind = TAG;
  int state = 0;  // 0 or one widget state bit
  int thumb = 0;  // set by '::thumb'; recorded only
};

// Widget state bits that pseudo-classes select.
namespace GRPWIDGETSTATE {
inline constexpr int HOVER = 1;
inline constexpr int ACTIVE = 2;
inline constexpr int HOLD = 4;
inline constexpr int VISITED = 8;
inline constexpr int FOCUS = 16;
inline constexpr int CHECKED = 32;
inline constexpr int DISABLED = 128;
inline constexpr int DRAG = 256;
inline constexpr int SELECTED = 512;
}  // namespace GRPWIDGETSTATE

// ---------------------------------------------------------------- GRPWIDGETSTYLECLASS

// A style rule: a selector chain (leftmost part first) and at most one
// declaration per style id, iterated in ascending id. Owns both.
class GRPWIDGETSTYLECLASS : public GRPANIMATABLE {
 public:
  GRPWIDGETSTYLECLASS() = default;
  ~GRPWIDGETSTYLECLASS() override;
  GRPWIDGETSTYLECLASS(const GRPWIDGETSTYLECLASS&) = delete;
  GRPWIDGETSTYLECLASS& operator=(const GRPWIDGETSTYLECLASS&) = delete;

  // ---- matching
  // The kind and name test of one part, states ignored: tag (kinds 0 and
  // 3), id (1), one of the class words (2), never (4), always (5).
  static bool MatchSelectorName(const GRPWIDGETSTYLESELECTOR* part, GRPWIDGET* widget);
  // A part with a state needs exactly that state, then the name test.
  static bool MatchSelector(const GRPWIDGETSTYLESELECTOR* part, GRPWIDGET* widget);
  // The last part against the widget, each earlier one against the next
  // direct parent; running out of ancestors matches, so does an empty chain.
  bool Matches(GRPWIDGET* widget) const;
  // The widget when the first part has no state or shares a bit with the
  // widget's state, else null (also for an empty chain).
  GRPWIDGET* MatchFirstState(GRPWIDGET* widget) const;

  // ---- application
  // Every declaration in ascending style id; true (false for null).
  bool ApplyTo(GRPWIDGET* widget);
  // One declaration's effect on the widget: style values, colours,
  // materials, box measures, dirty bits, its node; "sound" plays. A value a
  // number read cannot take ('z-index: auto') skips the declaration. The
  // declaration's text is never changed.
  bool ApplyStyleTo(GRPWIDGET* widget, int styleId, GRPWIDGETSTYLE* declaration);

  // "#rrggbb", "#rgb", a lower-case name, "rgba(r,g,b,a)", "rgb(r,g,b)";
  // anything else is white.
  static GRPCOLOR ParseColor(const std::string& text);
  // The colour of the text as the widget's colour of that part kind.
  static bool SetColor(GRPWIDGET* widget, int partKind, const std::string& text);
  // "url(name)" as the content image; "url(data:image..." hands its base64
  // text to ApplyContentB64. True.
  static bool ApplyContent(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  // A content image decoded from base64 text, owned by the widget (never
  // listed in the material library); the one it made before goes. True.
  static bool ApplyContentB64(GRPWIDGET* widget, const std::string& text);
  // The texture as the widget's own content image (the widget deletes it
  // with its material); the one it made before goes. True.
  static bool ApplyOwnedContent(GRPWIDGET* widget, GRPTEXTURE* texture);

  // `type` is a style id; a rule without that declaration ignores the call.
  // A new value rewrites the value text as a decimal number and sets changed.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

  std::map<int, GRPWIDGETSTYLE*> declarations;
  std::vector<GRPWIDGETSTYLESELECTOR*> chain;
  bool changed = false;
};

// ---------------------------------------------------------------- GRPWIDGETSTYLESHEET

class GRPWIDGETSTYLEANIMATION;

// Rules in the order they were added; owned.
class GRPWIDGETSTYLESHEET {
 public:
  GRPWIDGETSTYLESHEET() = default;
  ~GRPWIDGETSTYLESHEET();
  GRPWIDGETSTYLESHEET(const GRPWIDGETSTYLESHEET&) = delete;
  GRPWIDGETSTYLESHEET& operator=(const GRPWIDGETSTYLESHEET&) = delete;

  bool AddClass(GRPWIDGETSTYLECLASS* rule) { return rules.Add(rule); }
  // The first rule whose name equals `name`, or null.
  GRPWIDGETSTYLECLASS* FindClass(const std::string& name);

  std::string name;
  ZVECTOR<GRPWIDGETSTYLECLASS*> rules;
  ZVECTOR<GRPWIDGETSTYLEANIMATION*> animations;  // not owned
};

// ---------------------------------------------------------------- GRPSTYLEPROCESSORCSS

// Parses style text into rules. No specificity, no !important, no
// combinators, no at-rules: later rules simply win over earlier ones.
class GRPSTYLEPROCESSORCSS {
 public:
  GRPSTYLEPROCESSORCSS();
  ~GRPSTYLEPROCESSORCSS();
  GRPSTYLEPROCESSORCSS(const GRPSTYLEPROCESSORCSS&) = delete;
  GRPSTYLEPROCESSORCSS& operator=(const GRPSTYLEPROCESSORCSS&) = delete;

  bool BuildPropertyMap();
  // Appends one rule per selector to `sheet`. A rule text without "{" ends
  // the parse: it and everything after it are ignored.
  bool ParseSheet(GRPWIDGETSTYLESHEET* sheet, const std::string& text);
  // A new rule from one selector and its block (left-trimmed in place); the
  // caller owns it.
  GRPWIDGETSTYLECLASS* ParseSelector(const std::string& selector, std::string& block);
  // Adds or replaces declarations of `rule`; the later of two names with
  // the same id wins. Unknown names are logged and dropped.
  bool Process(GRPWIDGETSTYLECLASS* rule, const std::string& block);
  // The two built-in sheets, the short one first.
  bool ApplyDefaultSheet(GRPWIDGETSTYLESHEET* sheet);
  bool AddDefaultStyle(GRPWIDGETSTYLE* record);

  // For reading; records added through it are found by FindDefaultStyle
  // too, only more slowly.
  ZMAP<int, GRPWIDGETSTYLE*>& GetDefaultStyles() { return defaultStyles; }
  // The default record of a style id (the first one listed), or null.
  GRPWIDGETSTYLE* FindDefaultStyle(int styleId) const;
  const std::map<std::string, int>& GetPropertyTable() const { return propertyTable; }
  // The style id of a property name, 0 when unknown (never adds the name).
  int FindStyleId(const std::string& name) const;

  // Comments and newlines, carriage returns and tabs removed.
  static std::string StripComments(const std::string& text);

 private:
  std::map<std::string, int> propertyTable;
  ZMAP<int, GRPWIDGETSTYLE*> defaultStyles;
  // The records by style id, for the widgets' many reads; it answers only
  // while it has seen every entry of the map.
  void IndexDefaultStyles();
  std::vector<GRPWIDGETSTYLE*> defaultIndex;
  uint32_t indexedCount = 0;
};
