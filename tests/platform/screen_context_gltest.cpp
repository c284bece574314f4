// The Windows screen and its two-stage OpenGL context, on Mesa under Xvfb.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "GRPGL.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/winapi/winapi_test.h"

namespace {
// Puts real screens and contexts through creation, repaint, resizing and closing, then asks Win32
// and OpenGL what was made and compares it with what was configured. In the context tests a size
// and visibility are set on the screen, the screen goes to the context's Create, and the debug
// text shows which path was taken. CapturedOutput gathers that text through the process's debug
// sink and clears the sink when it dies, so no two of them overlap. CountingScreen swaps nothing
// and counts instead, which shows which screen a window's repaint reached.
struct CapturedOutput {
  std::string text;
  CapturedOutput() {
    // The sink keeps a pointer to this object, so the object must stay in place until its
    // destructor has cleared the sink.
    winapi::test::SetDebugOutputSink([this](const std::string& line) { text += line; });
  }
  ~CapturedOutput() { winapi::test::SetDebugOutputSink(nullptr); }
};
}  // namespace

namespace {
// A screen window that counts the swaps its repaints ask for.
struct CountingScreen : GRPWINDOWSSCREEN {
  int swaps = 0;
  CountingScreen() {
    SetWidth(64);
    SetHeight(48);
    SetVisible(false);
  }
  // Counts in place of a real swap and reports success, because the test that uses it makes
  // windows but no OpenGL context.
  bool SwapBuffers() override {
    ++swaps;
    return true;
  }
};
}  // namespace

TEST(ScreenContext, EachWindowRepaintSwapsItsOwnScreen) {
  CountingScreen first;
  ASSERT_TRUE(first.Create());
  {
    CountingScreen second;
    ASSERT_TRUE(second.Create());
    // SendMessageW returns after the window procedure has run, so the counts can be read on the
    // next line without a message loop.
    SendMessageW(first.GetWindow(), WM_PAINT, 0, 0);
    EXPECT_EQ(first.swaps, 1) << "the first window's repaint swaps the first screen";
    EXPECT_EQ(second.swaps, 0);
    SendMessageW(second.GetWindow(), WM_PAINT, 0, 0);
    EXPECT_EQ(second.swaps, 1);
    EXPECT_EQ(first.swaps, 1);
  }
  // The second screen is gone (AddressSanitizer would report a read of it).
  SendMessageW(first.GetWindow(), WM_PAINT, 0, 0);
  // The count goes from 1 to 2: creating and losing another screen has not changed which object
  // this window belongs to.
  EXPECT_EQ(first.swaps, 2);
  first.Close();
}

TEST(ScreenContext, TwoStagesGiveACompatibilityContextOnTheSecondWindow) {
  // Declared before the screen, so it is destroyed after it and the sink still has a live target
  // while the screen shuts down.
  CapturedOutput output;
  GRPWINDOWSSCREEN screen;
  EXPECT_GT(screen.GetWidth(), 0);  // the desktop's size until configured
  screen.SetWidth(320);
  screen.SetHeight(200);
  screen.SetVisible(false);

  GRPWINDOWSCONTEXT context;
  context.SetScreen(&screen);
  ASSERT_TRUE(context.Create(&screen)) << output.text;
  EXPECT_TRUE(screen.IsCreated());
  EXPECT_FALSE(context.IsLost());
  // MainWindowHandle points to a handle. The pointer is asserted first because the next line reads
  // through it.
  ASSERT_NE(MainWindowHandle, nullptr);
  EXPECT_EQ(*MainWindowHandle, screen.GetWindow());

  // Each line is searched for separately, so their order is not checked. The invalid pixel format
  // line belongs to a passing run: the first list finds nothing here and the second is tried.
  for (const char* line : {"Creating OpenGL context", "Creating Window", "Entering Windowed mode",
                           "Invalid Pixel Format! Try back...", "Valid Opengl 4.5", "Requested version: 4.5 \n"}) {
    EXPECT_NE(output.text.find(line), std::string::npos) << line;
  }
  // Needs a current context, which Create leaves behind.
  std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;

  // The software renderer has no full acceleration: the plainer list wins.
  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);  // the cache's defaults reached the final context

  RECT client{};
  ASSERT_TRUE(GetClientRect(screen.GetWindow(), &client));
  // A client rectangle starts at 0, 0, so right and bottom are the width and height. The aspect
  // follows from them: 320 / 200 = 1.6.
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_NEAR(screen.GetAspect(), 1.6f, 1e-6f);

  // The context goes before the window it draws to. Closing the screen must also take back the
  // main window pointer.
  EXPECT_TRUE(context.Destroy());
  EXPECT_TRUE(context.IsLost());
  EXPECT_TRUE(screen.Close());
  EXPECT_FALSE(screen.IsCreated());
  EXPECT_EQ(MainWindowHandle, nullptr);
}

