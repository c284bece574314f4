// GRPCOLOR: the text notations, the text form and the CSS name map.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GRPCOLOR.h"
#include "GRPSTRING.h"
#include "LOG.h"

namespace {

// Wide enough for table values written with three decimals, such as 0.502 for 128 / 255 = 0.50196.
constexpr float kTolerance = 1e-3f;

// Collects the debug printer's lines while a test runs.
class CAPTURE : public QUORL::DEBUG::PRINTER {
 public:
  // Holds its own copies of the texts, so a line stays readable after the Print call that
  // delivered it has returned.
  struct LINE {
    int level;
    std::string source;
    std::string text;
  };
  std::vector<LINE> lines;

  // The initialisers run before the body, so they save the printer and level in force before this
  // object replaces them.
  CAPTURE() : previousprinter(QUORL::DEBUG::GetPrinter()), previouslevel(QUORL::DEBUG::GetLevel()) {
    QUORL::DEBUG::SetPrinter(this);
    QUORL::DEBUG::SetLevel(0);
  }
  // Puts the saved state back, as the debug code would otherwise keep a pointer to a dead object.
  // Nested captures must end in reverse order, which local scopes ensure.
  ~CAPTURE() override {
    QUORL::DEBUG::SetPrinter(previousprinter);
    QUORL::DEBUG::SetLevel(previouslevel);
  }
  // A std::string must not be built from a null pointer, so null arguments are recorded as empty
  // text.
  void Print(int level, const char* source, const char* text) override {
    lines.push_back({level, source ? source : "", text ? text : ""});
  }
  // Wide lines are dropped, so counts taken from lines cover the narrow ones only.
  void PrintW(int, const char*, const char16_t*) override {}

