// Window pixels and the menu page's buttons, for scripts that click the
// game as a player would. Free of the test framework.
#pragma once

#include <string>
#include <utility>

#include "GLOAMWICK.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"

// A window pixel, x from the left and y from the top (the injection's
// convention); -1 when there is none.
struct PIXEL {
  int x = -1;
  int y = -1;
  bool Found() const { return x >= 0; }
};

// A button of the menu page that the intro shows: its centre once the page
// is open and its layout has not moved for a few frames.
class PAGEBUTTON {
 public:
  explicit PAGEBUTTON(std::string name) : name(std::move(name)) {}
  PIXEL Settled(GLOAMWICK& game) {
    GRPWIDGETPASS* pass = game.intro.GetPagePass();
    GRPWIDGETPAGE* page = pass && pass->IsEnabled() ? pass->GetPage(0) : nullptr;
    GRPWIDGET* widget = page && page->GetState() == 3 ? page->FindWidgetByName(name) : nullptr;
    if (!widget || widget->GetWidth() <= 0) return {};
    const GRPVECTOR centre = widget->GetCenter();
    const PIXEL at{int(centre.x), int(centre.y)};
    stillFrames = at.x == last.x && at.y == last.y ? stillFrames + 1 : 0;
    last = at;
    return stillFrames >= 20 ? at : PIXEL{};
  }

 private:
  std::string name;
  PIXEL last;
  int stillFrames = 0;
};
