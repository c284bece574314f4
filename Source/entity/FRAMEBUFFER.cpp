// QUORL::FRAMEBUFFER: the render target and the steps of the chain.
#include "FRAMEBUFFER.h"

#include "GRPGL.h"
#include "SCENE.h"

namespace QUORL {

FRAMEBUFFER::FRAMEBUFFER() {
  entity = ENTITY::Create();
  if (GRPGL::HasContext()) framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
}

FRAMEBUFFER::~FRAMEBUFFER() {
  if (framebuffer != 0 && GRPGL::HasContext()) GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
}

uint32_t FRAMEBUFFER::GetColorTexture() { return colourTexture < 0 ? 0 : static_cast<uint32_t>(colourTexture); }

void FRAMEBUFFER::Begin(uint32_t mask) {
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  GRPGL::Clear(mask);
}

void FRAMEBUFFER::End() {
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  GRPGL::PopViewport();
}

void FRAMEBUFFER::RenderScene() {
  Begin(GRPGL::ClearAllBits);
  if (scene) scene->Draw();
  End();
}

void FRAMEBUFFER::RenderFrom(FRAMEBUFFER* from) {
  Begin(GRPGL::ClearAllBits);
  if (from) from->DrawToScreen();
  End();
}

void FRAMEBUFFER::DrawToScreen() {
  if (!entity) return;
  if (SHADER* program = entity->GetShader(); program && (program->loaded || !program->sources.empty()))
    program->Enable();
  entity->Draw();
}

}  // namespace QUORL
