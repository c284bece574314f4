// The array align tool: advances by size, advance width, fixed step; the
// margin, spacing and offset flags; the final alignment (axis 0 only); the
// directions of the three axes; and the wrapped row.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "GRPARRAYALIGNTOOL.h"
#include "GRPELEMENT.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"

namespace {

// An object whose elements each have a node of their own and a box whose
// layout values the test sets.
class ArrayAlign : public ::testing::Test {
 protected:
  GRPBB& Add() {
    GRPELEMENT* element = new GRPELEMENT();
    object.AddElement(element);
    return element->GetBoundingBox();
  }
  // Elements of the given advance widths (kerning 0).
  void AddAdvances(std::initializer_list<float> advances) {
    for (float advance : advances) Add().advancewidth = advance;
  }
  GRPVECTOR& At(uint32_t i) { return object.GetElements().FastGet(i)->GetNode()->GetPosition(); }
  std::vector<float> Xs() {
    std::vector<float> xs;
    for (uint32_t i = 0; i < object.GetElements().GetSize(); i++) xs.push_back(At(i).x);
    return xs;
  }

  GRPOBJECT object;
  GRPARRAYALIGNTOOL tool;
};

TEST_F(ArrayAlign, StartsWithEverySettingZero) {
  EXPECT_EQ(tool.flags, 0);
  EXPECT_EQ(tool.axis, 0);
  EXPECT_EQ(tool.finalAlignment, 0);
  EXPECT_FLOAT_EQ(tool.startOffset.x + tool.endOffset.y + tool.spacing.z + tool.fixedStep.x, 0.0f);
  tool.Align(&object);  // no elements: nothing to do, nothing to crash on
  tool.Align(nullptr);
}

TEST_F(ArrayAlign, AdvanceWidthWithEachFinalAlignment) {
  struct Case {
    int32_t alignment;
    std::vector<float> xs;
  };
  const Case cases[] = {{1, {0, 10, 30}}, {0, {0, 10, 30}}, {8, {-60, -50, -30}}, {64, {-30, -20, 0}}};
  AddAdvances({10, 20, 30});
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  for (const Case& c : cases) {
    tool.finalAlignment = c.alignment;
    tool.Align(&object);
    EXPECT_EQ(Xs(), c.xs) << "alignment " << c.alignment;
  }
}

TEST_F(ArrayAlign, KerningJoinsTheAdvance) {
  Add().advancewidth = 10;
  object.GetElements().FastGet(0)->GetBoundingBox().kerning = -2;
  Add().advancewidth = 5;
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{0, 8}));
}

TEST_F(ArrayAlign, AdvanceWidthOnAxisOneStillMovesXAndAlignsNothing) {
  AddAdvances({10, 20, 30});
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.axis = 1;
  tool.finalAlignment = 8;
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{0, 10, 30}));
  for (uint32_t i = 0; i < 3; i++) EXPECT_FLOAT_EQ(At(i).y, 0.0f);
}

TEST_F(ArrayAlign, SizesAlongEachAxis) {
  // Axis 1 moves down by each height; axis 2 grows in z by each depth; an
  // unknown axis moves nothing.
  for (float size : {2.0f, 3.0f, 4.0f}) {
    GRPBB& box = Add();
    box.width = size * 10;
    box.height = size;
    box.depth = size * 100;
  }
  tool.axis = 1;
  tool.Align(&object);
  EXPECT_FLOAT_EQ(At(0).y, 0.0f);
  EXPECT_FLOAT_EQ(At(1).y, -2.0f);
  EXPECT_FLOAT_EQ(At(2).y, -5.0f);
  tool.axis = 2;
  tool.Align(&object);
  EXPECT_FLOAT_EQ(At(1).z, 200.0f);
  EXPECT_FLOAT_EQ(At(2).z, 500.0f);
  EXPECT_FLOAT_EQ(At(2).y, 0.0f);
  tool.axis = 0;
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{0, 20, 50}));
  tool.axis = 5;
  tool.flags = GRPARRAYALIGNTOOL::MARGINS | GRPARRAYALIGNTOOL::SPACING | GRPARRAYALIGNTOOL::CENTER;
  tool.spacing = GRPPOINT(1, 1, 1);
  tool.Align(&object);
  for (uint32_t i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(At(i).x, 0.0f);
    EXPECT_FLOAT_EQ(At(i).y, 0.0f);
    EXPECT_FLOAT_EQ(At(i).z, 0.0f);
  }
}

