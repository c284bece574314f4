// The two scenario readers through their loaders (GRPFILE3D makes the
// older, GRPMODEL the newer, for "xml"): what a load leaves in the object,
// the replaced state machine, failures that answer null and never end the
// process (missing or refused fonts, unreadable and malformed files, a
// fixed-seed mutation loop over the fixtures), and the readers' messages
// and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "AI.h"
#include "CODES.h"
#include "GRPCONFIG.h"
#include "GRPFILE3D.h"
#include "GRPFILE3DXML.h"
#include "GRPLIGHT.h"
#include "GRPMODEL.h"
#include "GRPMODELXML.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "ScenarioFixture.h"

namespace scenario {
namespace {

// One run of the suite: which loader Load drives and the class name that starts that reader's log
// sources. `prefix` must match the logged source letter for letter, because Source joins it with a
// method name and the log is searched by the result.
struct Reader {
  const char* name;
  bool older;
  const char* prefix;
};

// Each TEST_P below runs once per row. A reader added here would also need its own branch in Load,
// which knows only the two loaders.
const Reader readers[] = {{"older", true, "GRPFILE3DXML"}, {"newer", false, "GRPMODELXML"}};

// The row's name becomes the end of the test's name, as in
// BothReaders/ScenarioReader.ALoaderMadeObjectComesBack/older, so the names must differ and hold
// only letters, digits or underscores.
std::string Name(const ::testing::TestParamInfo<Reader>& info) { return info.param.name; }

// Both loaders are members, so the one that was used outlives Load and a test can still ask it for
// its reader or its object. Only the loader the parameter selects is driven.
class ScenarioReader : public ScenarioFolder, public ::testing::WithParamInterface<Reader> {
 protected:
  // Loads through the reader's loader, into `target` when given.
  GRPOBJECT* Load(const std::string& path, GRPOBJECT* target = nullptr) {
    if (GetParam().older) {
      // Set on each load, null included, so a second Load in the same test does not go on with the
      // first one's target.
      file3d.SetObject(target);
      return file3d.Load(path);
    }
    model.SetObject(target);
    return model.Load(path, 7);
  }
  bool Older() const { return GetParam().older; }
  // For the newer reader and "Load" this gives "GRPMODELXML::Load".
  std::string Source(const char* method) const { return std::string(GetParam().prefix) + "::" + method; }
  // Compares whole lines, not parts of them. Lines that end in a measured time are matched by
  // their beginning in the tests instead.
  bool Logged(const char* method, const std::string& text) const {
    for (const std::string& line : log.TextsFrom(Source(method)))
      if (line == text) return true;
    return false;
  }

