// The XML interface over RapidXML: the tree a load builds, parse errors,
// the typed attribute readers (both spellings), searches, editing, and the
// nesting guard.
//
// Sections: loading; parse errors and empty texts; attribute readers;
// searches; editing; guards; fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LOG.h"
#include "XML.h"

namespace {

using ELEMENT = XML::ELEMENT;
using ATTRIBUTE = XML::ELEMENT::ATTRIBUTE;

// Records what the library logs while the object lives, as "level|source|text" lines. Construction
// installs it as the current printer and destruction leaves none installed, so two of these must
// not overlap in one test. Declare it before the loads whose messages are to be counted.
struct LISTENER : QUORL::DEBUG::PRINTER {
  std::vector<std::string> lines;
  LISTENER() { QUORL::DEBUG::SetPrinter(this); }
  ~LISTENER() override { QUORL::DEBUG::SetPrinter(nullptr); }
  void Print(int level, const char* source, const char* text) override {
    lines.push_back(std::to_string(level) + "|" + source + "|" + text);
  }
  void PrintW(int, const char*, const char16_t*) override {}
};

// The names of an element's children ("#text" for a text wrapper, "" for an
// empty one).
std::vector<std::string> ChildNames(ELEMENT* element) {
  std::vector<std::string> names;
  for (int i = 0; i < element->GetNumberOfElements(); ++i) {
    ELEMENT* child = element->GetElement(i);
    // A text wrapper is recognised by its shape: exactly one child, of type 3. An element such as
    // <b>t</b> is not mistaken for one, because its single child is the wrapper of type 0 and the
    // text lies a level deeper. CDATA children have no children and show up as "".
    const bool text = child->GetNumberOfElements() == 1 && child->GetElement(0)->GetType() == 3;
    names.push_back(text ? "#text:" + child->GetElement(0)->GetValue() : child->GetName());
  }
  return names;
}

// --- loading ----------------------------------------------------------------

TEST(XmlLoad, ElementWithAttributeAndText) {
  RAPIDXML document;
  ELEMENT* root = document.Load(R"(<a x="1">hello</a>)");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(document.GetRoot(), root);
  EXPECT_EQ(root->GetName(), "a");
  // The text is held twice: as the element's own value and again in a leaf two levels down. The
  // tree is a, then a wrapper of type 0 without name or value, then a leaf of type 3 with "hello".
  EXPECT_EQ(root->GetValue(), "hello");
  EXPECT_EQ(root->GetType(), 0);
  ASSERT_EQ(root->GetNumberOfAttributes(), 1);
  EXPECT_EQ(root->GetAttribute(0)->GetName(), "x");
  EXPECT_EQ(root->GetAttribute(0)->GetValue(), "1");
  ASSERT_EQ(root->GetNumberOfElements(), 1);
  ELEMENT* wrapper = root->GetElement(0);
  EXPECT_EQ(wrapper->GetName(), "");
  EXPECT_EQ(wrapper->GetValue(), "");
  EXPECT_EQ(wrapper->GetType(), 0);
  EXPECT_EQ(wrapper->GetParent(), root);
  ASSERT_EQ(wrapper->GetNumberOfElements(), 1);
  ELEMENT* text = wrapper->GetElement(0);
  EXPECT_EQ(text->GetName(), "");
  EXPECT_EQ(text->GetValue(), "hello");
  EXPECT_EQ(text->GetType(), 3);
  EXPECT_EQ(text->GetParent(), wrapper);
  EXPECT_EQ(text->GetNumberOfElements(), 0);
}

TEST(XmlLoad, TreeShapes) {
  struct CASE {
    // Names the case in failure messages through SCOPED_TRACE, since the cases share the same
    // checks.
    const char* what;
    const char* text;
    const char* rootName;
    const char* rootValue;
    std::vector<std::string> children;
  };
  const std::vector<CASE> cases = {
      {"entity references stay as written",
       "<a>fish &amp; chips &#65;</a>",
       "a",
       "fish &amp; chips &#65;",
       {"#text:fish &amp; chips &#65;"}},
      {"self-closed element", "<a/>", "a", "", {}},
      {"white space between tags adds nothing", "<a>\n  <b/>\n  <c></c>\n</a>", "a", "", {"b", "c"}},
      {"comments and processing instructions add nothing", "<a><b/><!-- note --><?pi x?><c/></a>", "a", "", {"b", "c"}},
      {"CDATA becomes an empty child", "<a><![CDATA[x<y]]></a>", "a", "", {""}},
      {"mixed content keeps the first text as the value",
       "<a>one<b/>two</a>",
       "a",
       "one",
       {"#text:one", "b", "#text:two"}},
      {"text keeps its blanks", "<a>  hi\n </a>", "a", "  hi\n ", {"#text:  hi\n "}},
      {"declaration, document type and byte order mark are skipped",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"v\">]>\n<a/>",
       "a",
       "",
       {}},
      {"closing tags are not compared", "<a><b>t</c></a>", "a", "", {"b"}},
      {"first top-level element is the root", "<!-- lead --><first/><second/>", "first", "", {}},
      {"single-quoted attributes", "<a k='v &lt; w'/>", "a", "", {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    RAPIDXML document;
    ELEMENT* root = document.Load(c.text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), c.rootName);
    EXPECT_EQ(root->GetValue(), c.rootValue);
    EXPECT_EQ(ChildNames(root), c.children);
  }
  RAPIDXML document;
  ELEMENT* root = document.Load("<a k='v &lt; w'/>");
  // Attribute values keep their entity references as written, just as element texts do, so callers
  // get "&lt;" and not "<".
  EXPECT_EQ(root->GetAttributeValue("k"), "v &lt; w");
  root = document.Load(std::string("<x/>"));  // the new tree replaces the first
  EXPECT_EQ(root->GetName(), "x");
}

// A second load answers its own tree, which replaces the first; Clear
// leaves no root and no tree, and a load after it reads as in a new document.
TEST(XmlLoad, SecondLoadReplacesTheTreeAndClearEmptiesIt) {
  RAPIDXML document;
  ELEMENT* first = document.Load("<a x='1'>one</a>");
  ASSERT_NE(first, nullptr);
  ELEMENT* second = document.Load("<b/><c/>");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetName(), "b");
  EXPECT_EQ(document.GetRoot(), second);
  // Above the root sits an unnamed node that holds all top-level nodes, so <c/> can be reached
  // although Load answers only <b/>.
  ELEMENT* top = second->GetParent();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetName(), "");
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"b", "c"}));

  EXPECT_TRUE(document.Clear());
  EXPECT_EQ(document.GetRoot(), nullptr);
  // The top node outlives the tree below it. Clear empties it but the pointer stays usable, unlike
  // pointers to the elements that were in the cleared tree, which the test does not touch again.
  EXPECT_EQ(top->GetNumberOfElements(), 0);
  ELEMENT* after = document.Load("<d k='v'>text</d>");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(document.GetRoot(), after);
  EXPECT_EQ(after->GetName(), "d");
  EXPECT_EQ(after->GetValue(), "text");
  EXPECT_EQ(after->GetAttributeValue("k"), "v");
  EXPECT_EQ(ChildNames(after->GetParent()), (std::vector<std::string>{"d"}));
}

