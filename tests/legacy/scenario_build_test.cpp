// The scenario build through both loaders (GRPFILE3D makes the older
// reader, GRPMODEL the newer) on layer files of a scripted ".stk" reader
// that fills the object as a model file with an animation take would: one
// stack under the layer id with a play range of 100 frames, and the first
// file the locators "Label", "whole", "fraction" and "box".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "AI.h"
#include "AICOUNTER.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCONFIG.h"
#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPFILE3D.h"
#include "GRPFILE3DXML.h"
#include "GRPMODEL.h"
#include "GRPMODELXML.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPARTICLE.h"
#include "GRPPASS.h"
#include "GRPPASSMANAGER.h"
#include "GRPSCENE.h"
#include "GRPTEXTCONTAINER.h"
#include "ScenarioFixture.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"

namespace scenario {
namespace {

// A stop whose frame is 100 at the control's 30 frames a second.
constexpr int64_t kStop = 100 * GRPANIMATION::TICKS_PER_SECOND / 30;

// Stands in for a model file reader without opening anything: the name alone decides what comes
// out. A name holding "bad" gives null as a broken file would, one holding "main" gives the stack,
// an element and the locators, and any other name just the stack. No file of that name has to
// exist on disk.
GRPOBJECT* FillLayer(GRPOBJECT* object, const std::string& file, int32_t layerId) {
  if (!object || file.find("bad") != std::string::npos) return nullptr;
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  auto* stack = new GRPANIMATION::STACK;
  stack->SetName(file.c_str());
  stack->SetId(layerId);
  stack->AddLayer(new GRPANIMATION::LAYER);
  stack->SetControl(control);
  // The stack is filed under the layer id, which is how the tests find it again: 1 for BODY and 2
  // for DOOR.
  stack->SetLocalStop(kStop);
  stack->SetRangeEnd(kStop);
  control->AddStack(stack, layerId);
  if (file.find("main") == std::string::npos) return object;
  auto* panel = new GRPELEMENT();
  object->AddElement(panel);
  // Only the node gets the name. FindElement("panel") and the scenario's element settings have to
  // reach the element through it.
  if (panel->GetNode()) panel->GetNode()->SetName("panel");
  // "chimney" is the locator of the particle generator in kRest. The text "nowhere" and the
  // element "nothing" deliberately have no node here.
  for (const char* name : {"Label", "whole", "fraction", "box", "chimney"}) {
    GRPNODE* node = object->CreateNode();
    node->SetName(name);
    // The model file's own user property beats the scenario's.
    if (std::string(name) == "Label") node->GetUserData().Add("Font", "second");
  }
  return object;
}

// Passes and generators are only listed by the object: whoever made the
// object lets them go.
void ReleaseListed(GRPOBJECT& object) {
  // Each list is cleared right after its entries are deleted, so a second call on the same object
  // finds nothing to delete. The refusal test depends on this: it releases the target in its loop
  // and TearDown does so again.
  for (GRPPASS* pass : object.GetPasses()) delete pass;
  object.GetPasses().clear();
  for (GRPPARTICLE::GENERATOR* generator : object.GetParticleGenerators()) delete generator;
  object.GetParticleGenerators().clear();
}

// Layer reader for the older loader. It works on the inherited object and layerId, so both must be
// set before Load runs; without an object FillLayer answers null.
class StackFile3D : public GRPFILE3D {
 public:
  GRPOBJECT* Load(const std::string& file) override { return FillLayer(object, file, layerId); }
};
// The same for the newer loader, whose Load takes a second number that is ignored here: the stack
// goes under the inherited layerId.
class StackModel : public GRPMODEL {
 public:
  GRPOBJECT* Load(const std::string& file, int32_t) override { return FillLayer(object, file, layerId); }
};

// A sound back end that has every file but those named "missing..." or
// "gone...", and plays nothing.
class FakeSounds : public SNDFACTORY {
 public:
  // rfind with position 0 tests for a prefix only, so "a_missing.ogg" would still be found. Adding
  // a name twice gives the same element, and a refused name leaves no entry in files. The map
  // keeps ownership; callers get a bare pointer that lives as long as this back end.
  SNDELEMENT* AddFile(const char* name, bool) override {
    const std::string file = name ? name : "";
    if (file.rfind("missing", 0) == 0 || file.rfind("gone", 0) == 0) return nullptr;
    std::unique_ptr<SNDELEMENT>& slot = files[file];
    if (!slot) slot = std::make_unique<SNDELEMENT>();
    return slot.get();
  }
  // Looks up without creating, so a name that was never added, or was refused by AddFile, gives
  // null.
  SNDELEMENT* GetFile(const char* name, bool) override {
    auto found = files.find(name ? name : "");
    return found == files.end() ? nullptr : found->second.get();
  }
  SNDINSTANCE* PlaySound(SNDELEMENT*) override { return nullptr; }
  // Public so that a test can check which names reached the back end; an empty map means that none
  // was accepted.
  std::map<std::string, std::unique_ptr<SNDELEMENT>> files;
};

// Both fonts use one file under two names, so the tests tell the choice of font by its name. The
// definitions turn words into the numbers the checks use, such as DOOR into 2 and OPEN into 11.
// GONE is 99, an id that no layer has.
const char* kConfig =
    "<config><font name='body' file='DejaVuSans.ttf'/><font name='second' file='DejaVuSans.ttf'/></config>"
    "<definitions><def name='BODY' value='1'/><def name='DOOR' value='2'/><def name='IDLE' value='10'/>"
    "<def name='OPEN' value='11'/><def name='S1' value='5'/><def name='GONE' value='99'/></definitions>";

// Puts the shared fonts and definitions in front of the given sections. These are pasted in
// unescaped, so they must be well-formed XML themselves. A test that needs a different config has
// to write its whole document.
std::string Document(const std::string& layers, const std::string& rest) {
  return std::string("<?xml version='1.0'?><scenario>") + kConfig + layers + rest + "</scenario>";
}

// trim_end is a percentage of the layer's range: 40 on the 100 frames of FillLayer ends the DOOR
// stack at frame 40.
const std::string kLayers =
    "<layers order='REVERSE'><layer file='main.stk' id='BODY' speed='2' loop='repeat' status='true'/>"
    "<layer file='door.stk' id='DOOR' trim_end='40' status='true'/></layers>";

// Most sections pair a record that works with one that must be passed over or merged: the track
// step GONE without a stack, the second overlay on DOOR, the text "nowhere" without a locator, the
// pass "main" without a scene and the score "lonely" with a single text. A change here shifts the
// counts checked in FullScenarioBecomesAWorkingObject.
const std::string kRest =
    "<states default='IDLE'><state id='IDLE'><animations name='main'><step id='BODY' accept='always'/>"
    "</animations></state><state id='OPEN'><track name='t'><step id='GONE'/></track></state></states>"
    "<milestones><layer id='DOOR'><milestone name='OPEN' type='hardstop' start='20' active='true'/></layer>"
    "</milestones>"
    "<overlays><overlay id='DOOR' status='playing' loops='2'/><overlay id='DOOR' status='playing'/></overlays>"
    "<texts><text name='Label' font='body' value='Hola' cellwidth='50%'/><text name='whole' font='body'/>"
    "<text name='fraction' font='body'/><text name='box' font='body'/><text name='nowhere' font='body'/></texts>"
    "<passes><pass name='glow' type='blending' priority='7'><set id='3' value='1.5'/></pass>"
    "<pass name='main' type='default'/></passes>"
    "<gui><scores><score id='points'><text name='whole'/><text name='fraction'/>"
    "<limit type='range' maximun='500' current='40'/></score>"
    "<score id='lonely'><text name='whole'/></score></scores>"
    "<timers><timer id='clock'><textbox id='box'/><type id='relative' value='90'/></timer></timers></gui>"
    "<particles><generator amount='40'><locator id='chimney'/><texture id='smoke.png' sprite='4,2'/>"
    "<emitter speed='2' x='0' y='1' z='0' jitterx='0.1' jittery='0.2' jitterz='0.3'/></generator></particles>";

// The test parameter: which loader to run, and the word that marks it in the test's name.
struct Reader {
  const char* name;
  bool older;
};
const Reader readers[] = {{"older", true}, {"newer", false}};
// Gives the runs readable endings, "/older" and "/newer", in place of an index. GoogleTest wants
// these names unique and made of letters, digits and underscores.
std::string Name(const ::testing::TestParamInfo<Reader>& info) { return info.param.name; }

// Runs every TEST_P once per loader against the same expectations, with Older() choosing the value
// where the two differ. Both loaders are members, but only the one named by the parameter loads
// the document.
class ScenarioBuild : public ScenarioFolder, public ::testing::WithParamInterface<Reader> {
 protected:
  void SetUp() override {
    ScenarioFolder::SetUp();
    // Both loaders get their ".stk" reader whatever the parameter is, so the tests that create a
    // loader of their own find it registered too.
    GRPFILE3D::RegisterReader("stk", [] { return new StackFile3D(); });
    GRPMODEL::RegisterReader("stk", [] { return new StackModel(); });
  }
  void TearDown() override {
    // Members are destroyed only after TearDown returns, so the target still exists here and its
    // lists can be emptied first.
    ReleaseListed(target);
    ScenarioFolder::TearDown();
  }
  // Writes the text as build.xml and loads it into the target, so success is &target and not a new
  // object. Nothing resets the target between calls: a test that loads several documents sees what
  // the earlier ones left behind.
  GRPOBJECT* Load(const std::string& text) {
    WriteDocument("build.xml", text);
    if (GetParam().older) {
      file3d.SetObject(&target);
      return file3d.Load("build.xml");
    }
    model.SetObject(&target);
    return model.Load("build.xml", -1);
  }
  bool Older() const { return GetParam().older; }
  // The log source of a step. Both loaders name their steps alike and differ only in the class, so
  // a test can pass one method name for either.
  std::string Source(const char* method) const {
    return std::string(Older() ? "GRPFILE3DXML::" : "GRPMODELXML::") + method;
  }
  GRPANIMATION::STACK* Stack(int32_t id) { return target.GetAnimationControl()->GetStack(id); }
  // Controllers go by position: 0 is the state machine, and with the newer reader 1 is the score
  // and 2 the timer in the full scenario. The logic is used without a null check, so a test that
  // may have none has to ask first.
  AI::CONTROLLER* Controller(uint32_t index) { return target.GetLogic()->GetControllers().Get(index); }

