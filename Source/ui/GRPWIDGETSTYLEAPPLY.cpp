// GRPWIDGETSTYLECLASS::ApplyStyleTo: one declaration's effect on a widget.
//
//   value readers
//   keyword styles (one table)
//   font style bits
//   single values
//   margins and paddings
//   borders, outline, shadow
//   transform and sound
//   ApplyStyleTo (the dispatch by style id)
//
// Backgrounds, the border image and content images are in
// GRPWIDGETSTYLECONTENT.cpp.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "FACTORY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"
#include "PAGENAMES.h"
#include "SNDFACTORY.h"
#include "WIDGETNUMBERS.h"
#include "WIDGETSTYLEREAD.h"

using WIDGETNUMBERS::Whole;
namespace DIRTY = GRPWIDGETDIRTY;
namespace ID = GRPSTYLEID;
// Turns one declaration, a style id and its text, into style values, fields and dirty bits on a
// widget. ApplyStyleTo tries the keyword table first; an id found there is finished, and the rest
// go through its switch to the Apply and Store functions. These read text with Integer, Number,
// Length and Pieces, and mostly leave the visible work to whoever handles the dirty bits. KEYWORD
// as a unit does not mean a word was given: pixel margins and border side widths are stored with
// it too.
constexpr int KEYWORD = GRPSTYLEUNIT::KEYWORD;

// ================================================================ value readers

