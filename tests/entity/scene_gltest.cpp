// QUORL::SCENE, QUORL::LIGHT and QUORL::GRID on a real context: one Update
// draws a lit frame into the window's framebuffer, a kept still image
// copied until what the scene shows changes, the light block's bytes read
// back, shadow maps and the shadowed pixels, and the grid. One context
// serves every test of a suite.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "GLTestWindow.h"
#include "GRPGL.h"
#include "LIGHT.h"
#include "LOG.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "PROFILER.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::CAMERA;
using QUORL::ENTITY;
using QUORL::LIGHT;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SCENE;
using QUORL::SHADER;

namespace {

int32_t clockNow = 1000;
int32_t TestClock() { return clockNow; }

class SceneGLFixture : public ::testing::Test {
 protected:
  using RGBA = std::array<int, 4>;
  static constexpr int Size = 64;

  static void SetUpTestSuite() {
    window = new GLTestWindow(Size, Size);
    if (!window->IsReady()) return;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    GRPPROFILER::SetEnabled(false);
    GRPGL::Init();
    SHADER::RegisterDefaults();
  }

  static void TearDownTestSuite() {
    if (window->IsReady()) {
      MESH::LIBRARY::Destroy();
      MATERIAL::LIBRARY::Destroy();
      // The next suite's context starts without this one's programs, as a
      // restarted application does.
      SHADER::ClearAll();
      ENTITY::DefaultShader = SHADER();
      GRPGL::Shutdown();
    }
    delete window;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(window->IsReady()) << window->Error();
    QUORL::ScreenWidth = QUORL::ScreenHeight = Size;
    SCENE::SetProcessActiveCamera(nullptr);
    SCENE::SetClock(&TestClock);
    clockNow = 1000;
    LIGHT::SetShadows(false);
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    GRPGL::SetViewport(0, 0, Size, Size);
    GRPGL::SetClearColor(0, 0, 1, 1);
    GRPGL::SetDepthMask(true);
    GRPGL::SetDepthTest(true);
    GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
    // The block outlives the lights that wrote it: start every test from zeros.
    if (LIGHT::GetUniformBuffer() != -1) {
      const std::vector<char> zeros(LIGHT::BlockSize, 0);
      glNamedBufferSubData(static_cast<GLuint>(LIGHT::GetUniformBuffer()), 0, LIGHT::BlockSize, zeros.data());
    }
  }

  void TearDown() override {
    SCENE::SetClock(nullptr);
    LIGHT::SetShadows(false);
    SCENE::SetProcessActiveCamera(nullptr);
    ENTITY::DeleteAll();
    NODE::DeleteAll();
  }

