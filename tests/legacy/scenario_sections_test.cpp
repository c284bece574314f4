// The scenario sections that make the state machine and the model list, in
// both dialects: layers, states with their tracks, steps and transitions,
// milestones, overlays, texts and commands. Each section has a table of
// documents; every row runs through both readers and states each reader's
// expected result (a compact description of what the section made), so the
// readers' differences are rows of the table.
//
// Sections: fixture; layers; states; milestones; overlays; texts; commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"
#include "LogCapture.h"
#include "ScenarioSectionTable.h"
#include "XML.h"
#include "ZVAR.h"

namespace scenario {
namespace {

// ---------------------------------------------------------------- fixture

class ScenarioSections : public SectionTable {};

// Each TEST_P of this suite runs once per entry of dialects, with that entry as GetParam(), and
// Name supplies the suffix of the test's name. A plain TEST, such as the element search further
// down, stays outside this and runs once.
INSTANTIATE_TEST_SUITE_P(BothReaders, ScenarioSections, ::testing::ValuesIn(dialects), Name);

// Each test's document begins with these.
const std::string definitions =
    "<definitions><d name='L1' value='1'/><d name='L2' value='2'/><d name='THREE' value='3'/>"
    "<d name='S1' value='11'/><d name='S2' value='12'/><d name='A1' value='21'/><d name='A2' value='22'/>"
    "<d name='KEY' value='40'/><d name='P1' value='51'/><d name='P2' value='52'/><d name='RED' value='60'/>"
    "</definitions>";

// ---------------------------------------------------------------- layers

// "ok id status flags loop speed start..end trim" of the first layer.
std::string DescribeLayer(Walk& walk) {
  std::ostringstream out;
  // The outcome is written apart from the layer because a failed read can still leave layers
  // behind: "failed none" states both that the read failed and that nothing was kept.
  out << (walk.ok ? "ok" : "failed");
  if (walk.scenario.GetLayers().empty()) return out.str() + " none";
  // Later layers do not show in the text, so a row can only state something about the first one.
  // What happens to a second or third layer is checked in tests of their own below.
  const GRPSCENARIODOCUMENT::LAYER& layer = *walk.scenario.GetLayers()[0];
  // The cast makes trimFlags print as a number even if the field is byte-sized, which a stream
  // would otherwise write as a character.
  out << " " << layer.id << " " << (layer.status ? "on" : "off") << " " << Hex(layer.flags) << " loop" << layer.loop
      << " x" << layer.speed << " " << layer.trimStart << ".." << layer.trimEnd << " trim" << int(layer.trimFlags);
  return out.str();
}

// Odd words and unknown ids do not fail the read but fall back: loop='Repeat' gives loop0,
// status='TRUE' gives off, and id='NOPE' gives id 0. In these rows it is an empty file or an empty
// id that fails it. Elements not called layer are passed over.
TEST_P(ScenarioSections, LayerTable) {
  // The attributes are spliced into a layer that already has a file and an id, so a row shows the
  // effect of its own attributes alone. The id prints as 1, the value of L1. Rows that need
  // another file or id write out the whole section.
  auto layer = [](const std::string& attributes) {
    return definitions + "<layers><layer file='a.fbx' id='L1' " + attributes + "/></layers>";
  };
  // Flags are bits joined together: 'Geometry|Materials Lights' gives 0x4E, which is 0x40 + 0x8 +
  // 0x4 + 0x2, with a bar or a space between the words. With no known word the value stays 0x8.
  // 'AllLocatorsCameras' gives the same 0x3FD as 'All', so words count without a separator. The
  // trim number records which attributes were present, 1 for the start and 2 for the end, 3 for
  // both; that is why "wide trim" shows trim2 even where the value itself reads 0.
  const std::vector<Row> rows = {
      {"defaults", layer(""), "ok 1 off 0x8 loop0 x1 0..0 trim0", "ok 1 off 0x8 loop0 x1 0..0 trim0"},
      {"three words", layer("flags='Geometry|Materials Lights'"), "ok 1 off 0x4E loop0 x1 0..0 trim0",
       "ok 1 off 0x4E loop0 x1 0..0 trim0"},
      {"All", layer("flags='All'"), "ok 1 off 0x3FD loop0 x1 0..0 trim0", "ok 1 off 0x3FD loop0 x1 0..0 trim0"},
      {"run together", layer("flags='AllLocatorsCameras'"), "ok 1 off 0x3FD loop0 x1 0..0 trim0",
       "ok 1 off 0x3FD loop0 x1 0..0 trim0"},
      {"case counts", layer("flags='geometry LIGHTS'"), "ok 1 off 0x8 loop0 x1 0..0 trim0",
       "ok 1 off 0x8 loop0 x1 0..0 trim0"},
      {"repeat", layer("loop='repeat' speed='2.5'"), "ok 1 off 0x8 loop1 x2.5 0..0 trim0",
       "ok 1 off 0x8 loop1 x2.5 0..0 trim0"},
      {"pingpong", layer("loop='pingpong'"), "ok 1 off 0x8 loop2 x1 0..0 trim0", "ok 1 off 0x8 loop2 x1 0..0 trim0"},
      {"none", layer("loop='none'"), "ok 1 off 0x8 loop0 x1 0..0 trim0", "ok 1 off 0x8 loop0 x1 0..0 trim0"},
      {"Repeat", layer("loop='Repeat'"), "ok 1 off 0x8 loop0 x1 0..0 trim0", "ok 1 off 0x8 loop0 x1 0..0 trim0"},
      {"status yes", layer("status='yes'"), "ok 1 on 0x8 loop0 x1 0..0 trim0", "ok 1 on 0x8 loop0 x1 0..0 trim0"},
      {"status TRUE", layer("status='TRUE'"), "ok 1 off 0x8 loop0 x1 0..0 trim0", "ok 1 off 0x8 loop0 x1 0..0 trim0"},
      {"both trims", layer("trim_start='10' trim_end='20'"), "ok 1 off 0x8 loop0 x1 10..20 trim3",
       "ok 1 off 0x8 loop0 x1 10..20 trim3"},
      {"end trim only", layer("trim_end='20'"), "ok 1 off 0x8 loop0 x1 0..20 trim2",
       "ok 1 off 0x8 loop0 x1 0..20 trim2"},
      {"negative trim", layer("trim_start='-5'"), "ok 1 off 0x8 loop0 x1 -5..0 trim1",
       "ok 1 off 0x8 loop0 x1 -5..0 trim1"},
      // The older reads 32 bits (out of range reads 0), the newer 64.
      {"wide trim", layer("trim_end='5000000000'"), "ok 1 off 0x8 loop0 x1 0..0 trim2",
       "ok 1 off 0x8 loop0 x1 0..5000000000 trim2"},
      {"unknown id", definitions + "<layers><layer file='a.fbx' id='NOPE'/></layers>",
       "ok 0 off 0x8 loop0 x1 0..0 trim0", "ok 0 off 0x8 loop0 x1 0..0 trim0"},
      {"empty file", definitions + "<layers><layer file='' id='L1'/></layers>", "failed none", "failed none"},
      {"empty id", definitions + "<layers><layer file='a.fbx' id=''/></layers>", "failed none", "failed none"},
      {"other children", definitions + "<layers><file file='a.fbx' id='L1'/></layers>", "ok none", "ok none"},
  };
  RunTable(rows, DescribeLayer);
}

// The number in the message counts from 0 over all children of the section, not over the layers
// alone. In the second document <note/> takes position 0, so the only layer there is already
// "Layer 1".
TEST_P(ScenarioSections, LayerWithoutFileOrIdIsNamedByItsPosition) {
  auto walk = Read(definitions +
                   "<layers><layer file='a.fbx' id='L1'/><layer id='L2'/><layer file='c.fbx' id='L2'/>"
                   "</layers><states/>");
  EXPECT_FALSE(walk->ok);
  // The third layer, c.fbx, is complete but follows the broken one. A size of 1 therefore also
  // shows that reading stops at the first error.
  ASSERT_EQ(walk->scenario.GetLayers().size(), 1u);  // read before the failure, kept until Clear
  EXPECT_EQ(log.TextsFrom(Source("ProcessLayers")),
            std::vector<std::string>{"Layer 1 defined without a file definition"});
  // The newer reader names the section; the sections after it are not read.
  EXPECT_EQ(Logged("ParseFile", "Error proccessing layers"), !Older());
  // The document has no milestones section, so this message would be the sign that the walk had
  // gone on past the failed layers.
  EXPECT_FALSE(Logged("ParseFile", "No milestones present on document: sections.xml"));

  // Drops the messages of the first read, so that the exact comparison below sees those of the
  // second read alone.
  log.lines.clear();
  walk = Read(definitions + "<layers><note/><layer file='a.fbx'/></layers>");
  EXPECT_FALSE(walk->ok);
  EXPECT_EQ(log.TextsFrom(Source("ProcessLayers")),
            std::vector<std::string>{"Layer 1 defined without an id definition"});
}

TEST_P(ScenarioSections, LayerOptionsRepeatedIdsAndListing) {
  // The section holds a repeated id and an undefined one, and neither fails the read. The
  // undefined one is stored with its name, which is how the third layer can still be told apart.
  auto walk = Read(definitions +
                   "<layers order='REVERSED' extra='x'><layer file='a.fbx' id='L1'/><layer file='b.fbx' id='L1'/>"
                   "<layer file='c.fbx' id='NOPE'/></layers>");
  ASSERT_TRUE(walk->ok);
  GRPSCENARIODOCUMENT& scenario = walk->scenario;
  // The options are an ordered list of pairs, so the comparison also fixes their order, that of
  // the attributes in the document. An attribute with an unfamiliar name such as extra is kept
  // like any other.
  const std::vector<std::pair<std::string, std::string>> options = {{"order", "REVERSED"}, {"extra", "x"}};
  EXPECT_EQ(scenario.GetLayerOptions(), options);
  ASSERT_EQ(scenario.GetLayers().size(), 3u);  // both layers of L1 kept
  // The search takes the definition's value, 1 for L1, and returns the first of the two layers
  // sharing it. The layer of b.fbx is reached through the list instead.
  EXPECT_EQ(scenario.FindLayer(1), scenario.GetLayers()[0].get());
  EXPECT_EQ(scenario.GetLayers()[1]->file, "b.fbx");
  EXPECT_EQ(scenario.GetLayers()[2]->name, "NOPE");

  // The older reader lists what it read (not byte for byte: the zero flags
  // on "%s" pad differently); the newer writes an unknown id to the log file.
  std::vector<std::string> lines;
  // Level 1 picks out the listing, so that messages of other levels from the same source do not
  // disturb the count of one line per layer.
  for (const LogLine& line : log.From(Source("ProcessLayers")))
    if (line.level == 1) lines.push_back(line.text);
  // This has to be an ASSERT: lines[1] is read below and must exist.
  ASSERT_EQ(lines.size(), Older() ? 3u : 0u);
  if (Older()) {
    // rfind with a start position of 0 can match only at the very beginning, so a result of 0
    // means "starts with". The rest of the line is checked in pieces around the padding.
    EXPECT_EQ(lines[1].rfind("[001] : Id : 001 Name: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("b.fbx Status: "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("false Flags: 8 Loop:0 Speed: 1.000000"), std::string::npos) << lines[1];
  }
  // The messages are counted instead of searched for, so a message written twice would fail too.
  // Each comparison adds 0 or 1.
  int invalid = 0;
  for (const LogLine& line : log.From(Source("ProcessLayers")))
    invalid += line.level == 4 && line.text == "Invalid layer definition NOPE";
  EXPECT_EQ(invalid, Older() ? 0 : 1);

  // Clear keeps the older reader's options only.
  scenario.Clear();
  EXPECT_TRUE(scenario.GetLayers().empty());
  EXPECT_EQ(scenario.GetLayerOptions().empty(), !Older());
}

// ---------------------------------------------------------------- states

std::string DescribeAnimation(AI::ANIMATION* animation) {
  // The attached animations show just name, stack id, loops and milestone. In the expected texts
  // they appear as "+[22 l4 m5]", with nothing before the 22, which means that their name is
  // empty, unlike that of the step they belong to.
  std::ostringstream out;
  out << animation->GetName() << ":" << animation->GetStackId() << " l" << animation->loops << " m"
      << animation->milestone << " a" << animation->accept << " s" << animation->onStart << " e" << animation->onEnd;
  ZVECTOR<AI::ANIMATION*>& attached = animation->GetAttached();
  for (uint32_t i = 0; i < attached.GetSize(); ++i) {
    AI::ANIMATION* more = attached.Get(i);
    out << " +[" << more->GetName() << more->GetStackId() << " l" << more->loops << " m" << more->milestone << "]";
  }
  return out.str();
}

// "default/verbose | state: track{steps} ... acc[] rej[]" of the controller.
std::string DescribeStates(Walk& walk) {
  std::ostringstream out;
  AI::CONTROLLER& controller = walk.controller;
  out << controller.GetDefaultState() << (controller.IsVerbose() ? " verbose" : "");
  ZMAP<int32_t, AI::STATE*>& states = controller.GetStates();
  for (uint32_t s = 0; s < states.GetSize(); ++s) {
    AI::STATE* state = states.GetElement(s);
    // The name and the map's key are printed side by side, because they can disagree: an undefined
    // id keeps its text as the name while its key is 0, as in "NOPE=0".
    out << " | " << state->GetName() << "=" << states.GetKey(s) << ":";
    ZVECTOR<AI::TRACK*>& tracks = state->GetTracks();
    for (uint32_t t = 0; t < tracks.GetSize(); ++t) {
      AI::TRACK* track = tracks.Get(t);
      out << " " << track->name << "{";
      ZVECTOR<AI::ANIMATION*>& steps = track->GetAnimations();
      for (uint32_t a = 0; a < steps.GetSize(); ++a) out << (a ? "; " : "") << DescribeAnimation(steps.Get(a));
      out << "}";
    }
    // The lists are copied into standard vectors to be handed to Join.
    std::vector<int32_t> accept, reject;
    for (uint32_t i = 0; i < state->GetAcceptList().GetSize(); ++i) accept.push_back(state->GetAcceptList().Get(i));
    for (uint32_t i = 0; i < state->GetRejectList().GetSize(); ++i) reject.push_back(state->GetRejectList().Get(i));
    // Both lists are printed as soon as one has an entry, so a state with accepts alone shows an
    // empty rej[]. A state with neither prints nothing here, which keeps the other rows short.
    if (!accept.empty() || !reject.empty()) out << " acc[" << Join(accept) << "] rej[" << Join(reject) << "]";
  }
  return out.str();
}

// Tracks come from animations and from track elements, and the animations come first whatever the
// document's order: t1, a, t2 is read as a, t1, t2. They are also found inside other elements, as
// the nested row shows. A second state with a key already taken is dropped, so the three states
// without a known id, which all get key 0, leave only the first, NOPE.
TEST_P(ScenarioSections, StateTable) {
  auto states = [](const std::string& attributes, const std::string& children) {
    return definitions + "<states " + attributes + ">" + children + "</states>";
  };
  // A step begins with loops 0 and milestone -1, an attached animation with loops 1. For accept,
  // 'finished' gives 2, 'always' 1 and an unknown word 0. The onEnd words do not add up as layer
  // flags do: 'notify' alone gives 64, yet 'rewind notify' gives 4 and not 68. Any child of a step
  // with an id attaches, whatever its element is called, and a step without an id makes no
  // animation. Of several transitions elements the first one counts.
  const std::vector<Row> rows = {
      {"track order", states("", "<state id='S1'><track name='t1'/><animations name='a'/><track name='t2'/></state>"),
       "0 | S1=11: a{} t1{} t2{}", "0 | S1=11: a{} t1{} t2{}"},
      {"no tracks; steps without id",
       states("", "<state id='S1'/><state id='S2'><animations><step/></animations></state>"), "0 | S1=11: | S2=12: {}",
       "0 | S1=11: | S2=12: {}"},
      {"step defaults, attached without passes",
       states("", "<state id='S1'><animations><step id='A1'><attach id='A2'/></step></animations></state>"),
       "0 | S1=11: {A1:21 l0 m-1 a0 s0 e0 +[22 l1 m-1]}", "0 | S1=11: {A1:21 l0 m-1 a0 s0 e0 +[22 l1 m-1]}"},
      {"step values",
       states("",
              "<state id='S1'><animations><step id='A1' loops='3' milestone='2' accept='finished' "
              "onStart='forward pause' onEnd='rewind notify'><x id='A2' passes='4' milestone='5'/></step>"
              "<step id='A2' accept='always' onEnd='notify'/><step id='A1' accept='sometimes' onStart='stop'/>"
              "</animations></state>"),
       "0 | S1=11: {A1:21 l3 m2 a2 s2 e4 +[22 l4 m5]; A2:22 l0 m-1 a1 s0 e64; A1:21 l0 m-1 a0 s0 e0}",
       "0 | S1=11: {A1:21 l3 m2 a2 s2 e4 +[22 l4 m5]; A2:22 l0 m-1 a1 s0 e64; A1:21 l0 m-1 a0 s0 e0}"},
      {"only the first transitions",
       states("",
              "<state id='S1'><transitions><transition id='S2'/><reject id='S1'/><other id='A1'/></transitions>"
              "<transitions><transition id='A2'/></transitions></state>"),
       "0 | S1=11: acc[12] rej[11]", "0 | S1=11: acc[12] rej[11]"},
      {"redefinition dropped",
       states("", "<state id='S1'><track name='first'/></state><state id='S1'><track name='second'/></state>"),
       "0 | S1=11: first{}", "0 | S1=11: first{}"},
      {"default and verbose", states("default='S2' verbose='true'", "<state id='S2'/>"),
       "12 verbose | S2=12:", "12 verbose | S2=12:"},
      {"TRUE is not verbose", states("verbose='TRUE'", ""), "0", "0"},
      {"nested tracks", states("", "<state id='S1'><group><animations name='deep'/></group></state>"),
       "0 | S1=11: deep{}", "0 | S1=11: deep{}"},
      {"unknown names are 0", states("", "<state id='NOPE'/><state id='ALSO'/><state/>"), "0 | NOPE=0:", "0 | NOPE=0:"},
  };
  RunTable(rows, DescribeStates);
}

TEST_P(ScenarioSections, StateMessagesAndAttributelessSection) {
  // The attach without an id and the second S1 each bring a message, but neither makes the read
  // fail.
  auto walk = Read(definitions +
                   "<states><state id='S1'><animations><step id='A1'><attach/></step></animations></state>"
                   "<state id='S1'/></states>");
  ASSERT_TRUE(walk->ok);
  EXPECT_EQ(log.TextsFrom(Source("ProcessStates")),
            std::vector<std::string>{Source("ProcessStates") + ": state redefinition S1"});
  // The text ends after the colon because the attach gave no name to put there.
  EXPECT_EQ(log.TextsFrom(Source("ProcessAnimations")),
            std::vector<std::string>{Source("ProcessAnimations") + " definicion desconocida : "});

  // Without attributes the controller keeps its default state and verbosity.
  RAPIDXML xml;
  // Declared before the scenario, so that it is destroyed after it: the scenario is handed its
  // address. The values 9 and true differ from the 0 and false that the table's plain rows show,
  // so a reset would be noticed.
  AI::CONTROLLER controller;
  controller.SetDefaultState(9);
  controller.SetVerbose(true);
  GRPSCENARIODOCUMENT scenario(GetParam().dialect);
  scenario.SetController(&controller);
  // The section is processed directly, with <states> as the root, so nothing else of a document
  // read can touch the controller's settings.
  ASSERT_TRUE(scenario.ProcessStates(xml.Load("<states><state id='x'/></states>")));
  EXPECT_EQ(controller.GetDefaultState(), 9);
  EXPECT_TRUE(controller.IsVerbose());
}

TEST_P(ScenarioSections, StatesAndCommandsNeedAController) {
  RAPIDXML xml;
  // SetController is deliberately absent here; the document path is set because the messages quote
  // it.
  GRPSCENARIODOCUMENT scenario(GetParam().dialect);
  scenario.SetDocumentPath("lonely.xml");
  EXPECT_FALSE(scenario.ParseFile(xml.Load("<r><states/></r>")));
  EXPECT_TRUE(Logged("ProcessStates", "No controller for the states of lonely.xml"));
  // Both readers report the missing controller and fail, but the newer one adds a line that names
  // the section.
  EXPECT_EQ(Logged("ParseFile", "Error proccessing states"), !Older());
  // The element passed is the root <r>, not a commands section. The missing controller is reported
  // all the same.
  EXPECT_FALSE(scenario.ProcessCommands(xml.GetRoot()));
  EXPECT_TRUE(Logged("ProcessCommands", "No controller for the commands of lonely.xml"));
}

// The search is a static function with no dialect, so one run covers it. The root's children are a
// at 0, x at 1 and a at 2; the middle one holds another a inside it.
TEST(ScenarioElementSearch, FindsNestedHitsFromTheSamePosition) {
  RAPIDXML xml;
  XML::ELEMENT* root = xml.Load("<s><a/><x><b/><a name='inner'/></x><a name='last'/></s>");
  // The position goes in as the child of the root to start from and comes back as the child in
  // which the hit was found. The search does not move past a hit by itself, so the caller adds 1
  // before the next call; without that the same element would be found again.
  int position = 0;
  XML::ELEMENT* found = GRPSCENARIODOCUMENT::FindElementFrom("a", position, root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(position, 0);
  ++position;
  found = GRPSCENARIODOCUMENT::FindElementFrom("a", position, root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAttributeString("name"), "inner");  // inside "x", searched from position 1
  EXPECT_EQ(position, 1);
  // This steps over the whole of x, since the position counts the root's children and not the
  // elements inside them.
  ++position;
  found = GRPSCENARIODOCUMENT::FindElementFrom("a", position, root);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetAttributeString("name"), "last");
  ++position;
  // The position is now 3, past the last child, and the search answers with null. A null root is
  // accepted and gives null as well.
  EXPECT_EQ(GRPSCENARIODOCUMENT::FindElementFrom("a", position, root), nullptr);
  EXPECT_EQ(GRPSCENARIODOCUMENT::FindElementFrom("a", position, nullptr), nullptr);
}

// ---------------------------------------------------------------- milestones

// "layer: name=id active start..end passes type; ..." for every layer.
std::string DescribeMilestones(Walk& walk) {
  std::ostringstream out;
  for (const auto& layer : walk.scenario.GetLayers()) {
    // Layers without milestones are printed too, as "[1:]", so that a row shows which layer
    // received a milestone and also which ones did not.
    out << "[" << layer->id << ":";
    for (const auto& milestone : layer->milestones)
      out << " " << milestone->name << "=" << milestone->id << (milestone->active ? " on " : " off ")
          << milestone->start << ".." << milestone->end << " p" << milestone->passes << " t" << milestone->type;
    out << "]";
  }
  return out.str();
}

TEST_P(ScenarioSections, MilestoneTable) {
  // Two of the three layers share the id 1, the first and the last. A group for L1 goes to the
  // first alone, so the last bracket stays "[1:]" in each row.
  auto milestones = [](const std::string& groups) {
    return definitions + "<layers><layer file='a.fbx' id='L1'/><layer file='b.fbx' id='L2'/>" +
           "<layer file='c.fbx' id='L1'/></layers><milestones>" + groups + "</milestones>";
  };
  // The type words give hardstop 1, finish 2, deccelerate 5, bounce 6 and notify 7; a missing or
  // unknown word gives 0, and so does 'Bounce', as case counts. The spelling 'deccelerate' is the
  // one documents must use. The older reader takes active='yes' as true, the newer does not. THREE
  // is defined but no layer has the id 3, so its milestones are dropped.
  const std::vector<Row> rows = {
      {"types",
       milestones("<layer id='L2'><m name='A1' type='hardstop'/><m name='A2' type='deccelerate'/>"
                  "<m name='A1' type='notify'/><m name='A1' type='Bounce'/><m name='A1' type='bounce'/></layer>"),
       "[1:][2: A1=21 off 0..0 p0 t1 A2=22 off 0..0 p0 t5 A1=21 off 0..0 p0 t7 A1=21 off 0..0 p0 t0 A1=21 off 0..0 "
       "p0 t6][1:]",
       "[1:][2: A1=21 off 0..0 p0 t1 A2=22 off 0..0 p0 t5 A1=21 off 0..0 p0 t7 A1=21 off 0..0 p0 t0 A1=21 off 0..0 "
       "p0 t6][1:]"},
      {"values and truth",
       milestones("<group id='L1'><m name='A1' active='yes' start='1.5' end='3' passes='2' type='finish'/>"
                  "<m name='A2' active='true'/></group>"),
       "[1: A1=21 on 1.5..3 p2 t2 A2=22 on 0..0 p0 t0][2:][1:]",
       "[1: A1=21 off 1.5..3 p2 t2 A2=22 on 0..0 p0 t0][2:][1:]"},
      {"unknown layer and no id dropped",
       milestones("<layer id='THREE'><m name='A1'/></layer><layer><m name='A2'/></layer>"), "[1:][2:][1:]",
       "[1:][2:][1:]"},
      {"nameless", milestones("<layer id='L2'><m/></layer>"), "[1:][2: =0 off 0..0 p0 t0][1:]",
       "[1:][2: =0 off 0..0 p0 t0][1:]"},
  };
  RunTable(rows, DescribeMilestones);
}

// ---------------------------------------------------------------- overlays

// "name=id s<status> l<loops> r[requires] a[(id status)] start..end" each.
std::string DescribeOverlays(Walk& walk) {
  std::ostringstream out;
  for (const auto& overlay : walk.scenario.GetOverlays()) {
    out << "{" << overlay->name << "=" << overlay->id << " s" << overlay->status << " l" << overlay->loops << " r["
        << Join(overlay->requirements) << "] a[";
    // The attachments are a list of pairs and may repeat an id: the same overlay 22 can appear as
    // (22 7)(22 3).
    for (const auto& [id, status] : overlay->attach) out << "(" << id << " " << status << ")";
    out << "] " << overlay->start << ".." << overlay->end << "}";
  }
  return out.str();
}

TEST_P(ScenarioSections, OverlayTable) {
  auto overlays = [](const std::string& children) { return definitions + "<overlays>" + children + "</overlays>"; };
  // The readers part on a missing or empty status: the older gives 7, the newer 0. A word that is
  // present but unknown gives 7 in both, 'release' included. For an attach without a status the
  // older stores 7, while the newer leaves the attachment out. Empty ids in requires and attach
  // are dropped by both. Only the newer reads start and end, so 5..30 shows as 0..0 in the older.
  const std::vector<Row> rows = {
      {"id only", overlays("<overlay id='THREE'/>"), "{THREE=3 s7 l0 r[] a[] 0..0}", "{THREE=3 s0 l0 r[] a[] 0..0}"},
      {"paused, no id", overlays("<overlay status='paused' loops='2'/>"), "{=0 s6 l2 r[] a[] 0..0}",
       "{=0 s6 l2 r[] a[] 0..0}"},
      {"empty status", overlays("<overlay status=''/>"), "{=0 s7 l0 r[] a[] 0..0}", "{=0 s0 l0 r[] a[] 0..0}"},
      {"unknown and release", overlays("<o status='sleeping'/><o status='release'/>"),
       "{=0 s7 l0 r[] a[] 0..0}{=0 s7 l0 r[] a[] 0..0}", "{=0 s7 l0 r[] a[] 0..0}{=0 s7 l0 r[] a[] 0..0}"},
      {"every status word",
       overlays("<o status='started'/><o status='playing'/><o status='stopped'/><o status='finished'/>"
                "<o status='inactive'/>"),
       "{=0 s1 l0 r[] a[] 0..0}{=0 s2 l0 r[] a[] 0..0}{=0 s3 l0 r[] a[] 0..0}{=0 s4 l0 r[] a[] 0..0}"
       "{=0 s7 l0 r[] a[] 0..0}",
       "{=0 s1 l0 r[] a[] 0..0}{=0 s2 l0 r[] a[] 0..0}{=0 s3 l0 r[] a[] 0..0}{=0 s4 l0 r[] a[] 0..0}"
       "{=0 s7 l0 r[] a[] 0..0}"},
      {"requires and attach",
       overlays("<overlay id='A1' status='playing'><requires id='L1'/><requires id=''/><requires/>"
                "<attach id='A2'/><attach id='A2' status='stopped'/><attach id='' status='paused'/>"
                "<other id='L2'/></overlay>"),
       "{A1=21 s2 l0 r[1] a[(22 7)(22 3)] 0..0}", "{A1=21 s2 l0 r[1] a[(22 3)] 0..0}"},
      {"play range", overlays("<overlay id='A2' start='5' end='30'/>"), "{A2=22 s7 l0 r[] a[] 0..0}",
       "{A2=22 s0 l0 r[] a[] 5..30}"},
      {"repeated ids kept", overlays("<a id='A1'/><b id='A1' loops='1'/>"),
       "{A1=21 s7 l0 r[] a[] 0..0}{A1=21 s7 l1 r[] a[] 0..0}", "{A1=21 s0 l0 r[] a[] 0..0}{A1=21 s0 l1 r[] a[] 0..0}"},
  };
  RunTable(rows, DescribeOverlays);
}

// ---------------------------------------------------------------- texts

std::string Cell(float value, bool percent) {
  std::ostringstream out;
  // The sign marks a value given as a percentage, but the number is already a fraction: '25%' is
  // stored as 0.25 and prints as "0.25%".
  out << value << (percent ? "%" : "");
  return out.str();
}

// "name:value font align mask material shader d<flags> w h s p" each.
std::string DescribeTexts(Walk& walk) {
  std::ostringstream out;
  for (const auto& text : walk.scenario.GetTexts()) {
    // The six texts are joined without separators, so a row gives each attribute a letter of its
    // own to tell them apart. "FAMX" against "FAMXS" shows that only the newer reader keeps the
    // shader.
    const std::string given = text->font + text->align + text->mask + text->material + text->shader + text->color;
    out << "{" << text->name << ":" << text->value << (given.empty() ? "" : " " + given) << " d"
        << Hex(text->distribution) << " w" << Cell(text->cellwidth, text->cellwidthPercent) << " h"
        << Cell(text->cellheight, text->cellheightPercent) << " s" << Cell(text->cellspacing, text->cellspacingPercent)
        << " p" << Cell(text->cellpadding, text->cellpaddingPercent) << "}";
  }
  return out.str();
}

TEST_P(ScenarioSections, TextTable) {
  // The definitions are left out here because texts are told apart by name and use no ids.
  auto texts = [](const std::string& children) { return "<texts>" + children + "</texts>"; };
  // An empty distribution keeps the default 0x200, but a text without any known word, such as
  // 'none', gives 0. Words combine as bits and may run together. A cell reads its leading number,
  // so '12px' is 12 and 'abc' is 0, an empty one keeps its default, and the percent sign counts
  // before or after the number. With repeated names the older keeps each text; the newer keeps one
  // per name, with the last value.
  const std::vector<Row> rows = {
      {"defaults", texts("<text name='t'/>"), "{t: d0x200 w0.2 h0 s0.1 p0}", "{t: d0x200 w0.2 h0 s0.1 p0}"},
      {"attributes",
       texts("<text name='t' value='Hola' font='F' align='A' mask='M' material='X' shader='S' color='C'/>"),
       "{t:Hola FAMX d0x200 w0.2 h0 s0.1 p0}", "{t:Hola FAMXS d0x200 w0.2 h0 s0.1 p0}"},
      {"centered fixed", texts("<text name='t' distribution='centered fixed'/>"), "{t: d0x84 w0.2 h0 s0.1 p0}",
       "{t: d0x84 w0.2 h0 s0.1 p0}"},
      {"no word", texts("<text name='t' distribution='none'/>"), "{t: d0x0 w0.2 h0 s0.1 p0}",
       "{t: d0x0 w0.2 h0 s0.1 p0}"},
      {"empty", texts("<text name='t' distribution=''/>"), "{t: d0x200 w0.2 h0 s0.1 p0}",
       "{t: d0x200 w0.2 h0 s0.1 p0}"},
      {"run together", texts("<text name='t' distribution='startoffsetendoffset'/>"), "{t: d0x18 w0.2 h0 s0.1 p0}",
       "{t: d0x18 w0.2 h0 s0.1 p0}"},
      {"cells", texts("<text name='t' cellwidth='25%' cellheight='3' cellspacing='%25' cellpadding='abc'/>"),
       "{t: d0x200 w0.25% h3 s0.25% p0}", "{t: d0x200 w0.25% h3 s0.25% p0}"},
      {"empty cell keeps default", texts("<text name='t' cellwidth='' cellspacing='12px'/>"),
       "{t: d0x200 w0.2 h0 s12 p0}", "{t: d0x200 w0.2 h0 s12 p0}"},
      {"only text elements", texts("<label name='x'/><text name='t'/>"), "{t: d0x200 w0.2 h0 s0.1 p0}",
       "{t: d0x200 w0.2 h0 s0.1 p0}"},
      {"repeated names", texts("<text name='b' value='1'/><text name='a'/><text name='b' value='2'/>"),
       "{b:1 d0x200 w0.2 h0 s0.1 p0}{a: d0x200 w0.2 h0 s0.1 p0}{b:2 d0x200 w0.2 h0 s0.1 p0}",
       "{a: d0x200 w0.2 h0 s0.1 p0}{b:2 d0x200 w0.2 h0 s0.1 p0}"},
  };
  RunTable(rows, DescribeTexts);
}

// ---------------------------------------------------------------- commands

std::string DescribeValue(ZVAR* value) {
  std::ostringstream out;
  out << "t" << value->GetType() << "=";
  // Type 5 holds a float and type 1 an integer; the rest is printed as text. Booleans arrive as
  // integers, so 'bool:true' prints as "t1=1".
  if (value->GetType() == 5)
    out << value->GetFloat();
  else if (value->GetType() == 1)
    out << value->GetInteger();
  else
    out << value->GetStdString();
  return out.str();
}

// "id name type>state o[(overlay status)] p[(property value)]" each.
std::string DescribeCommands(Walk& walk) {
  std::ostringstream out;
  // The map is walked by position and not looked up by key, because keys can repeat: two commands
  // with the id KEY both stay in it under 40. The overlays and properties below are walked the
  // same way for the same reason.
  ZMAP<int32_t, AI::COMMAND*>& commands = walk.controller.GetCommands();
  for (uint32_t c = 0; c < commands.GetSize(); ++c) {
    AI::COMMAND* command = commands.GetElement(c);
    // The older reader leaves the name empty, so it is printed only when there is one. That is the
    // difference between "{40 1>0}" and "{40 KEY 1>0}".
    out << "{" << commands.GetKey(c) << (command->name.empty() ? "" : " " + command->name) << " " << command->type
        << ">" << command->state;
    if (command->overlays.GetSize()) {
      out << " o";
      for (uint32_t i = 0; i < command->overlays.GetSize(); ++i)
        out << "(" << command->overlays.GetKey(i) << " " << command->overlays.GetElement(i) << ")";
    }
    if (command->properties.GetSize()) {
      out << " p";
      for (uint32_t i = 0; i < command->properties.GetSize(); ++i)
        out << "(" << command->properties.GetKey(i) << " " << DescribeValue(command->properties.GetElement(i)) << ")";
    }
    out << "}";
  }
  return out.str();
}

TEST_P(ScenarioSections, CommandTable) {
  auto commands = [](const std::string& children) { return definitions + "<commands>" + children + "</commands>"; };
  // A missing or unknown type becomes 1 with state 0, even when a command attribute is given;
  // 'setstate' is such a word to the older reader and type 7 to the newer. Overlay values may be
  // words or numbers, and 'paused' gives 0 here although it is 6 in the overlays section. In a
  // property '::int::7' still reads as int 7, while 'string:' and 'a:b:c' make none. A layout
  // inside the section defines names for what follows it: LATE is 0 before and 77 after.
  const std::vector<Row> rows = {
      {"no type", commands("<command id='KEY' command='S1'/>"), "{40 1>0}", "{40 KEY 1>0}"},
      {"state types",
       commands("<command id='KEY' type='changestate' command='S1'/><command id='L1' type='pushstate' command='S2'/>"
                "<command id='L2' type='changestate'/>"),
       "{40 1>11}{1 6>12}{2 1>0}", "{40 KEY 1>11}{1 L1 6>12}{2 L2 1>0}"},
      {"setstate", commands("<command id='KEY' type='setstate' command='S2'/>"), "{40 1>0}", "{40 KEY 7>12}"},
      {"unknown type", commands("<command id='KEY' type='ChangeState' command='S2'/><command/>"), "{40 1>0}{0 1>0}",
       "{40 KEY 1>0}{0 1>0}"},
      {"overlay values",
       commands(
           "<command id='KEY' type='changeoverlay'><o name='A1' value='started'/><o name='A2' value='release'/>"
           "<o name='A1' value='6'/><o name='A2' value='paused'/><o name='A1' value='inactive'/>"
           "<o name='A2' value='finished'/><o name='A1' value='playing'/><o name='A2' value='stopped'/></command>"),
       "{40 2>0 o(21 1)(22 0)(21 6)(22 0)(21 7)(22 4)(21 2)(22 3)}",
       "{40 KEY 2>0 o(21 1)(22 5)(21 6)(22 0)(21 7)(22 4)(21 2)(22 3)}"},
      {"properties",
       commands("<command id='KEY' type='alterproperty'><p name='P1' value='bool:true'/><p name='P2' value='bool:yes'/>"
                "<p name='P1' value='int:42'/><p name='P2' value='float:0.5'/><p name='P1' value='string:hello'/>"
                "<p name='P2' value='string:'/><p name='P1' value='a:b:c'/><p name='P2' value='::int::7'/>"
                "<p name='P1' value='color:#ff0000'/><p name='P2' value='vector:1'/><p value='int:1'/>"
                "<p name='P1'/></command>"),
       "{40 3>0 p(51 t1=1)(52 t1=0)(51 t1=42)(52 t5=0.5)(51 t7=hello)(52 t1=7)(51 t7=#ff0000)}",
       "{40 KEY 3>0 p(51 t1=1)(52 t1=0)(51 t1=42)(52 t5=0.5)(51 t7=hello)(52 t1=7)(51 t7=#ff0000)}"},
      {"repeated id appended",
       commands("<command id='KEY' command='S1'/><command id='KEY' type='pushstate' command='S2'/>"),
       "{40 1>0}{40 6>12}", "{40 KEY 1>0}{40 KEY 6>12}"},
      {"layout before and after",
       commands("<command id='LATE' type='changestate' command='S1'/><layout><d name='LATE' value='77'/></layout>"
                "<command id='LATE' type='pushstate' command='S1'/><other id='KEY'/>"),
       "{0 1>11}{77 6>11}", "{0 LATE 1>11}{77 LATE 6>11}"},
  };
  RunTable(rows, DescribeCommands);
}

TEST_P(ScenarioSections, CommandLookupsAndColours) {
  // Both colours fail to resolve, each for a different reason, and neither failure fails the read.
  auto walk = Read(definitions +
                   "<commands><command id='KEY' type='alterproperty'>"
                   "<p name='P1' value='color:#ff0000'/><p name='P2' value='color:RED'/></command>"
                   "</commands>");
  ASSERT_TRUE(walk->ok);
  // "#ff0000" names no definition: its line, and the text itself.
  EXPECT_EQ(log.TextsFrom(Source("GetValueByDefinition")),
            std::vector<std::string>{"Definition name not found: #ff0000"});
  // RED is a definition with no colour stored under it: the text as well.
  EXPECT_EQ(DescribeCommands(*walk),
            Older() ? "{40 3>0 p(51 t7=#ff0000)(52 t7=RED)}" : "{40 KEY 3>0 p(51 t7=#ff0000)(52 t7=RED)}");

  // With a colour declared under the definition's value: its rgba text.
  RAPIDXML xml;
  AI::CONTROLLER controller;
  GRPSCENARIODOCUMENT scenario(GetParam().dialect);
  scenario.SetController(&controller);
  // The declarations give RED the value 60 and then store a colour under that same name; the
  // command has no id and is therefore fetched by its position below.
  XML::ELEMENT* root = xml.Load(
      "<r><declarations><definitions><d name='RED' value='60'/><d name='P' value='1'/></definitions>"
      "<colors><color id='RED' value='rgba(1,0,0,0.5)'/></colors></declarations>"
      "<commands><command type='alterproperty'><p name='P' value='color:RED'/></command></commands></r>");
  // This has to run before the commands: a property's colour is looked up while the command is
  // read, so the colour must already be stored.
  ASSERT_TRUE(scenario.ProcessDeclarations(root->GetElement(0)));
  ASSERT_TRUE(scenario.ProcessCommands(root->GetElement(1)));
  ASSERT_EQ(controller.GetCommands().GetSize(), 1u);
  // Get takes the key, here the value 1 of P, unlike GetElement, which takes a position. The
  // components are scaled to 255 and cut off, not rounded: 1 becomes 255, and 0.5 gives 127.5 and
  // so 127.
  EXPECT_EQ(controller.GetCommands().GetElement(0)->properties.Get(1)->GetStdString(), "rgba(255,0,0,127)");
}

}  // namespace
}  // namespace scenario