  // Declared before the loaders, so it is destroyed after them and the object pointer they were
  // given stays valid until they are gone.
  GRPOBJECT target;
  GRPFILE3D file3d;
  GRPMODEL model;
};

// Loads every section in one document and checks the results in turn. What both readers build
// comes first; the counters and particles that only the newer one makes follow the early return.
TEST_P(ScenarioBuild, FullScenarioBecomesAWorkingObject) {
  ASSERT_EQ(Load(Document(kLayers, kRest)), &target);

  // Stacks: speed and loop, trims, the milestone event.
  ASSERT_NE(Stack(1), nullptr);
  ASSERT_NE(Stack(2), nullptr);
  EXPECT_FLOAT_EQ(Stack(1)->GetSpeed(), 2.0f);
  EXPECT_EQ(Stack(1)->GetLoopMode(), 1);
  // 40 percent of the range. The tolerance of two ticks leaves room for rounding in the conversion
  // between frames and ticks.
  EXPECT_NEAR(static_cast<double>(Stack(2)->GetLocalStop()), 0.4 * static_cast<double>(kStop), 2.0);
  EXPECT_EQ(Stack(2)->GetLocalStart(), 0);
  ASSERT_EQ(Stack(2)->GetEvents().size(), 1u);
  GRPANIMATION::EVENT* milestone = Stack(2)->GetEvents()[0];
  EXPECT_EQ(milestone->GetName(), "OPEN");
  // The milestone's name is looked up in the definitions, where OPEN is 11; the name itself stays
  // on the event as well.
  EXPECT_EQ(milestone->GetID(), 11);
  EXPECT_EQ(milestone->GetAction(), 1);
  EXPECT_FLOAT_EQ(milestone->GetStartFrame(), 20.0f);
  EXPECT_EQ(Stack(1)->GetState(), Older() ? GRPANIMATION::LAYER::PLAYING : 3);
  // Set by order='REVERSE' on the layers; PlayOrderWordsAreExact checks that other spellings do
  // not set it.
  EXPECT_EQ(target.GetAnimationControl()->GetReverseUpdate(), 1);

  // The state machine: default state, the track of a missing stack skipped
  // by the newer reader.
  AI::CONTROLLER* machine = Controller(0);
  EXPECT_EQ(machine->GetCurrentStateId(), 10);
  AI::STATE* open = machine->GetStates().Get(11);
  ASSERT_NE(open, nullptr);
  // The older reader keeps the id as defined, 99, although there is no such stack; the newer one
  // leaves -1.
  EXPECT_EQ(open->GetTracks().Get(0)->GetAnimations().Get(0)->GetStackId(), Older() ? 99 : -1);

  // One overlay under the stack id, configured twice in place.
  ASSERT_EQ(machine->GetOverlays().GetSize(), 1u);
  // Overlays are looked up by stack id, 2 for DOOR, not by position.
  AI::OVERLAY* overlay = machine->GetOverlays().Get(2);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetStatus(), AI::OVERLAY::PLAYING);

