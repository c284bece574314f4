// Colours: the text notations of Set, the text form, and the CSS name map
// (the name list itself is in GRPCOLORNAMES.cpp).
#include "GRPCOLOR.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "GRPSTRING.h"
#include "LOG.h"

// Constant-initialised under g++ (checked by constinit), so other units may
// copy them during their own static initialisation. Clang 14 cannot make the
// std::string member in a constant expression (it refuses the library's
// union member assignment), so there they are initialised before main like
// any other static: no engine code reads them before main.
#if defined(__clang__)
#define GRPCOLOR_CONSTINIT
#else
#define GRPCOLOR_CONSTINIT constinit
#endif
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::GRAY(0.5f, 0.5f, 0.5f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::GREY(0.5f, 0.5f, 0.5f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::ORANGE(0.98f, 0.56f, 0.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::PINK(0.98f, 0.56f, 0.933f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::PURPLE(0.572f, 0.247f, 0.635f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::RED(1.0f, 0.0f, 0.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
GRPCOLOR_CONSTINIT const GRPCOLOR GRPCOLOR::YELLOW(0.905f, 0.874f, 0.431f, 1.0f);

namespace {

constexpr const char* kSource = "GRPCOLOR::Set";

struct NAMEDCONSTANT {
  const char* name;
  const GRPCOLOR* color;
};

const NAMEDCONSTANT kNamedConstants[] = {
    {"white", &GRPCOLOR::WHITE},   {"black", &GRPCOLOR::BLACK},   {"gray", &GRPCOLOR::GRAY},
    {"grey", &GRPCOLOR::GRAY},     {"red", &GRPCOLOR::RED},       {"green", &GRPCOLOR::GREEN},
    {"blue", &GRPCOLOR::BLUE},     {"purple", &GRPCOLOR::PURPLE}, {"pink", &GRPCOLOR::PINK},
    {"orange", &GRPCOLOR::ORANGE}, {"yellow", &GRPCOLOR::YELLOW},
};

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Channel × 255 truncated towards zero; a NaN or a value beyond the int range
// (channels are never clamped) must not reach the float-to-int conversion.
int ChannelToInt(float channel) {
  const float value = channel * 255.0f;
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return 2147483647;
  if (value < -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

GRPCOLOR::GRPCOLOR(double red, double green, double blue, double alpha)
    : r(static_cast<float>(red)),
      g(static_cast<float>(green)),
      b(static_cast<float>(blue)),
      a(static_cast<float>(alpha)) {}

GRPCOLOR::GRPCOLOR(int red, int green, int blue, int alpha)
    : r(red / 255.0f), g(green / 255.0f), b(blue / 255.0f), a(alpha / 255.0f) {}

GRPCOLOR::GRPCOLOR(const char* colortext) { Set(colortext); }

bool GRPCOLOR::Set(const char* colortext) {
  if (colortext == nullptr || colortext[0] == '\0') return false;

  if (colortext[0] == '#') {
    unsigned int red = 0, green = 0, blue = 0;
    if (std::sscanf(colortext, "#%02x%02x%02x", &red, &green, &blue) != 3) return false;
    SetRGBA(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    return true;
  }

  // The word before the first "(" or "'"; a text that starts with one of
  // them is kept as it is.
  const size_t wordlength = std::strcspn(colortext, "('");
  if (wordlength > 0) {
    const std::string word(colortext, wordlength);
    if (word == "rgba") {
      // Straight into the channels: a short list keeps what it read.
      if (std::sscanf(colortext, "rgba(%f,%f,%f,%f)", &r, &g, &b, &a) != 4) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Error encoding rgba color");
        return false;
      }
      return true;
    }
    if (word == "8bit") {
      int red = 0, green = 0, blue = 0, alpha = 0;
      if (std::sscanf(colortext, "8bit(%d,%d,%d,%d)", &red, &green, &blue, &alpha) != 4) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Error encoding 8bit color");
        return false;
      }
      SetRGBA(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
      return true;
    }
    if (word == "css") {
      unsigned int red = 0, green = 0, blue = 0;
      if (std::sscanf(colortext, "css(#%02x%02x%02x)", &red, &green, &blue) != 3) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Error encoding css color");
        return false;
      }
      SetRGBA(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
      return true;
    }
    if (word == "percent") {
      int red = 0, green = 0, blue = 0, alpha = 0;
      if (std::sscanf(colortext, "percent(%d%%,%d%%,%d%%,%d%%)", &red, &green, &blue, &alpha) != 4) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "Error encoding percent color");
        return false;
      }
      SetRGBA(red / 100.0f, green / 100.0f, blue / 100.0f, alpha / 100.0f);
      return true;
    }
    if (word == "hsla") {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, kSource, "HSLA color encoding unavailable");
      return false;
    }

    const std::string lower = AsciiLower(word);
    const GRPCOLOR* named = nullptr;
    for (const NAMEDCONSTANT& constant : kNamedConstants)
      if (lower == constant.name) named = constant.color;
    if (named != nullptr) {
      SetRGBA(named->r, named->g, named->b, named->a);
    } else {
      float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
      std::sscanf(colortext, "%f %f %f %f", &red, &green, &blue, &alpha);
      SetRGBA(red, green, blue, alpha);
    }
  }

  text = colortext;
  return true;
}

void GRPCOLOR::SetRGBA(float red, float green, float blue, float alpha) {
  r = red;
  g = green;
  b = blue;
  a = alpha;
}

void GRPCOLOR::GetRGBA(float& red, float& green, float& blue, float& alpha) const {
  red = r;
  green = g;
  blue = b;
  alpha = a;
}

std::string GRPCOLOR::ToStdText() const {
  char buffer[80];
  std::snprintf(buffer, sizeof(buffer), "rgba(%d,%d,%d,%d)", ChannelToInt(r), ChannelToInt(g), ChannelToInt(b),
                ChannelToInt(a));
  return buffer;
}

void GRPCOLOR::ToText(GRPSTRING& out) const { out.Set(ToStdText().c_str()); }

GRPSTRING GRPCOLOR::ToText() const {
  GRPSTRING out;
  ToText(out);
  return out;
}

GRPCOLOR GRPCOLOR::operator*(float factor) const {
  GRPCOLOR copy(*this);
  copy.SetRGBA(r * factor, g * factor, b * factor, a * factor);
  return copy;
}

bool GRPCOLOR::operator==(const GRPCOLOR& other) const {
  return r == other.r && g == other.g && b == other.b && a == other.a;
}

void GRPCOLOR::GetNamedColors(GRPNAMEDCOLORS& colors) {
  colors.clear();
  colors["none"] = GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f);

  // The list is ASCII: each line is narrowed unit by unit and scanned.
  const char16_t* unit = GRPCOLOR_CSSNAMEDCOLORS;
  while (*unit != u'\0') {
    std::string line;
    while (*unit != u'\0' && *unit != u'\n') line += static_cast<char>(*unit++ & 0x7F);
    if (*unit == u'\n') unit++;

    char name[64];
    int red = 0, green = 0, blue = 0;
    if (std::sscanf(line.c_str(), "%63s %*s %d, %d, %d", name, &red, &green, &blue) != 4) continue;
    colors[AsciiLower(name)] = GRPCOLOR(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
  }
}

void GRPCOLOR::ClearNamedColors(GRPNAMEDCOLORS& colors) { colors.clear(); }