TEST(XmlLoad, TheCopyDoesNotDependOnTheCallersText) {
  RAPIDXML document;
  std::string text = "<page title=\"menu\"><item id=\"start\">Play</item></page>";
  ELEMENT* root = document.Load(text.c_str());
  // Overwrites the caller's buffer in place, without freeing it. A tree that still pointed into it
  // would read '#' characters here instead of "menu" or "Play".
  std::fill(text.begin(), text.end(), '#');
  RAPIDXML other;
  // A load with long names in another document would overwrite the first one's texts if the two
  // shared storage.
  other.Load("<zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz q='qqqqqqqqqqqqqqqqqqqq'/>");
  EXPECT_EQ(root->GetAttributeValue("title"), "menu");
  EXPECT_EQ(root->GetElement(0)->GetValue(), "Play");
  EXPECT_EQ(root->GetElement(0)->GetAttributeValue("id"), "start");
}

TEST(XmlLoad, ChildrenKeepDocumentOrderAroundTextAndCData) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<a>one<b>in</b>two<![CDATA[x]]><c/>three<![CDATA[y]]></a>");
  ASSERT_NE(root, nullptr);
  // Each run of text between tags gets a wrapper of its own and each CDATA section an empty child,
  // so the indexes count them too: <b> is child 1 and <c/> is child 4.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"#text:one", "b", "#text:two", "", "c", "#text:three", ""}));
  for (int i = 0; i < root->GetNumberOfElements(); ++i) EXPECT_EQ(root->GetElement(i)->GetParent(), root) << i;
  EXPECT_EQ(ChildNames(root->GetElement(1)), (std::vector<std::string>{"#text:in"}));
  EXPECT_EQ(root->GetElement(1)->GetValue(), "in");

  // CDATA before the first element is a top-level node of its own, and the
  // first one is the root.
  RAPIDXML leading;
  ELEMENT* cdata = leading.Load("<![CDATA[lead]]><r k='v'/>");
  ASSERT_NE(cdata, nullptr);
  // Load answers the first top-level node even when that is not an element. Here it is the
  // nameless node of the CDATA section, and <r> comes second under the top node.
  EXPECT_EQ(cdata->GetName(), "");
  EXPECT_EQ(cdata->GetNumberOfElements(), 0);
  EXPECT_EQ(ChildNames(cdata->GetParent()), (std::vector<std::string>{"", "r"}));
}

TEST(XmlLoad, WideElementsAndSeveralLoadsInOneDocument) {
  // More children than fit the builder's usual stack and a list longer
  // than a standard block of the document's memory.
  std::string wide = "<r>";
  for (int i = 0; i < 20000; ++i) wide += "<i n='" + std::to_string(i) + "'/>";
  wide += "</r>";
  RAPIDXML document;
  ELEMENT* root = document.Load(wide);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetNumberOfElements(), 20000);
  // Checks the first, last and a middle child, so a list that is cut short or loses its order
  // while growing is noticed.
  EXPECT_EQ(root->GetElement(0)->GetAttributeInt("n"), 0);
  EXPECT_EQ(root->GetElement(19999)->GetAttributeInt("n"), 19999);
  EXPECT_EQ(root->GetElement(12345)->GetParent(), root);

  // Later loads replace it; each load's names and values stay readable after
  // the caller's text is gone, and the wide tree comes back as it was.
  ELEMENT* top = root->GetParent();
  for (int load = 0; load < 3; ++load) {
    // Builds for example <s0 v='aaa...'>t0</s0> with forty letters. Name, value and letter change
    // with each round, so a text left over from an earlier load would not match.
    std::string text = "<s" + std::to_string(load) + " v='" + std::string(40, char('a' + load)) + "'>t" +
                       std::to_string(load) + "</s" + std::to_string(load) + ">";
    ELEMENT* loaded = document.Load(text);
    std::fill(text.begin(), text.end(), '#');
    ASSERT_NE(loaded, nullptr);
    // The top node taken from the wide tree is still the parent after each load, and it holds just
    // the new root.
    ASSERT_EQ(top->GetNumberOfElements(), 1);
    EXPECT_EQ(loaded->GetName(), "s" + std::to_string(load));
    EXPECT_EQ(loaded->GetValue(), "t" + std::to_string(load));
    EXPECT_EQ(loaded->GetAttributeValue("v"), std::string(40, char('a' + load)));
    EXPECT_EQ(loaded->GetParent(), top);
  }
  // Loading the wide text once more after the small ones shows that a document can grow again
  // after it has held a smaller tree.
  root = document.Load(wide);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetNumberOfElements(), 20000);
  EXPECT_EQ(root->GetElement(777)->GetAttributeValue("n"), "777");
}

// --- parse errors and empty texts ---------------------------------------------

TEST(XmlLoad, SyntaxErrorsReachTheCaller) {
  struct CASE {
    const char* text;
    // The text rapidxml gives for the error. Load lets the exception through, so callers that load
    // text from outside must catch rapidxml::parse_error.
    const char* message;
  };
  for (CASE c :
       {CASE{"<a>", "unexpected end of data"}, CASE{"<a x=1/>", "expected ' or \""}, CASE{"text", "expected <"},
        CASE{"<a><!-- open", "unexpected end of data"}, CASE{"<a x='1' y/>", "expected ="}}) {
    RAPIDXML document;
    try {
      document.Load(c.text);
      // A load that returns without throwing would otherwise pass unnoticed, because the catch
      // block with the check would not run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const rapidxml::parse_error& error) {
      EXPECT_STREQ(error.what(), c.message) << c.text;
    }
  }
}

TEST(XmlLoad, NoTopLevelNodeGivesNull) {
  RAPIDXML document;
  // The cast selects the const char* overload. Null counts as an empty text: the answer is null
  // and nothing is thrown.
  EXPECT_EQ(document.Load(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(document.Load(""), nullptr);
  EXPECT_EQ(document.Load(" \n\t "), nullptr);
  // Declarations and comments make no nodes, so this text has no root. That is a null answer and
  // not a parse error, unlike plain "text", which throws because a tag was expected.
  EXPECT_EQ(document.Load("<?xml version='1.0'?><!-- only -->"), nullptr);
  EXPECT_EQ(document.GetRoot(), nullptr);
}

// A text that fails for having no top-level node keeps the earlier tree as
// a malformed one does, and the next good load still replaces it.
TEST(XmlLoad, TextWithoutTopLevelNodeKeepsTheEarlierTree) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<keep k='v'>kept<child/></keep>");
  ASSERT_NE(root, nullptr);
  ELEMENT* top = root->GetParent();
  for (const char* text : {"", " \n\t ", "<?xml version='1.0'?><!-- only -->"}) {
    EXPECT_EQ(document.Load(text), nullptr) << '"' << text << '"';
    // The null answer tells of this load only. GetRoot still gives the earlier tree, so callers
    // must check what Load returns rather than ask for the root afterwards.
    EXPECT_EQ(document.GetRoot(), root) << '"' << text << '"';
    ASSERT_EQ(top->GetNumberOfElements(), 1) << '"' << text << '"';
    EXPECT_EQ(root->GetName(), "keep");
    EXPECT_EQ(root->GetValue(), "kept");
    EXPECT_EQ(root->GetAttributeValue("k"), "v");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"#text:kept", "child"}));
  }
  ELEMENT* next = document.Load("<next/>");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(document.GetRoot(), next);
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"next"}));
}

