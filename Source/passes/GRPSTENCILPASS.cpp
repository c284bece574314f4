// GRPSTENCILPASS: its drawables' area written into the stencil buffer.
#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTATEPASS.h"
#include "LOG.h"

GRPSTENCILPASS::GRPSTENCILPASS(const char* name) : GRPPASS(name) {
  using namespace GRPRENDERFLAG;
  priority = 0;
  renderFlags = DEFAULT | STENCIL_TEST | STENCIL_FUNC | STENCIL_MASK | STENCIL_OP;
  clearMask = 0;
  program = GRPSHADERLIBRARY::Find("Basic");
  // The clear colour reaches GL once, with nothing cleared.
  Clear();
}

int32_t GRPSTENCILPASS::GetReference() {
  const int32_t reference = static_cast<int32_t>(static_cast<uint32_t>(GetID() & 0xFFFFFFFF));
  return reference == 0 ? 1 : reference;
}

void GRPSTENCILPASS::Begin() {
  stencilTest = true;
  stencilFail = GL_KEEP;
  stencilDepthFail = GL_KEEP;
  stencilPass = GL_REPLACE;
  stencilFunc = GL_ALWAYS;
  stencilReference = 1;
  stencilWriteMask = 255;
  clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  uploadLights = false;
  useOwnProgram = true;
  depthTest = false;
  depthWrite = false;
  colorWrite = false;
  GRPPASS::Begin();
}

void GRPSTENCILPASS::PrepareDrawable(GRPDRAWABLE*) {
  const int32_t reference = GetReference();
  if (reference != 1 && !referenceReported) {
    // The passes after this one test for 1: with another reference they
    // draw nothing. Said once per pass.
    referenceReported = true;
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPSTENCILPASS::PrepareDrawable",
                        "The pass %s writes the stencil reference %d, not the 1 the later passes test for",
                        GetName().c_str(), reference);
  }
  GRPGL::SetStencilFunc(GL_ALWAYS, reference);
}

void GRPSTENCILPASS::End() {
  stencilTest = true;
  stencilFunc = GL_EQUAL;
  stencilReference = 1;
  stencilWriteMask = 0;
  stencilFail = GL_KEEP;
  stencilDepthFail = GL_KEEP;
  stencilPass = GL_REPLACE;
  GRPPASS::Begin();
}
