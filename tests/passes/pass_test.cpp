// The pass framework without GL: defaults, the draw list and its order, the
// observer part and the parts of Draw that end before any GL work.
#include <gtest/gtest.h>

#include <memory>

#include "GRPCAMERA.h"
#include "GRPLIGHT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "LOG.h"
#include "PROFILER.h"
#include "pass_probes.h"

namespace {

class PassTest : public ::testing::Test {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
};

// Records the hooks Draw runs; Setup answers what the test asks.
class HOOKPASS : public GRPPASS {
 public:
  bool Setup() override {
    ++setups;
    return setupResult;
  }
  void BeginIteration() override { ++iterationsBegun; }
  void End() override { ++ends; }
  bool setupResult = true;
  int setups = 0;
  int iterationsBegun = 0;
  int ends = 0;
};

}  // namespace

TEST_F(PassTest, NewPassDefaults) {
  GRPPASS pass("shadowpass");
  EXPECT_EQ(pass.GetName(), "shadowpass");
  EXPECT_EQ(pass.GetSubjectType(), GRPKIND::PASS);
  EXPECT_EQ(pass.GetPriority(), 100);
  EXPECT_EQ(pass.GetRenderFlags(), 0x26);
  EXPECT_EQ(pass.GetClearMask(), 0);
  EXPECT_TRUE(pass.GetClearColor() == GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(pass.GetIterations(), 1);
  EXPECT_TRUE(pass.IsEnabled());
  EXPECT_TRUE(pass.GetUploadLights());
  EXPECT_FALSE(pass.IsInitialised());
  EXPECT_FALSE(pass.GetUseOwnProgram());
  EXPECT_FALSE(pass.IsWidgetPass(nullptr));
  GRPMATRIX identity;
  identity.LoadIdentity();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pass.GetViewTransform()[i], identity[i]);
  ASSERT_NE(pass.GetDrawList(), nullptr);
  EXPECT_EQ(pass.GetDrawList()->GetSize(), 0u);
  EXPECT_FALSE(pass.IsDrawListShared());
  GRPPASS::RECT rect = pass.GetViewportRect();
  EXPECT_EQ(rect.x1, 1.0f);
  EXPECT_EQ(rect.y1, 1.0f);
}

TEST_F(PassTest, DrawListKeepsDrawOrderAndPutsEqualOnesInFront) {
  GRPPASS pass;
  PROBEDRAWABLE first(100), second(100), early(99), particle(2000000), widget(100, GRPKIND::NONE);
  for (GRPDRAWABLE* d : std::vector<GRPDRAWABLE*>{&first, &particle, &second, &early, &widget})
    EXPECT_TRUE(pass.AddDrawable(d));
  // Equal orders go in front of the first equal one, so the last added of
  // the 100s leads them.
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{&early, &widget, &second, &first, &particle}));

  // The list takes a drawable twice; a removal takes out one entry.
  EXPECT_TRUE(pass.AddDrawable(&early));
  EXPECT_EQ(pass.GetDrawList()->GetSize(), 6u);
  EXPECT_TRUE(pass.RemoveDrawable(&early));
  EXPECT_EQ(pass.GetDrawList()->Find(&early), 0);
  EXPECT_TRUE(pass.RemoveDrawable(&early));
  EXPECT_FALSE(pass.RemoveDrawable(&early));

  pass.ClearDrawList();
  EXPECT_EQ(pass.GetDrawList()->GetSize(), 0u);
}

TEST_F(PassTest, ElementMessagesDropAndResortAndOthersGoToObservers) {
  GRPPASS pass;
  MESSAGEPROBE probe;
  ASSERT_TRUE(probe.Subscribe(&pass));
  PROBEDRAWABLE low(10), high(20), stranger(5), notElement(30, GRPKIND::NODE);
  pass.AddDrawable(&low);
  pass.AddDrawable(&high);
  pass.AddDrawable(&notElement);

  // An element whose order changed moves to its new place.
  low.SetDrawOrder(25);
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::DRAW_ORDER_CHANGED, &low));
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{&high, &low, &notElement}));
  // One that is not listed is not added by the re-sort.
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::DRAW_ORDER_CHANGED, &stranger));
  EXPECT_EQ(pass.GetDrawList()->GetSize(), 3u);

  // A dying element leaves the list and the message stops at the pass.
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::DESTROYED, &high));
  EXPECT_EQ(ListOrder(pass), (std::vector<GRPDRAWABLE*>{&low, &notElement}));
  EXPECT_TRUE(probe.messages.empty());

  // Any other dying subject, and every other message, goes on to the
  // pass's observers with the same subject.
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::DESTROYED, &notElement));
  EXPECT_EQ(pass.GetDrawList()->GetSize(), 2u);
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::WIDGET_ACTION, &low));
  ASSERT_EQ(probe.messages, (std::vector<int>{GRPMESSAGE::DESTROYED, GRPMESSAGE::WIDGET_ACTION}));
  EXPECT_EQ(probe.subjects[0], static_cast<GRPSUBJECT*>(&notElement));
  EXPECT_EQ(probe.subjects[1], static_cast<GRPSUBJECT*>(&low));
}