  // Texts on their locators; the model file's font wins.
  EXPECT_NE(target.FindTextElement("Label"), nullptr);
  EXPECT_EQ(target.FindTextElement("nowhere"), nullptr);
  std::string font;
  target.FindNode("Label")->GetUserData().Get(font, "Font");
  EXPECT_EQ(font, "second");
  GRPTEXTELEMENT* label = target.FindTextElement("Label");
  ASSERT_NE(label, nullptr);
  // The document asks for a cell width of 50%. The newer reader stores the bare fraction 0.5, the
  // older one multiplies it by the font's line height, so a height of 20 would give 10. Without a
  // font the expected older value is 0.
  const float metric = label->GetFont() ? label->GetFont()->GetLineHeight() : 0.0f;
  EXPECT_FLOAT_EQ(label->GetAlignTool().fixedStep.x, Older() ? 0.5f * metric : 0.5f);

  // The pass "glow" kept by the object; "main" without a scene is skipped.
  ASSERT_EQ(target.GetPasses().size(), 1u);
  EXPECT_EQ(target.GetPasses()[0]->GetName(), "glow");
  EXPECT_EQ(target.GetPasses()[0]->GetPriority(), 7);

  // Counters: the newer reader's score (the one-text score skipped) and
  // timer; the older reader has no GUI step.
  const uint32_t controllers = target.GetLogic()->GetControllers().GetSize();
  if (Older()) {
    EXPECT_EQ(controllers, 1u);
    EXPECT_TRUE(target.GetParticleGenerators().empty());
    // Everything below is for the newer reader alone. A check meant for both has to go above this
    // line or it is silently skipped for the older one.
    return;
  }
  ASSERT_EQ(controllers, 3u);
  // The list holds plain controllers, so the cast also checks the kind; a null result means that
  // another kind stands at this position.
  auto* score = dynamic_cast<AI::SCORE*>(Controller(1));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->GetName(), "points");
  EXPECT_FLOAT_EQ(score->GetValue(), 40.0f);
  auto* timer = dynamic_cast<AI::TIMER*>(Controller(2));
  ASSERT_NE(timer, nullptr);
  EXPECT_FLOAT_EQ(timer->GetLimit(), 90.0f);
  EXPECT_EQ(timer->GetMode(), 2);

