// The JSON reader: the trees it builds (quirks included), conversions,
// navigation, file loading, and its guards against hostile input.
//
// The parser works on positions into one cleaned buffer; the reference below
// is the reader's rules written the plain way (cut the remaining text from
// its front after every member, copy every nested text), slow but obviously
// faithful. Generated, truncated and random texts must give identical trees.
//
// Sections: reference reader; tree comparison; generated documents; shapes
// and quirks; conversions; navigation and assignment; helpers; reference
// equality; guards; files; storage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "JSON.h"
#include "LOG.h"
#include "STOPREQUEST.h"
#include "TempDirectory.h"

using std::json::node;

namespace {

// --- reference reader -------------------------------------------------------

namespace reference {

// An even number of backslashes (or none) right before position i of t,
// counted back no further than `from`.
bool Unescaped(const std::string& t, std::size_t i, std::size_t from = 0) {
  std::size_t backslashes = 0;
  while (i > from + backslashes && t[i - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

// Without comments; with `dropBreaks` also without line feeds, tabs and
// carriage returns. Quotes open and close strings as the text comes out.
std::string StripComments(const std::string& s, bool dropBreaks = false) {
  std::string out;
  bool inLine = false, inBlock = false, inString = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (inLine) {
      if (s[i] == '\n') {
        inLine = false;
        if (!dropBreaks) out += s[i];
      }
      continue;
    }
    if (inBlock) {
      if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
        inBlock = false;
        ++i;
      }
      continue;
    }
    if (s[i] == '"' && Unescaped(out, out.size())) inString = !inString;
    if (!inString && s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      inLine = true;
      ++i;
      continue;
    }
    if (!inString && s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      inBlock = true;
      ++i;
      continue;
    }
    if (dropBreaks && (s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) continue;
    out += s[i];
  }
  return out;
}

// Position of the quote that closes the string opened at `open`, or t's size.
std::size_t StringEnd(const std::string& t, std::size_t open) {
  for (std::size_t i = open + 1; i < t.size(); ++i)
    if (t[i] == '"' && Unescaped(t, i, open + 1)) return i;
  return t.size();
}

std::string ReadString(const std::string& t) {
  const std::size_t close = StringEnd(t, 0);
  return t.size() > 1 ? t.substr(1, close - 1) : "";
}

std::string ReadToken(const std::string& t) {
  std::size_t b = 0;
  while (b < t.size() && t[b] == ' ') ++b;
  std::size_t e = b;
  while (e < t.size() && (isalnum((unsigned char)t[e]) || t[e] == '.' || t[e] == '-' ||
                          (t[e] == '+' && e > b && (t[e - 1] == 'e' || t[e - 1] == 'E'))))
    ++e;
  return t.substr(b, e - b);
}

void EraseLeading(std::string& t, const char* set) {
  const std::size_t p = t.find_first_not_of(set);
  t.erase(0, p == std::string::npos ? t.size() : p);
}

// Scans from the first character until the count of open/close returns to
// zero, passing over strings; the position where it stopped (the text's
// size when it did not).
std::size_t Scan(const std::string& t, char open, char close) {
  int count = 0;
  std::size_t i = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == '"' && Unescaped(t, i)) {
      i = StringEnd(t, i);
      if (i == t.size()) break;
    } else if (t[i] == open)
      ++count;
    else if (t[i] == close)
      --count;
    if (count == 0) break;
  }
  return i;
}

node ParseArray(std::string text);

node ParseObject(std::string text) {
  node result;
  result.value = "{" + text + "}";
  while (true) {
    EraseLeading(text, " \t");
    if (text.empty() || text[0] == '}') break;
    if (text[0] == ',') {
      text.erase(0, 1);
      if (text.empty()) break;
    }
    EraseLeading(text, " \t");
    if (text.empty()) break;
    const std::string key = ReadString(text);
    if (!key.empty()) text.erase(0, key.size() + 1);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) break;
    text.erase(0, colon + 1);
    EraseLeading(text, " \t");
    if (text.empty()) break;
    node child;
    if (text[0] == '[') {
      const std::size_t i = Scan(text, '[', ']');
      child = ParseArray(text.substr(1, i - 1));
      text.erase(0, i + 1);
    } else if (text[0] == '{') {
      const std::size_t i = Scan(text, '{', '}');
      child = ParseObject(text.substr(1, i - 1));
      text.erase(0, i < text.size() ? i + 1 : 1);
    } else if (text[0] == '"') {
      child.value = ReadString(text);
      text.erase(0, child.value.size() + 2);
    } else {
      child.value = ReadToken(text);
      text.erase(0, child.value.size());
    }
    child.name = key;
    result.children[key] = child;
  }
  return result;
}

node ParseArray(std::string text) {
  node result;
  while (!text.empty()) {
    EraseLeading(text, " ");
    if (!text.empty() && text[0] == ',') text.erase(0, 1);
    EraseLeading(text, " ");
    if (text.empty()) break;
    node element;
    if (text[0] == '[') {
      const std::size_t i = Scan(text, '[', ']');
      element = ParseArray(text.substr(1, i - 1));
      element.name = "array";
      text.erase(0, i + 1);
    } else if (text[0] == '{') {
      const std::size_t i = Scan(text, '{', '}');
      element = ParseObject(text.substr(1, i - 1));
      text.erase(0, i + 1);
    } else {
      element.name = std::to_string(result.elements.size());
      if (text[0] == '"') {
        element.value = ReadString(text);
        text.erase(0, element.value.size() + 2);
      } else {
        element.value = ReadToken(text);
        text.erase(0, element.value.size() + 1);
      }
    }
    result.elements.push_back(element);
  }
  result.value = "array";
  return result;
}

node Parse(std::string text) {
  node result;
  text = StripComments(text, true);
  EraseLeading(text, " ");
  if (!text.empty() && text[0] == '{') {
    text.erase(0, 1);
    const std::size_t last = text.rfind('}');
    if (last != std::string::npos) text.erase(last);
    result = ParseObject(text);
  } else if (!text.empty() && text[0] == '[') {
    text.erase(0, 1);
    const std::size_t last = text.rfind(']');
    if (last != std::string::npos) text.erase(last);
    result = ParseArray(text);
  }
  result.name = "root";
  return result;
}

}  // namespace reference

// --- tree comparison --------------------------------------------------------

// Empty when the trees are equal; otherwise where they first differ.
std::string Difference(const node& a, const node& b, const std::string& where = "root") {
  if (a.name != b.name) return where + ": name '" + a.name + "' vs '" + b.name + "'";
  if (a.value != b.value) return where + ": value '" + a.value.substr(0, 80) + "' vs '" + b.value.substr(0, 80) + "'";
  if (a.children.size() != b.children.size())
    return where + ": " + std::to_string(a.children.size()) + " vs " + std::to_string(b.children.size()) + " children";
  for (auto i = a.children.begin(), j = b.children.begin(); i != a.children.end(); ++i, ++j) {
    if (i->first != j->first) return where + ": key '" + i->first + "' vs '" + j->first + "'";
    const std::string d = Difference(i->second, j->second, where + "." + i->first);
    if (!d.empty()) return d;
  }
  if (a.elements.size() != b.elements.size())
    return where + ": " + std::to_string(a.elements.size()) + " vs " + std::to_string(b.elements.size()) + " elements";
  for (std::size_t k = 0; k < a.elements.size(); ++k) {
    const std::string d = Difference(a.elements[k], b.elements[k], where + "[" + std::to_string(k) + "]");
    if (!d.empty()) return d;
  }
  return "";
}

// --- generated documents ----------------------------------------------------

// Game data in the reader's dialect: comments, tabs, CR LF line ends,
// escapes kept as written, trailing commas, "+5" tokens, empty arrays with
// and without a blank, duplicate keys, brackets inside strings (balanced).
class GAMEDATA {
 public:
  explicit GAMEDATA(uint32_t seed) : random(seed) {}

  std::string Document(std::size_t target) {
    std::string out = "// generated game data\r\n{\r\n\t\"version\": 3,";
    for (int section = 0; out.size() < target; ++section) {
      out += Blank() + "\"section" + std::to_string(section) + "\":" + Blank() + "[";
      const int cards = 20 + Pick(30);
      // Appended one by one: g++ 12 warns wrongly (-Wstringop-overflow) on
      // a literal added to a temporary string.
      for (int c = 0; c < cards; ++c) out.append(c ? "," : "").append(Blank()).append(Card(c));
      out += Blank() + "],";
      if (Pick(6) == 0) out += " /* section " + std::to_string(section) + " done */\r\n";
    }
    out += "\r\n\t\"end\": true\r\n}\r\n";
    return out;
  }

