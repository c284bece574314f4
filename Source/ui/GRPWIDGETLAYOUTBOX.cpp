// The box measures that wait for the containing block (WIDGETBOX.h).
#include <algorithm>

#include "GRPWIDGET.h"
#include "GRPWIDGETALIGNER.h"
#include "WIDGETBOX.h"
#include "WIDGETNUMBERS.h"
#include "WIDGETSTYLEREAD.h"

namespace WIDGETBOX {

namespace {

// Settles which widgets take their width from their container, and turns margins and paddings that
// depend on it into pixels. The block and inline layouts call ResolvePercentages on each child
// before they measure or place it. FitToContainer then uses the predicates to choose between
// filling, a percentage width and "auto" margins.
constexpr int ABSOLUTE = 2;
constexpr int FLOAT_RIGHT = 2;

bool OwnUnitIs(GRPWIDGET* widget, int styleId, int unit) {
  return widget->HasStyle(styleId) && widget->GetStyleUnit(styleId) == unit;
}

}  // namespace

bool IsBlockLevel(GRPWIDGET* widget) {
  const int display = WIDGETNUMBERS::Cut(widget->GetStyleValue(GRPSTYLEID::DISPLAY));
  return display == GRPWIDGETDISPLAY::BLOCK || display == GRPWIDGETDISPLAY::LIST_ITEM;
}

// A width style of its own, in whatever unit, ends the filling. WaitsForWidth relies on this to
// put off layout while the width is still 0.
bool FillsContainer(GRPWIDGET* widget) {
  return IsBlockLevel(widget) && !widget->HasStyle(GRPSTYLEID::WIDTH) &&
         WIDGETNUMBERS::Cut(widget->GetStyleValue(GRPSTYLEID::POSITION)) != ABSOLUTE &&
         WIDGETNUMBERS::Cut(widget->GetStyleValue(GRPSTYLEID::FLOAT)) != FLOAT_RIGHT;
}

bool WidthSetByContainer(GRPWIDGET* widget) {
  if (!widget->GetParent()) return false;
  if (FillsContainer(widget)) return true;
  // Unlike filling, this also holds for absolute and right-floated blocks.
  return IsBlockLevel(widget) && OwnUnitIs(widget, GRPSTYLEID::WIDTH, GRPSTYLEUNIT::PERCENT);
}

// FitToContainer takes the borders off the percentage width of these tags: 50% of 400 with 2-pixel
// borders gives 196.
bool SizesBorderBox(GRPWIDGET* widget) { return widget->GetTag() == "button" || widget->GetTag() == "select"; }

bool IsAutoMargin(GRPWIDGET* widget, int styleId) { return OwnUnitIs(widget, styleId, GRPSTYLEUNIT::AUTO); }

void ResolvePercentages(GRPWIDGET* widget, float containingWidth) {
  struct SIDE {
    int styleId;
    GRPWIDGET::SIDE side;
  };
  static const SIDE MARGINS[] = {{GRPSTYLEID::MARGIN_TOP, GRPWIDGET::TOP},
                                 {GRPSTYLEID::MARGIN_RIGHT, GRPWIDGET::RIGHT},
                                 {GRPSTYLEID::MARGIN_BOTTOM, GRPWIDGET::BOTTOM},
                                 {GRPSTYLEID::MARGIN_LEFT, GRPWIDGET::LEFT}};
  static const SIDE PADDINGS[] = {{GRPSTYLEID::PADDING_TOP, GRPWIDGET::TOP},
                                  {GRPSTYLEID::PADDING_RIGHT, GRPWIDGET::RIGHT},
                                  {GRPSTYLEID::PADDING_BOTTOM, GRPWIDGET::BOTTOM},
                                  {GRPSTYLEID::PADDING_LEFT, GRPWIDGET::LEFT}};
  // Whole pixels, as the layout places boxes on whole pixels.
  auto percent = [widget, containingWidth](int styleId) {
    // Top and bottom also use the width: 10% of 250 is 25 on each side. A negative width counts as
    // 0.
    return WIDGETNUMBERS::Whole(widget->GetOwnStyleValue(styleId) * std::max(containingWidth, 0.0f) / 100.0f);
  };
  for (const SIDE& margin : MARGINS) {
    if (OwnUnitIs(widget, margin.styleId, GRPSTYLEUNIT::PERCENT))
      widget->SetMargin(margin.side, percent(margin.styleId));
    // Clears the share from an earlier pass, which would otherwise narrow a block that fills its
    // container.
    if (OwnUnitIs(widget, margin.styleId, GRPSTYLEUNIT::AUTO)) widget->SetMargin(margin.side, 0.0f);
    if (OwnUnitIs(widget, margin.styleId, GRPSTYLEUNIT::EM)) {
      // Font sizes are stored times 100.
      const float em = widget->GetStyleValue(GRPSTYLEID::FONT_SIZE) / 100.0f;
      // A stored font size of 1600 makes 1.5 em 24 pixels. Margins may be negative, so both ends
      // are clamped.
      widget->SetMargin(margin.side, std::clamp(widget->GetOwnStyleValue(margin.styleId) * em,
                                                     -WIDGETSTYLEREAD::MAX_LENGTH, WIDGETSTYLEREAD::MAX_LENGTH));
    }
  }
  for (const SIDE& padding : PADDINGS) {
    if (OwnUnitIs(widget, padding.styleId, GRPSTYLEUNIT::PERCENT)) {
      widget->SetPadding(padding.side, percent(padding.styleId));
    }
  }
}

// The width includes padding but not borders; padding wider than the box leaves 0.
float ContentWidth(GRPWIDGET* widget) {
  return std::max(0.0f,
                  widget->GetWidth() - widget->GetPadding(GRPWIDGET::LEFT) - widget->GetPadding(GRPWIDGET::RIGHT));
}

}  // namespace WIDGETBOX
