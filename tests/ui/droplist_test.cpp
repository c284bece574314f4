// Drop-down lists built from "select" and "option" elements, and from
// AddOption: the box and scroller they make, the scroller that appears
// from the tenth option, choosing (one 65 from the pass), opening and
// closing, scrolling, and clearing.
#include <algorithm>
#include <memory>
#include <string>

#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETPASS.h"
#include "GRPWIDGETSTYLE.h"
#include "HtmlPageFixture.h"

namespace {

// Options named o1..oN with the texts "option 1".. and, for odd ones, a value.
std::string Options(int count) {
  std::string text;
  for (int i = 1; i <= count; i++) {
    const std::string n = std::to_string(i);
    text += "<option id='o" + n + "'" + (i % 2 ? " value='v" + n + "'" : std::string()) + ">option " + n + "</option>";
  }
  return text;
}

class HEARD : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return true;
  }
  int Count(int code) const {
    return static_cast<int>(
        std::count_if(heard.begin(), heard.end(), [code](const auto& h) { return h.first == code; }));
  }
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
};

class DropList : public HtmlPageFixture {
 protected:
  void SetUp() override {
    HtmlPageFixture::SetUp();
    page = new GRPWIDGETPAGEHTML();
    page->SetSource(
        "<html><style>option { display: block; height: 20px; } select { height: 30px; width: 200px; }"
        "</style><body><form id='f'>"
        "<select id='nine' name='pick'>" +
        Options(9) + "</select><select id='ten'>" + Options(10) +
        "</select><select id='empty'/><input type='text' id='t'>x</input></form></body></html>");
    pass.InsertPage(page);  // the pass owns it and publishes its 65s
    ASSERT_EQ(page->Load(), 0);
    heard.Subscribe(&pass);
  }
  void TearDown() override {
    heard.Unsubscribe(&pass);
    HtmlPageFixture::TearDown();
  }
  DROPLIST* List(const char* name) { return dynamic_cast<DROPLIST*>(page->FindWidgetByName(name)); }
  std::vector<int> Queued(GRPWIDGET* from) {
    std::vector<int> codes;
    for (const GRPWIDGETPAGE::MESSAGE& message : page->GetMessageQueue())
      if (message.widget == from) codes.push_back(message.code);
    return codes;
  }

  LogCapture log;
  GRPWIDGETPASS pass;
  GRPWIDGETPAGEHTML* page = nullptr;
  HEARD heard;
};

}  // namespace

TEST_F(DropList, SelectMakesAClosedListWithItsBoxAndScrollerBesideTheTree) {
  DROPLIST* list = List("nine");
  ASSERT_NE(list, nullptr);
  DROPLIST::DROPBOX* box = list->GetDropBox();
  DROPLIST::SCROLLER* scroller = list->GetScroller();
  ASSERT_TRUE(box && scroller);
  EXPECT_EQ(box->GetName(), "dropbox");
  EXPECT_EQ(box->GetZIndex(), 2);
  EXPECT_EQ(scroller->GetName(), "scroller");
  EXPECT_EQ(scroller->GetZIndex(), 3);
  EXPECT_TRUE(scroller->IsVertical());
  EXPECT_EQ(box->GetPage(), page);
  EXPECT_EQ(scroller->GetPage(), page);
  for (GRPWIDGET* child : list->GetChildren()) EXPECT_TRUE(child != box && child != scroller);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_FALSE(box->GetVisibleFlag());
  // Built (36) and closed (51), queued for the pass like any widget message.
  const std::vector<int> queued = Queued(list);
  EXPECT_NE(std::find(queued.begin(), queued.end(), GRPMESSAGE::DROPLIST_BUILT), queued.end());
  EXPECT_NE(std::find(queued.begin(), queued.end(), GRPMESSAGE::DROPLIST_CLOSED), queued.end());
  // The options are the box's, numbered from 1, the box under the list.
  const std::vector<DROPLIST::OPTION*> options = list->GetOptions();
  ASSERT_EQ(options.size(), 9u);
  for (size_t i = 0; i < options.size(); i++) {
    EXPECT_EQ(options[i]->GetIndex(), int(i) + 1);
    EXPECT_EQ(options[i]->GetList(), list);
  }
  EXPECT_EQ(box->GetNode()->GetPosition().y, 40.0f);
  // The box is ten list heights tall, the scroller ten "height" styles.
  EXPECT_GE(box->GetOwnStyleValue(GRPSTYLEID::HEIGHT), 10 * 30.0f);
  EXPECT_FLOAT_EQ(scroller->GetOwnStyleValue(GRPSTYLEID::HEIGHT), 300.0f);
}

