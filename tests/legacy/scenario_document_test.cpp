// The scenario document in both dialects: where sections are found, what an
// absent section logs, the declaration sections' tables with each reader's
// rules, number and truth readings, definitions and their lookup, the kept
// language, Clear, the declarations routine and the file-name rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AI.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENARIODOCUMENT.h"
#include "RESOURCEFOLDERS.h"
#include "ScenarioFixture.h"
#include "XML.h"
#include "ZVAR.h"

namespace scenario {
namespace {

typedef std::vector<std::pair<std::string, std::string>> PAIRS;

struct Dialect {
  const char* name;
  GRPSCENARIODOCUMENT::DIALECT dialect;
  const char* prefix;  // the reader's class in message sources
};

const Dialect dialects[] = {
    {"older", GRPSCENARIODOCUMENT::OLDER, "GRPFILE3DXML"},
    {"newer", GRPSCENARIODOCUMENT::NEWER, "GRPMODELXML"},
};

std::string Name(const ::testing::TestParamInfo<Dialect>& info) { return info.param.name; }

class ScenarioDocument : public ScenarioFolder, public ::testing::WithParamInterface<Dialect> {
 protected:
  // Parses the text and walks its sections into `controller`; the root
  // stays in `xml`.
  bool Parse(const std::string& text, const char* path = "doc.xml") {
    XML::ELEMENT* root = xml.Load(text.c_str());
    EXPECT_NE(root, nullptr);
    scenario.SetDocumentPath(path);
    scenario.SetController(&controller);
    return scenario.ParseFile(root);
  }
  bool Older() const { return GetParam().dialect == GRPSCENARIODOCUMENT::OLDER; }
  std::string Source(const char* method) const { return std::string(GetParam().prefix) + "::" + method; }
  std::vector<std::string> WalkLines() const { return log.TextsFrom(Source("ParseFile")); }

  RAPIDXML xml;
  AI::CONTROLLER controller;
  GRPSCENARIODOCUMENT scenario{GetParam().dialect};
};

INSTANTIATE_TEST_SUITE_P(BothReaders, ScenarioDocument, ::testing::ValuesIn(dialects), Name);

// ---------------------------------------------------------------- sections

TEST_P(ScenarioDocument, SectionsAreTheRootsFirstDirectChildOfTheName) {
  ASSERT_TRUE(
      Parse("<whatever><wrapper><definitions><d name='deep' value='5'/></definitions></wrapper>"
            "<definitions><d name='a' value='1'/></definitions>"
            "<definitions><d name='b' value='2'/></definitions></whatever>"));
  ASSERT_EQ(scenario.GetDefinitions().size(), 1u);
  EXPECT_EQ(scenario.GetDefinitions()[0].first, "a");
  EXPECT_EQ(GRPSCENARIODOCUMENT::FindSection(xml.GetRoot(), "wrapper"), xml.GetRoot()->GetElement(0));
  EXPECT_EQ(GRPSCENARIODOCUMENT::FindSection(xml.GetRoot(), "Definitions"), nullptr);  // case counts
}

TEST_P(ScenarioDocument, AbsentSectionsLogByTheirRow) {
  ASSERT_TRUE(Parse(FixtureText("sparse.xml"), "sparse.xml"));
  std::vector<std::pair<int, std::string>> expected = {
      {4, "No head present on document: sparse.xml"},        {4, "No config present on document: sparse.xml"},
      {4, "No definitions present on document: sparse.xml"}, {4, "No strings present on document: sparse.xml"},
      {1, "No texts present on document: sparse.xml"},
  };
  if (!Older()) expected.push_back({1, "No gui present on document: sparse.xml"});
  expected.push_back({1, "No commands present on document: sparse.xml"});
  std::vector<std::pair<int, std::string>> heard;
  for (const LogLine& line : log.From(Source("ParseFile"))) heard.push_back({line.level, line.text});
  EXPECT_EQ(heard, expected);
}

TEST_P(ScenarioDocument, AFailingSectionEndsTheWalk) {
  EXPECT_FALSE(Parse(FixtureText("fontless.xml")));
  EXPECT_TRUE(scenario.GetDefinitions().empty());  // the section after it is not read
  const std::vector<std::string> lines = WalkLines();
  const bool logged = std::find(lines.begin(), lines.end(), "Error proccessing Config") != lines.end();
  EXPECT_EQ(logged, !Older());
}

// ---------------------------------------------------------------- declarations

TEST_P(ScenarioDocument, DeclarationsFollowTheReadersRules) {
  ASSERT_TRUE(Parse(FixtureText("declarations.xml"), "declarations.xml"));

  // head: the older keeps duplicates, the newer the last value of a key.
  const PAIRS olderHead = {{"title", "First"}, {"author", "Someone"}, {"title", "Second"}};
  const PAIRS newerHead = {{"title", "Second"}, {"author", "Someone"}};
  EXPECT_EQ(scenario.GetHead(), Older() ? olderHead : newerHead);

  // config: only the first section; the font's description per dialect.
  ASSERT_EQ(scenario.GetFonts().size(), 1u);
  const GRPSCENARIODOCUMENT::FONT& font = *scenario.GetFonts()[0];
  EXPECT_EQ(font.name, "body");
  EXPECT_EQ(font.file, "DejaVuSans.ttf");
  EXPECT_EQ(font.description.quality, 12);          // "12px"
  EXPECT_FLOAT_EQ(font.description.extrude, 1.5f);  // " 1.5"
  EXPECT_TRUE(font.description.back);
  EXPECT_EQ(font.description.front, !Older());  // "yes": true only for the newer reader
  GRPFONT* loaded = GRPOBJECTBUILDER::GetInstance()->GetFontManager()->GetFont("body");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetDescription().front, !Older());

