// The CSS processor: property tables, sheet and declaration parsing, lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "GRPWIDGETSTYLE.h"
#include "LogCapture.h"

namespace {

// A rule as "chain{id='value'/unit;...}", chain parts with their prefix
// character, ":state" when set and "!thumb" when flagged.
std::string Describe(const GRPWIDGETSTYLECLASS& rule) {
  // Indexed by the part's kind, so the order must follow the values of the kinds, and a new kind
  // needs an entry. Kinds 0 and 3 both print without a prefix and look the same in the text.
  static const char* prefixes[] = {"", "#", ".", "", "@", "*"};
  std::string text;
  for (const GRPWIDGETSTYLESELECTOR* part : rule.chain) {
    if (!text.empty()) text += " ";
    text += prefixes[part->kind] + part->name;
    // The state is printed as its bit value, hover as 1 and drag as 256. A part without a state
    // prints nothing.
    if (part->state != 0) text += ":" + std::to_string(part->state);
    if (part->thumb) text += "!thumb";
  }
  text += "{";
  // A flag is needed here because the text already holds the chain and the brace, so testing it
  // for empty, as the loop above does, would not work.
  bool first = true;
  for (const auto& [id, declaration] : rule.declarations) {
    if (!first) text += ";";
    first = false;
    // Each description also checks that the key in the map agrees with the id in the declaration.
    // It has to be an EXPECT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(declaration->styleId, id);
    text += std::to_string(id) + "='" + declaration->value + "'/" + std::to_string(declaration->unit);
  }
  return text + "}";
}

// Rules are joined by one space in sheet order; a sheet without rules gives an empty text.
std::string Describe(const GRPWIDGETSTYLESHEET& sheet) {
  std::string text;
  for (uint32_t i = 0; i < sheet.rules.GetSize(); i++) {
    if (i > 0) text += " ";
    text += Describe(*sheet.rules.Get(i));
  }
  return text;
}

// The sheet lives only for this call, so rules don't carry over from one text to the next, while
// the processor is the caller's and is reused.
std::string ParseToText(GRPSTYLEPROCESSORCSS& processor, const std::string& css) {
  GRPWIDGETSTYLESHEET sheet;
  processor.ParseSheet(&sheet, css);
  return Describe(sheet);
}

}  // namespace

// In the expected texts "62='red'/5" means style 62, its value as kept, and its unit: 1 for plain
// numbers, px and em, 2 for %, 3 for vh, 4 for vw, 5 for values that are not numeric. A rule whose
// declarations are all unknown still counts, as "p{}" shows, and declarations come out by id, not
// in text order.
TEST(StyleProcessor, ParsesSheetsIntoRules) {
  struct CASE {
    const char* css;
    const char* rules;
  } cases[] = {
      {"a{color:red}", "a{62='red'/5}"},
      {"a { color : red ; }", "a{62='red '/5}"},
      {"a{width:1} junk} c{height:2}", "a{5='1'/1}"},
      {"a{width:1} b", "a{5='1'/1}"},
      {"/* a } b */ p {color:red}", "p{62='red'/5}"},
      {"/* never closed p{color:red}", ""},
      {"p\n{\tcolor:\r\nred}", "p{62='red'/5}"},
      {"div, , span {width:50%}", "div{5='50%'/2} span{5='50%'/2}"},
      {"input[type=text] {top:1vh}", "{12='1vh'/3}"},
      {"form input[type=text] {left:2vw}", "form{13='2vw'/4}"},
      {"ul   li > a{}", "ul li > a{}"},
      {"div.menu a#x .c #d @m *{}", "div.menu a#x .c #d @m *{}"},
      {"a:hover{} a:hover:focus{} #i:drag{} *:selected{} .c:disabled{} a:HOVER{}",
       "a:1{} a{} #i:256{} *:512{} .c:128{} a{}"},
      {"x::thumb{} x:thumb{}", "x!thumb{} x{}"},
      {"p{color: red; color: blue}", "p{62='blue'/5}"},
      {"p{background-image: url(a.png); background: none}", "p{19='none'/5}"},
      {"p{margin-top:5px; margin:1px}", "p{100='1px'/1;101='5px'/1}"},
      {"p{colour: red}", "p{}"},
      {"p{hold}", "p{118=''/5}"},
      {"p{font-size:1.5em; opacity:inf; z-index:-3}", "p{63='1.5em'/1;74='inf'/5;110='-3'/1}"},
      {"p{color:red !important}", "p{62='red !important'/5}"},
      {"", ""},
  };
  LogCapture log;
  GRPSTYLEPROCESSORCSS processor;
  for (const CASE& test : cases) EXPECT_EQ(ParseToText(processor, test.css), test.rules) << test.css;
}