// --- attribute readers --------------------------------------------------------

class XmlAttributes : public ::testing::Test {
 protected:
  // Loads a fresh document for each test. Most values are chosen to be awkward: trailing letters,
  // numbers beyond the range of int, leading blanks, a negative for the unsigned reader, and one
  // name given twice.
  void SetUp() override {
    root = document.Load(R"(<e i="12ab" n="abc" big="99999999999" neg="-7" f="2.5x" d="1.5e3" u="18446744073709551615"
                                   m="-1" sp="  42" yes="yes" si="si" t="true" T="True" dup="first" dup="second"/>)");
    ASSERT_NE(root, nullptr);
  }
  RAPIDXML document;
  ELEMENT* root = nullptr;
};

TEST_F(XmlAttributes, NumbersNeverThrow) {
  struct CASE {
    const char* name;
    int asInt;
    double asDouble;
    unsigned long long asUInt64;
  };
  // Reading stops at the first character that does not fit: "1.5e3" is 1 as an int but 1500 as a
  // double. A value outside the int range gives 0 and is not clamped. A negative read as unsigned
  // wraps around, so -7 becomes 2^64 - 7 = 18446744073709551609.
  for (CASE c : {CASE{"i", 12, 12.0, 12}, CASE{"n", 0, 0.0, 0}, CASE{"big", 0, 99999999999.0, 99999999999ull},
                 CASE{"neg", -7, -7.0, 18446744073709551609ull}, CASE{"f", 2, 2.5, 2}, CASE{"d", 1, 1500.0, 1},
                 CASE{"u", 0, 18446744073709551615.0, 18446744073709551615ull},
                 CASE{"m", -1, -1.0, 18446744073709551615ull}, CASE{"sp", 42, 42.0, 42}, CASE{"missing", 0, 0.0, 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(root->GetAttributeInt(c.name), c.asInt);
    EXPECT_EQ(root->GetAttributeInt(std::string(c.name)), c.asInt);
    EXPECT_EQ(root->AsInt(c.name), c.asInt);
    EXPECT_DOUBLE_EQ(root->GetAttributeDouble(c.name), c.asDouble);
    EXPECT_DOUBLE_EQ(root->AsDouble(c.name), c.asDouble);

    const bool present = std::string(c.name) != "missing";
    // Start values that no case produces, so an output left alone can be told from one that was
    // written.
    int i = 555;
    long l = 555;
    float f = 5.5f;
    double d = 5.5;
    unsigned long long u = 555;
    unsigned long ul = 555;
    // The result says whether the attribute exists, not whether its text is a number. "abc"
    // answers true and writes 0, while a missing name answers false and leaves the output as it
    // was.
    EXPECT_EQ(root->ReadAttribute(c.name, i), present);
    EXPECT_EQ(root->ReadAttribute(c.name, l), present);
    EXPECT_EQ(root->ReadAttribute(c.name, f), present);
    EXPECT_EQ(root->ReadAttribute(c.name, d), present);
    EXPECT_EQ(root->ReadAttribute(c.name, u), present);
    EXPECT_EQ(root->GetAttributeUInt64(c.name, ul), present);
    EXPECT_EQ(i, present ? c.asInt : 555);
    // The long reader is held to the int result as well: "99999999999" gives 0 here even where a
    // long could hold it.
    EXPECT_EQ(l, present ? c.asInt : 555);
    EXPECT_DOUBLE_EQ(d, present ? c.asDouble : 5.5);
    EXPECT_EQ(u, present ? c.asUInt64 : 555u);
    EXPECT_EQ(ul, present ? c.asUInt64 : 555u);

    int j = 777;
    double e = 7.5;
    // The overloads with an output follow the ReadAttribute rules, while those without one cannot
    // tell a missing attribute from a 0.
    EXPECT_EQ(root->GetAttributeInt(c.name, j), present);
    EXPECT_EQ(root->GetAttributeDouble(c.name, e), present);
    EXPECT_EQ(j, present ? c.asInt : 777);
  }
  float f = 0;
  EXPECT_TRUE(root->GetAttributeFloat("f", f));
  EXPECT_EQ(f, 2.5f);
}

TEST(XmlAttributeTexts, LongTextsConvertLikeShortOnes) {
  RAPIDXML document;
  // A hundred blanks come before the digits, so a reader that copied only the start of the text
  // into a small buffer would find no number at all.
  const std::string blanks(100, ' ');
  ELEMENT* root = document.Load("<e n='" + blanks + "-42x' d='" + blanks + "2.5' z='" + std::string(80, '0') + "7'/>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetAttributeInt("n"), -42);
  EXPECT_DOUBLE_EQ(root->GetAttributeDouble("d"), 2.5);
  unsigned long long z = 0;
  EXPECT_TRUE(root->ReadAttribute("z", z));
  // Eighty zeros and a 7 make 7: leading zeros do not count as overflow, however many there are.
  EXPECT_EQ(z, 7u);
}

// Plain numbers of up to nine digits are read without the C library; the
// readers must not tell the two ways apart.
TEST(XmlAttributeTexts, IntegersReadAlikeEitherSideOfNineDigits) {
  struct CASE {
    const char* text;
    int value;
  };
  // Nine digits fit an int whatever they are, as 999999999 is below 2147483647. Ten may not, so
  // the cases sit on both sides: 2147483647 is read as it is and 2147483648 gives 0. The smallest
  // int is written as a subtraction because 2147483648 is not an int literal.
  for (CASE c : {CASE{"0", 0},
                 CASE{"007", 7},
                 CASE{"+5", 5},
                 CASE{"-5", -5},
                 CASE{"123456789", 123456789},
                 CASE{"-123456789", -123456789},
                 CASE{"1234567890", 1234567890},
                 CASE{"2147483647", 2147483647},
                 CASE{"-2147483648", -2147483647 - 1},
                 CASE{"2147483648", 0},
                 CASE{"12345678901", 0},
                 CASE{"42px", 42},
                 CASE{"4.9", 4},
                 CASE{"-", 0},
                 CASE{"+", 0},
                 CASE{"", 0},
                 CASE{"x1", 0},
                 CASE{" 8", 8},
                 CASE{"--3", 0},
                 CASE{"0x10", 0}}) {
    SCOPED_TRACE(c.text);
    // Converts the bare text first and then the same text as a loaded attribute, since both ways
    // must agree.
    EXPECT_EQ(XML::TextToInt(c.text), c.value);
    RAPIDXML document;
    ELEMENT* root = document.Load(std::string("<e n='") + c.text + "'/>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetAttributeInt("n"), c.value);
  }
}

// The texts at an index are those the lookups by name see, before and
// after the attribute objects and the list are made and changed.
TEST(XmlAttributeTexts, TextsByIndexFollowTheAttributes) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<e a='1' b='two' a='3'/>");
  ASSERT_NE(root, nullptr);
  auto texts = [root] {
    std::string all;
    std::string_view name, value;
    // Walks until the index is past the last attribute, which answers false. Both attributes named
    // "a" appear, whereas a lookup by name would give only the first.
    for (int i = 0; root->GetAttributeTexts(i, name, value); ++i) all.append(name).append("=").append(value) += ";";
    return all;
  };
  EXPECT_EQ(texts(), "a=1;b=two;a=3;");
  // All at once, or as many as there is room for.
  auto batch = [root](int room) {
    std::vector<XML::BORROWED> out(4);
    // The count returned is that of all attributes, not of the entries written. With room for 2 it
    // is still 3, so the loop below must stop at the room as well as at the count. Room 0 serves
    // to ask for the count alone.
    const int count = root->GetAttributeTexts(out.data(), room);
    std::string all = std::to_string(count) + ":";
    for (int i = 0; i < count && i < room; ++i) all.append(out[i].Name()).append("=").append(out[i].Value()) += ";";
    return all;
  };
  EXPECT_EQ(batch(4), "3:a=1;b=two;a=3;");
  EXPECT_EQ(batch(2), "3:a=1;b=two;");
  EXPECT_EQ(batch(0), "3:");
  std::string_view name = "kept", value = "kept";
  // An index just past the end and a negative one both answer false and leave the two views as
  // they were.
  EXPECT_FALSE(root->GetAttributeTexts(3, name, value));
  EXPECT_FALSE(root->GetAttributeTexts(-1, name, value));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(value, "kept");

  root->GetAttribute(1)->SetValue("changed");  // the objects now hold the texts
  EXPECT_EQ(texts(), "a=1;b=changed;a=3;");
  EXPECT_EQ(batch(4), "3:a=1;b=changed;a=3;");
  root->AddAttribute("c", "4");  // and now the list
  // Removing the first attribute moves the others down, so the one added last ends at index 2 and
  // index 3 is out of range.
  EXPECT_TRUE(root->RemoveAttribute(0));
  EXPECT_EQ(texts(), "b=changed;a=3;c=4;");
  EXPECT_EQ(batch(2), "3:b=changed;a=3;");
  EXPECT_FALSE(root->GetAttributeTexts(3, name, value));
}

TEST_F(XmlAttributes, TruthReadersDiffer) {
  struct CASE {
    const char* name;
    // The overloads with an output also take "yes" and "si" as true. Those that return the value
    // accept "true" alone among these cases. "True" is false for both, so case matters.
    bool lenient;  // ReadAttribute(bool&), GetAttributeBool(name, out)
    bool strict;   // GetAttributeBool(name), AsBool
  };
  for (CASE c : {CASE{"yes", true, false}, CASE{"si", true, false}, CASE{"t", true, true}, CASE{"T", false, false},
                 CASE{"i", false, false}}) {
    SCOPED_TRACE(c.name);
    // Starts at the opposite of the expected answer, so a reader that writes nothing fails the
    // check.
    bool flag = !c.lenient;
    EXPECT_TRUE(root->ReadAttribute(c.name, flag));
    EXPECT_EQ(flag, c.lenient);
    bool other = !c.lenient;
    EXPECT_TRUE(root->GetAttributeBool(c.name, other));
    EXPECT_EQ(other, c.lenient);
    // The byte overload must write exactly 0 or 1, and 9 is neither.
    unsigned char byte = 9;
    EXPECT_TRUE(root->GetAttributeBool(c.name, byte));
    EXPECT_EQ(byte, c.lenient ? 1 : 0);
    EXPECT_EQ(root->GetAttributeBool(c.name), c.strict);
    EXPECT_EQ(root->AsBool(c.name), c.strict);
  }
  bool untouched = true;
  EXPECT_FALSE(root->ReadAttribute("missing", untouched));
  EXPECT_TRUE(untouched);
  EXPECT_FALSE(root->GetAttributeBool("missing"));
}

TEST_F(XmlAttributes, TextReadersAndLookups) {
  std::string out = "unchanged";
  EXPECT_FALSE(root->GetAttributeValue("missing", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(root->GetAttributeValue(std::string("dup"), out));
  EXPECT_EQ(out, "first");  // the first of the name wins
  EXPECT_EQ(root->GetAttributeValue("missing"), "");
  EXPECT_EQ(root->GetAttributeString("neg"), "-7");
  // Both lookups give the same attribute object, not two equal copies.
  EXPECT_EQ(root->FindAttribute("neg"), root->GetAttribute("neg"));
  EXPECT_EQ(root->FindAttribute("missing"), nullptr);
  EXPECT_EQ(root->GetAttributeAt(0)->GetName(), "i");
  EXPECT_EQ(root->GetAttribute(root->GetNumberOfAttributes()), nullptr);
  EXPECT_EQ(root->GetAttribute(-1), nullptr);
  EXPECT_EQ(root->GetAttributes()->GetSize(), static_cast<uint32_t>(root->GetNumberOfAttributes()));

  EXPECT_TRUE(document.GetAttributeValue(root, "neg", out));
  EXPECT_EQ(out, "-7");
  EXPECT_FALSE(document.GetAttributeValue(root, std::string("missing"), out));
  // A null element and an element without attributes are answered with false, as a missing name
  // is, so callers need not check the element first.
  EXPECT_FALSE(document.GetAttributeValue(nullptr, "neg", out));
  RAPIDXMLELEMENT bare;
  EXPECT_FALSE(document.GetAttributeValue(&bare, "neg", out));
}

// --- texts and attribute objects ----------------------------------------------

TEST(XmlTexts, HandedOutTextsReadAndWriteTheElement) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<r><item id='7' k='v'>text</item><other/></r>");
  ASSERT_NE(root, nullptr);
  ELEMENT* item = root->GetElement(0);

  // A name written through what GetName hands out is what searches then
  // compare, and what that same handle reads from then on.
  ELEMENT::TEXT name = item->GetName();
  EXPECT_EQ(name, "item");
  name = "renamed";
  EXPECT_EQ(name, "renamed");
  // A null parent means the root, and this overload looks at its direct children only. The old
  // name must no longer match.
  EXPECT_EQ(document.FindElement("item", static_cast<ELEMENT*>(nullptr)), nullptr);
  EXPECT_EQ(document.FindElement("renamed", static_cast<ELEMENT*>(nullptr)), item);
  int index = 0;
  EXPECT_EQ(document.FindElement("renamed", index, nullptr), item);
  EXPECT_EQ(item->GetValue(), "text");
  // GetText and GetValue reach the same text, so what is appended through one is read through the
  // other.
  item->GetText() += "!";
  EXPECT_EQ(item->GetValue(), "text!");
  // Written from the element's own texts, and read as ordinary strings.
  ELEMENT* other = root->GetElement(1);
  // Assigning one handle to another copies the text and does not tie the two elements together:
  // item grows to "text!text!" on the next line while other keeps "text!".
  other->GetValue() = item->GetValue();
  item->GetValue() += item->GetValue();
  EXPECT_EQ(item->GetValue(), "text!text!");
  const std::string copied = other->GetValue();
  EXPECT_EQ(copied, "text!");
  EXPECT_EQ("<" + item->GetName() + ">", "<renamed>");
  EXPECT_TRUE(other->GetName() < "p");

  // So is an attribute's, for lookups and every reader.
  ATTRIBUTE* id = item->GetAttribute("id");
  ASSERT_NE(id, nullptr);
  id->GetValue() = "42";
  // Lookups compare the current name, so the attribute is no longer found as "id" but is found as
  // "number", and it is still the same object.
  id->GetName() = "number";
  EXPECT_EQ(item->GetAttribute("id"), nullptr);
  EXPECT_EQ(item->GetAttribute("number"), id);
  EXPECT_EQ(item->GetAttributeInt("number"), 42);
  std::string out;
  EXPECT_TRUE(document.GetAttributeValue(item, "number", out));
  EXPECT_EQ(out, "42");
  EXPECT_TRUE(id->SetValue("43"));
  EXPECT_EQ(item->GetAttributeString("number"), "43");
  EXPECT_TRUE(id->Clear());
  // Clear empties the name and value but leaves the attribute in the element's list, where an
  // empty name now finds it.
  EXPECT_EQ(item->GetAttribute(""), id);

  // Setters on loaded elements.
  EXPECT_TRUE(other->SetName("o"));
  EXPECT_TRUE(other->SetValue(std::string("v")));
  EXPECT_EQ(other->GetName() + other->GetValue(), "ov");
}

TEST(XmlTexts, LoadedAttributesAndChildrenCanBeEdited) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<r a='1' b='2' c='3'><x/><y>t</y><z/></r>");
  ASSERT_NE(root, nullptr);

  // One object per attribute, whichever way it is reached.
  ATTRIBUTE* b = root->GetAttribute(1);
  // All ways of reaching an attribute must lead to one object. Were each to make its own, a change
  // made through one pointer would be missed by readers using another.
  EXPECT_EQ(root->GetAttributeAt(1), b);
  EXPECT_EQ(root->FindAttribute("b"), b);
  EXPECT_EQ(root->GetAttribute("b"), b);
  ZVECTOR<ATTRIBUTE*>* list = root->GetAttributes();
  EXPECT_EQ(root->GetAttributes(), list);
  ASSERT_EQ(list->GetSize(), 3u);
  EXPECT_EQ(list->Get(1), b);
  EXPECT_EQ(b->GetName() + b->GetValue(), "b2");

  EXPECT_NE(root->AddAttribute("d", "4"), nullptr);
  EXPECT_TRUE(root->RemoveAttribute(0));
  EXPECT_EQ(root->GetNumberOfAttributes(), 3);
  // Removing index 0 moves b there without making a new object, so pointers to the attributes that
  // remain can still be used. The count is 3 again: three loaded, one added, one removed.
  EXPECT_EQ(root->GetAttribute(0), b);
  EXPECT_EQ(root->GetAttributeInt("d"), 4);
  EXPECT_EQ(root->GetAttribute("a"), nullptr);

  RAPIDXML second;
  ELEMENT* fresh = second.Load("<r a='1' b='2'/>");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->RemoveAttribute(1));  // before any object was asked for
  EXPECT_EQ(fresh->GetNumberOfAttributes(), 1);
  EXPECT_EQ(fresh->GetAttributeValue("a"), "1");
  EXPECT_TRUE(fresh->RemoveAllAttributes());
  // The second call answers false because there is nothing left to remove.
  EXPECT_FALSE(fresh->RemoveAllAttributes());

  // Children laid out by the load take removals and additions.
  ELEMENT* y = root->GetElement(1);
  EXPECT_TRUE(root->RemoveElement(0));
  EXPECT_EQ(root->GetElement(0), y);
  ELEMENT* added = root->AddElement("w", "v");
  EXPECT_EQ(added->GetParent(), root);
  // New elements go to the end, and the removal of <x/> has closed the gap at the front.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"y", "z", "w"}));
  EXPECT_TRUE(y->RemoveAllElements());
  EXPECT_EQ(y->GetNumberOfElements(), 0);
  EXPECT_EQ(y->AddElement()->GetType(), 0);
  EXPECT_TRUE(root->RemoveAllElements());
  EXPECT_EQ(root->GetNumberOfElements(), 0);
}

// A loaded attribute's object views its texts in the document until it is
// given one of its own; the document's release must give that back even
// when nothing else below the root was changed (the leak check sees it).
TEST(XmlTexts, LoadedAttributesKeepTextsGivenToThem) {
  const std::string longer(300, 'v');
  // Held by pointer so that the test can release the document itself at the end, while everything
  // it changed is still in place.
  auto document = std::make_unique<RAPIDXML>();
  ELEMENT* root = document->Load("<r><s><a x='1' y='two'/></s><b z='3'/></r>");
  ASSERT_NE(root, nullptr);
  ELEMENT* a = root->GetElement(0)->GetElement(0);
  ATTRIBUTE* y = a->GetAttribute(1);
  ASSERT_NE(y, nullptr);
  // A view of the text as it was loaded, taken before the change. It must still read "two"
  // afterwards, so the new value may not be written over the document's own text.
  const std::string_view before = y->GetValue();
  EXPECT_EQ(before, "two");
  EXPECT_EQ(a->GetAttribute("y"), y);
  y->GetValue() = longer;
  // Source and target are the same text, so the source must stay readable while the target grows
  // from 300 to 600 characters.
  y->GetValue() += y->GetValue();  // appending its own text
  EXPECT_EQ(a->GetAttributeValue("y"), longer + longer);
  EXPECT_EQ(before, "two");  // the document's text is left as it was
  ATTRIBUTE* x = a->GetAttribute(0);
  EXPECT_TRUE(x->SetName(longer));
  EXPECT_EQ(a->GetAttributeInt(longer.c_str()), 1);
  EXPECT_TRUE(x->Clear());
  EXPECT_EQ(x->GetName() + x->GetValue(), "");
  std::string_view name, value;
  ASSERT_TRUE(a->GetAttributeTexts(1, name, value));
  EXPECT_EQ(value.size(), 2 * longer.size());
  // The neighbouring attribute, which nothing changed, still reads its loaded text.
  EXPECT_EQ(root->GetElement(1)->GetAttribute(0)->GetValue(), "3");
  document.reset();
}

// Every kind of loaded element (element, text wrapper, text leaf, CDATA
// child) takes every change, at any depth, and whatever the changes made
// goes with the document (the sanitizers watch the release).
TEST(XmlTexts, EveryLoadedShapeTakesChangesAndGoesWithItsDocument) {
  auto document = std::make_unique<RAPIDXML>();
  ELEMENT* root = document->Load("<r><a k='1'><b j='2' i='3'>deep<c/>more</b></a><![CDATA[z]]>tail</r>");
  ASSERT_NE(root, nullptr);
  ELEMENT* a = root->GetElement(0);
  ELEMENT* b = a->GetElement(0);
  // The children of <b> are the wrapper of "deep", then <c/>, then the wrapper of "more", which is
  // why <c/> is child 1 and the second wrapper child 2.
  ELEMENT* wrapper = b->GetElement(0);
  ELEMENT* leaf = wrapper->GetElement(0);
  ELEMENT* cdata = root->GetElement(1);
  ELEMENT* tail = root->GetElement(2)->GetElement(0);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(wrapper->GetParent(), b);
  EXPECT_EQ(leaf->GetParent(), wrapper);
  EXPECT_EQ(cdata->GetParent(), root);
  EXPECT_EQ(b->GetElement(1)->GetName(), "c");
  EXPECT_EQ(b->GetAttributeValue("i"), "3");
  EXPECT_EQ(leaf->GetValue(), "deep");
  EXPECT_EQ(tail->GetValue(), "tail");

  // The text leaf: a name, attributes, children and another type.
  EXPECT_TRUE(leaf->SetName("n"));
  EXPECT_NE(leaf->AddAttribute("x", "7"), nullptr);
  EXPECT_EQ(leaf->GetAttributeInt("x"), 7);
  ELEMENT* under = leaf->AddElement("u");
  EXPECT_EQ(under->GetParent(), leaf);
  // The type is a plain number that callers may change, and changing it leaves name and value
  // alone.
  EXPECT_TRUE(leaf->SetType(9));
  EXPECT_EQ(leaf->GetName() + leaf->GetValue(), "ndeep");
  EXPECT_EQ(leaf->GetType(), 9);

  // The wrapper: its one child taken out and another added.
  ELEMENT* second = b->GetElement(2);
  EXPECT_TRUE(second->RemoveElement(0));
  EXPECT_EQ(second->GetNumberOfElements(), 0);
  EXPECT_EQ(second->AddElement("w", "v")->GetParent(), second);
  EXPECT_EQ(second->GetElement(0)->GetName(), "w");

  // The CDATA child and a deep element's attribute objects.
  EXPECT_TRUE(cdata->SetValue("now"));
  EXPECT_EQ(cdata->AddElement()->GetParent(), cdata);
  ATTRIBUTE* j = b->GetAttribute("j");
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->GetValue(), "2");
  EXPECT_TRUE(b->RemoveAttribute(1));
  // The object for j was handed out before i was removed, and it is still the one found at index
  // 0.
  EXPECT_EQ(b->GetAttribute(0), j);
  EXPECT_EQ(b->GetNumberOfAttributes(), 1);

  // Untouched elements beside touched ones, then all of it goes.
  EXPECT_EQ(tail->GetName(), "");
  EXPECT_EQ(a->GetAttributeValue("k"), "1");
  document.reset();

  // An element given another parent is still its owner's to release, and
  // so is what is made below it afterwards.
  RAPIDXML moved;
  root = moved.Load("<r><p><q><s/></q></p><o/></r>");
  ASSERT_NE(root, nullptr);
  ELEMENT* q = root->GetElement(0)->GetElement(0);
  // Only the parent link is checked to change. The child <s/> below q is still reached through it
  // and accepts a new element, which the document releases when the test ends.
  EXPECT_TRUE(q->SetParent(root->GetElement(1)));
  EXPECT_EQ(q->GetParent(), root->GetElement(1));
  EXPECT_EQ(q->GetElement(0)->GetName(), "s");
  EXPECT_NE(q->GetElement(0)->AddElement("t"), nullptr);
}

TEST(XmlTexts, FirstReadsFromSeveralThreadsAgree) {
  std::string text = "<r>";
  for (int i = 0; i < 200; ++i)
    text += "<e" + std::to_string(i) + " a='x" + std::to_string(i) + "' b='" + std::string(30, 'y') + "'>" +
            std::string(20, 'z') + "</e" + std::to_string(i) + ">";
  text += "</r>";
  RAPIDXML document;
  ELEMENT* root = document.Load(text);
  ASSERT_NE(root, nullptr);

  // What one thread saw. Each thread writes only its own entry, so the threads share nothing but
  // the document they read.
  struct SEEN {
    std::vector<std::string_view> names;
    std::vector<ATTRIBUTE*> attributes;
    std::vector<ZVECTOR<ATTRIBUTE*>*> lists;
    int wrong = 0;
  };
  // Sized before the threads start, because each keeps a reference to its entry and a growing
  // vector would move them.
  std::vector<SEEN> seen(4);
  std::vector<std::thread> readers;
  for (SEEN& mine : seen)
    readers.emplace_back([root, &mine] {
      for (int i = 0; i < root->GetNumberOfElements(); ++i) {
        ELEMENT* e = root->GetElement(i);
        mine.names.push_back(e->GetName());
        // The comparison adds 1 for a mismatch. Counting here and checking after the joins keeps
        // the assertions on the main thread.
        mine.wrong += e->GetName() != "e" + std::to_string(i);
        mine.wrong += e->GetValue() != std::string(20, 'z');
        mine.attributes.push_back(e->GetAttribute(1));
        mine.wrong += e->GetAttribute(0)->GetValue() != "x" + std::to_string(i);
        mine.lists.push_back(e->GetAttributes());
      }
    });
  for (std::thread& reader : readers) reader.join();
  for (const SEEN& mine : seen) {
    EXPECT_EQ(mine.wrong, 0);
    // Views taken while other threads made the elements' objects still
    // read the names.
    int stale = 0;
    for (std::size_t i = 0; i < mine.names.size(); ++i) stale += mine.names[i] != "e" + std::to_string(i);
    EXPECT_EQ(stale, 0);
    // Compares the pointers themselves: whichever thread asked first, all must have been given the
    // same attribute object and the same list for each element.
    EXPECT_EQ(mine.attributes, seen[0].attributes);
    EXPECT_EQ(mine.lists, seen[0].lists);
  }
}

// --- searches -----------------------------------------------------------------

TEST(XmlFind, DepthFirstFromTheIndex) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<r><x><y/><t id='deep'/></x><t id='shallow'/><x><t id='third'/></x></r>");
  ASSERT_NE(root, nullptr);

  // A matching grandchild comes before a matching later child of the root,
  // and its position within its own parent is written back.
  int index = 0;
  ELEMENT* found = document.FindElement("t", index, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAttributeValue("id"), "deep");
  // The index is both input and output. The deep "t" follows <y/> in the first <x>, so 1 is
  // written back, which is its place there and not a place under the root.
  EXPECT_EQ(index, 1);

  // Going on from a later index skips that many leading children at every
  // level: from 1 the shallow match is next, from 2 the third "t" (first
  // child of the last "x") is skipped too.
  index = 1;
  found = document.FindElementFrom("t", index, root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAttributeValue("id"), "shallow");
  EXPECT_EQ(index, 1);
  index = 2;
  EXPECT_EQ(document.FindElementFrom(std::string("t"), index, root), nullptr);
  // A search that finds nothing leaves the index as it was.
  EXPECT_EQ(index, 2);

  // Direct children only.
  EXPECT_EQ(document.FindElement("t", static_cast<ELEMENT*>(nullptr))->GetAttributeValue("id"), "shallow");
  EXPECT_EQ(document.FindElement("y", static_cast<ELEMENT*>(nullptr)), nullptr);

  // By parent name: the first "x", then from the index within it.
  index = 0;
  // The third argument may also be a name, and the search then runs below the first element called
  // that. An unknown parent name gives null.
  found = document.FindElement("t", index, "x");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAttributeValue("id"), "deep");
  // The search above wrote 1 into the index, so it is set back before each new search, which would
  // otherwise skip leading children.
  index = 0;
  EXPECT_EQ(document.FindElement("t", index, std::string("nope")), nullptr);
  index = 0;
  EXPECT_EQ(document.FindElement(std::string("nothing"), index, nullptr), nullptr);

  RAPIDXML empty;
  index = 0;
  // A document that has loaded nothing answers null to searches too, so no check for a root is
  // needed beforehand.
  EXPECT_EQ(empty.FindElement("t", index, nullptr), nullptr);
  EXPECT_EQ(empty.FindElement("t", static_cast<ELEMENT*>(nullptr)), nullptr);
}

