// GRPPASS: what ties a pass to its scene (camera, viewport, light, render
// target, set-up) and the settings that derived passes preset.
#include <GL/glew.h>

#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPPASS.h"
#include "GRPRENDERTARGET.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPTEXTURE.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"

// ============================================================ set-up and program

bool GRPPASS::Setup() {
  // The name may have been given before the pass had a scene, so it is looked up again here. An
  // empty name leaves a camera set by pointer in place.
  SetCameraByName(cameraName);
  return true;
}

GRPPASS* GRPPASS::SetProgram(GRPSHADERPROGRAM* value) {
  program = value;
  return this;
}

GRPPASS* GRPPASS::SetScene(GRPSCENE* value) {
  // Only stores the pointer; names are not looked up here, and it is the ADDED_TO_SCENE message
  // that makes Draw run Setup again.
  scene = value;
  return this;
}

// ============================================================ camera

GRPCAMERA* GRPPASS::GetCamera() {
  // The same choice as in UpdateMatrices, but without viewTransform. While drawing, viewMatrix
  // points to this camera's matrix, so a call in mid-iteration can undo the transform.
  GRPCAMERA* found = camera ? camera : (scene ? scene->GetActiveCamera() : nullptr);
  if (found) found->BuildViewMatrix();
  return found;
}

void GRPPASS::SetCameraByName(const std::string& name) {
  cameraName = name;
  // A null result is stored as well, and the pass then falls back to the scene's active camera.
  if (!name.empty() && scene) camera = scene->FindCamera(name);
}

GRPCAMERA* GRPPASS::CreateCamera(bool useTarget) {
  if (!scene) {
    QUORL::DEBUG::Print(3, "GRPPASS::CreateCamera", "The pass has no scene");
    return nullptr;
  }
  GRPCAMERA* made = scene->CreateCamera();
  if (!made) return nullptr;
  // The pass owns one camera at a time. An earlier one is let go, not deleted, and its end no
  // longer matters, as Notify compares only with ownCamera.
  if (ownCamera) Unsubscribe(ownCamera);
  ownCamera = made;
  camera = made;
  // The scene may delete the camera before the pass (Clear): the pass hears
  // of it and does not delete it again.
  Subscribe(made);
  made->SetTargetEnabled(useTarget ? GRPCAMERA::LOOKAT : GRPCAMERA::FREE);
  made->UpdateMatrices();
  return made;
}

// ============================================================ viewport

GRPVIEWPORT* GRPPASS::GetViewport() {
  GRPVIEWPORT* found = viewport ? viewport : (scene ? scene->GetCurrentViewport() : nullptr);
  if (found) found->UpdateProjection();
  return found;
}

GRPPASS* GRPPASS::SetViewport(GRPVIEWPORT* value) {
  viewport = value;
  return this;
}

void GRPPASS::SetViewportByName(const std::string& name) {
  viewportName = name;
  // GRPPASS::Setup repeats the lookup for the camera alone, so the scene should be set before a
  // viewport is chosen by name.
  if (!name.empty() && scene) SetViewport(scene->FindViewport(name));
}

GRPVIEWPORT* GRPPASS::CreateViewport(int projectionType) {
  if (!scene) {
    QUORL::DEBUG::Print(3, "GRPPASS::CreateViewport", "The pass has no scene");
    return nullptr;
  }
  GRPVIEWPORT* made = scene->CreateViewport();
  if (!made) return nullptr;
  viewport = made;
  made->SetExtent(1.0f, 1.0f);
  if (GRPSCREEN* screen = scene->GetScreen())
    made->SetSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
  made->SetProjectionType(projectionType);
  return made;
}

GRPPASS* GRPPASS::SetViewportRect(float x0, float y0, float x1, float y1) {
  // Two corners, not a corner and a size: the overlay pass turns x0 = 0.25 and x1 = 0.75 into an
  // extent of 0.5. It reads them in Setup, so a later change needs another Setup.
  viewportRect.x0 = x0;
  viewportRect.y0 = y0;
  viewportRect.x1 = x1;
  viewportRect.y1 = y1;
  return this;
}

GRPPASS* GRPPASS::SetViewportRect(const RECT& rect) {
  viewportRect = rect;
  return this;
}

// ============================================================ light and render target

void GRPPASS::SetLightByName(const std::string& name) {
  lightName = name;
  if (!name.empty() && scene) SetLight(scene->FindLight(name));
}

GRPRENDERTARGET* GRPPASS::CreateRenderTarget() {
  if (!scene) {
    QUORL::DEBUG::Print(3, "GRPPASS::CreateRenderTarget", "The pass has no scene");
    return nullptr;
  }
  GRPVIEWPORT* sizing = viewport ? viewport : scene->GetCurrentViewport();
  float width = 0.0f, height = 0.0f;
  if (sizing) sizing->GetSize(width, height);
  // Fractions are cut off, so a width of 799.6 gives 799; without any viewport the target is asked
  // for at 0 by 0.
  GRPRENDERTARGET* made = scene->CreateRenderTarget(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!made) return nullptr;
  renderTarget = made;
  // This hands the texture over: the target deletes it in its destructor or when another one is
  // attached.
  if (GRPTEXTURE* texture = GetTexture()) made->AttachTexture(texture, GL_COLOR_ATTACHMENT0);
  // A colour attachment leaves the target's framebuffer bound; without this, later drawing would
  // go there instead of to the window.
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  return made;
}

// ============================================================ preset settings

void GRPPASS::SetScissor(bool on, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Takes effect in ApplyRenderState, and only while SCISSOR is among the render flags, which this
  // call does not add.
  scissor = on;
  scissorRect[0] = x0;
  scissorRect[1] = y0;
  scissorRect[2] = x1;
  scissorRect[3] = y1;
}

// Call it before GRPPASS::Begin, which sends these values to GL. With the test at ALWAYS and the
// operation at REPLACE, each fragment drawn writes the reference into the stencil buffer, while
// the colour and depth settings are switched off so that the shape itself stays unseen.
void GRPPASS::BeginStencilMask(int32_t reference) {
  using namespace GRPRENDERFLAG;
  stencilTest = true;
  AddRenderFlags(STENCIL_TEST | STENCIL_FUNC | STENCIL_OP | STENCIL_MASK);
  stencilFail = GL_KEEP;
  stencilDepthFail = GL_KEEP;
  stencilPass = GL_REPLACE;
  stencilFunc = GL_ALWAYS;
  stencilReference = reference;
  stencilWriteMask = 255;
  uploadLights = false;
  depthTest = false;
  depthWrite = false;
  colorWrite = false;
}

// Follows BeginStencilMask, whose STENCIL_FUNC flag lets the EQUAL test reach GL. With reference
// 1, pixels marked 1 are drawn and those at 0 are rejected.
void GRPPASS::UseStencilMask(int32_t reference) {
  using namespace GRPRENDERFLAG;
  AddRenderFlags(STENCIL_TEST | STENCIL_OP | STENCIL_MASK);
  stencilTest = true;
  stencilFunc = GL_EQUAL;
  stencilReference = reference;
  // With no bit writable, neither REPLACE nor a stencil clear can alter the marked area.
  stencilWriteMask = 0;
  stencilFail = GL_KEEP;
  stencilDepthFail = GL_KEEP;
  stencilPass = GL_REPLACE;
}

void GRPPASS::DisableStencil() {
  // The flag is needed to send the "off"; without it, a test left on by an earlier pass would stay
  // on.
  AddRenderFlags(GRPRENDERFLAG::STENCIL_TEST);
  stencilTest = false;
}
