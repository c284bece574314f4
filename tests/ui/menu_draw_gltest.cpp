// The game's menu page as written, drawn for real into an off-screen target
// of a common window size and read back: both buttons are centred in the
// window. Page pixels grow downwards from the top-left corner; the target's
// rows are read from the bottom.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DejaVuFontsFolder.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETPASS.h"
#include "HtmlPageFixture.h"
#include "OffscreenTarget.h"
#include "RESOURCEFOLDERS.h"
#include "SPRITE.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;

using RGBA = std::array<unsigned char, 4>;

class MenuDrawGL : public GLFixture {
 protected:
  MenuDrawGL() : GLFixture(W, H) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    fonts = std::make_unique<DejaVuFontsFolder>();
    ASSERT_TRUE(fonts->ready);
    std::filesystem::create_directories(fonts->root + "/graphics");
    std::filesystem::copy_file(QUORL_TEST_DATA_DIR "/../../resources/graphics/gloamwick.html",
                               fonts->root + "/graphics/gloamwick.html");
    pass = std::make_unique<GRPWIDGETPASS>();
    pass->SetScreen(&screen);
    target = std::make_unique<OffscreenTarget>(W, H);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }

  void TearDown() override {
    page.reset();
    pass.reset();
    target.reset();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPOBJECTBUILDER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    fonts.reset();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GRPGL::ClearScissor();
    GLFixture::TearDown();
  }

  void Draw() {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    page->Draw();
    glFinish();
  }

  // The pixel at page coordinates (x, y).
  RGBA At(float x, float y) const { return target->ReadRGBA8(int(x), H - 1 - int(y)); }

  static bool Near(const RGBA& pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
  }

  std::unique_ptr<DejaVuFontsFolder> fonts;
  PAGESCREEN screen{W, H};
  std::unique_ptr<GRPWIDGETPASS> pass;
  std::unique_ptr<GRPWIDGETPAGEHTML> page;
  std::unique_ptr<OffscreenTarget> target;
};

}  // namespace

// Each button's colour reaches as far left of the window's middle as right
// of it, and the window's grey shows just past either edge.
TEST_F(MenuDrawGL, ButtonsAreCentredInTheWindow) {
  page = std::make_unique<GRPWIDGETPAGEHTML>("gloamwick.html");
  page->SetPass(pass.get());
  ASSERT_EQ(page->Load(), 0);
  page->SetState(3);
  for (int frame = 0; frame < 4; frame++) Draw();
  struct BUTTON {
    const char* name;
    int r, g, b;
  };
  for (const BUTTON& button : {BUTTON{"start", 0x5a, 0x3a, 0x1e}, BUTTON{"exit", 0x3a, 0x2a, 0x1e}}) {
    GRPWIDGET* widget = page->FindWidgetByName(button.name);
    ASSERT_NE(widget, nullptr) << button.name;
    const GRPVECTOR at = widget->GetWorldPosition();
    const float y = at.y + 4;  // in the padding above the word
    ASSERT_LT(at.y + widget->GetHeight(), float(H)) << button.name;
    int left = 0, right = 0;
    while (left < W / 2 && Near(At(W / 2 - left - 1, y), button.r, button.g, button.b)) left++;
    while (right < W / 2 && Near(At(W / 2 + right, y), button.r, button.g, button.b)) right++;
    EXPECT_GT(left, 100) << button.name;
    EXPECT_NEAR(left, right, 3) << button.name;
    EXPECT_FALSE(Near(At(W / 2 - left - 8, y), button.r, button.g, button.b)) << button.name;
    EXPECT_FALSE(Near(At(W / 2 + right + 8, y), button.r, button.g, button.b)) << button.name;
  }
}
