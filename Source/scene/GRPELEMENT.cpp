// GRPELEMENT: construction and state, mesh sharing and appending, observer
// part. Drawing is in GRPELEMENTDRAW.cpp.
#include "GRPELEMENT.h"

#include <cstring>
#include <new>

#include "GRPCONFIG.h"
#include "GRPDEFORMER.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"

// ============================================================ construction and state

GRPELEMENT::GRPELEMENT() {
  drawOrder = DEFAULT_DRAW_ORDER;
  textureMatrix.LoadIdentity();
}

GRPELEMENT::~GRPELEMENT() {
  // Announced while the element and its mesh are whole, so a sharer can still
  // copy the mesh and a pass can still find the element in its list. The
  // base destructor then has nobody left to tell.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  if (skin) Unsubscribe(skin);
  skin = nullptr;
  morphDeformer = nullptr;
  // Deformers that go must not reach back into this half-gone element.
  ZVECTOR<GRPDEFORMER*> owned;
  // The list is copied and emptied first, so a deformer that calls DropDeformer in answer to
  // SetTarget finds nothing left to remove and cannot disturb this loop.
  for (uint32_t i = 0; i < deformers.GetSize(); i++) owned.Add(deformers.Get(i));
  deformers.DeleteAll();
  for (uint32_t i = 0; i < owned.GetSize(); i++)
    if (GRPDEFORMER* deformer = owned.Get(i)) deformer->SetTarget(nullptr);
  // An element that borrows its mesh deletes neither the mesh nor the listed deformers. After
  // CopySharedMesh the flag is false, and the private copy is deleted here.
  if (!shared) {
    owned.DeleteContents();
    delete mesh;
  }
  mesh = nullptr;
  if (node) Detach();
}

void GRPELEMENT::SetNode(GRPNODE* value) {
  // The old node is left before the pointer changes. Passing null therefore only detaches the
  // element.
  if (node) Detach();
  node = value;
  if (node) node->SetModified(true);
}

void GRPELEMENT::SetProgram(GRPSHADERPROGRAM* value) {
  // Observers hear of a new draw order only when the program really changes.
  if (value == program) return;
  program = value;
  GRPSUBJECT::Notify(GRPMESSAGE::DRAW_ORDER_CHANGED);
}

void GRPELEMENT::SetRenderOrder(int32_t order) {
  drawOrder = order;
  GRPSUBJECT::Notify(GRPMESSAGE::DRAW_ORDER_CHANGED);
}

void GRPELEMENT::SetMorphDeformer(GRPDEFORMER* deformer) {
  // Null is ignored, so this cannot clear the morph deformer; DropDeformer does that.
  if (!deformer) return;
  morphDeformer = deformer;
  deformers.Add(deformer);
}

void GRPELEMENT::SetSkin(GRPSKIN* value) {
  if (value == skin) return;
  // A replaced skin stays listed (and owned) and is still uploaded.
  if (skin) Unsubscribe(skin);
  skin = value;
  if (!skin) return;
  skin->SetElement(this);
  // A skin set earlier and replaced is still in the list, so it must not be added a second time.
  if (deformers.Find(skin) < 0) deformers.Add(skin);
  // The subscription lets Notify clear the pointer when the skin is destroyed first.
  Subscribe(skin);
}

void GRPELEMENT::DropDeformer(GRPDEFORMER* deformer) {
  if (!deformer) return;
  // Repeated until nothing is found, because SetMorphDeformer adds without looking for an earlier
  // entry of the same deformer.
  while (deformers.Delete(deformer)) {
  }
  if (morphDeformer == deformer) morphDeformer = nullptr;
  if (static_cast<GRPDEFORMER*>(skin) == deformer) {
    Unsubscribe(skin);
    skin = nullptr;
  }
}

