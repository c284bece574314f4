// Scenario documents: ParseFile of a generated document (1000 states of
// three steps, 1000 definitions, 100 layers with milestones, 100 overlays,
// texts, commands, materials of two slots, passes, elements, samples and
// sounds, 10 musics) by both readers, beside the bare RapidXML parse of
// the same text with a walk that counts the same records. Before timing,
// both sides must count the same records. The paired cases run both in
// every iteration and report the ratio of their times (target: within 4).
// Medians of 5, paired, old and new programs in turns at load average 1.0:
// ratio older 3.1-3.4, newer 3.3-3.6 (walk 2.1-2.5 bare parses, XML load
// 1.0-1.1, bare parse 0.29-0.45 ms); before, 4.3-4.6 and 3.5-4.4.
//
// The definition lookups of both readers are measured by the number of
// definitions, with the fitted complexity.
//
// Log lines are dropped before they are formatted (level above every
// line), so the older reader's layer listing costs nothing here.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI.h"
#include "GRPSCENARIODOCUMENT.h"
#include "LOG.h"
#include "XML.h"
#include "rapidxml.hpp"

namespace {

// The heap keeps what it is given (as in xml_bench), so both sides run on
// warm memory and the figures compare the work, not page faults.
const bool quiet = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  QUORL::DEBUG::SetLevel(5);
  QUORL::LOG::GetInstance()->SetEnabled(false);
  return true;
}();

constexpr int STATES = 1000;
constexpr int DEFINITIONS = 1000;
constexpr int LAYERS = 100;
constexpr int OVERLAYS = 100;
constexpr int COMMANDS = 100;
constexpr int RECORDS = 100;  // materials, passes, elements, samples, sounds
constexpr int MUSICS = 10;

// Definition names d0..d999; states, steps and layers name them.
std::string Document() {
  std::string out = "<?xml version=\"1.0\"?>\n<scenario>\n<head><title>bench</title></head>\n<config/>\n";
  out += "<definitions>\n";
  for (int i = 0; i < DEFINITIONS; ++i)
    out += "  <def name=\"d" + std::to_string(i) + "\" value=\"" + std::to_string(i + 1) + "\"/>\n";
  out += "</definitions>\n<strings/>\n<layers order=\"NORMAL\">\n";
  for (int i = 0; i < LAYERS; ++i)
    out += "  <layer file=\"layer" + std::to_string(i) + ".fbx\" id=\"d" + std::to_string(i) +
           "\" flags=\"Geometry Materials Lights\" loop=\"repeat\" speed=\"1.5\" trim_start=\"0\" trim_end=\"40\"/>\n";
  out += "</layers>\n<states default=\"d0\">\n";
  for (int i = 0; i < STATES; ++i) {
    const std::string id = "d" + std::to_string(i);
    out += "  <state id=\"" + id + "\">\n    <animations name=\"main\">\n";
    for (int s = 0; s < 3; ++s)
      out += "      <step id=\"d" + std::to_string((i + s) % LAYERS) +
             "\" loops=\"1\" accept=\"finished\" onEnd=\"rewind notify\"/>\n";
    out += "    </animations>\n    <transitions><transition id=\"d" + std::to_string((i + 1) % STATES) +
           "\"/></transitions>\n  </state>\n";
  }
  out += "</states>\n<milestones>\n";
  for (int i = 0; i < LAYERS; ++i)
    out += "  <layer id=\"d" + std::to_string(i) + "\"><m name=\"d" + std::to_string(i) +
           "\" type=\"hardstop\" start=\"20\" active=\"true\"/></layer>\n";
  out += "</milestones>\n<overlays>\n";
  for (int i = 0; i < OVERLAYS; ++i)
    out += "  <overlay id=\"d" + std::to_string(i) + "\" status=\"playing\" loops=\"2\"><requires id=\"d" +
           std::to_string(i + 1) + "\"/></overlay>\n";
  out += "</overlays>\n<texts>\n";
  for (int i = 0; i < OVERLAYS; ++i)
    out +=
        "  <text name=\"t" + std::to_string(i) + "\" value=\"v\" distribution=\"centered fixed\" cellwidth=\"25%\"/>\n";
  out += "</texts>\n<commands>\n";
  for (int i = 0; i < COMMANDS; ++i)
    out += "  <command id=\"d" + std::to_string(i) + "\" type=\"changestate\" command=\"d" + std::to_string(i + 1) +
           "\"/>\n";
  out += "</commands>\n<materials>\n";
  for (int i = 0; i < RECORDS; ++i)
    out += "  <material name=\"m" + std::to_string(i) + "\"><slot id=\"diffuse\" file=\"m" + std::to_string(i) +
           ".png\"/><slot id=\"environment\"><face id=\"front\" file=\"f.png\"/><face id=\"back\" "
           "file=\"b.png\"/></slot></material>\n";
  out += "</materials>\n<elements>\n";
  for (int i = 0; i < RECORDS; ++i)
    out += "  <element name=\"e" + std::to_string(i) + "\" priority=\"5\" visibility=\"true\" shader=\"s\"/>\n";
  out += "</elements>\n<passes>\n";
  for (int i = 0; i < RECORDS; ++i)
    out += "  <pass name=\"p" + std::to_string(i) +
           "\" type=\"blending\" priority=\"7\"><clear flags=\"color|depth\"/><camera name=\"c\"/>"
           "<rect><top value=\"0.5\"/></rect><set id=\"k\" value=\"v\"/></pass>\n";
  out += "</passes>\n<audio>\n<media><playlist name=\"main\">\n";
  for (int i = 0; i < RECORDS; ++i)
    out += "  <sample id=\"d" + std::to_string(i) + "\" file=\"s" + std::to_string(i) + ".ogg\" volume=\"80%\"/>\n";
  out += "</playlist></media>\n<sounds mastervolume=\"0.5\"><layer id=\"d0\">\n";
  for (int i = 0; i < RECORDS; ++i)
    out += "  <sound sample=\"d" + std::to_string(i) + "\" type=\"play\" frame=\"+10\" end=\"30\" loop=\"yes\"/>\n";
  out += "</layer></sounds>\n<musics>\n";
  for (int i = 0; i < MUSICS; ++i) out += "  <music sample=\"d" + std::to_string(i) + "\" status=\"true\"/>\n";
  out += "</musics>\n</audio>\n</scenario>\n";
  return out;
}