 private:
  int Pick(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

  std::string Blank() {
    static const char* const blanks[] = {"", " ", "\t", "\r\n\t\t", "\n  ", "  // note\n", " /* c */ "};
    return blanks[Pick(7)];
  }

  std::string Word() {
    static const char* const words[] = {"iron", "Sword", "ember", "tide", "gloam", "wick", "shelf", "rune"};
    return words[Pick(8)];
  }

  std::string Text() {
    std::string s = Word();
    switch (Pick(9)) {
      case 0: s += " \\\"quoted\\\" "; break;
      case 1: s += "\\nnew line\\t"; break;
      case 2: s += " [bracketed] {braced} "; break;
      case 3: s += " // not a comment /* nor this */"; break;
      case 4: s += "\tinner tab"; break;
      case 5: s += " caf\xc3\xa9"; break;
      case 6: s += " \\u00e9"; break;
      default: break;
    }
    return s + Word();
  }

  std::string Number() {
    switch (Pick(7)) {
      case 0: return std::to_string(Pick(1000));
      case 1: return "-" + std::to_string(Pick(100));
      case 2: return std::to_string(Pick(100)) + "." + std::to_string(Pick(100));
      case 3: return "1e" + std::to_string(Pick(20));
      case 4: return "+5";
      case 5: return "4294967296";
      default: return std::to_string(Pick(10));
    }
  }

  std::string Scalar() {
    switch (Pick(6)) {
      case 0: return "\"" + Text() + "\"";
      case 1: return Number();
      case 2: return "true";
      case 3: return "false";
      case 4: return "null";
      default: return "\"" + Word() + "\"";
    }
  }

  std::string List(int depth) {
    const int n = Pick(6);
    if (n == 0) return Pick(2) ? "[]" : "[ ]";
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
      s += (i ? "," : "") + std::string(Pick(3) ? " " : "");
      if (depth < 3 && Pick(5) == 0)
        s += List(depth + 1);
      else if (depth < 3 && Pick(6) == 0)
        s += "{\"k\": " + Scalar() + "}";
      else
        s += Scalar();
    }
    if (Pick(8) == 0) s += ",";
    return s + "]";
  }

  std::string Card(int index) {
    std::string s = "{";
    s += "\"id\":" + Blank() + "\"card_" + std::to_string(index) + "\",";
    s += Blank() + "\"name\": \"" + Text() + "\",";
    s += Blank() + "\"cost\": " + Number() + ",";
    s += Blank() + "\"rare\": " + (Pick(2) ? "true" : "false") + ",";
    s += Blank() + "\"tags\": " + List(0) + ",";
    s += Blank() + "\"effects\": [";
    const int effects = Pick(4);
    for (int e = 0; e < effects; ++e)
      s += std::string(e ? ", " : "") + "{\"type\": \"" + Word() + "\", \"value\": " + Number() +
           ", \"target\": " + Scalar() + "}";
    s += "],";
    s += Blank() + "\"art\": {\"x\": " + Number() + ", \"y\": " + Number() + ", \"sheet\": \"cards/" + Word() +
         ".png\"}";
    if (Pick(5) == 0) s += ", \"cost\": " + Number();  // a duplicate key: the later wins
    if (Pick(7) == 0) s += ",";
    return s + Blank() + "}";
  }

  std::mt19937 random;
};

// --- shapes and quirks ------------------------------------------------------

TEST(JsonParse, ObjectKeepsItsTextAndMembers) {
  const node root = std::json::parse(R"({"a": 1, "b": "x"})");
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.value, R"({"a": 1, "b": "x"})");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children.at("a").name, "a");
  EXPECT_EQ(root.children.at("a").value, "1");
  EXPECT_EQ(root.children.at("b").value, "x");
  EXPECT_TRUE(root.elements.empty());
}

TEST(JsonParse, ArrayElementsAreNamedByKind) {
  const node root = std::json::parse(R"(["x", 2, [3], {"k": true}])");
  EXPECT_EQ(root.value, "array");
  ASSERT_EQ(root.elements.size(), 4u);
  EXPECT_EQ(root.elements[0].name, "0");
  EXPECT_EQ(root.elements[0].value, "x");
  EXPECT_EQ(root.elements[1].name, "1");
  EXPECT_EQ(root.elements[1].value, "2");
  EXPECT_EQ(root.elements[2].name, "array");
  EXPECT_EQ(root.elements[2].value, "array");
  ASSERT_EQ(root.elements[2].elements.size(), 1u);
  EXPECT_EQ(root.elements[2].elements[0].value, "3");
  EXPECT_EQ(root.elements[3].name, "");
  EXPECT_EQ(root.elements[3].value, R"({"k": true})");
  EXPECT_EQ(root.elements[3].children.at("k").value, "true");
}

struct SHAPE {
  const char* what;
  const char* text;
  // Expected key=value pairs of the root's children, in key order.
  std::vector<std::pair<std::string, std::string>> members;
  // Expected element values of a root array.
  std::vector<std::string> elements;
  const char* rootValue;  // null: not checked
};

TEST(JsonParse, QuirksOfTheDialect) {
  const std::vector<SHAPE> cases = {
      {"escaped quote kept", R"({"s": "a\"b"})", {{"s", R"(a\"b)"}}, {}, nullptr},
      {"two backslashes end the string", R"({"s": "a\\", "t": "u"})", {{"s", R"(a\\)"}, {"t", "u"}}, {}, nullptr},
      {"tabs and line breaks vanish inside strings", "{\"s\": \"a\tb\r\nc\"}", {{"s", "abc"}}, {}, nullptr},
      {"comments vanish, strings keep them",
       "{/* block */\"a\": 1, // line\n \"b\": \"//not/*c*/\"}",
       {{"a", "1"}, {"b", "//not/*c*/"}},
       {},
       nullptr},
      {"text before the brace", "  x{\"a\": 1}", {}, {}, ""},
      {"empty text", "", {}, {}, ""},
      {"leading spaces are fine", "   {\"a\": 1}  ", {{"a", "1"}}, {}, "{\"a\": 1}"},
      {"duplicate key keeps the later", R"({"a": 1, "a": 2})", {{"a", "2"}}, {}, nullptr},
      {"plus sign splits an array element", "[+5]", {}, {"", "5"}, "array"},
      {"blank array has none", "[ ]", {}, {}, "array"},
      {"empty array has none", "[]", {}, {}, "array"},
      {"trailing comma in an array goes with the token", "[1, 2,]", {}, {"1", "2"}, "array"},
      {"blank after the last comma makes no element", "[1, 2, ]", {}, {"1", "2"}, "array"},
      {"unclosed inner object merges its members up",
       R"({"a": {"b": 1, "c": 2})",
       {{"a", R"({"b": 1, "c": 2})"}, {"b", "1"}, {"c", "2"}},
       {},
       nullptr},
      {"text after the last brace is dropped", R"({"a": 1} tail)", {{"a", "1"}}, {}, R"({"a": 1})"},
      {"reading stops at a closing brace", R"({"a": 1} "b": 2 })", {{"a", "1"}}, {}, R"({"a": 1} "b": 2 })"},
      {"object value is its cleaned text", "{\"o\": {\"k\":\t1}}", {{"o", "{\"k\":1}"}}, {}, nullptr},
      {"a key without a colon takes the next one", R"({"a" 1, "b": 2})", {{"a", "2"}}, {}, nullptr},
      {"no colon at all ends the object", R"({"a" 1})", {}, {}, nullptr},
      {"blank before a comma", R"({"a": 1 , "b": 2})", {{"a", "1"}, {"b", "2"}}, {}, nullptr},
  };
  for (const SHAPE& c : cases) {
    SCOPED_TRACE(c.what);
    const node root = std::json::parse(c.text);
    EXPECT_EQ(root.name, "root");
    if (c.rootValue) {
      EXPECT_EQ(root.value, c.rootValue);
    }
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [key, child] : root.children) {
      EXPECT_EQ(child.name, key);
      members.emplace_back(key, child.value);
    }
    EXPECT_EQ(members, c.members);
    std::vector<std::string> elements;
    for (const node& element : root.elements) elements.push_back(element.value);
    EXPECT_EQ(elements, c.elements);
    // The reference agrees on every case.
    EXPECT_EQ(Difference(root, reference::Parse(c.text)), "");
  }
}

