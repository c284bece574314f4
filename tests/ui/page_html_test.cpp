// HTML pages: the text clean-up before the parse, page files, the widget
// tree an element becomes, fragments and the failures that must leave the
// page usable.
#include <functional>
#include <set>

#include "HtmlPageFixture.h"
#include "GRPSCREEN.h"
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPASS.h"
#include "PngWriter.h"

namespace {

// ConvertText edits its argument in place, so the text is taken by value: the caller's literal
// becomes a private copy that can be changed and handed back.
std::string Converted(std::string text) {
  GRPWIDGETPAGEHTML::ConvertText(text);
  return text;
}

// Gathers only the property names of a rule. Being a set, it ignores order and values, so the
// tests that compare it pin down exactly which declarations exist: an extra one fails just as a
// missing one does.
std::set<std::string> DeclarationNames(GRPWIDGETSTYLECLASS& rule) {
  std::set<std::string> names;
  for (const auto& [id, declaration] : rule.declarations) names.insert(declaration->name);
  return names;
}

}  // namespace

TEST(HtmlEntities, ReferencesAndEscapesBecomeUtf8AndMalformedOnesStay) {
  // Malformed or unknown references must come through byte for byte. The numeric limit is the last
  // Unicode code point, 0x10FFFF: 1114112 is 0x110000, one past it, and stays as text. A surrogate
  // pair is joined: d83d gives 0x3D * 0x400 = 0xF400, de00 adds 0x200, and with 0x10000 that is
  // 0x1F600, the same four bytes as the &#x1F600; row. A surrogate without its partner becomes
  // U+FFFD (EF BF BD), and the character after it is kept. A percent sign comes out doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"&amp;", "&"},
      {"&foo;", "&foo;"},
      {"& x;", "& x;"},
      {"a & b; &lt;", "a & b; <"},
      {"AT&T", "AT&T"},
      {"&;", "&;"},
      {"&NBSP;", "&NBSP;"},  // names are case-sensitive
      {"a&nbsp;b", "a b"},
      {"&Aacute;&ntilde;", "\xC3\x81\xC3\xB1"},
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#37;", "%%"},
      {"&#1114112;", "&#1114112;"},
      {"&#x110000;", "&#x110000;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#-1;", "&#-1;"},
      {"&#99999999999999999999999;", "&#99999999999999999999999;"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"\\u00e9", "\xC3\xA9"},
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
      {"\\ud83d", "\xEF\xBF\xBD"},
      {"\\ud83d\\u0041",
       "\xEF\xBF\xBD"
       "A"},
      {"\\udc00x", "\xEF\xBF\xBDx"},
      {"ab\\u12", "ab\\u12"},
      {"\\uzzzz", "\\uzzzz"},
      {"\\u0026amp;", "&"},  // escapes come first, references see their result
  };
  // The input is streamed into the message because the expected text alone would not tell which
  // row failed.
  for (const auto& [input, expected] : cases) EXPECT_EQ(Converted(input), expected) << input;
}

TEST(HtmlEntities, LowerCasingTouchesOnlyAsciiLetters) {
  // The characters '@' and '[' sit directly before 'A' and after 'Z' in ASCII, so a range check
  // that is off by one would change them. The bytes C3 81 are an upper-case accented letter in
  // UTF-8 and must stay as they are.
  std::string text = "ABC xyZ \xC3\x81 [@]";
  GRPWIDGETPAGEHTML::LowerCase(text);
  EXPECT_EQ(text, "abc xyz \xC3\x81 [@]");
}

TEST(HtmlFactory, TagAndTypeChooseTheWidget) {
  HTMLWIDGETFACTORY factory;
  // The factory is used here without a page, so the test itself deletes what it creates.
  GRPWIDGET* hidden = factory.CreateWidget("input", "hidden");
  EXPECT_FALSE(hidden->IsVisible());
  // The number is a keyword's code and not a length, which is why the unit is checked together
  // with the value.
  EXPECT_EQ(hidden->GetOwnStyleValue(GRPSTYLEID::DISPLAY), 5.0f);
  EXPECT_EQ(hidden->GetStyleUnit(GRPSTYLEID::DISPLAY), GRPSTYLEUNIT::KEYWORD);
  // The type "hidden" counts only on an input: a select with the same type stays visible, and so
  // does an empty tag. Only the first element spells out std::pair, which fixes the element type
  // for the bare braces after it.
  for (const auto& [tag, type] : {std::pair{"input", "text"}, {"input", ""}, {"select", "hidden"}, {"", ""}}) {
    GRPWIDGET* plain = factory.CreateWidget(tag, type);
    EXPECT_TRUE(plain->IsVisible()) << tag << " " << type;
    delete plain;
  }
  delete hidden;
}

