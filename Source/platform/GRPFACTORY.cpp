// GRPFACTORY: the process-wide renderer and the program lists.
#include "GRPFACTORY.h"

#include <new>

#include "GRPSHADERLIBRARY.h"

namespace {
GRPRENDERER* processRenderer = nullptr;
}

GRPRENDERER* GRPFACTORY::GetRenderer() { return processRenderer; }

GRPSHADERLIBRARY* GRPFACTORY::CreateShaderProgramList() { return new (std::nothrow) GRPSHADERLIBRARY; }

void GRPFACTORY::RememberRenderer(GRPRENDERER* renderer) { processRenderer = renderer; }

void GRPFACTORY::ForgetRenderer(GRPRENDERER* renderer) {
  if (processRenderer == renderer) processRenderer = nullptr;
}