TEST(ScreenContext, AcceleratedDriverGetsTheFirstListWithItsDepth) {
  // Stays in force after the test unless changed, so the last line sets -1, which is neither of
  // the forced answers 0 and 1.
  winapi::test::SetAccelerationAvailable(1);
  GRPWINDOWSSCREEN screen;
  screen.SetWidth(64);
  screen.SetHeight(64);
  screen.SetVisible(false);
  GRPWINDOWSCONTEXT context;
  ASSERT_TRUE(context.Create(&screen));
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_EQ(stencil, 8);
  context.Destroy();
  screen.Close();
  winapi::test::SetAccelerationAvailable(-1);
}

TEST(ScreenContext, FullScreenModeTheDisplayLacksFailsCleanly) {
  // The display mode is read before and after the failed attempt, so the comparison holds on
  // whatever mode the host runs.
  DEVMODEW before{};
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &before));
  CapturedOutput output;
  GRPWINDOWSSCREEN screen;
  // The test rests on the display offering no 641 x 479 mode.
  screen.SetWidth(641);
  screen.SetHeight(479);
  screen.SetFullScreen(true);
  GRPWINDOWSCONTEXT context;
  EXPECT_FALSE(context.Create(&screen));
  EXPECT_FALSE(screen.IsCreated());
  EXPECT_NE(output.text.find("Entering Fullscreen MODE"), std::string::npos);
  DEVMODEW current{};
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmPelsWidth, before.dmPelsWidth);  // the display is left as it was
  EXPECT_EQ(current.dmPelsHeight, before.dmPelsHeight);
}

// A configuration may ask for a window far beyond the screen (16384 x 16384
// passes the configuration's own bounds): the window is made at the most
// the screen shows, said in one line, and draws at that size.
TEST(ScreenContext, AWindowLargerThanTheScreenIsMadeAtTheScreensSize) {
  RECT desktop{};
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  const int screenWidth = desktop.right, screenHeight = desktop.bottom;
  // The expected cut needs a screen narrower than the 16384 asked for below.
  ASSERT_LT(screenWidth, 16384);

  CapturedOutput output;
  GRPWINDOWSSCREEN screen;
  screen.SetWidth(16384);
  // This side fits, so it must stay 100 while the width is cut: the sides are limited separately.
  screen.SetHeight(100);
  screen.SetVisible(false);
  GRPWINDOWSCONTEXT context;
  ASSERT_TRUE(context.Create(&screen)) << output.text;
  EXPECT_EQ(screen.GetWidth(), screenWidth);
  EXPECT_EQ(screen.GetHeight(), 100);
  RECT client{};
  ASSERT_TRUE(GetClientRect(screen.GetWindow(), &client));
  EXPECT_EQ(client.right, screenWidth);
  EXPECT_EQ(client.bottom, 100);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The viewport is x, y, width, height, so index 2 is the width. It must follow the reduced size,
  // not the configured one.
  EXPECT_EQ(viewport[2], screenWidth);

  // On a 1280 x 1024 screen the line ends in "16384x100 does not fit the screen (1280x1024):
  // 1280x100 is used".
  const std::string line = "GRPWINDOWSSCREEN::CreateWIN32Window\tWindow of 16384x100 does not fit the screen (" +
                           std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "): " +
                           std::to_string(screenWidth) + "x100 is used\n";
  const size_t first = output.text.find(line);
  EXPECT_NE(first, std::string::npos) << output.text;
  // Searching from one past the first match finds a repeat. If there was no match, npos + 1 wraps
  // to 0 and the search covers the whole text again.
  EXPECT_EQ(output.text.find(line, first + 1), std::string::npos) << "said once, for both stages";
  EXPECT_EQ(output.text.find("the GL limits"), std::string::npos) << "Mesa draws to 16384 pixels a side";
  context.Destroy();
  screen.Close();
}

// The bound each side is held to, from the screen or the GL limits; a
// bound of 0 or less bounds nothing.
TEST(ScreenContext, FitSizeHoldsEachSideToItsBound) {
  struct PLAINSCREEN : GRPWINDOWSSCREEN {};
  const struct {
    // In the row 20000, 300, 16384, 0 the width is cut to 16384, while the bound of 0 leaves the
    // height at 300. The last row equals its bounds and must count as fitting.
    int width, height, maxWidth, maxHeight, fitWidth, fitHeight;
  } cases[] = {{800, 600, 1280, 1024, 800, 600},   {16384, 16384, 1280, 1024, 1280, 1024},
               {640, 4000, 1280, 1024, 640, 1024}, {20000, 300, 16384, 0, 16384, 300},
               {1280, 1024, 1280, 1024, 1280, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Made anew for each case, so a line written for one size cannot satisfy the next.
    CapturedOutput output;
    PLAINSCREEN screen;
    screen.SetWidth(c.width);
    screen.SetHeight(c.height);
    // One cut side is enough. The same value is expected from FitSize's answer and from the
    // presence of the message.
    const bool changed = c.fitWidth != c.width || c.fitHeight != c.height;
    EXPECT_EQ(screen.FitSize(c.maxWidth, c.maxHeight, "the GL limits", "test"), changed);
    EXPECT_EQ(screen.GetWidth(), c.fitWidth);
    EXPECT_EQ(screen.GetHeight(), c.fitHeight);
    EXPECT_EQ(output.text.find("does not fit the GL limits") != std::string::npos, changed) << output.text;
  }
}