TEST(XmlFind, RootCanBeReplaced) {
  RAPIDXML document;
  ELEMENT* root = document.Load("<r><a><b/></a></r>");
  EXPECT_FALSE(document.SetRoot(nullptr));
  EXPECT_EQ(document.GetRoot(), root);
  // <b/> is a grandchild of the loaded root, out of reach of a search among direct children.
  // Finding it proves that searches now start at <a>.
  EXPECT_TRUE(document.SetRoot(root->GetElement(0)));
  EXPECT_NE(document.FindElement("b", static_cast<ELEMENT*>(nullptr)), nullptr);
}

// --- editing ------------------------------------------------------------------

TEST(XmlEdit, AddingAndRemoving) {
  RAPIDXMLELEMENT top("top", 7);
  EXPECT_EQ(top.GetType(), 7);
  // Elements added with a name get type 4, while one added without arguments gets type 0, as
  // loaded elements have.
  EXPECT_EQ(top.AddElement("a", "va")->GetType(), 4);
  EXPECT_EQ(top.AddElement(std::string("b"), std::string("vb"))->GetValue(), "vb");
  EXPECT_EQ(top.AddElement("c")->GetValue(), "");
  EXPECT_EQ(top.AddElement(std::string("d"))->GetType(), 4);
  ELEMENT* bare = top.AddElement();
  EXPECT_EQ(bare->GetType(), 0);
  EXPECT_EQ(bare->GetName(), "");
  EXPECT_EQ(bare->GetParent(), &top);
  EXPECT_TRUE(bare->SetType(42));
  EXPECT_EQ(bare->GetType(), 42);
  // AddElement returns the new element, so calls can be chained. The grandchild is not of type 3,
  // so ChildNames still lists bare by its empty name and not as text.
  bare->AddElement("grandchild")->AddAttribute("k", "v");
  EXPECT_EQ(ChildNames(&top), (std::vector<std::string>{"a", "b", "c", "d", ""}));
  EXPECT_EQ(top.GetElement(top.GetNumberOfElements()), nullptr);
  EXPECT_EQ(top.GetElement(-1), nullptr);

  EXPECT_TRUE(top.RemoveElement(1));
  EXPECT_EQ(ChildNames(&top), (std::vector<std::string>{"a", "c", "d", ""}));
  // Four children remain after the removal, so index 4 is one past the last. It is refused, as -1
  // is, and nothing is removed.
  EXPECT_FALSE(top.RemoveElement(4));
  EXPECT_FALSE(top.RemoveElement(-1));

  EXPECT_FALSE(top.RemoveAllAttributes());
  top.AddAttribute("x", "1");
  top.AddAttribute(std::string("y"), std::string("2"));
  top.AddAttribute("z", "3");
  EXPECT_TRUE(top.RemoveAttribute(0));
  EXPECT_EQ(top.GetAttribute(0)->GetName(), "y");
  EXPECT_FALSE(top.RemoveAttribute(2));
  EXPECT_TRUE(top.RemoveAllAttributes());
  EXPECT_EQ(top.GetNumberOfAttributes(), 0);

  EXPECT_TRUE(top.RemoveAllElements());
  EXPECT_FALSE(top.RemoveAllElements());
  EXPECT_EQ(top.GetNumberOfElements(), 0);

  EXPECT_TRUE(top.SetName("renamed"));
  EXPECT_TRUE(top.SetValue(std::string("v")));
  EXPECT_TRUE(top.SetParent(nullptr));
  EXPECT_EQ(top.GetName(), "renamed");
  EXPECT_EQ(top.GetText(), "v");

  // With three arguments the order is name, value, type. With two, as for top above, the second is
  // the type when it is a number.
  const RAPIDXMLELEMENT named(std::string("n"), std::string("v"), 2);
  const RAPIDXMLELEMENT plain("p", "q", 1);
  EXPECT_EQ(const_cast<RAPIDXMLELEMENT&>(named).GetValue(), "v");
  EXPECT_EQ(const_cast<RAPIDXMLELEMENT&>(plain).GetType(), 1);
}

