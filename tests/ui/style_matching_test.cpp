// Selector matching and the cascade: chains against widgets and their
// parents, candidates collected by name, states re-tested at each restyle,
// sheet order, the inline rule last.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LOG.h"
#include "WidgetFixture.h"

namespace {

// y#top > (z#z, div#d > (p#direct, span#s > p#deep), a#link, b#bold > i#inner,
// em#classy with the classes "y x", note#n > note#nn).
class StyleMatching : public WidgetFixture {
 protected:
  StyleMatching() {
    Make("y", "top");
    Make("z", "z");
    GRPWIDGET* div = Make("div", "d");
    Make("p", "direct", div, "x");
    Make("p", "deep", Make("span", "s", div));
    Make("a", "link");
    Make("i", "inner", Make("b", "bold"));
    Make("em", "classy", nullptr, "y x");
    Make("note", "nn", Make("note", "n"));
  }

  TESTWIDGET* Get(const std::string& name) {
    return static_cast<TESTWIDGET*>(name == "top" ? page.GetRoot() : page.GetRoot()->FindByName(name));
  }

  // The first rule of the text, kept in a sheet of the test's own.
  GRPWIDGETSTYLECLASS* Rule(const std::string& css) {
    sheets.emplace_back(new GRPWIDGETSTYLESHEET());
    page.GetStyleProcessor()->ParseSheet(sheets.back().get(), css);
    return sheets.back()->rules.GetSize() ? sheets.back()->rules.Get(0) : nullptr;
  }

  // The page's rules are matched again for every widget.
  void MatchAll() {
    for (uint32_t i = 0; i < page.GetWidgets().GetSize(); i++) page.MatchStyleRules(page.GetWidgets().Get(i));
  }

  std::vector<std::unique_ptr<GRPWIDGETSTYLESHEET>> sheets;
};

// A sheet written back as style text.
std::string ToCSS(const GRPWIDGETSTYLESHEET& sheet) {
  static const char* prefixes[] = {"", "#", ".", "", "@", "*"};
  static const char* states[] = {"hover",   "active", "hold",     "visited", "focus",
                                 "checked", "",       "disabled", "drag",    "selected"};
  std::string css;
  for (uint32_t i = 0; i < sheet.rules.GetSize(); i++) {
    const GRPWIDGETSTYLECLASS* rule = sheet.rules.Get(i);
    for (const GRPWIDGETSTYLESELECTOR* part : rule->chain) {
      css += std::string(prefixes[part->kind]) + part->name;
      for (int bit = 0; bit < 10; bit++) {
        if (part->state == 1 << bit) css += std::string(":") + states[bit];
      }
      css += " ";
    }
    css += "{";
    for (const auto& [id, declaration] : rule->declarations) css += declaration->name + ":" + declaration->value + ";";
    css += "}\n";
  }
  return css;
}

}  // namespace

TEST_F(StyleMatching, ChainsMatchTheWidgetAndItsDirectParents) {
  struct CASE {
    const char* css;
    const char* widget;
    int state;
    bool matches;
  } cases[] = {
      {"div p {}", "direct", 0, true},
      {"div p {}", "deep", 0, false},  // a span stands between them
      {"#d p {}", "direct", 0, true},
      {"div > p {}", "direct", 0, false},  // ">" is a tag nobody has
      {"x y z {}", "z", 0, true},          // x has no widget left to test
      {"div z {}", "z", 0, false},
      {"a:hover {}", "link", 1, true},
      {"a:hover {}", "link", 17, false},  // hovered and focused at once
      {"a:hover {}", "link", 0, false},
      {"a {}", "link", 17, true},  // no state: any state
      {"* {}", "deep", 0, true},
      {"*:focus {}", "deep", 16, true},
      {"b * {}", "inner", 0, true},
      {"b * {}", "deep", 0, false},
      {".x {}", "classy", 0, true},
      {".y {}", "classy", 0, true},
      {".x {}", "direct", 0, true},
      {"p.x {}", "direct", 0, false},  // a compound is a tag name
      {"p.x {}", "classy", 0, false},
      {".em {}", "classy", 0, true},  // the class text starts with the tag
      {"#classy {}", "classy", 0, true},
      {"#Classy {}", "classy", 0, false},
      {"@classy {}", "classy", 0, false},
      {"input[type=text] {}", "deep", 0, true},  // an empty chain
      {"span input[type=text] {}", "deep", 0, false},
  };
  MatchAll();
  for (const CASE& c : cases) {
    GRPWIDGETSTYLECLASS* rule = Rule(c.css);
    ASSERT_NE(rule, nullptr) << c.css;
    TESTWIDGET* widget = Get(c.widget);
    ASSERT_NE(widget, nullptr) << c.widget;
    widget->SetRawState(c.state);
    EXPECT_EQ(rule->Matches(widget), c.matches) << c.css << " on " << c.widget << " in state " << c.state;
    widget->SetRawState(0);
  }
}