  static RGBA Pixel(int x, int y) {
    std::array<unsigned char, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2], p[3]};
  }

  // The pixel a world point lands on through the active camera.
  static RGBA PixelAt(float x, float y, float z) {
    GRPVECTOR screen;
    EXPECT_TRUE(SCENE::GetActiveCamera()->WorldToScreen(x, y, z, 1, screen));
    return Pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
  }

  // A material whose albedo is one colour.
  static MATERIAL* Flat(const char* name, const char* rgba) {
    return MATERIAL::LIBRARY::Instance()->CreateFromTextures(name, {{0, rgba}});
  }

  // A white 6 x 6 ground and a box of half size 0.25 standing on it at the
  // origin, both drawn with the shadow-receiving program; the default
  // camera looks down at them from (0, 4, 4). The scene has no light.
  static OBJECT* BoxOverPlane(SCENE& scene) {
    scene.Init();
    scene.DeleteLights();
    MATERIAL* white = Flat("scene-white", "rgba(1,1,1,1)");
    SHADER* receiver = SHADER::Get("pointlight");
    OBJECT* ground = OBJECT::CreatePlane(1, 1, white, 0);
    ground->GetEntities().front()->GetNode()->SetUniformScale(3);  // the plane's entity has its own node
    ground->GetEntities().front()->doubleSided = true;
    OBJECT* box = OBJECT::CreateBox(white);
    box->GetRootNode()->SetPosition(0, 0.35f, 0);
    box->GetRootNode()->SetUniformScale(0.25f);
    for (OBJECT* object : {ground, box}) {
      object->SetShader(receiver);
      scene.Add(object);
    }
    CAMERA* camera = scene.GetDefaultCamera();
    camera->SetPosition(0, 4, 4);
    camera->SetAngles(-90, -45, 0);
    return box;
  }

  // One texel of a light's 2-D depth map under its light-space matrix.
  static float MapDepth(LIGHT* light, float x, float y, float z) {
    std::vector<float> depth(1024 * 1024);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(light->GetDepthTexture()));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, GRPGL::TEXTURE::Units[GRPGL::TEXTURE::ActiveUnit].texture);
    const GRPVECTOR clip = light->GetLightSpaceMatrix().TransformVector4(x, y, z, 1);
    const int u = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 1024);
    const int v = static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * 1024);
    return depth[static_cast<size_t>(v) * 1024 + static_cast<size_t>(u)];
  }

  static std::vector<float> LightBlock() {
    std::vector<float> floats(LIGHT::BlockSize / 4);
    glGetNamedBufferSubData(static_cast<GLuint>(LIGHT::GetUniformBuffer()), 0, LIGHT::BlockSize, floats.data());
    return floats;
  }

  // The point, spot and directional slots in use the lights handed to the
  // programs.
  static std::array<int32_t, 3> SlotsInUse() {
    const std::array<int32_t, 4> slots = SHADER::GetLightSlotsInUse();
    EXPECT_EQ(slots[3], 1) << "counted by the lights";
    return {slots[0], slots[1], slots[2]};
  }

  static void ExpectVec4(const std::vector<float>& block, int offset, std::array<float, 4> expected) {
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(block[offset / 4 + i], expected[i], 1e-5f) << "offset " << offset << " component " << i;
  }

  static inline GLTestWindow* window = nullptr;
};

class EntityScene : public SceneGLFixture {};
class EntityLight : public SceneGLFixture {};
class EntityGrid : public SceneGLFixture {};
class EntityStillImage : public SceneGLFixture {};

// Writes down the frame delta it sees when its scene updates it.
class DELTAOBJECT : public OBJECT {
 public:
  void Update() override {
    seen.push_back(SCENE::FrameDelta);
    OBJECT::Update();
  }
  std::vector<int32_t> seen;
};

// ============================================================ the frame

