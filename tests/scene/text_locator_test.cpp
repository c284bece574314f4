// Text locators: nodes whose user data names a font, a value, a mask, an
// alignment and a material become text elements hanging on them, through
// the builder's font manager over a real "fonts" folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DejaVuFontsFolder.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPTEXTCONTAINER.h"
#include "LogCapture.h"

namespace {

// Turns nodes with string entries into text elements and checks what each entry does, which
// defaults fill the gaps and how failures are reported. The fixture starts the shared builder,
// takes its font manager and owns one object, in which the tests create locator nodes. A test
// first loads a font under a name, then builds the locators and asks the object for texts, one at
// a time or for all locators together. The builder and the material library are shared by the
// process, so the fixture destroys both after each test.
class Locators : public ::testing::Test {
 protected:
  Locators() {
    // The folder member is constructed before this body runs, so the fonts are on disk by the time
    // the builder starts.
    GRPOBJECTBUILDER::GetInstance()->Init();
    fonts = GRPOBJECTBUILDER::GetInstance()->GetFontManager();
  }
  ~Locators() override {
    // This body runs before the members are destroyed, so the object and the folder still exist
    // while the shared instances go.
    GRPOBJECTBUILDER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
  }

  // The object creates the node, so tests do not delete it. Entries are added in the order given,
  // which matters to the test that passes both \"Font\" and \"font\".
  GRPNODE* Locator(const char* name, std::vector<std::pair<const char*, const char*>> data) {
    GRPNODE* node = object.CreateNode();
    node->SetName(name);
    for (auto& [key, value] : data) node->GetUserData().Add(key, value);
    return node;
  }

  DejaVuFontsFolder folder;
  GRPFONTMANAGER* fonts = nullptr;
  GRPOBJECT object;
};

TEST_F(Locators, ReadTheUserDataIntoATextOnTheLocator) {
  ASSERT_TRUE(folder.ready);
  ASSERT_NE(fonts, nullptr);
  ASSERT_TRUE(fonts->Load("DejaVuSans.ttf", "dejavusans", nullptr));
  GRPMATERIAL* gold = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial("gold");
  GRPNODE* locator = Locator(
      "score",
      {{"font", "DejaVuSans"}, {"UserValue", "100%"}, {"UserMask", "%.0f pts"}, {"Align", "1"}, {"Material", "gold"}});
  locator->GetMaterialAttributes().SetDiffuse(GRPCOLOR(0.25f, 0.5f, 0.75f, 1.0f));

  GRPTEXTELEMENT* text = object.CreateTextFromLocator(locator);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(fonts->IsInitialised());
  EXPECT_EQ(text->GetFont(), fonts->GetFont("dejavusans"));  // asked in lower case
  EXPECT_EQ(text->GetName(), "score");
  EXPECT_EQ(text->GetNode(), locator);
  // The mask is not applied to the starting value: the text reads \"100%\" as written, and only
  // the animated value further down is formatted.
  EXPECT_EQ(text->GetText(), "100%");
  EXPECT_EQ(text->GetMask(), "%.0f pts");
  EXPECT_EQ(text->GetAlign(), 1);
  EXPECT_FLOAT_EQ(text->GetColor().g, 0.5f);
  EXPECT_EQ(locator->GetMaterial(), gold);
  ASSERT_EQ(locator->GetForwardList().GetSize(), 1u);
  EXPECT_EQ(locator->GetForwardList().FastGet(0), static_cast<GRPANIMATABLE*>(text));
  EXPECT_EQ(object.FindTextElement("score"), text);
  EXPECT_EQ(object.GetElements().FastGet(object.GetElements().GetSize() - 1), static_cast<GRPELEMENT*>(text));

  // A value animated on the locator reaches the text through the mask.
  locator->SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 41.6, 0);
  // The mask's %.0f rounds 41.6 to 42 and adds the unit.
  EXPECT_EQ(text->GetText(), "42 pts");
}