// Texts other tools write: indented output, brackets and escapes in strings,
// signed exponents. Each gives the tree it describes.
TEST(JsonParse, OrdinaryJsonFromOtherTools) {
  struct CASE {
    const char* what;
    const char* text;
    const char* path;                   // dotted path to an array ("" for the root)
    std::vector<std::string> elements;  // its element values
  };
  const std::vector<CASE> cases = {
      {"spaces before the bracket", "[1  ]", "", {"1"}},
      {"indented member array", R"({"a": [1, 2            ]})", "a", {"1", "2"}},
      {"bracket in a string", R"({"s":["]",7],"m":8})", "s", {"]", "7"}},
      {"brace in a string", R"({"s":["}{",7],"m":8})", "s", {"}{", "7"}},
      {"signed exponents", "[0e+1, 1E+2,1.5e+3 , -2E-7,0.5e1]", "", {"0e+1", "1E+2", "1.5e+3", "-2E-7", "0.5e1"}},
      {"escaped quote and backslash before brackets", R"(["a\"]", "b\\", ["c"]])", "", {R"(a\"])", R"(b\\)", "array"}},
      {"every blank between tokens", "{\r\n\t\"a\"\t:\n[\r\n 1 ,\t\"x\" \r\n]\n}\n", "a", {"1", "x"}},
      {"empty containers with blanks", R"({ "a" : [ [ ] , { } , [ [ ] ] ] })", "a", {"array", "{ }", "array"}},
      {"unicode escapes and raw UTF-8 kept",
       "[\"\\u005d\\ud83d\\ude00\", \"caf\xc3\xa9 ]\"]",
       "",
       {R"(\u005d\ud83d\ude00)", "caf\xc3\xa9 ]"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    node root = std::json::parse(c.text);
    const node& array = *c.path ? root.path(c.path) : root;
    std::vector<std::string> values;
    for (const node& element : array.elements) values.push_back(element.value);
    EXPECT_EQ(values, c.elements);
    EXPECT_EQ(Difference(root, reference::Parse(c.text)), "");
  }
  // A string holding brackets costs no member around it.
  node root = std::json::parse(R"({"s":["]",7],"m":8})");
  EXPECT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root["m"].value, "8");
  // Objects inside an indented array keep their members and their names.
  node list = std::json::parse("[\n  {\n    \"k\": \"v]\"\n  },\n  {\"k\": 2}\n]\n");
  ASSERT_EQ(list.elements.size(), 2u);
  EXPECT_EQ(list.elements[0].name, "");
  EXPECT_EQ(list.elements[0]["k"].value, "v]");
  EXPECT_EQ(list.elements[1]["k"].value, "2");
}

// --- conversions ------------------------------------------------------------

node Value(const char* text) {
  node n;
  n.value = text;
  return n;
}

