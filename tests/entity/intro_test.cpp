// QUORL::INTRO without a GL context, on a clock the tests move by hand and
// with a sound factory that stays silent and writes down what it was asked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "CODES.h"
#include "FACTORY.h"
#include "GRPSCENE.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "IMAGE.h"
#include "INTRO.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SNDFACTORY.h"

using QUORL::INTRO;
using QUORL::MATERIAL;

namespace {

// The engine's application with a retained main scene the test chooses.
class TESTAPPLICATION : public QUORL::APPLICATION {
 public:
  void UseMainScene(GRPSCENE* value) { mainScene = value; }
};

}  // namespace

// This test program's application.
QUORL::APPLICATION* CreateApplication() { return new TESTAPPLICATION; }

namespace {

// Silent, but each call is written down; "missing" files give no element.
class RECORDINGSOUNDS : public SNDFACTORY {
 public:
  SNDELEMENT* AddFile(const std::string& name, bool stream) override {
    calls.push_back("add " + name + (stream ? " streamed" : ""));
    if (name.find("missing") != std::string::npos) return nullptr;
    // Elements are only handed back and forth, never looked into.
    return reinterpret_cast<SNDELEMENT*>(&tokens[calls.size() % 8]);
  }
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override {
    calls.push_back(std::string("play ") + (element ? "element" : "null"));
    return nullptr;
  }
  void StopSound(SNDELEMENT* element) override {
    calls.push_back(std::string("stop ") + (element ? "element" : "null"));
  }

  std::vector<std::string> calls;
  int64_t tokens[8] = {};
};

// Counts the messages an intro sends.
class LISTENER : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT*) override {
    messages.push_back(message);
    return true;
  }
  std::vector<int> messages;
};

class EntityIntro : public ::testing::Test {
 protected:
  void SetUp() override {
    sounds = new RECORDINGSOUNDS;
    QUORL::FACTORY::Instance()->SetSoundFactory(sounds);  // owned by the factory
    intro.SetClock([this] { return now; });
    listener.Subscribe(&intro);
  }
  void TearDown() override {
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
  }

  void Advance(int ms) { now += std::chrono::milliseconds(ms); }
  // Moves the clock and runs one frame.
  void At(int ms) {
    now = std::chrono::steady_clock::time_point() + std::chrono::hours(1) + std::chrono::milliseconds(ms);
    intro.Update();
  }
  int Finishes() const {
    int count = 0;
    for (int message : listener.messages) count += message == GRPMESSAGE::INTRO_FINISHED;
    return count;
  }
  MATERIAL* Material(const std::string& name) { return MATERIAL::LIBRARY::Instance()->Find(name); }

  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  RECORDINGSOUNDS* sounds = nullptr;
  INTRO intro;
  LISTENER listener;
};

}  // namespace

TEST_F(EntityIntro, WithoutStepsItFinishesAtTheFirstUpdateOnce) {
  EXPECT_EQ(intro.GetSubjectType(), 40);
  intro.name = "intro";  // the entity's name, as for any entity
  EXPECT_EQ(intro.ENTITY::name, "intro");
  EXPECT_EQ(intro.GetCurrent(), 0);
  EXPECT_FALSE(intro.IsSetUp());
  At(0);
  EXPECT_TRUE(intro.IsSetUp());
  EXPECT_TRUE(intro.IsFinished());
  EXPECT_EQ(listener.messages, std::vector<int>{GRPMESSAGE::INTRO_FINISHED});
  // Set-up left the screen plane and the "intro" program, and a page pass.
  EXPECT_EQ(intro.GetMesh(), QUORL::MESH::ScreenPlane());
  EXPECT_EQ(intro.GetShader(), QUORL::SHADER::Get("intro"));
  EXPECT_EQ(intro.GetMaterial(), nullptr);
  ASSERT_NE(intro.GetPagePass(), nullptr);
  EXPECT_EQ(intro.GetPagePass()->GetName(), "UI");
  At(5000);
  intro.Finish();
  EXPECT_EQ(Finishes(), 1);
  EXPECT_EQ(intro.time, 0.0f);
}