TEST_F(PassTest, DisabledPassDrawsNothingAndCountsNothing) {
  HOOKPASS pass;
  PROBEDRAWABLE drawable;
  pass.AddDrawable(&drawable);
  pass.SetEnabled(false);
  GRPPROFILER::Elements = 0;
  EXPECT_TRUE(pass.Draw());
  EXPECT_EQ(pass.setups, 0);
  EXPECT_EQ(pass.ends, 0);
  EXPECT_EQ(drawable.directDraws, 0);
  EXPECT_EQ(GRPPROFILER::Elements, 0);
}

TEST_F(PassTest, FailedSetupAnswersFalseOnceAndCountsAsInitialised) {
  HOOKPASS pass;
  pass.setupResult = false;
  EXPECT_FALSE(pass.Draw());
  EXPECT_TRUE(pass.IsInitialised());
  EXPECT_EQ(pass.setups, 1);
  EXPECT_EQ(pass.ends, 0);

  // Message 7 asks for the set-up again and still reaches the observers.
  MESSAGEPROBE probe;
  probe.Subscribe(&pass);
  GRPSCENE scene;
  EXPECT_TRUE(pass.Notify(GRPMESSAGE::ADDED_TO_SCENE, &scene));
  EXPECT_FALSE(pass.IsInitialised());
  EXPECT_EQ(probe.Count(GRPMESSAGE::ADDED_TO_SCENE), 1);
}

TEST_F(PassTest, ZeroIterationsStillEndAndCountTheList) {
  HOOKPASS pass;
  PROBEDRAWABLE a, b;
  pass.AddDrawable(&a);
  pass.AddDrawable(&b);
  pass.SetIterations(0);
  GRPPROFILER::Elements = 0;
  EXPECT_TRUE(pass.Draw());
  EXPECT_EQ(pass.setups, 1);
  EXPECT_EQ(pass.iterationsBegun, 0);
  EXPECT_EQ(pass.ends, 1);
  EXPECT_EQ(GRPPROFILER::Elements, 2);
  EXPECT_EQ(a.directDraws, 0);
}

TEST_F(PassTest, SharedListSurvivesTheSharerAndDeletionLeavesNoList) {
  GRPPASS owner;
  PROBEDRAWABLE drawable;
  owner.AddDrawable(&drawable);
  {
    GRPPASS sharer;
    sharer.ShareDrawList(owner.GetDrawList());
    EXPECT_TRUE(sharer.IsDrawListShared());
    EXPECT_EQ(sharer.GetDrawList(), owner.GetDrawList());
    EXPECT_EQ(ListOrder(sharer), std::vector<GRPDRAWABLE*>{&drawable});
  }
  EXPECT_EQ(ListOrder(owner), std::vector<GRPDRAWABLE*>{&drawable});

  owner.DeleteDrawList();
  EXPECT_EQ(owner.GetDrawList(), nullptr);
  EXPECT_TRUE(owner.AddDrawable(&drawable));  // nothing to add to, nothing breaks
  EXPECT_FALSE(owner.RemoveDrawable(&drawable));
  owner.CreateDrawList();
  ASSERT_NE(owner.GetDrawList(), nullptr);
  EXPECT_FALSE(owner.IsDrawListShared());
}