TEST(JsonConvert, NumbersWithTheirWidths) {
  struct CASE {
    const char* text;
    int asInt;
    long asLong;
    unsigned long asULong;
    long long asLongLong;
    unsigned long long asULongLong;
  };
  const std::vector<CASE> cases = {
      {"12abc", 12, 12, 12, 12, 12},
      {"+5", 0, 0, 0, 0, 0},
      {".5", 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0},
      {"-", 0, 0, 0, 0, 0},
      {"-x", 0, 0, 0, 0, 0},
      {"-1", -1, -1, 4294967295ul, -1, 18446744073709551615ull},
      {"99999999999", 0, 0, 0, 99999999999ll, 99999999999ull},
      {"4294967296", 0, 0, 0, 4294967296ll, 4294967296ull},
      {"4294967295", 0, 0, 4294967295ul, 4294967295ll, 4294967295ull},
      {"2147483647", 2147483647, 2147483647, 2147483647ul, 2147483647ll, 2147483647ull},
      {"-2147483648", INT32_MIN, INT32_MIN, 2147483648ul, INT32_MIN, 18446744071562067968ull},
      {"-4294967295", -0, 0, 1, -4294967295ll, 18446744069414584321ull},
      {"99999999999999999999", 0, 0, 0, 0, 0},
      {"007", 7, 7, 7, 7, 7},
      {"null", 0, 0, 0, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    const node n = Value(c.text);
    EXPECT_EQ(static_cast<int>(n), c.asInt);
    EXPECT_EQ(static_cast<long>(n), c.asLong);
    EXPECT_EQ(static_cast<unsigned long>(n), c.asULong);
    EXPECT_EQ(static_cast<unsigned int>(n), static_cast<unsigned int>(c.asULong));
    EXPECT_EQ(static_cast<long long>(n), c.asLongLong);
    EXPECT_EQ(static_cast<unsigned long long>(n), c.asULongLong);
  }
}

TEST(JsonConvert, Floats) {
  struct CASE {
    const char* text;
    float expected;
  };
  for (CASE c : {CASE{"-.5", -0.5f}, CASE{".5", 0.0f}, CASE{"1.25x", 1.25f}, CASE{"1e40", 0.0f}, CASE{"abc", 0.0f},
                 CASE{"-1e3", -1000.0f}, CASE{"3", 3.0f}}) {
    EXPECT_EQ(static_cast<float>(Value(c.text)), c.expected) << c.text;
  }
  const double widened = Value("0.5");  // picks the float conversion
  EXPECT_EQ(widened, 0.5);
}

TEST(JsonConvert, TruthValues) {
  for (const char* yes : {"null", "0", "true", "False", "yes", " "}) EXPECT_TRUE(static_cast<bool>(Value(yes))) << yes;
  for (const char* no : {"", "no", "false"}) EXPECT_FALSE(static_cast<bool>(Value(no))) << no;
}

TEST(JsonConvert, TextComparison) {
  node n = Value("abc");
  EXPECT_TRUE(n == "abc");
  EXPECT_TRUE(n != "abd");
  EXPECT_TRUE(n == std::string("abc"));
  // The conversion hands out the value itself: writing through it
  // changes the node.
  std::string& text = n;
  text += "d";
  EXPECT_EQ(n.value, "abcd");
  EXPECT_TRUE(n == "abcd");
}

// --- navigation and assignment ----------------------------------------------

TEST(JsonNode, MissingKeyIsAddedEmpty) {
  node root = std::json::parse(R"({"a": 1})");
  node& missing = root["nope"];
  EXPECT_EQ(missing.name, "");
  EXPECT_EQ(missing.value, "");
  EXPECT_EQ(root.children.size(), 2u);
  EXPECT_EQ(static_cast<int>(root["nope"]), 0);
  EXPECT_FALSE(static_cast<bool>(root[std::string("other")]));
  EXPECT_EQ(root.children.size(), 3u);
  // A lookup on a scalar adds a child there too.
  root["a"]["deeper"];
  EXPECT_EQ(root["a"].children.size(), 1u);
}

TEST(JsonNode, PathWalksAndAddsParts) {
  node root = std::json::parse(R"({"a": {"b": {"c": "deep"}}})");
  EXPECT_EQ(root.path("a.b.c").value, "deep");
  EXPECT_EQ(root.path("a").children.size(), 1u);
  root.path("a..x");
  EXPECT_EQ(root["a"].children.count(""), 1u);
  EXPECT_EQ(root["a"][""].children.count("x"), 1u);
}

TEST(JsonNode, IndexWalksChildrenInKeyOrder) {
  node root = std::json::parse(R"({"b": 2, "a": 1, "c": 3})");
  EXPECT_EQ(root[0].value, "1");
  EXPECT_EQ(root[2u].value, "3");
  EXPECT_EQ(root[std::size_t(1)].value, "2");
  std::vector<std::string> keys;
  for (auto& [key, child] : root) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

  struct LISTENER : QUORL::DEBUG::PRINTER {
    int lines = 0;
    void Print(int, const char*, const char*) override { ++lines; }
    void PrintW(int, const char*, const char16_t*) override {}
  } listener;
  QUORL::DEBUG::SetPrinter(&listener);
  // Every out-of-range access answers an empty node of its own that later
  // accesses, on this document or another, neither empty nor free: the
  // held references stay readable (AddressSanitizer checks the memory).
  node& outside = root[3];
  outside.value = "scribbled";
  node& held = outside["name"];
  held.value = "kept";
  node other = std::json::parse(R"({"x": 1})");
  node& later = other[6]["name"];
  EXPECT_EQ(root[7].value, "");
  EXPECT_EQ(later.value, "");
  EXPECT_NE(&later, &held);
  EXPECT_EQ(outside.value, "scribbled");
  EXPECT_EQ(held.value, "kept");
  QUORL::DEBUG::SetPrinter(nullptr);
  EXPECT_EQ(listener.lines, 3);
  EXPECT_EQ(root.children.size(), 3u);
  EXPECT_EQ(other.children.size(), 1u);
}

TEST(JsonNode, AssignmentForms) {
  node n;
  n = 1.5f;
  EXPECT_EQ(n.value, "1.500000");
  n = 2.25;
  EXPECT_EQ(n.value, "2.250000");
  n = 1e20;
  EXPECT_EQ(n.value, "100000000000000000000.000000");
  n = -7;
  EXPECT_EQ(n.value, "-7");
  n = 4000000000u;
  EXPECT_EQ(n.value, "4000000000");
  n = "text";
  EXPECT_EQ(n.value, "text");
  n = std::string("more");
  EXPECT_EQ(n.value, "more");

  node tree = std::json::parse(R"({"a": [1, 2], "b": {"c": 3}})");
  node copy;
  copy = tree;
  tree["b"]["c"] = 9;
  EXPECT_EQ(copy["b"]["c"].value, "3");  // deep copy
  node taken;
  taken = std::move(copy);
  EXPECT_EQ(taken["a"].elements.size(), 2u);
  taken.clear();
  EXPECT_TRUE(taken.children.empty());
  EXPECT_EQ(taken.name, "root");
  EXPECT_EQ(taken.value, tree.value);
}

// --- helpers ----------------------------------------------------------------

TEST(JsonHelpers, TextPieces) {
  EXPECT_EQ(std::json::read_string(R"("abc" tail)"), "abc");
  EXPECT_EQ(std::json::read_string(R"("a\"b" tail)"), R"(a\"b)");
  EXPECT_EQ(std::json::read_string(R"("unterminated)"), "unterminated");
  EXPECT_EQ(std::json::read_string("\""), "");
  EXPECT_EQ(std::json::read_string(""), "");
  EXPECT_EQ(std::json::read_token("   -12.5e3,"), "-12.5e3");
  EXPECT_EQ(std::json::read_token("+5"), "");
  EXPECT_EQ(std::json::read_token("1.5e+3]"), "1.5e+3");
  EXPECT_EQ(std::json::read_token("5+3"), "5");
  EXPECT_EQ(std::json::read_string(R"("a\\" "b")"), R"(a\\)");
  EXPECT_EQ(std::json::read_string(R"("a\\\"]" x)"), R"(a\\\"])");
  EXPECT_EQ(std::json::strip_comments(R"("a\\"//c)"), R"("a\\")");
  EXPECT_EQ(std::json::strip_comments("a//x\nb/*y*/c\"//s\""), "a\nbc\"//s\"");
  EXPECT_EQ(std::json::strip_comments("/*/ still open"), "");

  struct CASE {
    const char* text;
    std::size_t position;
    bool escaped;
  };
  for (CASE c : {CASE{R"(a\")", 2, true}, CASE{R"(a\\")", 3, false}, CASE{R"(\\\")", 3, true}, CASE{"\"", 0, false},
                 CASE{R"(ab)", 2, false}})
    EXPECT_EQ(std::json::is_escaped(c.text, c.position), c.escaped) << c.text << " at " << c.position;
}

// Well-formed escapes are checked against Python's reading in
// json_differential_test.cpp; these are the malformed ones and the edges.
TEST(JsonHelpers, UnescapeDecodesWhatItKnowsAndKeepsTheRest) {
  const struct {
    const char* text;
    std::string decoded;
  } cases[] = {
      {R"(plain/name.bin)", "plain/name.bin"},
      {R"(child\/buffer.bin)", "child/buffer.bin"},
      {R"(\"\\\b\f\n\r\t)", "\"\\\b\f\n\r\t"},
      {R"(\u3053\u3093.png)", "\xE3\x81\x93\xE3\x82\x93.png"},
      {R"(\uD83D\uDE00 \ud83d\ude00)", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},  // a pair, in either case
      {R"(a\u0000b)", std::string("a\0b", 3)},
      {R"(\u0025 \u005C)", "% \\"},
      {R"(\uD83Dx \uDE00 \uD83D\u0041)", "\xEF\xBF\xBDx \xEF\xBF\xBD \xEF\xBF\xBD\x41"},  // lone halves
      {R"(\x \u12 \u12G4 end\)", R"(\x \u12 \u12G4 end\)"},                               // no escape: as written
      {R"(\uD83D\u12)", "\xEF\xBF\xBD\\u12"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::json::unescape(c.text), c.decoded) << c.text;
}

TEST(JsonHelpers, ObjectAndArrayPieces) {
  const node object = std::json::parse_object(R"("a": 1, "b": [2])");
  EXPECT_EQ(object.value, R"({"a": 1, "b": [2]})");
  EXPECT_EQ(object.children.at("b").elements.at(0).value, "2");
  const node array = std::json::parse_array(R"(1, "two", {"x": 3})");
  EXPECT_EQ(array.value, "array");
  ASSERT_EQ(array.elements.size(), 3u);
  EXPECT_EQ(array.elements[1].value, "two");
  EXPECT_EQ(array.elements[2].children.at("x").value, "3");
}

// --- reference equality -----------------------------------------------------

TEST(JsonReference, OneMegabyteDocumentMatches) {
  const std::string text = GAMEDATA(7).Document(1 << 20);
  ASSERT_GE(text.size(), std::size_t(1) << 20);
  const node fast = std::json::parse(text);
  const node slow = reference::Parse(text);
  EXPECT_EQ(Difference(fast, slow), "");
  // The document reads as game data, not as wreckage of one.
  EXPECT_GT(fast.children.size(), 20u);
  node& first = const_cast<node&>(fast).children.at("section0");
  EXPECT_GE(first.elements.size(), 20u);
  EXPECT_EQ(first.elements[0]["id"].value, "card_0");
  EXPECT_EQ(fast.children.at("end").value, "true");
}

TEST(JsonReference, ArraysPastTheKeptExtentsMatch) {
  // An array's counting walk keeps the extents of at most 65536 elements
  // for all the arrays being read; elements past them are read from the
  // text again, nested arrays among them, in indented and plain text. Each
  // element must read as the reference reads it in a short array.
  const std::vector<std::string> kinds = {"12",      "\"s,]\"", "[1, [2, \"]\"]]", "{\"k\": [3, 4]}",
                                          "-1.5e+3", "true",    "  [ ]",           "\"\\\\\""};
  for (const char* separator : {",", ",\n    "}) {
    std::string shortText = "[";
    for (std::size_t k = 0; k < kinds.size(); ++k) shortText += (k ? separator : "") + kinds[k];
    const node expected = reference::Parse(shortText + "]");
    ASSERT_EQ(expected.elements.size(), kinds.size());
    const int count = 70000;
    std::string text = "[[";
    for (int i = 0; i < count; ++i) text += (i ? separator : "") + kinds[i % kinds.size()];
    text += "], [5, 6], [";
    for (int i = 0; i < count; ++i) text += (i ? separator : "") + kinds[(i * 7) % kinds.size()];
    text += "]]";
    const node fast = std::json::parse(text);
    ASSERT_EQ(fast.elements.size(), 3u);
    EXPECT_EQ(fast.elements[1].elements.size(), 2u);
    for (int list : {0, 2}) {
      ASSERT_EQ(fast.elements[list].elements.size(), std::size_t(count));
      int wrong = 0;
      for (int i = 0; i < count; ++i) {
        const std::size_t k = (list == 0 ? i : i * 7) % kinds.size();
        node want = expected.elements[k];
        if (want.name == std::to_string(k)) want.name = std::to_string(i);  // a scalar is named by its place
        const std::string d = Difference(fast.elements[list].elements[i], want);
        if (!d.empty() && wrong++ < 3) ADD_FAILURE() << d;
      }
      EXPECT_EQ(wrong, 0) << "list " << list << " separated by '" << separator << "'";
    }
  }
}

TEST(JsonReference, TruncatedDocumentsMatch) {
  const std::string text = GAMEDATA(11).Document(12 << 10);
  std::mt19937 random(5);
  for (int i = 0; i < 60; ++i) {
    const std::size_t cut = random() % text.size();
    const std::string head = text.substr(0, cut);
    ASSERT_EQ(Difference(std::json::parse(head), reference::Parse(head)), "") << "cut at " << cut;
    const std::string tail = text.substr(cut);
    ASSERT_EQ(Difference(std::json::parse(tail), reference::Parse(tail)), "") << "from " << cut;
  }
}

TEST(JsonReference, RandomTextsMatch) {
  // Short texts over the characters that steer the reader. Shortness keeps
  // the reference's doubling on unclosed objects small.
  const std::string alphabet = "{}[]\":,/*\\ \t\n+-.0a1b";
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) {
    std::string text = (random() % 2) ? "{" : "[";
    const std::size_t length = random() % 60;
    for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(Difference(std::json::parse(text), reference::Parse(text)), "") << "text: " << text;
  }
}

TEST(JsonReference, LongTextsCleanLikeTheReference) {
  // The cleaning pass reads the text in blocks; comments, strings,
  // escapes and dropped characters that straddle the blocks must come out
  // as the plain rules say. An object's value is its cleaned text.
  const std::vector<std::string> pieces = {"a",  "bc", "\"", "\\", "/", "*", "//", "/*", "*/", "\n",
                                           "\t", "\r", " ",  ":",  ",", "[", "]",  "{",  "}",  "\"k\": 1, "};
  std::mt19937 random(41);
  for (int i = 0; i < 300; ++i) {
    std::string text = "{";
    const std::size_t length = 64 + random() % 900;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    text += "}";
    std::string expected = reference::StripComments(text, true);
    // The object runs to the last closing brace; without one it gets one.
    std::size_t last = expected.rfind('}');
    if (last == std::string::npos || last == 0) last = expected.size();
    expected = std::string("{").append(expected, 1, last - 1).append("}");  // not "{" + (g++ 12 warns wrongly)
    const node root = std::json::parse(text);
    ASSERT_EQ(root.value, expected) << "text: " << text;
  }
}

TEST(JsonReference, EscapesBeforeABlockReadLikeTheReference) {
  // A backslash at the end of one block of the cleaning pass, with line
  // feeds and tabs (dropped) after it, escapes the first quote of the next
  // block, which holds no backslash of its own; brackets after it are then
  // inside the string, and the inner object still ends at its own brace.
  // The tail fills the blocks after it.
  const std::vector<std::string> gaps = {"", "\n", "\t\t", "\r\n\t", "\\", "\\\n"};
  for (std::size_t pad = 0; pad < 140; ++pad)
    for (const std::string& gap : gaps) {
      const std::string text = "{\"o\": {\"p\": \"" + std::string(pad, 'x') + "\\" + gap +
                               "\"], {\", \"k\": [1, {\"q\": \"]}\"}], \"z\": \"}\", \"tail\": \"" +
                               std::string(140, 'y') + "\"}, \"after\": 1}";
      ASSERT_EQ(Difference(std::json::parse(text), reference::Parse(text)), "") << "text: " << text;
    }
}

TEST(JsonReference, EachWayOfCleaningABlockReadsLikeTheReference) {
  // The cleaning pass takes a 64-byte block one of three ways by what it
  // holds, the text's last bytes (under 64) another, and the helpers'
  // uncleaned texts a fifth: a text for each, with brackets inside strings,
  // dropped bytes and escapes in the blocks that take it (the strings of x
  // fill the blocks between).
  const std::string x(200, 'x');
  const struct {
    const char* way;
    std::string text;
  } cases[] = {
      {"no comment, no escape", "{\"a\": [1, {\"b\": \"" + x + "]}\"}],\n\t\"c\": \"" + x + "\"}"},
      {"no comment, escapes",
       "{\"a\": \"" + x + "\\\"]\\\\\", \"b\": [\"\\\\\\\"]}\", {\"c\": 1}],\r\n\"d\": \"" + x + "\\\\\"}"},
      {"comments",
       "{\"a\": 1, // ]}" + x + "\n\"b\": /* }] " + x + " */ [2, \"/* ]kept */\", \"// kept\"], \"c\": \"" + x + "\"}"},
      {"last bytes", "{\"a\": \"\\\\\", \"b\": [1]\t/* } */, \"c\": \"]\"}"},
  };
  for (const auto& each : cases) {
    ASSERT_EQ(Difference(std::json::parse(each.text), reference::Parse(each.text)), "") << each.way;
    // Read uncleaned (the helpers pair brackets alone), once the reference
    // has cleaned it: the text between the outer braces.
    const std::string cleaned = reference::StripComments(each.text, true);
    const std::string inside = cleaned.substr(1, cleaned.size() - 2);
    ASSERT_EQ(Difference(std::json::parse_object(inside), reference::ParseObject(inside), "object"), "") << each.way;
  }
}

TEST(JsonReference, IndentedDocumentsMatch) {
  // Indented documents with blanks, escapes and slashes at every place of
  // the cleaning pass's blocks, and members whose keys come in order, out
  // of order and repeated, short and long, sharing their first bytes (keys
  // of up to seven bytes are ordered as numbers, longer ones as text).
  const std::vector<std::string> keys = {"a",      "ab",      "abcdefg",  "abcdefgh", "abcdefga", "b",
                                         "abcdef", "zzzzzzz", "zzzzzzzz", "",         "a\\\"b",   "\\u00e9",
                                         "A",      "a b",     "~",        "abcdefg "};
  const std::vector<std::string> blanks = {"", " ", "\n\t\t", "\r\n", "\t", "\n  ", "/* c */", "// c\n"};
  const std::vector<std::string> scalars = {"1",       "-0.5e+3",       "true",      "null",
                                            "\"s/p\"", "\"a\\\"b//c\"", "\"x\\\\\"", "\"/*\""};
  std::mt19937 random(29);
  auto blank = [&] { return blanks[random() % blanks.size()]; };
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    const unsigned kind = depth > 3 ? 2 : random() % 4;
    if (kind == 0 || kind == 3) {
      std::string object = "{";
      const std::size_t members = random() % 12;
      const bool inOrder = random() % 2 == 0;
      for (std::size_t m = 0; m < members; ++m) {
        const std::string& name = keys[inOrder ? std::min<std::size_t>(m, keys.size() - 1) : random() % keys.size()];
        object += blank() + "\"" + name + "\"" + blank() + ":" + blank() + value(depth + 1) + blank();
        if (m + 1 < members) object += ",";
      }
      return object + "}";
    }
    if (kind == 1) {
      std::string array = "[";
      const std::size_t elements = random() % 5;
      for (std::size_t k = 0; k < elements; ++k) array += (k ? "," : "") + blank() + value(depth + 1);
      return array + blank() + "]";
    }
    return scalars[random() % scalars.size()];
  };
  for (int i = 0; i < 400; ++i) {
    std::string text = value(0);
    if (text[0] != '{') text = "{\"top\":" + text + "}";
    ASSERT_EQ(Difference(std::json::parse(text), reference::Parse(text)), "") << "text: " << text;
  }
}

TEST(JsonReference, MutatedDocumentsMatch) {
  const std::string text = GAMEDATA(13).Document(4 << 10);
  const std::string noise = "{}[]\":,/*\\";
  std::mt19937 random(17);
  for (int i = 0; i < 200; ++i) {
    std::string mutated = text;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) mutated[random() % mutated.size()] = noise[random() % noise.size()];
    ASSERT_EQ(Difference(std::json::parse(mutated), reference::Parse(mutated)), "") << "round " << i;
  }
}

TEST(JsonReference, RecordsOfRepeatedKeysMatch) {
  // Records that repeat their keys in the same order are put in key order
  // once and the order reused; each record must still get its own values,
  // a repeated key its later value, and records whose keys differ only in
  // the middle, come in another order, or include a long key or more than
  // 32 members their own order. `#` stands for the record's number.
  std::string many = "{";
  for (int k = 40; k > 0; --k) many += (k == 40 ? "\"m" : ", \"m") + std::to_string(k) + "\": #";
  many += "}";
  const std::vector<std::vector<std::string>> shapes = {
      {R"({"id": "r#", "name": "n#", "cost": #, "art": {"y": #, "x": -#}})"},
      {R"({"b": #, "a": "#", "b": -#})", R"({"b": #, "a": #})"},
      {R"({"a": #, "c": #, "b": #, "z": #})", R"({"a": #, "b": #, "c": #, "z": #})",
       R"({"a": #, "d": #, "b": #, "z": #})"},
      {R"({"zeta": #, "a_long_key_here": #, "alpha": #})", R"({"zeta": #, "a_long_key_there": #, "alpha": #})"},
      {many, R"({"x": #, "x": "#", "x": [#]})"},
      {R"({"k": {"k": #, "j": #}, "j": {"k": -#, "j": -#}})"},
  };
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    std::string text = "[";
    for (int record = 0; record < 300; ++record) {
      std::string one = shapes[s][static_cast<std::size_t>(record) % shapes[s].size()];
      for (std::size_t at; (at = one.find('#')) != std::string::npos;) one.replace(at, 1, std::to_string(record));
      text += (record ? ", " : "") + one;
    }
    text += "]";
    const node fast = std::json::parse(text);
    ASSERT_EQ(Difference(fast, reference::Parse(text)), "") << "shape " << s;
    ASSERT_EQ(fast.elements.size(), 300u) << "shape " << s;
    EXPECT_FALSE(fast.elements[299].children.empty()) << "shape " << s;
  }
  const node repeated = std::json::parse(R"([{"b": 1, "a": 2, "b": 3}, {"b": 4, "a": 5, "b": 6}])");
  EXPECT_EQ(repeated.elements.at(1).children.at("b").value, "6");
  EXPECT_EQ(repeated.elements.at(1).children.size(), 2u);
}

// --- guards -----------------------------------------------------------------

std::size_t ArrayDepth(const node& n) {
  std::size_t depth = 1;
  for (const node* at = &n; !at->elements.empty(); at = &at->elements.back()) ++depth;
  return depth;
}

TEST(JsonGuard, MillionOpeningBracketsStayShallow) {
  const node root = std::json::parse(std::string(1000000, '['));
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.value, "array");
  const std::size_t depth = ArrayDepth(root);
  EXPECT_GT(depth, 100u);
  EXPECT_LT(depth, 1000u);
  // The level past the limit is unreadable: named, but empty.
  const node* last = &root;
  while (!last->elements.empty()) last = &last->elements.back();
  EXPECT_EQ(last->name, "array");
  EXPECT_EQ(last->value, "");
}

TEST(JsonGuard, DeepBalancedNesting) {
  const node arrays = std::json::parse(std::string(200000, '[') + std::string(200000, ']'));
  EXPECT_LT(ArrayDepth(arrays), 1000u);

  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(100000, '}');
  const node deep = std::json::parse(objects);
  // Each object keeps its own text, so such a tree outgrows the budget.
  EXPECT_TRUE(deep.name == "root" || deep.name == "invalid json");

  const node braces = std::json::parse(std::string(1000000, '{'));
  EXPECT_EQ(braces.name, "root");
  EXPECT_TRUE(braces.children.empty());
}

TEST(JsonGuard, BracketsTakenFromInsideAStringStayCheap) {
  // The token "a" takes the quote after it along, so the reader takes the
  // brackets the cleaning saw inside a string as values and counts each out
  // to the end of the text: a budget keeps that linear in the text.
  const std::string text = "[a\"" + std::string(300, '[') + std::string(1 << 20, 'x');
  const node root = std::json::parse(text);
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.elements.size(), 2u);
  EXPECT_EQ(root.elements[1].name, "array");
  EXPECT_EQ(ArrayDepth(root.elements[1]), 256u);
  // A short one is read as the reference reads it.
  const std::string small = "[a\"[[1, \"]\"], 2], 3]";
  EXPECT_EQ(Difference(std::json::parse(small), reference::Parse(small)), "");
}

TEST(JsonGuard, UnclosedObjectChainsDoNotExplode) {
  // Each unclosed object is read once more by its parent, so distinct keys
  // double the tree at every level: 2^60 nodes. The budget stops it.
  std::string text = "{";
  for (int i = 0; i < 60; ++i) text += "\"k" + std::to_string(i) + "\": {";
  const auto start = std::chrono::steady_clock::now();
  const node root = std::json::parse(text);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(root.name, "invalid json");
  EXPECT_TRUE(root.children.empty());
  EXPECT_LT(seconds, 30.0);

  // With one repeated key the tree stays small. The reference reads every
  // level twice over (2^levels passes), so it checks a short chain only.
  auto chain = [](int levels) {
    std::string same = "{";
    for (int i = 0; i < levels; ++i) same += "\"a\": {\"v\": " + std::to_string(i) + ", ";
    return same;
  };
  EXPECT_EQ(Difference(std::json::parse(chain(12)), reference::Parse(chain(12))), "");
  // Every level re-reads the next one's members, so the deepest values
  // win all the way up.
  node long_chain = std::json::parse(chain(200));
  EXPECT_EQ(long_chain.name, "root");
  EXPECT_EQ(long_chain["v"].value, "199");
  EXPECT_EQ(long_chain["a"]["v"].value, "199");
  EXPECT_EQ(long_chain.children.size(), 2u);
}

// --- files ------------------------------------------------------------------

std::string Fixture(const char* name) { return std::string(QUORL_TEST_DATA_DIR) + "/json/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(JsonFile, MalformedFixturesParseLikeTheReference) {
  struct CASE {
    const char* file;
    const char* key;       // a member the tree must hold (null: none)
    const char* expected;  // its value
  };
  const std::vector<CASE> cases = {
      {"truncated.json", "version", "3"},
      {"unbalanced.json", "name", "ember"},
      {"comments_crlf.json", "url", "http://example/*not a comment*/"},
      {"not_json.txt", nullptr, nullptr},
      {"unterminated_string.json", "a", "1"},
      {"nested_unclosed.json", "inner", "x"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadAll(Fixture(c.file));
    ASSERT_FALSE(text.empty());
    node root = std::json::file(Fixture(c.file));
    EXPECT_EQ(Difference(root, reference::Parse(text)), "");
    if (c.key) {
      EXPECT_EQ(root[c.key].value, c.expected);
    } else {
      EXPECT_EQ(root.value, "");
    }
  }
}

TEST(JsonFile, TextEndsAtTheFirstZeroByte) {
  const std::string text = std::json::file(std::string(Fixture("zero_byte.json")));
  EXPECT_EQ(text, "{\"a\": 1}");
  node root = std::json::file(Fixture("zero_byte.json").c_str());
  EXPECT_EQ(root["a"].value, "1");
  EXPECT_EQ(root.children.count("b"), 0u);
}

TEST(JsonFile, MissingFileLogsAndGivesAnEmptyRoot) {
  struct LISTENER : QUORL::DEBUG::PRINTER {
    std::vector<std::string> lines;
    void Print(int level, const char* source, const char* text) override {
      lines.push_back(std::to_string(level) + "|" + source + "|" + text);
    }
    void PrintW(int, const char*, const char16_t*) override {}
  } listener;
  QUORL::DEBUG::SetPrinter(&listener);
  const std::string path = Fixture("does_not_exist.json");
  const std::json::file missing(path);
  const node root = missing;
  const std::string folder = std::json::file(std::string(QUORL_TEST_DATA_DIR));
  QUORL::DEBUG::SetPrinter(nullptr);

  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.value, "");
  EXPECT_TRUE(root.children.empty());
  EXPECT_EQ(folder, "");
  ASSERT_EQ(listener.lines.size(), 2u);
  EXPECT_EQ(listener.lines[0],
            "1|std::json::file::operator class std::basic_string<char,struct std::char_traits<char>,class "
            "std::allocator<char> >|Error opening file: " +
                path + " 2");
  EXPECT_TRUE(missing.root.value.empty());
}

// Keeps the lines the debug printer receives while it lives.
struct LINES : QUORL::DEBUG::PRINTER {
  std::vector<std::string> texts;
  LINES() { QUORL::DEBUG::SetPrinter(this); }
  ~LINES() override { QUORL::DEBUG::SetPrinter(nullptr); }
  void Print(int, const char*, const char* text) override { texts.push_back(text); }
  void PrintW(int, const char*, const char16_t*) override {}
};

TEST(JsonFile, AFifoIsRefusedWithoutWaiting) {
  const std::string folder = MakeTempFolder("quorl-json-");
  ASSERT_FALSE(folder.empty());
  const std::string fifo = folder + "/quorl.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LINES lines;
  auto loaded = std::async(std::launch::async, [&] { return std::string(std::json::file(fifo)); });
  if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // lets the blocked open go
    loaded.wait();
    close(writer);
    ADD_FAILURE() << "the open waited";
  }
  EXPECT_EQ(loaded.get(), "");
  unlink(fifo.c_str());
  rmdir(folder.c_str());
  ASSERT_EQ(lines.texts.size(), 1u);
  EXPECT_EQ(lines.texts[0], "Error opening file: " + fifo + " 50");
}

// --- limits -----------------------------------------------------------------

TEST(JsonLimits, AnArrayOfSingleDigitsIsReadWhole) {
  // 160,000 elements in 320 KB: two bytes of text for every node.
  std::string text(320001, ',');
  text.front() = '[';
  text.back() = ']';
  for (int i = 0; i < 160000; ++i) text[1 + 2 * i] = char('0' + i % 10);
  const node root = std::json::parse(text);
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.value, "array");
  ASSERT_EQ(root.elements.size(), 160000u);
  EXPECT_EQ(root.elements[159999].name, "159999");
  EXPECT_EQ(root.elements[159999].value, "9");

  // The same inside a few objects, each of which keeps the text again.
  const node nested = std::json::parse("{\"a\": {\"b\": {\"c\": " + text + "}}}");
  EXPECT_EQ(nested.name, "root");
  EXPECT_EQ(const_cast<node&>(nested).path("a.b.c").elements.size(), 160000u);
}

