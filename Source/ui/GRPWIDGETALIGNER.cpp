// The aligners, their choice by display, anonymous holders, and the two
// ways a widget grows when its content needs more room.
#include "GRPWIDGETALIGNER.h"

#include <algorithm>

#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "WIDGETBOX.h"
#include "WIDGETNUMBERS.h"

using WIDGETNUMBERS::Cut;

// ================================================================ aligners

GRPWIDGETALIGNER* GRPWIDGETALIGNER::SharedBlock() {
  static GRPWIDGETALIGNBLOCK shared;
  return &shared;
}

GRPWIDGETALIGNER* GRPWIDGETALIGNER::SharedInline() {
  static GRPWIDGETALIGNINLINE shared;
  return &shared;
}

GRPWIDGETALIGNER* GRPWIDGETALIGNER::SharedTable() {
  static GRPWIDGETALIGNTABLE shared;
  return &shared;
}

GRPWIDGETALIGNER* GRPWIDGETALIGNER::SharedTableRow() {
  static GRPWIDGETALIGNTABLEROW shared;
  return &shared;
}

bool GRPWIDGETALIGNER::IsShared(const GRPWIDGETALIGNER* aligner) {
  return aligner == SharedBlock() || aligner == SharedInline() || aligner == SharedTable() ||
         aligner == SharedTableRow();
}

bool GRPWIDGETALIGNBLOCK::Align(GRPWIDGET* widget) { return widget && widget->AlignBlock(); }

bool GRPWIDGETALIGNINLINE::Align(GRPWIDGET* widget) { return widget && widget->AlignInline(); }

bool GRPWIDGETALIGNTABLE::Align(GRPWIDGET* widget) { return widget && widget->AlignTable(); }

// A row is placed, and its cells sized, by its table.
bool GRPWIDGETALIGNTABLEROW::Align(GRPWIDGET* widget) {
  if (widget) widget->ClearDirty(GRPWIDGETDIRTY::LAYOUT);
  return true;
}

// ================================================================ choice by display

GRPWIDGETALIGNER* GRPWIDGET::GetAlignerForDisplay(int display) {
  switch (display) {
    case GRPWIDGETDISPLAY::BLOCK: return GRPWIDGETALIGNER::SharedBlock();
    case GRPWIDGETDISPLAY::INLINE: return GRPWIDGETALIGNER::SharedInline();
    case GRPWIDGETDISPLAY::TABLE: return GRPWIDGETALIGNER::SharedTable();
    case GRPWIDGETDISPLAY::TABLE_ROW: return GRPWIDGETALIGNER::SharedTableRow();
    default: return nullptr;
  }
}

void GRPWIDGET::SetAligner(GRPWIDGETALIGNER* value) {
  if (aligner == value) return;
  if (!GRPWIDGETALIGNER::IsShared(aligner)) delete aligner;
  aligner = value;
}

bool GRPWIDGET::Align() {
  if (!aligner) AssignAligners();
  if (!aligner) {
    dirty &= ~GRPWIDGETDIRTY::LAYOUT;
    return true;
  }
  return aligner->Align(this);
}

namespace {

bool IsInlineDisplay(int display) {
  return display == 2 || display == GRPWIDGETDISPLAY::INLINE || display == GRPWIDGETDISPLAY::INITIAL ||
         display == GRPWIDGETDISPLAY::INLINE_BLOCK;
}

// A table stands on lines of its own, as a block does.
bool IsBlockDisplay(int display) {
  return display == GRPWIDGETDISPLAY::BLOCK || display == GRPWIDGETDISPLAY::LIST_ITEM ||
         display == GRPWIDGETDISPLAY::TABLE;
}

// What ends a run of inline children that goes into an anonymous holder.
bool EndsInlineRun(int display) { return display == GRPWIDGETDISPLAY::BLOCK || display == GRPWIDGETDISPLAY::TABLE; }

int DisplayOf(GRPWIDGET* widget) { return Cut(widget->GetStyleValue(GRPSTYLEID::DISPLAY)); }

}  // namespace

