// GRPWIDGET: the table layout. The table's children are its rows, the rows'
// children its cells. Column widths and row heights are fixed by cells and
// rows with their own "width" and "height"; the rest share what is left.
// A "colspan" (or "rowspan") value n spans n + 1 columns (rows).
#include <algorithm>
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

  // 1. Fixed sizes: rows with their own height, cells with their own width.
  for (int i = 0; i < rowCount; i++) {
    GRPWIDGET* row = rows[i];
    rowHeights.push_back(-1);
    if (row->HasStyle(GRPSTYLEID::HEIGHT)) rowHeights[i] = std::max(rowHeights[i], Size(row->GetOuterHeight()));
    size_t columns = 0;
    for (size_t j = 0; j < row->children.size(); j++) {
      GRPWIDGET* cell = row->children[j];
      columns += static_cast<size_t>(Span(cell, GRPSTYLEID::COLSPAN)) + 1;
      if (columnWidths.size() < columns) columnWidths.resize(columns, -1);
      if (cell->HasStyle(GRPSTYLEID::WIDTH)) {
        columnWidths[j] = std::max(columnWidths[j], Size(cell->GetOuterWidth()));
      }
    }
  }
  const int columnCount = static_cast<int>(columnWidths.size());

  // 2. Columns; a table whose fixed columns do not fit grows and waits.
  int total = 0;
  if (Share(columnWidths, SpacingX(this), GetContentWidth(), total)) {
    GrowWidth(static_cast<float>(total));
    return true;
  }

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
