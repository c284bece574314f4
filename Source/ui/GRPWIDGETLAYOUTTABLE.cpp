// GRPWIDGET: the table layout. The table's children are its rows, the rows'
// children its cells. Column widths and row heights are fixed by cells and
// rows with their own "width" and "height"; the rest share what is left.
// A "colspan" (or "rowspan") value n spans n + 1 columns (rows).
//
// A table without a width of its own is as wide as its columns, each as wide
// as its widest cell's content on one line; a table with one hands what its
// fixed columns leave to the others in proportion to their content. A table
// without a height of its own makes each row as tall as its tallest cell;
// one with a height shares what its fixed rows leave among the others.
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "GRPWIDGET.h"
#include "WIDGETNUMBERS.h"

using WIDGETNUMBERS::Cut;
using WIDGETNUMBERS::Size;

namespace {

// Spans past this many cells are taken as this many: a table of that size
// is already far beyond any screen.
constexpr int MAX_SPAN = 1000;

int Span(GRPWIDGET* cell, int styleId) { return std::min(Size(cell->GetStyleValue(styleId)), MAX_SPAN); }

float SpacingX(GRPWIDGET* widget) { return widget->GetStyleValue(GRPSTYLEID::SPACING_X); }
float SpacingY(GRPWIDGET* widget) { return widget->GetStyleValue(GRPSTYLEID::SPACING_Y); }

constexpr int ABSOLUTE = 2;

// A width or height the page gave, not one the layout grew it to (growing
// writes the keyword unit) nor "auto".
bool HasOwnSize(GRPWIDGET* widget, int styleId) {
  if (!widget->HasStyle(styleId)) return false;
  const int unit = widget->GetStyleUnit(styleId);
  return unit != GRPSTYLEUNIT::KEYWORD && unit != GRPSTYLEUNIT::AUTO;
}

// The cell's outer width with its content on one line: the children side by
// side, without the space after the last word.
int NaturalWidth(GRPWIDGET* cell) {
  float content = 0.0f;
  float trailingSpace = 0.0f;
  for (GRPWIDGET* child : cell->GetChildren()) {
    if (!child->IsDisplayed() || Cut(child->GetStyleValue(GRPSTYLEID::POSITION)) == ABSOLUTE) continue;
    content += child->GetOuterWidth();
    trailingSpace = child->GetOwnStyleValue(GRPSTYLEID::WORD_SPACE);
  }
  return Size(cell->GetOuterWidth() - cell->GetWidth() + cell->GetPadding(GRPWIDGET::LEFT) +
              cell->GetPadding(GRPWIDGET::RIGHT) + std::max(0.0f, content - trailingSpace));
}

// Columns still -1 get their content width and, in proportion to it, what
// the fixed ones leave of `room`; equal shares when none has content. True
// when the fixed ones (and the spacing) do not fit into `room`.
bool ShareByContent(std::vector<int>& widths, const std::vector<int>& natural, float spacing, float room,
                    int& total) {
  total = Cut(spacing);
  int open = 0;
  int64_t content = 0;
  for (size_t j = 0; j < widths.size(); j++) {
    if (widths[j] != -1) {
      total = Cut(static_cast<double>(total) + widths[j]);
    } else {
      open++;
      content += natural[j];
    }
    total = Cut(total + spacing);
  }
  if (total > room) return true;
  const int64_t extra = std::max<int64_t>(0, static_cast<int64_t>(Cut(room)) - total - content);
  for (size_t j = 0; j < widths.size(); j++) {
    if (widths[j] != -1) continue;
    widths[j] = static_cast<int>(content > 0 ? natural[j] + extra * natural[j] / content : extra / open);
  }
  return false;
}

// Every entry still -1 gets an equal share of what the fixed ones leave;
// true when the fixed ones (and the spacing) do not fit into `room`.
bool Share(std::vector<int>& sizes, float spacing, float room, int& total) {
  total = Cut(spacing);
  int open = static_cast<int>(sizes.size());
  for (int size : sizes) {
    if (size != -1) {
      total = Cut(static_cast<double>(total) + size);
      open--;
    }
    total = Cut(total + spacing);
  }
  if (total > room) return true;
  if (open > 0) {
    int share = (Cut(room) - total) / open;
    for (int& size : sizes) {
      if (size == -1) size = share;
    }
  }
  return false;
}

}  // namespace