TEST_F(DropList, FirstOptionIsChosenAtOnceAndValuesFallBackToTexts) {
  DROPLIST* nine = List("nine");
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->GetText(), "option 1");
  ASSERT_EQ(nine->GetSelection().size(), 1u);
  EXPECT_EQ(nine->GetSelection()[0]->GetName(), "o1");
  EXPECT_EQ(nine->GetSelection()[0]->GetState(), GRPWIDGETSTATE::SELECTED);
  EXPECT_EQ(nine->GetValue(), "v1");
  EXPECT_TRUE(nine->SelectIndex(1));
  EXPECT_EQ(nine->GetValue(), "option 2");  // no value attribute: the text
  EXPECT_EQ(nine->GetText(), "option 2");
  EXPECT_EQ(nine->GetOptions()[0]->GetState(), 0);
  EXPECT_FALSE(nine->SelectIndex(9));
  EXPECT_FALSE(nine->SelectIndex(-1));
  EXPECT_EQ(nine->GetText(), "option 2");  // an index without an option keeps the choice
  DROPLIST* empty = List("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetValue(), "");
  EXPECT_TRUE(empty->GetSelection().empty());
  // Typing and setting text leave the chosen text alone.
  EXPECT_TRUE(nine->OnCharacter('x'));
  EXPECT_TRUE(nine->SetText("other"));
  EXPECT_EQ(nine->GetText(), "option 2");
}

TEST_F(DropList, TheTenthOptionShowsTheScrollerWithANineInElevenThumb) {
  DROPLIST* nine = List("nine");
  DROPLIST* ten = List("ten");
  ASSERT_TRUE(nine && ten);
  EXPECT_FALSE(nine->GetScroller()->GetVisibleFlag());
  DROPLIST::SCROLLER* scroller = ten->GetScroller();
  EXPECT_TRUE(scroller->GetVisibleFlag());
  const float expected = std::max(20.0f, 9.0f / 11.0f * scroller->GetOuterHeight());
  EXPECT_FLOAT_EQ(scroller->GetThumbLength(), expected);
  EXPECT_GE(scroller->GetThumbLength(), 20.0f);
  // One more through AddOption, and the proportion follows.
  ASSERT_TRUE(ten->AddOption("eleven"));
  EXPECT_FLOAT_EQ(scroller->GetThumbLength(), std::max(20.0f, 9.0f / 12.0f * scroller->GetOuterHeight()));
  // The ninth list gets its tenth the same way.
  ASSERT_TRUE(nine->AddOption("x", "y"));
  EXPECT_TRUE(nine->GetScroller()->GetVisibleFlag());
}

TEST_F(DropList, AddOptionBuildsTheOptionFromTextNeverFromMarkup) {
  DROPLIST* empty = List("empty");
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(empty->AddOption("plain"));
  ASSERT_TRUE(empty->AddOption("a\"<b>&amp;", "q\"<i>"));
  const std::vector<DROPLIST::OPTION*> options = empty->GetOptions();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0]->GetAttribute("value"), "plain");
  EXPECT_EQ(empty->GetValue(), "plain");  // the first was chosen at once
  EXPECT_EQ(options[1]->GetText(), "a\"<b>&amp;");
  EXPECT_EQ(options[1]->GetAttribute("value"), "q\"<i>");
  EXPECT_EQ(page->FindWidgetByTag("b"), nullptr);
  EXPECT_EQ(page->FindWidgetByTag("i"), nullptr);
  const std::vector<std::string> lines = log.TextsFrom("DROPLIST::AddOption");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "<option value=\"plain\" >plain</option>");
  EXPECT_EQ(lines[1], "<option value=\"q\"<i>\" >a\"<b>&amp;</option>");
  EXPECT_EQ(options[1]->GetIndex(), 2);
  empty->SelectIndex(1);
  EXPECT_EQ(empty->GetText(), "a\"<b>&amp;");
}