bool WIDGETSTYLEREAD::Integer(const std::string& text, int& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtol reports overflow only through errno and never clears it, so it starts from zero here.
  errno = 0;
  long value = std::strtol(start, &end, 10);
  // long may be wider than int, hence the separate range test. Trailing text is accepted, which
  // ApplyTransform relies on to read "45deg)" as 45. On failure out is untouched.
  if (end == start || errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int>(value);
  return true;
}

bool WIDGETSTYLEREAD::Number(const std::string& text, float& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  float value = std::strtof(start, &end);
  // strtof also accepts "inf" and "nan"; neither may reach a style value, so both count as no
  // number.
  if (end == start || errno == ERANGE || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool WIDGETSTYLEREAD::Length(const std::string& text, float& number, int& unit) {
  // ParseLength cuts the suffix from the text it is given, and the caller's text has to stay
  // whole.
  std::string copy = text;
  // Read into a local, so a failure leaves the caller's number as it was. Callers that ignore the
  // result therefore go on with their initial 0 and the unit KEYWORD.
  float read = number;
  if (!GRPWIDGETSTYLE::ParseLength(copy, read, unit)) return false;
  // A number too large for a float, such as "1e40px", comes back infinite and is refused; large
  // finite ones are clamped below.
  if (!std::isfinite(read)) {
    unit = KEYWORD;
    return false;
  }
  number = std::clamp(read, -MAX_LENGTH, MAX_LENGTH);
  return true;
}

std::vector<std::string> WIDGETSTYLEREAD::Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Several blanks in a row give no empty pieces. Only the blank splits, so a colour written
    // with blanks inside its brackets falls apart into several pieces.
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The numbers match the BORDER_STYLE entry of KeywordStyles and have to change together with it.
// Unlike that entry, an unknown word gives -1, which callers take as a sign to keep the present
// style.
int WIDGETSTYLEREAD::BorderStyleKeyword(const std::string& text) {
  if (text == "hidden") return 1;
  if (text == "solid") return 4;
  if (text == "inherit") return 11;
  if (text == "none") return 0;
  return -1;
}

namespace {

using namespace WIDGETSTYLEREAD;

// ================================================================ keyword styles

struct KEYWORDSTYLE {
  // Compared exactly, so "Block" is not "block".
  std::map<std::string, int> words;
  int otherwise;  // the value for any other text; -1: the style stays
  uint32_t bits;  // dirty bits set for every value
  bool layout;    // the widget's layout bit for every value
};

const std::map<int, KEYWORDSTYLE>& KeywordStyles() {
  // Built once, at the first call, and only read afterwards. An id listed here never reaches the
  // switch in ApplyStyleTo, so a style that needs more than a stored number and dirty bits belongs
  // there instead.
  static const std::map<int, KEYWORDSTYLE> styles = {
      {ID::DISPLAY,
       {{{"inline-block", 7},
         {"inline", 4},
         {"block", 3},
         {"hidden", 5},
         {"initial", 6},
         {"list-item", 11},
         {"none", 5},
         {"table", 13},
         {"table-row", 21},
         {"table-cell", 19}},
        -1,
        0,
        false}},
      {ID::VISIBILITY,
       {{{"visible", 1}, {"hidden", 2}, {"inherit", 0}, {"collapse", 3}, {"initial", 4}}, -1, 0, false}},
      {ID::FLOAT, {{{"left", 3}, {"right", 2}, {"none", 1}, {"both", 4}}, 0, 0, false}},
      {10, {{{"left", 3}, {"right", 2}, {"none", 1}, {"both", 4}}, -1, 0, false}},
      {ID::BORDER_STYLE, {{{"hidden", 1}, {"solid", 4}, {"inherit", 11}, {"none", 0}}, 0, DIRTY::BORDER_CREATE, false}},
      {ID::TEXT_DECORATION,
       {{{"underline", 2}, {"stroke", 3}, {"line-through", 3}, {"overline", 4}, {"inherit", 0}}, 1, 0, false}},
      {ID::VERTICAL_ALIGN,
       {{{"baseline", 1},
         {"sub", 2},
         {"super", 3},
         {"top", 4},
         {"text-top", 5},
         {"middle", 6},
         {"bottom", 7},
         {"text-bottom", 8}},
        -1,
        0,
        true}},
      {75, {{{"hidden", 2}, {"scroll", 1}, {"visible", 3}, {"inherit", 0}}, -1, 0, false}},
      {77,
       {{{"normal", 1}, {"nowrap", 2}, {"pre", 3}, {"pre-line", 4}, {"pre-wrap", 5}, {"initial", 6}, {"inherit", 0}},
        -1,
        0,
        false}},
      {ID::TEXT_ALIGN, {{{"left", 1}, {"right", 3}, {"justify", 4}, {"center", 2}}, -1, 0, true}},
      {79, {{{"disc", 2}, {"square", 4}, {"circle", 3}}, 1, 0, false}},
      {81, {{{"inherit", 0}, {"vertical-lr", 2}, {"vertical-rl", 3}}, -1, DIRTY::CONTENT_CREATE, true}},
      {91,
       {{{"inherit", 0}, {"none", 1}, {"capitalize", 2}, {"capitalizefirst", 3}, {"uppercase", 4}, {"lowercase", 5}},
        6,
        DIRTY::TEXT_CREATE,
        false}},
  };
  return styles;
}

// An unknown word stores the entry's fallback: FLOAT becomes 0, while DISPLAY has -1 and keeps its
// value. The dirty bits are set either way, even when nothing was stored.
void ApplyKeyword(GRPWIDGET* widget, int styleId, const KEYWORDSTYLE& style, const std::string& value) {
  auto found = style.words.find(value);
  int stored = found != style.words.end() ? found->second : style.otherwise;
  if (stored >= 0) widget->SetStyleValue(styleId, static_cast<float>(stored), KEYWORD);
  widget->SetDirty(style.bits | (style.layout ? DIRTY::LAYOUT : 0));
}

// "absolute" hangs the widget's node under its parent's, whoever held it.
void ApplyPosition(GRPWIDGET* widget, const std::string& value) {
  // Kept out of the table because the position also affects the node tree and the parent's layout.
  // An unknown word leaves the stored position alone.
  ApplyKeyword(widget, ID::POSITION, {{{"absolute", 2}, {"relative", 1}, {"inherit", 0}}, -1, 0, false}, value);
  GRPWIDGET* parent = widget->GetParent();
  if (!parent) return;
  GRPNODE* node = widget->GetNode();
  GRPNODE* parentNode = parent->GetNode();
  // LinkTo leaves the old parent itself, and refuses (keeping it) a parent
  // that would close a loop.
  if (value == "absolute" && node && parentNode && node->GetParent() != parentNode) node->LinkTo(parentNode);
  // The parent places its children, so its layout has to run again, not just the widget's own.
  parent->SetDirty(DIRTY::LAYOUT);
}

// ================================================================ font style bits

constexpr int BOLD = 1;
// Bold and italic are separate bits of one FONT_STYLE value, so bold italic is 3.
constexpr int ITALIC = 2;

// Both declarations edit the same stored bits, and each clears only its own: "normal" as font
// style turns 3 into 1, "normal" as weight turns 3 into 2. "regular" as font style clears both. An
// unknown word keeps the bits but still asks for new text.
void ApplyFontStyle(GRPWIDGET* widget, int styleId, const std::string& value) {
  int bits = WIDGETNUMBERS::Cut(widget->GetStyleValue(ID::FONT_STYLE));
  if (styleId == ID::FONT_STYLE) {
    if (value == "italic") bits |= ITALIC;
    if (value == "normal") bits &= ~ITALIC;
    if (value == "regular") bits = 0;
  } else {
    if (value == "bold" || value == "bolder") bits |= BOLD;
    if (value == "normal") bits &= ~BOLD;
  }
  widget->SetStyleValue(ID::FONT_STYLE, static_cast<float>(bits), KEYWORD);
  widget->SetDirty(DIRTY::TEXT_CREATE);
}

// ================================================================ margins and paddings

// One margin side from one piece of text: "auto", a percentage (pixels
// once the layout knows the containing block's width) or a length. False,
// and nothing changes, for a piece that is neither.
bool SetMarginSide(GRPWIDGET* widget, int styleId, const std::string& piece) {
  static const std::map<int, GRPWIDGET::SIDE> sides = {{ID::MARGIN_TOP, GRPWIDGET::TOP},
                                                       {ID::MARGIN_RIGHT, GRPWIDGET::RIGHT},
                                                       {ID::MARGIN_BOTTOM, GRPWIDGET::BOTTOM},
                                                       {ID::MARGIN_LEFT, GRPWIDGET::LEFT}};
  // at() throws for an id outside the map, so callers may pass only the four margin ids.
  const GRPWIDGET::SIDE side = sides.at(styleId);
  if (piece == "auto") {
    widget->SetStyleValue(styleId, 0.0f, GRPSTYLEUNIT::AUTO);
    // The unit AUTO is what marks the side as automatic; the field is merely 0 in the meantime.
    widget->SetMargin(side, 0.0f);
    return true;
  }
  float v = 0.0f;
  int unit = 0;
  if (!Length(piece, v, unit)) return false;
  if (unit == GRPSTYLEUNIT::PERCENT) {
    // The field waits for the layout, which knows the containing block.
    widget->SetStyleValue(styleId, v, GRPSTYLEUNIT::PERCENT);
    return true;
  }
  // The reader counts an "em" as 16 pixels, the size of font-size 1em
  // (which stores 1600). The count of ems is kept: a later rule may change
  // the font size the margin is measured in, so the layout settles the
  // pixels (WIDGETBOX::ResolvePercentages); until then the present size.
  const size_t size = piece.size();
  const float fontSize = widget->GetStyleValue(ID::FONT_SIZE);
  // Here "em" must be the very end of the piece, while Length finds it anywhere. Without a font
  // size the margin falls through and is kept as plain pixels.
  if (size > 2 && piece.compare(size - 2, 2, "em") == 0 && fontSize > 0.0f) {
    widget->SetStyleValue(styleId, v / 16.0f, GRPSTYLEUNIT::EM);
    // FONT_SIZE holds hundredths of a pixel. "2em" is read as 32; at a font size of 2000, which is
    // 20 pixels, the style keeps 32 / 16 = 2 ems and the field gets 32 * 2000 / 1600 = 40 pixels.
    widget->SetMargin(side, std::clamp(v * fontSize / 1600.0f, -MAX_LENGTH, MAX_LENGTH));
    return true;
  }
  // The style gets the whole number while the field keeps the fraction.
  widget->SetStyleValue(styleId, Whole(v), KEYWORD);
  widget->SetMargin(side, v);
  return true;
}

// 'margin': one to four pieces, each "auto", a length or a percentage, in
// the order top, right, bottom, left; missing sides copy their opposite.
bool ApplyMargin(GRPWIDGET* widget, const GRPWIDGETSTYLE* declaration) {
  std::vector<std::string> pieces = Pieces(declaration->value);
  if (pieces.empty() || pieces.size() > 4) return false;
  // The three steps build on each other and must stay in this order. "5px" grows to four times
  // 5px; "5px 10px" becomes 5px 10px 5px 10px, as bottom copies top and then left copies right.
  if (pieces.size() < 2) pieces.push_back(pieces[0]);
  if (pieces.size() < 3) pieces.push_back(pieces[0]);
  if (pieces.size() < 4) pieces.push_back(pieces[1]);
  // A piece that is no margin drops the whole declaration.
  for (const std::string& piece : pieces) {
    // Tested in a separate pass because SetMarginSide writes at once: a bad third piece would
    // otherwise leave two sides already changed.
    float v = 0.0f;
    int unit = 0;
    if (piece != "auto" && !Length(piece, v, unit)) return false;
  }
  // Relies on the four margin ids being consecutive in the order top, right, bottom, left.
  for (int i = 0; i < 4; i++) SetMarginSide(widget, ID::MARGIN_TOP + i, pieces[i]);
  if (GRPWIDGET* parent = widget->GetParent()) parent->SetDirty(DIRTY::LAYOUT);
  return true;
}

bool ApplyMarginSide(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  if (!SetMarginSide(widget, styleId, declaration->value)) return false;
  // A margin moves the widget within its parent, so it is the parent that has to lay out again. A
  // refused piece never gets this far.
  if (GRPWIDGET* parent = widget->GetParent()) parent->SetDirty(DIRTY::LAYOUT);
  return true;
}

static GRPWIDGET::SIDE PaddingSide(int styleId);

// A padding field from a number and its unit, in pixels.
static float PaddingField(GRPWIDGET* widget, int styleId, float value, int unit) {
  // Stays 0 for a keyword, so a word in place of a length means no padding.
  float result = 0.0f;
  if (unit == GRPSTYLEUNIT::NUMBER) result = value;
  // A percentage is of the containing block's width, which the layout
  // knows: the field waits for it.
  if (unit == GRPSTYLEUNIT::PERCENT) return widget->GetPadding(PaddingSide(styleId));
  return std::min(static_cast<float>(WIDGETNUMBERS::Size(result)), MAX_LENGTH);
}

static GRPWIDGET::SIDE PaddingSide(int styleId) {
  switch (styleId) {
    case ID::PADDING_TOP: return GRPWIDGET::TOP;
    case ID::PADDING_RIGHT: return GRPWIDGET::RIGHT;
    case ID::PADDING_BOTTOM: return GRPWIDGET::BOTTOM;
    // Takes PADDING_LEFT and also whatever else is passed; callers give only padding ids.
    default: return GRPWIDGET::LEFT;
  }
}

// 'padding' writes the padding styles, which the content box reads, and the
// fields the aligners place children from, as its long-hands do: otherwise
// "padding: 10px" would shrink the content without moving it.
bool ApplyPadding(GRPWIDGET* widget, const GRPWIDGETSTYLE* declaration) {
  std::vector<std::string> pieces = Pieces(declaration->value);
  if (pieces.empty()) return true;
  // Writes style and field together for one side, so the two cannot drift apart.
  auto set = [widget](int id, float v, int unit) {
    widget->SetStyleValue(id, static_cast<float>(WIDGETNUMBERS::Size(v)), unit);
    widget->SetPadding(PaddingSide(id), PaddingField(widget, id, v, unit));
  };
  if (pieces.size() == 1) {
    float v = 0.0f;
    int unit = 0;
    // The result is not checked: an unreadable piece leaves v at 0 with the unit KEYWORD and so
    // clears the padding.
    Length(pieces[0], v, unit);
    for (int id : {ID::PADDING_TOP, ID::PADDING_LEFT, ID::PADDING_RIGHT, ID::PADDING_BOTTOM}) set(id, v, unit);
  } else {
    // Pieces past the fourth are ignored.
    for (size_t i = 0; i < pieces.size() && i < 4; i++) {
      float v = 0.0f;
      int unit = 0;
      Length(pieces[i], v, unit);
      set(ID::PADDING_TOP + static_cast<int>(i), v, unit);
    }
  }
  widget->SetDirty(DIRTY::LAYOUT);
  return true;
}

// Goes by the unit stored with the declaration and does not parse a suffix itself. A number or
// percentage that cannot be read changes nothing. Only a percentage is written as a style here; a
// plain number goes to the field alone.
bool ApplyPaddingSide(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  float value = 0.0f;
  if (declaration->unit == GRPSTYLEUNIT::NUMBER || declaration->unit == GRPSTYLEUNIT::PERCENT) {
    if (!Number(declaration->value, value)) return false;
  }
  // A percentage is kept as a style, which the layout resolves once the
  // containing block has its width.
  if (declaration->unit == GRPSTYLEUNIT::PERCENT) {
    widget->SetStyleValue(styleId, static_cast<float>(WIDGETNUMBERS::Size(value)), declaration->unit);
  }
  widget->SetPadding(PaddingSide(styleId), PaddingField(widget, styleId, value, declaration->unit));
  return true;
}

// ================================================================ borders, outline, shadow

bool ApplyBorderWidth(GRPWIDGET* widget, const std::string& value) {
  int n = 0;
  if (!Integer(value, n)) return false;
  // Negative widths become 0 and large ones stop at MAX_LENGTH, so "-3" means no border width.
  float width = std::min(static_cast<float>(std::max(n, 0)), MAX_LENGTH);
  // Fields and styles are both written, for all four sides, so that they agree.
  for (GRPWIDGET::SIDE side : {GRPWIDGET::TOP, GRPWIDGET::RIGHT, GRPWIDGET::BOTTOM, GRPWIDGET::LEFT}) {
    widget->SetBorderWidth(side, width);
  }
  for (int id : {ID::BORDER_WIDTH, ID::BORDER_TOP_WIDTH, ID::BORDER_BOTTOM_WIDTH, ID::BORDER_LEFT_WIDTH,
                 ID::BORDER_RIGHT_WIDTH}) {
    widget->SetStyleValue(id, width, GRPSTYLEUNIT::NUMBER);
  }
  widget->SetDirty(DIRTY::BORDER_CREATE);
  return true;
}

// 'border: width style colour'. The width fields stay: only 'border-width'
// writes them.
void ApplyBorder(GRPWIDGET* widget, const std::string& value) {
  // Flags the four sides as having a border, even when the text turns out to be empty.
  for (int id : {ID::BORDER_BOTTOM, ID::BORDER_TOP, ID::BORDER_LEFT, ID::BORDER_RIGHT}) {
    widget->SetStyleValue(id, 1.0f, KEYWORD);
  }
  std::vector<std::string> pieces = Pieces(value);
  if (pieces.empty()) return;
  float width = 0.0f;
  int unit = 0;
  // For "2px solid red" this reads 2; the next piece then stores style 4 and the last one sets the
  // colour. Pieces left out keep what was set before, which is why the function returns as soon as
  // they run out.
  Length(pieces[0], width, unit);
  float size = static_cast<float>(WIDGETNUMBERS::Size(width));
  widget->SetStyleValue(ID::BORDER_WIDTH, size, unit);
  for (int id : {ID::BORDER_TOP_WIDTH, ID::BORDER_BOTTOM_WIDTH, ID::BORDER_LEFT_WIDTH, ID::BORDER_RIGHT_WIDTH}) {
    widget->SetStyleValue(id, size, KEYWORD);
  }
  if (pieces.size() < 2) return;
  int style = BorderStyleKeyword(pieces[1]);
  // An unknown style word gives -1 and keeps the present style, but the colour after it is still
  // read.
  if (style >= 0) widget->SetStyleValue(ID::BORDER_STYLE, static_cast<float>(style), KEYWORD);
  if (pieces.size() < 3) return;
  GRPWIDGETSTYLECLASS::SetColor(widget, GRPWIDGETPART::BORDER, pieces[2]);
  widget->SetDirty(DIRTY::BORDER_UPDATE);
}

void ApplyBorderTop(GRPWIDGET* widget, const std::string& value) {
  widget->SetStyleValue(ID::BORDER_TOP, 1.0f, KEYWORD);
  std::vector<std::string> pieces = Pieces(value);
  if (pieces.empty()) return;
  widget->SetDirty(DIRTY::BORDER_CREATE);
  float width = 0.0f;
  int unit = 0;
  Length(pieces[0], width, unit);
  widget->SetStyleValue(ID::BORDER_TOP_WIDTH, static_cast<float>(WIDGETNUMBERS::Size(width)), KEYWORD);
  if (pieces.size() < 2) return;
  int style = BorderStyleKeyword(pieces[1]);
  if (style >= 0) widget->SetStyleValue(ID::BORDER_TOP_STYLE, static_cast<float>(style), KEYWORD);
  if (pieces.size() < 3) return;
  // This is the same part that ApplyBorder colours; the call carries no side, so the colour is not
  // limited to the top edge.
  GRPWIDGETSTYLECLASS::SetColor(widget, GRPWIDGETPART::BORDER, pieces[2]);
  widget->SetDirty(DIRTY::BORDER_UPDATE);
}

void ApplyOutline(GRPWIDGET* widget, const std::string& value) {
  widget->SetStyleValue(ID::OUTLINE, 1.0f, KEYWORD);
  // Set before the text is read, so an empty value still asks for the outline to be built.
  widget->SetDirty(DIRTY::OUTLINE_CREATE);
  std::vector<std::string> pieces = Pieces(value);
  if (pieces.empty()) return;
  float width = 0.0f;
  int unit = 0;
  Length(pieces[0], width, unit);
  widget->SetStyleValue(ID::OUTLINE_WIDTH, static_cast<float>(WIDGETNUMBERS::Size(width)), unit);
  if (pieces.size() < 2) return;
  int style = BorderStyleKeyword(pieces[1]);
  if (style >= 0) widget->SetStyleValue(ID::OUTLINE_STYLE, static_cast<float>(style), KEYWORD);
  if (pieces.size() < 3) return;
  GRPWIDGETSTYLECLASS::SetColor(widget, GRPWIDGETPART::OUTLINE, pieces[2]);
  widget->SetDirty(DIRTY::OUTLINE_UPDATE);
}

// 'box-shadow: x y blur spread colour': the offsets keep their sign, blur
// and spread are sizes.
void ApplyBoxShadow(GRPWIDGET* widget, const std::string& value) {
  std::vector<std::string> pieces = Pieces(value);
  // All five pieces are required. A shorter list is dropped before anything is stored, and pieces
  // past the fifth are ignored.
  if (pieces.size() < 5) return;
  widget->SetStyleValue(ID::BOX_SHADOW, 1.0f, KEYWORD);
  widget->SetDirty(DIRTY::SHADOW_CREATE);
  for (int i = 0; i < 4; i++) {
    float v = 0.0f;
    int unit = 0;
    Length(pieces[i], v, unit);
    float stored = i < 2 ? Whole(v) : static_cast<float>(WIDGETNUMBERS::Size(v));
    // The ids 83 to 86 hold x, y, blur and spread in that order. "3px -2px 4px 1px black" stores
    // 3, -2, 4 and 1.
    widget->SetStyleValue(83 + i, stored, unit);
  }
  GRPWIDGETSTYLECLASS::SetColor(widget, GRPWIDGETPART::SHADOW, pieces[4]);
  widget->SetDirty(DIRTY::SHADOW_UPDATE);
}

// ================================================================ transform and sound

// Only rotate() is read; its angle turns the node about z.
void ApplyTransform(GRPWIDGET* widget, const std::string& value) {
  for (const std::string& token : Pieces(value)) {
    // The search starts at the second character, so a bracket with no name before it is not taken
    // for a function.
    size_t open = token.find('(', 1);
    if (open == std::string::npos || token.substr(0, open) != "rotate") continue;
    std::string argument = token.substr(open + 1);
    int angle = 0;
    // The text was split at blanks, so "rotate( 45deg)" leaves an empty argument here and is
    // skipped. Only the whole part is read: "22.5deg)" turns by 22.
    if (!Integer(argument, angle)) continue;
    if (argument.find("deg)") != std::string::npos) {
      // the angle as read
    } else if (argument.find("turn)") != std::string::npos || argument.find("%)") != std::string::npos) {
      // The product is made in 64 bits and clamped, because many turns leave the int range:
      // 10000000 turns would be 3600000000 degrees and become INT_MAX. One turn gives 360.
      angle = static_cast<int>(std::clamp(static_cast<long long>(angle) * 360, static_cast<long long>(INT_MIN),
                                          static_cast<long long>(INT_MAX)));
    } else {
      // An angle without a known ending, such as "45)" or "1rad)", is skipped and the node keeps
      // its rotation.
      continue;
    }
    // Sets the rotation and does not add to it: x and y go to 0, and of several rotate() tokens
    // the last one stands.
    if (GRPNODE* node = widget->GetNode()) node->SetRotation(0.0f, 0.0f, static_cast<float>(angle));
  }
}

// Plays at every application: a hover rule with a sound sounds each time.
// The page names the file: it must stay in the sounds folder.
void ApplySound(const GRPWIDGET* widget, const std::string& value) {
  std::string name = value;
  if (name.compare(0, 4, "url(") == 0) {
    name.erase(0, 4);
    // Finds the closing quote, so that both quotes and what follows are cut: "url('a.wav')" is
    // first "'a.wav')" and then "a.wav".
    size_t second = name.size() > 1 && name[0] == '\'' ? name.find('\'', 1) : std::string::npos;
    if (second != std::string::npos) name = name.substr(1, second - 1);
  }
  // Asked after the url wrapper is gone, so the name tested is the very one handed to the sound
  // factory below.
  if (!PAGENAMES::Accepted(widget, "GRPWIDGETSTYLECLASS::ApplyStyleTo", name, "sounds")) return;
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  SNDFACTORY* sound = platform ? platform->GetSoundFactory() : nullptr;
  if (!sound) return;
  SNDELEMENT* element = sound->GetFile(name, false);
  // The file is added only when the factory does not have it yet, so repeated plays reuse one
  // element.
  if (!element) element = sound->AddFile(name, false);
  if (element) sound->PlaySound(element);
}

// ================================================================ single values

// A read that finds no number skips the declaration (false).
bool StoreInteger(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  int n = 0;
  // An unreadable text keeps the stored value, where the Length users below would store 0.
  if (!Integer(declaration->value, n)) return false;
  widget->SetStyleValue(styleId, static_cast<float>(n), declaration->unit);
  return true;
}

// The number times `scale` with its fraction dropped.
bool StoreScaled(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration, float scale) {
  float v = 0.0f;
  if (!Number(declaration->value, v)) return false;
  // With a scale of 100, "0.5" is stored as 50 and "0.333" as 33. Whoever reads the style back has
  // to divide by the same scale.
  widget->SetStyleValue(styleId, Whole(v * scale), declaration->unit);
  return true;
}

bool ApplySize(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  float v = 0.0f;
  int unit = 0;
  Length(declaration->value, v, unit);
  // Stored before the update call, which is there to bring the widget's size in line with the
  // style.
  widget->SetStyleValue(styleId, v, declaration->unit);
  if (styleId == ID::WIDTH) {
    widget->UpdateWidth();
  } else {
    widget->UpdateHeight();
  }
  return true;
}

bool ApplyOffset(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  float v = 0.0f;
  int unit = 0;
  Length(declaration->value, v, unit);
  // Rules are applied repeatedly, and an unchanged offset should not make the parent lay out
  // again. The stored value is cut to a whole number for the test, so a fractional offset such as
  // 2.5 never matches and is stored each time.
  if (v == Whole(widget->GetStyleValue(styleId))) return true;
  widget->SetStyleValue(styleId, v, declaration->unit);
  if (GRPWIDGET* parent = widget->GetParent()) parent->SetDirty(DIRTY::LAYOUT);
  return true;
}

bool ApplySpan(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  int n = 0;
  if (!Integer(declaration->value, n)) return false;
  // A span of n covers n cells; the layout adds the first one itself. No
  // span is below one cell.
  widget->SetStyleValue(styleId, static_cast<float>(n > 1 ? n - 1 : 0), declaration->unit);
  return true;
}

bool ApplyFontSize(GRPWIDGET* widget, const GRPWIDGETSTYLE* declaration) {
  float v = 0.0f;
  int unit = 0;
  Length(declaration->value, v, unit);
  // Hundredths of a pixel: "14px" gives 1400 and "1em" gives 1600. SetMarginSide divides by that
  // 1600, so the two scales belong together.
  widget->SetStyleValue(ID::FONT_SIZE, Whole(v * 100.0f), unit);
  // A size of zero is stored but does not ask for new text.
  if (widget->GetStyleValue(ID::FONT_SIZE) != 0.0f) widget->SetDirty(DIRTY::TEXT_CREATE);
  return true;
}

bool ApplyWholeLength(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  float v = 0.0f;
  int unit = 0;
  Length(declaration->value, v, unit);
  // Keeps the sign and drops the fraction. An unreadable text stores 0 with the unit KEYWORD.
  widget->SetStyleValue(styleId, Whole(v), unit);
  return true;
}

void StoreFlag(GRPWIDGET* widget, int styleId, const std::string& value) {
  // Only the exact word "true" switches the flag on; "TRUE" and "1" switch it off.
  widget->SetStyleValue(styleId, value == "true" ? 1.0f : 0.0f, KEYWORD);
}

}  // namespace

// ================================================================ ApplyStyleTo

bool GRPWIDGETSTYLECLASS::ApplyStyleTo(GRPWIDGET* widget, int styleId, GRPWIDGETSTYLE* declaration) {
  // A missing widget or declaration is the only case that returns false. The results of the
  // helpers below are dropped, so a declaration that could not be read still returns true.
  if (!widget || !declaration) return false;
  const std::string& value = declaration->value;

  // The table comes before the switch, so a case added below for an id that it lists would never
  // run.
  auto keyword = KeywordStyles().find(styleId);
  if (keyword != KeywordStyles().end()) {
    ApplyKeyword(widget, styleId, keyword->second, value);
    return true;
  }

  switch (styleId) {
    case ID::WIDTH:
    case ID::HEIGHT: ApplySize(widget, styleId, declaration); break;
    case ID::POSITION: ApplyPosition(widget, value); break;
    case ID::TOP:
    case ID::LEFT: ApplyOffset(widget, styleId, declaration); break;
    case 19: WIDGETSTYLEIMAGE::ApplyBackground(widget, value); break;
    case 20:
      SetColor(widget, GRPWIDGETPART::BACKGROUND, value);
      widget->SetDirty(DIRTY::BACKGROUND_UPDATE);
      break;
    case 27: {
      int n = 0;
      // Stored as a flag: numbers other than 0 become 1, and a text without a number changes
      // nothing.
      if (Integer(value, n)) widget->SetStyleValue(27, n != 0 ? 1.0f : 0.0f, declaration->unit);
      break;
    }
    case ID::BORDER: ApplyBorder(widget, value); break;
    case ID::BORDER_WIDTH: ApplyBorderWidth(widget, value); break;
    case 31:
      SetColor(widget, GRPWIDGETPART::BORDER, value);
      widget->SetDirty(DIRTY::BORDER_UPDATE);
      // A plain border colour switches off a border image set by an earlier rule.
      widget->SetStyleValue(ID::BORDER_IMAGE, 0.0f, KEYWORD);
      break;
    case 32: StoreInteger(widget, 32, declaration); break;
    case ID::BORDER_IMAGE: WIDGETSTYLEIMAGE::ApplyBorderImage(widget, value); break;
    case 34:
      // The border is refreshed only if a number was read and stored.
      if (StoreScaled(widget, 34, declaration, 100.0f)) widget->SetDirty(DIRTY::BORDER_UPDATE);
      break;
    case 35: StoreFlag(widget, 35, value); break;
    case ID::BORDER_TOP: ApplyBorderTop(widget, value); break;
    case ID::ROWSPAN:
    case ID::COLSPAN: ApplySpan(widget, styleId, declaration); break;
    case ID::COLOR:
      SetColor(widget, GRPWIDGETPART::TEXT, value);
      widget->SetDirty(DIRTY::TEXT_UPDATE);
      break;
    case ID::FONT_SIZE: ApplyFontSize(widget, declaration); break;
    case 65:
      // The style value only records that a family was given; the name itself is kept by the
      // widget.
      widget->SetStyleValue(65, 1.0f, declaration->unit);
      widget->SetFontFamily(value);
      widget->SetDirty(DIRTY::TEXT_CREATE);
      break;
    case 67: StoreInteger(widget, 67, declaration); break;
    case ID::LINE_HEIGHT:
      // A word in place of a number keeps the stored line height, though the text is still
      // rebuilt.
      if (declaration->unit != KEYWORD) StoreInteger(widget, ID::LINE_HEIGHT, declaration);
      widget->SetDirty(DIRTY::TEXT_CREATE);
      break;
    case ID::FONT_STYLE:
    case 71: ApplyFontStyle(widget, styleId, value); break;
    case 74:
      if (StoreScaled(widget, 74, declaration, 100.0f)) {
        // Blending is switched on along with the stored hundredths, and both background and
        // content are asked to be made again.
        widget->SetBlending(true);
        widget->SetDirty(DIRTY::BACKGROUND_CREATE | DIRTY::CONTENT_CREATE);
      }
      break;
    case 76: ApplyWholeLength(widget, 76, declaration); break;
    case 80: StoreInteger(widget, 80, declaration); break;
    case ID::BOX_SHADOW: ApplyBoxShadow(widget, value); break;
    case 92: ApplyTransform(widget, value); break;
    case 94: ApplyContent(widget, declaration); break;
    case ID::OUTLINE: ApplyOutline(widget, value); break;
    case 99:
      ApplyWholeLength(widget, 99, declaration);
      widget->SetDirty(DIRTY::OUTLINE_CREATE);
      break;
    case ID::MARGIN: ApplyMargin(widget, declaration); break;
    case ID::MARGIN_TOP:
    case ID::MARGIN_RIGHT:
    case ID::MARGIN_BOTTOM:
    case ID::MARGIN_LEFT: ApplyMarginSide(widget, styleId, declaration); break;
    case 105: ApplyPadding(widget, declaration); break;
    case ID::PADDING_TOP:
    case ID::PADDING_RIGHT:
    case ID::PADDING_BOTTOM:
    case ID::PADDING_LEFT: ApplyPaddingSide(widget, styleId, declaration); break;
    case ID::Z_INDEX: {
      int n = 0;
      // Goes through the widget's own setter and not through SetStyleValue like most styles here.
      if (Integer(value, n)) widget->SetZIndex(n);
      break;
    }
    case 114: StoreFlag(widget, 114, value); break;
    // Kept in ten-thousandths, so "0.25" is stored as 2500 and four decimals survive the cut to a
    // whole number.
    case 115: StoreScaled(widget, 115, declaration, 10000.0f); break;
    case 116:
    case 118: StoreInteger(widget, styleId, declaration); break;
    case 117: ApplySound(widget, value); break;
    case 21:
    case ID::BACKGROUND_SIZE_X:
    case ID::BACKGROUND_SIZE_Y:
    case 24:
    case ID::BACKGROUND_POSITION_X:
    case ID::BACKGROUND_POSITION_Y: WIDGETSTYLEIMAGE::ApplyBackgroundMeasure(widget, styleId, declaration); break;
    default: break;  // a name with no effect: kept in the rule, nothing changes
  }
  return true;
}