  // The particle generator: a 4 x 2 sprite gives eight frames row by row.
  ASSERT_EQ(target.GetParticleGenerators().size(), 1u);
  const auto& frames = target.GetParticleGenerators()[0]->GetFrameGrid();
  ASSERT_EQ(frames.size(), 8u);
  // With 4 columns and 2 rows a frame is 0.25 wide and 0.5 high. Frame 1 is one step to the right
  // in the first row, and frame 4 is the first of the second row, so its v is 0.5.
  EXPECT_FLOAT_EQ(frames[1].u, 0.25f);
  EXPECT_FLOAT_EQ(frames[1].v, 0.0f);
  EXPECT_FLOAT_EQ(frames[4].v, 0.5f);
  EXPECT_FLOAT_EQ(frames[4].width, 0.25f);
  EXPECT_FLOAT_EQ(frames[4].height, 0.5f);
  // The emitter's speed, direction and jitter.
  const GRPPARTICLE::GENERATOR* generator = target.GetParticleGenerators()[0];
  EXPECT_FLOAT_EQ(generator->GetEmissionRate(), 2.0f);
  EXPECT_FLOAT_EQ(generator->GetDirection().y, 1.0f);
  EXPECT_FLOAT_EQ(generator->GetJitter().x, 0.1f);
  EXPECT_FLOAT_EQ(generator->GetJitter().y, 0.2f);
  EXPECT_FLOAT_EQ(generator->GetJitter().z, 0.3f);
}

