// The debugger pass on a real context: it builds and draws within the frame
// it is first run in, brightens the lines that lie behind other geometry,
// leaves the GL state as it found it and then stays off.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "GLFixture.h"
#include "GRPCAMERA.h"
#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "pass_probes.h"

namespace {

constexpr int Size = 32;
// The plane's grey and what the second iteration makes of it (twice as
// bright), and the colour of lines drawn in the open.
constexpr int Grey = 64;
constexpr int Brightened = 128;
constexpr int White = 255;

class DebuggerPassGL : public GLFixture {
 protected:
  DebuggerPassGL() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    NewScene();
  }
  // A scene with a camera and a debugger pass not added yet.
  void NewScene() {
    pending.reset();
    scene.reset();
    scene = std::make_unique<GRPSCENE>(&screen);
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    scene->GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
    scene->GetMainPass()->SetClearMask(GRPGL::ClearAllBits);
    // Looking down -z from 5 units in front of the origin.
    GRPCAMERA* camera = scene->CreateCamera();
    camera->SetPosition(0.0f, 0.0f, 5.0f);
    scene->SelectCameraByPointer(camera);
    pending = std::make_unique<GRPDEBUGGERPASS>();
    pass = pending.get();
    probe.Subscribe(pass);
  }
  void TearDown() override {
    pending.reset();
    scene.reset();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  // A square facing the camera at z 0 that fills the view, flat grey, drawn
  // by the main pass; the scene owns it.
  void AddPlane() {
    const GRPMESH::VERTEX corners[4] = {{{-2, -2, 0}, {0, 0, 1}, {0, 0}},
                                        {{2, -2, 0}, {0, 0, 1}, {1, 0}},
                                        {{2, 2, 0}, {0, 0, 1}, {1, 1}},
                                        {{-2, 2, 0}, {0, 0, 1}, {0, 1}}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    GRPMESH* mesh = new GRPMESH();
    ASSERT_TRUE(mesh->LoadModel(4, corners, 6, indices));
    GRPELEMENT* plane = new GRPELEMENT();
    plane->SetMesh(mesh);
    GRPNODE* node = scene->CreateNode();
    const float grey = Grey / 255.0f;
    node->GetMaterialAttributes().SetDiffuse(GRPCOLOR(grey, grey, grey, 1.0f));
    plane->SetNode(node);
    plane->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
    ASSERT_TRUE(scene->AddElement(plane));
  }

  // How many pixels of the frame have each red value.
  static std::map<int, int> Histogram() {
    std::vector<unsigned char> pixels(Size * Size * 4);
    glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::map<int, int> counts;
    for (size_t i = 0; i < pixels.size(); i += 4) ++counts[pixels[i]];
    return counts;
  }
  static int Near(std::map<int, int>& counts, int value) {
    return counts[value - 1] + counts[value] + counts[value + 1];
  }

  PLAINSCREEN screen{Size, Size};
  std::unique_ptr<GRPSCENE> scene;
  // The pass, the fixture's until AddPass gives it to the scene.
  GRPDEBUGGERPASS* pass = nullptr;
  std::unique_ptr<GRPDEBUGGERPASS> pending;
  MESSAGEPROBE probe;
};

TEST_F(DebuggerPassGL, HiddenLinesBrightenWhatCoversThem) {
  struct CASE {
    float lightZ;
    bool hidden;
  };
  for (const CASE& c : {CASE{-2.0f, true}, CASE{2.0f, false}}) {
    SCOPED_TRACE(c.lightZ);
    NewScene();
    AddPlane();
    GRPLIGHT* light = scene->CreateLight();
    light->SetPosition(0.0f, 0.0f, c.lightZ);
    pass->SetIntParameter(GRPDEBUGGERPASS::FLAGS_PARAMETER, GRPDEBUGFLAG::LIGHTS);
    ASSERT_TRUE(scene->AddPass(pending.release(), false));

    scene->Render();
    std::map<int, int> counts = Histogram();
    EXPECT_GT(Near(counts, Grey), Size * Size / 4);  // the plane
    if (c.hidden) {
      // Behind the plane the marker shows only through the second iteration,
      // doubling the grey (again where lines cross: white at the apexes).
      EXPECT_GT(Near(counts, Brightened), 10);
      EXPECT_LT(counts[White], Near(counts, Brightened) / 2);
    } else {
      EXPECT_GT(counts[White], 10);
      EXPECT_EQ(Near(counts, Brightened), 0);
    }
    // What the pass leaves for the passes after it.
    EXPECT_FALSE(GRPGL::Blending);
    EXPECT_EQ(GRPGL::DepthFunc, static_cast<unsigned>(GL_LESS));
    EXPECT_FALSE(pass->IsEnabled());
  }
}

TEST_F(DebuggerPassGL, DrawsOnceThenStaysOff) {
  AddPlane();
  pass->SetIntParameter(GRPDEBUGGERPASS::FLAGS_PARAMETER, 0);
  ASSERT_TRUE(scene->AddPass(pending.release(), false));
  scene->Render();
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 0u);
  EXPECT_EQ(pass->GetIterations(), 2);
  EXPECT_FALSE(pass->IsEnabled());
  // Both iterations ran in the frame that set the pass up, and none after.
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 2);
  scene->Render();
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 2);
  EXPECT_EQ(scene->GetPasses().size(), 2u);

  // Enabled again, it draws what it built without building more.
  pass->SetEnabled(true);
  scene->Render();
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 4);
  EXPECT_TRUE(pass->IsEnabled());
}

TEST_F(DebuggerPassGL, TheDefaultFlagsOverALitSceneDrawEverythingOnceAndCleanUp) {
  AddPlane();
  scene->CreateLight()->SetPosition(0.0f, 1.0f, 1.0f);
  const uint32_t nodes = scene->GetNodes().GetSize();
  ASSERT_TRUE(scene->AddPass(pending.release(), false));
  scene->Render();
  // A box and normals for the plane, a marker for the light, axes for every
  // node of before, each on a node of its own.
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 2u + 1u + nodes);
  EXPECT_EQ(scene->GetNodes().GetSize(), nodes + 2u + 1u + nodes);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
