// The text FBX reader up to its id maps and settings: lines, pooled records,
// node values and searches, the line parser with its skip list and array
// rules, and the document passes (header, connection table, names, global
// settings, progress, the dictionary's set-up of the target object).
//
// Whole models come from tools/fbxgen.py (tests/data/fbx/make_fixtures.py,
// run once per suite); the grammar's corner cases are written inline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CODES.h"
#include "GRPANIMATION.h"
#include "GRPFILE3D.h"
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

std::string Text(const GRPSTRING& text) { return text.ConvertToStdString(); }

// A record's five texts, a trailing carriage return dropped from the value.
std::string Fields(const FBXNode* node) {
  // A node without Data still gets a line in a dump. A null node is accepted here but not by Dump,
  // which goes on to read node->Data, so Dump must be given a real node.
  if (node == nullptr || node->Data == nullptr) return "(none)";
  std::string value = Text(node->Data->Value);
  // Removes one carriage return at most. That is what lets a tree read from a CRLF file compare
  // equal to the same tree read from an LF file.
  if (!value.empty() && value.back() == '\r') value.pop_back();
  return Text(node->Data->Name) + "|" + Text(node->Data->Type) + "|" + Text(node->Data->SubType) + "|" +
         Text(node->Data->Label) + "|" + value;
}

// The whole subtree, one record a line with its numbers' count and sum.
void Dump(const FBXNode* node, int depth, std::ostringstream& out) {
  // One space per level, so two trees with the same records nested differently give different
  // text.
  out << std::string(depth, ' ') << Fields(node);
  if (node->Data && node->Data->Doubles) {
    // Count and sum stand in for the numbers themselves, which keeps dumps short. The stream
    // prints the sum with its default six significant digits, so a tiny difference or a mere
    // change of order inside an array does not show.
    double sum = 0;
    for (uint32_t i = 0; i < node->Data->Doubles->GetSize(); i++) sum += node->Data->Doubles->FastGet(i);
    out << " doubles " << node->Data->Doubles->GetSize() << " sum " << sum;
  }
  if (node->Data && node->Data->Integers) {
    // Summed in 64 bits because key times are large: one value used below, 46186158000, is already
    // beyond 32 bits.
    int64_t sum = 0;
    for (uint32_t i = 0; i < node->Data->Integers->GetSize(); i++) sum += node->Data->Integers->FastGet(i);
    out << " integers " << node->Data->Integers->GetSize() << " sum " << sum;
  }
  out << "\n";
  for (uint32_t i = 0; i < node->GetChildCount(); i++) Dump(node->GetChild(i), depth + 1, out);
}

std::string Dump(const FBXNode* node) {
  std::ostringstream out;
  Dump(node, 0, out);
  return out.str();
}

// The names of a node's children, in order.
std::vector<std::string> ChildNames(const FBXNode* node) {
  std::vector<std::string> names;
  // The null check sits in the loop condition, so a failed FindChild passed straight in gives an
  // empty list and a failing expectation instead of a crash. The children themselves must have
  // their Data.
  for (uint32_t i = 0; node && i < node->GetChildCount(); i++) names.push_back(Text(node->GetChild(i)->Data->Name));
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  // Whole names are compared, so "AnimationCurve" is not found in a list that holds just
  // "AnimationCurveNode".
  for (const std::string& each : names)
    if (each == name) return true;
  return false;
}

// Counts the progress messages it hears and keeps their last sender.
class ProgressCounter : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    // The comma keeps both actions under the one condition: other messages change neither the
    // count nor the sender.
    if (message == GRPMESSAGE::PROGRESS) ++heard, sender = subject;
    return true;
  }
  int heard = 0;
  GRPSUBJECT* sender = nullptr;
};

// The header, connection and objects blocks a document needs to load; a
// test puts its own blocks after the first line, which is never parsed.
const char kSmallDocument[] =
    "; small document\n"
    "FBXHeaderExtension:  {\n"
    "\tP: \"Original|ApplicationName\", \"KString\", \"\", \"\", \"Maya\"\n"
    "}\n"
    "Objects:  {\n"
    "\tModel: 11, \"Model::A\", \"Null\" {\n"
    "\t}\n"
    "}\n"
    "Connections:  {\n"
    "\tC: \"OO\",11,0\n"
    "}\n";

// Each test gets a new reader and target object, while the folder with the generated models is
// shared by the whole suite. Load takes names relative to the graphics folder under root, which is
// why fixtures and inline texts are both put there.
class FbxReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = MakeTempFolder("quorlfbxreader");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    // The script path is joined from adjacent literals at compile time; just the output folder is
    // added at run time. The models land in graphics/gen, so tests load them as "gen/...".
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/fbx/make_fixtures.py " + root + "/graphics/gen";
    // The script must end with status 0; otherwise the set-up stops here with the command shown,
    // as later loads would fail for want of their files.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Runs after the last test, so files made by Write stay until then. A later Write under the same
  // name replaces the earlier text.
  static void TearDownTestSuite() { std::filesystem::remove_all(root); }

  void SetUp() override {
    RESOURCEFOLDERS::Instance()->SetBase(root);
    reader = std::make_unique<GRPFILE3DFBX>();
    object = std::make_unique<GRPOBJECT>();
    // The reader gets a plain pointer, while the fixture keeps the ownership.
    reader->SetObject(object.get());
  }
  void TearDown() override {
    // The reader goes first because it was given a pointer to the object. The two singletons are
    // dropped last, so that materials or folders set by one test do not reach the next, as with
    // the "Material::wood" entry one of them creates.
    reader.reset();
    object.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
  }

  // Writes the text as graphics/name; returns the name to load.
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode writes carriage returns and line feeds exactly as given. The temporary stream
    // closes at the end of this statement, so the text is on disk before the name is returned and
    // loaded.
    std::ofstream(root + "/graphics/" + name, std::ios::binary) << text;
    return name;
  }

  // Gives null when the tree has no Objects block. Callers dereference the result at once, so call
  // it after a load that is known to have succeeded.
  FBXNode* Objects() { return reader->FindChild(u"Objects", reader->GetRootNode()); }

  static std::string root;
  std::unique_ptr<GRPFILE3DFBX> reader;
  std::unique_ptr<GRPOBJECT> object;
};

std::string FbxReader::root;

// ---------------------------------------------------------------- lines

// The lines of the store as 16-bit text.
std::vector<std::u16string> StoredLines(const FBXLINEREADER& lines) {
  std::vector<std::u16string> out;
  for (int i = 0; i < lines.GetLineCount(); i++) {
    GRPSTRING line(nullptr);
    lines.GetLineText(i, line);
    // The length is passed explicitly so that a zero character inside a line survives. Built from
    // the pointer alone, "zero\0byte" would end after "zero".
    out.emplace_back(line.Get() ? line.Get() : u"", static_cast<size_t>(line.GetSize()));
    // The unit count the store reports for a line must agree with the length of the text it
    // converts to. The index in the message tells which line went wrong.
    EXPECT_EQ(lines.GetLineUnits(i), line.GetSize()) << i;
  }
  return out;
}

