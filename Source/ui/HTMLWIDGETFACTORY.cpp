// HTMLWIDGETFACTORY: the widget class for an element's tag and type.
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGEHTML.h"

namespace {

constexpr int DISPLAY_NONE = 5;

// A hidden form field: a plain widget that starts invisible and takes no
// room, so it carries its value without ever being drawn or laid out.
class HIDDENINPUT : public GRPWIDGET {
 public:
  HIDDENINPUT() {
    visible = false;
    SetStyleValue(GRPSTYLEID::DISPLAY, DISPLAY_NONE, GRPSTYLEUNIT::KEYWORD);
  }
};

}  // namespace

GRPWIDGET* HTMLWIDGETFACTORY::CreateWidget(const std::string& tag, const std::string& type) {
  if (tag == "input" && type == "hidden") return new HIDDENINPUT();
  if (tag == "input" && type == "checkbox") return new CHECKBOX();
  if (tag == "input" && type == "number") return new INPUTNUMBER();
  if (tag == "input" && type == "range") return new SLIDER();
  if (tag == "progress") return new PROGRESS();
  if (tag == "select") return new DROPLIST();
  if (tag == "option") return new DROPLIST::OPTION();
  return new GRPWIDGET();
}
