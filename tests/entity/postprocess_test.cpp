// Post-processes and lighting maps without a GL context: sizes, names and
// the bloom divisor are settled before any GL work, and nothing reaches GL.
#include <gtest/gtest.h>

#include <memory>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "FRAMEBUFFER.h"
#include "GRPCONFIG.h"
#include "MATERIAL.h"
#include "SCENE.h"

using QUORL::BLOOM;
using QUORL::FRAMEBUFFER;

namespace {

// Checks the arithmetic a post-process settles before any GL call, by creating framebuffers
// without a context and reading their sizes back. The window size, the active camera and the bloom
// setting are process-wide, so a test sets the ones it depends on and leaves no camera active and
// a bloom of 1 behind it.
TEST(EntityPostProcessSizes, ZeroSizeTakesTheActiveCameraViewportElseTheWindow) {
  QUORL::ScreenWidth = 640;
  QUORL::ScreenHeight = 480;
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
  std::unique_ptr<FRAMEBUFFER> fix(FRAMEBUFFER::CreateHDRFix(0, 0, 2.2f, 0.22f));
  EXPECT_EQ(fix->GetWidth(), 640);
  EXPECT_EQ(fix->GetHeight(), 480);

  QUORL::CAMERA camera;
  camera.SetViewport(300, 200);
  QUORL::SCENE::SetProcessActiveCamera(&camera);
  std::unique_ptr<FRAMEBUFFER> bloom(FRAMEBUFFER::CreateBloom(0, 0));
  std::unique_ptr<FRAMEBUFFER> outline(FRAMEBUFFER::CreateOutline(0, 0, 5));
  std::unique_ptr<FRAMEBUFFER> explicitSize(FRAMEBUFFER::CreateBloom(0, 7));
  // The sizes are read after the camera is cleared, so they must have been fixed at creation.
  // Clearing also keeps the pointer from outliving the camera on this stack.
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
  EXPECT_EQ(bloom->GetWidth(), 300);
  EXPECT_EQ(outline->GetHeight(), 200);
  EXPECT_EQ(explicitSize->GetWidth(), 0);  // only 0 and 0 together mean "the viewport"
  EXPECT_EQ(fix->GetColorTexture(), 0u);   // no context: no GL names
}

TEST(EntityPostProcessSizes, BloomDivisorCountsZeroAndNegativeAsOne) {
  struct CASE {
    int configured;
    float divisor;
    int auxWidth;
  };
  // 1280 / 3 is 426.67, cut to 426; 0 and -4 both divide by 1 and keep the full 1280.
  for (const CASE& c : {CASE{3, 3, 426}, CASE{1, 1, 1280}, CASE{0, 1, 1280}, CASE{-4, 1, 1280}}) {
    GRPCONFIG::Bloom = c.configured;
    EXPECT_FLOAT_EQ(BLOOM::Divisor(), c.divisor) << c.configured;
    std::unique_ptr<FRAMEBUFFER> made(FRAMEBUFFER::CreateBloom(1280, 720));
    EXPECT_EQ(static_cast<BLOOM*>(made.get())->GetSplit()->GetWidth(), c.auxWidth) << c.configured;
  }
  GRPCONFIG::Bloom = 1;
}

TEST(EntityPostProcessSizes, EnvironmentNeedsAContext) {
  EXPECT_EQ(QUORL::MATERIAL::LIBRARY::Instance()->CreateEnvironment(static_cast<QUORL::IMAGE*>(nullptr)), nullptr);
  QUORL::MATERIAL::LIBRARY::Destroy();
}

}  // namespace
