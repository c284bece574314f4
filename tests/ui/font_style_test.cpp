// Family and style as a font file declares them, over small fonts written by
// tests/data/gen/make_fonts.py --styles: the style words of family names,
// weight and width classes, typographic names and names nobody reads; and
// the font manager filing two faces of one family by their style bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "LOG.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

class FontStyles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = MakeTempFolder("quorlstyles");
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/gen/make_fonts.py " + root + "/all --styles 2>/dev/null";
    made = std::system(command.c_str()) == 0;
    QUORL::LOG::GetInstance()->SetEnabled(false);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(root);
    RESOURCEFOLDERS::Destroy();
  }
  void SetUp() override { ASSERT_TRUE(made); }
  // A resource root whose "fonts" folder holds only the given files.
  static void UseFonts(const std::string& name, std::initializer_list<const char*> files) {
    const std::string base = root + "/" + name;
    std::filesystem::create_directories(base + "/fonts");
    for (const char* file : files)
      std::filesystem::copy_file(root + "/all/" + file, base + "/fonts/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
    RESOURCEFOLDERS::Instance()->SetBase(base);
  }

  static inline std::string root;
  static inline bool made = false;
};

TEST_F(FontStyles, FamilyStyleAndFlagsFromTheNameAndStyleTables) {
  UseFonts("every", {"arial-regular.ttf", "arial-bold.ttf", "arial-black.ttf", "arial-narrow.ttf", "word-bold.ttf",
                     "black-bold.ttf", "typographic.ttf", "typographic-empty.ttf", "unicode-only.ttf", "weight-700.ttf",
                     "weight-701.ttf"});
  struct CASE {
    const char* file;
    const char* family;
    const char* style;
    bool bold, narrow;
    int weight;
  };
  const CASE cases[] = {
      {"arial-regular.ttf", "arial", "regular", false, false, 400},
      {"arial-bold.ttf", "arial", "bold", true, false, 700},
      {"arial-black.ttf", "arial", "regular", true, false, 900},      // " black" removed, weight 900
      {"arial-narrow.ttf", "arial", "regular", false, true, 400},     // width class 3
      {"word-bold.ttf", "word bold", "regular", true, false, 700},    // " bold" stays in the family
      {"black-bold.ttf", "arial bold", "regular", true, false, 900},  // " black" outweighs a " bold" after it
      {"typographic.ttf", "typo family", "typo style", false, false, 400},
      {"typographic-empty.ttf", "legacy", "old", false, false, 400},  // empty id 16 falls back to id 1
      {"unicode-only.ttf", "", "", false, false, 400},                // platform 0 records are not read
      {"weight-700.ttf", "heavy", "regular", false, false, 700},
      {"weight-701.ttf", "heavy", "regular", true, false, 701},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    GRPFILETTF file;
    ASSERT_TRUE(file.Open(c.file));
    EXPECT_EQ(file.GetName(1), c.family);
    EXPECT_EQ(file.GetName(2), c.style);
    EXPECT_EQ(file.IsBold(), c.bold);
    EXPECT_EQ(file.IsNarrow(), c.narrow);
    EXPECT_EQ(file.GetWeight(), c.weight);
    EXPECT_EQ(file.GetStyleBits(), c.bold ? 1 : 0);
    // Only the two slots answer: the raw typographic ids are not kept.
    EXPECT_EQ(file.GetName(16), "");
    EXPECT_EQ(file.GetName(17), "");
  }
}

TEST_F(FontStyles, ManagerFindsRequestedBitsElseTheLowestAndComparesFamiliesExactly) {
  UseFonts("two", {"arial-regular.ttf", "arial-bold.ttf"});
  LogCapture log;
  GRPFONTMANAGER manager;
  EXPECT_FALSE(manager.Init());  // every file indexed
  GRPFONT* bold = manager.FindFont("arial", 1);
  GRPFONT* regular = manager.FindFont("arial", 2);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(bold->GetFileName(), "arial-bold.ttf");
  EXPECT_EQ(regular->GetFileName(), "arial-regular.ttf");
  EXPECT_EQ(manager.FindFont("arial", 0), regular);
  EXPECT_EQ(manager.FindFont("Arial", 0), nullptr);
  EXPECT_EQ(manager.GetStatus(), 0);
  // The scan's lines as they stand.
  const auto lines = log.TextsFrom("GRPFONTMANAGER::IndexFont");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "FontManager: Indexing font arial-bold.ttf Family(arial) style(bold) Italic: false Bold: true"),
            lines.end());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "FontManager: Font Indexed!"), 1);
}

}  // namespace
