// GRPELEMENT: merging elements and baking a node's placement into the mesh.
#include <memory>
#include <new>

#include "GRPELEMENT.h"
#include "GRPMESH.h"

// Moves the node's placement into the vertices and then clears it from the node, so that it isn't
// applied twice. A shared mesh is first replaced by a private copy, which keeps the owner's
// vertices as they were.
bool GRPELEMENT::BakeTransform(bool positionOnly) {
  if (!node || !mesh) return false;
  if (shared && !CopySharedMesh()) return false;
  GRPMESH::VERTEX* vertices = mesh->GetVertices();
  const int32_t count = vertices ? mesh->GetVertexCount() : 0;

  // Only the translation is baked: with the node at (5, 0, 0), a vertex at x = 1 moves to x = 6.
  // Rotation and scale stay on the node.
  if (positionOnly) {
    const GRPVECTOR offset = node->GetPosition();
    for (int32_t i = 0; i < count; i++) {
      vertices[i].position[0] += offset.x;
      vertices[i].position[1] += offset.y;
      vertices[i].position[2] += offset.z;
    }
    node->SetPosition(0.0f, 0.0f, 0.0f);
    mesh->SetOnGPU(false);
    return true;
  }

  // Read before the scale is reset to 1 below; the box's text measures still need it at the end.
  const float formerScaleY = node->GetScale().y;
  node->Update();
  // The geometric matrix acts first, then the local one, the same order as in UpdateMatrices.
  GRPMATRIX placement = node->GetLocalMatrix() * node->GetGeometricMatrix();
  node->GetLocalMatrix() = placement;
  const GRPMATRIX& rotation = node->GetRotationMatrix();
  for (int32_t i = 0; i < count; i++) {
    float* p = vertices[i].position;
    float* n = vertices[i].normal;
    const GRPVECTOR moved = placement.TransformPoint(p[0], p[1], p[2]);
    const GRPVECTOR turned = rotation.TransformDirection(n[0], n[1], n[2]);
    p[0] = moved.x, p[1] = moved.y, p[2] = moved.z;
    n[0] = turned.x, n[1] = turned.y, n[2] = turned.z;
  }
  node->GetGeometricMatrix().LoadIdentity();
  node->SetPosition(0.0f, 0.0f, 0.0f);
  node->SetRotation(0.0f, 0.0f, 0.0f);
  node->SetScale(1.0f, 1.0f, 1.0f);
  node->SetPositionChanged(true);
  node->SetRotationChanged(true);
  node->SetScaleChanged(true);
  node->SetGeometricOffset(false);
  mesh->SetOnGPU(false);
  ComputeBoundingBox();
  boundingBox.ascent *= formerScaleY;
  boundingBox.descent *= formerScaleY;
  boundingBox.lineheight *= formerScaleY;
  boundingBox.kerning *= formerScaleY;
  return true;
}

bool GRPELEMENT::Merge(GRPELEMENT* other) {
  if (!other || other == this || !mesh || !other->GetMesh()) return false;
  // A shared mesh lives in its owner's coordinates: a baked private copy
  // stands in for it.
  std::unique_ptr<GRPELEMENT> standIn;
  GRPELEMENT* source = other;
  if (other->IsInstance()) {
    standIn.reset(new (std::nothrow) GRPELEMENT);
    if (!standIn) return false;
    standIn->SetNode(other->GetNode());
    standIn->SetSharedMesh(other->GetMesh());
    if (!standIn->BakeTransform(false)) return false;
    source = standIn.get();
  }
  // If this element shares its mesh, baking gives it a private copy first, so the append doesn't
  // grow the owner's mesh.
  if (shared && !BakeTransform(false)) return false;
  return AppendMesh(source->GetMesh());
}
