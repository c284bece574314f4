// GRPWIDGET: text. A widget does not draw its own text: CreateText hangs one
// "anonymous_text" child per word (or one for the whole text) under it, and
// each of those makes one text element from a font of the font manager,
// sized in widget pixels, so the inline aligner flows the words like any
// other inline children.
//
//   text helpers (clean-up, transforms, length, password mask)
//   SetText
//   CreateText and the word's text element
//   CreateTextWidgets
//   FindSuitableFont
//   RemoveTextChildren, UpdateTextColor
#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPTEXTCONTAINER.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETALIGNER.h"
#include "GRPWIDGETPAGE.h"
#include "LOG.h"
#include "UTF8.h"
#include "WIDGETNUMBERS.h"

namespace DIRTY = GRPWIDGETDIRTY;
namespace ID = GRPSTYLEID;

namespace {

constexpr int TEXT_INDENT = 67;
constexpr int WORD_SPACING = 76;
constexpr int WHITE_SPACE = 77;
constexpr int TEXT_SECURITY = 79;
constexpr int TEXT_MAXLENGTH = 80;
constexpr int TEXT_TRANSFORM = 91;
constexpr int WHITE_SPACE_NORMAL = 1;
constexpr int WHITE_SPACE_NOWRAP = 2;
constexpr int WHITE_SPACE_PRE_LINE = 4;
constexpr int WHITE_SPACE_INITIAL = 6;
constexpr int DECORATION_UNDERLINE = 2;
// Glyph geometry is in font units / 6853; this brings one font-size pixel
// to one widget pixel for the fonts' usual 2048 units per em.
constexpr float TEXT_SCALE = 3.375f;

// "Cut unsigned": a negative or huge value never becomes a wrapped size.
uint32_t CutUnsigned(float value) { return static_cast<uint32_t>(WIDGETNUMBERS::Size(value)); }

// The advances of the text's letters and the kerning between them, in the
// font's em units, as its text element lays them.
float TextAdvance(GRPFONT* font, const std::string& text) {
  GRPFILETTF* file = font->GetFile();
  if (!file) return 0.0f;
  const std::vector<uint32_t> codes = DecodeUTF8(text);
  float advance = 0.0f;
  for (size_t i = 0; i < codes.size(); i++) {
    QUORL::TTF::METRICS metrics;
    if (file->GetGlyphMetricsEm(codes[i], metrics)) advance += metrics.advance;
    if (i + 1 < codes.size()) advance += file->GetKerningEm(codes[i], codes[i + 1]);
  }
  return advance;
}

// True the first time a family list is reported: a page of many words in
// one missing family logs it once, not once per word.
bool ReportUnresolved(const std::string& families) {
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> guard(lock);
  return reported.insert(families).second;
}

}  // namespace

// ================================================================ text helpers

std::string GRPWIDGET::CleanText(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n' && c != '\t') clean += c;
  }
  size_t first = clean.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : clean.substr(first);
}

std::string GRPWIDGET::TransformText(const std::string& text, int transform) {
  switch (transform) {
    case 2: return UTF8ToTitleCase(text);
    case 3: return UTF8ToSentenceCase(text);
    case 4: return UTF8ToUpperCase(text);
    case 5: return UTF8ToLowerCase(text);
    default: return text;
  }
}

std::string GRPWIDGET::CutToCodePoints(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t kept = 0; at < text.size() && kept < count; kept++) {
    // Past the lead byte, every continuation byte (10xxxxxx) belongs to the
    // same code point; a stray one counts as a code point of its own.
    at++;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at++;
  }
  return text.substr(0, at);
}

std::string GRPWIDGET::MaskPassword(const std::string& text, int security) {
  static const char* const MASKS[] = {"*", "", "\xE2\x97\x8C", "\xC2\xB7", "\xE2\x96\xA0"};  // * "" ◌ · ■
  const char* mask = security >= 0 && security <= 4 ? MASKS[security] : "";
  std::string masked;
  for (size_t i = 0; i < text.size(); i++) masked += mask;
  return masked;
}

// ================================================================ SetText

bool GRPWIDGET::SetText(const std::string& text) {
  shownText = text.empty() ? text : CleanText(text);
  shownText = TransformText(shownText, WIDGETNUMBERS::Cut(GetStyleValue(TEXT_TRANSFORM)));
  sourceText = shownText;
  dirty |= DIRTY::TEXT_CREATE | DIRTY::LAYOUT;
  return true;
}

// ================================================================ CreateText