TEST(JsonLimits, TextsOverTheLimitAreRefusedUnread) {
  LINES lines;
  // Bytes that cannot be read: a parse that touched them would crash.
  const std::size_t length = std::json::max_text_bytes + 1;
  void* unreadable = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(unreadable, MAP_FAILED);
  const node refused = std::json::parse(static_cast<const char*>(unreadable), length);
  munmap(unreadable, length);
  EXPECT_EQ(refused.name, "invalid json");
  EXPECT_TRUE(refused.value.empty());

  // A file that long is not read either (a sparse one costs no disk).
  const std::string folder = MakeTempFolder("quorl-json-");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/large.json";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
  close(fd);
  const std::string text = std::json::file(path);
  unlink(path.c_str());
  rmdir(folder.c_str());
  EXPECT_EQ(text, "");
  EXPECT_EQ(lines.texts.size(), 2u);
}

TEST(JsonLimits, ATreeOverTheBoundIsRefusedWithALine) {
  // Objects left open inside objects: the reader reads the rest of the
  // text once more as members of every enclosing level, so the members at
  // the bottom are copied once per level.
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += "\"l" + std::to_string(i) + "\": {";
  for (int i = 0; i < 20000; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  LINES lines;
  const node refused = std::json::parse(text);
  EXPECT_EQ(refused.name, "invalid json");
  EXPECT_TRUE(refused.children.empty());
  ASSERT_EQ(lines.texts.size(), 1u);
  EXPECT_NE(lines.texts[0].find("refused"), std::string::npos);
}

// A caller's bound below the general one: within it the same tree and what
// it holds; past it "invalid json" with a line naming the bound, whether
// the tree or the brackets' pairing alone would pass it.
TEST(JsonLimits, ACallersBoundIsHeldToWithALineNamingIt) {
  const std::string small = "{\"a\": [1, 2, 3], \"b\": {\"c\": \"x\"}}";
  std::size_t taken = 0;
  node within = std::json::parse_within(small.data(), small.size(), std::size_t(1) << 20, taken);
  EXPECT_EQ(within.name, "root");
  EXPECT_EQ(within.value, small);
  EXPECT_EQ(within["a"].elements.size(), 3u);
  EXPECT_EQ(within.path("b.c").value, "x");
  EXPECT_GE(taken, small.size());
  EXPECT_LE(taken, std::size_t(1) << 20);

  std::string digits(200001, ',');  // 100,000 nodes: about 3.2 MB of tree
  digits.front() = '[';
  digits.back() = ']';
  for (int i = 0; i < 100000; ++i) digits[1 + 2 * i] = '0';
  const std::string brackets(1 << 20, '[');  // nothing but pairing work
  for (const std::string* text : {static_cast<const std::string*>(&digits), &brackets}) {
    LINES lines;
    const node refused = std::json::parse_within(text->data(), text->size(), std::size_t(1) << 20, taken);
    EXPECT_EQ(refused.name, "invalid json");
    EXPECT_TRUE(refused.elements.empty());
    EXPECT_EQ(taken, (std::size_t(1) << 20) + 1);
    ASSERT_EQ(lines.texts.size(), 1u);
    EXPECT_EQ(lines.texts[0], "Text of " + std::to_string(text->size()) +
                                  " bytes refused: its tree would take more than 1048576 bytes");
  }
  // The general bound alone reads both.
  EXPECT_EQ(std::json::parse_within(digits.data(), digits.size(), SIZE_MAX, taken).elements.size(), 100000u);
  EXPECT_GT(taken, std::size_t(1) << 20);
}

TEST(JsonLimits, AStopRequestGivesUpEveryParseUntilItIsCleared) {
  const std::string small = "{\"a\": [1, 2, {\"b\": \"c\"}]}";
  LINES lines;
  QUORL::STOPREQUEST::Request();
  for (const node& given : {std::json::parse(small), std::json::parse_object(small.substr(1, small.size() - 2)),
                            std::json::parse_array("1, 2, 3")}) {
    EXPECT_EQ(given.name, "invalid json");
    EXPECT_TRUE(given.children.empty());
    EXPECT_TRUE(given.elements.empty());
  }
  ASSERT_EQ(lines.texts.size(), 3u);
  EXPECT_NE(lines.texts[0].find("given up: the program is ending"), std::string::npos) << lines.texts[0];

  // A request made while a long parse runs on another thread: the parse
  // gives up wherever it is, cleaning or building.
  QUORL::STOPREQUEST::Clear();
  std::string large = "[";
  for (int i = 0; i < 4000000; ++i) large += "{\"k\": [0, \"v\"]},";
  large += "0]";
  std::atomic<bool> started{false};
  auto parsed = std::async(std::launch::async, [&] {
    started = true;
    return std::json::parse(large);
  });
  while (!started) std::this_thread::yield();
  QUORL::STOPREQUEST::Request();
  EXPECT_EQ(parsed.get().name, "invalid json");

  QUORL::STOPREQUEST::Clear();
  const node read = std::json::parse(small);
  EXPECT_EQ(read.name, "root");
  EXPECT_EQ(const_cast<node&>(read).path("a").elements.size(), 3u);
}

TEST(JsonLimits, DepthCostsNoCopyOfTheText) {
  // Two hundred objects, each holding the next and a long string at the
  // bottom: every level's value is nearly the whole text, kept once.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "{\"a\": ";
  const std::string bottom(200000, 'x');
  text += "\"" + bottom + "\"" + std::string(200, '}');
  LINES lines;
  const node root = std::json::parse(text);
  ASSERT_EQ(root.name, "root");
  EXPECT_TRUE(lines.texts.empty());
  const node* level = &root;
  for (int i = 0; i < 199; ++i) {
    EXPECT_EQ(level->value.size(), text.size() - 7 * i) << i;
    level = &level->children.at("a");
  }
  EXPECT_EQ(level->children.at("a").value, bottom);
  // The value views the very text its parent's value views.
  EXPECT_EQ(level->value.data(), root.value.data() + 199 * 6);
}

}  // namespace

