// The renderer on a real context: initialisation, the scene list and its
// drawing order, clearing, a scene that dies while listed, destruction, and
// the process-wide renderer of the graphics factory.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPRENDERER.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "platform/windows/GRPWINDOWSFACTORY.h"

namespace {

// Answers the renderer's screen calls with fixed results and touches no window. The GL context the
// tests draw in belongs to the fixture's GLTestWindow, so the size set here matches that window's
// 64 by 64.
class TestScreen : public GRPSCREEN {
 public:
  TestScreen() {
    width = 64;
    height = 64;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

// A scene that records its renders and its death, and initialises as told.
class RecordingScene : public GRPSCENE {
 public:
  RecordingScene(GRPSCREEN* screen, int id, std::vector<int>* order, int* deaths)
      : GRPSCENE(screen), id(id), order(order), deaths(deaths) {}
  ~RecordingScene() override {
    // A test that doesn't count deaths passes null here. The order pointer has no such check, so a
    // scene that may be rendered needs a real vector.
    if (deaths) ++*deaths;
  }
  bool Init(int flags) override {
    // Set before the answer is worked out, so it shows that Ini reached this scene even when
    // initAnswer is false. In that case the base Init isn't run at all.
    initialised = true;
    return initAnswer && GRPSCENE::Init(flags);
  }
  void Render() override { order->push_back(id); }

  int id;
  std::vector<int>* order;
  int* deaths;
  bool initAnswer = true;
  bool initialised = false;
};

class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int, const char* source, const char* text) override { lines.push_back(std::string(source) + "|" + text); }
  void PrintW(int, const char*, const char16_t*) override {}
  std::vector<std::string> lines;
};

// Reads the value back from GL rather than from the renderer, so a test sees what was really
// applied to the context.
std::array<float, 4> GLClearColor() {
  std::array<float, 4> color{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, color.data());
  return color;
}

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    // The window member is built before SetUp runs, so its context is there for GRPGL::Init. If it
    // isn't ready, the assertion leaves SetUp at once and the test body is skipped.
    ASSERT_TRUE(window.IsReady()) << window.Error();
    GRPGL::Init();
    QUORL::DEBUG::SetPrinter(&recorder);
  }
  void TearDown() override {
    // The recorder is a member of the fixture and dies after TearDown, so the printer must let go
    // of it first. The library is released while the window member still exists.
    QUORL::DEBUG::SetPrinter(nullptr);
    GRPSHADERLIBRARY::Release();
  }

  GLTestWindow window{64, 64};
  TestScreen screen;
  LineRecorder recorder;
  std::vector<int> order;
  int deaths = 0;
};

}  // namespace

