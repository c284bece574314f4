// Widget states, pointer messages and actions on pages built from HTML
// text: clicks reach the page's queue only through ":active" rules, the
// action's commands run in order before the click, holds, radio groups,
// closing the page, forms and characters.
#include <string>
#include <utility>
#include <vector>

#include "GRPWIDGETPASS.h"
#include "HtmlPageFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Writes what it does to a journal shared with the test.
class ACTIONWIDGET : public GRPWIDGET {
 public:
  bool DoAction(const std::string& command) override {
    if (journal) journal->push_back("do " + command);
    return GRPWIDGET::DoAction(command);
  }
  bool PlaySound(const std::string& file) override {
    if (journal) journal->push_back("play " + file);
    return GRPWIDGET::PlaySound(file);
  }
  Journal* journal = nullptr;
};

class ACTIONFACTORY : public HTMLWIDGETFACTORY {
 public:
  explicit ACTIONFACTORY(Journal* journal) : journal(journal) {}
  GRPWIDGET* CreateWidget(const std::string&, const std::string&) override {
    auto* widget = new ACTIONWIDGET();
    widget->journal = journal;
    return widget;
  }
  Journal* journal;
};

// Writes the messages it hears, with the subject's name.
class LISTENER : public GRPOBSERVER {
 public:
  explicit LISTENER(Journal* journal) : journal(journal) {}
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    if (journal) journal->push_back("heard " + std::to_string(message));
    return true;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const auto& [code, subject] : heard) codes.push_back(code);
    return codes;
  }
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
  Journal* journal;
};

class WidgetActions : public HtmlPageFixture {
 protected:
  // A page of the text, owned by a pass when `inPass`.
  GRPWIDGETPAGEHTML* Page(const std::string& html, bool inPass = true) {
    auto* page = new GRPWIDGETPAGEHTML("test.html", new GRPSTYLEPROCESSORCSS(), new ACTIONFACTORY(&journal));
    page->SetSource(html);
    EXPECT_EQ(page->Load(), 0);
    if (inPass) {
      pass.InsertPage(page);
    } else {
      loose.reset(page);
    }
    return page;
  }
  std::vector<int> Queued(GRPWIDGETPAGE* page) {
    std::vector<int> codes;
    for (const GRPWIDGETPAGE::MESSAGE& message : page->GetMessageQueue()) codes.push_back(message.code);
    return codes;
  }

  Journal journal;
  GRPWIDGETPASS pass;
  std::unique_ptr<GRPWIDGETPAGEHTML> loose;
};

const char* BUTTONS =
    "<html><style>button:active { color: red; } div:hover { color: blue; }</style><body>"
    "<button id='go' action='open:second.html;play:beep.wav'>go</button>"
    "<button id='lost' action='open:x;play:y'>lost</button>"
    "<div id='plain' action='play:z'>plain</div>"
    "</body></html>";

}  // namespace

TEST_F(WidgetActions, PressRunsTheCommandsInOrderBeforeTheClick) {
  WriteFile("second.html", "<html><body><p id='hello'>hi</p></body></html>");
  GRPWIDGETPAGE* page = Page(BUTTONS);
  GRPWIDGET* go = page->FindWidgetByName("go");
  ASSERT_NE(go, nullptr);
  LISTENER direct(&journal);
  direct.Subscribe(go);
  LISTENER fromPass(nullptr);
  fromPass.Subscribe(&pass);

  EXPECT_TRUE(go->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_EQ(go->GetState(), GRPWIDGETSTATE::ACTIVE);
  const Journal expected = {"do open:second.html", "do play:beep.wav", "play beep.wav", "heard 38"};
  EXPECT_EQ(journal, expected);
  // The page was made and opened; the sound went out from the pass at once,
  // the click waits in the page's queue.
  GRPWIDGETPAGE* second = pass.FindPage("second.html");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pass.GetOpenPages().back(), second);
  // The new page loaded (31), then the sound (48).
  EXPECT_EQ(fromPass.Codes(), std::vector<int>({31, 48}));
  ASSERT_EQ(fromPass.heard.size(), 2u);
  EXPECT_EQ(fromPass.heard[1].second, go);
  EXPECT_EQ(Queued(page), std::vector<int>({38}));

  // The release puts it back to 0 without another click.
  EXPECT_FALSE(go->Notify(GRPMESSAGE::PAGE_BUTTON_RELEASED, nullptr));
  EXPECT_EQ(go->GetState(), 0);
  EXPECT_EQ(Queued(page), std::vector<int>({38}));
}