// The priority becomes the element's render order and a visibility of "false" becomes 0. The
// record "nothing" matches no node and must not fail the load.
TEST_P(ScenarioBuild, ElementSettingsReachTheElementsOfTheirNodes) {
  const std::string layers = "<layers><layer file='main.stk' id='BODY'/></layers>";
  const std::string elements =
      "<elements><element name='panel' priority='5' visibility='false'/>"
      "<element name='nothing' priority='9'/></elements>";
  ASSERT_EQ(Load(Document(layers, elements)), &target);
  GRPELEMENT* panel = target.FindElement("panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetRenderOrder(), 5);
  EXPECT_FLOAT_EQ(panel->GetVisibility(), 0.0f);
}

// The older loader reads OBJ files fully: a scenario layer of one.
TEST(ScenarioBuildObj, OlderReaderLoadsAnObjLayer) {
  // A plain TEST without the ScenarioBuild fixture, so the folder is set up here and the builder
  // is destroyed by hand at the end.
  DejaVuFontsFolder fonts;
  ASSERT_TRUE(fonts.ready);
  std::filesystem::create_directory(fonts.root + "/graphics");
  // The model names materials.mtl in its "mtllib" line, which is resolved beside the model, so the
  // two files are copied together.
  for (const char* name : {"two_objects.obj", "materials.mtl"})
    std::filesystem::copy_file(std::string(QUORL_TEST_DATA_DIR) + "/obj/" + name, fonts.root + "/graphics/" + name);
  {
    // The inner block closes the stream, which writes out its buffer before the loader opens the
    // file.
    std::ofstream out(fonts.root + "/graphics/obj.xml");
    out << Document("<layers><layer file='two_objects.obj' id='BODY' flags='Geometry Materials'/></layers>", "");
  }
  GRPOBJECT target;
  GRPFILE3D loader;
  loader.SetObject(&target);
  EXPECT_EQ(loader.Load("obj.xml"), &target);
  EXPECT_EQ(target.GetElements().GetSize(), 2u);
  // The name comes from the model's "g" line, which shows that the real OBJ reader ran and not the
  // scripted one.
  EXPECT_NE(target.FindElementByName("second_group"), nullptr);
  GRPOBJECTBUILDER::DestroyInstance();
}

// The scripted reader would accept both names, as they hold "main" and it opens no file. A null
// result therefore comes from the check of the name before the reader is called.
TEST_P(ScenarioBuild, LayerFilesOutsideTheResourceTreeAreRefused) {
  for (const char* file : {"/tmp/main.stk", "../../main.stk"}) {
    const std::string layers = std::string("<layers><layer file='") + file + "' id='BODY'/></layers>";
    EXPECT_EQ(Load(Document(layers, "")), nullptr) << file;
    EXPECT_EQ(Stack(1), nullptr) << file;
  }
}

// Every file name a document gives is held to the engine's name rule in
// its own resource folder: a ".." step, an absolute name or a link leading
// out is refused with one line naming the document and the name. A refused
// layer, font or material picture fails the build as a missing one does; a
// refused sound or music is left out and never reaches the sound service.
TEST_P(ScenarioBuild, NamesLeadingOutOfTheirFoldersAreRefusedWithTheirLine) {
  const std::string root = fonts.root;
  std::filesystem::create_directories(root + "/outside");
  std::filesystem::create_directories(root + "/sounds");
  // The picture and the font really exist behind the links, so a refusal cannot be confused with a
  // file that is not there.
  std::filesystem::copy_file(std::string(QUORL_TEST_DATA_DIR) + "/image/corner.gif", root + "/outside/corner.gif");
  std::filesystem::copy_file(root + "/fonts/DejaVuSans.ttf", root + "/outside/DejaVuSans.ttf");
  for (const char* folder : {"graphics", "fonts", "sounds"})
    ASSERT_EQ(symlink("../outside", (root + "/" + folder + "/outlink").c_str()), 0) << folder;
  const std::string document = root + "/graphics/build.xml";
  auto refusal = [&](const std::string& name, const std::string& fault) {
    return document + ": \"" + name + "\" refused: " + fault;
  };
  // Exactly one matching line is wanted, so a silent refusal fails the check and so does one
  // logged twice. The names differ from round to round, which keeps lines of earlier rounds from
  // matching.
  auto logged = [&](const char* method, const std::string& line) {
    const std::vector<std::string> lines = log.TextsFrom(Source(method));
    return std::count(lines.begin(), lines.end(), line) == 1;
  };
  const std::string linkOut = "a link leading out of ";

  // Layers.
  for (const auto& [file, fault] : std::vector<std::pair<std::string, std::string>>{
           {"../graphics/main.stk", "a \"..\" step"},
           {"/tmp/main.stk", "an absolute name"},
           {"outlink/main.stk", linkOut + root + "/graphics/"}}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Load(Document("<layers><layer file='" + file + "' id='BODY'/></layers>", "")), nullptr);
    EXPECT_EQ(Stack(1), nullptr);
    EXPECT_TRUE(logged("LoadLayers", refusal(file, fault)));
  }

  // A font.
  const std::string font = "outlink/DejaVuSans.ttf";
  // Written out in full because Document would add its own config with fonts that load.
  EXPECT_EQ(Load("<?xml version='1.0'?><scenario><config><font name='body' file='" + font +
                 "'/></config></scenario>"),
            nullptr);
  EXPECT_TRUE(logged("ProcessConfig", refusal(font, linkOut + root + "/fonts/")));

  // Material pictures, a sprite description's by its file.
  const std::string layers = "<layers><layer file='door.stk' id='DOOR'/></layers>";
  // The second name is the one the log must give. For a sprite description that is only the file
  // between the parentheses, while the texture is looked up by the whole description.
  for (const auto& [file, judged, fault] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"outlink/corner.gif", "outlink/corner.gif", linkOut + root + "/graphics/"},
           {"sprite(../outside/corner.gif,2,2)", "../outside/corner.gif", "a \"..\" step"}}) {
    SCOPED_TRACE(file);
    const std::string materials =
        "<materials><material name='skin'><slot id='diffuse' file='" + file + "'/></material></materials>";
    EXPECT_EQ(Load(Document(layers, materials)), nullptr);
    EXPECT_TRUE(logged("LoadMaterials", refusal(judged, fault)));
    EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindTexture(file.c_str()), nullptr);
    // The library is shared by all loads; dropping it lets the next round start with a new one.
    GRPMATERIALLIBRARY::DestroyInstance();
  }

  // Sounds and music: a sample, the playlist and the cue that play it and
  // the music made of it.
  const bool active = GRPCONFIG::SoundActive;
  GRPCONFIG::SoundActive = true;
  for (const auto& [file, fault] : std::vector<std::pair<std::string, std::string>>{
           {"outlink/a.ogg", linkOut + root + "/sounds/"},
           {"../a.ogg", "a \"..\" step"},
           {"/tmp/a.ogg", "an absolute name"}}) {
    SCOPED_TRACE(file);
    // A new back end for each round, so that its list of files starts empty and can only hold
    // names of this round.
    auto* sounds = new FakeSounds();
    QUORL::FACTORY::Instance()->SetSoundFactory(sounds);
    const std::string audio =
        "<audio><media><playlist name='A'><sample id='S1' file='" + file + "'/></playlist></media><sounds>"
        "<layer id='DOOR'><sound name='A' default='5' type='playlist'/><sound sample='S1' type='play'/></layer>"
        "</sounds><musics><music sample='S1'/></musics></audio>";
    // Unlike a refused layer, font or picture, a refused sound leaves the build successful.
    EXPECT_EQ(Load(Document(layers, audio)), &target);
    SNDMANAGER::DestroyInstance();
    // Read before the factory is told to drop the back end; the pointer is not used after that.
    EXPECT_TRUE(sounds->files.empty());
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    const std::vector<std::string> lines = log.TextsFrom(Source("LoadSounds"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal(file, fault)), 3) << "sample, cue and music";
    ReleaseListed(target);
  }
  GRPCONFIG::SoundActive = active;
}

// The document carries all of kRest, so any step that still ran after the failed layer would leave
// passes or overlays behind. The index in the log line counts from 0, which makes the second layer
// layer[1].
TEST_P(ScenarioBuild, AFailingLayerStopsTheBuild) {
  const std::string layers = "<layers><layer file='main.stk' id='BODY'/><layer file='bad.stk' id='DOOR'/></layers>";
  EXPECT_EQ(Load(Document(layers, kRest)), nullptr);
  const std::string line = Older() ? "    Error loading layer[1]: bad.stk" : " -- Error loading layer[1]: bad.stk";
  bool logged = false;
  for (const std::string& text : log.TextsFrom(Source("LoadLayers"))) logged = logged || text == line;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(target.GetPasses().empty());
  // The build may stop before there is any logic or controller, so both are asked for before
  // Controller(0) is used.
  if (target.GetLogic() && target.GetLogic()->GetControllers().GetSize()) {
    EXPECT_EQ(Controller(0)->GetOverlays().GetSize(), 0u);
  }
}

