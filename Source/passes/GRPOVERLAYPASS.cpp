// GRPOVERLAYPASS: a picture drawn where its mask is dark, and a stencil area
// where the mask is light that limits the passes drawn after it.
#include <GL/glew.h>

#include "GRPBACKGROUNDPASS.h"
#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"

GRPOVERLAYPASS::GRPOVERLAYPASS(const char* name) : GRPBACKGROUNDPASS(name) {
  priority = 0;
  clearMask = GL_STENCIL_BUFFER_BIT;
  iterations = 2;
  uploadLights = false;
  program = GRPSHADERLIBRARY::Find("Overlay");
}

bool GRPOVERLAYPASS::Setup() {
  if (!scene) {
    QUORL::DEBUG::Print(4, "GRPOVERLAYPASS::Setup", "The pass %s has no scene", GetName().c_str());
    return false;
  }
  if (!ownViewport) ownViewport = CreateViewport(1);
  if (!ownViewport) return false;
  viewport = ownViewport;
  ownViewport->SetProjectionType(1);
  ownViewport->SetPosition(viewportRect.x0, viewportRect.y0);
  ownViewport->SetExtent(viewportRect.x1 - viewportRect.x0, viewportRect.y1 - viewportRect.y0);
  ownViewport->UpdateProjection();

  if (!PreparePlane("GRPOVERLAYPASS::Setup")) return false;
  GRPMATERIAL* shown = material;
  if (!shown) shown = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(materialName.c_str());
  plane->GetNode()->SetMaterial(shown);
  if (!PrepareCamera()) return false;
  ListPlane();
  initialised = true;
  return true;
}

void GRPOVERLAYPASS::Begin() {
  using namespace GRPRENDERFLAG;
  if (currentIteration == 0) {
    depthWrite = false;
    depthTest = false;
    depthFunc = GL_ALWAYS;
    colorWrite = true;
    SetBlending(true, 6);
    AddRenderFlags(BLENDING | DEPTH_FUNC | DEPTH_TEST | COLOR_WRITE);
    clearMask = 0;
    if (plane) plane->SetProgram(program);
    // The stencil area of the last frame must not hide this frame's picture.
    stencilTest = false;
    SetProgram(GRPSHADERLIBRARY::Find("Mask"));
    GRPPASS::Begin();
  } else if (currentIteration == 1) {
    blending = false;
    clearMask = GL_STENCIL_BUFFER_BIT;
    SetProgram(GRPSHADERLIBRARY::Find("Overlay"));
    BeginStencilMask(1);
    GRPPASS::Begin();
  }
}

void GRPOVERLAYPASS::EndIteration() {
  if (currentIteration != 1) return;
  depthTest = true;
  depthFunc = GL_LESS;
  UseStencilMask(1);
  // Acts only where the write masks now in force let it.
  clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  GRPPASS::Begin();
}