TEST(XmlEdit, AttributeObjects) {
  // Attributes can be made on their own, without an element or a document, and start out with
  // empty texts.
  ATTRIBUTE empty;
  EXPECT_EQ(empty.GetName(), "");
  ATTRIBUTE named("n");
  ATTRIBUTE namedText(std::string("n2"));
  ATTRIBUTE both("k", "v");
  ATTRIBUTE bothText(std::string("k2"), std::string("v2"));
  EXPECT_EQ(named.GetName(), "n");
  EXPECT_EQ(namedText.GetName(), "n2");
  EXPECT_EQ(both.GetValue(), "v");
  EXPECT_EQ(bothText.GetValue(), "v2");
  EXPECT_TRUE(both.SetName("k3"));
  EXPECT_TRUE(both.SetValue(std::string("v3")));
  EXPECT_EQ(both.GetName() + both.GetValue(), "k3v3");
  EXPECT_TRUE(both.Clear());
  EXPECT_EQ(both.GetName() + both.GetValue(), "");
}

// --- guards -------------------------------------------------------------------

std::string Nested(int levels) {
  std::string text;
  // The quoted '>' must not end the tag. A guard that ignored quotes would misjudge where each tag
  // closes and could count the levels wrongly.
  for (int i = 0; i < levels; ++i) text += "<a k='>'>";
  text += "x";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

TEST(XmlGuard, DeepNestingIsRefusedBeforeParsing) {
  RAPIDXML document;
  ELEMENT* root = document.Load(Nested(200).c_str());
  ASSERT_NE(root, nullptr);
  int depth = 0;
  // Counts the steps from the root down the first child at each level, so the root itself is not
  // included.
  for (ELEMENT* e = root; e->GetNumberOfElements() > 0; e = e->GetElement(0)) ++depth;
  EXPECT_EQ(depth, 201);  // 199 nested elements, the text wrapper and its leaf

  LISTENER listener;
  RAPIDXML deep;
  EXPECT_EQ(deep.Load(Nested(300).c_str()), nullptr);
  std::string million;
  million.reserve(3000000);
  // A million open tags with none closed is also a syntax error. Null instead of an exception
  // shows that the nesting is checked first.
  for (int i = 0; i < 1000000; ++i) million += "<a>";
  EXPECT_EQ(deep.Load(million.c_str()), nullptr);
  // One message for each refused load.
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(listener.lines[0], "4|RAPIDXML::Load|XML elements nested deeper than 256 levels");

  // Deep-looking text inside comments, CDATA and attribute values does not
  // count.
  std::string hidden = "<r><!--" + std::string(100000, '<') + "a>--><![CDATA[" + million.substr(0, 30000) +
                       "]]><q v='" + million.substr(0, 30000) + "'/></r>";
  EXPECT_NE(document.Load(hidden.c_str()), nullptr);
}

TEST(XmlGuard, NestingLimitIsExactAndFailedLoadsLeaveTheTree) {
  auto open = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    return text;
  };
  auto close = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
  };
  LISTENER listener;
  RAPIDXML document;
  ELEMENT* root = document.Load("<keep k='v'>kept</keep>");
  ASSERT_NE(root, nullptr);

  // 256 open levels, and a self-closed element inside them, are allowed.
  RAPIDXML deepest;
  // The leaf sits below 256 open elements. Being self-closed, it opens no level of its own and
  // does not count towards the limit.
  EXPECT_NE(deepest.Load(open(256) + "<leaf/>" + close(256)), nullptr);
  // The 257th open level is refused, whatever follows it.
  EXPECT_EQ(document.Load(open(257) + close(257)), nullptr);
  // The bad attribute comes after the 257th level, so the depth refusal wins: the answer is null
  // and nothing is thrown.
  EXPECT_EQ(document.Load(open(257) + "<broken x=1>"), nullptr);
  EXPECT_EQ(listener.lines.size(), 2u);
  // A syntax error before that level is reported as such.
  EXPECT_THROW(document.Load(open(10) + "<broken x=1>" + open(300)), rapidxml::parse_error);
  EXPECT_THROW(document.Load("<late>" + open(100) + "<x y/>"), rapidxml::parse_error);
  // Syntax errors are thrown and not logged, so the count is still that of the two refusals.
  EXPECT_EQ(listener.lines.size(), 2u);

  // None of that touched the first tree; the next load replaces it.
  EXPECT_EQ(document.GetRoot(), root);
  ASSERT_EQ(root->GetParent()->GetNumberOfElements(), 1);
  EXPECT_EQ(root->GetName(), "keep");
  EXPECT_EQ(root->GetValue(), "kept");
  EXPECT_EQ(root->GetAttributeValue("k"), "v");
  ELEMENT* top = root->GetParent();
  ELEMENT* next = document.Load("<next/>");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetName(), "next");
  EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"next"}));
}