bool GRPWIDGET::AssignAligners() {
  dirty &= ~GRPWIDGETDIRTY::ALIGNERS;
  int display = DisplayOf(this);
  if (display == GRPWIDGETDISPLAY::TABLE) {
    SetAligner(GRPWIDGETALIGNER::SharedTable());
  } else if (display == GRPWIDGETDISPLAY::TABLE_ROW) {
    if (!aligner || GRPWIDGETALIGNER::IsShared(aligner)) SetAligner(new GRPWIDGETALIGNTABLEROW());
  } else if (display == GRPWIDGETDISPLAY::TABLE_CELL) {
    SetAligner(GRPWIDGETALIGNER::SharedInline());
  } else {
    bool anyInline = false;
    bool anyBlock = false;
    for (GRPWIDGET* child : children) {
      int childDisplay = DisplayOf(child);
      anyInline = anyInline || IsInlineDisplay(childDisplay);
      anyBlock = anyBlock || IsBlockDisplay(childDisplay);
    }
    if (!anyBlock) {
      SetAligner(GRPWIDGETALIGNER::SharedInline());
    } else {
      SetAligner(GRPWIDGETALIGNER::SharedBlock());
      if (anyInline) WrapInlineRuns();
    }
  }
  // By index: a child's own wrapping changes only its own children.
  for (size_t i = 0; i < children.size(); i++) children[i]->AssignAligners();
  return true;
}

bool GRPWIDGET::WrapInlineRuns() {
  // Runs are found first and wrapped afterwards, so none is missed while
  // the children vector changes.
  std::vector<std::vector<GRPWIDGET*>> runs;
  for (size_t i = 0; i < children.size(); i++) {
    if (EndsInlineRun(DisplayOf(children[i]))) continue;
    if (i == 0 || EndsInlineRun(DisplayOf(children[i - 1]))) runs.emplace_back();
    runs.back().push_back(children[i]);
  }
  for (const std::vector<GRPWIDGET*>& run : runs) {
    auto* holder = new GRPWIDGET();
    holder->SetPage(page);
    holder->SetName("anonymousholder");
    holder->SetStyleValue(GRPSTYLEID::DISPLAY, static_cast<float>(GRPWIDGETDISPLAY::BLOCK), GRPSTYLEUNIT::KEYWORD);
    holder->SetStyleValue(GRPSTYLEID::TEXT_DECORATION, 0.0f, GRPSTYLEUNIT::KEYWORD);
    holder->parent = this;
    holder->root = root;
    holder->node = holder->CreateNode();
    if (holder->node && node) holder->node->LinkTo(node);
    children.insert(std::find(children.begin(), children.end(), run.front()), holder);
    for (GRPWIDGET* member : run) holder->AddChild(member, nullptr);
  }
  return !runs.empty();
}

// ================================================================ growing

bool GRPWIDGET::GrowWidth(float x) {
  if (!std::isfinite(x)) return false;
  x = std::min(x, GetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH));
  if (!(x > width) || WIDGETBOX::WidthSetByContainer(this)) return false;
  width = x;
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE | GRPWIDGETDIRTY::BORDER_CREATE |
           GRPWIDGETDIRTY::SHADOW_CREATE;
  if (parent) {
    parent->GrowWidth(x);
    parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  }
  return true;
}

bool GRPWIDGET::GrowHeight(float y) {
  int bottom = WIDGETNUMBERS::Size(y);
  bottom = std::min(bottom, WIDGETNUMBERS::Size(GetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT)));
  float paddingBottom = GetPadding(BOTTOM);
  if (!(static_cast<float>(bottom) > height - paddingBottom)) return false;
  // A height cut to whole pixels below a fractional padding would ask for
  // the same growth again every round.
  const float grown = static_cast<float>(bottom) + paddingBottom;
  if (styleValues.Find(GRPSTYLEID::HEIGHT) >= 0 && GetOwnStyleValue(GRPSTYLEID::HEIGHT) >= grown) return false;
  // The content ends at `bottom`; the box keeps its bottom padding below
  // it, so the next layout finds the content inside and stops growing.
  SetStyleValue(GRPSTYLEID::HEIGHT, grown, GRPSTYLEUNIT::KEYWORD);
  UpdateHeight();
  dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE | GRPWIDGETDIRTY::BORDER_CREATE |
           GRPWIDGETDIRTY::SHADOW_CREATE;
  // The parent places its children again below a taller one, whether or
  // not it grows itself.
  if (parent) {
    parent->GrowHeight(static_cast<float>(bottom));
    parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
  }
  return true;
}