// The name is picked in steps, and a later step replaces the choice of an earlier one: lighting,
// then the material's textures, then skin or morph. Lit at detail 4 with a diffuse texture gives
// "DOT3PerFragment"; a morph deformer turns that into "MorphDot3", and a skin into "Skinning".
// Without a node the result is null.
GRPSHADERPROGRAM* GRPELEMENT::ChooseShaderProgram() {
  if (!node) return nullptr;
  const bool litNow = lit && GRPCONFIG::Lighting;
  const int detail = GRPCONFIG::LightningDetail;
  const bool detailInRange = detail >= 0 && detail <= 5;

  const char* name = "Diffuse";
  // A lit element with a detail outside 0 to 5 has no name at this point and gets no program
  // unless a step below supplies one.
  if (litNow) name = detail == 0 ? "Diffuse" : detailInRange ? "DOTDiff" : nullptr;

  GRPMATERIAL* material = node->GetMaterial();
  bool diffuseLayer = false, reflectionLayer = false;
  if (material) {
    // Materials are the library's, shared by every reader whose file names
    // them: another thread's reader may be linking this one's textures,
    // which it does under the library's lock.
    std::lock_guard<std::recursive_mutex> hold(GRPMATERIALLIBRARY::GetInstance()->GetLock());
    diffuseLayer = material->GetTexture(0) != nullptr;
    reflectionLayer = material->GetTexture(6) != nullptr;
  }
  if (diffuseLayer) {
    if (!litNow || detail == 0)
      name = "Texture";
    else if (detail == 1 || detail == 2)
      name = "DOT3";
    else if (detail >= 3 && detail <= 5)
      name = "DOT3PerFragment";
    // A reflection texture overrides whatever the lighting detail chose.
    if (reflectionLayer) name = "ReflectiveTexture";
  } else if (reflectionLayer) {
    name = "ReflectiveDiffuse";
  }

  // A skin wins over a morph deformer. Morphing changes the name only when lit with a detail from
  // 1 to 5; otherwise the material's choice stands.
  if (skin) {
    name = "Skinning";
  } else if (morphDeformer && litNow) {
    if (detail == 1 || detail == 2)
      name = "Morph";
    else if (detail >= 3 && detail <= 5)
      name = "MorphDot3";
  }
  return name ? GRPSHADERLIBRARY::Find(name) : nullptr;
}

bool GRPELEMENT::IsVisible() {
  if (!node) return false;
  // Visibility is a number that must be above one half, so exactly 0.5 hides the element even on a
  // visible node.
  return node->IsVisible() && visibility > 0.5f;
}

void GRPELEMENT::SetBlendMode(int32_t mode) {
  blendMode = mode;
  // Mode 1 switches blending off; other modes leave the flag as it is.
  if (mode == 1) blending = false;
}

bool GRPELEMENT::IsTransparent() const {
  // The element's own flag is enough; the material is asked only when it is off.
  if (blending) return true;
  return node && node->GetMaterial() && node->GetMaterial()->IsTransparent();
}

// ============================================================ mesh

void GRPELEMENT::SetMesh(GRPMESH* value) {
  // Setting the same mesh again must return here, or an owned mesh would be deleted and then kept.
  if (value == mesh) return;
  if (!shared) delete mesh;
  mesh = value;
}

void GRPELEMENT::SetSharedMesh(GRPMESH* value) {
  // An owned mesh is deleted before the flag is set, because afterwards the element no longer
  // counts as its owner. A mesh it only borrowed is left alone.
  if (!shared && value != mesh) delete mesh;
  shared = true;
  mesh = value;
}

void GRPELEMENT::ShareMeshOf(GRPELEMENT* other) {
  if (!other || other == this) return;
  SetSharedMesh(other->GetMesh());
  // Listening to the owner lets this element copy the mesh before the owner
  // deletes it.
  if (GetSubjects().Find(other) < 0) Subscribe(other);
}

bool GRPELEMENT::CopySharedMesh() {
  if (!shared || !mesh) return false;
  const int32_t vertexCount = mesh->GetVertexCount();
  const int32_t indexCount = mesh->GetIndexCount();
  if (vertexCount <= 0 || indexCount <= 0 || !mesh->GetVertices() || !mesh->GetIndices()) return true;

  GRPMESH* copy = new (std::nothrow) GRPMESH;
  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(vertexCount);
  uint32_t* indices = GRPMESH::AllocateIndices(indexCount);
  // All three allocations are tested together. Deleting null does nothing, so whichever of them
  // succeeded is released and the shared mesh stays in use.
  if (!copy || !vertices || !indices) {
    delete copy;
    delete[] vertices;
    delete[] indices;
    return false;
  }
  std::memcpy(vertices, mesh->GetVertices(), sizeof(GRPMESH::VERTEX) * static_cast<size_t>(vertexCount));
  std::memcpy(indices, mesh->GetIndices(), sizeof(uint32_t) * static_cast<size_t>(indexCount));
  copy->SetVertices(vertices);
  copy->SetVertexCount(vertexCount);
  copy->SetIndices(indices);
  copy->SetIndexCount(indexCount);
  // The new arrays exist only in main memory, whatever the state of the mesh they came from.
  copy->SetOnGPU(false);
  // The old mesh is not deleted, as it belongs to the element that shared it. Clearing the flag
  // below makes this element the owner of the copy.
  mesh = copy;
  shared = false;
  return true;
}