// The whole text decoded by GRPSTRING's conversion and cut at its line
// feeds, empty pieces dropped: what every line must read as.
std::vector<std::u16string> DecodedLines(const std::string& bytes) {
  GRPSTRING whole(nullptr);
  std::vector<std::u16string> out;
  // Text that cannot be converted gives the same empty list as text without lines. The random
  // rounds below rely on this when SetText reports a failure.
  if (!whole.ConvertFromUTF8(bytes.data(), static_cast<int>(bytes.size()))) return out;
  const std::u16string text(whole.Get(), static_cast<size_t>(whole.GetSize()));
  size_t start = 0;
  // Runs one step past the end so that a last line without a line feed is closed too. For
  // "ab\n\nc" the feed at 2 yields "ab", the one at 3 finds start already at 3 and yields nothing,
  // and i = 5 yields "c".
  for (size_t i = 0; i <= text.size(); i++)
    if (i == text.size() || text[i] == u'\n') {
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

TEST(FbxLines, EmptyPiecesAreDroppedAndCarriageReturnsStay) {
  FBXLINEREADER lines;
  const std::string text = "one\n\n\ntwo\r\nthree\n";
  // Five line feeds, but three lines: the two empty pieces after "one" and the one after the last
  // feed do not count.
  ASSERT_TRUE(lines.SetText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_EQ(lines.GetLineCount(), 3);
  EXPECT_EQ(lines.GetLine(0), "one");
  EXPECT_EQ(lines.GetLine(1), "two\r");
  EXPECT_EQ(lines.GetLine(2), "three");

  // UTF-8 reads as 16-bit text; a character beyond 16 bits reads '?'.
  const std::string wide = "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80";
  // Ten bytes make five units: two bytes for each accented letter, one each for the t and the
  // space, and four for the last character, which becomes a single '?' and not a surrogate pair.
  // The second SetText also replaces the earlier three lines.
  ASSERT_TRUE(lines.SetText(reinterpret_cast<const uint8_t*>(wide.data()), wide.size()));
  ASSERT_EQ(lines.GetLineCount(), 1);
  EXPECT_EQ(StoredLines(lines), std::vector<std::u16string>{u"\u00e9t\u00e9 ?"});

  // No bytes at all is a valid, empty text: the call succeeds and clears the lines of the call
  // before. It differs from the failing case below, where bytes exist but none can be decoded.
  ASSERT_TRUE(lines.SetText(nullptr, 0));
  EXPECT_EQ(lines.GetLineCount(), 0);
  // Nothing but stray continuation bytes decodes to nothing: a failed read.
  EXPECT_FALSE(lines.SetText(reinterpret_cast<const uint8_t*>("\x80\x81"), 2));
}

// Lines are views into the bytes: whatever the bytes, each line must read as
// the same piece of the whole file decoded at once would, even where broken
// sequences swallow a line feed or an overlong one hides a ':'.
TEST(FbxLines, LinesReadAsTheWholeDecodedText) {
  // The expected lines are not written out; DecodedLines works them out from the same bytes. The
  // last case gives its length, 10, because a string built from the bare literal would stop at the
  // zero byte.
  const std::vector<std::string> cases = {
      "plain\nascii\r\n",
      "\xc3\n\xc3\xa9\n",                  // a lead swallows the line feed
      "a\xc0\xba b\n\xe0\x80\xba\n",       // overlong ':' forms
      "\x80stray\n\xbf\n",                 // continuation bytes alone
      "\xed\xa0\x80 surrogate\n",          // a surrogate unit
      "\xf8\xff\xfe\nend\xe2\x82",         // invalid leads, a cut-off sequence
      "\xf0\x9f\x98\x80\xf0\n\xf0\x80\n",  // 4-byte forms read '?'
      std::string("zero\0byte\n", 10),
  };
  for (const std::string& text : cases) {
    FBXLINEREADER lines;
    // Each case holds at least one decodable character, so SetText has to succeed here, unlike in
    // the random rounds.
    ASSERT_TRUE(lines.SetText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
    EXPECT_EQ(StoredLines(lines), DecodedLines(text)) << text;
  }
  // Random bytes, line feeds and ASCII among them (fixed seed).
  uint32_t seed = 74;
  // A linear congruential generator that relies on 32-bit unsigned wrap-around. It returns the top
  // eight bits, 0 to 255, because the low bits of such a generator repeat after short periods.
  // With the fixed seed a failing round comes back under the same number.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 24; };
  for (int round = 0; round < 300; round++) {
    // Lengths run from 0 to 63, so empty texts turn up as well.
    std::string text(static_cast<size_t>(next() % 64), '\0');
    for (char& c : text) {
      const uint32_t pick = next();
      // Picks 0 to 39 give a line feed, 40 to 119 a letter and 120 to 255 the byte itself, so
      // about half the characters are raw bytes that can form broken sequences. A pick of 66, for
      // example, gives 66 % 26 = 14, the letter 'o'.
      c = static_cast<char>(pick < 40 ? '\n' : pick < 120 ? 'a' + pick % 26 : pick);
    }
    FBXLINEREADER lines;
    // A refused text is acceptable just when the reference finds no line in it either. Such a
    // round ends here, as there are no lines to compare.
    if (!lines.SetText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()))) {
      EXPECT_TRUE(DecodedLines(text).empty()) << round;
      continue;
    }
    ASSERT_EQ(StoredLines(lines), DecodedLines(text)) << round;
  }
}

TEST(FbxLines, FindLineFeedLooksOnlyWithinTheLength) {
  struct Case {
    const char* text;
    int length;
    int expected;
  };
  // The feed in "abc\n" lies at index 3, right behind a length of 3, and must not be found.
  // Lengths of zero and below find nothing, even though the text holds a feed.
  const Case cases[] = {
      {"ab\ncd\n", 6, 2}, {"\nab", 3, 0}, {"abc\n", 3, -1}, {"abc", 3, -1}, {"a\nb", 0, -1}, {"a\nb", -4, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FBXLINEREADER::FindLineFeed(c.text, c.length), c.expected) << c.text;
  // A null text gives -1 whatever length comes with it, so the pointer is not followed.
  EXPECT_EQ(FBXLINEREADER::FindLineFeed(nullptr, 8), -1);
}

// ---------------------------------------------------------------- records

TEST_F(FbxReader, RecordsComeFromThePoolsThenFromTheHeap) {
  FBXNode* node = nullptr;
  FBXData* data = nullptr;
  // Takes exactly as many records of both kinds as the pools hold. After the loop node and data
  // are the last pooled ones, the edge case for IsPooled.
  for (uint32_t i = 0; i < GRPFILE3DFBX::POOL_SIZE; i++) node = reader->NewNode(), data = reader->NewData();
  EXPECT_TRUE(reader->IsPooled(node));
  EXPECT_TRUE(reader->IsPooled(data));
  EXPECT_EQ(reader->GetNodeOverflowCount(), 0u);

  // The pools are now used up, so these two come from the heap. The total counts include them,
  // giving POOL_SIZE + 1, while the overflow counts hold just the heap records, 1 of each kind.
  FBXNode* heapNode = reader->NewNode();
  FBXData* heapData = reader->NewData();
  EXPECT_FALSE(reader->IsPooled(heapNode));
  EXPECT_FALSE(reader->IsPooled(heapData));
  EXPECT_EQ(reader->GetNodeCount(), GRPFILE3DFBX::POOL_SIZE + 1);
  EXPECT_EQ(reader->GetDataCount(), GRPFILE3DFBX::POOL_SIZE + 1);
  EXPECT_EQ(reader->GetNodeOverflowCount(), 1u);
  EXPECT_EQ(reader->GetDataOverflowCount(), 1u);

  // Lists on the last pooled and the first heap records: the leak check
  // of the run tells whether the reader frees both kinds.
  for (FBXNode* each : {node, heapNode}) {
    // The first pass makes the pooled node its own child, and the second lists it under the heap
    // node too. Freeing must therefore release the lists without following the child pointers, or
    // it would loop or free the same node twice.
    each->Children = new ZVECTOR<FBXNode*>;
    each->Children->Add(node);
  }
  for (FBXData* each : {data, heapData}) {
    each->Name = u"Vertices";
    each->Doubles = new ZVECTOR<double>;
    each->Doubles->Add(1.0);
    each->Integers = new ZVECTOR<int64_t>;
    each->Integers->Add(2);
  }
  // Destroyed inside the test body, with the lists still attached, so that all the freeing of both
  // kinds of record happens here.
  reader.reset();
}

TEST_F(FbxReader, NodeValues) {
  FBXNode* node = reader->NewNode();
  // A node straight from NewNode has no Data. The result is a matrix of zeros, not the identity.
  EXPECT_EQ(node->GetMatrixValue().elements[0], 0.0f);  // no record

  node->Data = reader->NewData();
  // Lines keep their carriage return, so in a CRLF file the last number of a value is followed by
  // one. Parsing must stop there and still give 3.
  node->Data->Value = u"1.5,-2,3\r";
  const GRPVECTOR vector = node->GetVectorValue();
  EXPECT_EQ(vector.x, 1.5f);
  EXPECT_EQ(vector.y, -2.0f);
  EXPECT_EQ(vector.z, 3.0f);
  EXPECT_EQ(vector.w, 0.0f);
  const GRPPOINT point = node->GetPointValue();
  EXPECT_EQ(point.z, 3.0f);
  EXPECT_EQ(point.index, 0);
  const GRPCOLOR colour = node->GetColorValue();
  EXPECT_EQ(colour.g, -2.0f);
  // The default for a missing fourth component depends on the type: 1 for a colour's alpha, but 0
  // for a vector's w.
  EXPECT_EQ(colour.a, 1.0f);
  // Takes the first number of the list and ignores what follows the comma.
  EXPECT_EQ(node->GetFloatValue(), 1.5f);

  node->Data->Value = u"42\r";
  EXPECT_EQ(node->GetDWordValue(), 42u);
  node->Data->Value = u"7";  // one component: the others stay 0
  EXPECT_EQ(node->GetVectorValue().x, 7.0f);
  EXPECT_EQ(node->GetVectorValue().y, 0.0f);

  // The matrix is built from the Doubles list and not from the Value text, so a record that has
  // just a Value still gives zeros.
  EXPECT_EQ(node->GetMatrixValue().elements[15], 0.0f);  // no Doubles
  node->Data->Doubles = new ZVECTOR<double>;
  // Every value ends in .25, which a float holds exactly, so plain equality works. All sixteen
  // differ, so a transposed or shifted matrix would be noticed.
  for (int i = 0; i < 16; i++) node->Data->Doubles->Add(i + 0.25);
  GRPMATRIX matrix = node->GetMatrixValue();
  for (int i = 0; i < 16; i++) EXPECT_EQ(matrix.elements[i], static_cast<float>(i + 0.25)) << i;

  // A short list fills what it reaches; the rest is 0, never read past it.
  node->Data->Doubles->Resize(5);
  // The list now holds 0.25 to 4.25. Element 4 is the last one covered, and 5 to 15 must be 0 even
  // though the previous call filled the same variable.
  matrix = node->GetMatrixValue();
  EXPECT_EQ(matrix.elements[4], 4.25f);
  for (int i = 5; i < 16; i++) EXPECT_EQ(matrix.elements[i], 0.0f) << i;
}

// ---------------------------------------------------------------- searches

TEST_F(FbxReader, SearchesResumeAtTheCursorAndWrapOnce) {
  // Nodes are built by hand here: NewNode returns them bare, so the record and the child list have
  // to be attached before a search can use them.
  auto make = [&](const char16_t* name) {
    FBXNode* node = reader->NewNode();
    node->Data = reader->NewData();
    node->Data->Name = name;
    node->Children = new ZVECTOR<FBXNode*>;
    return node;
  };
  FBXNode* parent = make(u"Parent");
  FBXNode* b = make(u"B");
  FBXNode* a = make(u"A");
  FBXNode* deep = make(u"Deep");
  parent->Children->Add(b);
  parent->Children->Add(a);
  b->Children->Add(deep);

  EXPECT_EQ(reader->FindChild(u"A", parent), a);
  // The cursor stops one past the match. A is at index 1, which leaves 2, the end of the list.
  EXPECT_EQ(parent->SearchCursor, 2u);
  EXPECT_EQ(reader->FindChild(u"B", parent), b);  // from 2: wraps to 0
  EXPECT_EQ(parent->SearchCursor, 1u);
  EXPECT_EQ(reader->FindChild(u"Deep", parent), nullptr);  // direct children only
  // A search that finds nothing leaves the cursor where it was, so a failed lookup does not
  // disturb the next one.
  EXPECT_EQ(parent->SearchCursor, 1u);
  // The starting node is matched as well as its children. A caller that looks for a child with the
  // same name as the parent can get the parent back.
  EXPECT_EQ(reader->FindChild(u"Parent", parent), parent);
  EXPECT_EQ(reader->FindChild(u"Par", parent), nullptr);  // exact names

  EXPECT_EQ(reader->FindNode(u"Deep", parent), deep);
  EXPECT_EQ(parent->SearchCursor, 1u);  // past B, the child it lay in
  // Each level on the way to the match moves its own cursor: Deep is child 0 of b, so b's cursor
  // becomes 1.
  EXPECT_EQ(b->SearchCursor, 1u);
}

// The predicate search walks depth first from the last child; the two
// record tests compare exactly.
TEST_F(FbxReader, PredicateSearchTakesTheLastChildFirst) {
  auto make = [&](const char16_t* name, const char16_t* value) {
    FBXNode* node = reader->NewNode();
    node->Data = reader->NewData();
    node->Data->Name = name;
    node->Data->Value = value;
    node->Children = new ZVECTOR<FBXNode*>;
    return node;
  };
  // The tree is Root with children P=1 and Q=2, and Q holds P=3. Two records share the name P at
  // different depths, so the result shows which branch was searched first.
  FBXNode* root = make(u"Root", u"");
  FBXNode* first = make(u"P", u"1");
  FBXNode* second = make(u"Q", u"2");
  FBXNode* inner = make(u"P", u"3");
  root->Children->Add(first);
  root->Children->Add(second);
  second->Children->Add(inner);

  // The inner lambda copies the pointer, not the text. That works because the names passed are
  // string literals, which live for the whole program.
  auto named = [](const char16_t* name) { return [name](const FBXData& data) { return data.HasName(name); }; };
  EXPECT_EQ(root->FindByPredicate(named(u"P")), inner);  // under the last child, before the first child
  // The node the search starts from is tested too, not just what lies below it.
  EXPECT_EQ(root->FindByPredicate(named(u"Root")), root);
  EXPECT_EQ(root->FindByPredicate(named(u"R")), nullptr);
  EXPECT_EQ(root->FindByPredicate([](const FBXData& data) { return data.HasNameAndValue(u"P", u"1"); }), first);
  EXPECT_EQ(root->FindByPredicate([](const FBXData& data) { return data.HasNameAndValue(u"P", u"12"); }), nullptr);
  // A null name or value matches nothing; it does not act as a wildcard.
  EXPECT_FALSE(inner->Data->HasNameAndValue(u"P", nullptr));
  EXPECT_FALSE(inner->Data->HasNameAndValue(nullptr, u"3"));
  // A node not yet filled is passed over; its children are still searched.
  FBXNode* empty = reader->NewNode();
  empty->Children = new ZVECTOR<FBXNode*>;
  // The node first is also a child of root. Child lists do not own their nodes, so one node may
  // stand in several.
  empty->Children->Add(first);
  EXPECT_EQ(empty->FindByPredicate(named(u"P")), first);
}

TEST_F(FbxReader, ShowPrintsTheTree) {
  FBXNode* node = reader->NewNode();
  node->Data = reader->NewData();
  node->Data->Name = u"Weights";
  node->Data->Value = u"2";
  node->Data->Integers = new ZVECTOR<int64_t>;
  // Shows up in the log as 4294967295, the low 32 bits of -1 read as unsigned.
  node->Data->Integers->Add(-1);
  node->Data->Doubles = new ZVECTOR<double>;
  node->Data->Doubles->Add(1.5);
  FBXNode* top = reader->NewNode();
  top->Data = reader->NewData();
  top->Data->Name = u"Top";
  top->Children = new ZVECTOR<FBXNode*>;
  top->Children->Add(node);

  LogCapture log;
  top->ShowTree();
  // Records come out at level 0 and everything else at level 1. Each node prints two number lines,
  // integers before doubles, and they are empty for Top, which has no lists. Braces appear around
  // the children of Top, while Weights, which has no child list, gets none.
  const std::vector<LogLine> lines = log.From("FBXNode::Show");
  // The numbers' lines carry no indentation.
  const std::vector<std::pair<int, std::string>> expected = {{0, "Top Type: Label: Value:"},
                                                             {1, ""},
                                                             {1, ""},
                                                             {1, "{"},
                                                             {0, "  Weights Type: Label: Value:2"},
                                                             {1, "4294967295,"},
                                                             {1, "1.500000,"},
                                                             {1, "}"}};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(lines[i].level, expected[i].first) << i;
    EXPECT_EQ(lines[i].text, expected[i].second) << i;
  }
}

// ---------------------------------------------------------------- the line parser

TEST_F(FbxReader, TheFirstLineIsNeverParsed) {
  // The load fails because the text has no header block, yet the tree parsed up to then stays in
  // the reader and can be examined. Other tests below use the same effect.
  EXPECT_EQ(reader->Load(Write("first.fbx", "Lost: 1\nKept: 2\n").c_str()), nullptr);
  EXPECT_EQ(ChildNames(reader->GetRootNode()), std::vector<std::string>{"Kept"});
}

TEST_F(FbxReader, LineKinds) {
  const std::string text =
      "; a comment first\n"
      "Top:  {\n"
      "\tModel: 123, \"Model::Cube\", \"Mesh\" {\n"
      "\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",-75.8,0,0\n"
      "\t\tP: \"DefaultCamera\", \"KString\", \"\", \"\", \"Producer Perspective\"\n"
      "\t\tShading: T\n"
      "\t\tno colon here\n"
      "\t\t; Skipped: 1\n"
      "\t}\n"
      "\tSceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {\n"
      "\t}\n"
      "\tC: \"OP\",4,5, \"DiffuseColor\"\n"
      "\tC: \"OO\",6,7\n"
      "\tModel: 8, \"Model::odd*name\", \"Null\" {\n"
      "\t\tVersion: 1\n"
      "\t}\n"
      "\tLayerElementNormal: 0 {\n"
      "\t}\n"
      "\tAfter: 9\n"
      "}\n";
  // The result is ignored: without a header block the load returns null, but the parsed tree is
  // what matters here.
  reader->Load(Write("kinds.fbx", text).c_str());
  FBXNode* top = reader->FindChild(u"Top", reader->GetRootNode());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetChildCount(), 7u);
  // The order is name, type, subtype, label, value. A C line takes its link kind as name, the
  // source id as value and the target id as label: "OP",4,5 gives label 5 and value 4, with the
  // property name as type. SceneInfo has no id, so its first text lands in the value, and the
  // layer element's index 0 is dropped.
  const std::vector<std::string> expected = {
      "Model||Mesh|Model::Cube|123",
      "SceneInfo|||UserData|SceneInfo::GlobalInfo",
      "OP|DiffuseColor||5|4",
      "OO|||7|6",
      // A '*' in a label makes an array line of a name no rule knows: the
      // block is passed over.
      "Model||||name\",",
      "LayerElementNormal||||",
      "After||||9",
  };
  for (uint32_t i = 0; i < expected.size(); i++) EXPECT_EQ(Fields(top->GetChild(i)), expected[i]) << i;

  FBXNode* cube = top->GetChild(0);
  ASSERT_EQ(cube->GetChildCount(), 3u);  // the line without ':' and the comment are not records
  // A P line is stored under its first text, not under "P", so a property can be looked up by its
  // own name. Everything after the fourth text stays together as the value, commas included.
  EXPECT_EQ(Fields(cube->GetChild(0)), "Lcl Translation|Lcl Translation||A|-75.8,0,0");
  EXPECT_EQ(cube->GetChild(0)->GetVectorValue().x, -75.8f);
  EXPECT_EQ(Fields(cube->GetChild(1)), "DefaultCamera|KString|||Producer Perspective");
  EXPECT_EQ(Fields(cube->GetChild(2)), "Shading||||T");
  // The label is on record although this document fails to load for want of a header, so labels
  // are gathered while lines are parsed and do not wait for the later passes.
  EXPECT_EQ(reader->GetObjectLabel(123), "Model::Cube");
  EXPECT_EQ(reader->CountObjectLabel(123), 1u);
  EXPECT_FALSE(reader->HasObjectLabel(124));
}

// Texts taken by position step over whole characters: a character that is
// several bytes long is kept or dropped whole, never cut.
TEST_F(FbxReader, PositionsCountCharactersNotBytes) {
  // Accented letters and a euro sign stand where quotes and spaces normally are. The parser drops
  // characters by position, so these multi-byte ones must vanish entirely without leaving stray
  // bytes.
  const std::string text =
      "; first\n"
      "Top:  {\n"
      "\tC: \xc3\xa9OO\xc3\xa9,1,2\n"
      "\tC: \"OP\",3,4,\xe2\x82\xac Caf\xc3\xa9\xc3\xa9,x\n"
      "\tPlain:\xc3\xa9Value \xc3\xa9\n"
      "\tModel: 5, \"Model::\xc3\xa9t\xc3\xa9\", \"Null\" {\n"
      "\t}\n"
      "}\n";
  reader->Load(Write("positions.fbx", text).c_str());
  FBXNode* top = reader->FindChild(u"Top", reader->GetRootNode());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetChildCount(), 4u);
  EXPECT_EQ(top->GetChild(0)->Data->Name.Compare(u"OO"), 0);
  // The link's last text starts with the euro sign and a space, in the place of a space and a
  // quote. Two characters go from the front and one from the end, which leaves the inner word with
  // its own accented letter.
  EXPECT_EQ(top->GetChild(1)->Data->Type.Compare(u"Caf\u00e9"), 0);
  // One character after the colon is dropped, usually a space; the rest of the line is the value,
  // its inner space and last letter included.
  EXPECT_EQ(top->GetChild(2)->Data->Value.Compare(u"Value \u00e9"), 0);
  EXPECT_EQ(top->GetChild(3)->Data->Label.Compare(u"Model::\u00e9t\u00e9"), 0);
  EXPECT_EQ(reader->GetObjectLabel(5), "Model::\xc3\xa9t\xc3\xa9");
}

