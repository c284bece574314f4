// GRPWIDGETPASS: a new pass, its state block, its programs and its screen.
#include <gtest/gtest.h>

#include <memory>

#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPASS.h"
#include "TextPageFixture.h"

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
  EXPECT_TRUE(static_cast<GRPWIDGETPASS*>(pass.get())->GetPages().empty());
  EXPECT_FLOAT_EQ(static_cast<GRPWIDGETPASS*>(pass.get())->GetScale(), 1.0f);
}

// The pass's programs by key: the library's programs of the keys' names,
// null entries (never a failure) when the library has none of them.
TEST(WidgetPass, ProgramKeysNameTheWidgetPrograms) {
  const char* names[] = {"WidgetDiffuse", "Texture", "TextureColor", "TextureOperation", "text", "2DShadow"};
  for (int key = 0; key < GRPWIDGETPROGRAM::COUNT; key++) EXPECT_STREQ(GRPWIDGETPROGRAM::Name(key), names[key]);
  EXPECT_EQ(GRPWIDGETPROGRAM::Name(-1), nullptr);
  EXPECT_EQ(GRPWIDGETPROGRAM::Name(6), nullptr);

  GRPSHADERLIBRARY::Release();  // an empty library: no program is known
  GRPWIDGETPASS pass;
  ASSERT_EQ(pass.GetPrograms().size(), 6u);
  for (const auto& [key, program] : pass.GetPrograms()) EXPECT_EQ(program, nullptr) << key;
  EXPECT_EQ(pass.GetProgram(9), nullptr);
}

TEST(WidgetPass, TheScreenIsTheOneSetElseNone) {
  GRPWIDGETPASS pass;
  EXPECT_EQ(pass.GetScreen(), nullptr);  // no scene yet
  SIZEDSCREEN screen(640, 480);
  pass.SetScreen(&screen);
  EXPECT_EQ(pass.GetScreen(), &screen);
}