TEST_F(Renderer, IniFillsTheLibraryInitialisesTheScenesAndSetsTheClear) {
  GRPRENDERER renderer(&screen, nullptr);
  EXPECT_EQ(renderer.GetClearMask(), 0x4100u);
  EXPECT_EQ(renderer.GetSnapShotFileName(), "snapshot.png");
  GRPSCENE* scene = renderer.CreateScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(renderer.GetSceneList()->GetSize(), 0u) << "made, not yet listed";
  renderer.AddScene(scene);
  EXPECT_EQ(scene->GetRenderer(), &renderer);
  EXPECT_EQ(scene->GetScreen(), &screen);

  // Zeroed so that the 0x4100 found after Ini can only have been written by Ini, not left over
  // from the constructor.
  renderer.SetClearMask(0);
  ASSERT_TRUE(renderer.Ini());
  EXPECT_NE(scene->GetMainPass(), nullptr);
  EXPECT_EQ(GRPSHADERLIBRARY::Instance()->GetSize(), static_cast<uint32_t>(GRPSHADERLIBRARY::GetBuiltInCount()));
  EXPECT_EQ(GLClearColor(), (std::array<float, 4>{0.1f, 0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(renderer.GetClearMask(), 0x4100u);
  EXPECT_EQ(recorder.lines.back(), "GRPRENDERER::Ini|GRPREnderer Init");
}

TEST_F(Renderer, AFailingSceneStopsIniBeforeTheScenesBehindIt) {
  GRPRENDERER renderer(&screen, nullptr);
  auto* first = new RecordingScene(&screen, 1, &order, nullptr);
  auto* second = new RecordingScene(&screen, 2, &order, nullptr);
  first->initAnswer = false;
  renderer.AddScene(first);
  renderer.AddScene(second);
  // This colour and the zero mask differ from the 0.1 grey and 0x4100 that a full Ini sets.
  // Finding both unchanged afterwards shows that Ini returned at the failing scene, before it
  // touched the clear state.
  GRPGL::SetClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  renderer.SetClearMask(0);
  EXPECT_FALSE(renderer.Ini());
  EXPECT_TRUE(first->initialised);
  EXPECT_FALSE(second->initialised);
  EXPECT_EQ(GLClearColor(), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(renderer.GetClearMask(), 0u);
}

TEST_F(Renderer, ActiveScenesAreDrawnInTheOrderAdded) {
  GRPRENDERER renderer(&screen, nullptr);
  for (int id = 1; id <= 3; ++id) renderer.AddScene(new RecordingScene(&screen, id, &order, &deaths));
  // Scenes are indexed from zero, so index 1 is the scene with id 2 and index 3 is one past the
  // end, which gives null. Drawing then records 1 and 3.
  renderer.GetScene(1)->SetActive(false);
  EXPECT_EQ(renderer.GetScene(3), nullptr);
  renderer.DrawScenes();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(Renderer, ClearUsesTheStoredColourAndMask) {
  GRPRENDERER renderer(&screen, nullptr);
  ASSERT_TRUE(renderer.Ini()) << "no scenes: nothing but the clear";
  renderer.SetClearColor(GRPCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
  EXPECT_EQ(renderer.GetClearColor().g, 0.4f);
  renderer.Clear();
  std::array<unsigned char, 4> pixel{};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  // The stored components times 255 are whole numbers: 0.2 gives 51, 0.4 gives 102 and 0.6 gives
  // 153. The comparison can therefore be exact.
  EXPECT_EQ(pixel, (std::array<unsigned char, 4>{51, 102, 153, 255}));

  // Sets black straight in GL, so a clear with that colour would show as a changed pixel.
  GRPGL::SetClearColor(0, 0, 0, 1);
  renderer.SetClearMask(0);
  renderer.Clear();
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel, (std::array<unsigned char, 4>{51, 102, 153, 255})) << "a zero mask clears nothing";
}

TEST_F(Renderer, ADyingSceneNoticeTakesTheSceneOffTheListWithoutDeletingIt) {
  GRPRENDERER renderer(&screen, nullptr);
  auto* scene = new RecordingScene(&screen, 1, &order, &deaths);
  renderer.AddScene(scene);
  GRPSUBJECT other;  // not a scene
  EXPECT_TRUE(renderer.Notify(2, &other));
  // Code 3 with the same scene leaves it listed; code 2 takes it off. All three notices answer
  // true, so the list size is what tells them apart.
  EXPECT_TRUE(renderer.Notify(3, scene));
  EXPECT_EQ(renderer.GetSceneList()->GetSize(), 1u);

  EXPECT_TRUE(renderer.Notify(2, scene));
  EXPECT_EQ(renderer.GetSceneList()->GetSize(), 0u);
  EXPECT_EQ(deaths, 0);
  renderer.DrawScenes();
  EXPECT_TRUE(order.empty());
  // The renderer deletes only what is on its list when it dies, so a scene taken off by a notice
  // is the test's to delete.
  delete scene;
}

TEST_F(Renderer, DestructionDeletesTheScenesAndReleasesTheLibrary) {
  {
    GRPRENDERER renderer(&screen, nullptr);
    renderer.AddScene(new RecordingScene(&screen, 1, &order, &deaths));
    renderer.AddScene(new RecordingScene(&screen, 2, &order, &deaths));
    ASSERT_TRUE(renderer.Ini());
    // Checked inside the block so that the zero after it comes from the renderer's destructor and
    // not from a library that was never filled.
    EXPECT_GT(GRPSHADERLIBRARY::Instance()->GetSize(), 0u);
  }
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(GRPSHADERLIBRARY::Instance()->GetSize(), 0u) << "a later library starts empty";
}

TEST_F(Renderer, SnapshotsWithAnotherModeOnlyClearTheRequest) {
  GRPRENDERER renderer(&screen, nullptr);
  renderer.RequestSnapShot(7, "other.png");
  EXPECT_TRUE(renderer.IsSnapShotRequested());
  EXPECT_EQ(renderer.GetSnapShotFileName(), "other.png");
  renderer.DoSnapShot();
  EXPECT_FALSE(renderer.IsSnapShotRequested());
  EXPECT_TRUE(renderer.GetSnapShotBase64().empty());
}

TEST_F(Renderer, TheGraphicsFactoryRemembersItsLastRendererUntilItIsDeleted) {
  GRPWINDOWSFACTORY factory;
  EXPECT_EQ(factory.GetRenderer(), nullptr);
  GRPRENDERER* renderer = factory.CreateRenderer(&screen, nullptr);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(factory.GetRenderer(), renderer);
  EXPECT_EQ(renderer->GetScreen(), &screen);
  EXPECT_EQ(GRPGL::GetTextureFormat(11), static_cast<unsigned int>(GL_RGBA16F));
  delete renderer;
  EXPECT_EQ(factory.GetRenderer(), nullptr);
}

TEST_F(Renderer, DestructionEndsTheMaterialLibraryAndItsGLTextures) {
  GLuint name = 0;
  {
    GRPRENDERER renderer(&screen, nullptr);
    GRPTEXTURE* texture = GRPMATERIALLIBRARY::GetInstance()->CreateTexture("kept");
    ASSERT_TRUE(texture->Create(nullptr, 0, 1, 1, 4, 32, 0));
    // The name is copied out because the texture object is gone once the block ends, while GL can
    // still be asked about the bare name. glIsTexture is true only for a name that has been bound,
    // so the check below also shows that Create did so.
    name = static_cast<GLuint>(texture->GetGLName());
    ASSERT_TRUE(glIsTexture(name));
    GRPMATERIALLIBRARY::GetInstance()->CreateMaterial("kept");
  }
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("kept"), nullptr);
  // The lookup above goes through GetInstance after the renderer has ended the library, so
  // whatever instance that call left is ended here.
  GRPMATERIALLIBRARY::DestroyInstance();
}
