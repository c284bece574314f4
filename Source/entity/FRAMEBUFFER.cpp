// QUORL::FRAMEBUFFER: the render target, its creation and the steps of the
// chain.
#include "FRAMEBUFFER.h"

#include <GL/glew.h>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "GRPGL.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "SCENE.h"
#include "SHADER.h"

namespace QUORL {

// Draws into an off-screen colour texture with a render buffer beside it, and shows that texture
// on a full-screen entity. A creator makes the attachments through Attach, then gives the entity
// its material, mesh and shader in SetUpEntity. Each render step puts its drawing between Begin
// and End, which switch target and viewport and then put the earlier ones back. DrawToScreen draws
// into whatever target is bound, so RenderFrom can chain one framebuffer into the next. Without a
// GL context the size and the entity are still set up, but no GL names are made.
FRAMEBUFFER::FRAMEBUFFER() {
  entity = ENTITY::Create();
  SetTarget(GL_TEXTURE_2D);
  if (GRPGL::HasContext()) framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
}

FRAMEBUFFER::~FRAMEBUFFER() {
  if (!GRPGL::HasContext()) return;
  ReleaseAttachments();
  if (framebuffer != 0) GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
}

// The colour texture and render buffer are this framebuffer's alone (a
// texture record never deletes GL names), so they go with it.
void FRAMEBUFFER::ReleaseAttachments() {
  if (colourTexture > 0) GRPGL::TEXTURE::Delete(static_cast<uint32_t>(colourTexture));
  if (depthStencil > 0) GRPGL::RENDERBUFFER::Delete(static_cast<uint32_t>(depthStencil));
  // Back to -1, so a release from Attach followed by the destructor's deletes nothing twice.
  colourTexture = depthStencil = -1;
}

uint32_t FRAMEBUFFER::GetColorTexture() { return colourTexture < 0 ? 0 : static_cast<uint32_t>(colourTexture); }

void FRAMEBUFFER::ResolveSize(int32_t& width, int32_t& height) {
  // Only a pair of zeros asks for the default size: 0 by 600 is kept as given.
  if (width != 0 || height != 0) return;
  if (CAMERA* camera = SCENE::GetActiveCamera()) {
    width = camera->GetViewport().width;
    height = camera->GetViewport().height;
  } else {
    width = ScreenWidth;
    height = ScreenHeight;
  }
}

// ============================================================ creation

template <class MAKE>
void FRAMEBUFFER::Attach(int32_t newWidth, int32_t newHeight, MAKE make) {
  // Recorded before the context check, so the size is known even when nothing can be allocated.
  width = newWidth;
  height = newHeight;
  if (!GRPGL::HasContext()) return;
  // Creating again replaces the attachments; the framebuffer name itself is kept.
  ReleaseAttachments();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  colourTexture = static_cast<int32_t>(make());
  GRPGL::RENDERBUFFER::AttachColor(static_cast<uint32_t>(colourTexture), GL_TEXTURE_2D, 0);
  depthStencil = static_cast<int32_t>(GRPGL::RENDERBUFFER::Create(width, height));
  // Target 0 is left bound, not the one bound before the call, so creation does not belong between
  // another framebuffer's Begin and End.
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  SetUploaded(true);
}

void FRAMEBUFFER::Create(int32_t newWidth, int32_t newHeight) {
  Attach(newWidth, newHeight, [&] {
    uint32_t texture = GRPGL::TEXTURE::Generate();
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, texture);
    GRPGL::TEXTURE::Set(GL_TEXTURE_2D, newWidth, newHeight, 32, nullptr);
    // Textures made from now on filter linearly; this one keeps the filter
    // the switch had.
    GRPGL::TEXTURE::LinearFiltering = true;
    return texture;
  });
}

void FRAMEBUFFER::CreateFloatRGB(int32_t newWidth, int32_t newHeight) {
  // Attach runs the lambda only after its context check, so no texture call is made without GL.
  Attach(newWidth, newHeight, [&] { return GRPGL::TEXTURE::CreateFloatRGB(0, newWidth, newHeight, nullptr); });
}

void FRAMEBUFFER::CreateFloatRGBA(int32_t newWidth, int32_t newHeight) {
  Attach(newWidth, newHeight, [&] { return GRPGL::TEXTURE::CreateFloatRGBA(0, newWidth, newHeight, nullptr); });
}

void FRAMEBUFFER::SetUpEntity(const std::string& materialName, const std::string& entityName, SHADER* program) {
  MATERIAL* material = MATERIAL::LIBRARY::Instance()->Create(materialName);
  material->SetTexture(0, GetImage());
  entity->SetMaterial(material);
  entity->SetMesh(MESH::ScreenPlane());
  entity->SetShader(program);
  entity->name = entityName;
}

