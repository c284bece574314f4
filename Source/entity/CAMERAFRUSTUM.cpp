// QUORL::CAMERA::PLANE and QUORL::CAMERA::FRUSTUM.
#include <cmath>
#include <string>

#include "CAMERA.h"
#include "SCENE.h"

namespace QUORL {

// ============================================================ PLANE

CAMERA::PLANE::PLANE(const GRPVECTOR& point, const GRPVECTOR& planeNormal) {
  normal.Set(planeNormal.x, planeNormal.y, planeNormal.z, 0);
  normal.Normalize();
  distance = GRPVECTOR::Dot3(normal, point);
}

float CAMERA::PLANE::SignedDistance(const GRPVECTOR& p) const { return GRPVECTOR::Dot3(normal, p) - distance; }

std::string CAMERA::PLANE::ToText() const {
  // Appended, not a literal + a temporary string: g++ 12 warns wrongly
  // (-Wrestrict) about the copy inside that operator.
  return std::string("(").append(normal.ToStdText()).append(") ").append(std::to_string(distance));
}

// ============================================================ FRUSTUM

void CAMERA::FRUSTUM::Update(const CAMERA& camera) {
  matrix = camera.view;
  // Every camera's planes come from the active one; without it (none set
  // yet, or cleared) the planes stay as they were.
  const CAMERA* active = SCENE::GetActiveCamera();
  if (!active) return;

  const GRPVECTOR& p = active->position;
  const GRPVECTOR& r = active->right;
  const GRPVECTOR& u = active->up;
  const GRPVECTOR& d = active->front;
  const float t = std::tan(active->fieldOfView * 3.14159265f / 180.0f * 0.5f);
  const float h = t * active->farPlane;
  const float k = h * active->aspect;
  const GRPVECTOR f = d * active->farPlane;

  topPlane = PLANE(p, GRPVECTOR::Cross(r, f - u * h));
  bottomPlane = PLANE(p, GRPVECTOR::Cross(f + u * h, r));
  rightPlane = PLANE(p, GRPVECTOR::Cross(f - r * k, u));
  leftPlane = PLANE(p, GRPVECTOR::Cross(u, f + r * k));
  farPlane = PLANE(p + f, d * -1.0f);
  nearPlane = PLANE(p + d * active->nearPlane, d);
}

const CAMERA::PLANE& CAMERA::FRUSTUM::GetPlane(int side) const {
  switch (side) {
    case SIDE_LEFT: return leftPlane;
    case SIDE_RIGHT: return rightPlane;
    case SIDE_BOTTOM: return bottomPlane;
    case SIDE_TOP: return topPlane;
    case SIDE_FAR: return farPlane;
    default: return nearPlane;
  }
}

bool CAMERA::FRUSTUM::ContainsPoint(const GRPVECTOR& point) const {
  for (const PLANE* plane : {&nearPlane, &farPlane, &bottomPlane, &leftPlane, &topPlane, &rightPlane})
    if (plane->SignedDistance(point) < 0) return false;
  return true;
}

bool CAMERA::FRUSTUM::ContainsBox(const BOUNDINGBOX& box, const GRPMATRIX& model) const {
  const GRPVECTOR c = model.TransformPoint(box.centreX, box.centreY, box.centreZ);
  // Half extents of the box in its own space, turned into world half
  // extents along the axes by the matrix's columns.
  const float e[3] = {box.maxX - box.centreX, box.maxY - box.centreY, box.maxZ - box.centreZ};
  float world[3] = {0, 0, 0};
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 3; column++) world[row] += std::fabs(model.elements[4 * column + row] * e[column]);

  for (const PLANE* plane : {&nearPlane, &farPlane, &leftPlane, &rightPlane, &topPlane, &bottomPlane}) {
    const GRPVECTOR& n = plane->normal;
    const float reach = world[0] * std::fabs(n.x) + world[1] * std::fabs(n.y) + world[2] * std::fabs(n.z);
    if (plane->SignedDistance(c) < -reach) return false;
  }
  return true;
}

std::string CAMERA::FRUSTUM::ToText() const {
  return "\ntop\t    : " + topPlane.ToText() + "\nbottom  : " + bottomPlane.ToText() +
         "\nright   : " + rightPlane.ToText() + "\nleft    : " + leftPlane.ToText() +
         "\nfar     : " + farPlane.ToText() + "\nnear    : " + nearPlane.ToText();
}

}  // namespace QUORL
