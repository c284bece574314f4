// QUORL::OBJECT: clones and bounds.
#include <algorithm>

#include "ENTITY.h"
#include "OBJECT.h"
#include "PROFILER.h"
#include "SKELETON.h"

namespace QUORL {

namespace {

// The clone's node that stands for a node of the source: the root for the
// root, the node at the same place for a listed node (names may repeat),
// else the clone's node of the same name, or null.
NODE* Counterpart(const NODE* node, NODE* sourceRoot, const std::vector<NODE*>& sourceNodes, OBJECT* copy) {
  if (node == sourceRoot) return copy->GetRootNode();
  const auto listed = std::find(sourceNodes.begin(), sourceNodes.end(), node);
  if (listed != sourceNodes.end()) return copy->GetNodes()[static_cast<size_t>(listed - sourceNodes.begin())];
  return copy->FindNode(node->GetName());
}

}  // namespace

OBJECT* OBJECT::clone() {
  MEASURE probe("QUORL::OBJECT::clone", "cloning");
  OBJECT* copy = new OBJECT;
  copy->root.SetName("root");
  copy->root.CopyFrom(root);
  copy->hitBox = hitBox;

  for (const NODE* node : nodes) {
    if (!node) {
      copy->nodes.push_back(nullptr);  // keeps the places that bound channels and bones refer to
      continue;
    }
    NODE* duplicate = NODE::Create();
    duplicate->CopyFrom(*node);
    copy->nodes.push_back(duplicate);
  }
  for (size_t i = 0; i < nodes.size(); i++) {
    if (!nodes[i]) continue;
    const NODE* parent = nodes[i]->GetParent();
    copy->nodes[i]->SetParent(parent ? Counterpart(parent, &root, nodes, copy) : nullptr);
  }

  for (const ENTITY* entity : entities) {
    ENTITY* duplicate = ENTITY::Clone(entity);
    if (!duplicate) continue;
    if (entity->GetNode() && duplicate->GetNode()) {
      // An entity node without a parent goes under the clone's root too.
      const NODE* parent = entity->GetNode()->GetParent();
      NODE* newParent = parent ? Counterpart(parent, &root, nodes, copy) : nullptr;
      duplicate->GetNode()->SetParent(newParent ? newParent : copy->GetRootNode());
    }
    copy->entities.push_back(duplicate);
  }
  for (ENTITY* entity : copy->entities)
    if (entity->GetSkeleton()) entity->GetSkeleton()->Copy(copy);

  // Member by member: the clone shares the set and the observers.
  copy->player = player;
  if (ANIMATION* set = player.GetAnimation()) set->SetActiveClip(player.GetCurrentClip());
  copy->player.Refresh();
  copy->name = name;
  return copy;
}

void OBJECT::ComputeBounds() {
  bool first = true;
  for (ENTITY* entity : entities) {
    if (!entity || !entity->GetMesh()) continue;
    entity->UpdateBounds();
    const BOUNDINGBOX& box = entity->GetBounds();
    if (first) {
      bounds = box;
      first = false;
    } else {
      bounds.minX = std::min(bounds.minX, box.minX);
      bounds.minY = std::min(bounds.minY, box.minY);
      bounds.minZ = std::min(bounds.minZ, box.minZ);
      bounds.maxX = std::max(bounds.maxX, box.maxX);
      bounds.maxY = std::max(bounds.maxY, box.maxY);
      bounds.maxZ = std::max(bounds.maxZ, box.maxZ);
    }
    bounds.width = bounds.maxX - bounds.minX;
    bounds.height = bounds.maxY - bounds.minY;
    bounds.depth = bounds.maxZ - bounds.minZ;
  }
  bounds.halfWidth = bounds.width / 2.0f;
  bounds.halfHeight = bounds.height / 2.0f;
  bounds.halfDepth = bounds.depth / 2.0f;
}

}  // namespace QUORL
