// The box measures a layout settles only once the containing block has its
// size: percentage margins and paddings, "auto" margins and the width of a
// block that fills its container.
#pragma once

class GRPWIDGET;

namespace WIDGETBOX {

// Display block or list-item.
bool IsBlockLevel(GRPWIDGET* widget);
// A block-level widget in the flow without a width of its own: it takes the
// width its container leaves it, as a browser's block box does.
bool FillsContainer(GRPWIDGET* widget);
// The container's layout sets the width (a filling block, or a block whose
// width is a percentage): content never widens it, or the two would take
// turns.
bool WidthSetByContainer(GRPWIDGET* widget);
// A button or a drop-down list: as in a browser, the width written for it
// is of its border box, borders included.
bool SizesBorderBox(GRPWIDGET* widget);
// The margin side was written as "auto".
bool IsAutoMargin(GRPWIDGET* widget, int styleId);
// Percentage margins and paddings become pixels of the containing block's
// width (vertical ones too); "auto" margins become 0 until placed.
void ResolvePercentages(GRPWIDGET* widget, float containingWidth);
// The width field less the horizontal paddings, never below 0.
float ContentWidth(GRPWIDGET* widget);

}  // namespace WIDGETBOX