using HtmlPage = HtmlPageFixture;

TEST_F(HtmlPage, MenuFileBuildsALowerCasedTreeWithItsStyleRules) {
  GRPWIDGETPAGEHTML page("menu.html");
  EXPECT_EQ(page.Load(), 0);
  EXPECT_EQ(page.GetState(), 1);
  EXPECT_EQ(page.GetName(), "menu.html");
  ASSERT_NE(page.GetRoot(), nullptr);
  EXPECT_EQ(page.GetRoot()->GetTag(), "html");
  // The root answers itself as its own root, so code climbing from any widget can also start at
  // the top.
  EXPECT_EQ(page.GetRoot()->GetRoot(), page.GetRoot());

  GRPWIDGET* start = page.FindWidgetByName("start");
  GRPWIDGET* exit = page.FindWidgetByName("exit");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(exit, nullptr);
  // Lookup by name is case-sensitive and the page's ids were lower-cased on loading, so the
  // capitalised spelling finds nothing.
  EXPECT_EQ(page.FindWidgetByName("Start"), nullptr);
  EXPECT_EQ(start->GetClass(), "button primary");
  EXPECT_EQ(exit->GetClass(), "button");
  EXPECT_EQ(start->GetAction(), "play");
  EXPECT_EQ(start->GetAttribute("action"), "play");
  EXPECT_EQ(start->GetText(), "empezar");
  EXPECT_EQ(exit->GetText(), "salir \xE2\x80\x94 ya");
  GRPWIDGET* title = page.GetRoot()->FindByTag("h1");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetText(), "caf\xC3\xA9 & co.");
  EXPECT_EQ(page.GetPreviousSibling(exit), start);
  // A first child and the root, which has no siblings at all, both answer null.
  EXPECT_EQ(page.GetPreviousSibling(title), nullptr);
  EXPECT_EQ(page.GetPreviousSibling(page.GetRoot()), nullptr);

  // One sheet: the built-in rules followed by the page's own.
  ASSERT_EQ(page.GetStyleSheets().size(), 1u);
  int stateRules = 0;
  // Matched rules include those for states the button is not in: nothing hovers or presses it
  // here, yet both rules are listed. Each part of a selector chain with a nonzero state adds one
  // to the count.
  for (GRPWIDGETSTYLECLASS* rule : start->GetMatchedRules()) {
    for (GRPWIDGETSTYLESELECTOR* part : rule->chain) stateRules += part->state != 0;
  }
  EXPECT_EQ(stateRules, 2);  // button:hover and button:active
  // No "style" widget.
  EXPECT_EQ(page.GetRoot()->FindByTag("style"), nullptr);
}

TEST_F(HtmlPage, SecondLoadKeepsTheTreeUntilReload) {
  GRPWIDGETPAGEHTML page("menu.html");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* start = page.FindWidgetByName("start");
  const uint32_t count = page.GetWidgets().GetSize();
  EXPECT_EQ(page.Load(), 0);
  // The same pointer, not just the same name, shows that the second Load built nothing new.
  EXPECT_EQ(page.FindWidgetByName("start"), start);
  EXPECT_EQ(page.GetWidgets().GetSize(), count);

  EXPECT_EQ(page.Reload(), 0);
  EXPECT_EQ(page.GetState(), 1);
  EXPECT_EQ(page.GetWidgets().GetSize(), count);
  // The old pointer is not compared after Reload, since a rebuilt widget may have any address;
  // only its presence is checked.
  EXPECT_NE(page.FindWidgetByName("start"), nullptr);
  // Still one sheet, so reloading must not stack a second copy of the rules on the first.
  EXPECT_EQ(page.GetStyleSheets().size(), 1u);
}

