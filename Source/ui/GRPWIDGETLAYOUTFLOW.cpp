// GRPWIDGET: the block layout (children stacked downwards) and the inline
// layout (children flowed into lines).
//
// Positions are pixels relative to the widget's node, x right and y down.
// Values are cut to whole numbers where the layout has always cut them;
// free space and available width are signed and never below 0, so a line
// wider than its box starts at its left edge.
#include <algorithm>
#include <cstdint>

#include "GRPWIDGET.h"
#include "GRPWIDGETALIGNER.h"
#include "WIDGETBOX.h"
#include "WIDGETNUMBERS.h"

using WIDGETNUMBERS::Cut;
using WIDGETNUMBERS::Size;

namespace {

constexpr int RELATIVE = 1;
constexpr int ABSOLUTE = 2;
constexpr int FLOAT_RIGHT = 2;
constexpr int HIDDEN = 2;

int StyleOf(GRPWIDGET* widget, int styleId) { return Cut(widget->GetStyleValue(styleId)); }

void Place(GRPWIDGET* child, float x, float y, float z) {
  GRPNODE* node = child->GetNode();
  if (!node) return;
  node->SetPosition(x, y, z);
  node->Update();
  node->SetVisible(StyleOf(child, GRPSTYLEID::VISIBILITY) != HIDDEN);
}

}  // namespace

// ================================================================ block

bool GRPWIDGET::AlignBlock() {
  dirty &= ~GRPWIDGETDIRTY::LAYOUT;
  // Its parent's layout gives it its width, and asks for this one again.
  if (WaitsForWidth()) return true;
  const float left = GetPadding(LEFT);
  const float contentWidth = WIDGETBOX::ContentWidth(this);
  // Signed: a scrolled widget places its first children above its top.
  float cursorY = GetPadding(TOP) + scrollPosition.y;
  const float z = static_cast<float>(-Cut(static_cast<double>(zIndex)));
  float widest = 0.0f;
  // The bottom margin of the block above, which the next block's top
  // margin may share.
  float bottomMargin = 0.0f;
  for (size_t i = 0; i < children.size(); i++) {
    GRPWIDGET* child = children[i];
    WIDGETBOX::ResolvePercentages(child, contentWidth);
    if (child->IsDisplayed()) FitToContainer(child, contentWidth);
    // A child whose width comes from this box never widens it: the two
    // would push each other wider without end.
    if (!WIDGETBOX::WidthSetByContainer(child)) widest = std::max(widest, child->GetOuterWidth());
    if (!child->IsDisplayed()) continue;
    int x = StyleOf(child, GRPSTYLEID::FLOAT) == FLOAT_RIGHT ? Cut(GetContentWidth() - child->GetOuterWidth())
                                                             : Cut(left + child->GetMargin(LEFT));
    x = Cut(static_cast<double>(x) + Size(child->GetBorderWidth(RIGHT)));
    int y = 0;
    if (child->HasStyle(GRPSTYLEID::LEFT)) x = Cut(x + child->GetStyleValue(GRPSTYLEID::LEFT));
    if (child->HasStyle(GRPSTYLEID::TOP)) y = Cut(y + child->GetStyleValue(GRPSTYLEID::TOP));
    // An absolute child sits at its "top" and leaves the cursor alone.
    if (StyleOf(child, GRPSTYLEID::POSITION) != ABSOLUTE) {
      // Two blocks one above the other keep the larger of the margins
      // between them, not their sum.
      const bool collapses = WIDGETBOX::IsBlockLevel(child) && StyleOf(child, GRPSTYLEID::FLOAT) != FLOAT_RIGHT;
      if (collapses) cursorY -= std::max(0.0f, std::min(bottomMargin, child->GetMargin(TOP)));
      bottomMargin = collapses ? child->GetMargin(BOTTOM) : 0.0f;
      y = Cut(cursorY);
      cursorY += child->GetOuterHeight();
      // The node sits inside the border, as the inline layout puts it.
      y = Cut(y + child->GetMargin(TOP) + child->GetBorderWidth(TOP));
    }
    Place(child, static_cast<float>(x), static_cast<float>(y), z);
  }
  // The box's own height, not the one it inherits, is what the content
  // must fit in.
  if (cursorY + GetPadding(BOTTOM) > height && GrowHeight(cursorY)) dirty |= GRPWIDGETDIRTY::LAYOUT;
  if (widest > GetOuterWidth() && GrowWidth(widest)) dirty |= GRPWIDGETDIRTY::LAYOUT;
  return true;
}

