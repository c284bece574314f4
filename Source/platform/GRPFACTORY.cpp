// GRPFACTORY: the process-wide renderer, meshes, elements and the program lists.
#include "GRPFACTORY.h"

#include <new>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPSHADERLIBRARY.h"

namespace {
// Creates meshes, elements and shader libraries for its callers and holds one shared renderer
// pointer that it never deletes.
GRPRENDERER* processRenderer = nullptr;
}

GRPRENDERER* GRPFACTORY::GetRenderer() { return processRenderer; }

// Returns null when memory runs out, so the result needs a check.
GRPMESH* GRPFACTORY::CreateMesh() { return new (std::nothrow) GRPMESH; }

GRPELEMENT* GRPFACTORY::CreateElement() { return new (std::nothrow) GRPELEMENT; }

GRPSHADERLIBRARY* GRPFACTORY::CreateShaderProgramList() { return new (std::nothrow) GRPSHADERLIBRARY; }

void GRPFACTORY::RememberRenderer(GRPRENDERER* renderer) { processRenderer = renderer; }

void GRPFACTORY::ForgetRenderer(GRPRENDERER* renderer) {
  // A late call for a replaced renderer leaves its successor in place.
  if (processRenderer == renderer) processRenderer = nullptr;
}
