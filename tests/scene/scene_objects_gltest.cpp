// The retained scene's objects and lights on a real context: only the first
// of three lights reaches a lit program, a quad added with Add and drawn
// with "DOTDiff" is brighter facing its light, a frame without passes still
// advances objects, nodes and sprites, and objects added from a second
// thread while frames render.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../passes/pass_probes.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSPRITE.h"
#include "PROFILER.h"
#include "RetainedGLFixture.h"

namespace {

class SceneObjectsGL : public RetainedGLFixture {
 protected:
  SceneObjectsGL() : RetainedGLFixture(64, 64, true) {}
};

// A floor under the default camera, which looks down at the origin.
GRPELEMENT* AddFloor(GRPOBJECT* object, float size) {
  GRPELEMENT* element = object->CreateElement();
  element->SetMesh(MakeUnitQuadMesh());
  element->GetNode()->SetRotation(-90.0f, 0.0f, 0.0f);
  element->GetNode()->SetScale(size);
  return element;
}

// Reads every element of both light arrays, so that the linker keeps them.
const char* const LightProbeVertex = R"(
attribute vec3 a_position;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_sum;
void main()
{
    v_sum = lightDataMatrix[0][0] + lightDataMatrix[1][0] + lightDataMatrix[2][0] + lightDataMatrix[3][0]
          + lightColorMatrix[0][1] + lightColorMatrix[1][1] + lightColorMatrix[2][1] + lightColorMatrix[3][1];
    gl_Position = vec4(a_position, 1.0);
}
)";
const char* const LightProbeFragment = R"(
varying vec4 v_sum;
void main()
{
    gl_FragColor = v_sum;
}
)";

// Remembers where its node stood when the scene stepped it.
class WATCHINGSPRITE : public GRPSPRITE {
 public:
  void Update() override {
    GRPSPRITE::Update();
    seenX = GetNode() ? GetNode()->GetWorldMatrix().elements[12] : -1.0f;
  }
  float seenX = 0.0f;
};

}  // namespace

TEST_F(SceneObjectsGL, OnlyTheFirstOfThreeLightsReachesTheLitPrograms) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPSHADERPROGRAM* probe =
      GRPSHADERLIBRARY::Instance()->AddProgram("LightProbe", LightProbeVertex, LightProbeFragment);
  GRPLIGHT* lights[3];
  const GRPCOLOR colours[3] = {GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f),
                               GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f)};
  for (int i = 0; i < 3; i++) {
    lights[i] = scene.CreateLight();
    ASSERT_NE(lights[i], nullptr);
    lights[i]->SetPosition(10.0f * (i + 1), 20.0f, 30.0f);
    lights[i]->SetDiffuse(colours[i]);
  }
  scene.Render();

  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("DOTDiff");
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->IsCompiled());  // compiled by the upload, though nothing drew with it
  const GLuint id = program->GetProgram();
  float data[16] = {};
  float colour[16] = {};
  glGetUniformfv(id, glGetUniformLocation(id, "lightDataMatrix"), data);
  glGetUniformfv(id, glGetUniformLocation(id, "lightColorMatrix"), colour);

  // The first light, in the view space of the main pass's camera.
  const GRPVECTOR seen = scene.GetActiveCamera()->GetViewMatrix().TransformPoint(10.0f, 20.0f, 30.0f);
  EXPECT_NEAR(data[0], seen.x, 1e-3);
  EXPECT_NEAR(data[1], seen.y, 1e-3);
  EXPECT_NEAR(data[2], seen.z, 1e-3);
  EXPECT_FLOAT_EQ(data[4], 2.0f);  // constant attenuation + 1
  EXPECT_FLOAT_EQ(data[7], 1.0f);  // effective intensity
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(data[i], lights[0]->GetDataMatrix().elements[i]) << i;
  EXPECT_FLOAT_EQ(colour[4], 1.0f);
  EXPECT_FLOAT_EQ(colour[5], 0.0f);
  EXPECT_FLOAT_EQ(colour[6], 0.0f);

  // A program that reads every element of both arrays: past the first,
  // nothing was written.
  const GLuint probeId = probe->GetProgram();
  for (const char* name : {"lightDataMatrix[1]", "lightDataMatrix[2]", "lightColorMatrix[1]", "lightColorMatrix[2]"}) {
    const GLint location = glGetUniformLocation(probeId, name);
    ASSERT_NE(location, -1) << name;
    float other[16] = {};
    glGetUniformfv(probeId, location, other);
    for (float value : other) EXPECT_EQ(value, 0.0f) << name;
  }
  float first[16] = {};
  glGetUniformfv(probeId, glGetUniformLocation(probeId, "lightDataMatrix[0]"), first);
  EXPECT_FLOAT_EQ(first[0], data[0]);
  // Programs that read no light are not lit.
  for (GRPSHADERPROGRAM* lit : scene.GetLitPrograms()) EXPECT_NE(lit->GetName(), "Diffuse");
}