const std::string& Text() {
  static const std::string text = Document();
  return text;
}

// ---------------------------------------------------------------- counting

typedef rapidxml::xml_node<char> NODE;

bool Named(const NODE* node, const char* name) {
  return node->type() == rapidxml::node_element && node->name_size() == std::strlen(name) &&
         std::memcmp(node->name(), name, node->name_size()) == 0;
}

NODE* Section(NODE* root, const char* name) {
  for (NODE* child = root->first_node(); child; child = child->next_sibling())
    if (Named(child, name)) return child;
  return nullptr;
}

int Children(NODE* node) {
  int count = 0;
  for (NODE* child = node ? node->first_node() : nullptr; child; child = child->next_sibling())
    count += child->type() == rapidxml::node_element;
  return count;
}

// Definitions, layers, states, steps, milestones, overlays, texts, commands,
// materials and their slots, elements, passes, samples, sounds, musics.
long CountBare(NODE* root) {
  long count = Children(Section(root, "definitions")) + Children(Section(root, "layers")) +
               Children(Section(root, "overlays")) + Children(Section(root, "texts")) +
               Children(Section(root, "commands")) + Children(Section(root, "elements")) +
               Children(Section(root, "passes"));
  for (NODE* material = Section(root, "materials")->first_node(); material; material = material->next_sibling())
    count += 1 + Children(material);
  NODE* audio = Section(root, "audio");
  count += Children(Section(audio, "media")->first_node("playlist")) +
           Children(Section(audio, "sounds")->first_node("layer")) + Children(Section(audio, "musics"));
  for (NODE* state = Section(root, "states")->first_node(); state; state = state->next_sibling())
    count += 1 + Children(state->first_node("animations"));
  for (NODE* group = Section(root, "milestones")->first_node(); group; group = group->next_sibling())
    count += Children(group);
  return count;
}

long CountParsed(GRPSCENARIODOCUMENT& scenario, AI::CONTROLLER& controller) {
  long count = static_cast<long>(scenario.GetDefinitions().size() + scenario.GetLayers().size() +
                                 scenario.GetOverlays().size() + scenario.GetTexts().size()) +
               controller.GetCommands().GetSize();
  ZMAP<int32_t, AI::STATE*>& states = controller.GetStates();
  for (uint32_t i = 0; i < states.GetSize(); ++i)
    count += 1 + states.GetElement(i)->GetTracks().Get(0)->GetAnimations().GetSize();
  for (const auto& layer : scenario.GetLayers()) count += static_cast<long>(layer->milestones.size());
  for (const auto& material : scenario.GetMaterials()) count += 1 + static_cast<long>(material->slots.size());
  count += static_cast<long>(scenario.GetElements().size() + scenario.GetPasses().size() +
                             scenario.GetSamples().size() + scenario.GetSounds().size() + scenario.GetMusics().size());
  return count;
}

long BareParse() {
  std::vector<char> buffer(Text().begin(), Text().end());
  buffer.push_back('\0');
  rapidxml::xml_document<char> document;
  document.parse<0>(buffer.data());
  return CountBare(document.first_node());
}

long ScenarioParse(GRPSCENARIODOCUMENT::DIALECT dialect) {
  RAPIDXML xml;
  AI::CONTROLLER controller;
  GRPSCENARIODOCUMENT scenario(dialect);
  scenario.SetController(&controller);
  if (!scenario.ParseFile(xml.Load(Text()))) return -1;
  return CountParsed(scenario, controller);
}

