#include <gtest/gtest.h>

#include "GRPCAMERA.h"
#include "GRPFRUSTUM.h"

namespace {

void ExpectVectorNear(const GRPVECTOR& actual, float x, float y, float z) {
  EXPECT_NEAR(actual.x, x, 1e-5f);
  EXPECT_NEAR(actual.y, y, 1e-5f);
  EXPECT_NEAR(actual.z, z, 1e-5f);
}

// Looking down -z from the origin, 90 degrees vertically, near 1, far 10.
GRPFRUSTUM MakeFrustum(float aspect) {
  GRPFRUSTUM frustum;
  frustum.SetPerspective(90.0f, aspect, 1.0f, 10.0f);
  frustum.SetCamera(GRPVECTOR(0, 0, 0), GRPVECTOR(0, 0, -1), GRPVECTOR(0, 1, 0));
  return frustum;
}

}  // namespace

TEST(Frustum, CornersFromVerticalFieldOfView) {
  GRPFRUSTUM frustum = MakeFrustum(1.0f);
  EXPECT_NEAR(frustum.GetTangent(), 1.0f, 1e-7f);
  ExpectVectorNear(frustum.GetCorner(GRPFRUSTUM::NEAR_TOP_LEFT), -1, 1, -1);
  ExpectVectorNear(frustum.GetCorner(GRPFRUSTUM::NEAR_BOTTOM_RIGHT), 1, -1, -1);
  ExpectVectorNear(frustum.GetCorner(GRPFRUSTUM::FAR_TOP_RIGHT), 10, 10, -10);
  ExpectVectorNear(frustum.GetCorner(GRPFRUSTUM::FAR_BOTTOM_RIGHT), 10, -10, -10);

  // The aspect widens, the height stays: the angle is the vertical one.
  ExpectVectorNear(MakeFrustum(2.0f).GetCorner(GRPFRUSTUM::NEAR_TOP_LEFT), -2, 1, -1);
}

TEST(Frustum, PlaneNormalsPointInward) {
  GRPFRUSTUM frustum = MakeFrustum(1.0f);
  const GRPVECTOR centre(0, 0, -5);
  for (int plane = 0; plane < 6; plane++) EXPECT_GT(frustum.GetPlane(plane).Distance(centre), 0.0f) << plane;
  ExpectVectorNear(frustum.GetPlane(GRPFRUSTUM::NEAR_PLANE).normal, 0, 0, -1);
  ExpectVectorNear(frustum.GetPlane(GRPFRUSTUM::FAR_PLANE).normal, 0, 0, 1);
}

TEST(Frustum, PointTest) {
  GRPFRUSTUM frustum = MakeFrustum(1.0f);
  struct CASE {
    GRPVECTOR point;
    int expected;
  } cases[] = {
      {{0, 0, -5}, GRPFRUSTUM::INSIDE},       {{0, 0, 5}, GRPFRUSTUM::OUTSIDE},  // behind the eye
      {{0, 0, -0.5f}, GRPFRUSTUM::OUTSIDE},                                      // before the near plane
      {{0, 0, -11}, GRPFRUSTUM::OUTSIDE},                                        // beyond the far plane
      {{20, 0, -5}, GRPFRUSTUM::OUTSIDE},     {{-20, 0, -5}, GRPFRUSTUM::OUTSIDE}, {{0, 20, -5}, GRPFRUSTUM::OUTSIDE},
      {{0, -20, -5}, GRPFRUSTUM::OUTSIDE},    {{0, 0, -1}, GRPFRUSTUM::INSIDE},  // on the near plane
      {{4.9f, 4.9f, -5}, GRPFRUSTUM::INSIDE},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(frustum.PointInFrustum(c.point), c.expected) << c.point.x << "," << c.point.y << "," << c.point.z;

  // Volumes are never culled, not even one far behind the camera.
  EXPECT_EQ(frustum.SphereInFrustum(GRPVECTOR(0, 0, 1000), 1.0f), GRPFRUSTUM::INSIDE);
  EXPECT_EQ(frustum.BoxInFrustum(GRPAABB()), GRPFRUSTUM::INSIDE);
  EXPECT_EQ(frustum.TestThreeValues(1, 2, 3), GRPFRUSTUM::INSIDE);
}

TEST(Frustum, PlaneFromPointsAndNormalize) {
  GRPPLANE plane;
  plane.FromPoints(GRPVECTOR(0, 0, 0), GRPVECTOR(1, 0, 0), GRPVECTOR(0, 1, 0));
  ExpectVectorNear(plane.normal, 0, 0, 1);
  EXPECT_EQ(plane.d, 0.0);
  EXPECT_FLOAT_EQ(plane.Distance(GRPVECTOR(0, 0, 3)), 3.0f);

  // d is the normal's offset: the same plane lifted to z = 2.
  plane.FromPoints(GRPVECTOR(0, 0, 2), GRPVECTOR(1, 0, 2), GRPVECTOR(0, 1, 2));
  EXPECT_DOUBLE_EQ(plane.d, 2.0);
  EXPECT_FLOAT_EQ(plane.Distance(GRPVECTOR(0, 0, 3)), 1.0f);

  GRPPLANE equation;
  equation.a = 0;
  equation.b = 3;
  equation.c = 4;
  equation.d = 10;
  equation.Normalize();
  EXPECT_DOUBLE_EQ(equation.a, 0.0);
  EXPECT_DOUBLE_EQ(equation.b, 0.6);
  EXPECT_DOUBLE_EQ(equation.c, 0.8);
  EXPECT_DOUBLE_EQ(equation.d, 2.0);

  // A plane whose equation was never written stays finite.
  GRPPLANE empty;
  empty.d = 5;
  empty.Normalize();
  EXPECT_EQ(empty.d, 5.0);
}

TEST(Frustum, FromCameraUsesTheCamerasOwnPlanes) {
  GRPCAMERA camera;
  camera.SetPosition(0.0f, 0.0f, 10.0f);
  camera.SetFieldOfView(90.0f);
  camera.GetViewport()->SetSize(800.0f, 800.0f);  // a fresh viewport has no aspect yet
  camera.BuildViewMatrix();
  GRPFRUSTUM* frustum = camera.GetFrustum();
  frustum->UpdateFromCamera(&camera);
  EXPECT_FLOAT_EQ(frustum->GetNearDistance(), 1.0f);
  EXPECT_FLOAT_EQ(frustum->GetFarDistance(), 10000000.0f);
  EXPECT_FLOAT_EQ(frustum->GetAspect(), camera.GetViewport()->GetAspect());
  // The camera sits at z = 10 looking down -z: its near plane is at z = 9.
  EXPECT_EQ(frustum->PointInFrustum(GRPVECTOR(0, 0, 0)), GRPFRUSTUM::INSIDE);
  EXPECT_EQ(frustum->PointInFrustum(GRPVECTOR(0, 0, 9.5f)), GRPFRUSTUM::OUTSIDE);
  EXPECT_EQ(frustum->PointInFrustum(GRPVECTOR(0, 0, 11)), GRPFRUSTUM::OUTSIDE);
}