namespace {

// --- storage ----------------------------------------------------------------

TEST(JsonStorage, TextsOutliveTheirTreeInEveryHolder) {
  // Names and values view the parsed text; whatever is taken out of the
  // tree must stay readable once the tree is gone (AddressSanitizer
  // reports a view left behind).
  const std::string longText(100, 'v');
  const std::string source = R"({"object": {"inner": ")" + longText + R"(", "n": 12345678901234},)" + R"( "list": [")" +
                             longText + R"(", {"deep": ")" + longText + R"("}],)" + R"( "string": ")" + longText +
                             R"(", "other": ")" + longText + R"("})";
  node moved, copied, assigned;
  std::json::text textCopy, textMoved;
  std::string reference;
  {
    node root = std::json::parse(source);
    moved = std::move(root["object"]);
    copied = root["list"];
    assigned = root;
    assigned = assigned["list"].elements[1];  // a node given its own child
    textCopy = root["string"].value;
    textMoved = std::move(root["other"].value);
    reference = static_cast<std::string&>(root["string"]);
  }
  EXPECT_EQ(moved.value, R"({"inner": ")" + longText + R"(", "n": 12345678901234})");
  EXPECT_EQ(moved["inner"].value, longText);
  EXPECT_EQ((long long)moved["n"], 12345678901234LL);
  EXPECT_EQ(copied.elements.at(0).value, longText);
  EXPECT_EQ(copied.elements.at(1)["deep"].value, longText);
  EXPECT_EQ(assigned["deep"].value, longText);
  EXPECT_EQ(assigned["deep"].name, "deep");
  EXPECT_EQ(textCopy, longText);
  EXPECT_EQ(textMoved, longText);
  EXPECT_EQ(reference, longText);

  // Short and long texts compare, concatenate and convert like strings.
  std::json::text shortText = "ab";
  EXPECT_EQ("x" + shortText + "y", "xaby");
  EXPECT_EQ(std::string("x") + textCopy, "x" + longText);
  EXPECT_TRUE(shortText < textCopy);
  EXPECT_EQ(std::string(textCopy).size(), longText.size());
  shortText.edit().append(longText);
  EXPECT_EQ(shortText, "ab" + longText);
}

