// The colour value of both graphics layers: four float channels, nominally
// 0 to 1 and never clamped, and the text the colour was last set from.
//
// Colours mostly arrive as text (style sheets, scene and material files,
// texture descriptions), so Set reads the notations those files use:
//   "#rrggbb"                       (further digits ignored; "#rgb" refused)
//   "rgba(r,g,b,a)"                 floats taken as they are
//   "8bit(r,g,b,a)"                 integers / 255
//   "css(#rrggbb)"
//   "percent(r%,g%,b%,a%)"          integers / 100
//   white black gray grey red green blue purple pink orange yellow
//                                   (any case: the engine's constants below)
//   "r g b a"                       plain numbers, missing ones 0
// "hsla(...)" is refused with a warning. Only names and plain numbers are
// kept as the colour's text.
#pragma once

#include <map>
#include <string>

class GRPSTRING;
class GRPCOLOR;

// CSS colour names in lower case → colour, as GRPCOLOR::GetNamedColors fills
// it. A name that is not listed reads as white (the default colour).
using GRPNAMEDCOLORS = std::map<std::string, GRPCOLOR>;

class GRPCOLOR {
 public:
  std::string text;
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr GRPCOLOR() = default;  // opaque white
  constexpr GRPCOLOR(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  GRPCOLOR(double red, double green, double blue, double alpha);
  // 0 to 255 each, divided by 255.
  GRPCOLOR(int red, int green, int blue, int alpha);
  // Starts white, then Set(text).
  explicit GRPCOLOR(const char* colortext);
  GRPCOLOR(const GRPCOLOR& other) = default;
  GRPCOLOR& operator=(const GRPCOLOR& other) = default;  // channels and text
  virtual ~GRPCOLOR() = default;

  // Parses a colour (see the top of this file); false for a null, empty or
  // malformed text. A malformed "rgba(...)" keeps the channels it read.
  bool Set(const char* colortext);
  bool Set(const std::string& colortext) { return Set(colortext.c_str()); }

  float GetR() const { return r; }
  float GetG() const { return g; }
  float GetB() const { return b; }
  float GetA() const { return a; }
  void SetR(float value) { r = value; }
  void SetG(float value) { g = value; }
  void SetB(float value) { b = value; }
  void SetA(float value) { a = value; }
  void SetRGBA(float red, float green, float blue, float alpha);
  void GetRGBA(float& red, float& green, float& blue, float& alpha) const;
  const std::string& GetText() const { return text; }

  // "rgba(R,G,B,A)" with each channel × 255 truncated to an integer.
  void ToText(GRPSTRING& out) const;
  GRPSTRING ToText() const;
  std::string ToStdText() const;

  // A copy (text included) with all four channels multiplied.
  GRPCOLOR operator*(float factor) const;
  // The four channels exactly equal; the text is not compared.
  bool operator==(const GRPCOLOR& other) const;

  // Empties the map, then fills it with the 148 CSS Color Level 4 names
  // (lower case) and "none" = (0, 0, 0, 0): 149 entries.
  static void GetNamedColors(GRPNAMEDCOLORS& colors);
  static void ClearNamedColors(GRPNAMEDCOLORS& colors);

  // The engine's named colours (alpha 1). They differ from the CSS values:
  // GREEN is (0, 1, 0) where CSS green is (0, 128, 0).
  static const GRPCOLOR BLACK;
  static const GRPCOLOR BLUE;
  static const GRPCOLOR GRAY;
  static const GRPCOLOR GREY;
  static const GRPCOLOR GREEN;
  static const GRPCOLOR ORANGE;
  static const GRPCOLOR PINK;
  static const GRPCOLOR PURPLE;
  static const GRPCOLOR RED;
  static const GRPCOLOR WHITE;
  static const GRPCOLOR YELLOW;
};

// The built-in CSS colour list: one line per colour, "Name\tRRGGBB\tr, g, b".
extern const char16_t GRPCOLOR_CSSNAMEDCOLORS[];