TEST_F(SceneObjectsGL, AQuadAddedWithAddIsBrighterFacingItsLight) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);

  auto* object = new GRPOBJECT;
  GRPELEMENT* floor = AddFloor(object, 200.0f);
  GRPLIGHT* light = object->CreateLight();
  ASSERT_TRUE(scene.Add(object));
  ASSERT_EQ(scene.GetLights().Get(0), light);
  // Untextured, the floor draws with the per-vertex diffuse light.
  scene.Refresh();
  ASSERT_EQ(floor->GetProgram(), GRPSHADERLIBRARY::Find("DOTDiff"));

  auto brightness = [&](float lightHeight) {
    light->SetPosition(0.0f, lightHeight, 0.0f);
    scene.Render();
    const std::array<unsigned char, 4> pixel = PixelAt(32, 32);
    // Drawn either way: the clear colour would be pure blue.
    EXPECT_NE(pixel, (std::array<unsigned char, 4>{0, 0, 255, 255})) << lightHeight;
    return pixel[0] + pixel[1] + pixel[2];
  };
  const int facing = brightness(300.0f);
  const int away = brightness(-300.0f);
  EXPECT_GT(facing, away + 60);
  EXPECT_GT(facing, 60);
}

TEST_F(SceneObjectsGL, AFrameWithoutPassesAdvancesObjectsNodesAndSprites) {
  if (HasFatalFailure()) return;
  GRPSCENE scene;
  auto* object = new GRPOBJECT;
  GRPNODE* node = object->CreateNode();
  node->SetPosition(5.0f, 0.0f, 0.0f);
  ASSERT_TRUE(scene.Add(object));
  ASSERT_EQ(scene.GetMainPass(), nullptr);
  // A stopped control rewinds at every update.
  object->GetAnimationControl()->SetTime(777);

  auto* sprite = new WATCHINGSPRITE;
  sprite->SetNode(node);
  ASSERT_TRUE(scene.AddSprite(sprite));
  GRPPASS stray;
  scene.SetCurrentPass(&stray);

  scene.Render();
  EXPECT_EQ(object->GetAnimationControl()->GetTime(), 0);
  EXPECT_FLOAT_EQ(node->GetWorldMatrix().elements[12], 5.0f);
  // The sprite is stepped after the nodes have their world matrices.
  EXPECT_EQ(sprite->GetFrameCount(), 1u);
  EXPECT_FLOAT_EQ(sprite->seenX, 5.0f);
  EXPECT_EQ(scene.GetCurrentPass(), scene.GetMainPass());
  EXPECT_EQ(GRPPROFILER::Passes, 0);

  node->SetPosition(7.0f, 0.0f, 0.0f);
  scene.Render();
  EXPECT_EQ(sprite->GetFrameCount(), 2u);
  EXPECT_FLOAT_EQ(sprite->seenX, 7.0f);
}

TEST_F(SceneObjectsGL, ObjectsAddedFromASecondThreadWhileFramesRender) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);
  GRPSHADERPROGRAM* diffuse = GRPSHADERLIBRARY::Find("Diffuse");

  constexpr int Objects = 20;
  constexpr int Frames = 200;
  std::atomic<int> framesDrawn{0};
  std::atomic<bool> done{false};
  std::vector<GRPOBJECT*> added;
  std::thread loader([&] {
    while (framesDrawn.load() == 0) std::this_thread::yield();
    for (int i = 0; i < Objects; i++) {
      // Built on this thread, as a loader builds what it reads.
      auto* object = new GRPOBJECT;
      GRPELEMENT* floor = AddFloor(object, 200.0f + i);
      floor->SetProgram(diffuse);
      scene.Add(object);
      added.push_back(object);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    done = true;
  });
  while (framesDrawn.load() < Frames || !done.load()) {
    scene.Render();
    framesDrawn++;
  }
  loader.join();

  EXPECT_GE(framesDrawn.load(), Frames);
  ASSERT_EQ(scene.GetAnimatedObjects().GetSize(), static_cast<uint32_t>(Objects));
  const std::vector<GRPDRAWABLE*> listed = ListOrder(*main);
  EXPECT_EQ(listed.size(), static_cast<size_t>(Objects));
  for (GRPOBJECT* object : added) {
    EXPECT_GE(scene.GetAnimatedObjects().Find(object), 0);
    EXPECT_EQ(object->GetObservers().Find(&scene), 0);
  }
  // The floors draw white over the clear colour.
  scene.Render();
  EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{255, 255, 255, 255}));
}
