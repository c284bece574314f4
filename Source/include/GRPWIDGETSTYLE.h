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
#include "GRPNODE.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

// Unit codes of a style value.
namespace GRPSTYLEUNIT {
inline constexpr int NUMBER = 1;  // plain number, "px" or "em"
inline constexpr int PERCENT = 2;
inline constexpr int VH = 3;
inline constexpr int VW = 4;
inline constexpr int KEYWORD = 5;  // anything that is not a number
}  // namespace GRPSTYLEUNIT

// True when strtod reads something and the first non-blank character is a
// digit, sign or dot: "inf" and "nan" are not numbers, "1.5x" is.
bool IsNumericValue(const std::string& text);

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

  ZMAP<int, GRPWIDGETSTYLE*>& GetDefaultStyles() { return defaultStyles; }
  const std::map<std::string, int>& GetPropertyTable() const { return propertyTable; }
  // The style id of a property name, 0 when unknown (never adds the name).
  int FindStyleId(const std::string& name) const;

  // Comments and newlines, carriage returns and tabs removed.
  static std::string StripComments(const std::string& text);

 private:
  std::map<std::string, int> propertyTable;
  ZMAP<int, GRPWIDGETSTYLE*> defaultStyles;
};
