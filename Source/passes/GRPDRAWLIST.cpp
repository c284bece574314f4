// The order of a pass's draw list.
//
// No step makes a GL call: AddDrawable runs on the loader pass's thread too,
// so a texture that has no GL name yet is compared by its address instead of
// being uploaded here.
#include <cstdint>

#include "CODES.h"
#include "GRPDRAWABLE.h"
#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPTEXTURE.h"
#include "OBSERVER.h"

namespace {
constexpr int BEFORE = 1;
constexpr int GO_ON = -1;
constexpr int UNDECIDED = 0;

// Larger first: a key above the listed one goes before it.
template <typename T>
int LargerFirst(T newKey, T listedKey) {
  if (newKey > listedKey) return BEFORE;
  if (newKey < listedKey) return GO_ON;
  return UNDECIDED;
}

// Layer-0 textures: by first GL name when both have one, else by address.
int CompareDiffuseTextures(GRPMATERIAL* newMaterial, GRPMATERIAL* listedMaterial) {
  GRPTEXTURE* newTexture = newMaterial->GetTexture(0);
  GRPTEXTURE* listedTexture = listedMaterial->GetTexture(0);
  if (!newTexture || !listedTexture) {
    if (newTexture) return BEFORE;
    if (listedTexture) return GO_ON;
    return UNDECIDED;
  }
  if (newTexture->IsUploaded() && listedTexture->IsUploaded() && newTexture->GetGLNames().GetSize() > 0 &&
      listedTexture->GetGLNames().GetSize() > 0)
    return LargerFirst(newTexture->GetGLNames().Get(0), listedTexture->GetGLNames().Get(0));
  return LargerFirst(reinterpret_cast<uintptr_t>(newTexture), reinterpret_cast<uintptr_t>(listedTexture));
}

int CompareMaterials(GRPELEMENT* newElement, GRPELEMENT* listedElement) {
  if (!newElement->GetNode() || !listedElement->GetNode()) return UNDECIDED;
  GRPMATERIAL* newMaterial = newElement->GetNode()->GetMaterial();
  GRPMATERIAL* listedMaterial = listedElement->GetNode()->GetMaterial();
  if (newMaterial == listedMaterial) return UNDECIDED;
  if (newMaterial && listedMaterial) {
    const bool newLayers = newMaterial->GetLayerCount() > 0;
    const bool listedLayers = listedMaterial->GetLayerCount() > 0;
    if (newLayers && listedLayers) return CompareDiffuseTextures(newMaterial, listedMaterial);
    return newLayers ? BEFORE : GO_ON;
  }
  return newMaterial ? BEFORE : GO_ON;
}

int CompareElements(GRPELEMENT* newElement, GRPELEMENT* listedElement) {
  GRPMESH* newMesh = newElement->GetMesh();
  GRPMESH* listedMesh = listedElement->GetMesh();
  if (!newMesh) return BEFORE;
  if (!listedMesh) return GO_ON;
  // Dynamic meshes first.
  if (!newMesh->IsStatic() && listedMesh->IsStatic()) return BEFORE;
  if (newMesh->IsStatic() && !listedMesh->IsStatic()) return GO_ON;
  // Programs by address, which groups equal programs.
  GRPSHADERPROGRAM* newProgram = newElement->GetProgram();
  GRPSHADERPROGRAM* listedProgram = listedElement->GetProgram();
  if (newProgram && listedProgram && newProgram != listedProgram)
    return reinterpret_cast<uintptr_t>(newProgram) < reinterpret_cast<uintptr_t>(listedProgram) ? BEFORE : GO_ON;
  if (const int byMaterial = CompareMaterials(newElement, listedElement)) return byMaterial;
  if (newMesh == listedMesh || !newMesh->IsOnGPU() || !listedMesh->IsOnGPU()) return BEFORE;
  const unsigned int newBuffer = newMesh->GetVertexBuffer(0);
  const unsigned int listedBuffer = listedMesh->GetVertexBuffer(0);
  return newBuffer < listedBuffer ? GO_ON : BEFORE;
}
}  // namespace

bool GRPDRAWLISTCOMPARATOR::IsElement(GRPDRAWABLE* drawable) {
  GRPSUBJECT* subject = dynamic_cast<GRPSUBJECT*>(drawable);
  return subject && subject->GetSubjectType() == GRPKIND::ELEMENT;
}

int GRPDRAWLISTCOMPARATOR::Compare(GRPDRAWABLE* newItem, GRPDRAWABLE* listedItem) {
  if (!newItem || !listedItem) return BEFORE;
  if (newItem->GetDrawOrder() < listedItem->GetDrawOrder()) return BEFORE;
  if (newItem->GetDrawOrder() > listedItem->GetDrawOrder()) return GO_ON;
  GRPELEMENT* newElement = dynamic_cast<GRPELEMENT*>(newItem);
  GRPELEMENT* listedElement = dynamic_cast<GRPELEMENT*>(listedItem);
  if (!newElement || !listedElement) return BEFORE;
  return CompareElements(newElement, listedElement);
}