TEST_F(HtmlPage, FailedLoadsAnswerTheirCodeAndKeepTheLastGoodTree) {
  LogCapture log;
  GRPWIDGETPAGEHTML missing("missing.html");
  // Load answers 2 when the page file cannot be read in and 1 when the text was read but no page
  // came of it, as with textonly.html below.
  EXPECT_EQ(missing.Load(), 2);
  EXPECT_EQ(missing.GetState(), 0);
  EXPECT_EQ(missing.GetRoot(), nullptr);
  ASSERT_EQ(log.TextsFrom("GRPWIDGETPAGEHTML::LoadFromFile"),
            std::vector<std::string>{"Unable to open page file missing.html"});
  EXPECT_EQ(log.From("GRPWIDGETPAGEHTML::LoadFromFile")[0].level, 1);

  WriteFile("empty.html", "");
  GRPWIDGETPAGEHTML empty("empty.html");
  // The same empty file gives 1 from LoadFromFile but 2 from Load: the two methods have separate
  // codes, and a caller must not mix them up.
  EXPECT_EQ(empty.LoadFromFile("empty.html"), 1);
  EXPECT_EQ(empty.Load(), 2);
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPAGEHTML::LoadFromFile").back(), "Parse error on file empty.html");

  GRPWIDGETPAGEHTML words("textonly.html");
  EXPECT_EQ(words.Load(), 1);
  EXPECT_EQ(words.GetState(), 0);
  EXPECT_EQ(words.GetRoot(), nullptr);

  GRPWIDGETPAGEHTML page("menu.html");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* start = page.FindWidgetByName("start");
  // One source has no element and the other has an unclosed one. The state drops to 0 in both
  // cases, but the earlier tree stays and the pointer taken before the failure is still the one
  // found. The exact failure code is left open.
  for (const char* broken : {"only words", "<html><p></html>"}) {
    page.SetSource(broken);
    EXPECT_NE(page.Load(), 0) << broken;
    EXPECT_EQ(page.GetState(), 0);
    EXPECT_EQ(page.FindWidgetByName("start"), start);
  }
  page.SetSource("<html><p id='again'/></html>");
  EXPECT_EQ(page.Load(), 0);
  EXPECT_NE(page.FindWidgetByName("again"), nullptr);
  // Only a load that succeeds replaces the tree, and then the old widgets are no longer found.
  EXPECT_EQ(page.FindWidgetByName("start"), nullptr);
}

TEST_F(HtmlPage, StyleAttributeReplacesWhatEarlierAttributesAppended) {
  GRPWIDGETPAGEHTML page;
  page.SetSource(
      "<html><div id='a' width='100' style='color:red'/><div id='b' style='color:red' width='100'/>"
      "<img id='c' src='x.png' height='5' rowspan='2' colspan='3' maxlength='4'/></html>");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* a = page.FindWidgetByName("a");
  GRPWIDGET* b = page.FindWidgetByName("b");
  GRPWIDGET* c = page.FindWidgetByName("c");
  ASSERT_TRUE(a && b && c);
  // Attributes are applied in the order written. In "a" the width comes first and the style
  // attribute then replaces it, leaving color alone; in "b" the width comes after the style and is
  // added to it.
  EXPECT_EQ(DeclarationNames(a->GetInlineStyle()), (std::set<std::string>{"color"}));
  EXPECT_EQ(DeclarationNames(b->GetInlineStyle()), (std::set<std::string>{"color", "width"}));
  // Some attributes turn into a declaration of another name: src becomes content and maxlength
  // becomes text-maxlength.
  EXPECT_EQ(DeclarationNames(c->GetInlineStyle()),
            (std::set<std::string>{"content", "height", "rowspan", "colspan", "text-maxlength"}));
  // Every attribute is in the map, these too.
  EXPECT_EQ(a->GetAttribute("width"), "100");
  EXPECT_EQ(b->GetAttribute("style"), "color:red");
}

