// Widget text: the clean-up and transforms of SetText, the split into word
// children, password masks, the length limit on code points, the font
// choice with its fallbacks, and the size of a word's text element.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPWIDGETPASS.h"
#include "LogCapture.h"
#include "TextPageFixture.h"

namespace {

namespace ID = GRPSTYLEID;

// Adds two helpers to the page fixture: one builds a paragraph and runs the update that turns its
// text into word children, the other reads those words back as plain strings. Tests that need the
// state between SetText and Update build their widget with Box or Make instead.
class WidgetText : public TextPageFixture {
 protected:
  // A paragraph under the root with its text, updated.
  GRPWIDGET* Paragraph(const std::string& text, const std::string& style = "") {
    // The caller's style follows the defaults, so a property given twice takes the caller's value,
    // as in CSS: "font-size: 40px" replaces the 16px.
    TESTWIDGET* p = Box("p", "font-family: 'DejaVu Sans'; font-size: 16px; " + style);
    p->SetText(text);
    // SetText only stores the text and marks the work; the word children come from this update, so
    // without it Words would find none.
    page.GetRoot()->Update();
    return p;
  }

  // Comparing the returned list with an expected one checks the number, the order and the text of
  // the words in one step.
  static std::vector<std::string> WordTexts(GRPWIDGET* widget) {
    std::vector<std::string> texts;
    for (GRPWIDGET* word : Words(widget)) texts.push_back(word->GetText());
    return texts;
  }
};

// The order of the two steps matters for " \r\n ": dropping the control characters first leaves
// two blanks, which are then stripped to "". Stripping first would stop at the \r and leave the
// last blank behind.
TEST(WidgetTextHelpers, CleanTextDropsControlCharactersThenLeadingBlanks) {
  struct CASE {
    const char* in;
    const char* out;
  };
  for (const CASE& c : {CASE{"a\r\nb", "ab"}, CASE{"   hi there", "hi there"}, CASE{"\t  x\t", "x"}, CASE{" \r\n ", ""},
                        CASE{"", ""}, CASE{"50%", "50%"}}) {
    EXPECT_EQ(GRPWIDGET::CleanText(c.in), c.out) << c.in;
  }
}

// The number selects the transform: 1 keeps the text, 2 capitalises each word, 3 the start of each
// sentence, 4 makes upper case and 5 lower case. In UTF-8 ñ and ú are two bytes each, so a
// conversion that handled only single ASCII bytes would leave them unchanged.
TEST(WidgetTextHelpers, TransformsWorkOnCodePoints) {
  EXPECT_EQ(GRPWIDGET::TransformText("ñandú veloz", 4), "ÑANDÚ VELOZ");
  EXPECT_EQ(GRPWIDGET::TransformText("ÑANDÚ", 5), "ñandú");
  EXPECT_EQ(GRPWIDGET::TransformText("hola mundo", 2), "Hola Mundo");
  EXPECT_EQ(GRPWIDGET::TransformText("uno. dos", 3), "Uno. Dos");
  EXPECT_EQ(GRPWIDGET::TransformText("Tal Cual", 1), "Tal Cual");
}

TEST(WidgetTextHelpers, CutNeverSplitsACharacter) {
  const std::string word = "ñandú";  // ñ and ú take two bytes each
  // Bytes kept for each character count: ñ ends at byte 2, a, n and d at 3, 4 and 5, and ú at 7. A
  // count of 6 is past the end and keeps the whole word.
  const size_t bytes[] = {0, 2, 3, 4, 5, 7, 7};
  for (size_t count = 0; count < 7; count++) {
    const std::string cut = GRPWIDGET::CutToCodePoints(word, count);
    EXPECT_EQ(cut.size(), bytes[count]) << count;
    EXPECT_EQ(cut, word.substr(0, bytes[count]));
  }
  // A run of stray continuation bytes counts as one character.
  EXPECT_EQ(GRPWIDGET::CutToCodePoints("\x80\x80z", 1), "\x80\x80");
}

// The mask's length follows the bytes, not the characters, so the single letter ñ gives two stars.
// Choice 1 and a number outside the known ones, such as 9, give an empty mask.
TEST(WidgetTextHelpers, PasswordMasksOncePerByte) {
  EXPECT_EQ(GRPWIDGET::MaskPassword("abc", 0), "***");
  EXPECT_EQ(GRPWIDGET::MaskPassword("abc", 1), "");
  EXPECT_EQ(GRPWIDGET::MaskPassword("abc", 2), "◌◌◌");
  EXPECT_EQ(GRPWIDGET::MaskPassword("ab", 3), "··");
  EXPECT_EQ(GRPWIDGET::MaskPassword("a", 4), "■");
  EXPECT_EQ(GRPWIDGET::MaskPassword("ñ", 0), "**");
  EXPECT_EQ(GRPWIDGET::MaskPassword("abc", 9), "");
}

TEST_F(WidgetText, SetTextCleansTransformsAndAsksForTheTextPart) {
  TESTWIDGET* p = Box("p", "");
  // Clears the bits left from creating the widget, so that the exact comparison below sees only
  // what SetText marks.
  p->ClearDirty(~0u);
  p->SetText("  a\r\nb\tc");
  EXPECT_EQ(p->GetText(), "abc");
  EXPECT_EQ(p->GetShownText(), "abc");
  EXPECT_EQ(p->GetDirty(), GRPWIDGETDIRTY::TEXT_CREATE | GRPWIDGETDIRTY::LAYOUT);
  // The transform runs inside SetText and changes the stored text itself, so the style has to be
  // applied before the text is set.
  Apply(p, "text-transform: uppercase");
  p->SetText("ñandú");
  EXPECT_EQ(p->GetText(), "ÑANDÚ");
}

// The words are split at blanks, and the double blank in "a  b c" makes no empty word: three
// children with indexes 0 to 2. The paragraph keeps the full text, double blank included, while
// its shown text moves into the words.
TEST_F(WidgetText, NormalWhiteSpaceMakesOneWordChildPerWord) {
  GRPWIDGET* p = Paragraph("a  b c", "white-space: normal");
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 3u);
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(words[i]->GetName(), names[i]);
    EXPECT_EQ(words[i]->GetTag(), "anonymous_text");
    EXPECT_EQ(words[i]->GetClass(), "anonymous_text");
    EXPECT_EQ(words[i]->GetWordIndex(), i);
    EXPECT_EQ(words[i]->GetOwnStyleValue(ID::ANONYMOUS_TEXT), 1.0f);
  }
  // The anonymous mark belongs to the generated words; the paragraph that owns them must not carry
  // it.
  EXPECT_EQ(p->GetOwnStyleValue(ID::ANONYMOUS_TEXT), 0.0f);
  EXPECT_TRUE(p->GetShownText().empty());  // the words exist now
  EXPECT_EQ(p->GetText(), "a  b c");

  // New text replaces the words; other children stay.
  Box("span", "", p, "kept");
  p->SetText("x y");
  page.GetRoot()->Update();
  EXPECT_EQ(WordTexts(p), (std::vector<std::string>{"x", "y"}));
  EXPECT_NE(p->FindByName("kept"), nullptr);

  // Without wrapping there is nothing to split for, so the whole text becomes one word child,
  // blanks included.
  GRPWIDGET* nowrap = Paragraph("a b c", "white-space: nowrap");
  EXPECT_EQ(WordTexts(nowrap), (std::vector<std::string>{"a b c"}));

  // Empty text leaves no words.
  p->SetText("");
  page.GetRoot()->Update();
  EXPECT_TRUE(Words(p).empty());
}

