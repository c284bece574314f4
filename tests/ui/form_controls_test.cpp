// The form controls the HTML factory makes: check boxes, number inputs and
// progress bars, built from a page as an application gets them.
#include <memory>

#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETSTYLE.h"
#include "HtmlPageFixture.h"

namespace {

const char* CONTROLS =
    "<html><style>input:checked { color: red; } input { color: black; }</style><body><form id='f'>"
    "<input type='checkbox' id='box'/>"
    "<input type='number' id='count' value='7'>12</input>"
    "<input type='text' id='name'/>"
    "<progress id='bar'/>"
    "</form></body></html>";

class FormControls : public HtmlPageFixture {
 protected:
  void SetUp() override {
    HtmlPageFixture::SetUp();
    page = std::make_unique<GRPWIDGETPAGEHTML>();
    page->SetSource(CONTROLS);
    ASSERT_EQ(page->Load(), 0);
  }
  void TearDown() override {
    page.reset();
    HtmlPageFixture::TearDown();
  }
  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(page->FindWidgetByName(name));
  }

  std::unique_ptr<GRPWIDGETPAGEHTML> page;
};

}  // namespace

TEST_F(FormControls, FactoryMakesTheControlClassesAndPlainWidgetsForTheRest) {
  EXPECT_NE(Control<CHECKBOX>("box"), nullptr);
  EXPECT_NE(Control<INPUTNUMBER>("count"), nullptr);
  EXPECT_NE(Control<PROGRESS>("bar"), nullptr);
  GRPWIDGET* name = page->FindWidgetByName("name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(dynamic_cast<CHECKBOX*>(name), nullptr);
  EXPECT_EQ(dynamic_cast<INPUTNUMBER*>(name), nullptr);
}

TEST_F(FormControls, CheckBoxReportsItsStateAndTakesOnlyTrueOrOne) {
  CHECKBOX* box = Control<CHECKBOX>("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), "false");
  EXPECT_TRUE(box->SetValue("1"));
  EXPECT_EQ(box->GetState(), GRPWIDGETSTATE::CHECKED);
  EXPECT_EQ(box->GetText(), "true");
  EXPECT_TRUE(box->SetValue("yes"));
  EXPECT_EQ(box->GetText(), "false");
  EXPECT_TRUE(box->SetValue("true"));
  EXPECT_EQ(box->GetText(), "true");
  EXPECT_TRUE(box->SetValue(""));
  EXPECT_EQ(box->GetState(), 0);
}

TEST_F(FormControls, CheckBoxKeepsItsChildrenAndSurvivesClearingItsForm) {
  CHECKBOX* box = Control<CHECKBOX>("box");
  ASSERT_NE(box, nullptr);
  GRPWIDGET* child = new GRPWIDGET();
  box->AddChild(child);
  const size_t before = box->GetChildren().size();
  box->RemoveAllChildren();
  EXPECT_EQ(box->GetChildren().size(), before);
  // Clearing the form runs every field's RemoveAllChildren.
  EXPECT_TRUE(box->ClearForm("f"));
  EXPECT_EQ(box->GetChildren().size(), before);
}

TEST_F(FormControls, NumberInputStartsAtZeroWhateverTheElementHeld) {
  INPUTNUMBER* count = Control<INPUTNUMBER>("count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetText(), "0");
  count->SetText("41");
  count->RemoveAllChildren();
  EXPECT_EQ(count->GetText(), "0");
}

TEST_F(FormControls, NumberInputTextsAndTyping) {
  INPUTNUMBER* count = Control<INPUTNUMBER>("count");
  ASSERT_NE(count, nullptr);
  struct SETCASE {
    const char* text;
    const char* shown;
  };
  const SETCASE texts[] = {
      {"abc", "0"},
      {"12a", "12a"},
      {"", ""},
      {"3.5", "3.5"},
      {"\xC3\xB1"
       "a",
       "0"},
      {"-", "-"},
  };
  for (const auto& [text, shown] : texts) {
    count->SetText(text);
    EXPECT_EQ(count->GetText(), shown) << text;
  }

  struct TYPECASE {
    const char* start;
    std::vector<int> codes;
    const char* result;
  };
  const TYPECASE typed[] = {
      {"0", {'5'}, "5"},    {"", {'5'}, "5"}, {"0", {'.', '.'}, "0."},           {"1.5", {'.', '2'}, "1.52"},
      {"7", {8}, ""},       {"", {8}, ""},    {"12", {'x', 13, 'a', ' '}, "12"}, {"10", {'0'}, "100"},
      {"12a", {8, 8}, "1"},
  };
  for (const auto& [start, codes, result] : typed) {
    count->SetText(start);
    for (int code : codes) EXPECT_TRUE(count->OnCharacter(code));
    EXPECT_EQ(count->GetText(), result) << start;
  }
}

TEST_F(FormControls, NumberInputTakesKeysThroughThePageFocus) {
  INPUTNUMBER* count = Control<INPUTNUMBER>("count");
  ASSERT_NE(count, nullptr);
  page->SetFocusedWidget(count);
  for (int code : {'4', '.', '.', '2', 'z'}) count->Key(code);
  EXPECT_EQ(count->GetText(), "4.2");
}

TEST_F(FormControls, ProgressWidthIsTheFractionAndAnEmptyRangeShowsNothing) {
  PROGRESS* bar = Control<PROGRESS>("bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->CreateControl());
  // No maximum yet: an empty bar, never a division by zero.
  bar->SetValue(5);
  EXPECT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 0.0f);
  bar->SetMax(4);
  bar->SetValue(1);
  EXPECT_FLOAT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 0.25f);
  EXPECT_TRUE(bar->NeedsRuleMatching());
  // Cut to the maximum.
  bar->SetValue(9);
  EXPECT_EQ(bar->GetProgressValue(), 4.0f);
  EXPECT_FLOAT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 1.0f);
  bar->SetValue(-3);
  EXPECT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 0.0f);
}
