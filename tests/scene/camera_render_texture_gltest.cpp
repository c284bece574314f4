// Cameras drawing into textures: the render target they make, the texture
// kinds by target mode, the library material that shows the texture, and
// replacing all of it with a second render texture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "GLFixture.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPRENDERTARGET.h"
#include "GRPTEXTURE.h"

namespace {

class CameraRenderTextureGL : public GLFixture {
 protected:
  CameraRenderTextureGL() : GLFixture(16, 16) {}
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    GLFixture::TearDown();
  }
};

GLint Integer(GLenum query) {
  GLint value = 0;
  glGetIntegerv(query, &value);
  return value;
}

GRPMATERIAL* Material(const char* name) { return GRPMATERIALLIBRARY::GetInstance()->FindMaterial(name); }

}  // namespace

TEST_F(CameraRenderTextureGL, ZeroSizeMakesNothing) {
  if (HasFatalFailure()) return;
  GRPCAMERA camera;
  EXPECT_FALSE(camera.CreateDepthRenderTexture(0, 512));
  EXPECT_FALSE(camera.CreateDiffuseRenderTexture(512, 0));
  EXPECT_EQ(camera.GetRenderTarget(), nullptr);
  EXPECT_EQ(camera.GetDepthTexture(), nullptr);
  EXPECT_EQ(camera.GetRenderTexture(), nullptr);
  EXPECT_EQ(Material("Default Camera Name::DepthRenderTexture"), nullptr);
}

TEST_F(CameraRenderTextureGL, FreeCameraMakesADepthCubeMapWithAMaterial) {
  if (HasFatalFailure()) return;
  GRPCAMERA camera;
  camera.SetName("Probe");
  ASSERT_TRUE(camera.CreateDepthRenderTexture(512, 512));
  GRPTEXTURE* texture = camera.GetDepthTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(texture->IsCubeMap());
  EXPECT_EQ(texture->GetName(), "Probe::DepthRenderTexture");
  EXPECT_EQ(texture->GetKind(), GRPTEXTURE::KIND_DEPTH);
  GRPRENDERTARGET* target = camera.GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetTexture(), texture);
  EXPECT_EQ(target->GetWidth(), 512);
  EXPECT_EQ(target->GetHeight(), 512);
  GRPMATERIAL* material = Material("Probe::DepthRenderTexture");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTexture(0), texture);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(CameraRenderTextureGL, ColourTextureInLookAtModeIsDrawnInto) {
  if (HasFatalFailure()) return;
  GRPCAMERA camera;
  camera.SetTargetEnabled(GRPCAMERA::LOOKAT);
  ASSERT_TRUE(camera.CreateDiffuseRenderTexture(8, 4));
  GRPTEXTURE* texture = camera.GetRenderTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_FALSE(texture->IsCubeMap());
  EXPECT_EQ(texture->GetName(), "Default Camera Name::DiffuseRenderTexture");
  GRPRENDERTARGET* target = camera.GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->GetDepthRenderbuffer(), 0u);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);  // the camera unbinds it

  glBindFramebuffer(GL_FRAMEBUFFER, target->GetFramebuffer());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 8, 4);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The wrapper's cached clear colour no longer matches GL.
  GRPGL::ClearRed = GRPGL::ClearGreen = GRPGL::ClearBlue = GRPGL::ClearAlpha = -1.0f;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  std::vector<unsigned char> pixels(8 * 4 * 4, 7);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->GetGLName()));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(pixels[i], 0) << i;
    ASSERT_EQ(pixels[i + 1], 255) << i;
    ASSERT_EQ(pixels[i + 2], 0) << i;
  }
}

TEST_F(CameraRenderTextureGL, DepthAttachmentLeavesTheDefaultFramebufferBound) {
  if (HasFatalFailure()) return;
  GRPCAMERA camera;
  camera.SetTargetEnabled(GRPCAMERA::LOOKAT);
  ASSERT_TRUE(camera.CreateDepthRenderTexture(16, 16));
  GRPRENDERTARGET* target = camera.GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(camera.GetDepthTexture()->IsCubeMap());
  EXPECT_NE(target->GetFramebuffer(), 0u);
  EXPECT_EQ(target->GetAttachment(), static_cast<unsigned int>(GL_DEPTH_ATTACHMENT));
  EXPECT_EQ(target->GetDepthRenderbuffer(), 0u);
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(CameraRenderTextureGL, SecondRenderTextureReplacesTargetTextureAndMaterial) {
  if (HasFatalFailure()) return;
  GRPCAMERA camera;
  camera.SetTargetEnabled(GRPCAMERA::LOOKAT);
  ASSERT_TRUE(camera.CreateDiffuseRenderTexture(8, 8));
  ASSERT_EQ(camera.GetRenderTarget()->GetWidth(), 8);
  ASSERT_NE(Material("Default Camera Name::DiffuseRenderTexture"), nullptr);

  // Same kind: the camera holds a target of the new size and the material of
  // the name shows its texture, never the deleted one (AddressSanitizer
  // would catch a read of it). The new target may take the old one's
  // address, so only what they hold tells them apart.
  ASSERT_TRUE(camera.CreateDiffuseRenderTexture(16, 16));
  GRPRENDERTARGET* second = camera.GetRenderTarget();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetWidth(), 16);
  EXPECT_EQ(second->GetHeight(), 16);
  ASSERT_NE(camera.GetRenderTexture(), nullptr);
  EXPECT_FLOAT_EQ(camera.GetRenderTexture()->GetWidth(), 16.0f);
  GRPMATERIAL* material = Material("Default Camera Name::DiffuseRenderTexture");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTexture(0), camera.GetRenderTexture());
  EXPECT_FLOAT_EQ(material->GetTexture(0)->GetWidth(), 16.0f);

  // Another kind: the colour texture and its material go with the target.
  ASSERT_TRUE(camera.CreateDepthRenderTexture(8, 8));
  EXPECT_EQ(camera.GetRenderTexture(), nullptr);
  EXPECT_EQ(Material("Default Camera Name::DiffuseRenderTexture"), nullptr);
  EXPECT_NE(Material("Default Camera Name::DepthRenderTexture"), nullptr);

  camera.DeleteRenderTarget();
  EXPECT_EQ(camera.GetRenderTarget(), nullptr);
  EXPECT_EQ(camera.GetDepthTexture(), nullptr);
  EXPECT_EQ(Material("Default Camera Name::DepthRenderTexture"), nullptr);
}