TEST(JsonStorage, ViewsOfManyDocumentsReadTheirOwnText) {
  // Views name their document by a number that is handed out again once
  // the document is gone; views kept from documents freed in any order, on
  // two threads, with texts mostly of comments (whose document is cut down
  // and moves) among them, must each read their own text.
  auto document = [](int i) {
    const std::string comment = i % 3 == 0 ? "/*" + std::string(300, 'c') + "*/" : "";
    return comment + R"({"s": "value of document )" + std::to_string(i) + R"(", "n": [1.25, -0.5e+3]})" + comment;
  };
  std::vector<std::json::text> kept(400);
  auto parseRange = [&](int first, int last) {
    for (int i = first; i < last; ++i) {
      node root = std::json::parse(document(i));
      if (i % 2 == 0) kept[static_cast<std::size_t>(i)] = root["s"].value;
    }
  };
  parseRange(0, 200);
  std::thread other(parseRange, 200, 400);
  other.join();
  for (int i = 0; i < 400; i += 2)
    EXPECT_EQ(kept[static_cast<std::size_t>(i)], "value of document " + std::to_string(i)) << i;
  const node root = std::json::parse(document(3));
  EXPECT_EQ(root.children.at("n").elements.at(1).value, "-0.5e+3");
}

TEST(JsonStorage, TreesMoveBetweenThreads) {
  // Trees built on one thread and freed on another, many slabs' worth, and
  // a subtree kept alive after its tree is gone.
  const std::string text = GAMEDATA(29).Document(256 << 10);
  node kept;
  for (int round = 0; round < 3; ++round) {
    node built;
    std::thread worker([&] { built = std::json::parse(text); });
    worker.join();
    EXPECT_EQ(built.name, "root");
    kept = built.children.at("section1");
    node copy = built;
    std::thread other([moved = std::move(built)]() mutable { moved.clear(); });
    other.join();
    EXPECT_EQ(Difference(copy, std::json::parse(text)), "");
  }
  EXPECT_GE(kept.elements.size(), 20u);
  EXPECT_EQ(kept.elements[0]["id"].value, "card_0");
}

}  // namespace