TEST_F(FbxReader, CarriageReturnsCommentsAndBlankLinesParseAlike) {
  GRPOBJECT* plain = reader->Load("gen/full.fbx");
  ASSERT_NE(plain, nullptr);
  const std::string expected = Dump(reader->GetRootNode());
  const int plainLines = reader->GetLineCount();
  // Makes sure the reference tree has real content, since two empty dumps would compare equal as
  // well. The count after the '*', 72, must match the numbers read.
  EXPECT_NE(expected.find("Vertices||||72 doubles 72"), std::string::npos);

  for (const char* file : {"gen/full_crlf.fbx", "gen/full_commented.fbx"}) {
    // Declared before its reader so that it is destroyed after it, as the reader holds a pointer
    // to it.
    GRPOBJECT other;
    GRPFILE3DFBX second;
    second.SetObject(&other);
    ASSERT_EQ(second.Load(file), &other) << file;
    EXPECT_EQ(Dump(second.GetRootNode()), expected) << file;
    if (std::string(file) == "gen/full_commented.fbx") {
      // One comment line per top-level block; the blank lines count nothing.
      const int blocks = static_cast<int>(reader->GetRootNode()->GetChildCount()) + 3;  // + skipped ones
      // The three blocks added are Documents, Definitions and Takes. They are missing from the
      // tree, but their lines, with the comment line of each, are still counted.
      EXPECT_EQ(second.GetLineCount(), plainLines + blocks);
    }
  }
}

