// GRPWIDGETSTYLECLASS: matching a rule's chain against a widget and its
// ancestors, and applying the rule's declarations in ascending style id
// (each one's effect is in GRPWIDGETSTYLEAPPLY.cpp).
#include <algorithm>

#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"

// ================================================================ matching

bool GRPWIDGETSTYLECLASS::MatchSelectorName(const GRPWIDGETSTYLESELECTOR* part, GRPWIDGET* widget) {
  if (!part || !widget) return false;
  switch (part->kind) {
    case GRPWIDGETSTYLESELECTOR::TAG:
    case GRPWIDGETSTYLESELECTOR::TAGNAME: return widget->GetTag() == part->name;
    case GRPWIDGETSTYLESELECTOR::ID: return widget->GetName() == part->name;
    case GRPWIDGETSTYLESELECTOR::CLASS: {
      const std::vector<std::string>& words = widget->GetClassWords();
      return std::find(words.begin(), words.end(), part->name) != words.end();
    }
    case GRPWIDGETSTYLESELECTOR::UNIVERSAL: return true;
    default: return false;
  }
}

bool GRPWIDGETSTYLECLASS::MatchSelector(const GRPWIDGETSTYLESELECTOR* part, GRPWIDGET* widget) {
  if (!part || !widget) return false;
  if (part->state != 0 && widget->GetState() != part->state) return false;
  return MatchSelectorName(part, widget);
}

bool GRPWIDGETSTYLECLASS::Matches(GRPWIDGET* widget) const {
  if (!widget) return false;
  GRPWIDGET* candidate = widget;
  for (auto part = chain.rbegin(); part != chain.rend(); ++part) {
    // Parts left over once the ancestors run out do not count against it.
    if (!candidate) return true;
    if (!MatchSelector(*part, candidate)) return false;
    candidate = candidate->GetParent();
  }
  return true;
}

GRPWIDGET* GRPWIDGETSTYLECLASS::MatchFirstState(GRPWIDGET* widget) const {
  if (!widget || chain.empty()) return nullptr;
  int wanted = chain.front()->state;
  return wanted == 0 || (wanted & widget->GetState()) != 0 ? widget : nullptr;
}

// ================================================================ application

bool GRPWIDGETSTYLECLASS::ApplyTo(GRPWIDGET* widget) {
  if (!widget) return false;
  for (auto& [styleId, declaration] : declarations) ApplyStyleTo(widget, styleId, declaration);
  return true;
}
