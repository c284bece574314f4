// GRPWIDGETPASS as far as pages can be asked for: a new pass, its state
// block, and page requests kept while no HTML page reader exists.
#include <gtest/gtest.h>

#include <memory>

#include "GRPWIDGETPASS.h"

TEST(WidgetPass, ANewPassIsAnEnabledUIPassWithoutPages) {
  std::unique_ptr<GRPPASS> pass(new GRPWIDGETPASS);  // deleted as a plain pass
  EXPECT_EQ(pass->GetName(), "UI");
  EXPECT_TRUE(pass->IsEnabled());
  EXPECT_TRUE(pass->IsWidgetPass(nullptr));
  EXPECT_EQ(pass->GetSubjectType(), 32);
  // Depth test and function, colour mask, culling and blending entries; only
  // depth is cleared.
  EXPECT_EQ(pass->GetRenderFlags(), 234);
  EXPECT_EQ(pass->GetClearMask(), 0x0100);
  EXPECT_TRUE(static_cast<GRPWIDGETPASS*>(pass.get())->GetPageRequests().empty());
}

TEST(WidgetPass, AddPageKeepsTheRequestAndAnswersNull) {
  GRPWIDGETPASS pass;
  EXPECT_EQ(pass.AddPage(0, "menu.html"), nullptr);
  EXPECT_EQ(pass.AddPage(3, "options.html"), nullptr);
  EXPECT_EQ(pass.AddPage(0, "other.html"), nullptr);  // the same id again replaces its file
  ASSERT_EQ(pass.GetPageRequests().size(), 2u);
  EXPECT_EQ(pass.GetPageRequests()[0].id, 0);
  EXPECT_EQ(pass.GetPageRequests()[0].file, "other.html");
  EXPECT_EQ(pass.GetPageRequests()[1].id, 3);
  EXPECT_EQ(pass.GetPageRequests()[1].file, "options.html");
  EXPECT_TRUE(pass.IsEnabled());
}