  GRPFILE3D file3d;
  GRPMODEL model;
};

INSTANTIATE_TEST_SUITE_P(BothReaders, ScenarioReader, ::testing::ValuesIn(readers), Name);

// An object with a root node and a light the configuration adjusts.
struct Target {
  // The node is added to the object first and then named as its root. Target keeps plain pointers
  // for the checks and deletes neither the node nor the light itself.
  Target() {
    root = new GRPNODE();
    object.AddNode(root);
    object.SetRootNode(root);
    lamp = object.CreateLight();
    lamp->SetName("Model::Lamp");
    // LoadFillsTheCallersObject expects 6 after the load, so this 3 and the adjustment in
    // declarations.xml belong together: changing one moves the expected value.
    lamp->SetMultiplier(3.0f);
  }
  GRPOBJECT object;
  GRPNODE* root = nullptr;
  GRPLIGHT* lamp = nullptr;
};

// ---------------------------------------------------------------- loads

TEST_P(ScenarioReader, LoadFillsTheCallersObject) {
  Target target;
  // Both class-wide volumes start away from 1, so the 1 found afterwards can only come from the
  // load.
  GRPFILE3DXML::SetMasterVolume(0.25f);
  GRPMODELXML::SetMasterVolume(0.25f);
  // Comparing addresses shows that the loader filled the given object and did not answer with one
  // of its own.
  ASSERT_EQ(Load("declarations.xml", &target.object), &target.object);
  EXPECT_FLOAT_EQ(Older() ? GRPFILE3DXML::GetMasterVolume() : GRPMODELXML::GetMasterVolume(), 1.0f);

  AI::LOGIC* logic = target.object.GetLogic();
  ASSERT_NE(logic, nullptr);
  ASSERT_EQ(logic->GetControllers().GetSize(), 1u);
  EXPECT_EQ(logic->GetControllers().Get(0)->GetObject(), &target.object);

  // The kept language's strings, the light adjustment and (newer) the scale.
  std::string value;
  ASSERT_TRUE(target.root->GetUserData().Get(value, "alpha"));
  EXPECT_EQ(value, Older() ? "Otra vez" : "Hola");  // newer: document order, the first pair wins
  EXPECT_FALSE(target.root->GetUserData().Get(value, "hello"));
  EXPECT_FLOAT_EQ(target.lamp->GetMultiplier(), 6.0f);
  // Only x is scaled, and only by the newer reader; y staying 1 shows that the adjustment works
  // per axis.
  EXPECT_FLOAT_EQ(target.root->GetScale().x, Older() ? 1.0f : 2.0f);
  EXPECT_FLOAT_EQ(target.root->GetScale().y, 1.0f);

  const std::vector<std::string> lines = log.TextsFrom(Source("Load"));
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 can match only at the start of the line, so it tests for a prefix and
  // leaves the measured time after it open.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind("XML Parsed in ", 0) == 0; }),
            lines.end());
  // Taken from the back because this must be the last thing Load logs; for the newer reader the
  // line with the file name must likewise be the first.
  EXPECT_EQ(lines.back().rfind("-------------------------------------- loaded in  ", 0), 0u);
  if (!Older()) {
    EXPECT_EQ(lines.front(), "GRPMODELXML::Load declarations.xml");
  }
}

TEST_P(ScenarioReader, ASecondLoadReplacesTheStateMachine) {
  GRPOBJECT object;
  ASSERT_EQ(Load("sparse.xml", &object), &object);
  AI::LOGIC* first = object.GetLogic();
  ASSERT_NE(first, nullptr);
  AI::CONTROLLER* controller = first->GetControllers().Get(0);
  // The state is put in by hand because sparse.xml brings none. Without it the count of 0 after
  // the second load would prove nothing.
  ASSERT_TRUE(controller->AddState(5, new AI::STATE(5, "old")));

  ASSERT_EQ(Load("sparse.xml", &object), &object);
  // From here on the logic is fetched from the object again; `first` and `controller` belong to
  // the state machine that the second load replaced and are not touched any more.
  ASSERT_NE(object.GetLogic(), nullptr);
  ASSERT_EQ(object.GetLogic()->GetControllers().GetSize(), 1u);
  EXPECT_EQ(object.GetLogic()->GetControllers().Get(0)->GetStates().GetSize(), 0u);  // the old states are gone
}

TEST_P(ScenarioReader, ALoaderMadeObjectComesBack) {
  GRPOBJECT* object = Load("sparse.xml");
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object->GetLogic(), nullptr);
  delete object;  // the caller owns what a successful load returns
}

// The layer files of sections.xml load as empty models, so the build gets
// past its layer step.
class EmptyFile3D : public GRPFILE3D {
 public:
  // Answers the object that was set on the loader, without opening a file, so the layer counts as
  // loaded but brings no animation stacks.
  GRPOBJECT* Load(const std::string&) override { return object; }
};
// A class of its own is needed because the newer loader's Load takes a second argument and would
// not be overridden by the one-argument form.
class EmptyModel : public GRPMODEL {
 public:
  GRPOBJECT* Load(const std::string&, int32_t) override { return object; }
};

