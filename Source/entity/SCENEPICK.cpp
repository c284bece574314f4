// QUORL::SCENE: ray picks against the boxes of the objects' entities.
#include <algorithm>
#include <cmath>

#include "ENTITY.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"

namespace QUORL {

namespace {

// The ray carried into an entity's space: origin as a point, direction as a
// direction (normalised), and its length scaled as the direction was, so a
// limited ray ends at the same world point.
struct LOCALRAY {
  double origin[3];
  double direction[3];
  float length;
};

// Gives false when the direction cannot be normalised, which makes Pick skip that entity alone and
// go on with the next.
bool ToEntitySpace(const GRPRAY& ray, const GRPMATRIX& inverse, LOCALRAY& local) {
  const GRPVECTOR origin = inverse.TransformPoint(ray.origin.x, ray.origin.y, ray.origin.z);
  const GRPVECTOR direction = inverse.TransformDirection(ray.direction.x, ray.direction.y, ray.direction.z);
  const double stretch = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                   double(direction.z) * direction.z);
  if (stretch == 0.0 || !std::isfinite(stretch)) return false;
  local.origin[0] = origin.x;
  local.origin[1] = origin.y;
  local.origin[2] = origin.z;
  local.direction[0] = direction.x / stretch;
  local.direction[1] = direction.y / stretch;
  local.direction[2] = direction.z / stretch;
  // The scale that stretched the direction stretches the length too. For an entity scaled by 2 the
  // inverse halves a unit direction: stretch is 0.5, and a length of 10 becomes 5 in entity space.
  // A negative length passes through as it is.
  local.length = ray.length < 0.0f ? ray.length : static_cast<float>(ray.length * stretch);
  return true;
}

}  // namespace

// Adds at most one hit per entity, against its box and not its triangles, and returns the number
// of hits. One shared bit is enough for the mask: 6 against 2 passes, and a mask of 0 finds
// nothing.
int SCENE::Pick(const GRPRAY& ray, std::vector<HIT>& hits, int32_t mask) {
  hits.clear();
  for (OBJECT* object : objects) {
    if (!object || (object->pickMask & mask) == 0) continue;
    object->GetRootNode()->GetWorldPosition();
    UpdateNodes();
    for (ENTITY* entity : object->GetEntities()) {
      if (!entity || !entity->GetNode()) continue;
      NODE* node = entity->GetNode();
      node->UpdateLocalMatrix();
      node->UpdateWorldMatrix();
      MESH* mesh = entity->GetMesh();
      if (!mesh) continue;
      mesh->ComputeBounds();
      const BOUNDINGBOX& box = mesh->GetBounds();
      const double minimum[3] = {box.minX, box.minY, box.minZ};
      const double maximum[3] = {box.maxX, box.maxY, box.maxZ};

      const GRPMATRIX model = entity->GetModelMatrix();
      GRPMATRIX inverse = model;
      if (!inverse.Inverse()) continue;  // a flattened entity has no inside
      LOCALRAY local;
      if (!ToEntitySpace(ray, inverse, local)) continue;
      // Only the length is read from this copy's local values; its origin and direction are still
      // the world ones, so the local pair is passed separately.
      GRPRAY limited = ray;
      limited.length = local.length;
      double point[3];
      if (!limited.IntersectSlabs(minimum, maximum, local.origin, local.direction, point)) continue;

      HIT hit;
      hit.mask = object->pickMask;
      hit.object = object;
      hit.entity = entity;
      // Back to world space, since distances measured in differently scaled entity spaces could
      // not be compared.
      hit.point = model.TransformPoint(float(point[0]), float(point[1]), float(point[2]));
      const double dx = double(hit.point.x) - ray.origin.x;
      const double dy = double(hit.point.y) - ray.origin.y;
      const double dz = double(hit.point.z) - ray.origin.z;
      hit.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      hits.push_back(hit);
    }
  }
  // Stable, so hits that compare equal stay in the order their objects and entities were visited.
  std::stable_sort(hits.begin(), hits.end());
  return static_cast<int>(hits.size());
}

}  // namespace QUORL
