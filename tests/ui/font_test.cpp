// Retained-layer fonts over a real TrueType file: opening from the "fonts"
// folder, the style and space metrics, and the failures that leave no file.
#include <gtest/gtest.h>

#include "DejaVuFontsFolder.h"
#include "GRPFONT.h"
#include "LogCapture.h"

namespace {

TEST(Font, OpensFromTheFontsFolderWithItsMetrics) {
  DejaVuFontsFolder folder;
  ASSERT_TRUE(folder.ready);
  LogCapture log;
  {
    GRPFONT font;
    ASSERT_TRUE(font.Open("DejaVuSans.ttf"));
    ASSERT_NE(font.GetFile(), nullptr);
    EXPECT_EQ(font.GetStatus(), GRPFONT::STATUS_OK);
    EXPECT_EQ(font.GetFileName(), "DejaVuSans.ttf");
    EXPECT_EQ(font.GetFile()->GetName(1), "dejavu sans");
    EXPECT_EQ(font.GetStyle(), 0);
    // DejaVu Sans: space advance 651 of 2048 units per em, hhea ascent 1901,
    // descent -483, line gap 0; scene units divide by 6853.
    EXPECT_FLOAT_EQ(font.GetSpaceAdvance(), 651.0f / 6853.0f);
    EXPECT_FLOAT_EQ(font.GetSpaceWidth(), font.GetSpaceAdvance());
    EXPECT_FLOAT_EQ(font.GetLineHeight(), (1901.0f + 483.0f) / 6853.0f);
  }
  EXPECT_EQ(log.TextsFrom("GRPFONT::~GRPFONT"), std::vector<std::string>{"Destroy font : DejaVuSans.ttf"});
}

TEST(Font, UnreadableFilesLeaveStatusTwoAndNoFile) {
  DejaVuFontsFolder folder;
  folder.Write("notafont.ttf", "this is only text, not a font at all");
  LogCapture log;
  for (const char* name : {"missing.ttf", "notafont.ttf", "DejaVuSans" /* opened exactly as given */}) {
    GRPFONT font;
    EXPECT_FALSE(font.Open(name)) << name;
    EXPECT_EQ(font.GetStatus(), GRPFONT::STATUS_UNREADABLE) << name;
    EXPECT_EQ(font.GetFile(), nullptr) << name;
    EXPECT_EQ(font.GetStyle(), 0);
  }
}

}  // namespace