TEST_P(ScenarioBuild, PlayOrderWordsAreExact) {
  for (const char* word : {"reverse", "Reversed", "NORMAL"}) {
    GRPOBJECT fresh;
    // The target is shared by the rounds, so the flag is put back to 0 before each load.
    target.GetAnimationControl()->SetReverseUpdate(0);
    const std::string layers = std::string("<layers order='") + word + "'><layer file='door.stk' id='DOOR'/></layers>";
    ASSERT_EQ(Load(Document(layers, "")), &target) << word;
    EXPECT_EQ(target.GetAnimationControl()->GetReverseUpdate(), 0) << word;
  }
}

TEST_P(ScenarioBuild, ASecondTextOnALocatorIsLoggedAndAMissingOneIsSilent) {
  const std::string texts =
      "<texts><text name='Label' font='body'/><text name='Label' font='body'/>"
      "<text name='ghost' font='body'/></texts>";
  // FillLayer makes a "Label" node but none named "ghost". The older reader logs one line, for the
  // repeated text; the text without a locator adds none.
  ASSERT_EQ(Load(Document("<layers><layer file='main.stk' id='BODY'/></layers>", texts)), &target);
  const auto lines = log.TextsFrom(Source("LoadModel"));
  if (Older()) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Error when creating additional textbox : Label , locator not found on object");
  } else {
    EXPECT_TRUE(lines.empty());  // the newer reader keeps one record per name
  }
  // Whichever way the repeated name is handled, the locator ends up with one text.
  EXPECT_EQ(target.GetTextElements().GetSize(), 1u);
}

TEST_P(ScenarioBuild, SoundCuesOnTheirStacks) {
  const bool sound = GRPCONFIG::SoundActive;
  GRPCONFIG::SoundActive = true;
  QUORL::FACTORY::Instance()->SetSoundFactory(new FakeSounds());
  // Both music files begin with a prefix that FakeSounds refuses, so each gives one log line and
  // the build still succeeds. The second cue names no sample.
  const std::string audio =
      "<audio><media><playlist name='A'><sample id='S1' file='a.ogg'/></playlist></media><sounds>"
      "<layer id='DOOR'><sound name='A' default='5' type='playlist' frame='-10' end='+5'/>"
      "<sound type='play'/><sound sample='S1' type='play'/><sound sample='S1' type='stop'/></layer></sounds>"
      "<musics><music name='theme' file='missing.ogg'/><music name='other' file='gone.ogg'/></musics></audio>";
  GRPOBJECT* loaded = Load(Document("<layers><layer file='door.stk' id='DOOR'/></layers>", audio));
  // The manager goes while its back end is still set, and the switch is put back before the first
  // ASSERT, which would leave the test at once on a failure.
  SNDMANAGER::DestroyInstance();
  GRPCONFIG::SoundActive = sound;
  ASSERT_EQ(loaded, &target);
  // The playlist cue and the two cues on sample S1 (the sample-0 play cue
  // makes no listener).
  ASSERT_EQ(Stack(2)->GetEvents().size(), 3u);
  // Newer: one sample (100) and two bound sounds of four records (25 each);
  // nothing caps the figure.
  if (!Older()) {
    EXPECT_FLOAT_EQ(static_cast<GRPMODELXML*>(model.GetReader())->GetSoundProgress(), 150.0f);
  }
  auto* cue = dynamic_cast<SNDANIMATIONLISTENER*>(Stack(2)->GetEvents()[1]);
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->GetSoundName(), "a.ogg");
  EXPECT_EQ(cue->GetID(), 2);
  QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
  auto* listener = dynamic_cast<SNDANIMATIONLISTENER*>(Stack(2)->GetEvents()[0]);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->GetType(), 8);
  EXPECT_EQ(listener->GetGroup(), "A");
  EXPECT_EQ(listener->GetPlaylistIndex(), 5);
  // -10 counts back from the range end (frame 100 for the older reader;
  // the newer reads the range value as it is).
  if (Older()) {
    // Frame -10 is 100 - 10 = 90 here. The end "+5" is no offset: it reads as frame 5.
    EXPECT_FLOAT_EQ(listener->GetStartFrame(), 90.0f);
    EXPECT_FLOAT_EQ(listener->GetEndFrame(), 5.0f);
  } else {
    EXPECT_FLOAT_EQ(listener->GetStartFrame(), static_cast<float>(kStop) - 10.0f);
  }
  int musicLines = 0;
  for (const std::string& text : log.TextsFrom(Source("LoadSounds")))
    musicLines += text.find("Unable to load music") != std::string::npos;
  // One line for missing.ogg and one for gone.ogg.
  EXPECT_EQ(musicLines, 2);
}

