// The form controls the HTML factory makes: check boxes, number inputs and
// progress bars, built from a page as an application gets them.
#include <cmath>
#include <memory>

#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETSTYLE.h"
#include "HtmlPageFixture.h"

namespace {

// Loads small HTML pages into a fresh GRPWIDGETPAGEHTML for each test and drives the widgets that
// come out of them. Controls are found by their element id and cast to the class the test expects.
// The first half sets values, texts and key codes and reads back the text, state or width that
// results. The second half feeds pointer positions to sliders and follows them through thumb
// offset, range value and the message sent to observers. The page owns the widgets under test, so
// pointers taken from it are good only until it is reset.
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
  // The page goes before the base fixture is torn down, the reverse of SetUp, so its widgets are
  // destroyed while what the fixture set up still stands.
  void TearDown() override {
    page.reset();
    HtmlPageFixture::TearDown();
  }
  // Gives null both when no widget has the name and when the widget is of another class, so
  // callers check the result before using it.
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
  // Fetched as a plain widget and checked first: a missing element would also make both casts
  // below null and let them pass for the wrong reason.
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
  // SetValue returns true even for a word it does not take. Coming after "1", this shows that
  // "yes" clears the box rather than leaving it as it was.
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
  // Counted after AddChild and not assumed to be 1, so the comparisons hold whatever the page
  // itself put in the box.
  const size_t before = box->GetChildren().size();
  box->RemoveAllChildren();
  EXPECT_EQ(box->GetChildren().size(), before);
  // Clearing the form runs every field's RemoveAllChildren.
  EXPECT_TRUE(box->ClearForm("f"));
  EXPECT_EQ(box->GetChildren().size(), before);
}

// Neither value='7' nor the content "12" reaches the text. RemoveAllChildren also puts "0" back,
// so clearing a form resets a number field, while a check box keeps its children.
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
  // A leading letter turns the text into "0", but letters after a digit stay, as in "12a". The
  // "\xC3\xB1" literal is split from "a" because "a" is a hex digit and would otherwise be read as
  // part of the escape. That case follows "3.5", so its "0" shows a reset and not the old text
  // kept.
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
  // Code 8 deletes the last character and does nothing on empty text. A digit replaces a text that
  // is exactly "0" ("0" then 5 gives "5"), but is appended to "10", giving "100". A point is
  // appended even to "0", and a second one is dropped: "1.5" with '.' and '2' ends as "1.52".
  const TYPECASE typed[] = {
      {"0", {'5'}, "5"},    {"", {'5'}, "5"}, {"0", {'.', '.'}, "0."},           {"1.5", {'.', '2'}, "1.52"},
      {"7", {8}, ""},       {"", {8}, ""},    {"12", {'x', 13, 'a', ' '}, "12"}, {"10", {'0'}, "100"},
      {"12a", {8, 8}, "1"},
  };
  for (const auto& [start, codes, result] : typed) {
    count->SetText(start);
    // Ignored codes such as 'x' or 13 return true as well, so the result does not tell whether the
    // text changed.
    for (int code : codes) EXPECT_TRUE(count->OnCharacter(code));
    EXPECT_EQ(count->GetText(), result) << start;
  }
}

TEST_F(FormControls, NumberInputTakesKeysThroughThePageFocus) {
  INPUTNUMBER* count = Control<INPUTNUMBER>("count");
  ASSERT_NE(count, nullptr);
  page->SetFocusedWidget(count);
  // From the initial "0": '4' replaces it, the first point gives "4.", the second is dropped, '2'
  // gives "4.2" and 'z' is ignored.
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
  // The width style holds a fraction of the whole, here 1 / 4, not a length.
  EXPECT_FLOAT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 0.25f);
  // A new width has to leave the widget marked for rule matching.
  EXPECT_TRUE(bar->NeedsRuleMatching());
  // Cut to the maximum.
  bar->SetValue(9);
  EXPECT_EQ(bar->GetProgressValue(), 4.0f);
  EXPECT_FLOAT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 1.0f);
  bar->SetValue(-3);
  EXPECT_EQ(bar->GetStyleValue(GRPSTYLEID::WIDTH), 0.0f);
}

// ---------------------------------------------------------------- sliders

