// The screen's viewport list follows its size (viewports apply through GL).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "GLFixture.h"
#include "GRPSCREEN.h"
#include "GRPVIEWPORT.h"

namespace {
// The abstract operations are the platform's; the base's own behaviour is
// what these tests look at.
class PLAINSCREEN : public GRPSCREEN {
 public:
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

using Screen = GLFixture;
}  // namespace

TEST_F(Screen, NewScreenDefaults) {
  PLAINSCREEN screen;
  EXPECT_EQ(screen.GetWidth(), 640);
  EXPECT_EQ(screen.GetHeight(), 400);
  EXPECT_EQ(screen.GetBitsPerPixel(), 32);
  int x = -1, y = -1;
  screen.GetPosition(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(screen.IsFullScreen());
  // With no viewports added, ResizeViewports returns false, while SetSize below still succeeds.
  EXPECT_FALSE(screen.ResizeViewports(10, 10));
  EXPECT_TRUE(screen.SetSize(800, 600));
  EXPECT_EQ(screen.GetWidth(), 800);
  EXPECT_EQ(screen.GetViewport(0), nullptr);
}

TEST_F(Screen, SetSizeResizesEveryViewportAndSetWidthNone) {
  PLAINSCREEN screen;
  GRPVIEWPORT first, second;
  second.SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
  ASSERT_TRUE(screen.AddViewport(&first));
  ASSERT_TRUE(screen.AddViewport(&second));
  EXPECT_TRUE(screen.SetSize(1280, 720));
  for (GRPVIEWPORT* viewport : {&first, &second}) {
    float width = 0, height = 0;
    viewport->GetSize(width, height);
    EXPECT_FLOAT_EQ(width, 1280.0f);
    EXPECT_FLOAT_EQ(height, 720.0f);
  }
  // Half of 54 degrees is about 0.471 radians, with a tangent of about 0.51, so the element is
  // about 1.96. The near distance 0.1 cancels out, and the aspect has no part in this element.
  EXPECT_NEAR((*second.GetProjection())[0], 1.0f / (std::tan(54.0f * 3.141592f / 360.0f) * 0.1f) * 0.1f, 1e-4f);
  EXPECT_NEAR(screen.GetAspect(), 1.7777778f, 1e-6f);

  // SetWidth leaves the viewports alone: the first still reports 1280, so only a call such as
  // SetSize carries a new size to them.
  screen.SetWidth(100);
  float width = 0, height = 0;
  first.GetSize(width, height);
  EXPECT_FLOAT_EQ(width, 1280.0f);

  GRPVIEWPORT copy;
  // Index 1 is the perspective viewport, so the copied type shows which one was read; index 2 is
  // one past the end and is refused.
  EXPECT_TRUE(screen.CopyViewport(1, &copy));
  EXPECT_EQ(copy.GetProjectionType(), GRPVIEWPORT::PERSPECTIVE);
  EXPECT_FALSE(screen.CopyViewport(2, &copy));
  EXPECT_TRUE(screen.RemoveViewport(&first));
  // Removal closes the gap: the second viewport moves down to index 0.
  EXPECT_EQ(screen.GetViewport(0), &second);
}

TEST_F(Screen, ViewportAppliesItsRectangleOnce) {
  GRPVIEWPORT viewport;
  viewport.SetSize(800.0f, 600.0f);
  viewport.SetPosition(0.5f, 0.0f);
  viewport.SetExtent(0.5f, 1.0f);
  viewport.Apply();
  GLint rect[4] = {};
  glGetIntegerv(GL_VIEWPORT, rect);
  // Position and extent are fractions of the size: 0.5 x 800 gives both the left edge and the
  // width.
  EXPECT_EQ(rect[0], 400);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2], 400);
  EXPECT_EQ(rect[3], 600);
}