TEST_F(DropList, PressingAnOptionReachesTheApplicationAsOne65FromThePass) {
  DROPLIST* nine = List("nine");
  ASSERT_NE(nine, nullptr);
  page->GetMessageQueue().clear();
  heard.heard.clear();
  ASSERT_TRUE(nine->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));  // opens
  ASSERT_TRUE(nine->IsOpen());
  DROPLIST::OPTION* third = nine->GetOptions()[2];
  EXPECT_TRUE(third->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  ASSERT_EQ(heard.Count(GRPMESSAGE::OPTION_CHOSEN), 1);
  for (const auto& [code, subject] : heard.heard) {
    if (code == GRPMESSAGE::OPTION_CHOSEN) {
      EXPECT_EQ(subject, third);
    }
  }
  // Not queued as well: the option's own 65 went to its list only.
  for (const GRPWIDGETPAGE::MESSAGE& message : page->GetMessageQueue())
    EXPECT_NE(message.code, GRPMESSAGE::OPTION_CHOSEN);
  EXPECT_FALSE(nine->IsOpen());
  EXPECT_EQ(nine->GetText(), "option 3");
  EXPECT_EQ(third->GetState(), GRPWIDGETSTATE::SELECTED);
  EXPECT_EQ(nine->GetOptions()[0]->GetState(), 0);
  ASSERT_EQ(nine->GetSelection().size(), 1u);
  EXPECT_EQ(nine->GetSelection()[0], third);
  const std::vector<LogLine> chosen = log.From("DROPLIST::OnSelection");
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen.back().text, "Selected option : v3 option 3");
  EXPECT_EQ(chosen.back().level, 0);
}