bool GRPWIDGET::CreateText() {
  const bool anonymous = IsAnonymousText();
  if (!anonymous && (dirty & DIRTY::TEXT_CREATE_TOO)) {
    for (GRPWIDGET* child : children) {
      if (child->IsAnonymousText()) child->dirty |= DIRTY::TEXT_CREATE_TOO;
    }
  }
  dirty |= DIRTY::LAYOUT;
  if (shownText.empty() && sourceText.empty()) {
    RemoveTextChildren();
    dirty &= ~(DIRTY::TEXT_CREATE | DIRTY::TEXT_CREATE_TOO);
    return true;
  }
  if (!anonymous && !shownText.empty()) {
    RemoveTextChildren();
    std::string text = TransformText(shownText, WIDGETNUMBERS::Cut(GetStyleValue(TEXT_TRANSFORM)));
    if (styleValues.Find(TEXT_MAXLENGTH) >= 0) {
      text = CutToCodePoints(text, CutUnsigned(GetOwnStyleValue(TEXT_MAXLENGTH)));
    }
    if (HasClass("input") && GetAttribute("type") == "password") {
      text = MaskPassword(text, WIDGETNUMBERS::Cut(GetStyleValue(TEXT_SECURITY)));
    }
    CreateTextWidgets(text);
    shownText.clear();
    // Bit 0x10 stays: the next round finds no shown text and clears it.
    dirty &= ~DIRTY::TEXT_CREATE;
    return true;
  }
  if (!anonymous) {
    dirty &= ~(DIRTY::TEXT_CREATE | DIRTY::TEXT_CREATE_TOO);
    return true;
  }
  CreateWordElement();
  dirty &= ~(DIRTY::TEXT_CREATE | DIRTY::TEXT_CREATE_TOO);
  return true;
}

bool GRPWIDGET::CreateWordElement() {
  const uint32_t fontSize = CutUnsigned(GetStyleValue(ID::FONT_SIZE));
  float scale = static_cast<float>(fontSize) / 100.0f;
  const int unit = GetStyleUnit(ID::FONT_SIZE);
  if (unit == GRPSTYLEUNIT::VH || unit == GRPSTYLEUNIT::VW) {
    float screenWidth = 0.0f, screenHeight = 0.0f;
    GetScreenSize(screenWidth, screenHeight);
    scale = (unit == GRPSTYLEUNIT::VH ? screenHeight : screenWidth) * scale / 100.0f;
  }

  GRPFONT* font = FindSuitableFont();
  if (!font) {
    QUORL::DEBUG::Print(4, "GRPWIDGET::CreateText", "Unable to find suitable font : Family %s Size %d Style %d",
                        GetFontFamily().c_str(), static_cast<int>(fontSize),
                        static_cast<int>(CutUnsigned(GetStyleValue(ID::FONT_STYLE))));
    return false;
  }

  PART& part = MakePartNode(GRPWIDGETPART::TEXT);
  if (!part.node) return false;
  // A word made again replaces its element: the old one goes first.
  delete part.element;
  part.element = nullptr;
  if (pixelText) return CreatePixelWordElement(font, part, scale);

  const float s = TEXT_SCALE * scale;
  font->ReadSpaceMetrics();
  const float ascent = font->GetAscent();
  GRPTEXTELEMENT* element = font->CreateTextElement(part.node, sourceText, GRPTEXTCONTAINER::ALIGN_LEFT);
  if (!element) return false;
  if (GRPMESH* mesh = element->GetMesh()) mesh->SetStatic(true);

  // Widget coordinates grow downwards: the glyphs are mirrored in y and
  // hung from the ascent, then the placement goes into the vertices, so the
  // mesh is in pixels from the widget's origin.
  part.node->SetPosition(0.0f, ascent * s, 0.0f);
  part.node->SetScale(s, -s, 1.0f);
  const float rightMargin = element->GetBoundingBox().marginafterx;
  element->BakeTransform(false);
  element->ComputeBoundingBox();
  GRPBB& box = element->GetBoundingBox();
  box.height = font->GetPixelLineHeight(s);
  element->SetProgram(GetPassProgram(GRPWIDGETPROGRAM::DIFFUSE));

  SetMargin(RIGHT, rightMargin * s);
  // The box reaches at least the right edge of the ink, which starts after
  // the first letter's bearing: the glyphs' width alone would leave that
  // much of the word outside its box, over the next word.
  // A browser's word is as wide as its letters' advances (with kerning):
  // that is where the next word starts.
  if (!HasStyle(ID::WIDTH)) width = std::max(std::max(box.width, box.maximum.x), TextAdvance(font, sourceText) * s);
  SettleWordElement(font, part, element, s);
  return true;
}

