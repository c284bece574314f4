// A whole scenario file, every section filled in, read by each scenario
// reader over a generated text FBX model and sounds made by ffmpeg
// (tests/data/scenario/make_scene.py), then drawn in a retained scene: the
// layer's red floor covers the middle of the frame, and what each section
// built is in the object, the sound services and the state machine.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "AI.h"
#include "DejaVuFontsFolder.h"
#include "FACTORY.h"
#include "GRPANIMATION.h"
#include "GRPCONFIG.h"
#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMODEL.h"
#include "GRPMODELXML.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPPARTICLE.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPTEXTCONTAINER.h"
#include "GRPTEXTURE.h"
#include "RetainedGLFixture.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "SNDMANAGER.h"

namespace {

const char kScenario[] = R"(<?xml version='1.0'?>
<scenario>
  <head><title>Whole</title><author>quorl tests</author></head>
  <config><font name='body' file='DejaVuSans.ttf'/><light name='Lamp' multiplier='2'/></config>
  <definitions>
    <def name='BODY' value='0'/><def name='IDLE' value='10'/><def name='OPEN' value='11'/>
    <def name='SPACE' value='57'/><def name='CLICK' value='5'/><def name='THEME' value='6'/>
  </definitions>
  <strings default='es'><language name='es'><string id='greeting' value='Hola'/></language></strings>
  <materials><material name='paint'><slot id='diffuse' file='paint.png'/></material></materials>
  <layers order='REVERSE'><layer file='scene.fbx' id='BODY' flags='All' speed='2' loop='repeat' status='true'/></layers>
  <states default='IDLE'>
    <state id='IDLE'><animations name='main'><step id='BODY' accept='always'/></animations>
      <transitions><transition id='OPEN'/></transitions></state>
    <state id='OPEN'><track name='t'><step id='BODY'/></track></state>
  </states>
  <milestones><layer id='BODY'><milestone name='OPEN' type='hardstop' start='10' active='true'/></layer></milestones>
  <overlays><overlay id='BODY' status='playing' loops='2'/></overlays>
  <elements><element name='Model::Floor' priority='5'/></elements>
  <texts><text name='Model::Label' font='body' value='Hola'/></texts>
  <gui><timers><timer id='clock'><textbox id='Model::Label'/><type id='relative' value='90'/></timer></timers></gui>
  <particles><generator amount='8'><locator id='Model::Label'/><texture id='paint.png'/>
    <emitter speed='2' x='0' y='1' z='0' jitterx='0.5' jittery='0' jitterz='0'/></generator></particles>
  <commands><command id='SPACE' type='changestate' command='OPEN'/></commands>
  <schemes><scheme id='1' name='plain'><e name='Model::Floor' shader='Texture' material='paint'/></scheme></schemes>
  <passes><pass name='glow' type='blending' priority='7'/></passes>
  <audio>
    <media><playlist name='A'><sample id='CLICK' file='click.ogg'/></playlist>
      <playlist name='B'><sample id='THEME' file='theme.mp3'/></playlist></media>
    <sounds><layer id='BODY'><sound sample='CLICK' type='play' frame='5'/></layer></sounds>
    <musics><music sample='THEME' loop='true'/></musics>
  </audio>
</scenario>
)";

struct Reader {
  const char* name;
  bool older;
};
const Reader readers[] = {{"older", true}, {"newer", false}};
std::string Name(const ::testing::TestParamInfo<Reader>& info) { return info.param.name; }

// The platform factory's sound factory with OpenAL on (the silent device
// under CTest) for the test's length.
struct SoundOn {
  SoundOn() {
    SoundEnabled = true;
    GRPCONFIG::SoundActive = true;
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
  }
  ~SoundOn() {
    SNDMANAGER::DestroyInstance();
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    GRPCONFIG::SoundActive = false;
    SoundEnabled = false;
  }
};

class ScenarioGL : public RetainedGLFixture, public ::testing::WithParamInterface<Reader> {
 protected:
  ScenarioGL() : RetainedGLFixture(64, 64, true) {}
  void SetUp() override {
    RetainedGLFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fonts.ready);
    GRPOBJECTBUILDER::DestroyInstance();
    const std::string command = "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/scenario/make_scene.py " + fonts.root;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ofstream(fonts.root + "/graphics/whole.xml", std::ios::binary) << kScenario;
  }
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPOBJECTBUILDER::DestroyInstance();
    RetainedGLFixture::TearDown();
  }

  // The object the reader of the parameter built, or null.
  GRPOBJECT* Load() {
    if (GetParam().older) {
      GRPFILE3D loader;
      return loader.Load("whole.xml");
    }
    GRPMODEL loader;
    return loader.Load("whole.xml", -1);
  }

  DejaVuFontsFolder fonts;
};

// Generators are only listed by the object; its passes went to the scene
// with it, which deletes them.
void ReleaseListed(GRPOBJECT* object) {
  object->GetPasses().clear();
  for (GRPPARTICLE::GENERATOR* generator : object->GetParticleGenerators()) delete generator;
  object->GetParticleGenerators().clear();
}