bool SameRecords(benchmark::State& state, GRPSCENARIODOCUMENT::DIALECT dialect) {
  const long bare = BareParse();
  const long parsed = ScenarioParse(dialect);
  if (bare == parsed && bare > 0) {
    state.counters["records"] = static_cast<double>(bare);
    return true;
  }
  state.SkipWithError(("record counts differ: " + std::to_string(bare) + " / " + std::to_string(parsed)).c_str());
  return false;
}

// ---------------------------------------------------------------- parse

void BM_BareRapidxmlParse(benchmark::State& state) {
  if (!SameRecords(state, GRPSCENARIODOCUMENT::NEWER)) return;
  for (auto _ : state) benchmark::DoNotOptimize(BareParse());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_BareRapidxmlParse)->Unit(benchmark::kMillisecond);

void BM_ParseFile(benchmark::State& state) {
  const auto dialect = static_cast<GRPSCENARIODOCUMENT::DIALECT>(state.range(0));
  state.SetLabel(dialect == GRPSCENARIODOCUMENT::OLDER ? "older" : "newer");
  if (!SameRecords(state, dialect)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ScenarioParse(dialect));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_ParseFile)
    ->Arg(GRPSCENARIODOCUMENT::OLDER)
    ->Arg(GRPSCENARIODOCUMENT::NEWER)
    ->Unit(benchmark::kMillisecond);

// Both in every iteration; "ratio" is ParseFile's time (the engine's XML
// load and the section walk into records) over the bare parse's (parse and
// count), each side's fastest iteration, as the heap's state after the other
// side moves single iterations by half on a busy machine. The shares of the
// engine's side: "load" the XML document, "walk" the sections, "teardown"
// the records, the controller's states and the document, which is reported
// apart (the bare parse frees a pool); "bare_ms" the bare parse.
void BM_ParseFileOverBareParse(benchmark::State& state) {
  const auto dialect = static_cast<GRPSCENARIODOCUMENT::DIALECT>(state.range(0));
  state.SetLabel(dialect == GRPSCENARIODOCUMENT::OLDER ? "older" : "newer");
  if (!SameRecords(state, dialect)) return;
  typedef std::chrono::steady_clock CLOCK;
  const CLOCK::duration longest = CLOCK::duration::max();
  CLOCK::duration bare = longest, load = longest, walk = longest, teardown = longest;
  for (auto _ : state) {
    const auto start = CLOCK::now();
    benchmark::DoNotOptimize(BareParse());
    const auto loading = CLOCK::now();
    auto xml = std::make_unique<RAPIDXML>();
    auto controller = std::make_unique<AI::CONTROLLER>();
    auto scenario = std::make_unique<GRPSCENARIODOCUMENT>(dialect);
    scenario->SetController(controller.get());
    XML::ELEMENT* root = xml->Load(Text());
    const auto walking = CLOCK::now();
    benchmark::DoNotOptimize(scenario->ParseFile(root));
    const auto tearing = CLOCK::now();
    scenario.reset();
    controller.reset();
    xml.reset();
    const auto end = CLOCK::now();
    bare = std::min(bare, loading - start);
    load = std::min(load, walking - loading);
    walk = std::min(walk, tearing - walking);
    teardown = std::min(teardown, end - tearing);
  }
  const double bareTime = static_cast<double>(bare.count());
  state.counters["ratio"] = static_cast<double>((load + walk).count()) / bareTime;
  state.counters["load"] = static_cast<double>(load.count()) / bareTime;
  state.counters["walk"] = static_cast<double>(walk.count()) / bareTime;
  state.counters["teardown"] = static_cast<double>(teardown.count()) / bareTime;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare).count();
}
BENCHMARK(BM_ParseFileOverBareParse)
    ->Arg(GRPSCENARIODOCUMENT::OLDER)
    ->Arg(GRPSCENARIODOCUMENT::NEWER)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- definition lookups

// One lookup of every definition of a document of n definitions; the time
// per lookup, fitted against n.
void BM_DefinitionLookup(benchmark::State& state) {
  const auto dialect = static_cast<GRPSCENARIODOCUMENT::DIALECT>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  state.SetLabel(dialect == GRPSCENARIODOCUMENT::OLDER ? "older" : "newer");
  std::string text = "<definitions>";
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    names.push_back("definition_" + std::to_string(i * 7919 % n));
    text += "<d name=\"" + names.back() + "\" value=\"" + std::to_string(i) + "\"/>";
  }
  text += "</definitions>";
  RAPIDXML xml;
  GRPSCENARIODOCUMENT scenario(dialect);
  scenario.ProcessDefinitions(xml.Load(text));
  int64_t sum = 0;
  for (auto _ : state)
    for (const std::string& name : names) sum += scenario.GetValueByDefinition(name);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_DefinitionLookup)->ArgsProduct({{GRPSCENARIODOCUMENT::OLDER}, {64, 512, 4096, 32768}})->Complexity();
BENCHMARK(BM_DefinitionLookup)->ArgsProduct({{GRPSCENARIODOCUMENT::NEWER}, {64, 512, 4096, 32768}})->Complexity();

}  // namespace