namespace {

// "flat" has equal ends, so its range is zero. "h" and "word" carry limits that are only partly
// readable or not at all, and the value on "v" is there to show that it is ignored.
const char* SLIDERS =
    "<html><body>"
    "<input type='range' id='v' max='100' min='20' value='50' style='writing-mode:vertical-lr;height:200px'/>"
    "<input type='range' id='h' max=' +30px' min='-10'/>"
    "<input type='range' id='flat' max='7' min='7' style='writing-mode:vertical-lr;height:100px'/>"
    "<input type='range' id='word' max='abc' min='99999999999'/>"
    "</body></html>";

class Sliders : public HtmlPageFixture {
 protected:
  void SetUp() override {
    HtmlPageFixture::SetUp();
    page = std::make_unique<GRPWIDGETPAGEHTML>();
    page->SetSource(SLIDERS);
    ASSERT_EQ(page->Load(), 0);
    // Each widget is updated once here because the tests read content heights and thumbs straight
    // away.
    for (uint32_t i = 0; i < page->GetWidgets().GetSize(); i++) page->GetWidgets().Get(i)->Update();
  }
  void TearDown() override {
    page.reset();
    HtmlPageFixture::TearDown();
  }
  SLIDER* Slider(const char* name) { return dynamic_cast<SLIDER*>(page->FindWidgetByName(name)); }

  std::unique_ptr<GRPWIDGETPAGEHTML> page;
};

}  // namespace

// Keeps the codes of what it hears.
class HEARD : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return true;
  }
  // In order of arrival. The subjects are kept only to compare addresses, and tests clear the list
  // between cases.
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
};

TEST_F(Sliders, AttributesGiveTheRangeAndUnreadableOnesKeepZero) {
  SLIDER* v = Slider("v");
  SLIDER* h = Slider("h");
  SLIDER* word = Slider("word");
  ASSERT_TRUE(v && h && word);
  EXPECT_EQ(v->GetMaximum(), 100.0f);
  EXPECT_EQ(v->GetMinimum(), 20.0f);
  // Leading blanks and a sign are read; what follows the digits is not.
  EXPECT_EQ(h->GetMaximum(), 30.0f);
  EXPECT_EQ(h->GetMinimum(), -10.0f);
  // "abc" is no number and 99999999999 leaves the 32-bit range.
  EXPECT_EQ(word->GetMaximum(), 0.0f);
  EXPECT_EQ(word->GetMinimum(), 0.0f);
  // "value" does not move the thumb.
  EXPECT_EQ(v->GetRangeValue(), 0.0f);
  EXPECT_EQ(v->GetThumbOffset(), 0.0f);
}

TEST_F(Sliders, ThumbIsMadeOnceOutsideTheChildrenAndFollowsWritingMode) {
  SLIDER* v = Slider("v");
  SLIDER* h = Slider("h");
  ASSERT_TRUE(v && h);
  EXPECT_TRUE(v->IsVertical());
  EXPECT_FALSE(h->IsVertical());
  SLIDER::BAR* bar = v->GetBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName(), "bar");
  EXPECT_EQ(bar->GetParent(), v);
  EXPECT_EQ(bar->GetPage(), page.get());
  ASSERT_NE(bar->GetNode(), nullptr);
  // The thumb has the slider as parent but is not listed among its children, so a walk over the
  // children does not meet it.
  EXPECT_TRUE(v->GetChildren().empty());
  v->Rebuild();
  EXPECT_EQ(v->GetBar(), bar);
}

TEST_F(Sliders, VerticalPointerIsClampedToTheTrack) {
  SLIDER* v = Slider("v");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->GetContentHeight(), 200.0f);
  v->SetThumbLength(40.0f);
  struct CASE {
    float position, fraction, offset, value;
  };
  // Track 200, thumb 40, range 80.
  const CASE cases[] = {
      {-5.0f, 0.0f, 0.0f, 0.0f},     {20.0f, 0.0f, 0.0f, 0.0f},     {110.0f, 0.5625f, 90.0f, 45.0f},
      {180.0f, 1.0f, 160.0f, 80.0f}, {190.0f, 1.0f, 160.0f, 80.0f}, {500.0f, 1.0f, 160.0f, 80.0f},
  };
  for (const CASE& c : cases) {
    EXPECT_FLOAT_EQ(v->SetFromPointer(c.position), c.fraction) << c.position;
    EXPECT_FLOAT_EQ(v->GetThumbOffset(), c.offset) << c.position;
    EXPECT_FLOAT_EQ(v->GetRangeValue(), c.value) << c.position;
  }
  // Copies the offset left by the last case, 160, to the thumb's node.
  v->UpdateThumb(0, 0);
  EXPECT_FLOAT_EQ(v->GetBar()->GetNode()->GetPosition().y, 160.0f);
  EXPECT_FLOAT_EQ(v->GetBar()->GetNode()->GetPosition().x, 0.0f);
}