TEST_P(ScenarioReader, StateMachineSectionsReachTheObjectsController) {
  GRPOBJECT object;
  // The registration belongs to the loader classes, not to this test's loaders, so it holds for
  // the layer loaders that the build makes itself.
  GRPFILE3D::RegisterReader("fbx", [] { return new EmptyFile3D(); });
  GRPMODEL::RegisterReader("fbx", [] { return new EmptyModel(); });
  GRPOBJECT* loaded = Load("sections.xml", &object);
  // Both entries are set back to null before the first ASSERT, since a failing ASSERT leaves the
  // function and would otherwise leave these loaders registered for later tests.
  GRPFILE3D::RegisterReader("fbx", nullptr);
  GRPMODEL::RegisterReader("fbx", nullptr);
  ASSERT_EQ(loaded, &object);
  AI::CONTROLLER* controller = object.GetLogic()->GetControllers().Get(0);
  EXPECT_EQ(controller->GetDefaultState(), 10);
  ASSERT_EQ(controller->GetStates().GetSize(), 2u);
  AI::STATE* idle = controller->GetStates().Get(10);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->GetName(), "IDLE");
  ASSERT_EQ(idle->GetTracks().GetSize(), 1u);
  AI::ANIMATION* step = idle->GetTracks().Get(0)->GetAnimations().Get(0);
  ASSERT_NE(step, nullptr);
  // The newer build's track check: the empty layer files give no stack 1.
  EXPECT_EQ(step->GetStackId(), Older() ? 1 : -1);
  EXPECT_EQ(step->onEnd, AI::ANIMATION::END_REWIND);
  EXPECT_EQ(step->GetAttached().GetSize(), 1u);
  EXPECT_TRUE(idle->IsAccepted(11));
  EXPECT_TRUE(controller->GetStates().Get(11)->IsAccepted(10));

  // A reference to the controller's own map, not a copy. Command 57 leads to state 11 in both
  // readers, but only the newer one keeps its name.
  ZMAP<int32_t, AI::COMMAND*>& commands = controller->GetCommands();
  ASSERT_EQ(commands.GetSize(), 2u);
  EXPECT_EQ(commands.Get(57)->state, 11);
  EXPECT_EQ(commands.Get(57)->name, Older() ? "" : "SPACE");
  ASSERT_NE(commands.Get(7), nullptr);  // defined by the section's layout
  EXPECT_EQ(commands.Get(7)->overlays.Get(3), AI::OVERLAY::STOPPED);

  // The records went with Clear; the older reader keeps its layer options.
  GRPSCENARIODOCUMENT& scenario = Older() ? static_cast<GRPFILE3DXML*>(file3d.GetReader())->GetScenario()
                                          : static_cast<GRPMODELXML*>(model.GetReader())->GetScenario();
  EXPECT_TRUE(scenario.GetLayers().empty());
  EXPECT_TRUE(scenario.GetOverlays().empty());
  EXPECT_TRUE(scenario.GetTexts().empty());
  EXPECT_EQ(scenario.GetLayerOptions().size(), Older() ? 1u : 0u);
}

TEST_P(ScenarioReader, ALayerWithoutFileFailsTheLoad) {
  WriteDocument("fileless_layer.xml",
                "<scenario><definitions><d name='A' value='1'/></definitions>"
                "<layers><layer file='a.fbx' id='A'/><layer id='A'/></layers><states><state id='A'/></states>"
                "</scenario>");
  GRPOBJECT object;
  EXPECT_EQ(Load("fileless_layer.xml", &object), nullptr);
  // Layers are counted from 0, so the second layer, which has only an id, is the "Layer 1" of the
  // message.
  EXPECT_TRUE(Logged("ProcessLayers", "Layer 1 defined without a file definition"));
  EXPECT_TRUE(Logged("Load", "Error parsing XML"));
  // The states come after the layers: none reached the new logic.
  EXPECT_EQ(object.GetLogic()->GetControllers().Get(0)->GetStates().GetSize(), 0u);
}

// ---------------------------------------------------------------- failures

TEST_P(ScenarioReader, FontFailuresFailTheLoad) {
  // A null `file` marks a document for which no message about a font file is expected, only the
  // general one from Load.
  struct Case {
    const char* document;
    const char* file;
  };
  for (const Case& c : {Case{"missing_font.xml", "NoSuchFont.ttf"},
                        Case{"escaping_font.xml", "../../fonts/DejaVuSans.ttf"}, Case{"fontless.xml", nullptr}}) {
    GRPOBJECT object;
    EXPECT_EQ(Load(c.document, &object), nullptr) << c.document;
    if (c.file) {
      EXPECT_TRUE(Logged("ProcessConfig", std::string("TTF file not loaded! ") + c.file)) << c.document;
    }
    EXPECT_TRUE(Logged("Load", "Error parsing XML")) << c.document;
    EXPECT_NE(object.GetLogic(), nullptr);  // the caller's object keeps its new, empty logic
  }
  // This can be looked up after the loop because the log still holds the lines of the three loads.
  // It fixes the full text: folder and document, the font path in quotes, then the reason.
  EXPECT_TRUE(Logged("ProcessConfig", RESOURCEFOLDERS::Instance()->GetFolder("graphics") +
                                          "escaping_font.xml: \"../../fonts/DejaVuSans.ttf\" refused: a \"..\" step"));
}