namespace {

TEST(JsonStorage, MembersStayPutAndInKeyOrderAsTheMapChanges) {
  // The parser's tables hold their members in place; the first change
  // orders them through an index. A std::map is the model: same keys in the
  // same order after every change, and references to members stay valid.
  node root = std::json::parse(R"({"m": "0", "b": "1", "a key longer than seven": "2", "d": "3"})");
  node& held = root["b"];
  const node* heldLong = &root.children.at("a key longer than seven");
  std::map<std::string, std::string> model = {{"m", "0"}, {"b", "1"}, {"a key longer than seven", "2"}, {"d", "3"}};
  std::mt19937 random(23);
  for (int step = 0; step < 3000; ++step) {
    std::string key = (random() % 4 ? "k" : "a somewhat longer key ") + std::to_string(random() % 200);
    if (random() % 3) {
      root[key].value = std::to_string(step);  // added, or replaced
      model[key] = std::to_string(step);
    } else {
      EXPECT_EQ(root.children.erase(key), model.erase(key));
    }
    if (step % 500 == 0 || step == 2999) {
      ASSERT_EQ(root.children.size(), model.size());
      auto expected = model.begin();
      for (const auto& [name, child] : root.children) {
        ASSERT_EQ(name, expected->first);
        ASSERT_EQ(child.value, expected->second) << name;
        ++expected;
      }
    }
  }
  EXPECT_EQ(&root["b"], &held);
  EXPECT_EQ(held.value, "1");
  EXPECT_EQ(heldLong->value, "2");
  EXPECT_EQ(held.name, "b");
  EXPECT_EQ(root["added"].name, "");  // a missing key comes in unnamed

  // A sibling given as the value of a new member; copies keep every member.
  root.children.insert_or_assign("zz", held);
  EXPECT_EQ(root["zz"].value, "1");
  const node copy = root;
  EXPECT_EQ(Difference(copy, root), "");
  EXPECT_EQ(copy.children.at("a key longer than seven").value, "2");
  EXPECT_THROW(copy.children.at("absent"), std::out_of_range);
  EXPECT_EQ(copy.children.count("absent"), 0u);
}

}  // namespace

namespace {

TEST(JsonStorage, ElementListsGrowAndCopyLikeAVector) {
  node root = std::json::parse(R"(["zero", {"k": "one"}, [2]])");
  std::json::node_list& list = root.elements;
  ASSERT_EQ(list.size(), 3u);
  // An element given back to its own list while the list grows.
  for (int i = 0; i < 40; ++i) list.push_back(list[static_cast<std::size_t>(i % 3)]);
  ASSERT_EQ(list.size(), 43u);
  EXPECT_EQ(list[42].value, "zero");
  EXPECT_EQ(list[40].children.at("k").value, "one");
  EXPECT_EQ(list[41].elements.at(0).value, "2");
  EXPECT_THROW(list.at(43), std::out_of_range);

  const std::json::node_list copy = list;
  list.resize(2);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(copy.size(), 43u);
  EXPECT_EQ(copy[40].children.at("k").value, "one");
  list.pop_back();
  list.emplace_back().value = "new";
  EXPECT_EQ(list.front().value, "zero");
  EXPECT_EQ(list[1].value, "new");
  std::size_t seen = 0;
  for (const node& element : copy) seen += element.value.empty() ? 0 : 1;
  EXPECT_EQ(seen, 43u);
}

// Members and elements share one word of the node; a node given both keeps
// both through every copy, move, swap and clear.
TEST(JsonStorage, ANodeKeepsMembersBesideElements) {
  node array = std::json::parse(R"([1, "two", [3]])");
  array["k"] = "v";  // a lookup adds a member to an array node
  ASSERT_EQ(array.elements.size(), 3u);
  EXPECT_EQ(array.children.size(), 1u);
  EXPECT_EQ(array.elements[1].value, "two");
  for (int i = 0; i < 20; ++i) array.elements.emplace_back().value = "more";  // the list grows beside the table
  array["a"] = "first";
  EXPECT_EQ(array.children.begin()->first, "a");

  node copy = array;
  EXPECT_EQ(Difference(copy, array), "");
  node moved = std::move(copy);
  EXPECT_EQ(Difference(moved, array), "");
  EXPECT_TRUE(copy.children.empty() && copy.elements.empty());

  moved.children.clear();
  EXPECT_EQ(moved.elements.size(), 23u);
  moved["again"] = "x";
  moved.elements.clear();
  EXPECT_EQ(moved["again"].value, "x");
  EXPECT_TRUE(moved.elements.empty());

  // Parts swapped and moved between nodes of either kind.
  node object = std::json::parse(R"({"o": 1})");
  object.elements.swap(array.elements);
  EXPECT_EQ(object.elements.size(), 23u);
  EXPECT_EQ(object["o"].value, "1");
  EXPECT_TRUE(array.elements.empty());
  EXPECT_EQ(array["k"].value, "v");
  array.elements = std::move(object.elements);
  array.children = object.children;
  EXPECT_EQ(array.elements.size(), 23u);
  EXPECT_EQ(array.children.size(), 1u);
  EXPECT_EQ(array["o"].value, "1");
  EXPECT_TRUE(object.elements.empty());
  std::json::node_map members(std::move(array.children));
  EXPECT_EQ(members.size(), 1u);
  EXPECT_TRUE(array.children.empty());
  EXPECT_EQ(array.elements.size(), 23u);
  array.swap(object);
  EXPECT_EQ(object.elements.size(), 23u);
  EXPECT_EQ(array["o"].value, "1");
}

TEST(JsonStorage, ATreeOfManyDocumentsGivesEachBackOnce) {
  // A tree going gives back its views of each document at once, run by
  // run. Here the runs alternate between documents, through elements,
  // members added and removed, long keys and texts of the tree's own; a
  // view kept from one document must stay readable after the tree is gone,
  // and every other document must go with it (AddressSanitizer reports a
  // document given back twice or never).
  const std::string longText(40, 'q');
  auto document = [&](int i) {
    return R"({"long key of document": ")" + longText + std::to_string(i) + R"(", "list": [")" + longText +
           R"(", {"deep": ")" + longText + R"("}]})";
  };
  std::json::text kept;
  {
    node root = std::json::parse(document(0));
    for (int i = 1; i < 40; ++i) {
      const node other = std::json::parse(document(i));
      root["list"].elements.push_back(other);
      root["m" + std::to_string(i)] = other.children.at("list");
      root["own" + std::to_string(i)] = longText + "own";
      if (i % 3 == 0) root.children.erase("m" + std::to_string(i - 1));
    }
    EXPECT_EQ(root["list"].elements.size(), 41u);
    EXPECT_EQ(root["list"].elements[40]["long key of document"].value, longText + "39");
    kept = root["list"].elements[7]["list"].elements[1]["deep"].value;
  }
  EXPECT_EQ(kept, longText);
}

}  // namespace