TEST(XmlGuard, TextsOverTheLengthLimitAreRefusedAndTheWorstShapeFits) {
  LISTENER listener;
  RAPIDXML document;
  ELEMENT* root = document.Load("<keep/>");
  ASSERT_NE(root, nullptr);
  std::string text;
  // The tags add 3 + 4 = 7 bytes to the limit, so 8 spare bytes keep this very large string from
  // being allocated again while it is filled.
  text.reserve(RAPIDXML::MAX_TEXT_BYTES + 8);
  text += "<a>";
  text.append(RAPIDXML::MAX_TEXT_BYTES, 'x');
  text += "</a>";
  // The text is well formed and flat, so its length is the only reason to refuse it. It is over
  // the limit by the seven bytes of its tags.
  EXPECT_EQ(document.Load(text.c_str()), nullptr);
  ASSERT_EQ(listener.lines.size(), 1u);
  EXPECT_NE(listener.lines[0].find("refused"), std::string::npos);
  // A refusal for length leaves the earlier tree in place, as one for depth does.
  EXPECT_EQ(root->GetParent()->GetNumberOfElements(), 1);

  // The heaviest shape per byte, one character between empty elements,
  // stays within the bound and loads whole.
  text.clear();
  text += "<r>";
  for (int i = 0; i < 100000; ++i) text += "x<a/>";
  text += "</r>";
  RAPIDXML mixed;
  ELEMENT* r = mixed.Load(text.c_str());
  ASSERT_NE(r, nullptr);
  // Each "x<a/>" gives two children, the wrapper of "x" and the element, so 100000 repeats make
  // 200000. The message count checked next shows that nothing was refused.
  EXPECT_EQ(r->GetNumberOfElements(), 200000);
  EXPECT_EQ(listener.lines.size(), 1u);
}