TEST_F(WidgetActions, AFailingOpenStopsTheRestOfTheAction) {
  // Without a pass no page can be opened.
  GRPWIDGETPAGE* page = Page(BUTTONS, false);
  GRPWIDGET* lost = page->FindWidgetByName("lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_FALSE(lost->RunAction());
  EXPECT_EQ(journal, Journal({"do open:x"}));
  // The click itself still happens.
  journal.clear();
  EXPECT_TRUE(lost->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_EQ(journal, Journal({"do open:x"}));
  EXPECT_EQ(Queued(page), std::vector<int>({38}));
}

TEST_F(WidgetActions, WithoutAnActiveRuleAPressIsNoClick) {
  GRPWIDGETPAGE* page = Page(BUTTONS);
  GRPWIDGET* plain = page->FindWidgetByName("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->Notify(GRPMESSAGE::PAGE_POINTER_ENTERED, nullptr));
  EXPECT_EQ(plain->GetState(), GRPWIDGETSTATE::HOVER);
  EXPECT_FALSE(plain->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_EQ(plain->GetState(), GRPWIDGETSTATE::HOVER);
  EXPECT_TRUE(journal.empty());  // no action either
  // Entered (43) and hovered (39), nothing more.
  EXPECT_EQ(Queued(page), std::vector<int>({43, 39}));
  EXPECT_FALSE(plain->SetState(GRPWIDGETSTATE::ACTIVE));
  EXPECT_EQ(plain->GetState(), GRPWIDGETSTATE::HOVER);
}

TEST_F(WidgetActions, AHeldPressClicksThenHoldsAndRunsTheActionTwice) {
  GRPWIDGETPAGE* page = Page(
      "<html><style>button:active { color: red; } button:hold { color: blue; } button { color: black; }</style>"
      "<body><button id='b' action='play:tick.wav'>b</button></body></html>");
  GRPWIDGET* button = page->FindWidgetByName("b");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->HasStateRule(GRPWIDGETSTATE::HOLD));
  EXPECT_TRUE(button->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_TRUE(button->Notify(GRPMESSAGE::PAGE_BUTTON_HELD_LONG, nullptr));
  EXPECT_EQ(button->GetState(), GRPWIDGETSTATE::HOLD);
  EXPECT_EQ(Queued(page), std::vector<int>({38, 40}));
  EXPECT_EQ(journal, Journal({"do play:tick.wav", "play tick.wav", "do play:tick.wav", "play tick.wav"}));
  // Release and leave keep the hold; the next press only clears it.
  EXPECT_FALSE(button->Notify(GRPMESSAGE::PAGE_BUTTON_RELEASED, nullptr));
  EXPECT_FALSE(button->Notify(GRPMESSAGE::PAGE_POINTER_LEFT, nullptr));
  EXPECT_EQ(button->GetState(), GRPWIDGETSTATE::HOLD);
  EXPECT_FALSE(button->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr));
  EXPECT_EQ(button->GetState(), 0);
}

TEST_F(WidgetActions, BoxesOfOneNameAreARadioGroup) {
  GRPWIDGETPAGE* page = Page(
      "<html><style>input:checked { color: red; } input { color: black; }</style><body><form id='f'>"
      "<input type='checkbox' id='a' name='deck'/><input type='checkbox' id='b' name='deck'/>"
      "<input type='checkbox' id='lone'/></form></body></html>");
  GRPWIDGET* a = page->FindWidgetByName("a");
  GRPWIDGET* b = page->FindWidgetByName("b");
  GRPWIDGET* lone = page->FindWidgetByName("lone");
  ASSERT_TRUE(a && b && lone);
  auto pressed = [&](GRPWIDGET* widget) {
    page->GetMessageQueue().clear();
    widget->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr);
    std::vector<std::pair<std::string, int>> out;
    for (const GRPWIDGETPAGE::MESSAGE& message : page->GetMessageQueue())
      out.push_back({message.widget->GetName(), message.code});
    return out;
  };
  using Out = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(pressed(a), Out({{"a", 45}}));
  EXPECT_EQ(pressed(b), Out({{"a", 46}, {"b", 45}}));
  EXPECT_EQ(a->GetState(), 0);
  EXPECT_EQ(b->GetState(), GRPWIDGETSTATE::CHECKED);
  // A radio button stays checked; a plain check box unchecks.
  EXPECT_EQ(pressed(b), Out());
  EXPECT_EQ(b->GetState(), GRPWIDGETSTATE::CHECKED);
  EXPECT_EQ(pressed(lone), Out({{"lone", 45}}));
  EXPECT_EQ(pressed(lone), Out({{"lone", 46}}));
  EXPECT_EQ(lone->GetState(), 0);
}

TEST_F(WidgetActions, CloseBareOrWithAnyArgumentClosesThePage) {
  for (const char* command : {"close", "close:any", "close:"}) {
    GRPWIDGETPAGE* page = Page("<html><body><p id='p'>x</p></body></html>");
    GRPWIDGET* widget = page->FindWidgetByName("p");
    ASSERT_NE(widget, nullptr);
    const size_t before = pass.GetCommands().size();
    EXPECT_TRUE(widget->DoAction(command)) << command;
    ASSERT_EQ(pass.GetCommands().size(), before + 1) << command;
    EXPECT_EQ(pass.GetCommands().back().code, GRPWIDGETPASS::CLOSE);
    EXPECT_EQ(pass.GetCommands().back().pageId, page->GetPageId());
    EXPECT_EQ(page->GetState(), 4);
  }
}

TEST_F(WidgetActions, VerbsAndTheirAnswers) {
  GRPWIDGETPAGE* page = Page("<html><body><p id='p'>x</p><p id='q'>y</p></body></html>");
  GRPWIDGET* p = page->FindWidgetByName("p");
  GRPWIDGET* q = page->FindWidgetByName("q");
  ASSERT_TRUE(p && q);
  EXPECT_TRUE(p->DoAction("dance:now"));
  EXPECT_TRUE(p->DoAction("dance"));
  EXPECT_TRUE(p->DoAction(""));
  EXPECT_TRUE(p->DoAction("hide:q"));
  EXPECT_FALSE(q->GetVisibleFlag());
  EXPECT_TRUE(p->DoAction("show:q"));
  EXPECT_TRUE(q->GetVisibleFlag());
  EXPECT_TRUE(p->DoAction("hide:nobody"));
  // Keys go to the focused widget only, and must be whole numbers.
  EXPECT_FALSE(p->DoAction("key:65"));
  page->SetFocusedWidget(q);
  q->SetText("");
  for (const char* bad : {"key:abc", "key:", "key:12x", "key:99999999999", "key:-99999999999"})
    EXPECT_FALSE(p->DoAction(bad)) << bad;
  EXPECT_EQ(q->GetText(), "");
  EXPECT_TRUE(p->DoAction("key:65"));
  EXPECT_TRUE(p->DoAction("key:233"));
  EXPECT_EQ(q->GetText(), "A\xC3\xA9");
  // An empty action and one with empty pieces run what they hold.
  p->SetAction("");
  EXPECT_TRUE(p->RunAction());
  p->SetAction(";hide:q;");
  EXPECT_TRUE(p->RunAction());
  EXPECT_FALSE(q->GetVisibleFlag());
}

TEST_F(WidgetActions, CharactersEditTheText) {
  GRPWIDGETPAGE* page = Page("<html><body><p id='p'></p></body></html>");
  GRPWIDGET* p = page->FindWidgetByName("p");
  ASSERT_NE(p, nullptr);
  p->SetText("");
  EXPECT_TRUE(p->OnCharacter(8));
  EXPECT_EQ(p->GetText(), "");
  EXPECT_TRUE(p->OnCharacter('o'));
  EXPECT_TRUE(p->OnCharacter(0x20AC));  // three bytes
  EXPECT_TRUE(p->OnCharacter(13));
  EXPECT_EQ(p->GetText(), "o\xE2\x82\xAC");
  EXPECT_TRUE(p->OnCharacter(8));  // the whole euro sign goes
  EXPECT_EQ(p->GetText(), "o");
}

TEST_F(WidgetActions, SubmitWritesTheFieldsAsJson) {
  GRPWIDGETPAGE* page = Page(
      "<html><body><form id='f'><input id='who'/><div><textarea id='note'></textarea></div></form>"
      "<form id='empty'><p id='inside'>x</p></form><p id='out'>o</p></body></html>");
  GRPWIDGET* form = page->FindWidgetByName("f");
  GRPWIDGET* who = page->FindWidgetByName("who");
  GRPWIDGET* note = page->FindWidgetByName("note");
  GRPWIDGET* inside = page->FindWidgetByName("inside");
  ASSERT_TRUE(form && who && note && inside);
  LISTENER fromPass(nullptr);
  fromPass.Subscribe(&pass);
  LogCapture log;

  who->SetText("ana");
  note->SetText("hola");
  EXPECT_TRUE(who->DoAction("submit:"));  // no name: the nearest form
  EXPECT_EQ(form->GetSubmittedData(), "{\"who\":\"ana\",\"note\":\"hola\"\n}\n");
  ASSERT_EQ(fromPass.heard.size(), 1u);
  EXPECT_EQ(fromPass.heard[0].first, GRPMESSAGE::FORM_SUBMITTED);
  EXPECT_EQ(fromPass.heard[0].second, form);
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::Submit"),
            std::vector<std::string>({"Post submited: {\"who\":\"ana\",\"note\":\"hola\"\n}\n"}));

  // Quotes, backslashes and control characters stay inside their strings.
  who->SetText("a\"b\\c\x01");
  note->SetText("\x1f");
  EXPECT_TRUE(inside->Submit("f"));
  EXPECT_EQ(form->GetSubmittedData(), "{\"who\":\"a\\\"b\\\\c\\u0001\",\"note\":\"\\u001f\"\n}\n");

  EXPECT_TRUE(inside->Submit(""));
  EXPECT_EQ(page->FindWidgetByName("empty")->GetSubmittedData(), "{\n}\n");
  // No form: nothing.
  fromPass.heard.clear();
  EXPECT_TRUE(page->FindWidgetByName("out")->Submit("out"));
  EXPECT_TRUE(fromPass.heard.empty());
}

TEST_F(WidgetActions, ClearAndFillForms) {
  GRPWIDGETPAGE* page = Page(
      "<html><body><form id='f'><input id='who'/><textarea id='note'></textarea></form>"
      "<div id='box'><p>a</p><p>b</p></div></body></html>");
  GRPWIDGET* form = page->FindWidgetByName("f");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->FillForm("{\"who\":\"ana\",\"note\":\"hola\",\"nobody\":\"x\"}"));
  EXPECT_EQ(page->FindWidgetByName("who")->GetText(), "ana");
  EXPECT_EQ(page->FindWidgetByName("note")->GetText(), "hola");
  EXPECT_TRUE(form->FillForm("not json at all"));
  // Objects left open with distinct keys: the reader refuses the text (each
  // level reads the rest again), so nothing is filled in and the answer is no.
  std::string unclosed = "{\"who\": \"eva\", ";
  for (int i = 0; i < 60; ++i) unclosed += "\"k" + std::to_string(i) + "\": {";
  {
    LogCapture log;
    EXPECT_FALSE(form->FillForm(unclosed));
    EXPECT_EQ(log.From("GRPWIDGET::FillForm").size(), 1u);
  }
  EXPECT_EQ(page->FindWidgetByName("who")->GetText(), "ana");

  EXPECT_TRUE(form->DoAction("clear:f"));
  EXPECT_EQ(page->FindWidgetByName("who")->GetText(), "");
  EXPECT_EQ(page->FindWidgetByName("note")->GetText(), "");
  GRPWIDGET* box = page->FindWidgetByName("box");
  ASSERT_FALSE(box->GetChildren().empty());
  // An action may not empty a widget it lies inside: it would delete itself.
  GRPWIDGET* inner = box->GetChildren().front();
  EXPECT_TRUE(inner->ClearForm("box"));
  EXPECT_FALSE(box->GetChildren().empty());
  EXPECT_TRUE(form->ClearForm("box"));
  EXPECT_TRUE(box->GetChildren().empty());
  // A clear button inside the form still empties its fields.
  page->FindWidgetByName("who")->SetText("x");
  GRPWIDGET* button = page->AppendMarkup("<button id='wipe' action='clear:'>c</button>", form, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->RunAction());
  EXPECT_EQ(page->FindWidgetByName("who")->GetText(), "");
}