// A sheet reaches the widgets built before it: the root (a page's "html"
// rule in its head, read after the root was made) and elements above a
// later "style". The default sheet's own "html" rule comes first and loses.
TEST_F(HtmlPage, StyleSheetsReachTheWidgetsBuiltBeforeThem) {
  GRPWIDGETPAGEHTML page;
  page.SetSource(
      "<html><head><style>html { font-family: dejavu sans; }</style></head>"
      "<body><p id='early'>a</p><style>#early { font-family: serif; }</style><p id='late'>b</p></body></html>");
  ASSERT_EQ(page.Load(), 0);
  ASSERT_NE(page.GetRoot(), nullptr);
  EXPECT_EQ(page.GetRoot()->GetFontFamily(), "dejavu sans");
  GRPWIDGET* early = page.FindWidgetByName("early");
  GRPWIDGET* late = page.FindWidgetByName("late");
  ASSERT_TRUE(early && late);
  // The rule for "early" stands in a sheet read after that paragraph was built, so it takes effect
  // only if existing widgets are matched again. "late" has no rule of its own and gets its font
  // from the html element above it.
  EXPECT_EQ(early->GetFontFamily(), "serif");
  EXPECT_EQ(late->GetFontFamily(), "dejavu sans");
}

TEST_F(HtmlPage, FormFieldsJoinTheirNamesAndHiddenInputsStayHidden) {
  GRPWIDGETPAGEHTML page("form.html");
  ASSERT_EQ(page.Load(), 0);
  // Held by reference, so the checks after SetSource below see the page's own map change and not
  // an old copy.
  auto& named = page.GetNamedWidgets();
  // Inputs that share a name are kept together under it in document order, first "a" and then "b".
  ASSERT_EQ(named["deck"].size(), 2u);
  EXPECT_EQ(named["deck"][0]->GetAttribute("value"), "a");
  EXPECT_EQ(named["deck"][1]->GetAttribute("value"), "b");
  ASSERT_EQ(named["token"].size(), 1u);
  GRPWIDGET* token = named["token"][0];
  EXPECT_FALSE(token->IsVisible());
  GRPWIDGET* player = named["player"][0];
  EXPECT_TRUE(player->IsVisible());
  EXPECT_EQ(player->GetFormName(), "player");
  EXPECT_EQ(DeclarationNames(player->GetInlineStyle()), (std::set<std::string>{"text-maxlength"}));
  EXPECT_EQ(named["sound"][0]->GetInitialState(), 32);  // "checked"
  ASSERT_EQ(named["level"].size(), 1u);
  auto* level = dynamic_cast<DROPLIST*>(named["level"][0]);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetOptions().size(), 2u);
  EXPECT_EQ(level->GetValue(), "1");
  EXPECT_EQ(page.FindWidgetByName("options")->GetAction(), "save");

  // Entries go with the tree they point into.
  page.SetSource("<html><input name='other'/></html>");
  // The map is already empty after SetSource, before the new text is loaded, so no entry may be
  // relied on between the two calls.
  EXPECT_TRUE(named.empty());
  ASSERT_EQ(page.Load(), 0);
  EXPECT_EQ(named.size(), 1u);
  EXPECT_EQ(named.count("other"), 1u);
}

TEST_F(HtmlPage, TableAttributesBecomeCellStyles) {
  GRPWIDGETPAGEHTML page("table.html");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* table = page.FindWidgetByName("scores");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetChildren().size(), 2u);
  // The first cell of the first row: rows are direct children of the table, and cells direct
  // children of their row.
  GRPWIDGET* total = table->GetChildren()[0]->GetChildren()[0];
  EXPECT_EQ(total->GetText(), "total");
  EXPECT_EQ(DeclarationNames(total->GetInlineStyle()), (std::set<std::string>{"colspan", "height"}));
}

TEST_F(HtmlPage, ElementTextsAreConvertedTwice) {
  GRPWIDGETPAGEHTML page;
  // The first pass turns &amp;lt; into &lt; and &amp;amp; into &amp;, and the second turns those
  // into < and &. With one pass the text would still read "&lt;b&gt; &amp;".
  page.SetSource("<html><p id='p'>&amp;lt;b&amp;gt; &amp;amp;</p></html>");
  ASSERT_EQ(page.Load(), 0);
  EXPECT_EQ(page.FindWidgetByName("p")->GetText(), "<b> &");
}

