// One frame of the retained scene on a real context: Init (7), the default
// GL state, node updates and the passes in order, a failing pass dropped.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "../passes/pass_probes.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPVIEWPORT.h"
#include "PROFILER.h"
#include "RetainedGLFixture.h"

namespace {

// Opens a 64 by 64 context, the same size the tests give their PLAINSCREEN, so pixel coordinates
// run from 0 to 63 on both axes.
class SceneFrameTest : public GLFixture {
 protected:
  SceneFrameTest() : GLFixture(64, 64) {}
};

// A pass that clears to its colour and counts its runs; Setup answers what
// the test asks.
class CLEARPASS : public GRPPASS {
 public:
  CLEARPASS(float red, float green, float blue, bool setupResult = true) : setupResult(setupResult) {
    SetClearColor(GRPCOLOR(red, green, blue, 1.0f));
    SetClearMask(GL_COLOR_BUFFER_BIT);
  }
  // The attempt is counted before the answer is known, so failed set-ups show up too. With
  // setupResult false the base Setup is skipped altogether.
  bool Setup() override {
    ++setups;
    return setupResult && GRPPASS::Setup();
  }
  // Reached only once Setup has succeeded, so draws counts completed runs where setups counts
  // attempts.
  void End() override { ++draws; }
  bool setupResult;
  int setups = 0;
  int draws = 0;
};

}  // namespace

TEST_F(SceneFrameTest, InitSevenRendersAFrameClearedToTheMainPassColour) {
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));

  GRPPASS* main = scene.GetMainPass();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetPriority(), 100);
  ASSERT_EQ(scene.GetViewports().GetSize(), 1u);
  GRPVIEWPORT* viewport = scene.GetViewports().Get(0);
  EXPECT_EQ(main->GetViewport(), viewport);
  EXPECT_EQ(viewport->GetProjectionType(), GRPVIEWPORT::PERSPECTIVE);
  float width = 0, height = 0;
  viewport->GetSize(width, height);
  EXPECT_FLOAT_EQ(width, 64.0f);
  EXPECT_FLOAT_EQ(height, 64.0f);
  EXPECT_EQ(screen.GetViewport(0), viewport);
  ASSERT_NE(scene.GetActiveCamera(), nullptr);
  EXPECT_EQ(scene.GetActiveCamera()->GetName(), "Default Camera Node");

  main->SetClearColor(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);
  // The counters are global; resetting them here makes the numbers below belong to this one frame.
  GRPPROFILER::Reset();
  scene.Render();
  // Two opposite corners, to show that the clear covers the whole viewport and not just part of
  // it.
  EXPECT_EQ(PixelAt(0, 0), (std::array<unsigned char, 4>{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(63, 63), (std::array<unsigned char, 4>{255, 0, 0, 255}));
  EXPECT_EQ(GRPPROFILER::Passes, 1);
  EXPECT_EQ(GRPPROFILER::ScenesRendered, 1);
  // The main pass drew with the default camera's view.
  ASSERT_NE(main->GetViewMatrix(), nullptr);
  // Compares addresses, not values: the pass refers to the camera's own matrix, and likewise to
  // the viewport's projection, so both must outlive its use of them.
  EXPECT_EQ(main->GetViewMatrix(), &scene.GetActiveCamera()->GetViewMatrix());
  EXPECT_EQ(main->GetProjectionMatrix(), viewport->GetProjection());
}

TEST_F(SceneFrameTest, AFailingPassIsDroppedAndThePassesBehindItWaitAFrame) {
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  // Each pass clears the whole screen in its own colour, so a single pixel tells which one ran
  // last. They are added in the order a, b, c, behind the main pass.
  auto* a = new CLEARPASS(1.0f, 0.0f, 0.0f);
  auto* b = new CLEARPASS(0.0f, 0.0f, 1.0f, false);
  auto* c = new CLEARPASS(0.0f, 1.0f, 0.0f);
  for (GRPPASS* pass : {static_cast<GRPPASS*>(a), static_cast<GRPPASS*>(b), static_cast<GRPPASS*>(c)})
    ASSERT_TRUE(scene.AddPass(pass, false));

  GRPPROFILER::Reset();
  // The main pass and a run, then b fails its set-up, is taken off the list and ends the frame. c
  // is not even asked, so the screen stays red.
  scene.Render();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->setups, 1);
  EXPECT_EQ(b->draws, 0);
  EXPECT_EQ(c->setups, 0);
  EXPECT_EQ(GRPPROFILER::Passes, 2);  // the main pass and A
  EXPECT_EQ(PixelAt(10, 10), (std::array<unsigned char, 4>{255, 0, 0, 255}));
  EXPECT_EQ(scene.GetPasses(), (std::vector<GRPPASS*>{scene.GetMainPass(), a, c}));

  // With b gone the frame runs main, a and c, and c's green is left on top. The set-up count of b
  // stays at 1, so a dropped pass is not tried again.
  scene.Render();
  EXPECT_EQ(a->draws, 2);
  EXPECT_EQ(b->setups, 1);
  EXPECT_EQ(c->draws, 1);
  EXPECT_EQ(PixelAt(10, 10), (std::array<unsigned char, 4>{0, 255, 0, 255}));
  // After the last pass the current one is set back to the main pass, not left at c.
  EXPECT_EQ(scene.GetCurrentPass(), scene.GetMainPass());

  delete b;  // left the scene for good: its owner is the caller now
}

