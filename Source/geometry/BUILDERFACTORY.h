// Meshes and elements for the builder's code, from the graphics factory that
// the platform factory keeps. Null when there is no graphics factory or
// memory runs out.
#pragma once

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPMESH.h"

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

// An element owning a new, empty mesh; null (nothing left behind) when
// either cannot be made.
inline GRPELEMENT* NewElementWithMesh() {
  GRPELEMENT* element = NewElement();
  if (!element) return nullptr;
  GRPMESH* mesh = NewMesh();
  if (!mesh) {
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  return element;
}

}  // namespace BUILDERFACTORY
