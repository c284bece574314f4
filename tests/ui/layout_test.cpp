// Block, inline and table layout on real widget trees: where the children's
// nodes end up, anonymous holders, spans, and how widgets grow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GRPWIDGETALIGNER.h"
#include "StyledPageFixture.h"

namespace {

using Layout = StyledPageFixture;
namespace DIRTY = GRPWIDGETDIRTY;

float X(GRPWIDGET* widget) { return widget->GetNode()->GetPosition().x; }
float Y(GRPWIDGET* widget) { return widget->GetNode()->GetPosition().y; }

std::vector<float> Xs(const std::vector<GRPWIDGET*>& widgets) {
  std::vector<float> xs;
  for (GRPWIDGET* widget : widgets) xs.push_back(X(widget));
  return xs;
}

TEST_F(Layout, BlockStacksChildrenAndGrows) {
  GRPWIDGET* box = Box("div", "width: 200px; height: 10px; padding-top: 5px");
  GRPWIDGET* a = Box("div", "width: 50px; height: 20px", box);
  GRPWIDGET* b = Box("div", "width: 50px; height: 30px; margin-top: 3px", box);
  GRPWIDGET* c = Box("div", "width: 250px; height: 40px", box);
  root->Update();
  EXPECT_EQ(box->GetAligner(), GRPWIDGETALIGNER::SharedBlock());
  EXPECT_EQ(Y(a), 5.0f);
  EXPECT_EQ(Y(b), 28.0f) << "25 and its top margin";
  EXPECT_EQ(Y(c), 58.0f) << "the margin is part of b's outer height";
  EXPECT_EQ(X(a), 0.0f);
  // 5 + 20 + 33 + 40: the height style grows and stays; the widest child
  // widens the box (its width field only).
  EXPECT_EQ(box->GetOwnStyleValue(GRPSTYLEID::HEIGHT), 98.0f);
  EXPECT_EQ(box->GetHeight(), 98.0f);
  EXPECT_EQ(box->GetWidth(), 250.0f);
  EXPECT_EQ(box->GetOwnStyleValue(GRPSTYLEID::WIDTH), 200.0f);
  EXPECT_EQ(box->GetDirty(), 0u);
}

TEST_F(Layout, PaddingShorthandMovesTheChildren) {
  GRPWIDGET* box = Box("div", "width: 200px; height: 100px; padding: 6px");
  GRPWIDGET* a = Box("div", "width: 50px; height: 20px", box);
  root->Update();
  EXPECT_EQ(X(a), 6.0f);
  EXPECT_EQ(Y(a), 6.0f);
  EXPECT_EQ(box->GetContentWidth(), 188.0f);
}

TEST_F(Layout, AbsoluteChildrenFloatsAndZ) {
  GRPWIDGET* box = Box("div", "width: 200px; height: 300px; z-index: 2; padding-left: 4px");
  GRPWIDGET* a = Box("div", "width: 50px; height: 20px", box);
  GRPWIDGET* lifted = Box("div", "position: absolute; top: 7px; left: 9px; width: 10px; height: 10px", box);
  GRPWIDGET* c = Box("div", "width: 50px; height: 30px; border-width: 2", box);
  GRPWIDGET* right = Box("div", "width: 50px; height: 10px; float: right", box);
  GRPWIDGET* hidden = Box("div", "width: 50px; height: 10px; visibility: hidden", box);
  root->Update();
  EXPECT_EQ(Y(a), 0.0f);
  EXPECT_EQ(Y(lifted), 7.0f) << "at its top";
  EXPECT_EQ(X(lifted), 13.0f) << "padding and its left";
  EXPECT_EQ(Y(c), 22.0f) << "the absolute child did not move the cursor; the node sits inside the border";
  EXPECT_EQ(X(c), 6.0f) << "the right border width is added";
  EXPECT_EQ(Y(right), 54.0f);
  // The content width reads the padding styles; "padding-left" sets only
  // the field the cursor starts from.
  EXPECT_EQ(X(right), 200.0f - 50.0f) << "content width minus its outer width";
  EXPECT_EQ(X(a), 4.0f);
  for (GRPWIDGET* child : {a, lifted, c, right}) {
    EXPECT_EQ(child->GetNode()->GetPosition().z, -2.0f);
    EXPECT_TRUE(child->GetNode()->IsVisible());
  }
  EXPECT_FALSE(hidden->GetNode()->IsVisible());

  // Scrolled down, the first children sit above the top (never at a
  // wrapped four-billion-pixel offset); the absolute one stays at its top.
  box->GetScrollPosition().y = -15.0f;
  box->SetDirty(DIRTY::LAYOUT);
  root->Update();
  EXPECT_EQ(Y(a), -15.0f);
  EXPECT_EQ(Y(c), 7.0f);
  EXPECT_EQ(Y(lifted), 7.0f);
}

TEST_F(Layout, InlineLinesWrapAndAlign) {
  struct CASE {
    const char* align;
    std::vector<int> widths;
    std::vector<float> xs;
    std::vector<float> ys;
  };
  const CASE cases[] = {
      // The first child of a line stays on it even when it alone is wider.
      {"left", {150, 40, 40}, {0, 0, 40}, {0, 10, 10}},
      {"center", {30, 30}, {20, 50}, {0, 0}},
      {"right", {30, 30}, {40, 70}, {0, 0}},
      {"right", {60, 60}, {40, 40}, {0, 10}},
      // An over-wide line has no free space to share: it starts at the left.
      {"center", {150}, {0}, {0}},
      {"right", {150, 30}, {0, 70}, {0, 10}},
  };
  for (const CASE& c : cases) {
    GRPWIDGET* line = Box("div", std::string("width: 100px; height: 50px; text-align: ") + c.align);
    std::vector<GRPWIDGET*> children;
    for (int width : c.widths) {
      children.push_back(Box("span", "display: inline; height: 10px; width: " + std::to_string(width) + "px", line));
    }
    root->Update();
    EXPECT_EQ(line->GetAligner(), GRPWIDGETALIGNER::SharedInline()) << c.align;
    EXPECT_EQ(Xs(children), c.xs) << c.align << " " << c.widths.size();
    for (size_t i = 0; i < children.size(); i++) EXPECT_EQ(Y(children[i]), c.ys[i]) << c.align << " " << i;
  }
}

TEST_F(Layout, InlineVerticalAlignAndLineHeight) {
  GRPWIDGET* line = Box("div", "width: 300px; height: 50px");
  GRPWIDGET* tall = Box("span", "display: inline; width: 10px; height: 30px", line);
  GRPWIDGET* top = Box("span", "display: inline; width: 10px; height: 10px; vertical-align: top", line);
  GRPWIDGET* bottom = Box("span", "display: inline; width: 10px; height: 10px; vertical-align: bottom", line);
  GRPWIDGET* sub = Box("span", "display: inline; width: 10px; height: 10px; vertical-align: sub", line);
  root->Update();
  EXPECT_EQ(Y(tall), 0.0f);
  EXPECT_EQ(Y(top), 20.0f) << "line bottom minus the last child's height";
  EXPECT_EQ(Y(bottom), 20.0f);
  EXPECT_EQ(Y(sub), 0.0f);

  // A line height above a child's height leads it by half the difference.
  GRPWIDGET* spaced = Box("div", "width: 300px; height: 50px; line-height: 20");
  GRPWIDGET* word = Box("span", "display: inline; width: 10px; height: 10px", spaced);
  root->Update();
  EXPECT_EQ(Y(word), 20.0f - 10.0f - 5.0f);
}

// "justify" widens the gaps after anonymous text words only, never on the
// last line, and only on lines of more than three children.
TEST_F(Layout, JustifySpreadsWordsOfText) {
  struct CASE {
    int width;
    int words;
    bool text;
    std::vector<float> xs;
  };
  const CASE cases[] = {
      {200, 8, true, {0, 51, 102, 153, 0, 45, 90, 135}},
      {200, 8, false, {0, 45, 90, 135, 0, 45, 90, 135}},
      {140, 6, true, {0, 45, 90, 0, 45, 90}},
  };
  for (const CASE& c : cases) {
    GRPWIDGET* line = Box("div", "height: 100px; text-align: justify; width: " + std::to_string(c.width) + "px");
    std::vector<GRPWIDGET*> words;
    for (int i = 0; i < c.words; i++) {
      words.push_back(Box("span", "display: inline; width: 45px; height: 10px", line));
      if (c.text) words.back()->SetStyleValue(GRPSTYLEID::ANONYMOUS_TEXT, 1, GRPSTYLEUNIT::KEYWORD);
    }
    root->Update();
    EXPECT_EQ(Xs(words), c.xs) << c.width << " " << c.text;
  }
}

TEST_F(Layout, InlineRunsBesideBlocksGetOneHolderEach) {
  GRPWIDGET* mixed = Box("div", "width: 300px; height: 100px");
  GRPWIDGET* first = Box("span", "display: inline; width: 20px; height: 10px", mixed);
  GRPWIDGET* second = Box("span", "display: inline; width: 20px; height: 10px", mixed);
  GRPWIDGET* block = Box("div", "width: 50px; height: 30px", mixed);
  GRPWIDGET* third = Box("span", "display: inline; width: 20px; height: 10px", mixed);
  root->Update();
  root->Update();  // the holders, given their width, lay their children out
  std::vector<GRPWIDGET*>& children = mixed->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[1], block);
  for (GRPWIDGET* holder : {children[0], children[2]}) {
    EXPECT_EQ(holder->GetName(), "anonymousholder");
    EXPECT_EQ(holder->GetStyleValue(GRPSTYLEID::DISPLAY), 3.0f);
    EXPECT_EQ(holder->GetParent(), mixed);
    EXPECT_EQ(holder->GetNode()->GetParent(), mixed->GetNode());
    EXPECT_EQ(holder->GetAligner(), GRPWIDGETALIGNER::SharedInline());
  }
  EXPECT_EQ(children[0]->GetChildren(), (std::vector<GRPWIDGET*>{first, second}));
  EXPECT_EQ(children[2]->GetChildren(), (std::vector<GRPWIDGET*>{third}));
  EXPECT_EQ(first->GetNode()->GetParent(), children[0]->GetNode());
  EXPECT_EQ(mixed->GetAligner(), GRPWIDGETALIGNER::SharedBlock());
  // Laid out as blocks: the holders stack with the block between them.
  EXPECT_EQ(Y(block), Y(children[0]) + children[0]->GetOuterHeight());
  EXPECT_EQ(X(second), 20.0f);
  // A second round finds nothing more to wrap.
  root->SetDirty(DIRTY::ALIGNERS);
  root->Update();
  EXPECT_EQ(mixed->GetChildren().size(), 3u);
  EXPECT_EQ(root->GetDirty(), 0u);
}