TEST_F(FbxReader, ArraysFollowTheirRules) {
  // Each array shows one rule: numbers kept by mask, kept under each mask tried, or passed over.
  // The After line at the end proves that the parser found the closing brace of each block,
  // whichever way it handled the contents.
  const std::string text = std::string(kSmallDocument) +
                           "Arrays:  {\n"
                           "\tVertices: *3 {\n\t\ta: 1.5,2.5,3.5\n\t}\n"
                           "\tPolygonVertexIndex: *3 {\n\t\ta: 0,1,-3\n\t}\n"
                           "\tWeights: *2 {\n\t\ta: 0.25,0.75\n\t}\n"
                           "\tKeyTime: *2 {\n\t\ta: 0,46186158000\n\t}\n"
                           "\tEdges: *2 {\n\t\ta: 0,1\n\t}\n"
                           "\tColors: *4 {\n\t\ta: 1,1,1,1\n\t}\n"
                           "\tMatrix: *4 {\n\t\ta: 1,\n2,3,\n4\n\t}\n"
                           "\tAfter: 1\n"
                           "}\n";
  struct Case {
    uint32_t mask;
    bool geometry, deformers;
  };
  // Under 1021 and 0x2 | 0x100 both the geometry numbers and the weights are kept; under 0x8
  // neither is.
  for (const Case& c : {Case{1021, true, true}, Case{0x8, false, false}, Case{0x2 | 0x100, true, true}}) {
    SCOPED_TRACE(c.mask);
    GRPOBJECT target;
    GRPFILE3DFBX fbx;
    fbx.SetObject(&target);
    // Has to come before Load, because the mask decides what is dropped while the lines are being
    // read.
    fbx.SetLoadFlags(c.mask);
    ASSERT_EQ(fbx.Load(Write("arrays.fbx", text).c_str()), &target);
    FBXNode* arrays = fbx.FindChild(u"Arrays", fbx.GetRootNode());
    ASSERT_NE(arrays, nullptr);
    // An array whose numbers are dropped still leaves its record, so the list of children is the
    // same for all three masks.
    EXPECT_EQ(ChildNames(arrays), (std::vector<std::string>{"Vertices", "PolygonVertexIndex", "Weights", "KeyTime",
                                                            "Edges", "Colors", "Matrix", "After"}));
    const FBXData* vertices = fbx.FindChild(u"Vertices", arrays)->Data;
    // The '*' is removed from the count: "*3" leaves "3".
    EXPECT_EQ(Text(vertices->Value), "3");
    EXPECT_EQ(vertices->Doubles != nullptr, c.geometry);
    if (vertices->Doubles) {
      EXPECT_EQ(vertices->Doubles->Get(2), 3.5);
    }
    const FBXData* indices = fbx.FindChild(u"PolygonVertexIndex", arrays)->Data;
    EXPECT_EQ(indices->Integers != nullptr, c.geometry);
    if (indices->Integers) {
      // FBX marks the last corner of a polygon by storing its index inverted, so -3 stands for
      // vertex 2. The reader keeps the raw value and leaves the decoding to whoever builds the
      // polygon.
      EXPECT_EQ(indices->Integers->Get(2), -3);
    }
    EXPECT_EQ(fbx.FindChild(u"Weights", arrays)->Data->Doubles != nullptr, c.deformers);
    const FBXData* times = fbx.FindChild(u"KeyTime", arrays)->Data;
    ASSERT_NE(times->Integers, nullptr);
    // Larger than 4294967295, so any 32-bit step on the way from text to list would change it.
    // Times are read under all three masks, including the one that drops the geometry.
    EXPECT_EQ(times->Integers->Get(1), 46186158000);
    // Edges is on the reader's skip list, yet its record is present in the child names above; what
    // is left out is its numbers.
    EXPECT_EQ(fbx.FindChild(u"Edges", arrays)->Data->Integers, nullptr);
    EXPECT_EQ(fbx.FindChild(u"Colors", arrays)->Data->Doubles, nullptr);
    // Values that run on over the next lines.
    const FBXData* matrix = fbx.FindChild(u"Matrix", arrays)->Data;
    ASSERT_NE(matrix->Doubles, nullptr);
    // The four numbers stand on three lines, "1,", "2,3," and "4", and must end up in one list.
    ASSERT_EQ(matrix->Doubles->GetSize(), 4u);
    EXPECT_EQ(matrix->Doubles->Get(3), 4.0);
    // Without geometry the object gets no root node.
    EXPECT_EQ(target.GetRootNode() != nullptr, c.geometry);
    if (target.GetRootNode()) {
      EXPECT_EQ(target.GetRootNode()->GetName(), "RootObject");
    }
  }
}