TEST_F(StyleMatching, FirstStateSharesABitWithTheWidget) {
  TESTWIDGET* link = Get("link");
  struct CASE {
    const char* css;
    int state;
    bool matches;
  } cases[] = {
      {"a:hover x {}", 17, true},
      {"a:hover x {}", 16, false},
      {"a x {}", 0, true},
      {"x a:focus {}", 2, true},
  };
  for (const CASE& c : cases) {
    link->SetRawState(c.state);
    EXPECT_EQ(Rule(c.css)->MatchFirstState(link), c.matches ? link : nullptr) << c.css << " " << c.state;
  }
  EXPECT_EQ(Rule("[a] {}")->MatchFirstState(link), nullptr);
}

TEST_F(StyleMatching, LaterRulesWinAndTheInlineRuleWinsLast) {
  page.ParseStyleSheet("note {width:10px} note {width:20px; height:4px} .nothing {width:99px}");
  page.ParseStyleSheet("note {margin-top:5px; margin:1px}");
  GRPWIDGET* n = Get("n");
  MatchAll();
  n->ApplyStyles();
  EXPECT_EQ(n->GetStyleValue(GRPSTYLEID::WIDTH), 20.0f);
  EXPECT_EQ(n->GetStyleValue(GRPSTYLEID::HEIGHT), 4.0f);
  // "margin" (style 100) runs before "margin-top" (101) whatever the text order.
  EXPECT_EQ(n->GetMargin(GRPWIDGET::TOP), 5.0f);
  EXPECT_EQ(n->GetMargin(GRPWIDGET::LEFT), 1.0f);
  // The inline rule comes after every sheet rule.
  EXPECT_TRUE(n->SetInlineStyle("width: 30px"));
  EXPECT_TRUE(n->GetDirty() & GRPWIDGETDIRTY::STYLES);
  n->Update();
  EXPECT_EQ(n->GetStyleValue(GRPSTYLEID::WIDTH), 30.0f);
  EXPECT_EQ(n->GetStyleValue(GRPSTYLEID::HEIGHT), 4.0f);
}

TEST_F(StyleMatching, CandidatesAreCollectedByNameAndRetestedWithStates) {
  page.ParseStyleSheet("a { z-index: 1 } a:hover { z-index: 4; width: 7px } y a {height: 3px} div a {height: 9px}");
  page.ParseStyleSheet("note note {width:2px} [x] {width:5px} * {padding-left: 6px}");
  TESTWIDGET* link = Get("link");
  link->ClearDirty(~0u);
  page.MatchStyleRules(link);
  // Collected by name with states ignored, and only where some part names
  // the widget: "div a" is a candidate, "[x]" (no chain) never is.
  ZVECTOR<GRPWIDGETSTYLECLASS*>& rules = page.GetStyleSheet(0)->rules;
  const uint32_t first = rules.GetSize() - 7;
  EXPECT_EQ(link->GetMatchedRules(),
            (std::vector<GRPWIDGETSTYLECLASS*>{rules.Get(first), rules.Get(first + 1), rules.Get(first + 2),
                                               rules.Get(first + 3), rules.Get(first + 6)}));
  // Once for every part that names the widget.
  page.MatchStyleRules(Get("nn"));
  EXPECT_EQ(Get("nn")->GetMatchedRules(),
            (std::vector<GRPWIDGETSTYLECLASS*>{rules.Get(first + 4), rules.Get(first + 4), rules.Get(first + 6)}));
  EXPECT_TRUE(link->GetDirty() & GRPWIDGETDIRTY::STYLES);
  EXPECT_FALSE(link->NeedsRuleMatching());

  link->Update();
  EXPECT_EQ(link->GetZIndex(), 1);
  EXPECT_EQ(link->GetStyleValue(GRPSTYLEID::HEIGHT), 3.0f);  // "div a" is collected but does not apply
  EXPECT_EQ(link->GetPadding(GRPWIDGET::LEFT), 6.0f);
  EXPECT_FALSE(link->HasStyle(GRPSTYLEID::WIDTH));

  // Hover: only a candidate written for the state lets the widget enter it;
  // the next restyle re-tests the same candidates.
  EXPECT_TRUE(link->ForceState(GRPWIDGETSTATE::HOVER));
  EXPECT_EQ(link->GetState(), GRPWIDGETSTATE::HOVER);
  EXPECT_TRUE(link->GetParent()->GetDirty() & GRPWIDGETDIRTY::LAYOUT);
  link->Update();
  EXPECT_EQ(link->GetZIndex(), 4);
  EXPECT_EQ(link->GetStyleValue(GRPSTYLEID::WIDTH), 7.0f);
  // Back to normal: the plain rule sets z-index again, the width stays.
  EXPECT_TRUE(link->ForceState(0));
  link->Update();
  EXPECT_EQ(link->GetZIndex(), 1);
  EXPECT_EQ(link->GetStyleValue(GRPSTYLEID::WIDTH), 7.0f);
  // No rule for focus: nothing changes.
  EXPECT_TRUE(link->ForceState(GRPWIDGETSTATE::FOCUS));
  EXPECT_EQ(link->GetState(), 0);
}