// The indent is carried out as a left margin on word 0, so it reaches the layout through the
// ordinary margin: GetMargin reports the same 12.
TEST_F(WidgetText, TextIndentMovesOnlyTheFirstWord) {
  GRPWIDGET* p = Paragraph("one two", "white-space: normal; text-indent: 12");
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0]->GetOwnStyleValue(ID::MARGIN_LEFT), 12.0f);
  EXPECT_EQ(words[1]->GetOwnStyleValue(ID::MARGIN_LEFT), 0.0f);
  EXPECT_EQ(words[0]->GetMargin(GRPWIDGET::LEFT), 12.0f);
}

TEST_F(WidgetText, PasswordInputsShowTheirMask) {
  struct CASE {
    const char* style;
    std::vector<std::string> shown;
  };
  const CASE cases[] = {
      {"", {"***"}},
      {"text-security: disc", {"◌◌◌"}},
      {"text-security: square", {"■■■"}},
      {"text-security: bogus", {}},  // any other keyword masks with nothing
  };
  for (const CASE& c : cases) {
    TESTWIDGET* input = Make("input", "pw", root, "", std::string("font-size: 16px; white-space: normal; ") + c.style);
    // The type has to be in place before the update builds the words, because it decides whether
    // they show the mask or the text. GetText goes on returning the real "abc".
    input->GetAttributes()["type"] = "password";
    input->SetText("abc");
    root->Update();
    // For the unknown keyword the mask is empty, and empty text makes no word child, hence the
    // empty list.
    EXPECT_EQ(WordTexts(input), c.shown) << c.style;
    EXPECT_EQ(input->GetText(), "abc");
    root->RemoveChild(input);
  }
  // A text input shows its text.
  TESTWIDGET* plain = Make("input", "name", root, "", "white-space: normal");
  plain->SetText("abc");
  root->Update();
  EXPECT_EQ(WordTexts(plain), (std::vector<std::string>{"abc"}));
}

