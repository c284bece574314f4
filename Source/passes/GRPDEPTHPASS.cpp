// GRPDEPTHPASS: the depth of the main list first, so the main pass shades
// each pixel once.
#include <GL/glew.h>

#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTATEPASS.h"

// Draws the scene's shared list with one basic program to lay down depth. Setup switches the main
// pass to an equal-depth test without depth writes, so it relies on this pass having run first.
GRPDEPTHPASS::GRPDEPTHPASS(const char* name) : GRPPASS(name) {
  priority = 100;
  renderFlags = GRPRENDERFLAG::DEFAULT | GRPRENDERFLAG::DEPTH_FUNC;
  shareSceneDrawList = true;
  clearMask = GL_DEPTH_BUFFER_BIT;
  program = GRPSHADERLIBRARY::Find("Basic");
  Clear();
}

bool GRPDEPTHPASS::Setup() {
  using namespace GRPRENDERFLAG;
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  // A pass that is itself the main one must not get these settings.
  if (main && main != this) {
    main->AddRenderFlags(COLOR_WRITE | DEPTH_FUNC | DEPTH_WRITE);
    main->SetDepthFunc(GL_EQUAL);
    main->SetColorMask(true);
    main->SetDepthWrite(false);
  }
  return true;
}

void GRPDEPTHPASS::Begin() {
  depthFunc = GL_LESS;
  depthWrite = true;
  colorWrite = true;
  useOwnProgram = true;
  GRPPASS::Begin();
}

// Leaves the GL state matching what Setup gave the main pass.
void GRPDEPTHPASS::EndIteration() {
  depthFunc = GL_EQUAL;
  depthWrite = false;
  colorWrite = true;
  useOwnProgram = false;
  ApplyRenderState();
}
