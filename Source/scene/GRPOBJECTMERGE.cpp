// GRPOBJECT::MergeElements: every element of the object into one, so a text
// laid out glyph by glyph draws in one call.
#include <cstring>
#include <new>
#include <unordered_set>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"

namespace {

// Null while there is no platform factory; MergeElements then makes the element and mesh with
// plain new.
GRPFACTORY* GraphicsFactory() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetGraphicsFactory() : nullptr;
}

}  // namespace

// Works in two phases: baking, counting, allocating and copying come first, and only then are the
// old elements deleted and the merged one added. A false return before the list is emptied
// therefore leaves every element listed, though some may already have their transform baked.
bool GRPOBJECT::MergeElements() {
  if (elements.IsEmpty()) return true;

  // The merged element hangs on the first element's node: without one
  // nothing could carry the result, so give up while every element is whole.
  GRPELEMENT* first = elements.FastGet(0);
  GRPNODE* node = first ? first->GetNode() : nullptr;
  if (!node) {
    QUORL::DEBUG::Print(3, "GRPOBJECT::MergeElements", "The first element has no node");
    return false;
  }

  // This pass also rules out null entries, so the loops below can dereference each element
  // unchecked.
  for (uint32_t i = elements.GetSize(); i-- > 0;) {
    GRPELEMENT* element = elements.FastGet(i);
    if (!element || !element->BakeTransform(true)) return false;
  }

  // Read now because the first element is deleted before the merged one is set up; the programs of
  // the other elements are not carried over.
  GRPSHADERPROGRAM* mergedProgram = first->GetProgram();
  // 64-bit sums, so adding many 32-bit counts cannot wrap before the INT32_MAX test.
  int64_t vertexTotal = 0;
  int64_t indexTotal = 0;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPMESH* mesh = elements.FastGet(i)->GetMesh();
    // The copy loop below must skip by this same test, or its offsets would no longer match the
    // allocated sizes.
    if (!mesh || !mesh->GetVertices() || !mesh->GetIndices()) continue;
    vertexTotal += mesh->GetVertexCount();
    indexTotal += mesh->GetIndexCount();
  }
  if (vertexTotal <= 0 || indexTotal <= 0 || vertexTotal > INT32_MAX || indexTotal > INT32_MAX) return false;

  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(static_cast<int32_t>(vertexTotal));
  uint32_t* indices = GRPMESH::AllocateIndices(static_cast<int32_t>(indexTotal));
  GRPFACTORY* graphics = GraphicsFactory();
  GRPELEMENT* merged = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
  GRPMESH* mesh = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
  if (!vertices || !indices || !merged || !mesh) {
    delete[] vertices;
    delete[] indices;
    delete merged;
    delete mesh;
    QUORL::DEBUG::Print(4, "GRPOBJECT::MergeElements", "Not enough memory");
    return false;
  }

  uint32_t vertexAt = 0;
  uint32_t indexAt = 0;
  for (uint32_t i = 0; i < elements.GetSize(); i++) {
    GRPMESH* part = elements.FastGet(i)->GetMesh();
    if (!part || !part->GetVertices() || !part->GetIndices()) continue;
    const uint32_t partVertices = static_cast<uint32_t>(part->GetVertexCount());
    const uint32_t partIndices = static_cast<uint32_t>(part->GetIndexCount());
    std::memcpy(vertices + vertexAt, part->GetVertices(), partVertices * sizeof(GRPMESH::VERTEX));
    const uint32_t* from = part->GetIndices();
    // Indices are rebased to where the part's vertices landed: after a first part of 4 vertices,
    // the second part's 0, 1, 2 become 4, 5, 6.
    for (uint32_t k = 0; k < partIndices; k++) indices[indexAt + k] = from[k] + vertexAt;
    vertexAt += partVertices;
    indexAt += partIndices;
  }

  GRPBB& lastBox = elements.FastGet(elements.GetSize() - 1)->GetBoundingBox();
  // Saved before the last element dies: an advance of 10 over a width of 8 leaves a margin of 2
  // after the merged text.
  const float marginAfter = lastBox.advancewidth - lastBox.width;

  // Every element goes, each once; the object's observers (a scene) hear
  // each end through Notify while the element is still whole.
  ZVECTOR<GRPELEMENT*> dying(elements);
  elements.DeleteAll();
  std::unordered_set<GRPELEMENT*> deleted;
  for (uint32_t i = 0; i < dying.GetSize(); i++) {
    GRPELEMENT* element = dying.FastGet(i);
    // An element listed twice fails the second insert and is not deleted again.
    if (!element || !deleted.insert(element).second) continue;
    element->SetMesh(nullptr);
    // Backwards, so removing an entry does not shift those still to be visited.
    for (uint32_t k = textElements.GetSize(); k-- > 0;) {
      if (static_cast<GRPELEMENT*>(textElements.FastGet(k)) == element) textElements.DeleteIndex(k);
    }
    delete element;
  }

  merged->SetNode(node);
  if (rootNode && rootNode != node) node->LinkTo(rootNode);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(static_cast<int32_t>(indexTotal));
  mesh->SetVertexCount(static_cast<int32_t>(vertexTotal));
  mesh->SetVertices(vertices);
  mesh->SetOnGPU(false);
  merged->SetProgram(mergedProgram);
  merged->SetMesh(mesh);
  merged->ComputeBoundingBox();
  merged->GetBoundingBox().marginafterx = marginAfter;
  return AddElement(merged);
}