// The limit counts characters: 2 keeps "ña", which is three bytes, where a limit on bytes would
// keep only "ñ". A limit above the text's length changes nothing.
TEST_F(WidgetText, MaxLengthKeepsWholeCharacters) {
  GRPWIDGET* p = Paragraph("ñandú", "white-space: normal; text-maxlength: 2");
  EXPECT_EQ(WordTexts(p), (std::vector<std::string>{"ña"}));
  GRPWIDGET* q = Paragraph("ñandú", "white-space: normal; text-maxlength: 4");
  EXPECT_EQ(WordTexts(q), (std::vector<std::string>{"ñand"}));
  GRPWIDGET* longer = Paragraph("ñandú", "white-space: normal; text-maxlength: 40");
  EXPECT_EQ(WordTexts(longer), (std::vector<std::string>{"ñandú"}));
}

TEST_F(WidgetText, FamiliesAreTriedInOrderLowerCasedWithoutQuotes) {
  GRPFONTMANAGER* manager = Fonts();
  GRPFONT* dejavu = manager->FindFont("dejavu sans", 0);
  ASSERT_NE(dejavu, nullptr);
  // Two more families the manager owns from now on.
  auto* arial = new GRPFONT();
  // The added families open the same font file, so only the pointers tell which family a lookup
  // chose.
  ASSERT_TRUE(arial->Open("DejaVuSans.ttf"));
  manager->GetFamilies()["arial"][0] = arial;
  TESTWIDGET* p = Box("p", "font-family: 'x', Arial");
  root->Update();
  LogCapture log;
  EXPECT_EQ(p->FindSuitableFont(), arial);  // "x" is unknown, "arial" next
  auto* x = new GRPFONT();
  ASSERT_TRUE(x->Open("DejaVuSans.ttf"));
  // Registering "x" after the first lookup shows that the list is searched again from its start:
  // an answer remembered from before would still be arial.
  manager->GetFamilies()["x"][0] = x;
  EXPECT_EQ(p->FindSuitableFont(), x);
  EXPECT_TRUE(log.From("GRPWIDGET::FindSuitableFont").empty());
  EXPECT_EQ(arial->GetDescription().quality, 3);
  EXPECT_FALSE(arial->GetDescription().back);
}

TEST_F(WidgetText, MissingFamiliesFallBackToAnIndexedFont) {
  Fonts();
  TESTWIDGET* p = Box("p", "font-family: Nowhere, 'Gone Too'");
  root->Update();
  // The warning comes once per family list, so the capture must begin before the first lookup of
  // this list.
  LogCapture log;
  GRPFONT* font = p->FindSuitableFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetName(), "dejavu sans");
  std::vector<LogLine> lines = log.From("GRPWIDGET::FindSuitableFont");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  // The message shows the list in lower case but with its quotes; they are left out only when a
  // name is looked up.
  EXPECT_EQ(lines[0].text, "Unable to resolve font-families: nowhere, 'gone too': the text uses dejavu sans");
  // Asked again, the list says nothing more.
  EXPECT_EQ(p->FindSuitableFont(), font);
  EXPECT_EQ(log.From("GRPWIDGET::FindSuitableFont").size(), 1u);

  // No family at all up the tree: no font, and a word says so.
  GRPWIDGET* lone = page.CreateElement("p", nullptr, "lone", "p", "", nullptr);
  EXPECT_EQ(lone->FindSuitableFont(), nullptr);
}

TEST_F(WidgetText, AWordWithoutAFontTakesNoRoom) {
  // The folder must be changed before the paragraph is built, since its update already looks for
  // the font.
  RESOURCEFOLDERS::Instance()->SetBase(folder + "/nothing");  // no fonts folder
  LogCapture log;
  GRPWIDGET* p = Paragraph("lost", "white-space: normal");
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 1u);
  // The word child is still made, but it gets no text part and so has no width to add to the line.
  EXPECT_EQ(words[0]->GetParts().count(GRPWIDGETPART::TEXT), 0u);
  EXPECT_EQ(words[0]->GetWidth(), 0.0f);
  std::vector<std::string> errors = log.TextsFrom("GRPWIDGET::CreateText");
  ASSERT_FALSE(errors.empty());
  // The size in the message is in hundredths: 16px reads as 1600.
  EXPECT_EQ(errors[0], "Unable to find suitable font : Family 'DejaVu Sans' Size 1600 Style 0");
}

