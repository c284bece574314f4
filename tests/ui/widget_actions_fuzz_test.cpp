// Fixed-seed fuzz of widget actions and pointer messages over the form
// page: random action texts (known verbs with odd arguments, broken
// separators, bytes of every kind) and random pointer sequences, with the
// tree changing under them. Nothing may crash, throw or trip a sanitizer.
#include <random>
#include <string>

#include "GRPWIDGETPASS.h"
#include "HtmlPageFixture.h"

namespace {

std::string RandomAction(std::mt19937& random) {
  static const char* verbs[] = {"open", "play", "key", "submit", "clear", "show", "hide", "close", "fill", ""};
  static const char* arguments[] = {"form.html", "missing.html", "options",     "player", "65",
                                    "-1",        "abc",          "99999999999", "",       "deck",
                                    "beep.wav",  "notes",        "level"};
  std::string text;
  const int pieces = int(random() % 4);
  for (int i = 0; i < pieces; i++) {
    if (i) text += random() % 8 ? ";" : ";;";
    text += verbs[random() % std::size(verbs)];
    if (random() % 4) text += ":";
    if (random() % 5) {
      text += arguments[random() % std::size(arguments)];
    } else {
      for (int n = int(random() % 6); n > 0; n--) text += char(random() % 256);
    }
  }
  return text;
}

}  // namespace

using WidgetActionsFuzz = HtmlPageFixture;

TEST_F(WidgetActionsFuzz, RandomActionsAndPointerSequencesOverTheFormPage) {
  LogCapture log;  // quiet, and every line still goes through the printer
  GRPWIDGETPASS pass;
  auto* page = new GRPWIDGETPAGEHTML("form.html");
  pass.InsertPage(page);
  ASSERT_EQ(page->Load(), 0);
  ASSERT_TRUE(
      page->ParseStyleSheet("input:checked { color: red; } input:focus { color: blue; } "
                            "textarea:focus { color: blue; } input:active { color: green; } "
                            "select:hover { color: red; } form:drag { color: red; }"));
  std::mt19937 random(20261215);
  const int codes[] = {42, 53, 54, 55, 56, 58, 59, 60, 7};
  for (int round = 0; round < 2000; round++) {
    ZVECTOR<GRPWIDGET*>& widgets = page->GetWidgets();
    if (widgets.GetSize() == 0) {
      ASSERT_EQ(page->Reload(), 0);
      continue;
    }
    GRPWIDGET* widget = widgets.FastGet(random() % widgets.GetSize());
    if (!widget) continue;
    switch (random() % 4) {
      case 0:
        widget->SetAction(RandomAction(random));
        widget->RunAction();
        break;
      case 1: widget->DoAction(RandomAction(random)); break;
      case 2:
        for (int n = int(random() % 5); n > 0 && widget; n--)
          widget->Notify(codes[random() % std::size(codes)], nullptr);
        break;
      default:
        if (random() % 2) {
          widget->OnCharacter(int(random() % 0x11000) - 16);
        } else {
          widget->FillForm(RandomAction(random));
        }
    }
    if (round % 97 == 0) page->ResetStates();
    page->GetMessageQueue().clear();
  }
  SUCCEED();
}