TEST_F(ArrayAlign, MarginsSkipTheFirstElementsMarginBefore) {
  for (int i = 0; i < 3; i++) {
    GRPBB& box = Add();
    box.width = 10;
    box.marginbeforex = 1;
    box.marginafterx = 2;
  }
  tool.flags = GRPARRAYALIGNTOOL::MARGINS;
  tool.Align(&object);
  // 0; then 10 + 2 after + 1 before = 13; then 13 + 13 = 26.
  EXPECT_EQ(Xs(), (std::vector<float>{0, 13, 26}));
}

TEST_F(ArrayAlign, OffsetsSpacingAndFixedStep) {
  AddAdvances({10, 20});
  tool.flags = GRPARRAYALIGNTOOL::STARTOFFSET | GRPARRAYALIGNTOOL::ENDOFFSET | GRPARRAYALIGNTOOL::SPACING |
               GRPARRAYALIGNTOOL::FIXEDSTEP | GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.startOffset = GRPPOINT(5, 7, 9);
  tool.endOffset = GRPPOINT(100, 0, 0);
  tool.spacing = GRPPOINT(1, 0, 0);
  tool.fixedStep = GRPPOINT(4, 0, 0);  // wins over the advance width
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{5, 10}));
  EXPECT_FLOAT_EQ(At(1).y, 7.0f);
  EXPECT_FLOAT_EQ(At(1).z, 9.0f);
  // Running x after both: 5 + 2 × (1 + 4) = 15, then the end offset: 115.
  tool.finalAlignment = 8;
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{-110, -105}));
}

TEST_F(ArrayAlign, CentringOnEachAxis) {
  for (int i = 0; i < 2; i++) {
    GRPBB& box = Add();
    box.advancewidth = 10;
    box.height = 4;
    box.depth = 6;
  }
  tool.flags = GRPARRAYALIGNTOOL::CENTER | GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.Align(&object);
  EXPECT_EQ(Xs(), (std::vector<float>{5, 15}));
  // Along y and z both halves go one way and the advance takes them back:
  // every element lands at the same place.
  tool.flags = GRPARRAYALIGNTOOL::CENTER;
  tool.axis = 1;
  tool.Align(&object);
  EXPECT_FLOAT_EQ(At(0).y, 2.0f);
  EXPECT_FLOAT_EQ(At(1).y, 2.0f);
  tool.axis = 2;
  tool.Align(&object);
  EXPECT_FLOAT_EQ(At(0).z, -3.0f);
  EXPECT_FLOAT_EQ(At(1).z, -3.0f);
}

TEST_F(ArrayAlign, WrappedRowBreaksAfterTheElementThatPassesTheWidth) {
  for (float lineHeight : {1.0f, 2.0f, 7.0f, 3.0f}) {
    GRPBB& box = Add();
    box.advancewidth = 10;
    box.lineheight = lineHeight;
  }
  GRPBB area;
  area.width = 25;
  tool.flags = GRPARRAYALIGNTOOL::STARTOFFSET;  // not read by the wrapped layout
  tool.startOffset = GRPPOINT(50, 50, 50);
  tool.AlignWrapped(&object, &area);
  const float expected[4][2] = {{0, 0}, {10, 0}, {20, 0}, {0, 7}};
  for (uint32_t i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(At(i).x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(At(i).y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(At(i).z, 0.0f) << i;
  }
}

TEST_F(ArrayAlign, WrappedWithoutBoxIsAlign) {
  AddAdvances({10, 20, 30});
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.finalAlignment = 64;
  tool.AlignWrapped(&object, nullptr);
  EXPECT_EQ(Xs(), (std::vector<float>{-30, -20, 0}));
}

}  // namespace