// A scene that was only constructed: the first Update sets it up and draws
// the red box lit by the default light (ambient 0.1 plus diffuse along
// (1, 1, 1) on the face towards the camera: 0.1 + 1 / sqrt(3)).
TEST_F(EntityScene, FirstUpdateSetsUpAndDrawsALitFrame) {
  SCENE scene;
  OBJECT* box = OBJECT::CreateBox(Flat("scene-black", "rgba(0,0,0,1)"));
  box->GetEntities().front()->color = QUORL::COLOR(1, 0, 0, 1);
  box->GetRootNode()->SetUniformScale(0.5f);
  scene.Add(box);
  SCENE::FrameDelta = 77;
  scene.Update();

  EXPECT_TRUE(scene.IsInitialised());
  ASSERT_NE(SCENE::GetActiveCamera(), nullptr);
  EXPECT_EQ(SCENE::GetActiveCamera()->GetName(), "default");
  EXPECT_EQ(scene.GetLights().size(), 1u);
  EXPECT_EQ(SCENE::FrameDelta, 0);
  EXPECT_EQ(ENTITY::DefaultShader.name, "light") << "the light's first update fills the default shader";

  const RGBA centre = Pixel(Size / 2, Size / 2);
  EXPECT_NEAR(centre[0], 255 * (0.1 + 1 / std::sqrt(3.0)), 3);
  EXPECT_LE(centre[1], 2);
  EXPECT_EQ(Pixel(1, 1), (RGBA{0, 0, 255, 255})) << "nothing drawn beside the box";
  EXPECT_EQ(SHADER::GetCurrent(), nullptr);
  EXPECT_EQ(GRPGL::CurrentProgram, -1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityScene, EachScenePublishesItsOwnFrameDelta) {
  SCENE first, second;
  auto* a = new DELTAOBJECT;
  auto* b = new DELTAOBJECT;
  first.Add(a);
  second.Add(b);
  clockNow = 1000;
  first.Init();
  clockNow = 1200;
  second.Init();
  clockNow = 1500;
  first.Update();
  second.Update();
  clockNow = 1600;
  first.Update();
  EXPECT_EQ(a->seen, (std::vector<int32_t>{500, 100}));
  EXPECT_EQ(b->seen, (std::vector<int32_t>{300}));
}

TEST_F(EntityScene, AFrameWithoutCameraSkipsTheCameraWorkAndSaysSoOnce) {
  SCENE scene;
  scene.Init();
  scene.DeleteCameras();
  LogCapture log;
  scene.Update();
  scene.Update();
  EXPECT_EQ(log.From("QUORL::SCENE::UpdateCamera").size(), 1u);
  EXPECT_TRUE(log.From("QUORL::SCENE::Draw").empty());
  EXPECT_EQ(Pixel(Size / 2, Size / 2), (RGBA{0, 0, 255, 255}));
}

// ============================================================ the kept still image

struct STILLCASE {
  const char* change;
  std::function<void(OBJECT* box)> apply;
  std::array<int, 4> centre;  // the centre pixel after the change
};

// A scene that keeps its still image draws once while nothing changes (the
// frames copy the same pixels), and draws again, showing it, after each
// change of what it shows.
TEST_F(EntityStillImage, AStillSceneIsDrawnOnceUntilWhatItShowsChanges) {
  const RGBA blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  const int lit = static_cast<int>(255 * (0.1 + 1 / std::sqrt(3.0)) + 0.5);
  const std::vector<STILLCASE> cases = {
      {"moved away", [](OBJECT* box) { box->GetRootNode()->SetPosition(5, 0, 0); }, blue},
      {"moved back", [](OBJECT* box) { box->GetRootNode()->SetPosition(0, 0, 0); }, RGBA{lit, 0, 0, 255}},
      {"recoloured", [](OBJECT* box) { box->GetEntities().front()->color = QUORL::COLOR(0, 0, 0, 1); }, black},
      {"hidden", [](OBJECT* box) { box->visible = false; }, blue},
      {"shown", [](OBJECT* box) { box->visible = true; }, black},
      {"on grey", [](OBJECT*) { GRPGL::SetClearColor(0.5f, 0.5f, 0.5f, 1); }, black},
  };
  SCENE scene;
  scene.KeepStillImage(true);
  OBJECT* box = OBJECT::CreateBox(Flat("still-black", "rgba(0,0,0,1)"));
  box->GetEntities().front()->color = QUORL::COLOR(1, 0, 0, 1);
  box->GetRootNode()->SetUniformScale(0.5f);
  scene.Add(box);
  // A frame as the game draws one: the target cleared, then the scene, then
  // what the application does before it swaps the buffers.
  auto frame = [&scene] {
    GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
    scene.Update();
    QUORL::STILLIMAGE::FinishFrame();
  };
  frame();
  const RGBA centre = Pixel(Size / 2, Size / 2);
  EXPECT_NEAR(centre[0], lit, 3);
  for (int i = 0; i < 3; i++) frame();
  EXPECT_EQ(scene.GetStillImage()->GetRedraws(), 1) << "nothing changed, yet the scene was drawn again";
  EXPECT_EQ(Pixel(Size / 2, Size / 2), centre);
  EXPECT_EQ(Pixel(1, 1), blue);

  int64_t redraws = 1;
  for (const STILLCASE& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply(box);
    frame();
    frame();
    EXPECT_EQ(scene.GetStillImage()->GetRedraws(), ++redraws);
    const RGBA seen = Pixel(Size / 2, Size / 2);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(seen[k], c.centre[k], 3) << "channel " << k;
  }
  EXPECT_EQ(Pixel(1, 1), (RGBA{128, 128, 128, 255})) << "the kept picture's background is the clear colour";

  // The same scene drawn straight gives the same pixels.
  std::vector<unsigned char> kept(Size * Size * 4), straight(Size * Size * 4);
  glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, kept.data());
  scene.KeepStillImage(false);
  frame();
  glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, straight.data());
  int differing = 0;
  for (size_t i = 0; i < kept.size(); i++) differing += std::abs(kept[i] - straight[i]) > 1;
  EXPECT_LE(differing, Size) << "only edge pixels may fall the other way";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct LAYERCASE {
  const char* change;
  std::function<void()> apply;
  int backdropRedraws, layerRedraws;  // after the change and two frames
};