void GRPWIDGET::SettleWordElement(GRPFONT* font, PART& part, GRPELEMENT* element, float s) {
  // The blanks after a word are one space of its font, widened by
  // "word-spacing"; the last word of a text has none.
  float space = 0.0f;
  if (HasStyle(ID::WORD_SPACE)) {
    space = font->GetSpaceAdvance() * s + GetStyleValue(WORD_SPACING);
    SetStyleValue(ID::WORD_SPACE, space, GRPSTYLEUNIT::KEYWORD);
  }
  SetMargin(RIGHT, GetMargin(RIGHT) + space);
  SetMargin(LEFT, GetStyleValue(ID::MARGIN_LEFT));
  if (!HasStyle(ID::HEIGHT)) {
    const float lineHeight = element->GetBoundingBox().height;
    height = std::fabs(GetStyleValue(ID::PADDING_TOP) + GetStyleValue(ID::PADDING_BOTTOM) + 1.0f) * lineHeight;
  }

  const GRPCOLOR color = GetColor(GRPWIDGETPART::TEXT);
  element->SetColor(color);
  part.node->GetMaterialAttributes().SetDiffuse(color);
  if (WordDecoration() == DECORATION_UNDERLINE) dirty |= DIRTY::BORDER_CREATE;

  part.element = element;
  usesBlending = true;
  if (node && part.node->GetParent() != node) part.node->LinkTo(node);
  if (parent) parent->dirty |= DIRTY::LAYOUT;
  SetPartOrder(GRPWIDGETPART::TEXT);
  dirty |= DIRTY::LAYOUT;
}

int GRPWIDGET::WordDecoration() {
  int decoration = WIDGETNUMBERS::Cut(GetStyleValue(ID::TEXT_DECORATION));
  if (decoration == 0 && parent) decoration = WIDGETNUMBERS::Cut(parent->GetStyleValue(ID::TEXT_DECORATION));
  return decoration;
}

// ================================================================ CreateTextWidgets

bool GRPWIDGET::CreateTextWidgets(const std::string& text) {
  if (!page) return false;
  std::vector<std::string> pieces;
  const int whiteSpace = WIDGETNUMBERS::Cut(GetStyleValue(WHITE_SPACE));
  if (whiteSpace == WHITE_SPACE_NORMAL || whiteSpace == WHITE_SPACE_PRE_LINE || whiteSpace == WHITE_SPACE_INITIAL) {
    // Words the lines may break between.
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) pieces.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  } else if (whiteSpace == WHITE_SPACE_NOWRAP) {
    // One unbroken line whose runs of blanks are one blank each.
    std::string line;
    for (char c : text) {
      if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    pieces.push_back(line);
  } else {
    // "pre" and "pre-wrap" keep every blank.
    pieces.push_back(text);
  }

  GRPWIDGETALIGNER* inlineAligner = GetAlignerForDisplay(4);
  const float indent = GetStyleValue(TEXT_INDENT);
  for (size_t i = 0; i < pieces.size(); i++) {
    const std::string& piece = pieces[i];
    GRPWIDGET* word = page->CreateElement("anonymous_text", "", piece.c_str(), "anonymous_text", "", piece.c_str());
    if (!word) continue;
    word->SetStyleValue(ID::ANONYMOUS_TEXT, 1.0f, GRPSTYLEUNIT::KEYWORD);
    word->wordIndex = static_cast<int>(i);
    if (i == 0 && indent != 0.0f) word->SetStyleValue(ID::MARGIN_LEFT, indent, GRPSTYLEUNIT::KEYWORD);
    // Its element measures the space when it is built.
    if (i + 1 < pieces.size()) word->SetStyleValue(ID::WORD_SPACE, 0.0f, GRPSTYLEUNIT::KEYWORD);
    word->dirty |= DIRTY::TEXT_CREATE | DIRTY::TEXT_CREATE_TOO;
    word->SetAligner(inlineAligner);
    if (word->node) word->node->Update();
    AddChild(word, nullptr);
  }
  SetStyleValue(ID::ANONYMOUS_TEXT, 0.0f, GRPSTYLEUNIT::KEYWORD);
  AssignAligners();
  return true;
}

// ================================================================ FindSuitableFont