TEST(StyleProcessor, UnknownNamesAreLoggedAndNeverAdded) {
  LogCapture log;
  GRPSTYLEPROCESSORCSS processor;
  GRPWIDGETSTYLECLASS rule;
  // Process returns true although neither name is known. The second entry has no colon and is
  // looked up by its name all the same.
  EXPECT_TRUE(processor.Process(&rule, "colour: red; bold"));
  EXPECT_TRUE(rule.declarations.empty());
  auto lines = log.From("GRPSTYLEPROCESSORCSS::Process");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, "GRPWIDGETSTYLE: unknown style  colour");
  EXPECT_EQ(lines[1].text, "GRPWIDGETSTYLE: unknown style  bold");
  // A lookup that inserted the names it missed would have grown the table to 95. For an unknown
  // name the id is 0.
  EXPECT_EQ(processor.GetPropertyTable().size(), 93u);
  EXPECT_EQ(processor.FindStyleId("colour"), 0);
}

TEST(StyleProcessor, TablesHoldEveryPropertyAndDefault) {
  GRPSTYLEPROCESSORCSS processor;
  EXPECT_EQ(processor.GetPropertyTable().size(), 93u);
  EXPECT_EQ(processor.GetDefaultStyles().GetSize(), 104u);

  // Names that share an id replace each other in a rule.
  for (const char* name : {"background", "background-image"}) EXPECT_EQ(processor.FindStyleId(name), 19);
  for (const char* name : {"border-style", "border-top-style", "border-right-style"}) {
    EXPECT_EQ(processor.FindStyleId(name), 29);
  }
  EXPECT_EQ(processor.FindStyleId("border-right-width"), 54);
  EXPECT_EQ(processor.FindStyleId("hold"), 118);

  struct RECORD {
    int id;
    bool inherited;
    int base;
  } records[] = {{1, true, 1},   {8, true, 8},   {25, false, 22}, {62, true, 0},
                 {69, true, 69}, {84, false, 6}, {100, false, 0}, {119, false, 0}};
  // The percentage base can be the style's own id (1, 8, 69), another style (22 for style 25, 6
  // for style 84) or 0.
  for (const RECORD& expected : records) {
    GRPWIDGETSTYLE* record = processor.GetDefaultStyles().Get(expected.id);
    ASSERT_NE(record, nullptr) << expected.id;
    EXPECT_EQ(record->inherited, expected.inherited) << expected.id;
    EXPECT_EQ(record->percentageBase, expected.base) << expected.id;
    EXPECT_EQ(record->unit, 1) << expected.id;
    EXPECT_EQ(processor.FindDefaultStyle(expected.id), record) << expected.id;
  }
  // Gaps between the used ids, then zero, a negative id and one far past the end. The map answers
  // with index -1, the processor with a null pointer.
  for (int missing : {3, 4, 14, 17, 18, 27, 35, 36, 68, 72, 111, 113, 0, -1, 5000}) {
    EXPECT_EQ(processor.GetDefaultStyles().Find(missing), -1) << missing;
    EXPECT_EQ(processor.FindDefaultStyle(missing), nullptr) << missing;
  }
  // Records added later are found, through the processor or straight into
  // its map, with ids of any size; the first record of an id wins.
  GRPWIDGETSTYLE* added = new GRPWIDGETSTYLE(200, true, 0);
  added->name = "200";
  EXPECT_TRUE(processor.AddDefaultStyle(added));
  GRPWIDGETSTYLE* second = new GRPWIDGETSTYLE(62, false, 0);
  second->name = "62";
  // Style 62 already has an inherited record and this one is not inherited, so the check below
  // tells which of the two is found.
  processor.AddDefaultStyle(second);
  EXPECT_EQ(processor.FindDefaultStyle(200), added);
  EXPECT_TRUE(processor.FindDefaultStyle(62)->inherited);
  GRPWIDGETSTYLE* large = new GRPWIDGETSTYLE(70000, false, 5);
  // Put into the map without going through AddDefaultStyle, so FindDefaultStyle can't rely on
  // something that only that method fills. The id is also too large for 16 bits.
  processor.GetDefaultStyles().Add(70000, large);
  EXPECT_EQ(processor.FindDefaultStyle(70000), large);
  EXPECT_EQ(processor.FindDefaultStyle(200), added);
}

