// Declarations, rules and sheets of the widget UI's CSS.
#include "GRPWIDGETSTYLE.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

// Reads CSS numbers and lengths, and looks after the rules and sheets that hold them. ParseLength
// lets a text through only if IsNumericValue accepts it; that function checks the first character
// as well because strtod also takes words such as "inf" and "nan". A rule class owns its
// declarations and selector parts and deletes them with itself. Values stay text inside a
// declaration, so an animation rewrites that text and raises the changed flag.
bool IsNumericValue(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  std::strtod(start, &end);
  if (end == start) return false;
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  char c = text[first];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Cuts the suffix off the caller's text, so callers that still need it pass a copy. "1.5em"
// becomes "1.5" and gives 24 with unit NUMBER, since ems are turned into pixels here. A keyword
// returns false and leaves number alone.
bool GRPWIDGETSTYLE::ParseLength(std::string& text, float& number, int& unit) {
  unit = GRPSTYLEUNIT::NUMBER;
  if (!IsNumericValue(text)) {
    unit = GRPSTYLEUNIT::KEYWORD;
    return false;
  }
  // Every suffix test looks anywhere in the text and cuts from its end, so
  // "0px 0px" reads as its first number. strtof never throws on what is left.
  float scale = 1.0f;
  size_t cut = 0;
  if (text.find("em") != std::string::npos) {
    cut = 2;
    scale = 16.0f;
  } else if (text.find("px") != std::string::npos) {
    cut = 2;
  } else if (text.find('%') != std::string::npos) {
    cut = 1;
    unit = GRPSTYLEUNIT::PERCENT;
  } else if (text.find("vh") != std::string::npos) {
    cut = 2;
    unit = GRPSTYLEUNIT::VH;
  } else if (text.find("vw") != std::string::npos) {
    cut = 2;
    unit = GRPSTYLEUNIT::VW;
  }
  text.erase(text.size() >= cut ? text.size() - cut : 0);
  number = std::strtof(text.c_str(), nullptr) * scale;
  return true;
}

// ---------------------------------------------------------------- GRPWIDGETSTYLECLASS

GRPWIDGETSTYLECLASS::~GRPWIDGETSTYLECLASS() {
  for (auto& [id, declaration] : declarations) delete declaration;
  declarations.clear();
  for (GRPWIDGETSTYLESELECTOR* part : chain) delete part;
  chain.clear();
}

bool GRPWIDGETSTYLECLASS::SetAnimatedProperty(GRPSUBJECT*, int32_t type, int32_t, double value, double) {
  auto found = declarations.find(type);
  // A property the rule does not declare is no error; there is nothing to animate.
  if (found == declarations.end()) return true;
  GRPWIDGETSTYLE* declaration = found->second;
  double current = std::strtod(declaration->value.c_str(), nullptr);
  if (current != value) {
    char text[64];
    // Nine significant digits are enough to bring a float back unchanged from its text.
    std::snprintf(text, sizeof(text), "%.9g", value);
    declaration->value = text;
    changed = true;
  }
  return true;
}

// ---------------------------------------------------------------- GRPWIDGETSTYLESHEET

GRPWIDGETSTYLESHEET::~GRPWIDGETSTYLESHEET() {
  rules.DeleteContents();
  rules.DeleteAll();
  animations.DeleteAll();
}

GRPWIDGETSTYLECLASS* GRPWIDGETSTYLESHEET::FindClass(const std::string& name) {
  // The first rule of that name wins; later ones with the same name are not found here.
  for (uint32_t i = 0; i < rules.GetSize(); i++) {
    if (rules.FastGet(i)->GetName() == name) return rules.FastGet(i);
  }
  return nullptr;
}