// A table among inline children stands on its own line, as a block does:
// the runs around it are wrapped, it is not.
TEST_F(Layout, ATableBreaksInlineRuns) {
  GRPWIDGET* mixed = Box("div", "width: 300px; height: 100px");
  Box("span", "display: inline; width: 20px; height: 10px", mixed);
  GRPWIDGET* table = Box("table", "width: 100px; height: 30px", mixed);
  Box("td", "", Box("tr", "", table));
  Box("span", "display: inline; width: 20px; height: 10px", mixed);
  root->Update();
  root->Update();
  std::vector<GRPWIDGET*>& children = mixed->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(mixed->GetAligner(), GRPWIDGETALIGNER::SharedBlock());
  EXPECT_EQ(children[0]->GetName(), "anonymousholder");
  EXPECT_EQ(children[1], table);
  EXPECT_EQ(children[2]->GetName(), "anonymousholder");
  EXPECT_EQ(Y(table), Y(children[0]) + children[0]->GetOuterHeight());
}

TEST_F(Layout, TablesSpanColumnsAndRows) {
  GRPWIDGET* table = Box("table", "width: 300px; height: 100px");
  GRPWIDGET* row1 = Box("tr", "", table);
  GRPWIDGET* wide = Box("td", "colspan: 2", row1);
  GRPWIDGET* after = Box("td", "", row1);
  GRPWIDGET* row2 = Box("tr", "", table);
  GRPWIDGET* left = Box("td", "", row2);
  GRPWIDGET* right = Box("td", "", row2);
  root->Update();
  EXPECT_EQ(table->GetAligner(), GRPWIDGETALIGNER::SharedTable());
  ASSERT_NE(row1->GetAligner(), nullptr);
  EXPECT_FALSE(GRPWIDGETALIGNER::IsShared(row1->GetAligner())) << "each row owns its aligner";
  EXPECT_EQ(wide->GetAligner(), GRPWIDGETALIGNER::SharedInline());
  EXPECT_EQ(table->GetColumnWidths(), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(table->GetRowHeights(), (std::vector<int>{50, 50}));
  EXPECT_EQ(Y(row1), 0.0f);
  EXPECT_EQ(Y(row2), 50.0f);
  // Rows without a height of their own got their share as their height,
  // and keep it.
  EXPECT_EQ(row1->GetOwnStyleValue(GRPSTYLEID::HEIGHT), 50.0f);
  EXPECT_EQ(X(wide), 0.0f);
  EXPECT_EQ(X(after), 200.0f) << "colspan 2 covers two columns";
  EXPECT_EQ(Xs({left, right}), (std::vector<float>{0, 100}));

  // A rowspan reaching past the last row covers only the rows there are;
  // the next row's cell moves to the free column.
  GRPWIDGET* second = Box("table", "width: 300px; height: 100px");
  GRPWIDGET* top = Box("tr", "", second);
  GRPWIDGET* tall = Box("td", "rowspan: 3", top);
  Box("td", "", top);
  GRPWIDGET* bottom = Box("tr", "", second);
  GRPWIDGET* moved = Box("td", "", bottom);
  root->Update();
  EXPECT_EQ(X(tall), 0.0f);
  EXPECT_EQ(X(moved), 150.0f);
  EXPECT_EQ(Y(bottom), 50.0f);

  // Border spacing (styles 58 and 59, inherited by rows and cells) stands
  // before, between and after the columns and rows.
  GRPWIDGET* spaced = Box("table", "width: 300px; height: 100px");
  spaced->SetStyleValue(GRPSTYLEID::SPACING_X, 2, GRPSTYLEUNIT::NUMBER);
  spaced->SetStyleValue(GRPSTYLEID::SPACING_Y, 3, GRPSTYLEUNIT::NUMBER);
  row1 = Box("tr", "", spaced);
  Box("td", "colspan: 2", row1);
  after = Box("td", "", row1);
  row2 = Box("tr", "", spaced);
  left = Box("td", "", row2);
  right = Box("td", "", row2);
  root->Update();
  EXPECT_EQ(spaced->GetColumnWidths(), (std::vector<int>{97, 97, 97}));
  EXPECT_EQ(spaced->GetRowHeights(), (std::vector<int>{45, 45}));
  EXPECT_EQ(X(row1), 2.0f);
  EXPECT_EQ(Y(row1), 3.0f);
  EXPECT_EQ(Y(row2), 51.0f);
  EXPECT_EQ(X(after), 198.0f);
  EXPECT_EQ(Xs({left, right}), (std::vector<float>{0, 99}));
}

TEST_F(Layout, FixedColumnsAndRowsAndATableThatDoesNotFit) {
  GRPWIDGET* table = Box("table", "width: 300px; height: 100px");
  GRPWIDGET* row = Box("tr", "height: 30px", table);
  Box("td", "width: 120px", row);
  Box("td", "", row);
  Box("td", "", row);
  Box("tr", "", table);
  root->Update();
  EXPECT_EQ(table->GetColumnWidths(), (std::vector<int>{120, 90, 90}));
  EXPECT_EQ(table->GetRowHeights(), (std::vector<int>{30, 70}));

  // Fixed columns wider than the table: it grows its width and stops.
  GRPWIDGET* narrow = Box("table", "width: 100px; height: 100px");
  GRPWIDGET* only = Box("tr", "", narrow);
  Box("td", "width: 80px", only);
  Box("td", "width: 80px", only);
  root->Update();
  EXPECT_EQ(narrow->GetWidth(), 160.0f);
  EXPECT_EQ(narrow->GetColumnWidths(), (std::vector<int>{80, 80}));
  EXPECT_EQ(narrow->GetRowHeights(), (std::vector<int>{-1})) << "laid out no further";
}

TEST_F(Layout, GrowingWidthAndHeight) {
  GRPWIDGET* parent = Box("div", "width: 200px; height: 100px; padding-bottom: 5px");
  GRPWIDGET* widget = Box("div", "width: 50px; height: 20px", parent);
  parent->ClearDirty(~0u);
  widget->ClearDirty(~0u);
  const uint32_t rebuilt =
      DIRTY::BACKGROUND_CREATE | DIRTY::CONTENT_CREATE | DIRTY::BORDER_CREATE | DIRTY::SHADOW_CREATE;
  EXPECT_TRUE(widget->GrowWidth(80));
  EXPECT_EQ(widget->GetWidth(), 80.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(GRPSTYLEID::WIDTH), 50.0f) << "only the field grows";
  EXPECT_EQ(widget->GetDirty(), rebuilt);
  EXPECT_TRUE(parent->GetDirty() & DIRTY::LAYOUT);
  EXPECT_FALSE(widget->GrowWidth(60));
  EXPECT_TRUE(widget->GrowWidth(5000));
  EXPECT_EQ(widget->GetWidth(), 1000.0f) << "at most the available width";
  EXPECT_EQ(parent->GetWidth(), 1000.0f) << "the parent grows with it";

  widget->ClearDirty(~0u);
  EXPECT_TRUE(widget->GrowHeight(70));
  EXPECT_EQ(widget->GetOwnStyleValue(GRPSTYLEID::HEIGHT), 70.0f) << "the style grows, so it persists";
  EXPECT_EQ(widget->GetStyleUnit(GRPSTYLEID::HEIGHT), GRPSTYLEUNIT::KEYWORD);
  EXPECT_EQ(widget->GetHeight(), 70.0f);
  EXPECT_EQ(widget->GetDirty() & rebuilt, rebuilt);
  EXPECT_FALSE(widget->GrowHeight(-5));
  EXPECT_FALSE(widget->GrowHeight(70));
  // Below a bottom padding the box keeps it under the content, so growing
  // to the same content bottom again does nothing.
  EXPECT_TRUE(parent->GrowHeight(150));
  EXPECT_EQ(parent->GetHeight(), 155.0f);
  EXPECT_FALSE(parent->GrowHeight(150));
  EXPECT_TRUE(parent->GrowHeight(5000));
  EXPECT_EQ(parent->GetHeight(), 1005.0f);
}

}  // namespace