bool GRPELEMENT::AppendMesh(GRPMESH* other) {
  if (!mesh || !other) return false;
  const int32_t ownVertices = mesh->GetVertexCount();
  const int32_t ownIndices = mesh->GetIndexCount();
  const int32_t addedVertices = other->GetVertexCount();
  const int32_t addedIndices = other->GetIndexCount();
  // Both arrays are allocated before the mesh is touched, so a failed allocation leaves it as it
  // was.
  GRPMESH::VERTEX* vertices = GRPMESH::AllocateVertices(ownVertices + addedVertices);
  uint32_t* indices = GRPMESH::AllocateIndices(ownIndices + addedIndices);
  if (!vertices || !indices) {
    delete[] vertices;
    delete[] indices;
    return false;
  }
  if (ownVertices > 0) std::memcpy(vertices, mesh->GetVertices(), sizeof(GRPMESH::VERTEX) * ownVertices);
  if (addedVertices > 0)
    std::memcpy(vertices + ownVertices, other->GetVertices(), sizeof(GRPMESH::VERTEX) * addedVertices);
  if (ownIndices > 0) std::memcpy(indices, mesh->GetIndices(), sizeof(uint32_t) * ownIndices);
  const uint32_t* appended = other->GetIndices();
  // The added vertices come after the existing ones, so their indices move up by that count: with
  // 10 vertices already there, an added index 3 becomes 13.
  for (int32_t i = 0; i < addedIndices; i++) indices[ownIndices + i] = appended[i] + static_cast<uint32_t>(ownVertices);

  mesh->SetVertices(vertices);
  mesh->SetVertexCount(ownVertices + addedVertices);
  mesh->SetIndices(indices);
  mesh->SetIndexCount(ownIndices + addedIndices);
  // The buffers on the GPU, if there were any, no longer match the new arrays.
  mesh->SetOnGPU(false);
  shared = false;
  return true;
}

int32_t GRPELEMENT::GetFaceCount() const { return mesh ? static_cast<int32_t>(mesh->GetFaces().GetSize()) : 0; }

bool GRPELEMENT::SetFaceBuffers() { return mesh && mesh->SetFaceBuffers(); }

bool GRPELEMENT::IsOnGPU() const { return mesh && mesh->IsOnGPU(); }

void GRPELEMENT::ComputeBoundingBox() {
  // A fixed box is never recomputed, and a missing or empty mesh leaves the old box in place.
  if (boundingBox.fixed || !mesh || mesh->GetVertexCount() <= 0 || !mesh->GetVertices()) return;
  const GRPMESH::VERTEX* vertices = mesh->GetVertices();
  float low[3], high[3];
  // Starting from vertex 0 rather than from zero keeps the origin out of the box, and it is why
  // the loop stops at vertex 1. X values of 2, -1 and 5 give -1 to 5 and a width of 6.
  for (int axis = 0; axis < 3; axis++) low[axis] = high[axis] = vertices[0].position[axis];
  for (int32_t i = mesh->GetVertexCount() - 1; i > 0; i--)
    for (int axis = 0; axis < 3; axis++) {
      const float value = vertices[i].position[axis];
      if (value > high[axis])
        high[axis] = value;
      else if (value < low[axis])
        low[axis] = value;
    }
  boundingBox.minimum = GRPPOINT(low[0], low[1], low[2]);
  boundingBox.maximum = GRPPOINT(high[0], high[1], high[2]);
  boundingBox.width = high[0] - low[0];
  boundingBox.height = high[1] - low[1];
  boundingBox.depth = high[2] - low[2];
}

// ============================================================ observer part

bool GRPELEMENT::Notify(int message, GRPSUBJECT* subject) {
  if (!subject) return true;
  const int kind = subject->GetSubjectType();
  if (message == GRPMESSAGE::DESTROYED) {
    // The element whose mesh we share is about to delete it.
    if (kind == GRPKIND::ELEMENT && subject != this && shared) CopySharedMesh();
    // The skin is going away, so its pointer is only cleared. The comparison leaves the present
    // skin alone when the message comes from another one.
    if (kind == GRPKIND::SKIN && skin && subject == static_cast<GRPSUBJECT*>(skin)) skin = nullptr;
    GRPATTACHEABLE::Notify(message, subject);
    return true;
  }
  if (message == GRPMESSAGE::STOP_OBSERVING && kind == GRPKIND::ELEMENT) {
    // The kind is only a number, so the cast checks the real type, and a subject that is not an
    // element is ignored.
    if (GRPELEMENT* other = dynamic_cast<GRPELEMENT*>(subject)) RemoveObserver(other);
  }
  return true;
}