TEST_F(SceneFrameTest, RenderSetsTheDefaultStateAndUpdatesEveryNode) {
  PLAINSCREEN screen(64, 64);
  // Init is not called, so there is no main pass, and the frame consists of the default state and
  // the node updates.
  GRPSCENE scene(&screen);
  GRPNODE* parent = scene.CreateNodeAt(1.0f, 0.0f, 0.0f);
  GRPNODE* child = scene.CreateNodeAt(0.0f, 2.0f, 0.0f);
  ASSERT_TRUE(child->LinkTo(parent));

  // Each setting is put to something other than its default, so a value Render failed to set would
  // show up below.
  GRPGL::SetBlending(true, 6);
  GRPGL::SetDepthTest(false);
  GRPGL::SetDepthMask(false);
  GRPGL::SetDepthFunc(GL_ALWAYS);
  GRPGL::SetCulling(false, GL_FRONT, GL_CW);
  GRPGL::SetColorMask(false, false, false, false, false);
  // Written straight into the record of the program in use, without binding anything. Render has
  // to bring it back to 0.
  GRPCURRENTPROGRAM::Id = 7;

  GRPPROFILER::Reset();
  scene.Render();  // no passes at all
  EXPECT_FALSE(GRPGL::Blending);
  EXPECT_TRUE(GRPGL::DepthTest);
  EXPECT_TRUE(GRPGL::DepthWrites);
  EXPECT_EQ(GRPGL::DepthFunc, static_cast<unsigned>(GL_LESS));
  EXPECT_TRUE(GRPGL::Culling);
  EXPECT_EQ(GRPGL::CullFace, static_cast<unsigned>(GL_BACK));
  EXPECT_EQ(GRPGL::FrontFace, static_cast<unsigned>(GL_CCW));
  EXPECT_TRUE(GRPGL::ColorWrites);
  EXPECT_EQ(GRPCURRENTPROGRAM::Id, 0);
  EXPECT_EQ(GRPPROFILER::Nodes, 2);
  EXPECT_EQ(GRPPROFILER::Passes, 0);

  GRPVECTOR world;
  child->GetWorldPosition(world);
  // The child's own offset is added to its parent's position: (0, 2, 0) + (1, 0, 0) = (1, 2, 0).
  // The parent's matrix must therefore be current when the child's is worked out.
  EXPECT_FLOAT_EQ(world.x, 1.0f);
  EXPECT_FLOAT_EQ(world.y, 2.0f);
  EXPECT_EQ(scene.GetCurrentPass(), nullptr);
}

TEST_F(SceneFrameTest, APassMayAddToItsSceneWhileTheFrameHoldsTheLock) {
  // The scene's lock is held for the whole frame; a pass's set-up that makes
  // a scene node takes it again on the same thread.
  class NODEMAKINGPASS : public GRPPASS {
   public:
    // Runs inside Render, with the lock already taken. A lock that one thread cannot take twice
    // would hang here instead of failing an assertion. Returning false without a node would get
    // the pass dropped.
    bool Setup() override {
      made = GetScene()->CreateNode();
      return made != nullptr;
    }
    GRPNODE* made = nullptr;
  };
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  auto* pass = new NODEMAKINGPASS;
  ASSERT_TRUE(scene.AddPass(pass, true));
  scene.Render();
  ASSERT_NE(pass->made, nullptr);
  EXPECT_GE(scene.GetNodes().Find(pass->made), 0);
  // The main pass and this one: a failed set-up would have left just one.
  EXPECT_EQ(scene.GetPasses().size(), 2u);
}
