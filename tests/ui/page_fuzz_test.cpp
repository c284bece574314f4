// Fixed-seed mutation fuzz: hand-written pages cut, spliced and salted with
// markup, references and CSS pieces, each loaded and laid out. What is
// checked is that nothing the sanitizers watch goes wrong and that a page
// either builds or keeps its state 0. The form controls the factory makes
// are then worked with random values: options added, chosen, opened and
// closed, thumbs moved, digits typed.
#include <fstream>
#include <vector>
#include <random>
#include <sstream>

#include "GRPWIDGETCONTROLS.h"
#include "HtmlPageFixture.h"

namespace {

const char* const PIECES[] = {
    "<div>",
    "</div>",
    "<p id='x'>",
    "</p>",
    "<style>",
    "</style>",
    "<input type='hidden' name='n'/>",
    "<input type='checkbox' name='c' checked='1'/>",
    "<input type='number' value='abc'>12a</input>",
    "<progress/>",
    "<input type='range' max='abc' min='-3' value='9' style='writing-mode:vertical-rl'/>",
    "<input type='range' max='99999999999' min='5'/>",
    "<select>",
    "<option>",
    "<option value='",
    "</option>",
    " max='",
    " min='",
    "-2147483649",
    "<table><tr><td colspan='2'>",
    "</td></tr></table>",
    "<br/>",
    "<img src='a.png'/>",
    "&amp;",
    "&amp;lt;",
    "&#37;",
    "&#x41;",
    "&#1114112;",
    "&#-5;",
    "&nbsp;",
    "&foo;",
    "& ;",
    "&",
    ";",
    "\\u00e9",
    "\\ud83d\\ude00",
    "\\ud83d",
    "\\udc00",
    "\\u",
    "%s%n%d",
    " style='",
    " width='100'",
    " height='-3'",
    " class='a b'",
    " id=''",
    " action='go'",
    " maxlength='2'",
    "div { width: 50%; }",
    ":hover",
    ":active",
    "z-index: 3;",
    "display: none;",
    "position: absolute;",
    "{",
    "}",
    "'",
    "\"",
    "<",
    ">",
    "/>",
    "<!-- x -->",
    "<![CDATA[<p>]]>",
    "\xC3",
    "\xF0\x9F",
    "\n",
    "\t",
};

std::string ReadData(const char* name) {
  std::string path = QUORL_TEST_DATA_DIR "/ui/";
  path += name;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Mutate(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; e++) {
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 4) {
      case 0: text.insert(at, PIECES[random() % std::size(PIECES)]); break;
      case 1: text.erase(at, random() % 24); break;
      case 2:
        if (!text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256);
        break;
      default: {
        const size_t from = text.empty() ? 0 : random() % text.size();
        text.insert(at, text.substr(from, random() % 40));
        break;
      }
    }
  }
  return text;
}

// Random work on every control of the page. It deletes words (a choice
// rebuilds the list's text) but never a control, so the controls are
// listed first.
void WorkControls(GRPWIDGETPAGEHTML& page, std::mt19937& random) {
  std::vector<GRPWIDGET*> widgets;
  for (uint32_t i = 0; i < page.GetWidgets().GetSize(); i++) {
    GRPWIDGET* widget = page.GetWidgets().Get(i);
    if (dynamic_cast<DROPLIST*>(widget) || dynamic_cast<SLIDER*>(widget) || dynamic_cast<INPUTNUMBER*>(widget) ||
        dynamic_cast<PROGRESS*>(widget)) {
      widgets.push_back(widget);
    }
  }
  const auto number = [&random] { return static_cast<int>(random() % 40) - 10; };
  for (GRPWIDGET* widget : widgets) {
    if (auto* list = dynamic_cast<DROPLIST*>(widget)) {
      const int before = static_cast<int>(list->GetOptions().size());
      for (int i = static_cast<int>(random() % 12); i > 0; i--) {
        list->AddOption(Mutate("o\"<b>&amp;", random), random() % 2 ? Mutate("v", random) : std::string());
      }
      list->SelectIndex(static_cast<int>(random() % static_cast<unsigned>(before + 13)) - 1);
      if (random() % 2) list->Open();
      list->GetScroller()->SetFromPointer(static_cast<float>(number() * 10));
      list->GetScroller()->UpdateThumb(0, 0);
      list->Notify(GRPMESSAGE::PAGE_BUTTON_PRESSED, nullptr);
      list->GetValue();
    } else if (auto* slider = dynamic_cast<SLIDER*>(widget)) {
      slider->SetThumbProportion(number(), number());
      slider->SetFromPointer(static_cast<float>(number() * 20));
      slider->UpdateThumb(0, 0);
      slider->ValueToPosition(number());
    } else if (auto* input = dynamic_cast<INPUTNUMBER*>(widget)) {
      for (int i = 0; i < 4; i++) input->OnCharacter("0123456789.\bx"[random() % 13]);
    } else if (auto* bar = dynamic_cast<PROGRESS*>(widget)) {
      bar->SetMax(number());
      bar->SetValue(number());
    }
  }
  if (page.GetRoot()) page.GetRoot()->Update();
}

}  // namespace

using HtmlPageFuzz = HtmlPageFixture;

TEST_F(HtmlPageFuzz, MutatedPagesLoadOrFailCleanly) {
  QUORL::DEBUG::PRINTER* quiet = new LogCapture();  // keeps the run's output short
  // The menu page whole, and small pages of the other kinds: a mutation of
  // the menu keeps most of its words, which cost the most to build.
  const std::string seeds[] = {
      ReadData("menu.html"),
      "<html><style>input:focus{width:5px}</style><form action='a'><input type='hidden' name='t'/>"
      "<input type='checkbox' name='c' checked='1'/><select name='s'><option>&amp;</option></select></form></html>",
      "<html><table><tr><td colspan='2' width='10%'>x</td></tr><tr><td rowspan='0'>&#37;</td></tr></table></html>",
      "<html><form><select id='s' name='s'><option value='1'>a</option><option>b &amp; c</option></select>"
      "<input type='range' max='10' min='10' value='3'/><input type='range' max='5x' min='-2' "
      "style='writing-mode:vertical-lr'/><input type='number' value='x'>7</input><progress/></form></html>"};
  std::mt19937 random(20261215);
  GRPWIDGETPAGEHTML page("fuzz.html");
  int built = 0;
  for (int round = 0; round < 3000; round++) {
    // The menu one round in ten, the controls' page one in ten.
    const size_t seed = round % 10 == 0 ? 0 : round % 10 == 5 ? 3 : 1 + round % 2;
    const std::string text = Mutate(seeds[seed], random);
    page.SetSource(text);
    const int result = page.Load();
    ASSERT_TRUE(result == 0 || result == 1 || result == 2) << result;
    if (result == 0) {
      built++;
      ASSERT_EQ(page.GetState(), 1);
      ASSERT_NE(page.GetRoot(), nullptr);
      page.GetRoot()->Update();
      if (round % 5 == 0) WorkControls(page, random);
    } else {
      ASSERT_EQ(page.GetState(), 0);
    }
    if (page.GetRoot() && round % 7 == 0) page.AppendMarkup(Mutate("<p id='f'>x</p>", random), page.GetRoot(), nullptr);
  }
  delete quiet;
  EXPECT_GT(built, 300);  // enough of them build to reach layout
}
