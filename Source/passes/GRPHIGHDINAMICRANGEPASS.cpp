// GRPHIGHDINAMICRANGEPASS: the texture and material of a high-dynamic-range
// target around a framebuffer name of the caller's.
#include "GRPGL.h"
#include "GRPRENDERTARGETPASS.h"
#include "GRPSCENE.h"
#include "GRPTEXTURE.h"
#include "GRPVIEWPORT.h"

// Pairs an externally supplied framebuffer with a texture sized to the viewport. Setting a
// viewport rebuilds the texture and material, and each iteration draws into the framebuffer and
// then unbinds it.
GRPPASS* GRPHIGHDINAMICRANGEPASS::SetViewport(GRPVIEWPORT* value) {
  GRPPASS::SetViewport(value);
  if (!value) return this;
  float width = 0.0f, height = 0.0f;
  value->GetSize(width, height);
  DropTextureAndMaterial();
  texture = new GRPTEXTURE();
  texture->SetWidth(width);
  texture->SetHeight(height);
  texture->SetUploaded(true);
  MakeMaterial();
  return this;
}

bool GRPHIGHDINAMICRANGEPASS::Setup() {
  // The base method adopts the viewport without rebuilding the texture.
  if (scene) GRPPASS::SetViewport(scene->GetCurrentViewport());
  return true;
}

void GRPHIGHDINAMICRANGEPASS::Begin() {
  DisableStencil();
  // Bound before Clear, which acts on the bound framebuffer.
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  Clear();
  GRPPASS::Begin();
}

void GRPHIGHDINAMICRANGEPASS::EndIteration() { GRPGL::RENDERBUFFER::BindFramebuffer(0); }
