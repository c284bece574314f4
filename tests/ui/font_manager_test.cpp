// The font manager over a real "fonts" folder: the scan runs once and files
// fonts by family and style, fonts load under a name or an alias, look-ups
// by key, file name and family, and the failures that change nothing.
#include <gtest/gtest.h>

#include <string>

#include "DejaVuFontsFolder.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "LogCapture.h"

namespace {

TEST(FontManager, ScansTheFolderOnceAndFilesByFamily) {
  DejaVuFontsFolder folder;
  ASSERT_TRUE(folder.ready);
  folder.Write("broken.ttf", "not a font");
  LogCapture log;
  GRPFONTMANAGER manager;
  EXPECT_TRUE(manager.Init());  // one file failed to index
  EXPECT_TRUE(manager.IsInitialised());
  EXPECT_EQ(log.TextsFrom("GRPFONTMANAGER::Init").back(), "2 fonts available");
  ASSERT_EQ(manager.GetFamilies().size(), 1u);
  GRPFONT* regular = manager.FindFont("dejavu sans", 0);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(regular->GetName(), "dejavu sans");
  EXPECT_EQ(manager.FindFont("dejavu sans", 1), regular);  // lowest style bits
  EXPECT_EQ(manager.FindFont("DejaVu Sans", 0), nullptr);  // families compare exactly
  EXPECT_EQ(manager.GetFont("dejavu sans"), regular);      // a family answers GetFont too

  const size_t lines = log.lines.size();
  EXPECT_TRUE(manager.Init());
  ASSERT_EQ(log.lines.size(), lines + 1);
  EXPECT_EQ(log.lines.back().text, "Initializing font manager");
}

TEST(FontManager, MissingFolderGivesNoFonts) {
  GRPFONTMANAGER manager;
  RESOURCEFOLDERS::Instance()->SetBase("/nonexistent/quorl");
  EXPECT_FALSE(manager.Init());
  EXPECT_TRUE(manager.GetFamilies().empty());
  RESOURCEFOLDERS::Destroy();
}

TEST(FontManager, LoadsUnderTheFileNameOrAnAlias) {
  DejaVuFontsFolder folder;
  LogCapture log;
  GRPFONTMANAGER manager;
  ASSERT_TRUE(manager.Load("DejaVuSans.ttf", nullptr, nullptr));
  ASSERT_TRUE(manager.Load("DejaVuSans.ttf", "body", nullptr));
  ASSERT_EQ(manager.GetFonts().size(), 2u);
  GRPFONT* byFile = manager.GetFonts().at("DejaVuSans.ttf");
  GRPFONT* byAlias = manager.GetFont("body");
  ASSERT_NE(byAlias, nullptr);
  EXPECT_NE(byFile, byAlias);
  EXPECT_EQ(byAlias->GetName(), "body");
  EXPECT_EQ(manager.GetFont("DejaVuSans.ttf"), byFile);  // its key comes first
  EXPECT_EQ(log.TextsFrom("GRPFONTMANAGER::Load").back(), "[1] Font loaded: body");

  // A name loaded already answers at once, even when no such file exists.
  GRPFONTDESCRIPTION description;
  description.back = true;
  EXPECT_TRUE(manager.Load("gone.ttf", "body", &description));
  EXPECT_FALSE(manager.GetFont("body")->GetDescription().back);
  EXPECT_EQ(manager.GetStatus(), 0);

  EXPECT_EQ(manager.GetFont("nobody"), nullptr);
  EXPECT_EQ(manager.GetStatus(), 2);
  manager.SetStatus(0);
  EXPECT_FALSE(manager.Load("gone.ttf", nullptr, nullptr));
  EXPECT_EQ(manager.GetStatus(), 2);
  EXPECT_EQ(manager.GetFonts().size(), 2u);
}

}  // namespace