// Built-in and generated style texts, cut and mutated, go through the parser
// and then through matching, the cascade and the update loop on the test
// tree, with no sanitizer report.
TEST_F(StyleMatching, MutatedSheetsMatchAndApplySafely) {
  std::vector<std::string> seeds = {ToCSS(*page.GetStyleSheet(0))};
  std::mt19937 random(5150);
  const char* parts[] = {"div", "p", "a", "*", ".x", "#d", "y", "z", "note", "em", "b", "[t]", "@m", ">", ".y", "#n"};
  const char* states[] = {"", "", ":hover", ":focus", ":active", "::thumb", ":hover:focus"};
  const char* names[] = {"width", "height", "z-index", "margin", "margin-top", "color", "padding-left", "display"};
  const char* values[] = {"10px", "50%", "2em", "red", "1vh", "-3vw", "auto", "", "1e40", "nan", ".5"};
  for (int i = 0; i < 20; i++) {
    std::string css;
    for (int r = 0; r < 6; r++) {
      for (int p = 1 + random() % 3; p > 0; p--) css += std::string(parts[random() % 16]) + states[random() % 7] + " ";
      css += "{";
      for (int d = random() % 4; d > 0; d--)
        css += std::string(names[random() % 8]) + ":" + values[random() % 11] + ";";
      css += "}\n";
    }
    seeds.push_back(css);
  }
  // The tree is matched against the test's sheets alone from here on.
  for (uint32_t i = 0; i < page.GetWidgets().GetSize(); i++) page.GetWidgets().Get(i)->GetMatchedRules().clear();
  for (GRPWIDGETSTYLESHEET* sheet : page.GetStyleSheets()) delete sheet;
  page.GetStyleSheets().clear();

  const char alphabet[] = "{}:;,/*#.@[] \t\n:hover%pxemvw0123456789-+";
  int level = QUORL::DEBUG::GetLevel();
  QUORL::DEBUG::SetLevel(5);
  size_t applied = 0;
  for (int round = 0; round < 10000; round++) {
    std::string text = seeds[random() % seeds.size()];
    if (text.size() > 400) {
      size_t from = random() % (text.size() - 200);
      text = text.substr(from, 200 + random() % 200);
    }
    for (int e = random() % 6; e > 0 && !text.empty(); e--) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text.erase(at, 1 + random() % 6); break;
        case 1: text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]); break;
        case 2: text[at] = static_cast<char>(random() % 256); break;
        default: text = text.substr(0, at); break;
      }
    }
    page.ParseStyleSheet(text);
    MatchAll();
    Get("link")->SetRawState(1 << (random() % 10));
    page.GetRoot()->SetDirty(GRPWIDGETDIRTY::STYLES);
    page.GetRoot()->Update();
    for (uint32_t i = 0; i < page.GetWidgets().GetSize(); i++) {
      applied += page.GetWidgets().Get(i)->GetMatchedRules().size();
      page.GetWidgets().Get(i)->GetMatchedRules().clear();
    }
    delete page.GetStyleSheets().front();
    page.GetStyleSheets().clear();
  }
  QUORL::DEBUG::SetLevel(level);
  EXPECT_GT(applied, 10000u);
}