  ASSERT_EQ(scenario.GetLights().size(), 2u);
  EXPECT_EQ(scenario.GetLights()[0]->name, "Lamp");
  EXPECT_EQ(scenario.GetLights()[0]->given, 0x1u);
  EXPECT_FLOAT_EQ(scenario.GetLights()[0]->multiplier, 2.0f);
  EXPECT_EQ(scenario.GetLights()[1]->given, 0x12u);  // "abc" is given, and reads 0
  EXPECT_FLOAT_EQ(scenario.GetLights()[1]->constant, 0.5f);
  EXPECT_FLOAT_EQ(scenario.GetLights()[1]->cubic, 0.0f);

  const GRPVECTOR& scale = scenario.GetScale();
  EXPECT_FLOAT_EQ(scale.x, 2.0f);
  EXPECT_FLOAT_EQ(scale.y, Older() ? 0.0f : 1.0f);  // the older reads absent components as 0
  EXPECT_FLOAT_EQ(scale.z, Older() ? 0.0f : 1.0f);

  // definitions: the first of a name wins in both; numbers never throw.
  EXPECT_EQ(scenario.GetValueByDefinition("twice"), 1);
  EXPECT_EQ(scenario.GetValueByDefinition("novalue"), 0);
  EXPECT_EQ(scenario.GetValueByDefinition("spaced"), 7);
  EXPECT_EQ(scenario.GetValueByDefinition("suffixed"), 12);
  EXPECT_EQ(scenario.GetValueByDefinition("wordy"), 0);
  EXPECT_EQ(scenario.GetValueByDefinition("fromstrings"), 40);  // nested in "strings"
  EXPECT_EQ(scenario.GetDefinitions().size(), Older() ? 7u : 6u);
  const std::vector<std::string> redefinitions = log.TextsFrom("GRPMODELXML::ProcessDefinitions");
  EXPECT_EQ(redefinitions, Older() ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Error! Redefinition of twice:1 as twice:2"});

  // strings: only "es", the default; the older sorts by id and keeps a
  // string without value, the newer keeps document order and skips it.
  ASSERT_EQ(scenario.GetLanguages().size(), 1u);
  EXPECT_EQ(scenario.GetLanguages()[0]->name, "");
  const PAIRS olderStrings = {{"alpha", "Otra vez"}, {"empty", ""}, {"zeta", "Zeta"}};
  const PAIRS newerStrings = {{"zeta", "Zeta"}, {"alpha", "Hola"}, {"alpha", "Otra vez"}};
  EXPECT_EQ(scenario.GetLanguages()[0]->strings, Older() ? olderStrings : newerStrings);

  // The nested "layers" is not a section.
  const std::vector<std::string> lines = WalkLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "No layers present on document: declarations.xml"), lines.end());
}

TEST_P(ScenarioDocument, UnknownDefinitionIsZeroWithItsLine) {
  EXPECT_EQ(scenario.GetValueByDefinition("nowhere"), 0);
  EXPECT_EQ(log.TextsFrom(Source("GetValueByDefinition")),
            std::vector<std::string>{"Definition name not found: nowhere"});
}

TEST_P(ScenarioDocument, NamelessDefinitionFailsOnlyTheOlderReader) {
  EXPECT_EQ(Parse(FixtureText("nameless_definition.xml")), !Older());
  if (Older()) {
    EXPECT_EQ(scenario.GetDefinitions().size(), 1u);  // read up to the failure
    EXPECT_TRUE(WalkLines().size() >= 1u);
  } else {
    EXPECT_EQ(scenario.GetValueByDefinition(""), 3);
  }
}

TEST_P(ScenarioDocument, MissingDefaultKeepsOnlyAnEmptyNamedLanguage) {
  ASSERT_TRUE(
      Parse("<r><strings><language name='en'><string id='a' value='A'/></language>"
            "<language name=''><string id='b' value='B'/></language><language/></strings></r>"));
  ASSERT_EQ(scenario.GetLanguages().size(), 1u);
  EXPECT_EQ(scenario.GetLanguages()[0]->strings, (PAIRS{{"b", "B"}}));
}