 private:
  // Borrowed, never deleted here; it has to outlive the capture.
  QUORL::DEBUG::PRINTER* previousprinter;
  int previouslevel;
};

// A tolerance of 0 demands equal values, because EXPECT_NEAR passes when the difference is at most
// the tolerance.
void ExpectColor(const GRPCOLOR& c, float r, float g, float b, float a, float tolerance = kTolerance) {
  EXPECT_NEAR(c.GetR(), r, tolerance);
  EXPECT_NEAR(c.GetG(), g, tolerance);
  EXPECT_NEAR(c.GetB(), b, tolerance);
  EXPECT_NEAR(c.GetA(), a, tolerance);
}

TEST(GRPCOLOR, Constructors) {
  ExpectColor(GRPCOLOR(), 1, 1, 1, 1, 0);
  ExpectColor(GRPCOLOR(0.1f, 0.2f, 0.3f, 0.4f), 0.1f, 0.2f, 0.3f, 0.4f, 0);
  ExpectColor(GRPCOLOR(0.1, 0.2, 0.3, 0.4), 0.1f, 0.2f, 0.3f, 0.4f, 0);
  // Whole numbers select the 0 to 255 scale: 51 / 255 = 0.2 and 102 / 255 = 0.4.
  ExpectColor(GRPCOLOR(255, 0, 51, 102), 1, 0, 0.2f, 0.4f, 1e-6f);
  ExpectColor(GRPCOLOR("red"), 1, 0, 0, 1, 0);
  ExpectColor(GRPCOLOR("#zz"), 1, 1, 1, 1, 0);  // refused: stays white
  EXPECT_TRUE(GRPCOLOR().GetText().empty());

  // The engine's green is not the CSS one.
  ExpectColor(GRPCOLOR::GREEN, 0, 1, 0, 1, 0);
  ExpectColor(GRPCOLOR::YELLOW, 0.905f, 0.874f, 0.431f, 1, 0);
  EXPECT_TRUE(GRPCOLOR::GREY == GRPCOLOR::GRAY);
}

TEST(GRPCOLOR, SetReadsEveryNotation) {
  // Where the accepted column is false, the channels listed are the starting 0.3, since none of
  // these refusals changes the colour.
  struct CASE {
    const char* text;
    bool accepted;
    float r, g, b, a;
    // Names and bare numbers replace the text, spelled as given, so "GREY" keeps its capitals. The
    // # and functional notations leave "before" in place.
    const char* storedtext;  // the colour's text afterwards
  };
  // Every case starts from a colour (0.3, 0.3, 0.3, 0.3) with text "before".
  const std::vector<CASE> cases = {
      {"#ff8000", true, 1, 0.502f, 0, 1, "before"},
      {"#FF8000ff", true, 1, 0.502f, 0, 1, "before"},  // digits past three pairs ignored
      {"#fff", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
      {"rgba(1,0,0,0.5)", true, 1, 0, 0, 0.5f, "before"},
      {"rgba(255,127,0,255)", true, 255, 127, 0, 255, "before"},  // numbers taken as they are
      {"8bit(255,0,0,128)", true, 1, 0, 0, 0.502f, "before"},
      {"percent(50%,50%,50%,100%)", true, 0.5f, 0.5f, 0.5f, 1, "before"},
      {"css(#00ff00)", true, 0, 1, 0, 1, "before"},
      {"Yellow", true, 0.905f, 0.874f, 0.431f, 1, "Yellow"},
      {"GREY", true, 0.5f, 0.5f, 0.5f, 1, "GREY"},
      {"green", true, 0, 1, 0, 1, "green"},
      {"0.2 0.4", true, 0.2f, 0.4f, 0, 0, "0.2 0.4"},
      {"0.1 0.2 0.3 0.4", true, 0.1f, 0.2f, 0.3f, 0.4f, "0.1 0.2 0.3 0.4"},
      {"(1,2)", true, 0.3f, 0.3f, 0.3f, 0.3f, "(1,2)"},  // nothing parsed, text kept
      {"", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
      {"hsla(1,1,1,1)", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
      {"8bit(1,2)", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
      {"css(#0f0)", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
      {"percent(5,5,5,5)", false, 0.3f, 0.3f, 0.3f, 0.3f, "before"},
  };
  // Takes the log lines of the refused notations; they are checked in FunctionalErrorsAreLogged,
  // not here.
  CAPTURE capture;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 0.3 tells an untouched channel from a cleared one: "0.2 0.4" sets blue and
    // alpha to 0, while "(1,2)" leaves all four at 0.3.
    GRPCOLOR color(0.3f, 0.3f, 0.3f, 0.3f);
    color.text = "before";
    EXPECT_EQ(color.Set(c.text), c.accepted);
    ExpectColor(color, c.r, c.g, c.b, c.a);
    EXPECT_EQ(color.GetText(), c.storedtext);
  }

  GRPCOLOR color;
  // The cast selects the const char* form of Set for the null case.
  EXPECT_FALSE(color.Set(static_cast<const char*>(nullptr)));
  ExpectColor(color, 1, 1, 1, 1, 0);
}

TEST(GRPCOLOR, FunctionalErrorsAreLogged) {
  struct CASE {
    const char* text;
    int level;
    const char* line;
  };
  // Malformed arguments are reported at level 4, the unsupported hsla notation at level 3. css
  // takes hex digits and no name, and percent needs its % signs.
  const std::vector<CASE> cases = {
      {"rgba(1,0)", 4, "Error encoding rgba color"},
      {"8bit(x)", 4, "Error encoding 8bit color"},
      {"css(red)", 4, "Error encoding css color"},
      {"percent(1,2,3,4)", 4, "Error encoding percent color"},
      {"hsla(1,1,1,1)", 3, "HSLA color encoding unavailable"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each case, so the count of one line below belongs to this input alone.
    CAPTURE capture;
    GRPCOLOR color;
    EXPECT_FALSE(color.Set(c.text));
    // ASSERT leaves the test on a mismatch, which keeps lines[0] from being read when nothing was
    // logged.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].level, c.level);
    EXPECT_EQ(capture.lines[0].source, "GRPCOLOR::Set");
    EXPECT_EQ(capture.lines[0].text, c.line);
  }
}

TEST(GRPCOLOR, ShortRgbaKeepsTheChannelsItRead) {
  CAPTURE capture;
  GRPCOLOR color(0.3f, 0.3f, 0.3f, 0.3f);
  // Channels are stored as they are read: red and green become 1 and 0 before the missing third
  // number is noticed, and blue and alpha keep 0.3. A caller that needs the old colour after a
  // refusal must keep a copy.
  EXPECT_FALSE(color.Set("rgba(1,0)"));
  ExpectColor(color, 1, 0, 0.3f, 0.3f, 0);
}

TEST(GRPCOLOR, ToTextTruncatesAndReadsBackAsItIs) {
  // 0.5 * 255 = 127.5 is cut to 127, not rounded to 128.
  const GRPCOLOR color(1.0f, 0.5f, 0.0f, 1.0f);
  EXPECT_EQ(color.ToText().ConvertToStdString(), "rgba(255,127,0,255)");
  GRPSTRING out;
  color.ToText(out);
  GRPCOLOR back;
  EXPECT_TRUE(back.Set(out.ConvertToStdString()));
  // rgba() takes its numbers unscaled, so the text form does not restore the colour: 1.0 is
  // written as 255 and read back as 255.
  ExpectColor(back, 255, 127, 0, 255, 0);

  // Truncation goes towards zero and nothing is clamped: -127.5 gives -127, 254.745 gives 254, and
  // 2.0 gives 510.
  EXPECT_EQ(GRPCOLOR(-0.5f, 0.999f, 2.0f, 0.0f).ToStdText(), "rgba(-127,254,510,0)");
  // Unclamped channels far outside the int range still give a text.
  EXPECT_EQ(GRPCOLOR(1e30f, -1e30f, 0.0f, 0.0f).ToStdText(), "rgba(2147483647,-2147483648,0,0)");
}

TEST(GRPCOLOR, OperatorsAndAccessors) {
  GRPCOLOR a(0.2f, 0.4f, 0.6f, 0.8f);
  a.text = "one";
  GRPCOLOR b(0.2f, 0.4f, 0.6f, 0.8f);
  b.text = "two";
  EXPECT_TRUE(a == b);  // the text is not compared
  b.SetA(0.7f);
  EXPECT_FALSE(a == b);

  // Alpha is scaled with the other channels: 0.8 * 0.5 = 0.4.
  const GRPCOLOR half = a * 0.5f;
  ExpectColor(half, 0.1f, 0.2f, 0.3f, 0.4f, 1e-6f);

  GRPCOLOR c;
  // Assignment carries the text along, although the comparison ignores it.
  c = a;
  EXPECT_EQ(c.GetText(), "one");
  c.SetR(0.1f);
  c.SetG(0.2f);
  c.SetB(0.3f);
  float r, g, b2, alpha;
  c.GetRGBA(r, g, b2, alpha);
  EXPECT_EQ(r, 0.1f);
  EXPECT_EQ(b2, 0.3f);
  EXPECT_EQ(alpha, 0.8f);
  c.SetRGBA(1, 2, 3, 4);
  ExpectColor(c, 1, 2, 3, 4, 0);
}

TEST(GRPCOLOR, NamedColorMap) {
  GRPNAMEDCOLORS colors;
  // An entry put in beforehand must be gone after the fill, so GetNamedColors replaces what the
  // map held instead of adding to it.
  colors["leftover"] = GRPCOLOR::RED;
  GRPCOLOR::GetNamedColors(colors);
  // One more than the 148 lines counted in BuiltInListIsConsistent. "none" has alpha 0, which a
  // line with only three channels cannot express.
  EXPECT_EQ(colors.size(), 149u);
  EXPECT_EQ(colors.count("leftover"), 0u);
  ExpectColor(colors["none"], 0, 0, 0, 0, 0);
  ExpectColor(colors["rebeccapurple"], 0.4f, 0.2f, 0.6f, 1, 1e-6f);
  // The map holds the CSS value 128 / 255, whereas Set("green") gives a full 1; the two ways of
  // looking up a name differ here.
  ExpectColor(colors["green"], 0, 128 / 255.0f, 0, 1, 1e-6f);
  ExpectColor(colors["aliceblue"], 240 / 255.0f, 248 / 255.0f, 1, 1, 1e-6f);
  ExpectColor(colors["lightgoldenrodyellow"], 250 / 255.0f, 250 / 255.0f, 210 / 255.0f, 1, 1e-6f);
  for (const char* pair :
       {"darkgray", "darkslategray", "dimgray", "gray", "lightgray", "lightslategray", "slategray"}) {
    std::string grey(pair);
    grey.replace(grey.find("gray"), 4, "grey");
    // Checked before the lookup below, because operator[] gives white for an absent name instead
    // of failing.
    ASSERT_EQ(colors.count(grey), 1u) << grey;
    EXPECT_TRUE(colors[pair] == colors[grey]) << pair;
  }
  EXPECT_EQ(colors.count("AliceBlue"), 0u);              // names are lower case
  ExpectColor(colors["no such colour"], 1, 1, 1, 1, 0);  // unknown names read as white

  GRPCOLOR::ClearNamedColors(colors);
  EXPECT_TRUE(colors.empty());
}

TEST(GRPCOLOR, BuiltInListIsConsistent) {
  // Every line's hex digits must say the same as its decimal channels.
  int lines = 0;
  // The list is one zero-terminated text in which each line, the last one too, ends in a newline.
  const char16_t* unit = GRPCOLOR_CSSNAMEDCOLORS;
  while (*unit) {
    std::string line;
    while (*unit && *unit != u'\n') line += static_cast<char>(*unit++);
    // The loop above also stops at the terminator. Stopping the test here keeps the increment
    // below from stepping past the end of the text.
    ASSERT_EQ(*unit, u'\n');
    unit++;
    lines++;
    // 63 characters at most are read into it, leaving one for the terminating zero.
    char name[64];
    unsigned hr, hg, hb;
    int r, g, b;
    // Seven fields must convert: the name, three two-digit hex pairs and three decimals. The name
    // runs up to the first tab.
    ASSERT_EQ(std::sscanf(line.c_str(), "%63[^\t]\t%2x%2x%2x\t%d, %d, %d", name, &hr, &hg, &hb, &r, &g, &b), 7) << line;
    EXPECT_EQ(static_cast<int>(hr), r) << line;
    EXPECT_EQ(static_cast<int>(hg), g) << line;
    EXPECT_EQ(static_cast<int>(hb), b) << line;
  }
  EXPECT_EQ(lines, 148);
}

}  // namespace