TEST_F(HtmlPage, ElementsWithoutIdHaveNoName) {
  GRPWIDGETPAGEHTML page;
  // An empty name must not match widgets that have no id, and the search must also cope with a
  // page that has no tree.
  EXPECT_EQ(page.FindWidgetByName(""), nullptr);  // no root yet
  page.SetSource("<html><p/><p id='x'/></html>");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* first = page.GetRoot()->FindByTag("p");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "");
  GRPWIDGET* made = page.CreateElement("span", nullptr, "", "span", "", nullptr);
  EXPECT_EQ(made->GetName(), "");
}

TEST_F(HtmlPage, PageFileNamesAreFoundAlthoughThePageIsLowerCased) {
  pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(4, 4, {255, 0, 0, 255}));
  // The string is built from an iterator pair because PNG data contains zero bytes, at which a
  // plain C string would end.
  WriteFile("Red.PNG", std::string(png.begin(), png.end()));
  LogCapture log;
  GRPWIDGETPAGEHTML page;
  page.SetSource("<html><img id='pic' src='Red.PNG'/></html>");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* pic = page.FindWidgetByName("pic");
  ASSERT_NE(pic, nullptr);
  // The attribute holds the lower-cased name while the file on disk is Red.PNG, so where file
  // names are case-sensitive it cannot be opened by that attribute alone. The nonempty materials
  // below show that the image was found all the same.
  EXPECT_EQ(pic->GetAttribute("src"), "red.png");
  EXPECT_EQ(log.CountAtLevel(4), 0);
  EXPECT_FALSE(pic->GetPartMaterials().empty());
}

TEST_F(HtmlPage, FragmentsBuildUnderTheirParentAndRefusedOnesBuildNothing) {
  GRPWIDGETPAGEHTML page;
  page.SetSource("<html><div id='log'/></html>");
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* log = page.FindWidgetByName("log");
  const uint32_t before = page.GetWidgets().GetSize();

  // A wrongly nested tag, a lone bracket and a tag that is cut off. The widget count is compared
  // afterwards because a fragment that fails halfway must not leave its first elements in the
  // page.
  for (const char* refused : {"<p><b></p>", "<", "<p id='x'"}) {
    EXPECT_EQ(page.AppendMarkup(refused, log, nullptr), nullptr) << refused;
  }
  EXPECT_EQ(page.GetWidgets().GetSize(), before);
  EXPECT_TRUE(log->GetChildren().empty());

  // White space before the first tag is skipped, and the text goes through two conversions like
  // that of a page: &amp;amp; to &amp; to &.
  GRPWIDGET* line = page.AppendMarkup("  \n<p id='Line' class='x'>A &amp;amp; B</p>", log, nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetName(), "Line");  // fragments keep their case
  EXPECT_EQ(line->GetText(), "A & B");
  EXPECT_EQ(line->GetParent(), log);
  // The tag is put in front of the class attribute, so class 'x' on a p reads "p x".
  EXPECT_EQ(line->GetClass(), "p x");

  // Null does not always mean that nothing happened: text without an element creates no widget to
  // return, but it becomes the parent's own text.
  EXPECT_EQ(page.AppendMarkup("just words", log, nullptr), nullptr);
  EXPECT_EQ(log->GetText(), "just words");
}

TEST_F(HtmlPage, OpenBuildsAFileUnderANamedWidget) {
  GRPWIDGETPAGEHTML page("menu.html");
  ASSERT_EQ(page.Load(), 0);
  // A file that cannot be read and a parent name that is not found both answer null.
  EXPECT_EQ(page.Open("missing.html", "menu"), nullptr);
  EXPECT_EQ(page.Open("table.html", "nowhere"), nullptr);
  GRPWIDGET* built = page.Open("table.html", "menu");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetParent(), page.FindWidgetByName("menu"));
  EXPECT_NE(page.FindWidgetByName("scores"), nullptr);
}