TEST_F(EntityIntro, AStepOfNoDurationLastsAtLeastTwoMilliseconds) {
  intro.AddStep(0, 0, "");
  ASSERT_EQ(intro.GetSteps().front().duration, 1);
  At(0);
  EXPECT_EQ(intro.GetCurrent(), 0);
  At(1);
  EXPECT_FALSE(intro.IsFinished());
  At(2);
  EXPECT_TRUE(intro.IsFinished());
  EXPECT_EQ(Finishes(), 1);
}

// A fade-in rises towards 1 and never past it; the wait after it holds the
// last value, and the frame that changes step sets none.
TEST_F(EntityIntro, FadeInRisesToOneAndTheWaitHoldsIt) {
  intro.AddStep(3000, 1, "rgba(1,0,0,1)");
  intro.AddStep(1000, 0, "");
  At(0);
  EXPECT_FLOAT_EQ(intro.GetFade(), 0.0f);
  EXPECT_EQ(intro.GetMaterial(), Material("rgba(1,0,0,1)"));
  ASSERT_NE(intro.GetMaterial(), nullptr);
  float previous = 0.0f;
  for (int ms = 250; ms <= 3000; ms += 250) {
    At(ms);
    EXPECT_GE(intro.GetFade(), previous);
    EXPECT_LE(intro.GetFade(), 1.0f);
    previous = intro.GetFade();
  }
  EXPECT_FLOAT_EQ(intro.GetFade(), 1.0f);
  At(3001);  // the step ends: the wait starts, no fade is set
  EXPECT_EQ(intro.GetCurrent(), 1);
  EXPECT_FLOAT_EQ(intro.GetFade(), 1.0f);
  At(3600);
  EXPECT_FLOAT_EQ(intro.GetFade(), 1.0f);
  EXPECT_EQ(intro.GetMaterial(), Material("rgba(1,0,0,1)"));
  // Time moves by one per running frame, not by the frame time.
  EXPECT_EQ(intro.time, 14.0f);
}

// Pictures: kinds 1 to 5 make their materials at set-up, only 1 and 2 show
// them; an empty text keeps the picture, a repeated one shares its material.
TEST_F(EntityIntro, PicturesAreMadeAtSetUpAndOnlyFadesShowThem) {
  intro.AddStep(100, 1, "rgba(1,0,0,1)");
  intro.AddStep(100, 3, "rgba(0,1,0,1)");
  intro.AddStep(100, 1, "");
  intro.AddStep(100, 4, "rgba(0,0,1,1)");
  intro.AddStep(100, 2, "rgba(1,0,0,1)");
  intro.AddStep(100, 5, "rgba(1,1,1,1)");
  At(0);
  MATERIAL* red = Material("rgba(1,0,0,1)");
  ASSERT_NE(red, nullptr);
  for (const char* unseen : {"rgba(0,1,0,1)", "rgba(0,0,1,1)", "rgba(1,1,1,1)"}) {
    ASSERT_NE(Material(unseen), nullptr) << unseen;
    EXPECT_NE(Material(unseen)->GetTexture(0), nullptr) << unseen;
  }
  EXPECT_NE(red->GetTexture(0), nullptr);

  const float expectedFade[] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f};
  for (int step = 0; step < 6; step++) {
    SCOPED_TRACE(step);
    if (step > 0) At(step * 101);  // starts the step (each ends 1 ms late)
    EXPECT_EQ(intro.GetCurrent(), step);
    At(step * 101 + (step == 4 ? 50 : 100));
    EXPECT_EQ(intro.GetMaterial(), red);
    EXPECT_FLOAT_EQ(intro.GetFade(), expectedFade[step]);
  }
  At(6 * 101);
  EXPECT_TRUE(intro.IsFinished());
}

// Sounds: loaded whole and played when their step starts, kept even when
// they could not be loaded, stopped once each at the finish.
TEST_F(EntityIntro, SoundsPlayAtTheirStepAndStopOnceAtTheFinish) {
  intro.AddStep(10, 6, "music.ogg");
  intro.AddStep(10, 7, "missing.ogg");
  At(0);
  EXPECT_EQ(sounds->calls, (std::vector<std::string>{"add music.ogg", "play element"}));
  At(11);
  At(22);
  EXPECT_TRUE(intro.IsFinished());
  EXPECT_EQ(intro.GetSounds().size(), 2u);
  EXPECT_EQ(intro.GetSounds()[1], nullptr);
  EXPECT_EQ(sounds->calls, (std::vector<std::string>{"add music.ogg", "play element", "add missing.ogg", "play null",
                                                     "stop element", "stop null"}));
  At(100);
  intro.Finish();
  EXPECT_EQ(sounds->calls.size(), 6u);
  EXPECT_EQ(Finishes(), 1);
}

