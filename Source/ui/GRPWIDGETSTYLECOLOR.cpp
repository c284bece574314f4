// CSS colours: the shared named-colour table and the colour reader of the
// style application.
#include <cstdio>

#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"
#include "ZLAZY.h"

namespace {
ZLAZY<GRPNAMEDCOLORS> namedColors;
}  // namespace

GRPNAMEDCOLORS& GetNamedColorMap() {
  return *namedColors.Get([] {
    auto* colors = new GRPNAMEDCOLORS();
    GRPCOLOR::GetNamedColors(*colors);
    return colors;
  });
}

// Take hands over the pointer, so a reference obtained earlier from GetNamedColorMap dangles after
// this call.
void ReleaseNamedColorMap() { delete namedColors.Take(); }

GRPCOLOR GRPWIDGETSTYLECLASS::ParseColor(const std::string& text) {
  const char* source = text.c_str();
  if (!text.empty() && text[0] == '#') {
    unsigned int r = 0, g = 0, b = 0;
    // The two-digit form goes first because the one-digit pattern would also accept "#ff8000", as
    // f, f, 8. "#f80" yields only two numbers here (f8, 0) and falls through.
    if (std::sscanf(source, "#%02x%02x%02x", &r, &g, &b) == 3) {
      return GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    }
    if (std::sscanf(source, "#%1x%1x%1x", &r, &g, &b) == 3) {
      // One hex digit spans 0 to 15, so "#f80" becomes 1.0, 0.533, 0.0.
      return GRPCOLOR(r / 15.0f, g / 15.0f, b / 15.0f, 1.0f);
    }
  }
  size_t open = text.find('(');
  if (open == std::string::npos) {
    // Looked up as written: the keys are lower case, so "Red" is not found.
    GRPNAMEDCOLORS& colors = GetNamedColorMap();
    auto found = colors.find(text);
    return found == colors.end() ? GRPCOLOR()
                                 : GRPCOLOR(found->second.r, found->second.g, found->second.b, found->second.a);
  }
  std::string function = text.substr(0, open);
  int r = 0, g = 0, b = 0;
  if (function == "rgba") {
    float a = 0.0f;
    // Alpha is taken as written, not divided by 255: "rgba(255, 0, 0, 0.5)" is half-opaque red.
    // Blanks may precede a number but not a comma.
    if (std::sscanf(source, "rgba(%d,%d,%d,%f)", &r, &g, &b, &a) == 4)
      return GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, a);
  } else if (function == "rgb") {
    if (std::sscanf(source, "rgb(%d,%d,%d", &r, &g, &b) == 3) return GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  }
  return GRPCOLOR();
}

// Unreadable text still sets a colour, the default GRPCOLOR.
bool GRPWIDGETSTYLECLASS::SetColor(GRPWIDGET* widget, int partKind, const std::string& text) {
  if (widget) widget->SetColor(partKind, ParseColor(text));
  return true;
}
