// A pass's own render target on a real context: the pass's texture becomes
// colour attachment 0 with a depth-stencil buffer beside it, and the default
// framebuffer is bound again afterwards.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "GLFixture.h"
#include "GRPPASS.h"
#include "GRPRENDERTARGET.h"
#include "GRPSCENE.h"
#include "GRPTEXTURE.h"
#include "pass_probes.h"

namespace {

using RenderTargetAttach = GLFixture;

// A pass that renders into a texture of its own, handed to its target.
class TEXTUREPASS : public GRPPASS {
 public:
  GRPTEXTURE* GetTexture() override { return texture; }
  GRPTEXTURE* texture = nullptr;
};

GLint BoundFramebuffer() {
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return bound;
}

}  // namespace

TEST_F(RenderTargetAttach, ThePassTextureBecomesColourAttachmentZeroOfATargetOfTheViewportSize) {
  PLAINSCREEN screen(16, 8);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  TEXTUREPASS pass;
  pass.SetScene(&scene);
  pass.texture = new GRPTEXTURE;
  ASSERT_TRUE(pass.texture->Create(nullptr, 0, 16, 8, 4, 32, 0));

  std::unique_ptr<GRPRENDERTARGET> target(pass.CreateRenderTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(pass.GetRenderTarget(), target.get());
  EXPECT_EQ(scene.GetRenderTargets().Find(target.get()), 0);
  EXPECT_EQ(target->GetWidth(), 16);
  EXPECT_EQ(target->GetHeight(), 8);
  EXPECT_EQ(target->GetTexture(), pass.texture);
  EXPECT_NE(target->GetFramebuffer(), 0u);
  EXPECT_NE(target->GetDepthRenderbuffer(), 0u);
  EXPECT_EQ(BoundFramebuffer(), 0);

  // What is drawn into the target lands in the pass's texture.
  glBindFramebuffer(GL_FRAMEBUFFER, target->GetFramebuffer());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &attached);
  EXPECT_EQ(attached, pass.texture->GetGLName());
  GLint stencilBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                        GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
  EXPECT_EQ(stencilBits, 8);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The target owns the texture from now on and deletes it.
  pass.texture = nullptr;
}

TEST_F(RenderTargetAttach, APassWithoutTextureGetsAnUnattachedTarget) {
  PLAINSCREEN screen(16, 8);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS pass;
  pass.SetScene(&scene);
  std::unique_ptr<GRPRENDERTARGET> target(pass.CreateRenderTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetTexture(), nullptr);
  EXPECT_EQ(target->GetFramebuffer(), 0u);
  EXPECT_EQ(BoundFramebuffer(), 0);
}