// Lines the model cache or one of its readers wrote.
static size_t ModelLines(const LogCapture& log) {
  size_t count = 0;
  for (const LogLine& line : log.lines) count += line.source.rfind("QUORL::MODEL", 0) == 0 ? 1 : 0;
  return count;
}

// A model step without a scene logs and loads nothing; with one, a model
// that cannot be loaded adds nothing.
TEST_F(EntityIntro, ModelStepsNeedAScene) {
  intro.AddStep(10, 8, "props/crate.fbx");
  {
    LogCapture log;
    At(0);
    EXPECT_EQ(log.TextsFrom("QUORL::INTRO::NextStep").size(), 1u);
    EXPECT_EQ(ModelLines(log), 0u);
  }
  INTRO second;
  QUORL::SCENE scene;
  second.SetScene(&scene);
  second.AddStep(10, 8, "props/crate.fbx");
  LogCapture log;
  second.Update();
  EXPECT_GE(ModelLines(log), 1u);  // the load was tried
  EXPECT_TRUE(scene.GetObjects().empty());
  QUORL::MODEL::ClearCache();
}

// The page step: at set-up a disabled "UI" pass with page 0 joins the main
// retained scene and the application observes it; the step shows it.
TEST_F(EntityIntro, ThePageStepShowsADisabledPassOfTheMainRetainedScene) {
  auto* application = static_cast<TESTAPPLICATION*>(QUORL::APPLICATION::Instance());
  ASSERT_NE(application, nullptr);
  {
    GRPSCENE retained;
    application->UseMainScene(&retained);
    intro.AddStep(10, 1, "rgba(0,0,0,1)");
    intro.AddStep(10, 9, "menu.html");
    At(0);
    GRPWIDGETPASS* pass = intro.GetPagePass();
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(retained.GetPasses().size(), 1u);
    EXPECT_EQ(retained.GetPasses().front(), pass);
    EXPECT_FALSE(pass->IsEnabled());
    EXPECT_FALSE(pass->IsDrawListShared());
    ASSERT_EQ(pass->GetPages().size(), 1u);
    ASSERT_NE(pass->GetPage(0), nullptr);
    EXPECT_EQ(pass->GetPage(0)->GetName(), "menu.html");
    EXPECT_EQ(pass->GetCurrentPage(), pass->GetPage(0));
    bool observed = false;
    ZVECTOR<GRPOBSERVER*>& observers = pass->GetObservers();
    for (uint32_t i = 0; i < observers.GetSize(); i++) observed |= observers.Get(i) == application;
    EXPECT_TRUE(observed);

    At(11);
    EXPECT_EQ(intro.GetCurrent(), 1);
    EXPECT_TRUE(pass->IsEnabled());
    EXPECT_FLOAT_EQ(intro.GetFade(), 1.0f);
    At(22);
    EXPECT_TRUE(intro.IsFinished());
    application->UseMainScene(nullptr);
  }  // the retained scene deletes the pass; the intro does not
  QUORL::APPLICATION::DestroyAll();
}

// Without a main retained scene the page is skipped with a log line, and
// the pass that never joined a scene dies with the intro.
TEST_F(EntityIntro, WithoutAMainRetainedSceneThePageIsSkipped) {
  auto* application = static_cast<TESTAPPLICATION*>(QUORL::APPLICATION::Instance());
  ASSERT_NE(application, nullptr);
  application->UseMainScene(nullptr);
  auto page = std::make_unique<INTRO>();
  page->SetClock([this] { return now; });
  page->AddStep(10, 9, "menu.html");
  LogCapture log;
  page->Update();
  EXPECT_EQ(log.TextsFrom("QUORL::INTRO::Setup").size(), 1u);
  ASSERT_NE(page->GetPagePass(), nullptr);
  EXPECT_TRUE(page->GetPagePass()->GetPages().empty());
  EXPECT_FLOAT_EQ(page->GetFade(), 1.0f);
  page.reset();  // LeakSanitizer sees the pass go with it
  QUORL::APPLICATION::DestroyAll();
}