bool GRPWIDGET::WaitsForWidth() { return parent && width == 0.0f && WIDGETBOX::FillsContainer(this); }

void GRPWIDGET::FitToContainer(GRPWIDGET* child, float contentWidth) {
  const float borders = child->GetBorderWidth(LEFT) + child->GetBorderWidth(RIGHT);
  if (WIDGETBOX::WidthSetByContainer(child) && !WIDGETBOX::FillsContainer(child)) {
    // A percentage of the container's content box, now that it is known.
    float share = WIDGETNUMBERS::Whole(child->GetOwnStyleValue(GRPSTYLEID::WIDTH) * contentWidth / 100.0f);
    if (WIDGETBOX::SizesBorderBox(child)) share = std::max(0.0f, share - borders);
    if (share != child->width) {
      child->width = share;
      child->dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE |
                      GRPWIDGETDIRTY::BORDER_CREATE | GRPWIDGETDIRTY::SHADOW_CREATE | GRPWIDGETDIRTY::LAYOUT;
    }
  }
  if (WIDGETBOX::FillsContainer(child)) {
    // A block without a width of its own is as wide as its container
    // leaves it; it lays its own children out again when that changes.
    const float fill = std::max(0.0f, contentWidth - child->GetMargin(LEFT) - child->GetMargin(RIGHT) - borders);
    if (fill != child->width) {
      child->width = fill;
      child->dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE |
                      GRPWIDGETDIRTY::BORDER_CREATE | GRPWIDGETDIRTY::SHADOW_CREATE | GRPWIDGETDIRTY::LAYOUT;
    }
    return;
  }
  // "auto" margins share what the box leaves of the line; one of them alone
  // takes all of it.
  const bool autoLeft = WIDGETBOX::IsAutoMargin(child, GRPSTYLEID::MARGIN_LEFT);
  const bool autoRight = WIDGETBOX::IsAutoMargin(child, GRPSTYLEID::MARGIN_RIGHT);
  if (!autoLeft && !autoRight) return;
  const float fixed = (autoLeft ? 0.0f : child->GetMargin(LEFT)) + (autoRight ? 0.0f : child->GetMargin(RIGHT));
  const float left = std::max(0.0f, contentWidth - child->width - borders - fixed);
  if (autoLeft && autoRight) {
    child->SetMargin(LEFT, WIDGETNUMBERS::Whole(left / 2.0f));
    child->SetMargin(RIGHT, left - WIDGETNUMBERS::Whole(left / 2.0f));
  } else if (autoLeft) {
    child->SetMargin(LEFT, left);
  } else {
    child->SetMargin(RIGHT, left);
  }
}

// ================================================================ inline

namespace {

// One measured line: children first..last and what placing them needs.
struct LINE {
  size_t first = 0;
  size_t last = 0;
  int64_t width = 0;   // the children's outer widths
  int64_t height = 0;  // the tallest child (or line height)
  int64_t lead = 0;    // half the line height above a shorter child
  int64_t lastHeight = 0;
};

// The first child of a line always stays on it, however wide it is. A
// child's margins count once; the space after the line's last word is no
// part of the line (it neither wraps the word nor shifts a centred line).
LINE MeasureLine(std::vector<GRPWIDGET*>& children, size_t first, int64_t available) {
  LINE line;
  line.first = first;
  line.last = children.size() - 1;
  int64_t trailingSpace = 0;
  for (size_t k = first; k < children.size(); k++) {
    GRPWIDGET* child = children[k];
    if (!child->IsDisplayed()) continue;
    int64_t outerHeight = Size(child->GetOuterHeight());
    int64_t lineHeight = Size(child->GetStyleValue(GRPSTYLEID::LINE_HEIGHT));
    if (lineHeight > outerHeight) {
      line.lead = (lineHeight - outerHeight) / 2;
      outerHeight = lineHeight;
    }
    line.lastHeight = outerHeight;
    if (StyleOf(child, GRPSTYLEID::POSITION) == ABSOLUTE) continue;
    const int64_t childWidth = Size(child->GetOuterWidth());
    const int64_t space = Size(child->GetOwnStyleValue(GRPSTYLEID::WORD_SPACE));
    if (line.width + childWidth - space > available && line.width != 0) {
      line.last = std::max(k - 1, first);
      break;
    }
    line.width += childWidth;
    trailingSpace = space;
    line.height = std::max(line.height, outerHeight);
  }
  line.width -= trailingSpace;
  return line;
}

}  // namespace