bool GRPWIDGET::AlignTable() {
  dirty &= ~GRPWIDGETDIRTY::LAYOUT;
  const int availableHeight = Size(GetContentHeight());
  columnWidths.clear();
  rowHeights.clear();
  std::vector<GRPWIDGET*>& rows = children;
  const int rowCount = static_cast<int>(rows.size());

  // 1. Fixed sizes: rows with their own height, cells with their own width;
  // and what each column's content needs on one line.
  std::vector<int> natural;
  for (int i = 0; i < rowCount; i++) {
    GRPWIDGET* row = rows[i];
    rowHeights.push_back(-1);
    if (row->HasStyle(GRPSTYLEID::HEIGHT)) rowHeights[i] = std::max(rowHeights[i], Size(row->GetOuterHeight()));
    size_t columns = 0;
    for (size_t j = 0; j < row->children.size(); j++) {
      GRPWIDGET* cell = row->children[j];
      columns += static_cast<size_t>(Span(cell, GRPSTYLEID::COLSPAN)) + 1;
      if (columnWidths.size() < columns) columnWidths.resize(columns, -1);
      if (natural.size() < columns) natural.resize(columns, 0);
      if (cell->HasStyle(GRPSTYLEID::WIDTH)) {
        columnWidths[j] = std::max(columnWidths[j], Size(cell->GetOuterWidth()));
      }
      if (Span(cell, GRPSTYLEID::COLSPAN) == 0) natural[j] = std::max(natural[j], NaturalWidth(cell));
    }
  }
  const int columnCount = static_cast<int>(columnWidths.size());
  // A fixed column still holds its content.
  for (int j = 0; j < columnCount; j++) {
    if (columnWidths[j] != -1) columnWidths[j] = std::max(columnWidths[j], natural[j]);
  }

  // 2. Columns. A table with its own width that its fixed columns do not
  // fit grows and waits; one without is as wide as its columns.
  int total = 0;
  if (HasOwnSize(this, GRPSTYLEID::WIDTH)) {
    if (ShareByContent(columnWidths, natural, SpacingX(this), GetContentWidth(), total)) {
      GrowWidth(static_cast<float>(total));
      return true;
    }
  } else {
    for (int j = 0; j < columnCount; j++) {
      if (columnWidths[j] == -1) columnWidths[j] = natural[j];
    }
  }
  int columnsWidth = Cut(SpacingX(this));
  for (int size : columnWidths) columnsWidth = Cut(static_cast<double>(columnsWidth) + size + SpacingX(this));
  if (!HasOwnSize(this, GRPSTYLEID::WIDTH)) {
    const float shrunk = static_cast<float>(columnsWidth) + GetPadding(LEFT) + GetPadding(RIGHT);
    if (shrunk != width) {
      width = shrunk;
      dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE | GRPWIDGETDIRTY::BORDER_CREATE |
               GRPWIDGETDIRTY::SHADOW_CREATE;
      if (parent) parent->dirty |= GRPWIDGETDIRTY::LAYOUT;
    }
  }
  // Rows span the columns, inside the spacing on either side.
  const float rowWidth = static_cast<float>(std::max(0, columnsWidth - 2 * Cut(SpacingX(this))));
  for (GRPWIDGET* row : rows) {
    if (row->width == rowWidth) continue;
    row->width = rowWidth;
    row->dirty |= GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::CONTENT_CREATE |
                  GRPWIDGETDIRTY::BORDER_CREATE | GRPWIDGETDIRTY::SHADOW_CREATE;
  }

  if (HasOwnSize(this, GRPSTYLEID::HEIGHT)) {
    // 3. Rows without a height of their own share the height left over.
    int rest = Cut(SpacingY(this));
    int flexible = rowCount;
    for (GRPWIDGET* row : rows) {
      if (row->HasStyle(GRPSTYLEID::HEIGHT)) {
        rest = Cut(static_cast<double>(rest) + row->GetHeight());
        flexible--;
      }
      rest = Cut(rest + SpacingY(row));
    }
    if (flexible > 0) {
      const int share = std::max(0, availableHeight - rest) / flexible;
      for (GRPWIDGET* row : rows) {
        if (!row->HasStyle(GRPSTYLEID::HEIGHT)) row->GrowHeight(static_cast<float>(share));
      }
    }

    // 4. Row heights.
    if (Share(rowHeights, SpacingY(this), GetContentHeight(), total)) {
      GrowHeight(static_cast<float>(total));
      return true;
    }
  } else {
    // 3-4. A row is as tall as its own height or its tallest cell that
    // spans no other row; the table grows to the rows below.
    for (int i = 0; i < rowCount; i++) {
      GRPWIDGET* row = rows[i];
      int tallest = HasOwnSize(row, GRPSTYLEID::HEIGHT) ? Size(row->GetOuterHeight()) : 0;
      for (GRPWIDGET* cell : row->children) {
        if (Span(cell, GRPSTYLEID::ROWSPAN) == 0) tallest = std::max(tallest, Size(cell->GetOuterHeight()));
      }
      rowHeights[i] = tallest;
    }
  }

  // 5. Which slots a cell from a row above covers.
  std::map<std::pair<int, int>, bool> covered;  // (column, row)
  auto isCovered = [&](int column, int row) {
    auto found = covered.find({column, row});
    return found != covered.end() && found->second;
  };
  for (int r = 0; r < rowCount; r++) {
    std::vector<GRPWIDGET*>& cells = rows[r]->children;
    size_t next = 0;
    for (int c = 0; c < columnCount && next < cells.size(); c++) {
      GRPWIDGET* cell = cells[next++];
      int s = 0;
      while (isCovered(c + s, r)) s++;
      covered[{c + s, r}] = false;
      const int rowSpan = Span(cell, GRPSTYLEID::ROWSPAN);
      for (int k = 1; k <= rowSpan && r + k < rowCount; k++) covered[{c + s, r + k}] = true;
      c += Span(cell, GRPSTYLEID::COLSPAN);
    }
  }

  // 6. Placement: rows below each other, cells side by side, each cell
  // grown to the columns and rows it spans.
  float widest = 0.0f;
  int rowY = Cut(GetPadding(TOP));
  for (int i = 0; i < rowCount; i++) {
    GRPWIDGET* row = rows[i];
    widest = std::max(widest, row->GetOuterWidth());
    const int x = Cut(Cut(GetPadding(LEFT)) + SpacingX(row));
    rowY = Cut(rowY + SpacingY(row));
    if (GRPNODE* node = row->GetNode()) {
      node->SetPosition(static_cast<float>(x), static_cast<float>(rowY), 0.0f);
      node->Update();
    }
    float cellX = 0.0f;
    for (int j = 0; j < static_cast<int>(row->children.size()); j++) {
      GRPWIDGET* cell = row->children[j];
      const float spacingX = SpacingX(cell);
      int s = 0;
      while (j + s < columnCount && isCovered(j + s, i)) {
        cellX += static_cast<float>(columnWidths[j + s]) + spacingX;
        s++;
      }
      if (j + s >= columnCount) break;
      float cellWidth = static_cast<float>(columnWidths[j + s]);
      const int colSpan = Span(cell, GRPSTYLEID::COLSPAN);
      for (int k = 1; j + k + s < columnCount && k < colSpan + 1; k++) {
        cellWidth += static_cast<float>(columnWidths[j + k + s]) + spacingX;
      }
      float cellHeight = static_cast<float>(rowHeights[i]);
      const int rowSpan = Span(cell, GRPSTYLEID::ROWSPAN);
      for (int k = 1; i + k < rowCount && k < rowSpan + 1; k++) {
        cellHeight += static_cast<float>(rowHeights[i + k]) + SpacingY(cell);
      }
      cell->GrowWidth(cellWidth);
      cell->GrowHeight(cellHeight);
      if (GRPNODE* node = cell->GetNode()) {
        node->SetPosition(cellX, 0.0f, 0.0f);
        node->Update();
      }
      cell->ClearDirty(GRPWIDGETDIRTY::LAYOUT);
      cellX += static_cast<float>(Cut(cellWidth)) + spacingX;
    }
    rowY = Cut(static_cast<double>(rowY) + rowHeights[i]);
  }
  if (static_cast<float>(rowY) > GetOuterHeight() && GrowHeight(static_cast<float>(rowY))) {
    dirty |= GRPWIDGETDIRTY::LAYOUT;
  }
  if (widest > GetOuterWidth() && GrowWidth(widest)) dirty |= GRPWIDGETDIRTY::LAYOUT;
  return true;
}
