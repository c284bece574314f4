// GRPBLENDINGPASS: the transparent elements, drawn after the opaque ones.
#include <GL/glew.h>

#include "GRPMATERIAL.h"
#include "GRPPASSELEMENTS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTATEPASS.h"

// Moves transparent elements out of the main pass's list into its own and draws them blended,
// testing depth without writing it. Setup does the move and then picks a program per element;
// Begin and EndIteration switch the blend and depth-write state on either side of the drawing.
GRPBLENDINGPASS::GRPBLENDINGPASS(const char* name) : GRPPASS(name) {
  using namespace GRPRENDERFLAG;
  priority = 200;
  renderFlags = BLENDING | DEPTH_FUNC | DEPTH_WRITE | DEPTH_TEST;
  depthWrite = false;
  depthTest = true;
  depthFunc = GL_LESS;
  SetBlending(true, 6);
  clearMask = 0;
  uploadLights = false;
}

uint32_t GRPBLENDINGPASS::CollectTransparent() {
  // A shared list is left as it is.
  if (drawListShared || !scene || !drawList) return drawList ? drawList->GetSize() : 0;
  GRPPASS* main = scene->GetMainPass();
  if (!main || main == this) return drawList->GetSize();
  // Gathered before anything moves, so the main list is not changed while it is being walked.
  std::vector<GRPELEMENT*> transparent;
  for (GRPELEMENT* element : GRPPASSELEMENTS::Of(main->GetDrawList()))
    if (element->IsTransparent()) transparent.push_back(element);
  for (GRPELEMENT* element : transparent) {
    AddDrawable(element);
    // The pass hears of the element's death and changes by itself, as the
    // main pass did.
    Subscribe(element);
  }
  for (auto it = transparent.rbegin(); it != transparent.rend(); ++it) main->RemoveDrawable(*it);
  return drawList->GetSize();
}

bool GRPBLENDINGPASS::Setup() {
  CollectTransparent();
  GRPSHADERPROGRAM* diffuse = GRPSHADERLIBRARY::Find("WidgetDiffuse");
  GRPSHADERPROGRAM* textured = GRPSHADERLIBRARY::Find("WidgetTexture");
  for (GRPELEMENT* element : GRPPASSELEMENTS::Of(drawList)) {
    GRPNODE* node = element->GetNode();
    GRPMATERIAL* material = node ? node->GetMaterial() : nullptr;
    // An element without a node, material or layer-0 texture falls back to the diffuse program.
    element->SetProgram(material && material->GetTexture(0) ? textured : diffuse);
  }
  return true;
}

void GRPBLENDINGPASS::Begin() {
  blending = true;
  depthWrite = false;
  GRPPASS::Begin();
}

// Begin sets both fields again because they are flipped here.
void GRPBLENDINGPASS::EndIteration() {
  blending = false;
  depthWrite = true;
  ApplyRenderState();
}
