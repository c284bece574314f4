// The scenario sections that become records for the build, in both
// dialects: materials, schemes and passes; audio (samples, sounds, musics
// and the master volume); elements, GUI counters and particle generators.
// As in the other section tests, each table's rows run through both readers
// and state each reader's result; the newer reader's own sections ("gui",
// "particles") describe as empty in the older.
//
// Sections: fixture; materials; schemes; passes; audio; elements; gui;
// particles.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPFILE3DXML.h"
#include "GRPMODELXML.h"
#include "GRPSCENARIODOCUMENT.h"
#include "ScenarioSectionTable.h"
#include "SNDFACTORY.h"

namespace scenario {
namespace {

// ---------------------------------------------------------------- fixture

class ScenarioRecords : public SectionTable {};

INSTANTIATE_TEST_SUITE_P(BothReaders, ScenarioRecords, ::testing::ValuesIn(dialects), Name);

typedef GRPSCENARIODOCUMENT DOC;

// The values all differ, so a number in an expected text tells which name was looked up. NONE is
// there for the -1 that drops a sound or a music, and FOUR sorts before S1 wherever records are
// kept by id.
const std::string definitions =
    "<definitions><d name='L1' value='1'/><d name='L2' value='2'/><d name='S1' value='11'/>"
    "<d name='S2' value='12'/><d name='FOUR' value='4'/><d name='NONE' value='-1'/><d name='V' value='70'/>"
    "</definitions>";

// One digit per truth value, so that several can stand side by side, as in the "001" of a sound.
std::string Flag(bool value) { return value ? "1" : "0"; }

// ---------------------------------------------------------------- materials

// "{name: s<type>[face=file ...] ...}" each.
std::string DescribeMaterials(Walk& walk) {
  // The number before a file is its face, so a slot's own file shows as face 0. Materials, slots
  // and files are written in the order in which they are held, which makes differences in order
  // between the readers visible.
  std::ostringstream out;
  for (const auto& material : walk.scenario.GetMaterials()) {
    out << "{" << material->materialName << ":";
    for (const DOC::MATERIAL::SLOT& slot : material->slots) {
      out << " s" << slot.type << "[";
      // The blank comes before each file but the first, so a slot without files reads "[]".
      for (size_t i = 0; i < slot.files.size(); ++i)
        out << (i ? " " : "") << slot.files[i].first << "=" << slot.files[i].second;
      out << "]";
    }
    out << "}";
  }
  return out.str();
}

TEST_P(ScenarioRecords, MaterialTable) {
  auto materials = [](const std::string& children) { return "<materials>" + children + "</materials>"; };
  // A row holds its title, the document, the older reader's text and the newer's. The older keeps
  // slots in document order, s2 then s0, while the newer keeps them by type, s0 then s2. In the
  // cube, "front" and "up" both mean face 0, which the slot's own file also takes: the older lists
  // the three, the newer keeps the last, u.png.
  const std::vector<Row> rows = {
      {"slot and bare slot", materials("<material name='m'><slot id='normal' file='n.png'/><slot/></material>"),
       "{m: s2[0=n.png] s0[]}", "{m: s0[] s2[0=n.png]}"},
      {"cube faces",
       materials("<material name='sky'><slot id='environment' file='own.png'><face id='front' file='f.png'/>"
                 "<face id='back' file='b.png'/><face id='left' file='l.png'/><face id='right' file='r.png'/>"
                 "<face id='top' file='t.png'/><face id='bottom' file='d.png'/><face id='up' file='u.png'/>"
                 "</slot></material>"),
       "{sky: s6[0=own.png 0=f.png 1=b.png 2=l.png 3=r.png 4=t.png 5=d.png 0=u.png]}",
       "{sky: s6[0=u.png 1=b.png 2=l.png 3=r.png 4=t.png 5=d.png]}"},
      {"face attributes",
       materials("<material name='m'><slot><face file='x.png'/><face id='' file='e.png'/><face id='back' file=''/>"
                 "<face id='top'/><side id='left' file='s.png'/></slot></material>"),
       "{m: s0[0=e.png 1=]}", "{m: s0[]}"},
      {"empty own file", materials("<material name='m'><slot file=''/></material>"), "{m: s0[0=]}", "{m: s0[0=]}"},
      {"slot words",
       materials("<material name='m'><a id='specular'/><a id='reflexive'/><a id='opacity'/><a id='bumpmap'/>"
                 "<a id='depth'/><a id='emisive'/></material>"),
       "{m: s1[] s3[] s4[] s5[] s8[] s10[]}", "{m: s1[] s3[] s4[] s5[] s8[] s10[]}"},
      {"words not in the table",
       materials("<material name='m'><a id='emissive' file='1'/><a id='Diffuse'/></material>"), "{m: s0[0=1] s0[]}",
       "{m: s0[]}"},
      {"repeated names",
       materials("<material name='a'><slot file='1.png'/></material><material name='b'/>"
                 "<material name='a'><slot file='2.png'/></material>"),
       "{a: s0[0=1.png]}{b:}{a: s0[0=2.png]}", "{a: s0[0=2.png]}{b:}"},
      {"nameless and other children", materials("<material/><mat name='x'/>"), "{:}", "{:}"},
  };
  // For a face the older reader needs both attributes but takes empty ones, while the newer drops
  // a face with an empty id or file. Unknown slot words such as "emissive" and "Diffuse" become
  // type 0, so in the newer reader the second replaces the first and its file is lost. A repeated
  // material name replaces the first "a" in the same way, while the older keeps both.
  RunTable(rows, DescribeMaterials);
}

// The same name and the same type are repeated on purpose. The older reader answers with the first
// "a" and its first normal slot, 1.png; in the newer the second "a" has replaced the first, so
// only a diffuse slot with 3.png can be found.
TEST_P(ScenarioRecords, MaterialLookupsFindTheKeptOnes) {
  auto walk = Read(
      "<materials><material name='a'><slot id='normal' file='1.png'/><slot id='normal' file='2.png'/></material>"
      "<material name='a'><slot file='3.png'/></material></materials>");
  const DOC::MATERIAL* material = walk->scenario.FindMaterial("a");
  // The lookups answer with a pointer, null when nothing matches, so each result is asserted
  // before it is used.
  ASSERT_NE(material, nullptr);
  // The older reader finds the first of a name and of a type, the newer the last.
  const DOC::MATERIAL::SLOT* slot = material->FindSlot(Older() ? DOC::MATERIAL::NORMAL : DOC::MATERIAL::DIFFUSE);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->FindFile(DOC::MATERIAL::FRONT), nullptr);
  // A slot's own file is found under FRONT, the face numbered 0, although no face element was
  // written.
  EXPECT_EQ(*slot->FindFile(DOC::MATERIAL::FRONT), Older() ? "1.png" : "3.png");
  EXPECT_EQ(slot->FindFile(DOC::MATERIAL::BACK), nullptr);
  // A name that was not declared answers null.
  EXPECT_EQ(walk->scenario.FindMaterial("b"), nullptr);
}

// ---------------------------------------------------------------- schemes

// "{id name [name/shader/material ...]}" each, by id.
std::string DescribeSchemes(Walk& walk) {
  std::ostringstream out;
  // The schemes are held by id, so they come out in rising order, whatever their order in the
  // document.
  for (const auto& [id, scheme] : walk.scenario.GetSchemes()) {
    out << "{" << id << " " << scheme.name << " [";
    for (size_t i = 0; i < scheme.entries.size(); ++i)
      out << (i ? "," : "") << scheme.entries[i].name << "/" << scheme.entries[i].shader << "/"
          << scheme.entries[i].material;
    out << "]}";
  }
  return out.str();
}

TEST_P(ScenarioRecords, SchemeTable) {
  auto schemes = [](const std::string& children) { return definitions + "<schemes>" + children + "</schemes>"; };
  // A repeated id replaces the whole scheme: the entry "n" of the first goes with it, leaving "{3
  // b []}". Only the newer reader keeps entries, and it takes them from children of differing
  // names, here "e" and "f", with missing attributes left empty.
  const std::vector<Row> rows = {
      {"no id", schemes("<scheme name='a'/>"), "{0 a []}", "{0 a []}"},
      {"repeated id replaces", schemes("<scheme name='a' id='3'><e name='n'/></scheme><scheme name='b' id='3'/>"),
       "{3 b []}", "{3 b []}"},
      {"entries", schemes("<scheme name='a' id='2'><e name='door' shader='s' material='m'/><f name='x'/></scheme>"),
       "{2 a []}", "{2 a [door/s/m,x//]}"},
      {"ids are plain numbers", schemes("<scheme id='L2'/><scheme id='7x'/>"), "{0  []}{7  []}", "{0  []}{7  []}"},
      {"other children", schemes("<group id='1'/>"), "", ""},
  };
  // The id is not looked up among the definitions. "L2" is defined as 2, yet the scheme gets 0,
  // while "7x" gives 7 from its leading digits.
  RunTable(rows, DescribeSchemes);
}

// The document brings at least one of each kind of record, so the emptiness after Clear is
// meaningful. Schemes are the exception and must outlive it.
TEST_P(ScenarioRecords, ClearKeepsTheSchemesAndDropsTheRecords) {
  auto walk = Read(
      "<materials><material name='m'/></materials><schemes><scheme id='1' name='s'/></schemes>"
      "<passes><pass name='p' type='t'/></passes><elements><element name='e'/></elements>"
      "<audio><media><playlist name='A'><sample id='0' file='a'/></playlist></media>"
      "<sounds><g><sound/></g></sounds><musics><music/></musics></audio>"
      "<gui><scores><score/></scores><progressives><progress/></progressives><timers><timer/></timers></gui>"
      "<particles><generator/></particles>");
  GRPSCENARIODOCUMENT& scenario = walk->scenario;
  ASSERT_TRUE(walk->ok);
  // Checked before Clear: the newer reader did hold these records, and the older has none because
  // it does not read "gui" and "particles".
  EXPECT_EQ(scenario.GetScores().size(), Older() ? 0u : 1u);
  EXPECT_EQ(scenario.GetGenerators().size(), Older() ? 0u : 1u);
  // Drops the records but not the schemes; the next lines go through the kinds group by group.
  scenario.Clear();
  EXPECT_EQ(scenario.GetSchemes().size(), 1u);
  EXPECT_TRUE(scenario.GetMaterials().empty() && scenario.GetPasses().empty() && scenario.GetElements().empty());
  EXPECT_TRUE(scenario.GetSamples().empty() && scenario.GetSounds().empty() && scenario.GetMusics().empty());
  EXPECT_TRUE(scenario.GetScores().empty() && scenario.GetProgressives().empty() && scenario.GetTimers().empty());
  EXPECT_TRUE(scenario.GetGenerators().empty());
}

// ---------------------------------------------------------------- passes

// "{name type p<priority> c<clear> clone<0|1> [camera light viewport
// material] r(l,b,r,t) acc[] rej[] set[]}" each.
std::string DescribePasses(Walk& walk) {
  // Parts that were not set are left out of the text, which keeps the rows short. A rectangle of
  // four zeros therefore looks the same as no rectangle.
  std::ostringstream out;
  for (const auto& pass : walk.scenario.GetPasses()) {
    out << "{" << pass->passName << " " << pass->type << " p" << pass->priority << " c" << Hex(pass->clearFlags)
        << " clone" << Flag(pass->clone);
    // Four empty names joined by slashes give "///", so the bracket appears only when at least one
    // is set. A missing name keeps its place: "c2//v/m" is a pass without a light.
    const std::string named = pass->camera + "/" + pass->light + "/" + pass->viewport + "/" + pass->material;
    if (named != "///") out << " [" << named << "]";
    const DOC::PASS::RECTANGLE& rect = pass->rect;
    if (rect.left || rect.bottom || rect.right || rect.top)
      out << " r(" << rect.left << "," << rect.bottom << "," << rect.right << "," << rect.top << ")";
    // Both lists are written as soon as one has a name, so an empty "rej[]" can stand beside a
    // filled "acc[...]".
    if (!pass->accept.empty() || !pass->reject.empty())
      out << " acc[" << Join(pass->accept) << "] rej[" << Join(pass->reject) << "]";
    // The parameters are held by id, so a repeated id shows once, with the last value.
    if (!pass->parameters.empty()) {
      out << " set[";
      for (const auto& [id, value] : pass->parameters) out << id << "=" << value << ";";
      out << "]";
    }
    out << "}";
  }
  return out.str();
}

// The table fixes the defaults (priority 100, no clear bits, no clone) and the rule that a pass
// without a type, or with a missing or empty name, is dropped without failing the document. A
// priority that is no number reads 0, not 100.
TEST_P(ScenarioRecords, PassTable) {
  auto passes = [](const std::string& children) { return "<passes>" + children + "</passes>"; };
  // Puts the children into one pass with a fixed name and type, so that the rows need to state
  // only what differs.
  auto pass = [&passes](const std::string& children) {
    return passes("<pass name='p' type='blending'>" + children + "</pass>");
  };
  // Clear flags are joined over several elements: color and depth give 0x4100, stencil adds 0x400,
  // which makes 0x4500, and "COLOR" adds nothing further. For the clone value the older reader
  // takes "true" but not "yes", the newer takes both. An accept with an empty name is kept by the
  // older, hence "a,", and dropped by the newer.
  const std::vector<Row> rows = {
      {"name and type needed", passes("<pass type='skybox'/><pass name='p'/><pass name='' type='x'/>"), "", ""},
      {"defaults", pass(""), "{p blending p100 c0x0 clone0}", "{p blending p100 c0x0 clone0}"},
      {"priority", passes("<pass name='p' type='t' priority='5'/><pass name='q' type='t' priority='x'/>"),
       "{p t p5 c0x0 clone0}{q t p0 c0x0 clone0}", "{p t p5 c0x0 clone0}{q t p0 c0x0 clone0}"},
      {"one clear", pass("<clear flags='color|depth'/>"), "{p blending p100 c0x4100 clone0}",
       "{p blending p100 c0x4100 clone0}"},
      {"clears add up", pass("<clear flags='color|depth'/><clear flags='stencil'/><clear flags='COLOR'/>"),
       "{p blending p100 c0x4500 clone0}", "{p blending p100 c0x4500 clone0}"},
      {"clone yes", pass("<clone value='yes'/>"), "{p blending p100 c0x0 clone0}", "{p blending p100 c0x0 clone1}"},
      {"clone true", pass("<clone value='true'/>"), "{p blending p100 c0x0 clone1}", "{p blending p100 c0x0 clone1}"},
      {"accept and reject",
       pass("<clone><accept name='a'/><accept name=''/><accept/><reject name='r'/><other name='o'/></clone>"),
       "{p blending p100 c0x0 clone0 acc[a,] rej[r]}", "{p blending p100 c0x0 clone0 acc[a] rej[r]}"},
      {"rect with only a top", pass("<rect><top value='0.5'/></rect>"), "{p blending p100 c0x0 clone0 r(0,0,0,0.5)}",
       "{p blending p100 c0x0 clone0 r(0,0,0,0.5)}"},
      {"a second rect starts again",
       pass("<rect><left value='1'/><bottom value='2'/><right value='3'/><top value='4'/></rect>"
            "<rect><right value='0.25'/><width value='9'/></rect>"),
       "{p blending p100 c0x0 clone0 r(0,0,0.25,0)}", "{p blending p100 c0x0 clone0 r(0,0,0.25,0)}"},
      {"named children",
       pass("<camera name='c1'/><camera name='c2'/><light name='l'/><viewport name='v'/><material name='m'/>"
            "<light/>"),
       "{p blending p100 c0x0 clone0 [c2//v/m]}", "{p blending p100 c0x0 clone0 [c2//v/m]}"},
      {"parameters", pass("<set id='a' value='1'/><set id='a' value='2'/><set id='b'/>"),
       "{p blending p100 c0x0 clone0 set[a=2;b=;]}", "{p blending p100 c0x0 clone0 set[a=2;b=;]}"},
      {"repeated names and any element name",
       passes("<pass name='b' type='x'/><stage name='a' type='y'/><pass name='b' type='z'/>"),
       "{b x p100 c0x0 clone0}{a y p100 c0x0 clone0}{b z p100 c0x0 clone0}",
       "{a y p100 c0x0 clone0}{b z p100 c0x0 clone0}"},
  };
  // A second rect starts from zero, so of 1, 2, 3, 4 nothing is left and only the new right, 0.25,
  // shows. A repeated named child replaces the one before it, even with nothing: the bare light
  // empties "l". On a repeated pass name the older reader keeps both, while the newer drops the
  // first, so "a" now comes before "b".
  RunTable(rows, DescribePasses);
}

// ---------------------------------------------------------------- audio

std::string DescribeSamples(Walk& walk) {
  // The samples are held by the number their id stands for, so FOUR (4) is written before S1 (11)
  // although it comes second in the document.
  std::ostringstream out;
  for (const auto& [id, sample] : walk.scenario.GetSamples())
    out << "{" << id << " " << sample->name << " " << sample->file << " v" << sample->volume << " " << sample->playlist
        << "}";
  return out.str();
}

// "{sample t<type> #<sample id> <playlist>:<file> sv<volume> L<layer>=<text>
// f<frame>[r] e<end>[r] v<volume> n<passes> loop remote local}" each.
std::string DescribeSounds(Walk& walk) {
  // An "r" after frame or end marks it as relative. The sample's volume and the sound's own are
  // written apart, as sv and v, because neither is multiplied into the other here.
  std::ostringstream out;
  for (const auto& sound : walk.scenario.GetSounds())
    out << "{" << sound->name << " t" << sound->type << " #" << sound->sampleId << " " << sound->playlist << ":"
        << sound->file << " sv" << sound->sampleVolume << " L" << sound->layerId << "=" << sound->layerIdText << " f"
        << sound->frame << (sound->frameRelative ? "r" : "") << " e" << sound->end << (sound->endRelative ? "r" : "")
        << " v" << sound->volume << " n" << sound->passes << " " << Flag(sound->loop) << Flag(sound->isRemote)
        << Flag(sound->isLocal) << "}";
  return out.str();
}

// The two digits at the end are loop and status. The number after # is the sample's id or, without
// a sample, the "default" attribute.
std::string DescribeMusics(Walk& walk) {
  std::ostringstream out;
  for (const auto& music : walk.scenario.GetMusics())
    out << "{" << music->name << " #" << music->id << " " << music->musicName << ":" << music->file << " v"
        << music->volume << " " << Flag(music->loop) << Flag(music->status) << "}";
  return out.str();
}

// The three parts are parted by bars, so "||" alone means that nothing was read. A failed walk is
// marked in front, which tells it apart from a document that is merely empty.
std::string DescribeAudio(Walk& walk) {
  return std::string(walk.ok ? "" : "failed ") + DescribeSamples(walk) + "|" + DescribeSounds(walk) + "|" +
         DescribeMusics(walk);
}

// The samples that the sound and music tables build on: S1 with its volume as a percentage (50% is
// 0.5) and FOUR with a plain fraction. Their text therefore starts each expected result of those
// two tables.
const std::string media =
    "<media><playlist name='A'><sample id='S1' file='a.ogg' volume='50%'/><sample id='FOUR' file='four.ogg' "
    "volume='0.25'/></playlist></media>";

// A sample without a volume gets 1, and one that is no number gets 0. The id is resolved through
// the definitions, which the helper puts before the audio section.
TEST_P(ScenarioRecords, SampleTable) {
  auto audio = [](const std::string& children) { return definitions + "<audio>" + children + "</audio>"; };
  // The first sample of an id stays, so S1 of playlist B is ignored while S2 beside it is taken. A
  // playlist without a name attribute is skipped with its samples, but an empty name is enough to
  // have it read. A sample without an id is then kept under 0 with no name.
  const std::vector<Row> rows = {
      {"volumes", audio(media), "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}||",
       "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}||"},
      {"the first of an id wins",
       audio("<media><playlist name='A'><sample id='S1' file='a.ogg'/></playlist>"
             "<playlist name='B'><sample id='S1' file='b.ogg'/><sample id='S2' file='c.ogg' volume='x'/></playlist>"
             "</media>"),
       "{11 S1 a.ogg v1 A}{12 S2 c.ogg v0 B}||", "{11 S1 a.ogg v1 A}{12 S2 c.ogg v0 B}||"},
      {"playlists need a name, samples their element",
       audio("<media><playlist><sample id='S1' file='a'/></playlist><playlist name=''><sample file='n'/>"
             "<clip id='S2' file='c'/></playlist><sample id='S2' file='d'/></media>"),
       "{0  n v1 }||", "{0  n v1 }||"},
      {"several media children", audio("<media/>" + media + media), "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}||",
       "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}||"},
      // The older reader fails a nameless definition, and the audio with it.
      {"a failing definitions child", "<audio><definitions><d value='1'/></definitions>" + media + "</audio>",
       "failed ||", "{0 S1 a.ogg v0.5 A}||"},
  };
  // In the row with the failing definitions the newer reader goes on without any definitions. S1
  // and FOUR then both resolve to 0, and as the first of an id wins, only S1 is left, under 0.
  RunTable(rows, DescribeAudio);
}

// The rows share the samples of `media`, so a sound can take playlist, file and sample volume from
// a sample already read. Without attributes a sound has type 1, frame and end 1, volume 1, and is
// local.
TEST_P(ScenarioRecords, SoundTable) {
  auto sounds = [](const std::string& groups) {
    return definitions + "<audio>" + media + "<sounds>" + groups + "</sounds></audio>";
  };
  // The group's id gives a sound both its layer number and the layer's text, L1 being defined as
  // 1, hence "L1=L1".
  auto sound = [&sounds](const std::string& attributes) {
    return sounds("<layer id='L1'><sound " + attributes + "/></layer>");
  };
  // Puts the expected sounds between the fixed sample text and the empty music part.
  auto row = [](const std::string& text) { return "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}|" + text + "|"; };
  // A sample name is resolved first and then looked up: FOUR gives 4 and brings playlist A,
  // four.ogg and 0.25. NONE gives -1 and drops the sound. S2 gives 12, which no sample has, so the
  // sound is kept without a file and with sample volume 0. A playlist sound has no sample and
  // takes its number from "default", here 2.
  const std::vector<Row> rows = {
      {"defaults", sound(""), row("{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}"), row("{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}")},
      {"on a sample", sound("sample='FOUR' volume='80%' passes='3'"),
       row("{FOUR t1 #4 A:four.ogg sv0.25 L1=L1 f1 e1 v0.8 n3 001}"),
       row("{FOUR t1 #4 A:four.ogg sv0.25 L1=L1 f1 e1 v0.8 n3 001}")},
      {"a sample defined as -1", sound("sample='NONE'"), row(""), row("")},
      {"a sample not held", sound("sample='S2'"), row("{S2 t1 #12 : sv0 L1=L1 f1 e1 v1 n0 001}"),
       row("{S2 t1 #12 : sv0 L1=L1 f1 e1 v1 n0 001}")},
      {"a playlist by name", sound("name='intro' default='2' type='playlist'"),
       row("{ t8 #2 intro: sv1 L1=L1 f1 e1 v1 n0 001}"), row("{ t8 #2 intro: sv1 L1=L1 f1 e1 v1 n0 001}")},
      {"types",
       sounds("<g id='L1'><sound type='stop'/><sound type='play'/><sound type='Stop'/><noise type='stop'/></g>"),
       row("{ t3 #0 : sv1 L1=L1 f1 e1 v1 n0 001}{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}"
           "{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}"),
       row("{ t3 #0 : sv1 L1=L1 f1 e1 v1 n0 001}{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}"
           "{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}")},
      {"relative frames", sounds("<g id='L1'><sound frame='+10' end='-2'/><sound frame='10' end='30'/></g>"),
       row("{ t1 #0 : sv1 L1=L1 f10r e-2r v1 n0 001}{ t1 #0 : sv1 L1=L1 f10 e30 v1 n0 001}"),
       row("{ t1 #0 : sv1 L1=L1 f10r e-2r v1 n0 001}{ t1 #0 : sv1 L1=L1 f10 e30 v1 n0 001}")},
      {"truth values", sounds("<g id='L1'><sound loop='yes' isremote='si' islocal='no'/><sound loop='1'/></g>"),
       row("{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 110}{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}"),
       row("{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 110}{ t1 #0 : sv1 L1=L1 f1 e1 v1 n0 001}")},
      // A group without "id" keeps the group before it; the first one has
      // layer 0 and no text.
      {"groups without id", sounds("<g><sound/></g><g id='L2'><sound/></g><g><sound/></g>"),
       row("{ t1 #0 : sv1 L0= f1 e1 v1 n0 001}{ t1 #0 : sv1 L2=L2 f1 e1 v1 n0 001}"
           "{ t1 #0 : sv1 L2=L2 f1 e1 v1 n0 001}"),
       row("{ t1 #0 : sv1 L0= f1 e1 v1 n0 001}{ t1 #0 : sv1 L2=L2 f1 e1 v1 n0 001}"
           "{ t1 #0 : sv1 L2=L2 f1 e1 v1 n0 001}")},
  };
  // Type words are matched by case, so "Stop" falls back to type 1. A sign makes a frame relative:
  // "+10" becomes 10r and "-2" becomes -2r, while a plain 10 is absolute. "yes" and "si" count as
  // true but "1" does not, so loop='1' leaves the digit at 0.
  RunTable(rows, DescribeAudio);
}

// Sample and name are two ways to choose a music, and the rows show which one counts when both are
// given.
TEST_P(ScenarioRecords, MusicTable) {
  auto musics = [](const std::string& children) {
    return definitions + "<audio>" + media + "<musics>" + children + "</musics></audio>";
  };
  auto row = [](const std::string& text) { return "{4 FOUR four.ogg v0.25 A}{11 S1 a.ogg v0.5 A}||" + text; };
  // With a sample, "name" and "default" are not used: S1 gives number 11 and a.ogg, and the name
  // part stays empty in spite of name='x'. Without one, "default" is the number and "name" the
  // music's name, with 0 when there is no default.
  const std::vector<Row> rows = {
      {"sample and name", musics("<music sample='S1' name='x' default='5' volume='20%' loop='true' status='si'/>"),
       row("{S1 #11 :a.ogg v0.2 11}"), row("{S1 #11 :a.ogg v0.2 11}")},
      {"name and default", musics("<music name='theme' default='3'/><music name='other'/>"),
       row("{ #3 theme: v1 00}{ #0 other: v1 00}"), row("{ #3 theme: v1 00}{ #0 other: v1 00}")},
      {"dropped, unknown and repeated",
       musics("<music sample='NONE'/><music sample='S2'/><music sample='S2' loop='1'/><song sample='S1'/><music/>"),
       row("{S2 #12 : v1 00}{S2 #12 : v1 00}{ #0 : v1 00}"), row("{S2 #12 : v1 00}{S2 #12 : v1 00}{ #0 : v1 00}")},
  };
  // As with sounds, NONE drops the music and a sample that is not held keeps it without a file.
  // Repeats are kept, so S2 appears twice, and a child of another name is passed over.
  RunTable(rows, DescribeAudio);
}

// Records the master volume the newer reader hands to the sound service.
class VolumeSound : public SNDFACTORY {
 public:
  // Keeping each value, not just the last, lets the test check how many times the service was told
  // as well as what it was told.
  void SetMasterVolume(float volume) override { received.push_back(volume); }
  std::vector<float> received;
};

TEST_P(ScenarioRecords, MasterVolumeOfTheReaderClass) {
  VolumeSound* sound = new VolumeSound;  // owned by the platform factory
  // From here the newer reader reaches this recorder when it passes on its volume.
  QUORL::FACTORY::Instance()->SetSoundFactory(sound);
  // `audio` is the document for the reader, `volume` what its class must hold afterwards.
  struct Case {
    const char* audio;
    float volume;
  };
  // The volume starts at 0.25 in each round, so the cases tell three outcomes apart: a value that
  // was read, the 1 that a "sounds" without the attribute sets, and 0.25 where no "sounds" came at
  // all.
  const Case cases[] = {
      {"<audio><sounds mastervolume='80%'/></audio>", 0.8f},
      {"<audio><sounds mastervolume='0.5'/></audio>", 0.5f},
      {"<audio><sounds/></audio>", 1.0f},
      {"<audio><sounds mastervolume='0.5'/><sounds/></audio>", 1.0f},  // each "sounds" sets it
      {"<audio><media/></audio>", 0.25f},                              // without "sounds" it stays
  };
  for (const Case& test : cases) {
    // What Load does before the sections are read.
    GRPFILE3DXML::SetMasterVolume(0.25f);
    GRPMODELXML::SetMasterVolume(0.25f);
    // Forgets the calls of the case before, so that the comparison below counts only this walk's.
    sound->received.clear();
    Walk walk(GetParam().dialect, test.audio);
    EXPECT_TRUE(walk.ok);
    const float older = GRPFILE3DXML::GetMasterVolume();
    const float newer = GRPMODELXML::GetMasterVolume();
    // Only the reader's own class changes, and only the newer tells the
    // sound service, once, after the last child.
    EXPECT_FLOAT_EQ(Older() ? older : newer, test.volume) << test.audio;
    EXPECT_FLOAT_EQ(Older() ? newer : older, 0.25f) << test.audio;
    // The newer reader reports even without a "sounds", then with the 0.25 it kept, and two
    // "sounds" still make one report, of the last value. Vectors of floats compare exactly here,
    // so "80%" must come out as the same float as 0.8f.
    EXPECT_EQ(sound->received, Older() ? std::vector<float>{} : std::vector<float>{test.volume}) << test.audio;
  }
  // The volumes belong to the reader classes and outlive the test, so they are put back to 1 for
  // the tests that follow.
  GRPFILE3DXML::SetMasterVolume(1.0f);
  GRPMODELXML::SetMasterVolume(1.0f);
  // Takes the recorder out again. As the factory owned it, `sound` is not used after this.
  QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
}

// ---------------------------------------------------------------- elements

std::string DescribeElements(Walk& walk) {
  // The flags are written as one number because they tell a value that was given from one left at
  // its default, which the values alone cannot.
  std::ostringstream out;
  for (const auto& element : walk.scenario.GetElements())
    out << "{" << element->name << " f" << element->flags << " p" << element->priority << " v" << Flag(element->visible)
        << " " << element->shader << "/" << element->material << "}";
  return out.str();
}

// The flags record which attributes were present: 2 for the priority, 8 for the visibility, and 5
// for shader and material together. Priority with visibility thus gives 10.
TEST_P(ScenarioRecords, ElementTable) {
  auto elements = [](const std::string& children) { return "<elements>" + children + "</elements>"; };
  // An empty material still sets its flag, so that row has 5 and not a smaller number. "True" is
  // not taken as true, but counts as given: 8 with v0. A nameless element is kept, yet its other
  // attributes are not read, so its flags, priority and shader stay at their defaults.
  const std::vector<Row> rows = {
      {"priority and visibility", elements("<element name='door' priority='5' visibility='false'/>"),
       "{door f10 p5 v0 /}", "{door f10 p5 v0 /}"},
      {"True with a capital", elements("<element name='a' visibility='True'/><element name='b' visibility='true'/>"),
       "{a f8 p0 v0 /}{b f8 p0 v1 /}", "{a f8 p0 v0 /}{b f8 p0 v1 /}"},
      {"shader and material", elements("<element name='a' shader='s' material=''/>"), "{a f5 p0 v0 s/}",
       "{a f5 p0 v0 s/}"},
      {"nameless", elements("<element priority='5' shader='s'/>"), "{ f0 p0 v0 /}", "{ f0 p0 v0 /}"},
      {"repeats kept, other names ignored",
       elements("<element name='a' priority='1'/><node name='b'/><element name='a' priority='2'/>"),
       "{a f2 p1 v0 /}{a f2 p2 v0 /}", "{a f2 p1 v0 /}{a f2 p2 v0 /}"},
  };
  // Elements are not joined by name: the two called "a" stay apart, with priorities 1 and 2, in
  // both readers.
  RunTable(rows, DescribeElements);
}

// ---------------------------------------------------------------- gui

// "{id var l<limit> d<direction> <min>..<max> c<current> k<curve> s<speed>
// x<multiplier> [texts]}" each score.
std::string DescribeScores(Walk& walk) {
  // The text names are joined in document order, as [whole,fraction,third].
  std::ostringstream out;
  for (const auto& score : walk.scenario.GetScores())
    out << "{" << score->id << " " << score->variable << " l" << score->limitFlags << " d" << score->direction << " "
        << score->minimum << ".." << score->maximum << " c" << score->current << " k" << score->curve << " s"
        << score->speed << " x" << score->multiplier << " [" << Join(score->textNames) << "]}";
  return out.str();
}

// The older results are empty throughout because that reader does not read "gui" at all. A bare
// score fixes the newer reader's defaults: limit flags 6, direction 3, curve 2, speed 1 and
// multiplier 1.
TEST_P(ScenarioRecords, ScoreTable) {
  auto scores = [](const std::string& children) {
    return definitions + "<gui><scores>" + children + "</scores></gui>";
  };
  // The limit flags are 2 for "max" and 4 for "min"; "range" gives 6, which is both. The upper
  // bound is read from the attribute spelled "maximun", so maximum='500' has no effect and the
  // bound stays 0.
  const std::vector<Row> rows = {
      {"defaults", scores("<score/>"), "", "{ 0 l6 d3 0..0 c0 k2 s1 x1 []}"},
      {"max limit without mode", scores("<score id='points'><limit type='max' maximun='500'/></score>"), "",
       "{points 0 l2 d3 0..500 c0 k2 s1 x1 []}"},
      {"every attribute",
       scores("<score id='p' variable='V'><text name='whole'/><text name='fraction'/><text name='third'/>"
              "<limit type='min' maximun='9' minimun='-3' current='4' multiplier='10'/>"
              "<mode type='decremental' factor='linear' speed='2.5'/></score>"),
       "", "{p 70 l4 d2 -3..9 c4 k1 s2.5 x10 [whole,fraction,third]}"},
      {"maximum spelled right, empty and text values",
       scores("<score><limit type='range' maximum='500' minimun='' current='abc' multiplier='x'/>"
              "<mode type='Both' factor='' speed='fast'/></score>"),
       "", "{ 0 l6 d3 0..0 c0 k2 s1 x1 []}"},
      {"only score elements", scores("<scores/><counter id='x'/>"), "", ""},
  };
  // A value that cannot be read leaves the default: "Both" keeps direction 3, an empty factor
  // curve 2, "fast" speed 1 and "x" multiplier 1. The variable is looked up among the definitions,
  // so V becomes 70.
  RunTable(rows, DescribeScores);
}

// The sound's name and volume stand at the end as name@volume; "@1" is a progressive without a
// sound.
std::string DescribeProgressives(Walk& walk) {
  std::ostringstream out;
  for (const auto& progressive : walk.scenario.GetProgressives())
    out << "{" << progressive->id << " " << progressive->variable << " L" << progressive->layer << " t"
        << progressive->type << " l" << progressive->limitFlags << " d" << progressive->direction << " "
        << progressive->minimum << ".." << progressive->maximum << " c" << progressive->current << " k"
        << progressive->curve << " s" << progressive->speed << " " << progressive->soundName << "@"
        << progressive->volume << "}";
  return out.str();
}

// The defaults differ from those of a score: limit flags, direction, curve and speed start at 0
// here, and only the sound's volume starts at 1.
TEST_P(ScenarioRecords, ProgressiveTable) {
  auto progressives = [](const std::string& children) {
    return definitions + "<gui><progressives>" + children + "</progressives></gui>";
  };
  // The type words give 1 for "absolute", 2 for "relative" and 3 for "limit". They are matched by
  // case, so "Absolute" stays at 0. The layer is looked up like the variable: L2 becomes 2.
  const std::vector<Row> rows = {
      {"without type", progressives("<progress id='bar'/>"), "", "{bar 0 L0 t0 l0 d0 0..0 c0 k0 s0 @1}"},
      {"every child",
       progressives("<progress id='bar' variable='V'><layer id='L2'/><type id='relative'/>"
                    "<limit type='range' maximun='100' minimun='10' current='50'/>"
                    "<sound name='whoosh.ogg' volume='0.5'/><mode type='incremental' factor='exponential' speed='3'/>"
                    "</progress>"),
       "", "{bar 70 L2 t2 l6 d1 10..100 c50 k2 s3 whoosh.ogg@0.5}"},
      {"type words",
       progressives("<progress><type id='absolute'/></progress><progress><type id='limit'/></progress>"
                    "<progress><type id='Absolute'/></progress>"),
       "", "{ 0 L0 t1 l0 d0 0..0 c0 k0 s0 @1}{ 0 L0 t3 l0 d0 0..0 c0 k0 s0 @1}{ 0 L0 t0 l0 d0 0..0 c0 k0 s0 @1}"},
      {"values that are no numbers keep 0",
       progressives("<progress><limit maximun='lots' minimun='' current=' 7'/><mode speed='-'/></progress>"), "",
       "{ 0 L0 t0 l0 d0 0..0 c7 k0 s0 @1}"},
  };
  // Numbers may follow a blank, so current=' 7' reads 7, while "lots", an empty text and a lone
  // "-" leave 0.
  RunTable(rows, DescribeProgressives);
}

// The variable is written as the number it resolved to, while the text box is kept by its name.
std::string DescribeTimers(Walk& walk) {
  std::ostringstream out;
  for (const auto& timer : walk.scenario.GetTimers())
    out << "{" << timer->id << " " << timer->variable << " " << timer->textBoxName << " t" << timer->type << " d"
        << timer->direction << " v" << timer->value << "}";
  return out.str();
}

// A timer takes its type and direction only from a type child. Without that child both are 0,
// which differs from an empty one.
TEST_P(ScenarioRecords, TimerTable) {
  auto timers = [](const std::string& children) {
    return definitions + "<gui><timers>" + children + "</timers></gui>";
  };
  // A type child without known words gives type 1 and direction 1, and an empty value counts as 0.
  // "relative" makes the type 2, and "backwards" the direction 2.
  const std::vector<Row> rows = {
      {"relative 90",
       timers("<timer id='clock' variable='V'><textbox id='box'/><type id='relative' value='90'/></timer>"), "",
       "{clock 70 box t2 d1 v90}"},
      {"countdown without value", timers("<timer><type id='countdown' direction='backwards'/></timer>"), "",
       "{ 0  t1 d2 v0}"},
      {"no type child", timers("<timer id='t'><textbox id='b'/></timer>"), "", "{t 0 b t0 d0 v0}"},
      {"empty attributes", timers("<timer><type value=''/></timer>"), "", "{ 0  t1 d1 v0}"},
  };
  RunTable(rows, DescribeTimers);
}

// LATE is declared inside the gui itself, before the scores that use it, so the score's variable
// shows whether those definitions took effect in time. The particles section brings one of its own
// in the same way.
TEST_P(ScenarioRecords, GuiDefinitionsAreReadAndTheSectionIsTheNewerOnly) {
  auto walk = Read(
      "<gui><definitions><d name='LATE' value='8'/></definitions><scores><score variable='LATE'/></scores>"
      "<definitions><d value='1'/></definitions></gui><particles><definitions><d name='P' value='9'/>"
      "</definitions></particles>");
  // A nameless definition inside the gui fails nothing, in either reader.
  EXPECT_TRUE(walk->ok);
  if (Older()) {
    // None of the four definitions arrived, since the older reader passes over both sections,
    // including what is nested in them.
    EXPECT_TRUE(walk->scenario.GetDefinitions().empty());
    return;
  }
  ASSERT_EQ(walk->scenario.GetScores().size(), 1u);
  EXPECT_EQ(walk->scenario.GetScores()[0]->variable, 8);
  // Definitions from the particles section end up in the same document-wide set as the others.
  EXPECT_EQ(walk->scenario.GetValueByDefinition("P"), 9);

  // An absent gui is logged at level 1, absent particles not at all.
  log.lines.clear();
  // A new walk over a document with neither section. The log was emptied just before, so the lines
  // checked below belong to this walk alone.
  walk = Read("<elements/>");
  EXPECT_TRUE(Logged("ParseFile", "No gui present on document: sections.xml"));
  for (const std::string& line : log.TextsFrom(Source("ParseFile")))
    EXPECT_EQ(line.find("particles"), std::string::npos) << line;
}

// ---------------------------------------------------------------- particles

std::string DescribeGenerators(Walk& walk) {
  // The number after n is the amount, x stands between columns and rows, and the d and j groups
  // are the emitter's direction and its jitter by axis. Empty names leave only their blanks, which
  // is why the defaults row has three in a row.
  std::ostringstream out;
  for (const DOC::GENERATOR& generator : walk.scenario.GetGenerators())
    out << "{n" << generator.amount << " " << generator.locator << " " << generator.texture << " " << generator.columns
        << "x" << generator.rows << " s" << generator.emitSpeed << " z" << generator.size << " d("
        << generator.emitDirection.x << "," << generator.emitDirection.y << "," << generator.emitDirection.z << ") j("
        << generator.jitter.x << "," << generator.jitter.y << "," << generator.jitter.z << ") f" << generator.filter
        << " l" << generator.limitFlags << " " << generator.minimum << ".." << generator.maximum << " c"
        << generator.current << "}";
  return out.str();
}

// A bare generator fixes the defaults: amount 100, one column and one row, speed 1 and size 1,
// with direction, jitter, filter and limits at 0. Again the older reader gives nothing, as it does
// not read the section.
TEST_P(ScenarioRecords, GeneratorTable) {
  auto particles = [](const std::string& children) { return "<particles>" + children + "</particles>"; };
  // The sprite text is columns, comma, rows: "4,2" gives 4x2, and "4" alone gives 4x0, not the
  // default of one row. With both spellings present the bound comes from "maximun", so 10 is kept
  // and 20 ignored.
  const std::vector<Row> rows = {
      {"defaults", particles("<generator/>"), "", "{n100   1x1 s1 z1 d(0,0,0) j(0,0,0) f0 l0 0..0 c0}"},
      {"every child",
       particles("<generator amount='40'><locator id='chimney'/><texture id='smoke.png' sprite='4,2'/>"
                 "<emitter speed='2' size='0.5' x='0' y='1' z='0.5' jitterx='0.1' jittery='0.2' jitterz='0.3' "
                 "filter='0.75'/><limit type='max' maximun='10' maximum='20'/></generator><emitters/>"),
       "", "{n40 chimney smoke.png 4x2 s2 z0.5 d(0,1,0.5) j(0.1,0.2,0.3) f0.75 l2 0..10 c0}"},
      {"sprite without a comma", particles("<generator><texture id='t' sprite='4'/></generator>"), "",
       "{n100  t 4x0 s1 z1 d(0,0,0) j(0,0,0) f0 l0 0..0 c0}"},
      // Counts are kept within their bounds.
      {"bounded counts",
       particles("<generator amount='-5'><texture sprite='100000,-1'/></generator>"
                 "<generator amount='2000000000'><texture sprite='3,999'/></generator>"),
       "", "{n0   256x0 s1 z1 d(0,0,0) j(0,0,0) f0 l0 0..0 c0}{n65536   3x256 s1 z1 d(0,0,0) j(0,0,0) f0 l0 0..0 c0}"},
  };
  // The amount is held between 0 and 65536 and the sprite counts between 0 and 256: -5 becomes 0,
  // 2000000000 becomes 65536, 100000 and 999 become 256, and -1 becomes 0. Values within the
  // bounds, such as the 3 columns, stay as they are.
  RunTable(rows, DescribeGenerators);
}

}  // namespace
}  // namespace scenario