TEST_F(PassTest, CameraNameSetBeforeTheSceneBindsAtSetup) {
  GRPSCENE scene;
  GRPCAMERA* active = scene.CreateCamera();
  GRPCAMERA* wanted = scene.CreateCamera();
  wanted->SetName("Overhead");
  GRPPASS* pass = new GRPPASS;
  pass->SetCameraByName("Overhead");
  EXPECT_EQ(pass->GetCameraName(), "Overhead");
  ASSERT_TRUE(scene.AddPass(pass, false));
  EXPECT_TRUE(pass->Setup());
  EXPECT_EQ(pass->GetCamera(), wanted);

  // An unknown name leaves the pass without a camera of its own: it draws
  // with the scene's active one.
  pass->SetCameraByName("Nobody");
  EXPECT_EQ(pass->GetCamera(), active);
}

TEST_F(PassTest, CameraMadeByThePassDiesOnceWhicheverGoesFirst) {
  // The scene deletes the camera first (Clear), then the pass dies.
  {
    GRPSCENE scene;
    auto pass = std::make_unique<GRPPASS>();
    pass->SetScene(&scene);
    GRPCAMERA* camera = pass->CreateCamera(true);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(scene.GetCameras().Find(camera), 0);
    scene.Clear();
    EXPECT_EQ(pass->GetCamera(), nullptr);
  }
  // The pass dies first: its camera leaves the scene with it.
  GRPSCENE scene;
  auto pass = std::make_unique<GRPPASS>();
  pass->SetScene(&scene);
  pass->CreateCamera(false);
  ASSERT_EQ(scene.GetCameras().GetSize(), 1u);
  pass.reset();
  EXPECT_EQ(scene.GetCameras().GetSize(), 0u);
}

TEST_F(PassTest, StencilPresetsSetTheirFlagsAndState) {
  GRPPASS mask;
  mask.BeginStencilMask(3);
  EXPECT_EQ(mask.GetRenderFlags(), 0x26 | 0x200 | 0x400 | 0x800 | 0x1000);
  EXPECT_FALSE(mask.GetUploadLights());

  GRPPASS use;
  use.UseStencilMask(3);
  EXPECT_EQ(use.GetRenderFlags(), 0x26 | 0x200 | 0x400 | 0x800);

  GRPPASS off;
  off.DisableStencil();
  EXPECT_EQ(off.GetRenderFlags(), 0x26 | 0x200);
  off.RemoveRenderFlags(0x20);
  EXPECT_EQ(off.GetRenderFlags(), 0x206);
}

namespace {

// Records the lights it is handed and the parameters it takes.
class LIGHTPASS : public GRPPASS {
 public:
  void SetLight(GRPLIGHT* light) override { lights.push_back(light); }
  bool SetIntParameter(int id, int value) override {
    ints.push_back({id, value});
    return id == 1;
  }
  bool SetFloatParameter(int id, double value) override {
    reals.push_back({id, value});
    return id == 2;
  }
  std::vector<GRPLIGHT*> lights;
  std::vector<std::pair<int, int>> ints;
  std::vector<std::pair<int, double>> reals;
};

}  // namespace

TEST_F(PassTest, LightNameBindsTheScenesLightOnceThePassHasAScene) {
  LIGHTPASS pass;
  pass.SetLightByName("sun");
  EXPECT_EQ(pass.GetLightName(), "sun");
  EXPECT_TRUE(pass.lights.empty());

  GRPSCENE scene;
  GRPLIGHT* sun = scene.CreateLight();
  ASSERT_NE(sun, nullptr);
  sun->SetName("sun");
  pass.SetScene(&scene);
  pass.SetLightByName("sun");
  pass.SetLightByName("moon");
  pass.SetLightByName("");
  EXPECT_EQ(pass.lights, (std::vector<GRPLIGHT*>{sun, nullptr}));
  EXPECT_EQ(pass.GetLightName(), "");
}

TEST_F(PassTest, ParameterAliasesReachTheIntAndFloatParameters) {
  LIGHTPASS pass;
  EXPECT_TRUE(pass.SetParameter(1, 7));
  EXPECT_FALSE(pass.SetParameter(3, 8));
  EXPECT_TRUE(pass.SetParameterReal(2, 0.5));
  EXPECT_EQ(pass.ints, (std::vector<std::pair<int, int>>{{1, 7}, {3, 8}}));
  EXPECT_EQ(pass.reals, (std::vector<std::pair<int, double>>{{2, 0.5}}));
  GRPPASS plain;
  EXPECT_FALSE(plain.SetParameter(1, 1));
  EXPECT_FALSE(plain.SetParameterReal(1, 1.0));
}
