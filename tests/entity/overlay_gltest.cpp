// QUORL::OVERLAY drawn by a 640 x 480 scene whose camera is orthographic in
// pixels: a colour quad covers exactly its square, a bar's fill covers the
// share of its value.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "ENTITY.h"
#include "GLTestWindow.h"
#include "GRPGL.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "PROFILER.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::OVERLAY;
using QUORL::SCENE;

namespace {

// Stands in for real time: SetUp hands TestClock to the scene and Frame moves this on by 16, so
// frame steps do not depend on how fast the test runs.
int32_t clockNow = 1000;
int32_t TestClock() { return clockNow; }

// One window serves the whole suite, while each test gets its own scene and overlay. A test places
// an item, calls Frame, then reads single pixels back and compares them with the blue clear
// colour.
class EntityOverlay : public ::testing::Test {
 protected:
  using RGBA = std::array<int, 4>;
  static constexpr int Width = 640, Height = 480;

  static void SetUpTestSuite() {
    window = new GLTestWindow(Width, Height);
    // Without a window the GL set-up is skipped, and the assertion in SetUp then fails each test
    // with the window's error.
    if (!window->IsReady()) return;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    GRPPROFILER::SetEnabled(false);
    GRPGL::Init();
    QUORL::SHADER::RegisterDefaults();
  }
  static void TearDownTestSuite() {
    // Matches the early return above: the libraries and GRPGL are released only if they were set
    // up, and before the window goes.
    if (window->IsReady()) {
      QUORL::MESH::LIBRARY::Destroy();
      QUORL::MATERIAL::LIBRARY::Destroy();
      GRPGL::Shutdown();
    }
    delete window;
    window = nullptr;
  }

  // A user-interface scene: no light, the default camera orthographic over
  // the whole window, one overlay added to it.
  void SetUp() override {
    ASSERT_TRUE(window->IsReady()) << window->Error();
    QUORL::ScreenWidth = Width;
    QUORL::ScreenHeight = Height;
    SCENE::SetProcessActiveCamera(nullptr);
    SCENE::SetClock(&TestClock);
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    GRPGL::SetViewport(0, 0, Width, Height);
    // Opaque blue marks what no item covered; the tests expect exactly 0, 0, 255, 255 there.
    GRPGL::SetClearColor(0, 0, 1, 1);
    // A depth clear writes nothing while the depth mask is off, so the mask is set first.
    GRPGL::SetDepthMask(true);
    GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
    scene = new SCENE;
    scene->Init();
    scene->DeleteLights();
    QUORL::CAMERA* camera = scene->GetDefaultCamera();
    camera->SetViewport(Width, Height);
    camera->SetProjection(0);
    overlay = OVERLAY::Create(scene, camera);
    // From here the scene owns the overlay, which is why TearDown deletes the scene alone.
    scene->Add(overlay);
  }
  void TearDown() override {
    delete scene;  // releases the overlay, and the overlay its items
    SCENE::SetClock(nullptr);
    SCENE::SetProcessActiveCamera(nullptr);
    QUORL::ENTITY::DeleteAll();
    QUORL::NODE::DeleteAll();
  }

  void Frame() {
    clockNow += 16;
    GRPGL::Clear(GRPGL::ClearColorBit | GRPGL::ClearDepthBit);
    scene->Update();
  }

  static RGBA Pixel(int x, int y) {
    std::array<unsigned char, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2], p[3]};
  }
  static bool Red(const RGBA& p) { return p[0] > 240 && p[1] < 15 && p[2] < 15; }

  static inline GLTestWindow* window = nullptr;
  SCENE* scene = nullptr;
  OVERLAY* overlay = nullptr;
};

TEST_F(EntityOverlay, ColourQuadCoversItsSquareInPixels) {
  OVERLAY::ICON* quad = overlay->AddColorQuad(1, 0, 0, 1);
  quad->GetNode()->SetPosition(10, 10, 0);
  Frame();

  // The quad is 64 pixels wide and starts at 10, so its pixels run from 10 to 73; 9 and 74 are the
  // first ones outside.
  for (const auto& [x, y] : {std::pair{10, 10}, {73, 10}, {10, 73}, {73, 73}, {40, 40}})
    EXPECT_TRUE(Red(Pixel(x, y))) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{9, 40}, {74, 40}, {40, 9}, {40, 74}, {300, 300}})
    EXPECT_EQ(Pixel(x, y), (RGBA{0, 0, 255, 255})) << x << ", " << y;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityOverlay, BarFillsTheShareOfItsValue) {
  OVERLAY::BAR* bar = overlay->AddBar();
  // The bar spans x 100 to 300 and y 200 to 220. A value of 20 out of 40 fills half, up to x =
  // 200, so the samples at 198 and 202 stay clear of the boundary pixels.
  bar->position = GRPVECTOR(100, 200, 0);
  bar->width = 200;
  bar->height = 20;
  bar->maximum = 40;
  bar->value = 20;
  bar->colours[OVERLAY::BAR::Background] = QUORL::COLOR(0, 1, 0, 1);
  Frame();

  for (int x : {101, 150, 198}) EXPECT_TRUE(Red(Pixel(x, 210))) << x;
  for (int x : {202, 250, 298}) {
    const RGBA p = Pixel(x, 210);
    EXPECT_TRUE(p[0] < 15 && p[1] > 240) << x << ": the background, not the fill";
  }
  EXPECT_EQ(Pixel(150, 225), (RGBA{0, 0, 255, 255})) << "above the bar";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