TEST_P(ScenarioReader, NamelessDefinitionFailsOnlyTheOlderLoad) {
  GRPOBJECT object;
  EXPECT_EQ(Load("nameless_definition.xml", &object), Older() ? nullptr : &object);
}

TEST_P(ScenarioReader, UnreadableFilesAnswerNull) {
  // Two ways to have no content: no bytes at all, which the newer reader reports with a message of
  // its own, and blanks only, which can be read but hold no element.
  WriteDocument("empty.xml", "");
  WriteDocument("blank.xml", "   \n");
  EXPECT_EQ(Load("nowhere.xml"), nullptr);
  EXPECT_TRUE(Logged("Load", "Unable to open XML file " + fonts.root + "/graphics/nowhere.xml"));
  EXPECT_EQ(Load("empty.xml"), nullptr);
  if (!Older()) {
    EXPECT_TRUE(Logged("Load", "Unable to read XML file " + fonts.root + "/graphics/empty.xml"));
  }
  EXPECT_EQ(Load("blank.xml"), nullptr);   // no root element
  EXPECT_EQ(file3d.GetObject(), nullptr);  // what the loaders made went again
  // The loader that this run did not use has no object either, so both checks hold for both
  // parameters.
  EXPECT_EQ(model.GetObject(), nullptr);
}

TEST_P(ScenarioReader, MalformedDocumentsFailCleanly) {
  std::string deep;
  // 10000 elements nested in one another, correctly closed, so the depth alone is what must make
  // the load answer null.
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  for (int i = 0; i < 10000; ++i) deep += "</a>";
  const std::pair<const char*, std::string> cases[] = {
      {"unclosed", "<scenario><head><a>1</a></scenario>"},
      {"unterminated", "<scenario><definitions><d name='x' value='1'"},
      {"bad attribute", "<scenario><definitions><d name=x/></definitions></scenario>"},
      {"deep", "<scenario>" + deep + "</scenario>"},
  };
  for (const auto& [name, text] : cases) {
    // Emptied for each case so that back() below looks at a line of this load. It also needs Load
    // to have logged at least one line, as back() on an empty vector is undefined.
    log.lines.clear();
    WriteDocument("broken.xml", text);
    GRPOBJECT object;
    EXPECT_EQ(Load("broken.xml", &object), nullptr) << name;
    // For the deep document only the null answer is fixed, not the wording of its message.
    if (std::string(name) != "deep") {
      EXPECT_EQ(log.TextsFrom(Source("Load")).back().rfind("XML: Parse error: ", 0), 0u) << name;
    }
  }
  // Entities the parser does not know stay as written; numbers that are no
  // numbers read 0: both load.
  WriteDocument("odd.xml",
                "<scenario><head><t>&bogus;</t></head><definitions><d name='n' value='&amp;x'/>"
                "<d name='m' value='99999999999'/></definitions></scenario>");
  GRPOBJECT object;
  EXPECT_EQ(Load("odd.xml", &object), &object);
}

TEST_P(ScenarioReader, MutatedFixturesNeverEndTheProcess) {
  const char* names[] = {"declarations.xml", "sparse.xml", "nameless_definition.xml", "missing_font.xml",
                         "sections.xml"};
  // The standard fixes the sequence of mt19937 for a seed, and the plain remainders below avoid
  // the library's distributions, whose results may differ. A failing round therefore comes back on
  // the next run.
  std::mt19937 random(79);
  const std::string noise = "<>/&;\"'= x0-";
  int loaded = 0;
  for (int round = 0; round < 150; ++round) {
    // With five names, 150 rounds give each fixture 30 mutations. The 5 must follow the length of
    // `names`.
    std::string text = FixtureText(names[round % 5]);
    const int edits = 1 + static_cast<int>(random() % 4);
    // One to four edits. Erasing can use the text up, and the test for empty stops before the
    // remainder by a size of 0.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = noise[random() % noise.size()]; break;
        // Removes one to eight characters; erase stops at the end of the text when fewer are left.
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, noise[random() % noise.size()]); break;
      }
    }
    WriteDocument("mutated.xml", text);
    GRPOBJECT object;
    GRPOBJECT* result = Load("mutated.xml", &object);
    EXPECT_TRUE(result == nullptr || result == &object);
    loaded += result != nullptr;
  }
  // At least one mutated document must still load, otherwise the loop would have tried nothing but
  // the failure paths.
  EXPECT_GT(loaded, 0);
}