bool GRPWIDGET::AlignInline() {
  dirty &= ~GRPWIDGETDIRTY::LAYOUT;
  if (WaitsForWidth()) return true;
  if (children.empty() || GetStyleValue(GRPSTYLEID::WIDTH) == 0.0f || GetStyleValue(GRPSTYLEID::HEIGHT) == 0.0f ||
      StyleOf(this, GRPSTYLEID::DISPLAY) == 1) {
    return true;
  }
  const float left = GetPadding(LEFT);
  float cursorX = left;
  float cursorY = GetPadding(TOP) + scrollPosition.y;
  // A block's lines are as wide as its box; an inline widget's as its
  // computed width, which it takes from its parent until it has its own.
  const int64_t boxWidth = WIDGETBOX::IsBlockLevel(this) || !parent ? Size(width) : Size(GetStyleValue(GRPSTYLEID::WIDTH));
  const int64_t available = std::max<int64_t>(0, boxWidth - Size(GetPadding(LEFT)) - Size(GetPadding(RIGHT)));
  for (GRPWIDGET* child : children) WIDGETBOX::ResolvePercentages(child, static_cast<float>(available));
  const int textAlign = StyleOf(this, GRPSTYLEID::TEXT_ALIGN);
  const float z = static_cast<float>(-zIndex);

  for (size_t first = 0; first < children.size();) {
    LINE line = MeasureLine(children, first, available);
    const bool lastLine = line.last + 1 >= children.size();
    const int64_t freeSpace = std::max<int64_t>(0, available - line.width);
    int64_t offset = 0;
    int64_t gap = 0;
    if (textAlign == 2) offset = freeSpace / 2;
    if (textAlign == 3) offset = freeSpace;
    if (textAlign == 4 && line.last - line.first > 2) gap = freeSpace / static_cast<int64_t>(line.last - line.first);
    cursorX = left + static_cast<float>(offset);
    cursorY += static_cast<float>(line.height);

    for (size_t k = line.first; k <= line.last; k++) {
      GRPWIDGET* child = children[k];
      if (!child->IsDisplayed()) continue;
      const float outerHeight = child->GetOuterHeight();
      float y = 0.0f;
      switch (StyleOf(child, GRPSTYLEID::VERTICAL_ALIGN)) {
        case 1:  // baseline
        case 7:  // bottom
          y = cursorY - outerHeight;
          break;
        case 4: y = cursorY - static_cast<float>(line.lastHeight); break;                     // top
        case 6: y = cursorY + (outerHeight - static_cast<float>(line.height)) / 2.0f; break;  // middle
        default: break;
      }
      float x = child->GetBorderWidth(RIGHT) + child->GetMargin(LEFT);
      const int position = StyleOf(child, GRPSTYLEID::POSITION);
      if (position == RELATIVE) {
        x += cursorX;
      } else if (StyleOf(child, GRPSTYLEID::FLOAT) == FLOAT_RIGHT) {
        x = static_cast<float>(available) - child->GetOuterWidth();
      }
      y = y - static_cast<float>(line.lead) + child->GetBorderWidth(TOP) + child->GetMargin(TOP);
      if (child->HasStyle(GRPSTYLEID::LEFT)) x += child->GetStyleValue(GRPSTYLEID::LEFT);
      if (child->HasStyle(GRPSTYLEID::TOP)) y += child->GetStyleValue(GRPSTYLEID::TOP);
      if (position != ABSOLUTE) {
        cursorX += child->GetOuterWidth();
        // "justify" spreads only the words of text, never on the last line.
        if (!lastLine && child->GetStyleValue(GRPSTYLEID::ANONYMOUS_TEXT) != 0.0f) cursorX += static_cast<float>(gap);
      }
      Place(child, x, y, z);
    }
    first = line.last + 1;
  }
  // cursorX is the end of the last line. The lines end at cursorY; GrowHeight
  // keeps the bottom padding below them and compares with the box itself,
  // whose margins are outside it.
  if (!HasStyle(GRPSTYLEID::HEIGHT) && GrowHeight(cursorY)) dirty |= GRPWIDGETDIRTY::LAYOUT;
  const float right = cursorX - GetPadding(RIGHT);
  if (right > GetOuterWidth() && !HasStyle(GRPSTYLEID::WIDTH) && GrowWidth(right)) dirty |= GRPWIDGETDIRTY::LAYOUT;
  return true;
}
