/*
 * Builds the six planes of a camera's view volume and tests points against them. UpdateFromCamera
 * takes the lens values and the camera's placement and passes them to SetPerspective and
 * SetCamera. The order matters: SetCamera places the eight corners from the half sizes that
 * SetPerspective stored, then derives the planes from those corners. A new perspective alone
 * therefore leaves the old planes in force until SetCamera runs again.
 */
#include "GRPFRUSTUM.h"

#include <cmath>

#include "GRPCAMERA.h"

// ================================================================ plane

void GRPPLANE::FromPoints(GRPVECTOR p0, GRPVECTOR p1, GRPVECTOR p2) {
  // The order of the points decides which side is positive. The plane satisfies normal · x = d,
  // which is why Distance subtracts d.
  normal = GRPVECTOR::Cross(p2 - p1, p0 - p1);
  normal.Normalize();
  d = static_cast<double>(normal.x) * p1.x + static_cast<double>(normal.y) * p1.y +
      static_cast<double>(normal.z) * p1.z;
}

float GRPPLANE::Distance(const GRPVECTOR& point) const {
  return normal.x * point.x + normal.y * point.y + normal.z * point.z - static_cast<float>(d);
}

GRPPLANE& GRPPLANE::Normalize() {
  const double length = std::sqrt(a * a + b * b + c * c);
  // A zero normal is left as it is, avoiding a division by zero. Otherwise d is scaled too, so the
  // plane stays put: (0, 3, 4) with d = 10 becomes (0, 0.6, 0.8) with d = 2.
  if (length > 0.0) {
    a /= length;
    b /= length;
    c /= length;
    d /= length;
  }
  return *this;
}

// ================================================================ frustum

void GRPFRUSTUM::SetPerspective(float fov, float aspectRatio, float nearValue, float farValue) {
  fieldOfView = fov;
  aspect = aspectRatio;
  nearDistance = nearValue;
  farDistance = farValue;
  // fov is the full vertical angle in degrees. At 90 the tangent is 1, so a near distance of 2
  // gives a half height of 2 and, with aspect 1.5, a half width of 3.
  tangent = static_cast<float>(std::tan(static_cast<double>(fov) * 3.141592653589793 / 180.0 * 0.5));
  nearHalfHeight = nearDistance * tangent;
  nearHalfWidth = nearHalfHeight * aspect;
  farHalfHeight = farDistance * tangent;
  farHalfWidth = farHalfHeight * aspect;
}

void GRPFRUSTUM::SetCamera(GRPVECTOR eye, GRPVECTOR target, GRPVECTOR up) {
  // The z axis points from the target back to the eye, so the near and far centres are reached by
  // subtracting along it. up must not be parallel to it, or the cross product below gives no side
  // axis.
  GRPVECTOR zAxis = eye - target;
  zAxis.Normalize();
  GRPVECTOR xAxis = GRPVECTOR::Cross(up, zAxis);
  xAxis.Normalize();
  const GRPVECTOR yAxis = GRPVECTOR::Cross(zAxis, xAxis);

  const GRPVECTOR nearCentre = eye - zAxis * nearDistance;
  const GRPVECTOR farCentre = eye - zAxis * farDistance;
  const GRPVECTOR nearUp = yAxis * nearHalfHeight, nearSide = xAxis * nearHalfWidth;
  const GRPVECTOR farUp = yAxis * farHalfHeight, farSide = xAxis * farHalfWidth;

  corners[NEAR_TOP_LEFT] = nearCentre + nearUp - nearSide;
  corners[NEAR_TOP_RIGHT] = nearCentre + nearUp + nearSide;
  corners[NEAR_BOTTOM_LEFT] = nearCentre - nearUp - nearSide;
  corners[NEAR_BOTTOM_RIGHT] = nearCentre - nearUp + nearSide;
  corners[FAR_TOP_LEFT] = farCentre + farUp - farSide;
  corners[FAR_TOP_RIGHT] = farCentre + farUp + farSide;
  corners[FAR_BOTTOM_LEFT] = farCentre - farUp - farSide;
  corners[FAR_BOTTOM_RIGHT] = farCentre - farUp + farSide;

  // Each triple is ordered so that the normal points into the volume. PointInFrustum relies on
  // this; swapping two points would turn that plane's test around.
  planes[NEAR_PLANE].FromPoints(corners[NEAR_TOP_LEFT], corners[NEAR_TOP_RIGHT], corners[NEAR_BOTTOM_RIGHT]);
  planes[FAR_PLANE].FromPoints(corners[FAR_TOP_RIGHT], corners[FAR_TOP_LEFT], corners[FAR_BOTTOM_LEFT]);
  planes[TOP_PLANE].FromPoints(corners[NEAR_TOP_RIGHT], corners[NEAR_TOP_LEFT], corners[FAR_TOP_LEFT]);
  planes[LEFT_PLANE].FromPoints(corners[NEAR_TOP_LEFT], corners[NEAR_BOTTOM_LEFT], corners[FAR_BOTTOM_LEFT]);
  planes[BOTTOM_PLANE].FromPoints(corners[NEAR_BOTTOM_LEFT], corners[NEAR_BOTTOM_RIGHT], corners[FAR_BOTTOM_RIGHT]);
  planes[RIGHT_PLANE].FromPoints(corners[NEAR_BOTTOM_RIGHT], corners[NEAR_TOP_RIGHT], corners[FAR_BOTTOM_RIGHT]);
}

void GRPFRUSTUM::UpdateFromCamera(GRPCAMERA* camera) {
  if (!camera) return;
  SetPerspective(camera->GetFieldOfView(), camera->GetViewport()->GetAspect(), camera->GetNearPlane(),
                 camera->GetFarPlane());
  SetCamera(camera->GetEye(), camera->GetTargetPoint(), camera->GetUpDirection());
}

int GRPFRUSTUM::PointInFrustum(const GRPVECTOR& point) const {
  static constexpr int order[6] = {NEAR_PLANE, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE};
  // One plane with the point behind it is enough to reject. A point exactly on a plane has
  // distance 0 and counts as inside.
  for (int index : order)
    if (planes[index].Distance(point) < 0.0f) return OUTSIDE;
  return INSIDE;
}

int GRPFRUSTUM::SphereInFrustum(const GRPVECTOR&, float) const { return INSIDE; }
int GRPFRUSTUM::BoxInFrustum(GRPAABB) const { return INSIDE; }
int GRPFRUSTUM::TestThreeValues(float, float, float) const { return INSIDE; }