TEST_F(DropList, PressOpensAndClosesWithCaptureAnd50And51) {
  DROPLIST* ten = List("ten");
  ASSERT_NE(ten, nullptr);
  HEARD direct;
  direct.Subscribe(ten);
  ASSERT_TRUE(ten->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_TRUE(ten->IsOpen());
  EXPECT_TRUE(ten->GetDropBox()->GetVisibleFlag());
  EXPECT_EQ(page->GetCapturedWidget(), ten->GetDropBox());
  EXPECT_EQ(direct.Count(GRPMESSAGE::DROPLIST_OPENED), 1);
  // The box hangs below the list's content, the scroller at its right edge.
  EXPECT_FLOAT_EQ(ten->GetDropBox()->GetNode()->GetPosition().y, ten->GetContentHeight());
  // Scrolling runs from the first ten options' height to all of them.
  EXPECT_GT(ten->GetScroller()->GetMinimum(), 0.0f);
  EXPECT_EQ(ten->GetScroller()->GetMinimum(), ten->GetScroller()->GetMaximum());
  // Leaving the list while open keeps the capture on the box.
  page->SetCapturedWidget(nullptr);
  EXPECT_FALSE(ten->Notify(GRPMESSAGE::PAGE_POINTER_LEFT, nullptr));
  EXPECT_EQ(page->GetCapturedWidget(), ten->GetDropBox());
  ASSERT_TRUE(ten->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_FALSE(ten->IsOpen());
  EXPECT_FALSE(ten->GetDropBox()->GetVisibleFlag());
  EXPECT_EQ(page->GetCapturedWidget(), nullptr);
  EXPECT_EQ(direct.Count(GRPMESSAGE::DROPLIST_CLOSED), 1);
  // A closed list the pointer leaves holds on to nothing.
  ten->Notify(GRPMESSAGE::PAGE_POINTER_LEFT, nullptr);
  EXPECT_EQ(page->GetCapturedWidget(), nullptr);
  direct.Unsubscribe(ten);
}

TEST_F(DropList, TheScrollersThumbScrollsTheBox) {
  DROPLIST* ten = List("ten");
  ASSERT_NE(ten, nullptr);
  for (int i = 0; i < 5; i++) ten->AddOption("more " + std::to_string(i));
  ASSERT_TRUE(ten->Open());
  DROPLIST::SCROLLER* scroller = ten->GetScroller();
  ASSERT_LT(scroller->GetMinimum(), scroller->GetMaximum());
  // Past the end of the track: the whole range.
  scroller->SetFromPointer(1e6f);
  scroller->UpdateThumb(0, 0);
  EXPECT_FLOAT_EQ(ten->GetDropBox()->GetScrollPosition().y, -(scroller->GetMaximum() - scroller->GetMinimum()));
  scroller->SetFromPointer(-5.0f);
  scroller->UpdateThumb(0, 0);
  EXPECT_EQ(ten->GetDropBox()->GetScrollPosition().y, 0.0f);
  // A release on the scroller gives the pointer back to the box.
  page->SetCapturedWidget(scroller);
  EXPECT_FALSE(scroller->Notify(GRPMESSAGE::PAGE_BUTTON_RELEASED, nullptr));
  EXPECT_EQ(page->GetCapturedWidget(), ten->GetDropBox());
}

TEST_F(DropList, ClearingTheFormKeepsTheOptionsAndRemovingChildrenDropsThem) {
  DROPLIST* nine = List("nine");
  ASSERT_NE(nine, nullptr);
  nine->SelectIndex(4);
  GRPWIDGET* text = page->FindWidgetByName("t");
  ASSERT_NE(text, nullptr);
  // Submitted pairs are keyed by the fields' ids.
  ASSERT_TRUE(text->Submit("f"));
  EXPECT_NE(page->FindWidgetByName("f")->GetSubmittedData().find("\"nine\":\"v5\""), std::string::npos);
  ASSERT_TRUE(text->ClearForm("f"));
  EXPECT_EQ(nine->GetOptions().size(), 9u);
  EXPECT_TRUE(nine->GetSelection().empty());
  for (DROPLIST::OPTION* option : nine->GetOptions()) EXPECT_EQ(option->GetState(), 0);
  EXPECT_EQ(nine->GetText(), "");
  EXPECT_EQ(nine->GetValue(), "v1");  // no choice: the first option's

  DROPLIST::DROPBOX* box = nine->GetDropBox();
  nine->RemoveAllChildren();
  EXPECT_TRUE(nine->GetOptions().empty());
  EXPECT_EQ(nine->GetDropBox(), box);
  EXPECT_NE(nine->GetScroller(), nullptr);
  EXPECT_EQ(nine->GetValue(), "");
  // Options added afterwards start over.
  ASSERT_TRUE(nine->AddOption("again"));
  EXPECT_EQ(nine->GetOptions()[0]->GetIndex(), 1);
  EXPECT_EQ(nine->GetText(), "again");
}

TEST_F(DropList, AListDiesWithItsOpenBoxWithoutLeavingTheCaptureBehind) {
  DROPLIST* ten = List("ten");
  ASSERT_NE(ten, nullptr);
  ASSERT_TRUE(ten->Open());
  ASSERT_EQ(page->GetCapturedWidget(), ten->GetDropBox());
  DROPLIST::OPTION* third = ten->GetOptions()[2];
  const uint32_t before = page->GetWidgets().GetSize();
  page->RemoveWidget(ten);
  EXPECT_EQ(page->GetCapturedWidget(), nullptr);
  // The options went with it, and left the page's list.
  EXPECT_LT(page->GetWidgets().GetSize() + 10, before);
  for (uint32_t i = 0; i < page->GetWidgets().GetSize(); i++) EXPECT_NE(page->GetWidgets().Get(i), third);
}

TEST_F(DropList, AChosenOptionRemovedOnItsOwnLeavesTheSelection) {
  DROPLIST* nine = List("nine");
  ASSERT_NE(nine, nullptr);
  ASSERT_TRUE(nine->SelectIndex(2));
  page->RemoveWidget(nine->GetOptions()[2]);
  EXPECT_TRUE(nine->GetSelection().empty());
  EXPECT_EQ(nine->GetOptions().size(), 8u);
  EXPECT_EQ(nine->GetValue(), "v1");
}