// Every part of the scene made, its main pass clearing the whole frame to
// blue, so whatever is drawn stands out.
bool ClearsToBlue(GRPSCENE& scene) {
  if (!scene.Init(GRPSCENE::INIT_ALL)) return false;
  scene.GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  scene.GetMainPass()->SetClearMask(GRPGL::ClearAllBits);
  return true;
}

}  // namespace

TEST_P(ScenarioGL, EverySectionBuildsAndTheLayerDraws) {
  if (HasFatalFailure()) return;
  const bool older = GetParam().older;
  SoundOn sound;
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(ClearsToBlue(scene));

  GRPOBJECT* object = Load();
  ASSERT_NE(object, nullptr);

  // Layers: the FBX model with its stack under the layer id.
  GRPELEMENT* floor = object->FindElement("Model::Floor");
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->GetRenderOrder(), 5);  // elements
  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  GRPANIMATION::STACK* stack = control->GetStack(0);
  ASSERT_NE(stack, nullptr);
  EXPECT_FLOAT_EQ(stack->GetSpeed(), 2.0f);
  EXPECT_EQ(stack->GetLoopMode(), 1);
  EXPECT_EQ(control->GetReverseUpdate(), 1);
  // Milestones and sounds hang on the stack: the event and the cue of the
  // decoded sample.
  bool milestone = false, cue = false;
  for (GRPANIMATION::EVENT* event : stack->GetEvents()) {
    milestone = milestone || event->GetName() == "OPEN";
    if (auto* listener = dynamic_cast<SNDANIMATIONLISTENER*>(event)) cue = listener->GetSoundName() == "click.ogg";
  }
  EXPECT_TRUE(milestone);
  EXPECT_TRUE(cue);
  // Audio: the sample in its playlist and the music, decoded.
  SNDELEMENT* sample = SNDMANAGER::GetInstance()->FindElement("click.ogg", "A");
  ASSERT_NE(sample, nullptr);
  EXPECT_GT(sample->GetSamples(), 0);
  SNDELEMENT* music = QUORL::FACTORY::Instance()->GetSoundFactory()->GetFile("theme.mp3", false);
  ASSERT_NE(music, nullptr);
  EXPECT_GT(music->GetDuration(), 0.4f);
  EXPECT_TRUE(music->GetLoop());

  // Config: the light's multiplier doubled; strings on the root node.
  GRPLIGHT* lamp = object->FindLight("Model::Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_GT(lamp->GetMultiplier(), 1.5f);
  std::string greeting;
  object->GetRootNode()->GetUserData().Get(greeting, "greeting");
  EXPECT_EQ(greeting, "Hola");
  // Materials: the slot's picture from "graphics".
  GRPMATERIAL* paint = GRPMATERIALLIBRARY::GetInstance()->FindMaterial("paint");
  ASSERT_NE(paint, nullptr);
  ASSERT_NE(paint->GetTexture(0), nullptr);
  EXPECT_EQ(paint->GetTexture(0)->GetWidth(), 8.0f);
  // Texts: the label's text box on its locator.
  GRPTEXTELEMENT* label = object->FindTextElement("Model::Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "Hola");
  // States, overlays, commands: the machine in its default state.
  AI::CONTROLLER* machine = object->GetLogic()->GetControllers().Get(0);
  EXPECT_EQ(machine->GetCurrentStateId(), 10);
  EXPECT_NE(machine->GetStates().Get(11), nullptr);
  EXPECT_EQ(machine->GetOverlays().GetSize(), 1u);
  EXPECT_EQ(machine->GetCommands().GetSize(), 1u);
  // Passes: the blending pass kept by the object.
  ASSERT_EQ(object->GetPasses().size(), 1u);
  EXPECT_EQ(object->GetPasses()[0]->GetPriority(), 7);
  // The newer reader alone builds GUI counters, schemes and particles.
  EXPECT_EQ(object->GetLogic()->GetControllers().GetSize(), older ? 1u : 2u);
  EXPECT_EQ(object->GetScheme(1) != nullptr, !older);
  ASSERT_EQ(object->GetParticleGenerators().size(), older ? 0u : 1u);
  if (!older) {
    EXPECT_FLOAT_EQ(object->GetParticleGenerators()[0]->GetJitter().x, 0.5f);
  }

  // Drawn under the scene's default camera: the layer's red floor, lit by
  // the model's lamp, covers the middle of the frame and most of the rest.
  ASSERT_TRUE(scene.Add(object));
  scene.Refresh();
  scene.Render();
  std::vector<unsigned char> frame(64 * 64 * 4);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  auto red = [&frame](size_t pixel) {
    const unsigned char* p = &frame[pixel * 4];
    return p[0] > 100 && p[1] < 30 && p[2] < 30;
  };
  EXPECT_TRUE(red(32 * 64 + 32));
  size_t reds = 0;
  for (size_t pixel = 0; pixel < 64 * 64; pixel++) reds += red(pixel);
  EXPECT_GT(reds, 64u * 64u / 2);
  ReleaseListed(object);
}

INSTANTIATE_TEST_SUITE_P(Readers, ScenarioGL, ::testing::ValuesIn(readers), Name);