TEST_F(Locators, AlignmentReadsANumberOrKeepsTwo) {
  fonts->Load("DejaVuSans.ttf", "dejavusans", nullptr);
  struct Case {
    const char* align;  // null: no entry
    int32_t expected;
  };
  // Leading blanks and a sign are accepted and text after the number is ignored, so \"  -1 left\"
  // gives -1. No entry, an empty one, one that starts with a letter and one beyond 32 bits all
  // give 2, while \"0\" counts as a real value.
  const Case cases[] = {{"1", 1}, {nullptr, 2}, {"x3", 2},          {"  -1 left", -1},
                        {"", 2},  {"0", 0},     {"99999999999", 2}, {"+8", 8}};
  int n = 0;
  for (const Case& c : cases) {
    // The font called \"unknown\" was never loaded, so a text comes out only if the \"Font\" entry
    // is the one used.
    std::vector<std::pair<const char*, const char*>> data = {{"Font", "dejavusans"}, {"font", "unknown"}};
    if (c.align) data.push_back({"Align", c.align});
    GRPTEXTELEMENT* text = object.CreateTextFromLocator(Locator(("t" + std::to_string(n++)).c_str(), data));
    ASSERT_NE(text, nullptr) << (c.align ? c.align : "none");
    EXPECT_EQ(text->GetAlign(), c.expected) << (c.align ? c.align : "none");
  }
}

TEST_F(Locators, FontsLoadOnFirstUseOrFailWithTheLine) {
  LogCapture log;
  // A file name loads (the file layer matches names without case).
  GRPTEXTELEMENT* text = object.CreateTextFromLocator(Locator("a", {{"Font", "DejaVuSans.ttf"}}));
  ASSERT_NE(text, nullptr);
  // The font is registered under the file name in lower case, extension included.
  EXPECT_EQ(text->GetFont(), fonts->GetFont("dejavusans.ttf"));
  EXPECT_EQ(text->GetAlign(), 2);
  EXPECT_EQ(text->GetText(), "");

  // The default family (Arial) is not in the folder; nor is this one.
  EXPECT_EQ(object.CreateTextFromLocator(Locator("b", {{"UserValue", "x"}})), nullptr);
  EXPECT_EQ(object.CreateTextFromLocator(Locator("c", {{"font", "NoSuchFont"}})), nullptr);
  // Locator \"b\" names no font and falls back to arial, \"c\" names a missing one. Both return
  // null and log one line with the name in lower case.
  const std::vector<LogLine> lines = log.From("GRPOBJECT::CreateTextFromLocator");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, "GRPOBJECT::CreateTextFromLocator: Unknown Font Name : arial");
  EXPECT_EQ(lines[1].text, "GRPOBJECT::CreateTextFromLocator: Unknown Font Name : nosuchfont");
  EXPECT_EQ(object.GetTextElements().GetSize(), 1u);

  // A null locator gets a node of its own.
  const uint32_t nodes = object.GetNodes().GetSize();
  // The same file loaded under the default family's name is enough for a locator without a font
  // entry to succeed.
  fonts->Load("DejaVuSans.ttf", "arial", nullptr);
  GRPTEXTELEMENT* loose = object.CreateTextFromLocator(nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(object.GetNodes().GetSize(), nodes + 1);
  // The count taken before the call is the index of the node added by it.
  EXPECT_EQ(loose->GetNode(), object.GetNodes().FastGet(nodes));
}

TEST_F(Locators, EveryLocatorOnceAndStopAtTheFirstFailure) {
  fonts->Load("DejaVuSans.ttf", "dejavusans", nullptr);
  // A node without entries is passed over rather than given the default font: arial is not
  // available here, so trying it would make the run fail.
  Locator("plain", {});
  Locator("first", {{"font", "dejavusans"}, {"UserValue", "1"}});
  Locator("second", {{"font", "dejavusans"}, {"UserValue", "2"}});
  EXPECT_TRUE(object.CreateTextsFromLocators());
  EXPECT_EQ(object.GetTextElements().GetSize(), 2u);
  EXPECT_EQ(object.FindTextElement("plain"), nullptr);
  EXPECT_TRUE(object.CreateTextsFromLocators());  // a second run makes nothing new
  EXPECT_EQ(object.GetTextElements().GetSize(), 2u);
  EXPECT_EQ(object.GetElements().GetSize(), 2u);

  // Locators are visited in the order they were created, so \"broken\" stops the run before
  // \"after\" is reached, although that one has a valid font.
  Locator("broken", {{"font", "nowhere"}});
  Locator("after", {{"font", "dejavusans"}});
  EXPECT_FALSE(object.CreateTextsFromLocators());
  EXPECT_EQ(object.GetTextElements().GetSize(), 2u);  // the earlier texts stay
  EXPECT_EQ(object.FindTextElement("after"), nullptr);
}

}  // namespace