// Font size 50 in screen-height units on a 1080-pixel screen: scale 5.4,
// s = 3.375 x 5.4 = 18.225, so the word's box is one line of the font x s.
TEST_F(WidgetText, ViewportUnitsScaleByTheScreen) {
  SIZEDSCREEN screen(1920, 1080);
  GRPWIDGETPASS pass;
  pass.SetScreen(&screen);
  page.SetPass(&pass);
  TESTWIDGET* p = Box("p", "font-family: 'DejaVu Sans'; white-space: normal");
  p->SetStyleValue(ID::FONT_SIZE, 50.0f, GRPSTYLEUNIT::VH);
  p->SetText("Hola");
  root->Update();
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 1u);
  GRPELEMENT* element = words[0]->GetParts()[GRPWIDGETPART::TEXT].element;
  ASSERT_NE(element, nullptr);
  GRPFONT* font = Fonts()->FindFont("dejavu sans", 0);
  const float s = 18.225f;
  // A line is whole pixels tall, as a browser's.
  EXPECT_NEAR(element->GetBoundingBox().height, font->GetPixelLineHeight(s), 1e-3);
  EXPECT_NEAR(words[0]->GetHeight(), font->GetPixelLineHeight(s), 1e-3);
  // The wider tolerance allows for the rounding of the line to whole pixels, which the unrounded
  // line height does not include.
  EXPECT_NEAR(words[0]->GetHeight(), font->GetLineHeight() * s, 1.5f);
  EXPECT_GT(words[0]->GetWidth(), 3.0f * s * 0.1f);
  // The mesh is in widget pixels, y down: the glyphs hang from the top.
  EXPECT_GE(element->GetBoundingBox().minimum.y, -0.5f);
  EXPECT_LE(element->GetBoundingBox().maximum.y, font->GetLineHeight() * s);
  EXPECT_TRUE(words[0]->UsesBlending());

  // Width units take the screen's width.
  p->SetStyleValue(ID::FONT_SIZE, 50.0f, GRPSTYLEUNIT::VW);
  // The word is marked by hand so that the update builds its mesh again at the new size. The
  // element is then fetched anew, as the earlier pointer may no longer be the word's.
  words[0]->SetDirty(GRPWIDGETDIRTY::TEXT_CREATE);
  root->Update();
  element = Words(p)[0]->GetParts()[GRPWIDGETPART::TEXT].element;
  // 50 width units on 1920 pixels are 960 pixels, so the scale is 9.6 and s = 3.375 x 9.6 = 32.4.
  EXPECT_NEAR(element->GetBoundingBox().height, font->GetPixelLineHeight(3.375f * 9.6f), 1e-2);
  // The page belongs to the fixture and outlives the local pass, so it must let go of the pass
  // before the test returns.
  page.SetPass(nullptr);
}

TEST_F(WidgetText, UnderlinedWordsGetABottomLineATenthOfTheirHeight) {
  GRPWIDGET* p = Paragraph("linea", "white-space: normal; text-decoration: underline; font-size: 40px");
  // at() throws when there is no word, so the test fails there instead of reading past the end of
  // the list.
  GRPWIDGET* word = Words(p).at(0);
  ASSERT_NE(word->GetParts()[GRPWIDGETPART::TEXT].element, nullptr);
  GRPELEMENT* line = word->GetParts()[GRPWIDGETPART::BORDER].element;
  ASSERT_NE(line, nullptr);
  // The thickness is cut, not rounded: a word 47 pixels high would get a line of 4.
  EXPECT_EQ(word->GetOwnStyleValue(ID::BORDER_WIDTH), std::trunc(word->GetHeight() / 10.0f));
  // The line lies along the bottom edge only.
  line->ComputeBoundingBox();
  // With y pointing down, the smallest y is the line's upper side; a frame around the whole word
  // would start near 0 instead.
  EXPECT_GE(line->GetBoundingBox().minimum.y, word->GetHeight() - 0.01f);

  GRPWIDGET* struck = Paragraph("linea", "white-space: normal; text-decoration: line-through");
  EXPECT_EQ(Words(struck).at(0)->GetParts().count(GRPWIDGETPART::BORDER), 0u);
}

TEST_F(WidgetText, ColourChangesReachTheWords) {
  GRPWIDGET* p = Paragraph("a b", "white-space: normal; color: red");
  for (GRPWIDGET* word : Words(p)) {
    GRPWIDGET::PART& text = word->GetParts()[GRPWIDGETPART::TEXT];
    ASSERT_NE(text.element, nullptr);
    EXPECT_EQ(text.element->GetColor().r, 1.0f);
    EXPECT_EQ(text.element->GetColor().g, 0.0f);
  }
  // The colour is set on the paragraph alone. The update has to carry it to each word, both to the
  // text element and to the diffuse colour of its node's material.
  Apply(p, "color: #0000ff");
  root->Update();
  for (GRPWIDGET* word : Words(p)) {
    GRPWIDGET::PART& text = word->GetParts()[GRPWIDGETPART::TEXT];
    EXPECT_EQ(text.element->GetColor().b, 1.0f);
    EXPECT_EQ(text.node->GetMaterialAttributes().GetDiffuse().b, 1.0f);
  }
}

}  // namespace
