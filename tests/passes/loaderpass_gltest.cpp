// The loader pass on a real context: its program draws the progress bar and
// the picture where the window fractions say, its counter is shared by every
// loader pass, and its thread loads the listed files through a scripted
// model reader, sending 31 or 32 and switching the pass off.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CODES.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPLOADERPASS.h"
#include "GRPMATERIAL.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "pass_probes.h"

namespace {

constexpr int Size = 100;
typedef std::array<int, 4> RGBA;

// A colour texture with a depth-stencil renderbuffer, bound while it lives.
class TARGET {
 public:
  TARGET() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &framebuffer);
    GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  }
  ~TARGET() {
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
  }
  bool IsComplete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  static RGBA Read(int x, int y) {
    std::array<unsigned char, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

 private:
  GLuint colour = 0, depthStencil = 0, framebuffer = 0;
};

// A loader pass whose percent the test sets, as the model's progress would.
class PERCENTLOADER : public GRPLOADERPASS {
 public:
  void SetPercent(float value) { percent = value; }
};

constexpr char Picture[] = "loading.png";
const RGBA Clear{0, 0, 0, 0}, Green{0, 255, 0, 255};

class LoaderPass : public GLFixture {
 protected:
  LoaderPass() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    target = std::make_unique<TARGET>();
    ASSERT_TRUE(target->IsComplete());
    screen = std::make_unique<PLAINSCREEN>(Size, Size);
    scene = std::make_unique<GRPSCENE>(screen.get());
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    // The picture is found in the library by its name, so no file is read.
    auto* picture = new GRPTEXTURE;
    picture->SetLinearSampling(false);
    picture->SetMipmaps(false);
    const unsigned char green[4] = {0, 255, 0, 255};
    ASSERT_TRUE(picture->Create(green, 0, 1, 1, 4, 32, 0));
    picture->SetName(Picture);
    ASSERT_TRUE(GRPMATERIALLIBRARY::GetInstance()->AddTexture(picture));
  }
  void TearDown() override {
    scene.reset();
    screen.reset();
    target.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  void ClearFrame() {
    GRPGL::SetColorMask(true, true, true, true, true);
    GRPGL::SetDepthMask(true);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(1.0f);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  void RenderFrame() {
    ClearFrame();
    scene->Render();
  }

  // What the bar shows at a row, by the program's formula, for a counter.
  static RGBA BarAt(int row, float counter) {
    const float barColour[3] = {0.65f, 0.07f, 0.4f};
    const float y = (row + 0.5f) / Size;
    const float shade = std::sin(y / (0.06f / 4.0f)) * (std::fabs(std::sin(counter / 10.0f)) * 0.5f + 0.5f);
    RGBA expected{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) expected[i] = static_cast<int>(std::lround(barColour[i] * shade * 255.0f));
    return expected;
  }

  std::unique_ptr<TARGET> target;
  std::unique_ptr<PLAINSCREEN> screen;
  std::unique_ptr<GRPSCENE> scene;
};

void ExpectNear(const RGBA& seen, const RGBA& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[i], expected[i], 2) << "channel " << i;
}

}  // namespace

TEST_F(LoaderPass, BarCoversThePercentOfTheBottomSixPercentAndThePictureTheCentreQuarter) {
  auto* pass = new PERCENTLOADER;
  EXPECT_EQ(pass->GetName(), "background");
  EXPECT_EQ(pass->GetSubjectType(), 40);
  pass->CreateProgram(Picture, {});
  ASSERT_NE(pass->GetProgram(), nullptr);
  EXPECT_EQ(pass->GetProgram(), GRPSHADERLIBRARY::Find("Loader"));
  ASSERT_NE(pass->GetMaterial(), nullptr);
  EXPECT_EQ(pass->GetMaterial()->GetTexture(0), GRPMATERIALLIBRARY::GetInstance()->FindTexture(Picture));
  ASSERT_TRUE(scene->AddPass(pass, false));

  RenderFrame();
  pass->SetEnabled(true);
  pass->SetPercent(0.5f);
  RenderFrame();
  ASSERT_TRUE(pass->GetProgram()->IsCompiled());
  const float counter = GRPLOADERPASS::GetFrameCounter();
  const RGBA bar = BarAt(2, counter);
  ASSERT_GT(bar[0], 40) << "the row must lie where the shading is bright";
  ExpectNear(target->Read(Size / 4, 2), bar);
  EXPECT_EQ(target->Read(3 * Size / 4, 2), Clear);
  // Above the bar's 6 %: nothing.
  EXPECT_EQ(target->Read(Size / 4, 7), Clear);
  // The picture fills the centre quarter only.
  EXPECT_EQ(target->Read(Size / 2, Size / 2), Green);
  EXPECT_EQ(target->Read(30, 70), Green);
  EXPECT_EQ(target->Read(20, 50), Clear);
  EXPECT_EQ(target->Read(50, 80), Clear);

  pass->SetPercent(0.0f);
  RenderFrame();
  EXPECT_EQ(target->Read(Size / 4, 2), Clear);
  EXPECT_EQ(target->Read(1, 2), Clear);
}

TEST_F(LoaderPass, EveryLoaderPassAdvancesTheSharedCounterOncePerFrame) {
  auto* first = new PERCENTLOADER;
  auto* second = new PERCENTLOADER;
  first->CreateProgram(Picture, {});
  second->CreateProgram(Picture, {});
  // One program for every loader pass.
  int loaders = 0;
  for (uint32_t i = 0; i < GRPSHADERLIBRARY::Instance()->GetSize(); ++i)
    if (GRPSHADERLIBRARY::Instance()->FastGet(i)->GetName() == "Loader") ++loaders;
  EXPECT_EQ(loaders, 1);
  ASSERT_TRUE(scene->AddPass(first, false));
  ASSERT_TRUE(scene->AddPass(second, false));
  RenderFrame();
  first->SetEnabled(true);
  second->SetEnabled(true);
  for (int frame = 0; frame < 3; ++frame) {
    const float before = GRPLOADERPASS::GetFrameCounter();
    RenderFrame();
    EXPECT_FLOAT_EQ(GRPLOADERPASS::GetFrameCounter(), before + 2.0f);
  }
}