// ---------------------------------------------------------------- messages and progress

class Listener : public GRPOBSERVER {
 public:
  // Keeps message and sender in the order they arrive, so a test can tell whether a reader passed
  // a message on under its own name or under the sender's.
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return true;
  }
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
};

// A subject of a chosen kind.
class Sender : public GRPSUBJECT {
 public:
  // The readers decide by GetSubjectType, so this lets a test play a material or a loader without
  // building one.
  explicit Sender(int kind) : kind(kind) {}
  int GetSubjectType() override { return kind; }
  int kind;
};

TEST(ScenarioReaderMessages, OlderStoresLayerProgressAndStopsOnFailure) {
  GRPFILE3DXML reader;
  Listener listener;
  listener.Subscribe(&reader);
  GRPFILE3D layerLoader;
  layerLoader.SetProgress(40.0f);
  // Two layers at 0 with the second as the current one: the 40 of the layer loader must land in
  // slot 1.
  reader.GetSubLoadProgress().Add(0.0f);
  reader.GetSubLoadProgress().Add(0.0f);
  reader.SetCurrentSubLoad(1);

  EXPECT_TRUE(reader.Notify(GRPMESSAGE::PROGRESS, &layerLoader));
  EXPECT_FLOAT_EQ(reader.GetSubLoadProgress().Get(1), 40.0f);
  ASSERT_EQ(listener.heard.size(), 1u);
  // The listener hears the reader as the sender, not the layer loader whose message started it.
  EXPECT_EQ(listener.heard[0], std::make_pair(GRPMESSAGE::PROGRESS, static_cast<GRPSUBJECT*>(&reader)));

  Sender other(GRPKIND::MATERIAL);
  EXPECT_TRUE(reader.Notify(GRPMESSAGE::PROGRESS, &other));   // passed on as it came
  EXPECT_TRUE(reader.Notify(GRPMESSAGE::DESTROYED, &other));  // ignored
  ASSERT_EQ(listener.heard.size(), 2u);
  EXPECT_EQ(listener.heard[1].second, &other);

  EXPECT_FALSE(reader.IsAborted());
  Sender loader(GRPKIND::LOADER);
  // The end of a loader marks the reader as aborted. Notify still answers true, and the listener's
  // count stays at 2 because the message is not passed on.
  EXPECT_TRUE(reader.Notify(GRPMESSAGE::ENDED, &loader));
  EXPECT_TRUE(reader.IsAborted());
  EXPECT_EQ(listener.heard.size(), 2u);
}

TEST(ScenarioReaderMessages, NewerPassesEverythingOnAsItselfAndMeansItsProgress) {
  // SoundActive is shared by the whole process, so its value is kept here and put back once both
  // readers have been checked. It is set before each reader is built.
  const bool sound = GRPCONFIG::SoundActive;
  GRPCONFIG::SoundActive = false;
  GRPMODELXML quiet;
  EXPECT_FLOAT_EQ(quiet.GetSoundProgress(), 100.0f);
  quiet.SetLayerProgress(30.0f);
  // With sound off the layers alone count: 30 stays 30, where a mean with the sound's 100 would
  // give 65.
  EXPECT_FLOAT_EQ(quiet.GetProgress(), 30.0f);

  GRPCONFIG::SoundActive = true;
  GRPMODELXML reader;
  EXPECT_FLOAT_EQ(reader.GetSoundProgress(), 0.0f);
  reader.SetLayerProgress(50.0f);
  reader.SetSoundProgress(100.0f);
  // With sound on, the progress is the mean of both parts: (50 + 100) / 2 = 75.
  EXPECT_FLOAT_EQ(reader.GetProgress(), 75.0f);
  GRPCONFIG::SoundActive = sound;

  Listener listener;
  listener.Subscribe(&reader);
  GRPMODEL layerLoader;
  EXPECT_TRUE(reader.Notify(GRPMESSAGE::PROGRESS, &layerLoader));
  ASSERT_EQ(listener.heard.size(), 1u);
  EXPECT_EQ(listener.heard[0], std::make_pair(GRPMESSAGE::PROGRESS, static_cast<GRPSUBJECT*>(&reader)));
}

}  // namespace
}  // namespace scenario