TEST_F(FbxReader, TheMaskExtendsTheSkipList) {
  // Created before any load, so the reader meets a material of that name already in the library
  // and has to use it instead of making its own.
  GRPMATERIAL* wood = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial("Material::wood");
  struct Case {
    uint32_t mask;
    std::vector<std::string> absent, present;
  };
  // Each row gives a mask, the object kinds it must keep out of the tree and some that must
  // remain. The first row has nothing absent.
  const std::vector<Case> cases = {
      {1021, {}, {"Geometry", "Material", "Texture", "Video", "AnimationStack", "AnimationCurve", "Deformer"}},
      {0x1 | 0x8, {"Material", "Texture", "Video"}, {"Geometry", "AnimationLayer", "AnimationCurveNode"}},
      {0x4, {"Geometry", "AnimationStack", "AnimationLayer", "AnimationCurveNode", "AnimationCurve"}, {"Material"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    GRPOBJECT target;
    GRPFILE3DFBX fbx;
    fbx.SetObject(&target);
    fbx.SetLoadFlags(c.mask);
    ASSERT_EQ(fbx.Load("gen/full.fbx"), &target);
    const std::vector<std::string> names = ChildNames(fbx.FindChild(u"Objects", fbx.GetRootNode()));
    for (const std::string& name : c.absent) EXPECT_FALSE(Contains(names, name)) << name;
    for (const std::string& name : c.present) EXPECT_TRUE(Contains(names, name)) << name;
    const std::vector<std::string> top = ChildNames(fbx.GetRootNode());
    // These blocks are on the basic skip list and so are missing under each mask, while
    // References, which is not on it, stays.
    for (const char* skipped : {"Documents", "Definitions", "Takes"}) EXPECT_FALSE(Contains(top, skipped));
    EXPECT_TRUE(Contains(top, "References"));

    // A skipped material that the library holds is still reachable by id:
    // the texture's "DiffuseColor" link names it.
    int64_t woodId = 0;
    for (uint32_t i = 0; i < fbx.PropertyConnectionNames.GetSize(); i++)
      if (Text(*fbx.PropertyConnectionNames.GetElement(i)) == "DiffuseColor")
        woodId = fbx.PropertyConnections.GetElement(i);
    ASSERT_NE(woodId, 0);
    // Holds for the 0x1 | 0x8 case as well, where the Material block is not in the tree: its id
    // and label are noted before the block is skipped.
    EXPECT_EQ(fbx.GetObjectLabel(woodId), "Material::wood");
    // Read or skipped, the material the library holds is the one recorded.
    EXPECT_EQ(fbx.Materials.Get(woodId), wood);
    EXPECT_EQ(fbx.GetKind(woodId), GRPFILE3DFBX::KIND_MATERIAL);
  }

  // A reader that has loaded nothing shows the basic list of seven names, before any mask adds to
  // it.
  GRPFILE3DFBX fbx;
  std::vector<std::string> skipList;
  for (uint32_t i = 0; i < fbx.GetSkipList().GetSize(); i++) skipList.push_back(Text(*fbx.GetSkipList().Get(i)));
  EXPECT_EQ(skipList, (std::vector<std::string>{"Documents", "Definitions", "LayerElementVisibility",
                                                "LayerElementMaterial", "Takes", "Edges", "Layer"}));
}

// ---------------------------------------------------------------- document passes

TEST_F(FbxReader, DocumentPassesFillTheIdMaps) {
  reader->SetLogFlags(0x1 | 0x40);
  LogCapture log;
  ASSERT_EQ(reader->Load("gen/full.fbx"), object.get());
  EXPECT_EQ(reader->GetDocumentMode(), GRPFILE3DFBX::MODE_3DSMAX);

  // The expected numbers of links are counted from the file's own text, so they stay right when
  // the generated model changes. Each comparison adds 0 or 1 per line.
  std::ifstream file(root + "/graphics/gen/full.fbx");
  std::string line;
  uint32_t objectLinks = 0, propertyLinks = 0;
  while (std::getline(file, line)) {
    objectLinks += line.find("C: \"OO\"") != std::string::npos;
    propertyLinks += line.find("C: \"OP\"") != std::string::npos;
  }
  EXPECT_EQ(reader->ObjectConnections.GetSize(), objectLinks);
  EXPECT_EQ(reader->PropertyConnections.GetSize(), propertyLinks);
  ASSERT_EQ(reader->PropertyConnectionNames.GetSize(), propertyLinks);
  std::vector<std::string> properties;
  for (uint32_t i = 0; i < propertyLinks; i++)
    properties.push_back(Text(*reader->PropertyConnectionNames.GetElement(i)));
  // The names come in file order, and position i here belongs to entry i of PropertyConnections.
  EXPECT_EQ(properties, (std::vector<std::string>{"DiffuseColor", "Lcl Translation", "d|X"}));

  // One name per object in the block. The entries keep file order, so the first is the cube, whose
  // id is also the source of the first object link.
  ASSERT_EQ(reader->ObjectNames.GetSize(), Objects()->GetChildCount());
  EXPECT_EQ(Text(*reader->ObjectNames.GetElement(0)), "Model::Cube");
  EXPECT_EQ(reader->ObjectNames.GetKey(0), reader->ObjectConnections.GetKey(0));

  // The target: a root node named RootObject, marked for recomputation.
  ASSERT_NE(object->GetRootNode(), nullptr);
  EXPECT_EQ(object->GetRootNode()->GetName(), "RootObject");
  EXPECT_TRUE(object->GetRootNode()->IsModified());

  const std::vector<std::string> steps = log.TextsFrom("GRPFILE3DFBX::LoadDictionary");
  // The order of the steps matters: the header pass comes first, names and objects are read before
  // the connections that refer to them, and the properties step appears twice.
  EXPECT_EQ(steps, (std::vector<std::string>{"processing Dictionary : Headers", "processing Dictionary : Properties",
                                             "processing Dictionary : Names", "processing Dictionary : Objects",
                                             "processing Dictionary : Connections",
                                             "processing Dictionary : Properties", "...Connections Finished!"}));
  EXPECT_EQ(log.TextsFrom("GRPFILE3DFBX::LoadHeaderData"), std::vector<std::string>{"FBX mode: 3DS Max"});
  const std::vector<std::string> load = log.TextsFrom("GRPFILE3DFBX::Load");
  ASSERT_EQ(load.size(), 2u);
  EXPECT_EQ(load[0], "Reading FBX File gen/full.fbx");
  const std::string counts =
      "    nodes:" + std::to_string(reader->GetNodeCount()) + ",datas:" + std::to_string(reader->GetDataCount());
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // starts-with test. The load time in the middle differs from run to run, so just the beginning
  // and the tail are compared.
  EXPECT_EQ(load[1].rfind("******* FBX loaded in ", 0), 0u) << load[1];
  EXPECT_EQ(load[1].substr(load[1].size() - counts.size()), counts);
}

TEST_F(FbxReader, TheHeaderNamesTheDocumentMode) {
  struct Case {
    const char* file;
    int mode;
  };
  // An application the reader does not know gives mode 0 and the load still succeeds.
  for (const Case& c : {Case{"gen/maya.fbx", 1}, Case{"gen/full.fbx", 2}, Case{"gen/other_application.fbx", 0}}) {
    GRPOBJECT target;
    GRPFILE3DFBX fbx;
    fbx.SetObject(&target);
    EXPECT_EQ(fbx.Load(c.file), &target) << c.file;
    EXPECT_EQ(fbx.GetDocumentMode(), c.mode) << c.file;
  }
}

TEST_F(FbxReader, GlobalSettings) {
  struct Case {
    const char* file;
    bool complete;
    GRPVECTOR up;
    float unitScale, sourceScale;
    int64_t timeMode, timeProtocol;
    int32_t frameRate;
    const char* camera;
  };
  const GRPVECTOR unset(9.0f, 9.0f, 9.0f);  // what the target held before
  // The up axis sets one component and leaves the others alone: z up over 9,9,9 gives 9,9,1, and z
  // down gives 9,9,-1. Without settings, or without the unit scale, nothing is taken over and the
  // camera stays empty. A bad axis leaves the vector as it was, but the remaining settings are
  // still read.
  const std::vector<Case> cases = {
      {"gen/full.fbx", true, {9, 9, 1}, 1.0f, 1.0f, 0, 0, 0, "Producer Perspective"},
      {"gen/settings.fbx", true, {9, 1, 9}, 0.5f, 2.54f, 6, 2, 24, "Camera01"},
      {"gen/z_down.fbx", true, {9, 9, -1}, 1.0f, 1.0f, 0, 0, 0, "Producer Perspective"},
      {"gen/no_settings.fbx", false, unset, 1.0f, 1.0f, 0, 0, 0, ""},
      {"gen/no_unit_scale.fbx", false, unset, 1.0f, 1.0f, 0, 0, 0, ""},
      {"gen/bad_up_axis.fbx", true, unset, 1.0f, 1.0f, 0, 0, 0, "Producer Perspective"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GRPOBJECT target;
    // GetUpVector returns a reference, so this writes into the target itself. The value must be in
    // place before Load, which already reads the settings.
    target.GetUpVector() = unset;
    GRPFILE3DFBX fbx;
    fbx.SetObject(&target);
    fbx.SetLogFlags(0x1 | 0x2);
    LogCapture log;
    ASSERT_EQ(fbx.Load(c.file), &target);
    // Called directly because Load returns the target even when the settings are missing. It is a
    // second run after the one inside Load and must come to the same values.
    EXPECT_EQ(fbx.LoadGlobalSettings(), c.complete);
    EXPECT_EQ(target.GetUpVector().x, c.up.x);
    EXPECT_EQ(target.GetUpVector().y, c.up.y);
    EXPECT_EQ(target.GetUpVector().z, c.up.z);
    EXPECT_EQ(fbx.GetUnitScale(), c.unitScale);
    EXPECT_EQ(fbx.GetSourceUnitScale(), c.sourceScale);
    EXPECT_EQ(fbx.GetTimeMode(), c.timeMode);
    EXPECT_EQ(fbx.GetTimeProtocol(), c.timeProtocol);
    EXPECT_EQ(fbx.GetCustomFrameRate(), c.frameRate);
    EXPECT_EQ(Text(fbx.GetDefaultCamera()), c.camera);
    // A warning is expected for the bad axis alone. Missing settings show up in the return value
    // and not in the log.
    const bool warned = !log.TextsFrom("GRPFILE3DFBX::LoadGlobalSettings").empty();
    EXPECT_EQ(warned, std::string(c.file) == "gen/bad_up_axis.fbx");
  }
}

TEST_F(FbxReader, ProgressRunsToAHundredInStepsOfObjectsAndLinks) {
  ProgressCounter counter;
  counter.Subscribe(reader.get());
  ASSERT_EQ(reader->Load("gen/full.fbx"), object.get());
  // A tolerance is used because the percentage is reached in many float steps, whose rounding can
  // leave the total slightly off 100.
  EXPECT_NEAR(reader->GetProgress(), 100.0f, 1e-3f);
  // One message per object, per link and per line an array reader moved to.
  const int steps = static_cast<int>(Objects()->GetChildCount() + reader->ObjectConnections.GetSize() +
                                     reader->PropertyConnections.GetSize());
  // Strictly more, because this model has arrays whose lines bring messages of their own on top of
  // the objects and links.
  EXPECT_GT(counter.heard, steps);
}

TEST_F(FbxReader, TheFirstStackGoesToTheAnimationControlUnderTheLayerId) {
  // A stack left from an earlier load is the reader's and goes with it.
  reader->AnimationStacks.Add(100, new GRPANIMATION::STACK);
  // The handed-over stack must appear under this id, not under the 100 of the stack left in the
  // reader or an id from the file.
  reader->SetLayerId(7);
  ASSERT_EQ(reader->Load("gen/settings.fbx"), object.get());
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  ASSERT_NE(control->GetStack(7), nullptr);
  // The stack is named after the file without its folder.
  EXPECT_EQ(control->GetStack(7)->GetName(), "settings.fbx");
  // Exactly one stack: the one left over under id 100 must not be passed on along with the new
  // one.
  EXPECT_EQ(control->GetStacks().GetSize(), 1u);
  // Handed over, so no longer the reader's.
  EXPECT_TRUE(reader->AnimationStacks.IsEmpty());
  EXPECT_EQ(control->GetTimeMode(), 6);
  EXPECT_EQ(control->GetTimeProtocol(), 2);
}

TEST_F(FbxReader, FilesLargerThanThePoolsLoadWhole) {
  reader->SetLogFlags(0x40);
  LogCapture log;
  ASSERT_EQ(reader->Load("gen/many_nodes.fbx"), object.get());
  // Half a pool beyond the limit, so that a large share of the tree really comes from the heap.
  EXPECT_GT(reader->GetNodeCount(), 3 * GRPFILE3DFBX::POOL_SIZE / 2);
  // Each node has exactly one data record, so both kinds run out of their pool at the same moment
  // and their overflow counts agree.
  EXPECT_EQ(reader->GetNodeCount(), reader->GetDataCount());
  EXPECT_EQ(reader->GetNodeOverflowCount(), reader->GetNodeCount() - GRPFILE3DFBX::POOL_SIZE);
  EXPECT_EQ(reader->GetDataOverflowCount(), reader->GetDataCount() - GRPFILE3DFBX::POOL_SIZE);
  EXPECT_GE(Objects()->GetChildCount(), 2500u * 2);
  const std::vector<std::string> load = log.TextsFrom("GRPFILE3DFBX::Load");
  ASSERT_FALSE(load.empty());
  EXPECT_NE(load.back().find("nodes:" + std::to_string(reader->GetNodeCount())), std::string::npos);
}

TEST_F(FbxReader, MissingPartsFailTheLoad) {
  struct Case {
    const char* name;
    std::string text;
    const char* source;
    const char* message;
  };
  const std::string header =
      "; head\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", \"\", \"\", \"\", \"X\"\n}\n";
  const std::string objects = "Objects:  {\n\tModel: 1, \"Model::A\", \"Null\" {\n\t}\n}\n";
  const std::string links = "Connections:  {\n\tC: \"OO\",1,0\n}\n";
  // Each text lacks one block or has it empty, and the others are whole, so the load gets exactly
  // as far as the pass that needs that block. The source names the function whose log line must
  // report it.
  const std::vector<Case> cases = {
      {"no_header.fbx", "; head\n" + objects + links, "GRPFILE3DFBX::LoadDictionary",
       "FBX: Error loading header data no_header.fbx!"},
      {"no_links.fbx", header + objects, "GRPFILE3DFBX::LoadConnectionsAndProperties",
       "FBX: Error no Connections Node"},
      {"empty_links.fbx", header + objects + "Connections:  {\n}\n", "GRPFILE3DFBX::LoadConnectionsAndProperties",
       "FBX: Error no Connections on File empty_links.fbx!"},
      {"no_objects.fbx", header + links, "GRPFILE3DFBX::LoadNameData", "FBX: Error, No Objects Node in File"},
      {"empty_objects.fbx", header + "Objects:  {\n}\n" + links, "GRPFILE3DFBX::LoadDictionary",
       "FBX: Error loading data on File empty_objects.fbx!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flag 0x1 lets the error messages out. With 0 the load must fail in the same way, but without
    // a single line in the log.
    for (uint32_t flags : {0x1u, 0x0u}) {
      GRPOBJECT target;
      GRPFILE3DFBX fbx;
      fbx.SetObject(&target);
      fbx.SetLogFlags(flags);
      LogCapture log;
      EXPECT_EQ(fbx.Load(Write(c.name, c.text).c_str()), nullptr);
      const std::vector<std::string> texts = log.TextsFrom(c.source);
      EXPECT_EQ(Contains(texts, c.message), flags != 0);
      EXPECT_EQ(log.lines.empty(), flags == 0);
    }
  }

  // A file that cannot be opened is reported whatever the flags.
  reader->SetLogFlags(0);
  LogCapture log;
  EXPECT_EQ(reader->Load("gen/missing.fbx"), nullptr);
  // Exactly one line: the load stops at the unopened file, and no later pass adds a message of its
  // own.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, 4);
  EXPECT_EQ(log.lines[0].text, "Unable to open FBX file : gen/missing.fbx");
}

// A reader whose final set-up fails: the load fails with it.
class FailingSetupReader : public GRPFILE3DFBX {
 public:
  bool Setup(GRPOBJECT*) override { return false; }
};

TEST_F(FbxReader, AFailedSetupFailsTheLoad) {
  auto fbx = std::make_unique<FailingSetupReader>();
  GRPOBJECT target;
  fbx->SetObject(&target);
  fbx->SetLogFlags(0);  // the message comes whatever the flags
  LogCapture log;
  EXPECT_EQ(fbx->Load("gen/full.fbx"), nullptr);
  const std::vector<std::string> texts = log.TextsFrom("GRPFILE3DFBX::Load");
  // With the flags at 0 the usual start and finish messages of Load are absent, so the set-up
  // error is the single one left.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "FBX Failed during setup phase");
  EXPECT_EQ(log.lines.back().level, 4);
  // The same file with the reader's own set-up loads.
  EXPECT_EQ(reader->Load("gen/full.fbx"), object.get());
}

// The loader picks this reader for ".fbx" in any case and passes its
// progress on with the reader as sender; a failed read leaves no object.
TEST_F(FbxReader, TheModelLoaderRunsThisReader) {
  std::filesystem::copy_file(root + "/graphics/gen/full.fbx", root + "/graphics/gen/Upper.FBX",
                             std::filesystem::copy_options::overwrite_existing);
  // No object is set on the loader, so Load makes one and returns it.
  GRPFILE3D loader;
  ProgressCounter counter;
  counter.Subscribe(&loader);
  GRPOBJECT* loaded = loader.Load("gen/Upper.FBX");
  ASSERT_NE(loaded, nullptr);
  // The cast gives null for any other kind of reader, so this is the check that the upper-case
  // suffix chose the FBX one.
  auto* fbx = dynamic_cast<GRPFILE3DFBX*>(loader.GetReader());
  ASSERT_NE(fbx, nullptr);
  EXPECT_EQ(fbx->GetObject(), loaded);
  EXPECT_EQ(loaded->GetRootNode()->GetName(), "RootObject");
  EXPECT_GT(counter.heard, 0);
  // The counter subscribed to the loader, yet the sender is the reader: messages are passed on
  // with their original subject. The cast makes both sides pointers to the same base class before
  // they are compared.
  EXPECT_EQ(counter.sender, static_cast<GRPSUBJECT*>(fbx));
  EXPECT_NEAR(loader.GetReader()->GetProgress(), 100.0f, 1e-3f);
  // The loader has to let go of the object before it is deleted, or it would be left with a
  // pointer to freed memory for the next load.
  loader.SetObject(nullptr);
  delete loaded;  // the caller's now

  LogCapture log;
  // The same loader is used again, so this also shows that nothing from the successful load
  // lingers in the loader or its reader.
  EXPECT_EQ(loader.Load("gen/missing.fbx"), nullptr);
  EXPECT_EQ(loader.GetObject(), nullptr);
  EXPECT_EQ(loader.GetReader()->GetObject(), nullptr);
}

// Readers with different skip lists on two threads at once: each keeps its
// own place in its list, and each gets the tree it gets alone.
TEST_F(FbxReader, ReadersOnTwoThreadsDoNotDisturbEachOther) {
  const uint32_t masks[2] = {1021, 0x4};
  std::string alone[2];
  for (int i = 0; i < 2; i++) {
    GRPOBJECT target;
    GRPFILE3DFBX fbx;
    fbx.SetObject(&target);
    fbx.SetLoadFlags(masks[i]);
    ASSERT_EQ(fbx.Load("gen/full.fbx"), &target);
    alone[i] = Dump(fbx.GetRootNode());
  }
  // The two masks must give different trees. If they did not, a mix-up between the threads' skip
  // lists would go unnoticed below.
  ASSERT_NE(alone[0], alone[1]);

  // Each thread writes its own element, and separate array elements may be written at the same
  // time without a lock. The main thread reads them after both joins.
  bool same[2] = {true, true};
  // Captures the locals by reference, which holds because both threads are joined before this
  // function returns.
  auto run = [&](int i) {
    for (int round = 0; round < 20; round++) {
      GRPOBJECT target;
      GRPFILE3DFBX fbx;
      fbx.SetObject(&target);
      fbx.SetLoadFlags(masks[i]);
      // Once a round fails the flag stays false, and the short circuit skips the loads of the
      // remaining rounds. Results are kept in flags and checked on the main thread.
      same[i] = same[i] && fbx.Load("gen/full.fbx") == &target && Dump(fbx.GetRootNode()) == alone[i];
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

// A second load on one reader starts from scratch: the same tree, counts and
// skip list, the first tree's records released.
TEST_F(FbxReader, ASecondLoadStartsAfresh) {
  reader->SetLoadFlags(0x8);
  ASSERT_EQ(reader->Load("gen/full.fbx"), object.get());
  const std::string first = Dump(reader->GetRootNode());
  const uint64_t nodes = reader->GetNodeCount();
  const uint32_t names = reader->ObjectNames.GetSize();
  // The seven basic names plus four added by mask 0x8. The same 11 after the second load shows
  // that the mask's names are not appended again, which would give 15.
  EXPECT_EQ(reader->GetSkipList().GetSize(), 11u);
  ASSERT_EQ(reader->Load("gen/full.fbx"), object.get());
  EXPECT_EQ(Dump(reader->GetRootNode()), first);
  EXPECT_EQ(reader->GetNodeCount(), nodes);
  EXPECT_EQ(reader->ObjectNames.GetSize(), names);
  EXPECT_EQ(reader->GetSkipList().GetSize(), 11u);
}

}  // namespace
