// The geometric view frustum of a camera: six planes with inward normals and
// eight corners built from a vertical field of view, an aspect, near and far
// distances and an eye, target and up direction. GRPPLANE is its plane.
#pragma once

#include "GRPBB.h"
#include "GRPVECTOR.h"

class GRPCAMERA;

class GRPPLANE {
 public:
  // The plane through three points; its normal sees them counter-clockwise.
  // Writes the normal and d (a, b and c stay as they are).
  void FromPoints(GRPVECTOR p0, GRPVECTOR p1, GRPVECTOR p2);
  // Signed distance along the normal.
  float Distance(const GRPVECTOR& point) const;
  // Divides a, b, c and d by the length of (a, b, c); a plane whose (a, b, c)
  // is zero is left as it is.
  GRPPLANE& Normalize();

  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  GRPVECTOR normal;
};

class GRPFRUSTUM {
 public:
  enum PLANE { NEAR_PLANE = 0, FAR_PLANE, TOP_PLANE, LEFT_PLANE, BOTTOM_PLANE, RIGHT_PLANE };
  enum CORNER {
    NEAR_TOP_LEFT = 0,
    NEAR_TOP_RIGHT,
    NEAR_BOTTOM_LEFT,
    NEAR_BOTTOM_RIGHT,
    FAR_TOP_LEFT,
    FAR_TOP_RIGHT,
    FAR_BOTTOM_LEFT,
    FAR_BOTTOM_RIGHT
  };
  enum RESULT { OUTSIDE = 0, INSIDE = 2 };

  // fieldOfView is the vertical angle in degrees.
  void SetPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance);
  void SetCamera(GRPVECTOR eye, GRPVECTOR target, GRPVECTOR up);
  // The camera's field of view, its viewport's aspect, the camera's own near
  // and far planes and the eye, target and up of its last view matrix.
  void UpdateFromCamera(GRPCAMERA* camera);

  // OUTSIDE at the first plane the point lies behind; a point on a plane is
  // inside.
  int PointInFrustum(const GRPVECTOR& point) const;
  // Nothing culls by volume: these accept everything.
  int SphereInFrustum(const GRPVECTOR& centre, float radius) const;
  int BoxInFrustum(GRPAABB box) const;
  int TestThreeValues(float first, float second, float third) const;

  const GRPPLANE& GetPlane(int index) const { return planes[index]; }
  const GRPVECTOR& GetCorner(int index) const { return corners[index]; }
  float GetNearDistance() const { return nearDistance; }
  float GetFarDistance() const { return farDistance; }
  float GetAspect() const { return aspect; }
  float GetFieldOfView() const { return fieldOfView; }
  float GetTangent() const { return tangent; }

 private:
  GRPPLANE planes[6];
  GRPVECTOR corners[8];
  float nearDistance = 0.0f, farDistance = 0.0f, aspect = 0.0f, fieldOfView = 0.0f;
  float tangent = 0.0f;
  float nearHalfWidth = 0.0f, nearHalfHeight = 0.0f, farHalfWidth = 0.0f, farHalfHeight = 0.0f;
};