GRPFONT* GRPWIDGET::FindSuitableFont() {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* manager = builder ? builder->CreateFontManager() : nullptr;
  if (!manager) return nullptr;
  if (!manager->IsInitialised()) manager->Init();

  GRPFONTDESCRIPTION description;
  description.quality = 3;
  description.front = true;
  description.back = false;
  description.extrude = 0.0f;
  const int style = static_cast<int>(CutUnsigned(GetStyleValue(ID::FONT_STYLE)));

  const std::string families = UTF8ToLowerCase(GetFontFamily());
  if (families.empty()) return nullptr;

  // The first family of a list that the manager holds.
  auto firstOf = [manager, style](const std::string& list) -> GRPFONT* {
    GRPFONT* found = nullptr;
    size_t start = 0;
    while (!found && start <= list.size()) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      // Quotes go, and so do the blanks around a name ("'x', arial"), or no
      // name after the first comma could ever match.
      std::string family;
      for (char c : list.substr(start, end - start)) {
        if (c != '\'' && c != '"') family += c;
      }
      const size_t first = family.find_first_not_of(' ');
      const size_t last = family.find_last_not_of(' ');
      family = first == std::string::npos ? std::string() : family.substr(first, last - first + 1);
      if (!family.empty()) found = manager->FindFont(family, style);
      start = end + 1;
    }
    return found;
  };
  GRPFONT* font = firstOf(families);
  // As a browser does: a list the manager cannot serve falls back to the
  // families the enclosing elements ask for (the page's font).
  for (GRPWIDGET* up = parent; !font && up; up = up->parent) {
    const std::string enclosing = UTF8ToLowerCase(up->GetFontFamily());
    if (enclosing != families) font = firstOf(enclosing);
  }
  const bool resolved = font != nullptr;
  if (!font) {
    // Family keys are lower case, so the default family is asked for in
    // lower case too; last comes any font the folder scan indexed, so a page
    // whose families are all missing still shows its text.
    const std::string fallback = UTF8ToLowerCase(manager->GetDefaultFamily());
    if (!manager->GetFonts().empty()) font = manager->GetFonts().begin()->second;
    if (!font) font = manager->FindFont(fallback, 0);
    if (!font) {
      for (auto& [name, styles] : manager->GetFamilies()) {
        if (!styles.empty()) {
          font = styles.begin()->second;
          break;
        }
      }
    }
  }
  // Once a list: every word of a page asks again.
  if (!resolved && ReportUnresolved(families)) {
    if (font)
      QUORL::DEBUG::Print(3, "GRPWIDGET::FindSuitableFont", "Unable to resolve font-families: %s: the text uses %s",
                          families.c_str(), font->GetName().c_str());
    else
      QUORL::DEBUG::Print(4, "GRPWIDGET::FindSuitableFont",
                          "Unable to resolve font-families: %s: no font at all, the text is not drawn",
                          families.c_str());
  }
  if (font) font->SetDescription(description);
  return font;
}

// ================================================================ children and colour

bool GRPWIDGET::RemoveTextChildren() {
  // Taken out first: a dying widget leaves its parent's vector itself.
  std::vector<GRPWIDGET*> words;
  for (GRPWIDGET* child : children) {
    if (child->IsAnonymousText()) words.push_back(child);
  }
  for (GRPWIDGET* word : words) {
    if (page && page->GetPointedWidget() == word) page->SetPointedWidget(nullptr);
    Unsubscribe(word);
    delete word;
  }
  auto text = parts.find(GRPWIDGETPART::TEXT);
  if (text != parts.end() && text->second.element) RemovePart(GRPWIDGETPART::TEXT);
  return true;
}

bool GRPWIDGET::UpdateTextColor() {
  const GRPCOLOR color = GetColor(GRPWIDGETPART::TEXT);
  GRPSHADERPROGRAM* program = GetPassProgram(GRPWIDGETPROGRAM::DIFFUSE);
  auto recolor = [&color](std::map<int, PART>& owner) {
    auto text = owner.find(GRPWIDGETPART::TEXT);
    if (text == owner.end() || !text->second.element) return;
    text->second.element->SetColor(color);
    if (text->second.node) text->second.node->GetMaterialAttributes().SetDiffuse(color);
  };
  for (GRPWIDGET* child : children) {
    if (child->IsAnonymousText()) recolor(child->parts);
    child->SetProgram(program);
  }
  // A word whose own rules set its colour takes it as well.
  recolor(parts);
  dirty &= ~DIRTY::TEXT_UPDATE;
  return true;
}
