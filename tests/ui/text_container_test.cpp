// Text containers and text elements: defaults, literal and formatted texts,
// the value mask (which must never read more than one double), animated
// values arriving through the node the element hangs on, and leaving that
// node's forward list when the element goes.
#include <gtest/gtest.h>

#include <string>

#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPTEXTCONTAINER.h"

namespace {

// Counts rebuilds.
class CountingText : public GRPTEXTELEMENT {
 public:
  bool UpdateContent(bool full) override {
    updates++;
    return GRPTEXTELEMENT::UpdateContent(full);
  }
  int updates = 0;
};

TEST(TextContainer, StartsReadyCentredWithTheDefaultMask) {
  GRPTEXTELEMENT text;
  EXPECT_TRUE(text.IsReady());
  EXPECT_EQ(text.GetAlign(), GRPTEXTCONTAINER::ALIGN_CENTER);
  EXPECT_EQ(text.GetMask(), "%.02f");
  EXPECT_EQ(text.GetAlignTool().size, 512);
  EXPECT_EQ(text.GetFont(), nullptr);
  EXPECT_TRUE(text.GetText().empty());
  text.SetSize(64);
  EXPECT_EQ(text.GetAlignTool().size, 64);
}

TEST(TextContainer, TextsAreStoredAndRebuiltOnlyWhenTheyChange) {
  CountingText text;
  EXPECT_TRUE(text.SetTextRaw("100%"));
  EXPECT_EQ(text.GetText(), "100%");
  EXPECT_TRUE(text.SetTextRaw("100%"));
  EXPECT_EQ(text.updates, 1);
  EXPECT_NE(text.GetMesh(), nullptr);  // the rebuild gives the element its mesh
  EXPECT_TRUE(text.SetText("%d%%", 42));
  EXPECT_EQ(text.GetText(), "42%");
  EXPECT_EQ(text.updates, 2);
  EXPECT_FALSE(text.SetText(nullptr));
  EXPECT_EQ(text.GetText(), "42%");
}

TEST(TextContainer, MaskWritesOneNumberOrFallsBack) {
  struct Case {
    const char* mask;
    double value;
    std::string shown;
  };
  const Case cases[] = {
      {"%.02f", 3.14159265, "3.14"},
      {"%5.1f%%", 2.5, "  2.5%"},
      {"x=%+g", 1.5, "x=+1.5"},
      {"%s", 1.0, "1.00"},     // would read a pointer: default mask
      {"%f %f", 1.0, "1.00"},  // two numbers: default mask
      {"%n", 1.0, "1.00"},     // writes memory: default mask
      {"%*.1f", 1.0, "1.00"},  // reads an int: default mask
      {"plain", 1.0, "1.00"},  // no number at all
      {"%", 1.0, "1.00"},
      {"", 1.0, ""},  // nothing to write, as printf would
      {"%99.1f", 1.0, std::string(96, ' ') + "1.0"},
      {"%100f", 1.0, "1.00"},  // a width that would only cost time
      {"%.100f", 1.0, "1.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GRPTEXTCONTAINER::FormatValue(c.mask, c.value), c.shown) << c.mask;
  }
  EXPECT_LE(GRPTEXTCONTAINER::FormatValue("%.90f", 1e300).size(), 100u);
  EXPECT_EQ(GRPTEXTCONTAINER::FormatValue(std::string("%\0f", 3), 1.0), "1.00");  // a NUL byte: default mask
}

TEST(TextElement, AnimatedValuesReachTheTextThroughItsNode) {
  GRPNODE node;
  CountingText text;
  text.SetNode(&node);
  node.GetForwardList().Add(&text);
  node.SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 3.14159265, 0);
  EXPECT_EQ(text.GetText(), "3.14");
  EXPECT_DOUBLE_EQ(text.GetValue(), 3.14159265);
  node.SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 3.141, 0);
  EXPECT_EQ(text.updates, 1);  // same text shown: no rebuild
  // The diffuse factor goes from node to text and back to the node once.
  node.SetAnimatedProperty(nullptr, GRPPROPERTY::DIFFUSE_FACTOR, 0, 0.25, 0);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes().GetDiffuseFactor(), 0.25f);
  text.SetAnimatedProperty(nullptr, GRPPROPERTY::DIFFUSE_FACTOR, 0, 0.5, 0);
  EXPECT_FLOAT_EQ(node.GetMaterialAttributes().GetDiffuseFactor(), 0.5f);
  text.SetNode(nullptr);
}

TEST(TextElement, LeavesItsNodesForwardListWhenDeleted) {
  GRPNODE node;
  GRPTEXTELEMENT* text = new GRPTEXTELEMENT();
  text->SetNode(&node);
  node.GetForwardList().Add(text);
  delete text;
  EXPECT_TRUE(node.GetForwardList().IsEmpty());
  node.SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 1.0, 0);  // reaches nothing dead
}

}  // namespace