// The fixed seed makes the same 40 documents on every run, so a crash can be repeated. What a load
// returns is not checked, since an edit may leave the document valid or break it; it only has to
// come back and leave an object that can be released.
TEST_P(ScenarioBuild, MutatedDocumentsNeverCrash) {
  const std::string base = Document(kLayers, kRest);
  std::mt19937 random(82);
  // Mostly characters that matter to XML, to hit tags, quotes and numbers. The "- 1" below keeps
  // the closing zero byte of the array out of the choice.
  const char alphabet[] = "<>/='\" a1-%.";
  for (int round = 0; round < 40; ++round) {
    std::string text = base;
    for (int edit = 0; edit < 4; ++edit) {
      // Four edits remove at most 32 characters, so the text never becomes empty and the remainder
      // is always defined.
      const size_t at = random() % text.size();
      if (random() % 2)
        text[at] = alphabet[random() % (sizeof(alphabet) - 1)];
      else
        text.erase(at, 1 + random() % 8);
    }
    // A new object for each round, declared outside the branches so that it outlives the loader
    // and can be released after it.
    GRPOBJECT fresh;
    WriteDocument("mutated.xml", text);
    if (Older()) {
      GRPFILE3D loader;
      loader.SetObject(&fresh);
      loader.Load("mutated.xml");
    } else {
      GRPMODEL loader;
      loader.SetObject(&fresh);
      loader.Load("mutated.xml", -1);
    }
    ReleaseListed(fresh);
  }
}

TEST_P(ScenarioBuild, MainPassIsTheScenesForTheOlderReaderOnly) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);
  ASSERT_NE(scene.GetMainPass(), nullptr);
  // Both loaders get the scene, as only the parameter decides which of them runs.
  file3d.SetScene(&scene);
  model.SetScene(&scene);
  const std::string passes =
      "<passes><pass name='main' type='default'><clear flags='color|depth'/>"
      "<material name='veil'/></pass></passes>";
  ASSERT_EQ(Load(Document("<layers><layer file='door.stk' id='DOOR'/></layers>", passes)), &target);
  // The older reader applies "color|depth" to the scene's pass as 0x4100; the newer one leaves the
  // mask at 0.
  EXPECT_EQ(scene.GetMainPass()->GetClearMask(), Older() ? 0x4100 : 0);
  // The main pass must not appear in the object's list: it is the scene's, and ReleaseListed
  // deletes whatever is listed there.
  EXPECT_TRUE(target.GetPasses().empty());
}