TEST_F(HtmlPage, LookupsAndRemovalWalkTheBuiltTree) {
  GRPWIDGETPAGEHTML page("form.html");
  // Before the first Load there is no tree, and the search answers null.
  EXPECT_EQ(page.FindWidgetByTag("form"), nullptr);
  ASSERT_EQ(page.Load(), 0);
  GRPWIDGET* form = page.FindWidgetByName("options");
  EXPECT_EQ(page.FindForm(), form);
  EXPECT_EQ(page.FindWidgetByTag("form"), form);
  EXPECT_EQ(page.FindWidgetByTag("select"), page.GetNamedWidgets()["level"][0]);

  GRPWIDGET* select = page.FindWidgetByTag("select");
  // The list with its words, and its two options in its box with theirs.
  uint32_t subtree = 0;
  // A std::function because the lambda calls itself, which a plain auto variable could not do in
  // its own initialiser.
  std::function<void(GRPWIDGET*)> count = [&](GRPWIDGET* widget) {
    subtree++;
    for (GRPWIDGET* child : widget->GetChildren()) count(child);
  };
  count(select);
  auto* list = dynamic_cast<DROPLIST*>(select);
  ASSERT_NE(list, nullptr);
  // The options are not reached through the list's children, so they are counted separately.
  // Without them the expected drop in the widget count would be too small.
  for (DROPLIST::OPTION* option : list->GetOptions()) count(option);
  ASSERT_GE(subtree, 3u);
  const uint32_t before = page.GetWidgets().GetSize();
  // Makes the page point at the widget about to be removed. Removal has to clear that pointer, or
  // the page would keep referring to a widget that is gone.
  page.SetPointedWidget(select);
  page.RemoveWidget(select);
  EXPECT_EQ(page.GetWidgets().GetSize(), before - subtree);
  EXPECT_EQ(page.FindWidgetByTag("select"), nullptr);
  EXPECT_EQ(page.GetPointedWidget(), nullptr);
  EXPECT_TRUE(page.GetNamedWidgets()["level"].empty());
  // Removing a control changes the space its form needs, so the form must be marked for a new
  // layout.
  EXPECT_NE(form->GetDirty() & GRPWIDGETDIRTY::LAYOUT, 0u);
}

TEST_F(HtmlPage, UnreadablePageTriesAgainEveryFrameItIsDrawn) {
  LogCapture log;
  GRPWIDGETPAGEHTML page("missing.html");
  page.SetState(0);
  // Draw loads the page while its state is 0 and answers true even when that fails, so three
  // frames leave three messages in the log.
  for (int frame = 0; frame < 3; frame++) EXPECT_TRUE(page.Draw());
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPAGEHTML::LoadFromFile").size(), 3u);
  EXPECT_EQ(page.GetState(), 0);

  // Once the file is there, the next frame builds it; a loaded page that is
  // not open draws nothing and loads no more.
  std::filesystem::copy_file(folder + "/graphics/menu.html", folder + "/graphics/missing.html");
  EXPECT_TRUE(page.Draw());
  EXPECT_EQ(page.GetState(), 1);
  EXPECT_NE(page.FindWidgetByName("start"), nullptr);
  EXPECT_TRUE(page.Draw());
  // Still three: neither the load that succeeded nor the frame after it added a message.
  EXPECT_EQ(log.TextsFrom("GRPWIDGETPAGEHTML::LoadFromFile").size(), 3u);
}

TEST_F(HtmlPage, LoadSizesTheRootToThePassScreenAndTellsThePass) {
  struct LISTENER : GRPOBSERVER {
    bool Notify(int message, GRPSUBJECT* subject) override {
      heard.push_back({message, subject});
      return true;
    }
    std::vector<std::pair<int, GRPSUBJECT*>> heard;
  } listener;
  PAGESCREEN screen(640, 480);
  GRPWIDGETPASS pass;
  // The screen must be known to the pass before Load, which takes the root's size from it.
  pass.SetScreen(&screen);
  pass.AddObserver(&listener);
  {
    // The inner block destroys the page while the pass, the screen and the listener it was
    // connected to still exist.
    GRPWIDGETPAGEHTML page("menu.html");
    page.SetPass(&pass);
    ASSERT_EQ(page.Load(), 0);
    EXPECT_EQ(page.GetRoot()->GetWidth(), 640.0f);
    EXPECT_EQ(page.GetRoot()->GetHeight(), 480.0f);
    EXPECT_EQ(page.GetRoot()->GetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH), 640.0f);
    EXPECT_EQ(page.GetRoot()->GetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT), 480.0f);
    // Exactly one message per load, with the page itself as the subject, so an observer of the
    // pass can tell which page was loaded.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, 31);
    EXPECT_EQ(listener.heard[0].second, &page);
  }
  pass.RemoveObserver(&listener);
}
