// The loading screen on a real context: "iProgress" sent once per whole
// percent on odd frames, the bar drawn to the right width in a 640 x 480
// scene, and a background picture from "graphics" centred at its own size.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPLOADERINTERFACE.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "PROFILER.h"
#include "PngWriter.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"
#include "temp_folder.h"

namespace {

// The colour target, the size the screen reports and the expected pixels all rest on 640 x 480.
// The 273.3 pixels of bar and the 288..351 picture edges below must be worked out again if this
// changes.
constexpr int Width = 640;
constexpr int Height = 480;

class SIZEDSCREEN : public GRPSCREEN {
 public:
  // Create and Show open no window, so the size the scene reads has to be filled in here.
  SIZEDSCREEN() {
    width = Width;
    height = Height;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

// A 640 x 480 colour target with depth and stencil, bound while it lives, and
// a scene drawing into it with the loading screen.
class LoadingScreenGL : public RetainedGLFixture {
 protected:
  LoadingScreenGL() : RetainedGLFixture(32, 32, true) {}

  void SetUp() override {
    RetainedGLFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // GL calls below would run on a fixture that was not set up.
    if (HasFatalFailure()) return;
    RESOURCEFOLDERS::Instance()->SetBase(folder.path);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
    glGenFramebuffers(1, &framebuffer);
    GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    scene = std::make_unique<GRPSCENE>(&screen);
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    // The last shown percent is static and outlives a test. Two tests here use 42.7, so a 42 left
    // by one would make Update in the other send nothing.
    GRPLOADERINTERFACE::SetLastShownPercent(0);
  }
  void TearDown() override {
    // The loading screen goes before the scene it was given. The GL objects are deleted before the
    // base TearDown, which comes last as the reverse of SetUp.
    loading.reset();
    scene.reset();
    GRPOBJECTBUILDER::DestroyInstance();
    GRPOBJECTLIBRARY::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
    RESOURCEFOLDERS::Destroy();
    RetainedGLFixture::TearDown();
  }

  // An empty name gives a screen without a background; any other is looked up below "graphics", so
  // the picture must be written before this call. The function returns void because the ASSERT
  // macros need that.
  void MakeLoadingScreen(const std::string& texture) {
    loading = std::make_unique<GRPLOADERINTERFACE>(scene.get(), texture, nullptr);
    ASSERT_TRUE(loading->Init());
    ASSERT_NE(loading->GetProgram(), nullptr);
    ASSERT_EQ(loading->GetProgram()->GetName(), "LoadingBar");
  }
  void ClearAndRender() {
    // GL clears obey the write masks. A mask left closed by earlier drawing would keep old colour
    // or depth in the target.
    GRPGL::SetColorMask(true, true, true, true, true);
    GRPGL::SetDepthMask(true);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(1.0f);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    scene->Render();
    glFinish();
  }
  // The program's uniform as GL holds it.
  std::array<float, 2> Uniform(const char* name) {
    GRPSHADERPROGRAM* program = loading->GetProgram();
    // If the name is unknown, GL leaves the array untouched and the -9 shows up in the comparison.
    // For a single float such as "iProgress" only element 0 is written.
    std::array<float, 2> value{-9.0f, -9.0f};
    glGetUniformfv(program->GetProgram(), program->GetUniformLocation(name), value.data());
    return value;
  }

  TempFolder folder;
  // The scene is given this object's address, so it is declared before the scene and is destroyed
  // after it.
  SIZEDSCREEN screen;
  std::unique_ptr<GRPSCENE> scene;
  std::unique_ptr<GRPLOADERINTERFACE> loading;
  GLuint colour = 0, depthStencil = 0, framebuffer = 0;
};

TEST_F(LoadingScreenGL, ProgressIsSentOncePerWholePercentOnOddFrames) {
  MakeLoadingScreen("");
  EXPECT_EQ(Uniform("iResolution"), (std::array<float, 2>{640.0f, 480.0f}));
  GRPSHADERPROGRAM* program = loading->GetProgram();
  // Plants -1, a value no percent yields, so that a later read tells whether Update sent anything.
  // Setting a uniform acts on the program in use, hence the temporary switch.
  const auto Mark = [&] {
    UseProgramTemporary(program->GetProgram());
    program->SetFloat("iProgress", -1.0f);
    RestoreProgram();
  };
  loading->SetPercent(42.7f);
  Mark();
  // The frame number is shared by the whole process, so it is put back at the end.
  const uint32_t savedFrame = GRPPROFILER::FrameNumber;

  GRPPROFILER::FrameNumber = 2;  // even: nothing sent
  loading->Update();
  EXPECT_FLOAT_EQ(Uniform("iProgress")[0], -1.0f);
  // The first odd frame sends 42.7 / 100 = 0.427 and remembers the whole part, 42.
  GRPPROFILER::FrameNumber = 1;
  loading->Update();
  EXPECT_FLOAT_EQ(Uniform("iProgress")[0], 0.427f);
  EXPECT_EQ(GRPLOADERINTERFACE::GetLastShownPercent(), 42);
  Mark();
  GRPPROFILER::FrameNumber = 3;  // odd, but 42 was shown already
  loading->Update();
  EXPECT_FLOAT_EQ(Uniform("iProgress")[0], -1.0f);

  GRPPROFILER::FrameNumber = savedFrame;
}

TEST_F(LoadingScreenGL, BarIsDrawnToThePercentOfTheWidth) {
  MakeLoadingScreen("");
  loading->SetPercent(42.7f);
  // Setting the lowest bit makes the frame number odd whatever it was; on an even one Update would
  // send nothing.
  GRPPROFILER::FrameNumber |= 1u;
  loading->Update();
  ClearAndRender();
  // 0.427 × 640 = 273.3: pixel 272 lies inside the bar, 274 outside.
  const std::array<unsigned char, 4> inside = PixelAt(272, 30);
  const std::array<unsigned char, 4> outside = PixelAt(274, 30);
  EXPECT_GT(inside[0], 60);
  EXPECT_EQ(inside[1], 0);
  EXPECT_GT(inside[2], 40);
  EXPECT_EQ(outside, (std::array<unsigned char, 4>{0, 0, 0, 255}));
  // Above the bar nothing is drawn without a background.
  EXPECT_EQ(PixelAt(100, 100), (std::array<unsigned char, 4>{0, 0, 0, 255}));
}

TEST_F(LoadingScreenGL, BackgroundIsCentredAtItsOwnSize) {
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(64, 32, {0, 200, 0, 255}));
  folder.Write("graphics/back.png", std::string(png.begin(), png.end()));
  MakeLoadingScreen("back.png");
  EXPECT_EQ(Uniform("textureSize0"), (std::array<float, 2>{64.0f, 32.0f}));
  EXPECT_EQ(scene->GetMainPass()->GetClearMask(), 0x4500);
  EXPECT_TRUE(loading->GetPlane()->IsVisible());

  ClearAndRender();
  const std::array<unsigned char, 4> centre = PixelAt(Width / 2, Height / 2);
  EXPECT_EQ(centre[0], 0);
  EXPECT_NEAR(centre[1], 200, 2);
  EXPECT_EQ(centre[2], 0);
  // 64 x 32 around the centre: (288..351, 224..255).
  EXPECT_NEAR(PixelAt(289, 225)[1], 200, 2);
  // 286 lies two pixels left of the picture's first column 288, and 258 three rows past its last
  // row 255. Both must still hold the clear colour, which rules out stretching.
  EXPECT_EQ(PixelAt(286, 240), (std::array<unsigned char, 4>{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(320, 258), (std::array<unsigned char, 4>{0, 0, 0, 255}));
}

}  // namespace