TEST(XmlGuard, MangledTextNeverCrashes) {
  std::ifstream in(std::string(QUORL_TEST_DATA_DIR) + "/xml/menu.html", std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(page.empty());
  // The characters that matter to a parser: tag and attribute marks, quotes, and those that open
  // comments, CDATA and entity references.
  const std::string noise = "<>/='\"!?-[]& \n";
  // A fixed seed gives the same sequence of edits on each run, so a failure can be repeated.
  std::mt19937 random(23);
  int parsed = 0, refused = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string text = page;
    if (i % 3 == 0) text.resize(random() % text.size());
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) text[random() % text.size()] = noise[random() % noise.size()];
    // A new document for each text keeps one damaged load from affecting the next.
    RAPIDXML document;
    try {
      if (document.Load(text.c_str()) != nullptr) ++parsed;
    } catch (const rapidxml::parse_error&) {
      ++refused;
    }
  }
  // Both outcomes must occur. If all the texts parsed, or none did, the edits would be exercising
  // only one side of the parser.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(refused, 0);
}

// --- fixtures -----------------------------------------------------------------

TEST(XmlFixture, MenuPage) {
  // Opened in binary so that line ends reach the parser as they are in the file.
  std::ifstream in(std::string(QUORL_TEST_DATA_DIR) + "/xml/menu.html", std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RAPIDXML document;
  ELEMENT* root = document.Load(page);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), "html");
  ELEMENT* body = document.FindElement("body", static_cast<ELEMENT*>(nullptr));
  ASSERT_NE(body, nullptr);
  int index = 0;
  // This overload searches depth first below body, so the button may lie at any level under it.
  ELEMENT* start = document.FindElement("button", index, body);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetAttributeValue("id"), "start");
  EXPECT_EQ(start->GetValue(), "Start &amp; play");
  EXPECT_EQ(start->GetAttributeInt("tabindex"), 1);
  EXPECT_EQ(document.FindElement("style", static_cast<ELEMENT*>(nullptr)), nullptr);  // not a direct child
  index = 0;
  ELEMENT* style = document.FindElement("style", index, "head");
  ASSERT_NE(style, nullptr);
  // The index written back is the place of <style> within <head>, where it is the second child.
  EXPECT_EQ(index, 1);
  EXPECT_NE(style->GetValue().find("button { color: #fff; }"), std::string::npos);

  // Every element of the page knows its parent.
  std::vector<ELEMENT*> pending{root};
  int elements = 0, wrong = 0;
  while (!pending.empty()) {
    ELEMENT* element = pending.back();
    pending.pop_back();
    for (int i = 0; i < element->GetNumberOfElements(); ++i, ++elements) {
      wrong += element->GetElement(i)->GetParent() != element;
      pending.push_back(element->GetElement(i));
    }
  }
  // Without a minimum count, a tree that had lost its children would pass the parent check with
  // nothing compared.
  EXPECT_GT(elements, 20);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