TEST_P(ScenarioBuild, MaterialTexturesLoadFromGraphicsAndARefusedOneFailsTheBuild) {
  std::filesystem::copy_file(std::string(QUORL_TEST_DATA_DIR) + "/image/corner.gif",
                             fonts.root + "/graphics/corner.gif", std::filesystem::copy_options::overwrite_existing);
  const std::string layers = "<layers><layer file='door.stk' id='DOOR'/></layers>";
  const std::string good =
      "<materials><material name='skin'><slot id='diffuse' file='corner.gif'/></material>"
      "</materials>";
  ASSERT_EQ(Load(Document(layers, good)), &target);
  GRPMATERIAL* skin = GRPMATERIALLIBRARY::GetInstance()->FindMaterial("skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->HasTexture(GRPSCENARIODOCUMENT::MATERIAL::DIFFUSE));

  // A second object, because the target already has stack 2 from the good document and could not
  // show that the layer step was left out.
  GRPOBJECT other;
  const std::string bad =
      "<materials><material name='hide'><slot id='diffuse' file='../../nothere.gif'/></material>"
      "</materials>"
      "<passes><pass name='glow' type='blending'/></passes>";
  WriteDocument("bad.xml", Document(layers, bad));
  GRPOBJECT* loaded = nullptr;
  if (Older()) {
    GRPFILE3D loader;
    loader.SetObject(&other);
    loaded = loader.Load("bad.xml");
  } else {
    GRPMODEL loader;
    loader.SetObject(&other);
    loaded = loader.Load("bad.xml", -1);
  }
  EXPECT_EQ(loaded, nullptr);
  EXPECT_TRUE(other.GetPasses().empty());
  // The document has a valid layer, so a missing stack shows that the materials are handled before
  // the layers.
  EXPECT_EQ(other.GetAnimationControl()->GetStack(2), nullptr);  // no layer step ran
  ReleaseListed(other);
  // Drops "skin" and its texture, which would otherwise stay in the shared library.
  GRPMATERIALLIBRARY::DestroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Readers, ScenarioBuild, ::testing::ValuesIn(readers), Name);

// Reads the builder's progress from inside the layer reader, the one place where the value before
// each layer can be seen.
TEST(ScenarioBuildProgress, NewerLayerProgressGrowsBeforeEachLayer) {
  // Seen from the layer reader: 50 while the first file loads, 100 for the
  // second.
  static GRPMODELXML* watched = nullptr;
  // Static, as are the watched pointer and its value: a local class cannot use the automatic
  // variables of the function around it, and the reader is made by a lambda without captures.
  static std::vector<float> seen;
  class Watching : public GRPMODEL {
   public:
    GRPOBJECT* Load(const std::string& file, int32_t) override {
      // The reader stays registered after this test, so the pointer is checked; it is set back to
      // null once the load is over, before the builder it points to is gone.
      if (watched) seen.push_back(watched->GetLayerProgress());
      return FillLayer(object, file, layerId);
    }
  };
  GRPMODEL::RegisterReader("stk", [] { return new Watching(); });
  DejaVuFontsFolder fonts;
  ASSERT_TRUE(fonts.ready);
  std::filesystem::create_directory(fonts.root + "/graphics");
  {
    std::ofstream out(fonts.root + "/graphics/two.xml");
    out << Document("<layers><layer file='main.stk' id='BODY'/><layer file='door.stk' id='DOOR'/></layers>", "");
  }
  GRPOBJECT target;
  // The builder is created directly and not through GRPMODEL, so that the test has its address
  // before the load begins.
  GRPMODELXML reader;
  watched = &reader;
  reader.SetObject(&target);
  EXPECT_EQ(reader.Load("two.xml", -1), &target);
  watched = nullptr;
  EXPECT_EQ(seen, (std::vector<float>{50.0f, 100.0f}));
  EXPECT_FLOAT_EQ(reader.GetLayerProgress(), 100.0f);
  GRPOBJECTBUILDER::DestroyInstance();
}

TEST(ScenarioBuildProgress, OlderPublishesProgressAfterEachLayer) {
  class Counter : public GRPOBSERVER {
   public:
    bool Notify(int message, GRPSUBJECT* subject) override {
      // Notes the value at the moment of each message, and only for the watched builder, so
      // progress from another subject is not counted.
      if (message == GRPMESSAGE::PROGRESS && subject == reader) seen.push_back(reader->GetProgress());
      return true;
    }
    GRPFILE3DXML* reader = nullptr;
    std::vector<float> seen;
  };
  GRPFILE3D::RegisterReader("stk", [] { return new StackFile3D(); });
  DejaVuFontsFolder fonts;
  ASSERT_TRUE(fonts.ready);
  std::filesystem::create_directory(fonts.root + "/graphics");
  {
    std::ofstream out(fonts.root + "/graphics/two.xml");
    out << Document("<layers><layer file='main.stk' id='BODY'/><layer file='door.stk' id='DOOR'/></layers>", "");
  }
  GRPOBJECT target;
  GRPFILE3DXML reader;
  // Declared after the reader it observes, so it is destroyed first. Its pointer is set before it
  // subscribes, ready for the first message.
  Counter counter;
  counter.reader = &reader;
  counter.Subscribe(&reader);
  reader.SetObject(&target);
  EXPECT_EQ(reader.Load("two.xml"), &target);
  // The opening 0, one message per layer, then 100 after the overlays.
  ASSERT_EQ(counter.seen.size(), 4u);
  EXPECT_EQ(counter.seen.back(), reader.GetProgress());
  EXPECT_EQ(reader.GetSubLoadProgress().GetSize(), 2u);
  // The position has moved past the last of the two layers, so it equals their number.
  EXPECT_EQ(reader.GetCurrentSubLoad(), 2u);
  GRPOBJECTBUILDER::DestroyInstance();
}

TEST(ScenarioBuildAbort, OlderBuildStopsBetweenRecordsOnALoadersEnd) {
  // A layer reader that reports its end as a failure would: the older build
  // stops before the next record and answers the object.
  class Ending : public GRPFILE3D {
   public:
    // The layer is filled before the end is reported, so the first stack exists although the build
    // stops there.
    GRPOBJECT* Load(const std::string& file) override {
      GRPOBJECT* result = FillLayer(object, file, layerId);
      GRPSUBJECT::Notify(GRPMESSAGE::ENDED);
      return result;
    }
  };
  // An extension of its own keeps the ".stk" readers of the other tests untouched.
  GRPFILE3D::RegisterReader("end", [] { return new Ending(); });
  DejaVuFontsFolder fonts;
  ASSERT_TRUE(fonts.ready);
  std::filesystem::create_directory(fonts.root + "/graphics");
  {
    std::ofstream out(fonts.root + "/graphics/ending.xml");
    // The name "main.end" still holds "main", so the "Label" locator is there. The text missing
    // below therefore shows that the text step did not run, not that it had no locator.
    out << Document("<layers><layer file='main.end' id='BODY'/><layer file='door.end' id='DOOR'/></layers>", kRest);
  }
  GRPOBJECT target;
  GRPFILE3D loader;
  loader.SetObject(&target);
  // Stopping is not a failure: the caller gets the object with what was built so far, where a
  // failing layer gives null.
  EXPECT_EQ(loader.Load("ending.xml"), &target);
  EXPECT_NE(target.GetAnimationControl()->GetStack(1), nullptr);
  EXPECT_EQ(target.GetAnimationControl()->GetStack(2), nullptr);
  EXPECT_EQ(target.GetLogic()->GetControllers().Get(0)->GetOverlays().GetSize(), 0u);
  EXPECT_TRUE(target.GetPasses().empty());
  EXPECT_EQ(target.FindTextElement("Label"), nullptr);
  // Withdraws the factory of a class that is local to this test.
  GRPFILE3D::RegisterReader("end", nullptr);
  GRPOBJECTBUILDER::DestroyInstance();
}

}  // namespace
}  // namespace scenario
