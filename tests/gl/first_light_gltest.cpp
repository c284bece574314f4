// First light: the machine renders through the real OpenGL driver.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "GLTestWindow.h"

// Opens small windows on the real driver and checks that a cleared colour reads back exactly
// without a GL error, and that the default framebuffer has stencil and depth bits.
TEST(FirstLight, ClearColourReadsBack) {
  GLTestWindow window(32, 32);
  ASSERT_TRUE(window.IsReady()) << window.Error();

  std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_EQ(version.find("Core"), std::string::npos) << "expected the default compatibility profile: " << version;

  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  std::array<unsigned char, 4> pixel{};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  // An 8-bit channel holds the value times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153, so
  // these compare without tolerance.
  EXPECT_EQ(pixel[0], 51);
  EXPECT_EQ(pixel[1], 102);
  EXPECT_EQ(pixel[2], 153);
  EXPECT_EQ(pixel[3], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FirstLight, StencilAndDepthBuffersExist) {
  GLTestWindow window(16, 16);
  ASSERT_TRUE(window.IsReady()) << window.Error();
  GLint stencil = 0;
  GLint depth = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(stencil, 8);
  EXPECT_GE(depth, 16);
}