// Puts this framebuffer's own image back into slot 0 before a draw. Creators ask the library for a
// material by a fixed name, the same for two framebuffers with one program, and a second Attach
// changes the texture.
void FRAMEBUFFER::ShowImage() {
  if (MATERIAL* material = entity ? entity->GetMaterial() : nullptr) material->SetTexture(0, GetImage());
}

// ============================================================ creators

FRAMEBUFFER* FRAMEBUFFER::CreatePostProcess(const std::string& name, int32_t width, int32_t height, SHADER* program) {
  auto* postProcess = new FRAMEBUFFER();
  postProcess->CreateFloatRGBA(width, height);
  if (!program) program = SHADER::Get("offscreen");
  postProcess->SetName(name);
  postProcess->SetUpEntity("quorl::framebuffer::postprocess::" + program->name, "offscreen", program);
  if (GRPGL::HasContext()) {
    program->Enable();
    program->SetInt2("iResolution", width, height);
  }
  return postProcess;
}

FRAMEBUFFER* FRAMEBUFFER::CreateHDRFix(int32_t width, int32_t height, float gamma, float exposure) {
  auto* fix = new HDRFIX();
  fix->Create(width, height);
  // Only stored here: Create has sent 0.25 and 2.2, and the first draw sends this pair where it
  // differs.
  fix->gamma = gamma;
  fix->exposure = exposure;
  return fix;
}

FRAMEBUFFER* FRAMEBUFFER::CreateBloom(int32_t width, int32_t height) {
  auto* bloom = new BLOOM();
  bloom->Create(width, height);
  return bloom;
}

FRAMEBUFFER* FRAMEBUFFER::CreateOutline(int32_t width, int32_t height, float outlineWidth) {
  auto* outline = new OUTLINE();
  outline->SetWidth(outlineWidth);
  outline->Create(width, height);
  return outline;
}

FRAMEBUFFER* FRAMEBUFFER::CreateGammaCorrection(int32_t width, int32_t height) {
  // Resolved before use, so the texture and iResolution get the same final numbers: 0 by 0 becomes
  // the viewport's size in both.
  ResolveSize(width, height);
  auto* gammaCorrection = new FRAMEBUFFER();
  gammaCorrection->SetName("gamma_correction");
  gammaCorrection->Create(width, height);
  SHADER* program = SHADER::Get("offscreen");
  gammaCorrection->SetUpEntity("quorl::framebuffer::gammacorrection", "offscreen", program);
  if (GRPGL::HasContext()) {
    program->Enable();
    program->SetInt2("iResolution", width, height);
  }
  return gammaCorrection;
}

// ============================================================ rendering

void FRAMEBUFFER::Begin(uint32_t mask) {
  // Kept for End, so that passes of different framebuffers can nest. There is one slot for each
  // framebuffer: a second Begin before End would store its own name and lose the outer target.
  boundBeforeBegin = GRPGL::CurrentFramebuffer > 0 ? static_cast<uint32_t>(GRPGL::CurrentFramebuffer) : 0;
  GRPGL::PushViewport(0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  // Cleared after the bind, or the previous target would lose its picture.
  GRPGL::Clear(mask);
}

void FRAMEBUFFER::End() {
  GRPGL::RENDERBUFFER::BindFramebuffer(boundBeforeBegin);
  GRPGL::PopViewport();
}

void FRAMEBUFFER::RenderScene() {
  Begin(GRPGL::ClearAllBits);
  if (scene) scene->Draw();
  End();
}

void FRAMEBUFFER::RenderFrom(FRAMEBUFFER* from) {
  Begin(GRPGL::ClearAllBits);
  // The source must be another framebuffer: GL leaves the result undefined when a texture is read
  // while it is being drawn to.
  if (from) from->DrawToScreen();
  End();
}

void FRAMEBUFFER::RenderWith(SHADER* program) {
  Begin(GRPGL::ClearAllBits);
  if (program) {
    program->Enable();
    // No image is set for this quad, so the program's inputs have to be in place before the call.
    MATERIAL::DrawScreenQuad();
  }
  End();
}

void FRAMEBUFFER::DrawToScreen() {
  if (!entity) return;
  ShowImage();
  // A program that is neither loaded nor has sources to build from is not enabled; the entity is
  // drawn all the same.
  if (SHADER* program = entity->GetShader(); program && (program->loaded || !program->sources.empty()))
    program->Enable();
  entity->Draw();
}

}  // namespace QUORL