TEST(StyleProcessor, DefaultSheetParsesToItsRules) {
  LogCapture log;
  GRPSTYLEPROCESSORCSS processor;
  GRPWIDGETSTYLESHEET sheet;
  ASSERT_TRUE(processor.ApplyDefaultSheet(&sheet));
  // No line from Process means that the built-in sheet declares no unknown style.
  EXPECT_TRUE(log.From("GRPSTYLEPROCESSORCSS::Process").empty());
  // Must be an ASSERT: the checks below read rules by index, up to 112.
  ASSERT_EQ(sheet.rules.GetSize(), 113u);

  auto rule = [&](uint32_t index) { return Describe(*sheet.rules.Get(index)); };
  EXPECT_EQ(rule(0),
            "html{7='block'/5;8='visible'/5;20='black'/5;24='0px 0px'/1;62='black'/5;63='1em'/1;65='Arial'/5;"
            "77='normal'/5}");
  EXPECT_EQ(rule(1), "head{7='none'/5;8='hidden'/5}");
  EXPECT_EQ(rule(2), "anonymous_text{7='inline'/5}");
  // The second rule for html stays separate from rule 0; rules with the same selector are not
  // merged.
  EXPECT_EQ(rule(3), "html{7='block'/5}");
  EXPECT_EQ(rule(29), "p{5='100%'/2;7='block'/5;100='1em 0'/1}");
  EXPECT_EQ(rule(41), "caption{7='table-caption '/5}");
  // The tab after "ul," goes with the line structure: "fieldset" is whole.
  EXPECT_EQ(rule(51), "fieldset{100='1.12em'/1}");
  EXPECT_EQ(rule(106), "ol ul{101='0'/1;103='0 '/1}");
  EXPECT_EQ(rule(112), "center{78='center'/5}");
}

// An em is turned into pixels at 16 each, so "1.5em" gives 24 with unit 1, while %, vh and vw keep
// their number and report their unit. An unknown suffix counts as unit 1, and of "0px 0px" only
// the first length is read.
TEST(StyleProcessor, ParseLengthReadsUnits) {
  struct CASE {
    const char* text;
    bool numeric;
    float number;
    int unit;
  } cases[] = {
      {"1.5em", true, 24.0f, 1}, {"10px", true, 10.0f, 1},   {"50%", true, 50.0f, 2},  {"3vh", true, 3.0f, 3},
      {"4vw", true, 4.0f, 4},    {"7", true, 7.0f, 1},       {" .5", true, 0.5f, 1},   {"-2px", true, -2.0f, 1},
      {"1.5x", true, 1.5f, 1},   {"0px 0px", true, 0.0f, 1}, {"inf", false, -1.0f, 5}, {"nan", false, -1.0f, 5},
      {"auto", false, -1.0f, 5}, {"", false, -1.0f, 5},      {"x1", false, -1.0f, 5},
  };
  for (const CASE& test : cases) {
    std::string text = test.text;
    // The texts that are not numeric expect -1 back, which shows that a failed parse leaves the
    // number alone. The unit starts at 0, a value no case expects, so it has to be set either way.
    float number = -1.0f;
    int unit = 0;
    EXPECT_EQ(GRPWIDGETSTYLE::ParseLength(text, number, unit), test.numeric) << test.text;
    EXPECT_FLOAT_EQ(number, test.number) << test.text;
    EXPECT_EQ(unit, test.unit) << test.text;
  }
  EXPECT_TRUE(IsNumericValue("\t+3"));
  // The C library's own number parsing would accept "nan", so it has to be refused explicitly,
  // also after a space.
  EXPECT_FALSE(IsNumericValue(" nan"));
}

