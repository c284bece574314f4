// Meshes and elements for the builder's code, from the graphics factory that
// the platform factory keeps. Null when there is no graphics factory or
// memory runs out.
#pragma once

#include "FACTORY.h"
#include "GRPFACTORY.h"

namespace BUILDERFACTORY {

inline GRPFACTORY* Graphics() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetGraphicsFactory() : nullptr;
}

inline GRPMESH* NewMesh() {
  GRPFACTORY* graphics = Graphics();
  return graphics ? graphics->CreateMesh() : nullptr;
}

inline GRPELEMENT* NewElement() {
  GRPFACTORY* graphics = Graphics();
  return graphics ? graphics->CreateElement() : nullptr;
}

}  // namespace BUILDERFACTORY
