// Random declarations applied to a small page, which is laid out again and
// again: no sanitizer report, nothing thrown, every position finite. Fixed
// seed, so a failure repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StyledPageFixture.h"

namespace {

using StyleLayoutFuzz = StyledPageFixture;

// The fragments that RandomDeclaration joins into a value: plain numbers, one beyond the range of
// a float ("1e39"), lone signs and brackets, empty and blank text, lengths in several units,
// keywords, and functions cut off before their closing bracket. Nothing pairs a fragment with a
// property, so a colour can land on a width. Fragments are drawn by index modulo the size, so
// adding, removing or moving one changes what the fixed seed produces.
const std::vector<std::string> VALUES = {"0",
                                         "1",
                                         "12",
                                         "-7",
                                         "1.5",
                                         ".5",
                                         "-0.25",
                                         "1e9",
                                         "99999999999",
                                         "1e39",
                                         ".",
                                         "+",
                                         "-",
                                         "",
                                         " ",
                                         "12px",
                                         "-3px",
                                         "2em",
                                         "1.12em",
                                         "50%",
                                         "-20%",
                                         "10vw",
                                         "5vh",
                                         "0px",
                                         "3000px",
                                         "auto",
                                         "thin",
                                         "inherit",
                                         "none",
                                         "initial",
                                         "normal",
                                         "true",
                                         "x",
                                         "(",
                                         ")",
                                         "url(",
                                         "#",
                                         "rgb(1,2",
                                         "rgba(,,,)",
                                         "red",
                                         "#fff",
                                         "#ff8000",
                                         "rgb(255,0,0)",
                                         "rgba(0,0,0,0.5)",
                                         "transparent",
                                         "block",
                                         "inline",
                                         "inline-block",
                                         "table",
                                         "table-row",
                                         "table-cell",
                                         "list-item",
                                         "hidden",
                                         "absolute",
                                         "relative",
                                         "right",
                                         "left",
                                         "center",
                                         "justify",
                                         "middle",
                                         "top",
                                         "bottom",
                                         "solid",
                                         "bold",
                                         "italic",
                                         "regular",
                                         "0 auto",
                                         "1px 2px 3px 4px",
                                         "0 auto 0 auto",
                                         "2px solid red",
                                         "2px 2px 4px 4px black",
                                         "rotate(45deg)",
                                         "rotate(0.5turn)",
                                         "rotate(x%)",
                                         "rotate(",
                                         "url('a.png')",
                                         "url(a.png)",
                                         "sprite(a.png,4,2,8)",
                                         "sprite(,,,)",
                                         "linear-gradient(red,blue)",
                                         "url(data:image/png",
                                         "url('')",
                                         "image()",
                                         "url('click.wav')"};

// Draws the piece count first, then one fragment per piece, then the name, so a call takes three
// to six numbers from the shared generator. The names must not be empty, as the last draw is taken
// modulo their count.
std::string RandomDeclaration(std::mt19937& random, const std::vector<std::string>& names) {
  std::string value;
  int pieces = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < pieces; i++) {
    // An empty fragment still gets its separator: "" followed by "red" gives " red", so values
    // with leading or doubled spaces come up too.
    if (i > 0) value += " ";
    value += VALUES[random() % VALUES.size()];
  }
  return names[random() % names.size()] + ": " + value;
}

// Checks a widget, then its children by recursion. A failed ASSERT only returns from the call it
// stands in: the loops further up go on with the siblings, and the test itself has to ask for the
// failure afterwards.
void ExpectFinite(GRPWIDGET* widget, int round) {
  GRPNODE* node = widget->GetNode();
  ASSERT_NE(node, nullptr);
  const GRPVECTOR& position = node->GetPosition();
  // NaN and both infinities fail here; a huge but finite position, say 1e9, passes.
  ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
      << widget->GetName() << " in round " << round;
  ASSERT_TRUE(std::isfinite(widget->GetWidth()) && std::isfinite(widget->GetHeight())) << widget->GetName();
  for (GRPWIDGET* child : widget->GetChildren()) ExpectFinite(child, round);
}

// Appends in preorder, a parent before its children, and doesn't clear the list first. The order
// matters, since the test picks widgets by index and has to pick the same ones for the same seed.
void Collect(GRPWIDGET* widget, std::vector<GRPWIDGET*>& all) {
  all.push_back(widget);
  for (GRPWIDGET* child : widget->GetChildren()) Collect(child, all);
}

TEST_F(StyleLayoutFuzz, RandomDeclarationsKeepTheLayoutFinite) {
  // Several of the url and sprite fragments name this picture, so it is written before the first
  // declaration is applied.
  WritePicture("a.png", 4, 4);
  std::vector<std::string> names;
  // Taking the names from the processor's own table means that a property added there is fuzzed
  // without a change here.
  for (const auto& [name, id] : page.GetStyleProcessor()->GetPropertyTable()) {
    // Sounds are asked for by name; the silent factory only logs, so a few
    // are enough.
    if (name != "sound") names.push_back(name);
  }
  names.push_back("sound");

  // The starting tree mixes the layouts: a p between two inline spans, a table of two rows with
  // two cells each, and a line of inline spans. Its sizes and display values are only a start, as
  // later declarations may replace them.
  GRPWIDGET* body = Box("body", "width: 600px; height: 400px");
  GRPWIDGET* block = Box("div", "width: 300px", body);
  Box("span", "display: inline", block);
  Box("p", "", block);
  Box("span", "display: inline", block);
  GRPWIDGET* table = Box("table", "width: 200px; height: 100px", body);
  for (int r = 0; r < 2; r++) {
    GRPWIDGET* row = Box("tr", "", table);
    Box("td", "", row);
    Box("td", "", row);
  }
  GRPWIDGET* line = Box("div", "width: 100px; height: 40px", body);
  // Four spans of 30px need 120px, more than the 100px of their parent, so they can't all stand
  // side by side within it.
  for (int i = 0; i < 4; i++) Box("span", "display: inline; width: 30px; height: 10px", line);

  LogCapture quiet;
  std::mt19937 random(51);
  // The page is not rebuilt between rounds, so styles pile up: 100 rounds of 100 declarations put
  // 10000 on the same tree.
  for (int round = 0; round < 100; round++) {
    // Collected anew each round, so the pointers come from the tree as the last update left it.
    std::vector<GRPWIDGET*> all;
    Collect(root, all);
    for (int i = 0; i < 100; i++) {
      // The widget is drawn in a statement of its own, before the declaration, which fixes the
      // order of the draws. The root is in the list too, so the modulo never meets a size of zero.
      GRPWIDGET* widget = all[random() % all.size()];
      Apply(widget, RandomDeclaration(random, names));
    }
    // One update follows the whole batch, so layout has to cope with many changes at once.
    root->Update();
    ExpectFinite(root, round);
    // Without this the fuzzing would run on after a failed check in ExpectFinite and bury the
    // first bad round under later ones.
    if (HasFatalFailure()) return;
    quiet.lines.clear();
  }
}

}  // namespace