// A layer kept over a kept backdrop: while neither changes both are copied
// as one picture; a change of the layer draws the layer alone again, one of
// the backdrop both; over a scene that is not kept the layer is drawn every
// frame. Every frame shows the pixels the scenes drawn straight show.
TEST_F(EntityStillImage, ALayerIsKeptWithWhatLiesBelowIt) {
  SCENE backdrop, layer, between;
  // Each set-up makes its scene's camera the active one: all three first,
  // so every frame draws through the same camera.
  for (SCENE* scene : {&backdrop, &layer, &between}) scene->Init();
  backdrop.KeepStillImage(true);
  layer.KeepStillImage(true, true);
  OBJECT* box = OBJECT::CreateBox(Flat("layer-black", "rgba(0,0,0,1)"));
  box->GetEntities().front()->color = QUORL::COLOR(1, 0, 0, 1);
  box->GetRootNode()->SetUniformScale(0.5f);
  backdrop.Add(box);
  OBJECT* card = OBJECT::CreateBox(Flat("layer-green", "rgba(0,1,0,1)"));
  card->GetRootNode()->SetUniformScale(0.2f);
  card->GetRootNode()->SetPosition(0.3f, 0.3f, 0.6f);
  layer.Add(card);
  bool drawBetween = false;
  auto frame = [&] {
    GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
    backdrop.Update();
    if (drawBetween) {
      GRPGL::Clear(GRPGL::ClearDepthBit | GRPGL::ClearStencilBit);
      between.Update();
    }
    GRPGL::Clear(GRPGL::ClearDepthBit | GRPGL::ClearStencilBit);
    layer.Update();
    QUORL::STILLIMAGE::FinishFrame();
  };
  auto pixels = [] {
    std::vector<unsigned char> all(Size * Size * 4);
    glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return all;
  };
  // The same frame with nothing kept.
  auto straight = [&] {
    backdrop.KeepStillImage(false);
    layer.KeepStillImage(false);
    frame();
    const std::vector<unsigned char> seen = pixels();
    backdrop.KeepStillImage(true);
    layer.KeepStillImage(true, true);
    return seen;
  };
  auto expectStraight = [&](const std::vector<unsigned char>& kept) {
    const std::vector<unsigned char> drawn = straight();
    int differing = 0;
    for (size_t i = 0; i < kept.size(); i++) differing += std::abs(kept[i] - drawn[i]) > 1;
    EXPECT_LE(differing, Size) << "only edge pixels may fall the other way";
  };

  for (int i = 0; i < 4; i++) frame();
  EXPECT_EQ(backdrop.GetStillImage()->GetRedraws(), 1);
  EXPECT_EQ(layer.GetStillImage()->GetRedraws(), 1) << "nothing changed, yet the layer was drawn again";
  const std::vector<unsigned char> still = pixels();
  expectStraight(still);
  card->visible = false;
  EXPECT_NE(straight(), still) << "the layer shows nothing of its own";
  card->visible = true;

  // Each case starts from new images (the straight frame dropped them).
  const std::vector<LAYERCASE> cases = {
      {"layer moved", [&] { card->GetRootNode()->SetPosition(-0.3f, -0.3f, 0.6f); }, 1, 2},
      {"backdrop recoloured", [&] { box->GetEntities().front()->color = QUORL::COLOR(0, 0, 1, 1); }, 2, 2},
      {"a scene not kept between", [&] { drawBetween = true; }, 1, 3},
  };
  for (const LAYERCASE& c : cases) {
    SCOPED_TRACE(c.change);
    frame();  // kept afresh
    c.apply();
    frame();
    frame();
    EXPECT_EQ(backdrop.GetStillImage()->GetRedraws(), c.backdropRedraws);
    EXPECT_EQ(layer.GetStillImage()->GetRedraws(), c.layerRedraws);
    expectStraight(pixels());
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A kept scene drawn under a scissor (a draw ahead into one pixel) touches
// only that pixel and keeps nothing: the next whole frame draws it afresh
// rather than copying a picture that is mostly empty.
TEST_F(EntityStillImage, ADrawUnderAScissorKeepsNothing) {
  const RGBA blue{0, 0, 255, 255};
  SCENE scene;
  scene.KeepStillImage(true);
  OBJECT* box = OBJECT::CreateBox(Flat("scissor-black", "rgba(0,0,0,1)"));
  box->GetEntities().front()->color = QUORL::COLOR(1, 0, 0, 1);
  box->GetRootNode()->SetUniformScale(0.5f);
  scene.Add(box);
  GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
  GRPGL::SetScissor(true, 0, 0, 1, 1);
  scene.Update();
  QUORL::STILLIMAGE::FinishFrame();
  GRPGL::SetScissor(false, 0, 0, 0, 0);
  EXPECT_EQ(Pixel(Size / 2, Size / 2), blue) << "drawn outside the scissor";
  EXPECT_EQ(scene.GetStillImage()->GetRedraws(), 1);

  GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
  scene.Update();
  QUORL::STILLIMAGE::FinishFrame();
  EXPECT_EQ(scene.GetStillImage()->GetRedraws(), 2) << "the scissored picture was kept";
  EXPECT_NE(Pixel(Size / 2, Size / 2), blue);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ============================================================ the light block

TEST_F(EntityLight, EveryKindWritesItsRecordAtItsOffsets) {
  SCENE scene;
  scene.Init();  // the default directional light
  LIGHT* point = new LIGHT(LIGHT::TYPE_POINT);
  point->GetNode()->SetPosition(1, 2, 3);
  LIGHT* spot = new LIGHT(LIGHT::TYPE_SPOT);
  spot->GetNode()->SetPosition(4, 5, 6);
  spot->SetDirection(0, -1, 0);
  spot->SetCut(60, 90);
  spot->SetDiffuse(0.5f, 0.25f, 0.125f, 1);
  LIGHT* custom = new LIGHT(3);
  custom->SetName("custom");
  LIGHT* fifth = new LIGHT(LIGHT::TYPE_POINT);
  fifth->SetIndex(4);
  for (LIGHT* light : {point, spot, custom, fifth}) scene.AddLight(light);

  LogCapture log;
  scene.UpdateLights();
  scene.UpdateLights();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "nothing written past the block";
  const std::vector<float> block = LightBlock();

  ExpectVec4(block, 0, {-1, -1, -1, 0});
  ExpectVec4(block, 16, {0.1f, 0.1f, 0.1f, 1});
  ExpectVec4(block, 32, {1, 1, 1, 1});
  ExpectVec4(block, 48, {2, 2, 2, 1});
  ExpectVec4(block, 64, {1, 2, 3, 1});
  ExpectVec4(block, 80, {1, 0.2f, 0.1f, 1});
  ExpectVec4(block, 112, {1, 1, 1, 1});
  ExpectVec4(block, 384, {4, 5, 6, 0});
  ExpectVec4(block, 400, {0, -1, 0, 0});
  ExpectVec4(block, 416, {1, 0.2f, 0.1f, 0});
  ExpectVec4(block, 432, {0.5f, 0, 1, 1});
  ExpectVec4(block, 464, {0.5f, 0.25f, 0.125f, 1});
  // Slots nobody owns stay zero: the custom type and index 4 wrote nothing.
  for (int offset = 144; offset < 384; offset += 16) ExpectVec4(block, offset, {0, 0, 0, 0});
  for (int offset = 496; offset < 832; offset += 16) ExpectVec4(block, offset, {0, 0, 0, 0});

  EXPECT_EQ(scene.GetLight(0)->GetName(), "dirLight");
  EXPECT_EQ(point->GetName(), "pointLight[0]");
  EXPECT_EQ(spot->GetName(), "spotLight[0]");
  EXPECT_EQ(custom->GetName(), "custom");
  EXPECT_EQ(fifth->GetName(), "pointLight[4]");
  EXPECT_EQ(log.From("QUORL::LIGHT::Update").size(), 1u) << "the index past the block is said once";
  EXPECT_EQ(SlotsInUse(), (std::array<int32_t, 3>{1, 1, 1})) << "index 4 wrote nothing, so it uses no slot";
}

// The lit programs read the slots in use: the highest slot written counts
// (a gap below it is read, and adds nothing), and a scene that clears the
// block for its own lights starts again from none.
TEST_F(EntityLight, SlotsInUseFollowTheHighestSlotWritten) {
  SCENE scene;
  scene.Init();
  LIGHT* high = new LIGHT(LIGHT::TYPE_POINT);
  high->SetIndex(2);
  LIGHT* low = new LIGHT(LIGHT::TYPE_POINT);
  scene.AddLight(high);
  scene.AddLight(low);
  scene.UpdateLights();
  EXPECT_EQ(SlotsInUse(), (std::array<int32_t, 3>{3, 0, 1}));

  // A scene of one spot light, without the default directional one.
  SCENE spotlit;
  spotlit.Init();
  spotlit.DeleteLights();
  LIGHT* spot = new LIGHT(LIGHT::TYPE_SPOT);
  spot->SetIndex(1);
  spotlit.AddLight(spot);
  spotlit.UpdateLights();
  EXPECT_EQ(SlotsInUse(), (std::array<int32_t, 3>{0, 2, 0})) << "the lights of the scene before are gone";
}

TEST_F(EntityLight, ShadowResourcesFollowTheSwitchAndTheFirstType) {
  SCENE scene;
  scene.Init();
  LIGHT* light = scene.GetLight(0);
  const int viewports = GRPGL::GetViewportCount();
  scene.UpdateLights();
  scene.RenderShadows();
  EXPECT_EQ(light->GetFramebuffer(), -1) << "shadows off: no framebuffer";
  EXPECT_EQ(light->GetDepthTexture(), -1);

  LIGHT::SetShadows(true);  // switched on after the first update
  scene.UpdateLights();
  scene.RenderShadows();
  EXPECT_EQ(light->GetFramebuffer(), -1) << "nothing in the scene reads a shadow map: none is drawn";

  // An entity drawn with the shadow-receiving program reads them.
  ENTITY receiver;
  receiver.SetShader(SHADER::Get("pointlight"));
  scene.AddEntity(&receiver);
  scene.UpdateLights();
  scene.RenderShadows();
  EXPECT_GT(light->GetFramebuffer(), 0);
  EXPECT_GT(light->GetDepthTexture(), 0);
  EXPECT_EQ(light->GetDepthCubeMap(), 0);

  light->SetType(LIGHT::TYPE_POINT);  // keeps its name and its 2-D map
  scene.UpdateLights();
  scene.RenderShadows();
  EXPECT_EQ(light->GetName(), "dirLight");
  EXPECT_EQ(light->GetDepthCubeMap(), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  LIGHT* point = new LIGHT(LIGHT::TYPE_POINT);
  point->GetNode()->SetPosition(0, 2, 0);
  point->SetShadowSize(64, 64);
  scene.AddLight(point);
  scene.UpdateLights();
  scene.RenderShadows();
  EXPECT_GT(point->GetDepthCubeMap(), 0);
  EXPECT_EQ(point->GetDepthTexture(), 0);
  EXPECT_EQ(GRPGL::GetViewportCount(), viewports) << "every pushed viewport popped";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  scene.GetEntities().clear();  // the receiver is this test's
}

// A box over a plane, lit from +x and above: the box's depth sits in the
// map where it stands, and the plane beside it on the far side from the
// light is dark while the plane on the lit side is bright.
TEST_F(EntityLight, ADirectionalLightsBoxShadowsThePlane) {
  LIGHT::SetShadows(true);
  SCENE scene;
  BoxOverPlane(scene);
  LIGHT* sun = new LIGHT(LIGHT::TYPE_DIRECTIONAL);
  sun->SetDirection(1, 2, 0);
  sun->SetAmbient(0.1f, 0.1f, 0.1f, 1);
  scene.AddLight(sun);

  scene.Update();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_GT(sun->GetDepthTexture(), 0);
  const float underBox = MapDepth(sun, 0, 0.35f, 0);
  EXPECT_LT(underBox, 1.0f);
  EXPECT_LT(underBox, MapDepth(sun, 2, 0, 2));

  const RGBA shaded = PixelAt(-0.45f, 0, 0);
  const RGBA lit = PixelAt(1.2f, 0, 0);
  EXPECT_GT(lit[0], 200) << "the open ground takes ambient and diffuse";
  EXPECT_LT(shaded[0], 30) << "the box hides the light";
  EXPECT_NE(PixelAt(0, 0.6f, 0), (RGBA{0, 0, 255, 255})) << "the box itself is drawn";
}

// A spot light straight above and to the side of the box, looking down.
TEST_F(EntityLight, ASpotLightsBoxShadowsThePlane) {
  LIGHT::SetShadows(true);
  SCENE scene;
  BoxOverPlane(scene);
  LIGHT* spot = new LIGHT(LIGHT::TYPE_SPOT);
  spot->GetNode()->SetPosition(0.8f, 3, 0);
  spot->SetDirection(0, -1, 0);
  spot->SetCut(60, 70);
  spot->SetAttenuation(1, 0, 0);
  scene.AddLight(spot);

  scene.Update();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_GT(spot->GetDepthTexture(), 0);
  EXPECT_LT(MapDepth(spot, 0, 0.6f, 0), MapDepth(spot, 1.5f, 0, 0));

  EXPECT_GT(PixelAt(1.5f, 0, 0)[0], 200) << "inside the cone, in the open";
  EXPECT_LT(PixelAt(-0.4f, 0, 0)[0], 30) << "behind the box from the light";
}

// ============================================================ the grid

TEST_F(EntityGrid, DrawsOnlyOnceShownAndLeavesBlendingAsItWas) {
  SCENE scene;
  scene.Init();
  scene.DeleteLights();
  CAMERA* camera = scene.GetDefaultCamera();
  camera->SetPosition(0, 2, 6);
  camera->SetAngles(-90, -20, 0);
  GRPGL::SetBlending(false, 6);

  auto CountGround = [] {
    int drawn = 0;
    for (int y = 0; y < Size / 2; y++)
      for (int x = 0; x < Size; x++)
        if (Pixel(x, y) != RGBA{0, 0, 255, 255}) drawn++;
    return drawn;
  };

  scene.Update();
  EXPECT_EQ(CountGround(), 0) << "hidden at start";

  scene.GetGrid().SetFlag(1);
  scene.Update();
  EXPECT_GT(CountGround(), 0);
  SHADER* grid = SHADER::Get("grid");
  std::array<float, 3> config{};
  glGetUniformfv(static_cast<GLuint>(grid->program), grid->GetUniformLocation("grid_config"), config.data());
  EXPECT_EQ(config, (std::array<float, 3>{10, 1, 0}));
  EXPECT_FALSE(GRPGL::GetBlending());
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  GRPGL::SetBlending(true, 6);
  scene.Update();
  EXPECT_TRUE(GRPGL::GetBlending());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