TEST_F(Sliders, AnEmptyRangeMovesTheThumbWithoutNaN) {
  SLIDER* flat = Slider("flat");
  ASSERT_NE(flat, nullptr);
  flat->SetThumbLength(20.0f);
  const float fraction = flat->SetFromPointer(60.0f);
  EXPECT_FALSE(std::isnan(fraction));
  EXPECT_EQ(flat->GetRangeValue(), 0.0f);
  // The thumb still moves: 60 less half of 20 is 50, within a travel of 80. Only the value stays
  // at zero.
  EXPECT_FLOAT_EQ(flat->GetThumbOffset(), 50.0f);
  EXPECT_FALSE(std::isnan(flat->ValueToPosition(7)));
  EXPECT_FALSE(std::isnan(flat->GetVisiblePosition()));
  SLIDER* h = Slider("h");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(std::isnan(h->SetFromPointer(10.0f)));
}

TEST_F(Sliders, ThumbProportionHasAFloorAndEveryMovePublishes64) {
  SLIDER* v = Slider("v");
  ASSERT_NE(v, nullptr);
  HEARD listener;
  listener.Subscribe(v);
  struct CASE {
    int visible, total;
    float length;
  };
  // 9 of 11 gives about 163.6 of the 200 track. 1 of 100 would give 2 and is raised to 20. A total
  // of zero fills the track instead of dividing by it.
  const CASE cases[] = {{9, 11, 200.0f * 9 / 11}, {1, 100, 20.0f}, {0, 0, 200.0f}, {10, 10, 200.0f}};
  for (const CASE& c : cases) {
    listener.heard.clear();
    v->SetThumbProportion(c.visible, c.total);
    EXPECT_FLOAT_EQ(v->GetThumbLength(), c.length) << c.visible << "/" << c.total;
    EXPECT_FLOAT_EQ(v->GetBar()->GetOwnStyleValue(GRPSTYLEID::HEIGHT), c.length);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, GRPMESSAGE::SLIDER_CHANGED);
    EXPECT_EQ(listener.heard[0].second, v);
  }
  // The listener dies with this body, before TearDown frees the slider, so the link is cut here.
  listener.Unsubscribe(v);
}

TEST_F(Sliders, ReleasesReachTheParentAs42FromTheSlider) {
  RECORDINGWIDGET holder;
  SLIDER* slider = new SLIDER();
  holder.AddChild(slider);
  for (int code : {42, 54, 58}) {
    holder.heard.clear();
    // The subject passed is null, yet the parent must hear the slider itself, under code 42 for
    // all three codes.
    slider->Notify(code, nullptr);
    ASSERT_EQ(holder.heard.size(), 1u) << code;
    EXPECT_EQ(holder.heard[0].first, 42);
    EXPECT_EQ(holder.heard[0].second, slider);
  }
  // No parent: nobody to tell, and nothing breaks.
  SLIDER loose;
  EXPECT_FALSE(loose.Notify(58, nullptr));
}

TEST_F(Sliders, PointerOverOrHeldMovesTheVerticalThumb) {
  SLIDER* v = Slider("v");
  ASSERT_NE(v, nullptr);
  SCRIPTEDMOUSE mouse;
  page->AddCursor(&mouse);
  v->SetThumbLength(40.0f);
  HEARD listener;
  listener.Subscribe(v);
  const GRPVECTOR at = v->GetWorldPosition();
  // The pointer position a widget reads is the cursor's page position.
  mouse.GetCursor(0)->Set(at.x + 5, at.y + 110, 0);
  // The slider works out the local position, 110, from the cursor, which gives the same 90 and 45
  // as SetFromPointer(110).
  v->Notify(GRPMESSAGE::PAGE_BUTTON_HELD, nullptr);
  EXPECT_FLOAT_EQ(v->GetThumbOffset(), 90.0f);
  EXPECT_FLOAT_EQ(v->GetRangeValue(), 45.0f);
  EXPECT_FLOAT_EQ(v->GetBar()->GetNode()->GetPosition().y, 90.0f);
  mouse.GetCursor(0)->Set(at.x + 5, at.y + 500, 0);
  v->Notify(GRPMESSAGE::PAGE_POINTER_MOVE, nullptr);
  EXPECT_FLOAT_EQ(v->GetThumbOffset(), 160.0f);
  EXPECT_FLOAT_EQ(v->GetRangeValue(), 80.0f);
  int moves = 0;
  // Other messages may be heard too, so only the slider's own are counted: one for the held button
  // and one for the move.
  for (const auto& [code, subject] : listener.heard) moves += code == GRPMESSAGE::SLIDER_CHANGED ? 1 : 0;
  EXPECT_EQ(moves, 2);
  listener.Unsubscribe(v);
  // The page was given the address of the local mouse, so it is destroyed first. The reset in
  // TearDown then finds nothing to do.
  page.reset();
}