TEST_P(ScenarioDocument, LaterFontOrLightOfANameReplacesOnlyInTheNewerReader) {
  ASSERT_TRUE(
      Parse("<r><config><light name='L' multiplier='1'/><light name='L' linearattenuattion='3'/>"
            "<font name='f' file='DejaVuSans.ttf' quality='1'/><font name='f' file='DejaVuSans.ttf' "
            "quality=''/></config></r>"));
  ASSERT_EQ(scenario.GetLights().size(), Older() ? 2u : 1u);
  EXPECT_EQ(scenario.GetLights().back()->given, 0x4u);
  ASSERT_EQ(scenario.GetFonts().size(), Older() ? 2u : 1u);
  // An empty quality: absent for the older reader, 0 for the newer.
  EXPECT_EQ(scenario.GetFonts().back()->description.quality, Older() ? 3 : 0);
}

TEST_P(ScenarioDocument, ClearKeepsHeadAndDefinitionsOnlyInTheOlderReader) {
  ASSERT_TRUE(Parse(FixtureText("declarations.xml")));
  scenario.Clear();
  EXPECT_TRUE(scenario.GetFonts().empty());
  EXPECT_TRUE(scenario.GetLights().empty());
  EXPECT_TRUE(scenario.GetLanguages().empty());
  EXPECT_EQ(scenario.GetHead().empty(), !Older());
  EXPECT_EQ(scenario.GetDefinitions().empty(), !Older());
  EXPECT_EQ(scenario.GetValueByDefinition("twice"), Older() ? 1 : 0);
}

// ---------------------------------------------------------------- declarations routine

TEST_P(ScenarioDocument, DeclarationsRoutineFillsColoursAndVariables) {
  AI::CONTROLLER controller;
  scenario.SetController(&controller);
  XML::ELEMENT* root = xml.Load(
      "<declarations>"
      "<definitions><d name='RED' value='3'/><d name='V1' value='1'/><d name='V2' value='2'/>"
      "<d name='V3' value='3'/><d name='V4' value='4'/><d name='V5' value='5'/><d name='V6' value='6'/></definitions>"
      "<colors><color id='RED' value='rgba(1,0,0,1)'/></colors>"
      "<variables><variable id='V1' value='bool:yes'/><variable id='V2' value='int:42px'/>"
      "<variable id='V3' value='float:2.5'/><variable id='V4' value='string:hi'/>"
      "<variable id='V5' value='color:RED'/><variable id='V6' value='int:1:2'/>"
      "<variable id='V6' value='string:again'/><variable id='UNKNOWN' value='int:9'/></variables>"
      "</declarations>");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(scenario.ProcessDeclarations(root));
  ASSERT_EQ(scenario.GetColors().count(3), 1u);
  EXPECT_FLOAT_EQ(scenario.GetColors().at(3)->GetR(), 1.0f);

  ZMAP<int32_t, ZVAR*>& variables = controller.GetVariables();
  auto text = [&](int32_t id) {
    ZVAR* value = variables.Get(id);
    return value ? value->GetStdString() : std::string("<none>");
  };
  EXPECT_EQ(variables.Get(1)->GetInteger(), Older() ? 1 : 0);  // "yes": true only for the older reader
  EXPECT_EQ(variables.Get(2)->GetInteger(), 42);
  EXPECT_FLOAT_EQ(variables.Get(3)->GetFloat(), 2.5f);
  EXPECT_EQ(text(4), "hi");
  EXPECT_EQ(text(5), "rgba(255,0,0,255)");
  EXPECT_EQ(text(6), "again");  // a later variable of an id replaces it
  // An unknown id is 0: skipped by the older reader, stored by the newer.
  EXPECT_EQ(variables.Find(0) >= 0, !Older());
}

// ---------------------------------------------------------------- file names

// The engine's one name rule: relative, no ".." step at all (not even one
// that would stay in the resource tree), no backslash.
TEST(ScenarioFileNames, OnlyRelativeNamesWithoutParentStepsPass) {
  const std::pair<const char*, bool> cases[] = {
      {"DejaVuSans.ttf", true},  {"sub/face.ttf", true},    {"./a.ttf", true},
      {"../fonts/a.ttf", false}, {"a/../../b.ttf", false},  {"", false},
      {"/etc/passwd", false},    {"\\share\\a.ttf", false}, {"C:/fonts/a.ttf", false},
      {"../../a.ttf", false},    {"..\\..\\a.ttf", false},  {"a/../../../b.ttf", false},
  };
  for (const auto& [name, inside] : cases)
    EXPECT_EQ(GRPSCENARIODOCUMENT::FileNamePasses(name, "fonts"), inside) << name;
  RESOURCEFOLDERS::Destroy();
}

}  // namespace
}  // namespace scenario