TEST(StyleProcessor, AnimationRewritesOnlyDeclaredChangedValues) {
  GRPSTYLEPROCESSORCSS processor;
  GRPWIDGETSTYLECLASS rule;
  processor.Process(&rule, "opacity: 0.5");
  // Writing the value already there succeeds but doesn't mark the rule as changed. The same goes
  // for style 62 below, which the rule doesn't declare; only 0.25 differs from the stored 0.5 and
  // sets the flag.
  EXPECT_TRUE(rule.SetAnimatedProperty(nullptr, 74, 0, 0.5, 0));
  EXPECT_FALSE(rule.changed);
  EXPECT_TRUE(rule.SetAnimatedProperty(nullptr, 62, 0, 1.0, 0));
  EXPECT_FALSE(rule.changed);
  EXPECT_TRUE(rule.SetAnimatedProperty(nullptr, 74, 0, 0.25, 0));
  EXPECT_TRUE(rule.changed);
  EXPECT_EQ(rule.declarations.at(74)->value, "0.25");
}

// Cut and mutated style texts must parse without any sanitizer report.
TEST(StyleProcessor, MutatedSheetsParseSafely) {
  const std::string seeds[] = {
      "html { visibility:visible; display:block; color:black;font-size:1em;}\nhead { display:none;}",
      "/* c } */ ul li:hover, .x::thumb, #y:focus {margin: 1.12em; width:100%; z-index:-3}",
      "input[type=text] a:drag {background: url(a.png); border-color: red; hold}",
  };
  const char alphabet[] = "{}:;,/*#.@[] \t\n:hover%pxemvhvw0123456789-+";
  std::mt19937 random(1234);
  // Mutated names are logged by the thousand; keep the output readable.
  int level = QUORL::DEBUG::GetLevel();
  // Unknown styles are logged at level 4. The old level is put back after the loop, because the
  // setting outlives this test.
  QUORL::DEBUG::SetLevel(5);
  GRPSTYLEPROCESSORCSS processor;
  size_t rules = 0;
  for (int round = 0; round < 10000; round++) {
    // The 3 is the number of seeds and has to change along with the array.
    std::string text = seeds[random() % 3];
    int edits = 1 + random() % 8;
    // A cut at position 0 empties the text, and the next draw would then be taken modulo zero.
    for (int e = 0; e < edits && !text.empty(); e++) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text.erase(at, 1 + random() % 6); break;
        // The size less one leaves out the terminating zero of the literal.
        case 1: text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]); break;
        case 2: text[at] = static_cast<char>(random() % 256); break;
        default: text = text.substr(0, at); break;
      }
    }
    // Each round gets a new sheet but shares the processor, so damage to its tables would build up
    // and show in the count after the loop.
    GRPWIDGETSTYLESHEET sheet;
    processor.ParseSheet(&sheet, text);
    rules += sheet.rules.GetSize();
  }
  QUORL::DEBUG::SetLevel(level);
  // Guards against a run in which the mutations, or the parser, never let a single rule through.
  EXPECT_GT(rules, 0u);
  EXPECT_EQ(processor.GetPropertyTable().size(), 93u);
}
