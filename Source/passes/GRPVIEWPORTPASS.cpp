// GRPVIEWPORTPASS: the main list again, through another camera, in a part of
// the screen.
#include "GRPGL.h"
#include "GRPSCENE.h"
#include "GRPSTATEPASS.h"
#include "GRPVIEWPORT.h"

GRPVIEWPORTPASS::GRPVIEWPORTPASS(const char* name) : GRPPASS(name) {
  priority = 100;
  renderFlags = GRPRENDERFLAG::DEFAULT;
  shareSceneDrawList = true;
  clearMask = 0x100;  // GL_DEPTH_BUFFER_BIT
}

bool GRPVIEWPORTPASS::Setup() {
  GRPVIEWPORT* own = viewport;
  // A repeated set-up keeps the viewport made the first time.
  if (!own || !scene || scene->GetViewports().Find(own) < 0) own = CreateViewport(GRPVIEWPORT::PERSPECTIVE);
  if (own) {
    own->SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
    own->SetPosition(viewportRect.x0, viewportRect.y0);
    own->SetExtent(viewportRect.x1 - viewportRect.x0, viewportRect.y1 - viewportRect.y0);
  }
  if (!camera && scene && !cameraName.empty()) camera = scene->FindCamera(cameraName);
  return true;
}

void GRPVIEWPORTPASS::Begin() { GRPPASS::Begin(); }

void GRPVIEWPORTPASS::EndIteration() {
  SetScissor(false, 0, 0, 0, 0);
  ApplyRenderState();
}
