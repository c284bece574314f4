// Render targets on a real context: reading back the bound framebuffer into
// an upright PNG, and the framebuffer attachments.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BASE64.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPRENDERTARGET.h"
#include "GRPTEXTURE.h"
#include "StbImage.h"
#include "TempDirectory.h"

namespace {

// Width and height in pixels. A half is 4 rows, and an RGBA row is 8 * 4 = 32 bytes.
constexpr int Size = 8;

class RenderTargetGLTest : public GLFixture {
 protected:
  RenderTargetGLTest() : GLFixture(Size, Size) {}
};

// The lower half red, the upper half blue (GL counts rows from the bottom).
void DrawHalves() {
  // glClear honours the scissor box, so two clears paint rows 0 to 3 red and rows 4 to 7 blue
  // without a shader or geometry.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, Size, Size / 2);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, Size / 2, Size, Size / 2);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // The wrapper's cached clear colour no longer matches GL.
  GRPGL::ClearRed = GRPGL::ClearGreen = GRPGL::ClearBlue = GRPGL::ClearAlpha = -1.0f;
}

// Starts at -1 so that a query that writes nothing cannot be mistaken for 0, the default
// framebuffer.
GLint BoundFramebuffer() {
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return bound;
}

}  // namespace

TEST_F(RenderTargetGLTest, SaveAsPNGOfTheFrameDecodesUpright) {
  DrawHalves();
  GRPRENDERTARGET target(Size, Size);
  // Nothing is attached to this target, so the pixels come from the fixture's framebuffer, which
  // is the one bound.
  target.ReadPixels();
  ASSERT_NE(target.GetPixels(), nullptr);
  EXPECT_EQ(target.GetPixels()[0], 255) << "GL's first row is the bottom (red) row";

  const std::string folder = MakeTempFolder("quorl_frame_");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/frame.png";
  ASSERT_TRUE(target.SaveAsPNG(path));
  int width = 0, height = 0, channels = 0;
  // Four channels are asked for whatever the file holds, so the row arithmetic below stands.
  unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
  // The image is already in memory. Removing the folder before the assertions means a failing one
  // leaves nothing on disk.
  std::filesystem::remove_all(folder);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(width, Size);
  ASSERT_EQ(height, Size);
  const unsigned char* top = image;
  // The last row starts at byte 7 * 8 * 4 = 224.
  const unsigned char* bottom = image + (Size - 1) * Size * 4;
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[2], 255) << "the file starts with the frame's top (blue) row";
  EXPECT_EQ(bottom[0], 255);
  EXPECT_EQ(bottom[2], 0);
  stbi_image_free(image);

  std::string text;
  // Unlike SaveAsPNG, this does not turn the rows over, so the decoded image starts with red, not
  // blue.
  ASSERT_TRUE(target.EncodePNGBase64(text));
  std::vector<uint8_t> png = Base64Decode(text);
  unsigned char* asRead =
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
  ASSERT_NE(asRead, nullptr);
  EXPECT_EQ(asRead[0], 255) << "the text keeps GL's bottom row first";
  stbi_image_free(asRead);
}

TEST_F(RenderTargetGLTest, ColourAttachmentGetsADepthBufferAndStaysBound) {
  const unsigned int colour = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, Size, Size, 32, nullptr);
  ASSERT_NE(colour, 0u);
  {
    // The inner scope ends the target before its colour texture is deleted and lets the binding be
    // checked once more after its destructor.
    GRPRENDERTARGET target(Size, Size);
    // 0 names no texture, so the call is refused and the target stays usable for the real one.
    EXPECT_FALSE(target.AttachGLTexture(0, false, GL_COLOR_ATTACHMENT0));
    ASSERT_TRUE(target.AttachGLTexture(colour, false, GL_COLOR_ATTACHMENT0));
    EXPECT_NE(target.GetFramebuffer(), 0u);
    EXPECT_NE(target.GetDepthRenderbuffer(), 0u);
    // The target stays bound after a colour attachment. The status check, the clear and ReadPixels
    // below depend on that.
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(target.GetFramebuffer()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Drawing into the target and reading it back.
    glViewport(0, 0, Size, Size);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    target.ReadPixels();
    // Index 1 is the green byte of the first pixel, 255 after the green clear.
    EXPECT_EQ(target.GetPixels()[1], 255);
    target.SelectCubeFace(3);  // a 2-D texture is attached again as it is
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    target.Unbind();
    EXPECT_EQ(BoundFramebuffer(), 0);
  }
  EXPECT_EQ(BoundFramebuffer(), 0);
  // AttachGLTexture was given a bare GL name, and the test that created it also deletes it.
  GRPGL::TEXTURE::Delete(colour);
}

TEST_F(RenderTargetGLTest, DepthAttachmentHasNoRenderbufferAndRebindsTheDefault) {
  const unsigned int depth = GRPGL::TEXTURE::CreateDepth(Size, Size);
  ASSERT_NE(depth, 0u);
  GRPRENDERTARGET target(Size, Size);
  target.SelectCubeFace(0);  // nothing attached yet: nothing happens
  EXPECT_EQ(BoundFramebuffer(), 0);
  // With a depth attachment the target goes back to the default framebuffer by itself, so no
  // Unbind is needed, unlike the colour case.
  ASSERT_TRUE(target.AttachGLTexture(depth, false, GL_DEPTH_ATTACHMENT));
  EXPECT_NE(target.GetFramebuffer(), 0u);
  EXPECT_EQ(target.GetDepthRenderbuffer(), 0u);
  EXPECT_EQ(BoundFramebuffer(), 0);
  GRPGL::TEXTURE::Delete(depth);
}

TEST_F(RenderTargetGLTest, AttachedTextureIsUploadedKeptAndDeletedWithTheTarget) {
  // Leak checking catches a texture the target does not delete.
  GRPRENDERTARGET target(Size, Size);
  // A raw pointer on purpose: the target takes the texture over, and the test must not delete it.
  GRPTEXTURE* colour = new GRPTEXTURE();
  ASSERT_TRUE(colour->Create(nullptr, 0, Size, Size, 4, 32, 0));
  ASSERT_TRUE(target.AttachTexture(colour, GL_COLOR_ATTACHMENT0));
  EXPECT_EQ(target.GetTexture(), colour);
  EXPECT_NE(target.GetDepthRenderbuffer(), 0u);
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(target.GetFramebuffer()));
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &attached);
  // The attached object is the very GL texture that `colour` holds, not a copy.
  EXPECT_EQ(attached, colour->GetGLName());
  target.Unbind();

  // An empty cube map has no GL name: nothing is attached, yet the target
  // holds it (and has deleted the texture it held before).
  GRPTEXTURE* empty = new GRPTEXTURE();
  ASSERT_TRUE(empty->CreateCubeMapEmpty(Size, Size, 1, 16, GRPTEXTURE::KIND_DEPTH));
  // False means only that nothing was attached. Ownership has still moved to the target, so the
  // caller must not delete `empty`, and `colour` dangles from here.
  EXPECT_FALSE(target.AttachTexture(empty, GL_DEPTH_ATTACHMENT));
  EXPECT_EQ(target.GetTexture(), empty);
  // Null also answers false, but it makes the target let go of the cube map, so it ends up holding
  // no texture.
  EXPECT_FALSE(target.AttachTexture(nullptr, GL_DEPTH_ATTACHMENT));
  EXPECT_EQ(target.GetTexture(), nullptr);
}
