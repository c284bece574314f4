/*
 * Checks GRPCAMERA on the CPU alone: cameras get a position, target or lens value, BuildViewMatrix
 * or a method that rebuilds the view is called, and matrices, axes and flags are compared with
 * values worked out by hand. View matrices are column-major: the translation sits in elements 12
 * to 14, and the side, true up and backward axes form the first three rows. Look-at mode depends
 * on a target node, and a camera that lacks one drops back to free mode. The last tests cover the
 * messages and links between a camera and other nodes when one of them is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CODES.h"
#include "GRPCAMERA.h"

namespace {

// Uses EXPECT rather than ASSERT, so one run lists every element that differs, with its index.
void ExpectMatrixNear(const GRPMATRIX& actual, const GRPMATRIX& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(actual.elements[i], expected.elements[i], tolerance) << "element " << i;
}

GRPMATRIX Identity() {
  GRPMATRIX m;
  m.LoadIdentity();
  return m;
}

// Notes the subject's kind inside Notify, because after a destruction message the pointer can no
// longer be read.
class OBSERVERPROBE : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    messages.push_back(message);
    kinds.push_back(subject->GetSubjectType());
    return true;
  }
  std::vector<int> messages;
  std::vector<int> kinds;
};

}  // namespace

// The view matrix must be identity before any build. The field of view starts at 54 on its own and
// is not derived from the 35 focal length, which would give 54.46.
TEST(Camera, Defaults) {
  GRPCAMERA camera;
  EXPECT_EQ(camera.GetName(), "Default Camera Name");
  EXPECT_EQ(camera.GetSubjectType(), GRPKIND::CAMERA);
  EXPECT_EQ(camera.GetTargetMode(), 0);
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 54.0f);
  EXPECT_FLOAT_EQ(camera.GetFocalLength(), 35.0f);
  EXPECT_FLOAT_EQ(camera.GetNearPlane(), 1.0f);
  EXPECT_FLOAT_EQ(camera.GetFarPlane(), 10000000.0f);
  EXPECT_FLOAT_EQ(camera.GetMoveStep(), 0.2f);
  EXPECT_FLOAT_EQ(camera.GetViewport()->GetFieldOfView(), 54.0f);
  ExpectMatrixNear(camera.GetViewMatrix(), Identity());
}

TEST(Camera, ViewMatrixOfFreeAndLookAtCameras) {
  GRPCAMERA atOrigin;
  atOrigin.BuildViewMatrix();
  ExpectMatrixNear(atOrigin.GetViewMatrix(), Identity());
  // An unturned camera looks down -z, so its target point lies one unit ahead at z = -1 while the
  // backward axis points to +z.
  EXPECT_FLOAT_EQ(atOrigin.GetTargetPoint().z, -1.0f);
  EXPECT_FLOAT_EQ(atOrigin.GetBackwardAxis().z, 1.0f);
  EXPECT_FLOAT_EQ(atOrigin.GetSideAxis().x, 1.0f);
  EXPECT_FLOAT_EQ(atOrigin.GetTrueUpAxis().y, 1.0f);

  GRPCAMERA free;
  free.SetPosition(0.0f, 0.0f, 10.0f);
  free.BuildViewMatrix();
  // The view matrix undoes the camera's placement: a camera at z = 10 moves the world by -10.
  GRPMATRIX expected = Identity();
  expected.elements[14] = -10.0f;
  ExpectMatrixNear(free.GetViewMatrix(), expected);

  // The target stays at the origin, so looking at it from z = 10 is the same -z direction the free
  // camera has, and both modes must agree on the matrix.
  GRPNODE target;
  GRPCAMERA lookAt;
  lookAt.SetPosition(0.0f, 0.0f, 10.0f);
  lookAt.SetTarget(&target);
  EXPECT_EQ(lookAt.GetTargetMode(), 1);
  lookAt.BuildViewMatrix();
  ExpectMatrixNear(lookAt.GetViewMatrix(), free.GetViewMatrix());
  EXPECT_FALSE(lookAt.IsModified());
  EXPECT_TRUE(lookAt.IsWorldChanged());
}

// With the target on +x the backward axis is (-1, 0, 0) and the up node gives (0, 0, 1). Side is
// up cross backward, which is (0, -1, 0), hence the -1 in element 4.
TEST(Camera, LookAtFollowsAMovedTargetAndUpNode) {
  GRPNODE target, up;
  target.SetPosition(10.0f, 0.0f, 0.0f);
  up.SetPosition(0.0f, 0.0f, 1.0f);
  GRPCAMERA camera;
  camera.SetTarget(&target);
  camera.SetUpNode(&up);
  camera.BuildViewMatrix();
  // Looking down +x with +z up: the camera's -z row is +x.
  const GRPMATRIX& view = camera.GetViewMatrix();
  EXPECT_NEAR(view.elements[2], -1.0f, 1e-6f);  // backward axis x
  EXPECT_NEAR(view.elements[9], 1.0f, 1e-6f);   // true up z
  EXPECT_NEAR(view.elements[4], -1.0f, 1e-6f);  // side axis y
}

// The mode, not the pointer, says whether the target is used. The camera still holds the old
// node's address, so the node is declared first and outlives it.
TEST(Camera, SetTargetNullKeepsTheNodeButTurnsLookAtOff) {
  GRPNODE target;
  GRPCAMERA camera;
  camera.SetTarget(&target);
  camera.SetTarget(nullptr);
  EXPECT_EQ(camera.GetTargetMode(), 0);
  EXPECT_EQ(camera.GetTarget(), &target);

  GRPCAMERA noTarget;
  noTarget.SetTargetEnabled(1);
  noTarget.UpdateMatrices();  // no target node: back to free
  EXPECT_EQ(noTarget.GetTargetMode(), 0);
}

// A longer lens narrows the view: 50 gives 39.68 degrees and 18 gives 90.21. ApplyFocalLength does
// the conversion and also rebuilds the view matrix.
TEST(Camera, FieldOfViewFromFocalLength) {
  struct CASE {
    float focal;
    float fov;
  };
  const std::vector<CASE> cases = {{35.0f, 54.46f}, {50.0f, 39.68f}, {18.0f, 90.21f}};
  for (const CASE& c : cases) {
    GRPCAMERA camera;
    camera.SetFocalLength(c.focal, false);  // applied whatever the flag says
    camera.ApplyFocalLength();
    EXPECT_NEAR(camera.GetFieldOfView(), c.fov, 0.005f) << c.focal;
    EXPECT_FALSE(camera.IsModified());  // the view matrix was rebuilt
  }
}

TEST(Camera, AnimatedProperties) {
  struct CASE {
    int32_t type;
    double value;
    bool answer;
    float fov;
  };
  const std::vector<CASE> cases = {
      {14, 30.0, true, 30.0f}, {15, 30.0, false, 54.0f}, {16, 30.0, false, 54.0f}, {18, 30.0, false, 54.0f}};
  // A new camera for each case lets a refused type show the untouched default of 54.
  for (const CASE& c : cases) {
    GRPCAMERA camera;
    EXPECT_EQ(camera.SetAnimatedProperty(nullptr, c.type, 2, c.value, 0.0), c.answer) << c.type;
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), c.fov) << c.type;
  }
  GRPCAMERA camera;
  EXPECT_TRUE(camera.SetAnimatedProperty(nullptr, 1, 3, 4.0, 0.0));  // node properties pass through
  EXPECT_FLOAT_EQ(camera.GetPosition().y, 4.0f);
}

// The camera keeps its own copy, so the caller's viewport may go away after the call.
TEST(Camera, SetViewportCopiesTheViewport) {
  GRPVIEWPORT viewport;
  viewport.SetSize(800.0f, 600.0f);
  viewport.SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
  GRPCAMERA camera;
  EXPECT_TRUE(camera.SetViewport(&viewport));
  EXPECT_NE(camera.GetViewport(), &viewport);
  EXPECT_EQ(camera.GetViewport()->GetProjectionType(), GRPVIEWPORT::PERSPECTIVE);
  EXPECT_FLOAT_EQ(camera.GetViewport()->GetAspect(), 800.0f / 600.0f);
}

// The copy takes over mode 1 but no target node. Its field of view stays 70 even though a focal
// length of 50 comes along, since only ApplyFocalLength turns one into the other.
TEST(Camera, CopyFromTakesSettingsButNotNodes) {
  GRPNODE target;
  GRPCAMERA source;
  source.SetTarget(&target);
  source.SetFieldOfView(70.0f);
  source.SetFocalLength(50.0f, true);
  source.SetNearPlane(2.0f);
  source.SetFarPlane(500.0f);
  source.SetUpVector(0.0f, 0.0f, 1.0f);
  source.SetLookDirection(1.0f, 0.0f, 0.0f);
  source.SetSpare(1, 3.0f);
  source.GetMaterialAttributes().SetShininess(0.75f);
  GRPCAMERA copy;
  copy.CopyFrom(source);
  EXPECT_FLOAT_EQ(copy.GetMaterialAttributes().GetShininess(), 0.75f);
  EXPECT_FLOAT_EQ(copy.GetFieldOfView(), 70.0f);
  EXPECT_FLOAT_EQ(copy.GetFocalLength(), 50.0f);
  EXPECT_FALSE(copy.GetUseFocalLength());
  EXPECT_FLOAT_EQ(copy.GetNearPlane(), 2.0f);
  EXPECT_FLOAT_EQ(copy.GetFarPlane(), 500.0f);
  EXPECT_FLOAT_EQ(copy.GetUpVector().z, 1.0f);
  EXPECT_FLOAT_EQ(copy.GetLookDirection().x, 1.0f);
  EXPECT_FLOAT_EQ(copy.GetSpare(1), 3.0f);
  EXPECT_EQ(copy.GetTargetMode(), 1);
  EXPECT_EQ(copy.GetTarget(), nullptr);
  EXPECT_TRUE(copy.GetPropertiesRead());
  copy.BuildViewMatrix();  // mode 1 without a node falls back to free
  EXPECT_EQ(copy.GetTargetMode(), 0);
}

TEST(Camera, MovementAndOrbit) {
  GRPCAMERA camera;
  camera.BuildViewMatrix();
  camera.MoveForward();
  // One default step of 0.2 along -z.
  EXPECT_FLOAT_EQ(camera.GetPosition().z, -0.2f);
  camera.SetMoveStep(1.0f);
  camera.MoveUp();
  EXPECT_FLOAT_EQ(camera.GetPosition().y, 1.0f);

  GRPCAMERA orbiting;
  orbiting.SetPosition(0.0f, 0.0f, 5.0f);
  // A quarter turn swings the camera from (0, 0, 5) to (5, 0, 0) and keeps its distance of 5.
  EXPECT_FALSE(orbiting.Orbit(0.0f, 3.14159265f / 2.0f));
  EXPECT_NEAR(orbiting.GetPosition().x, 5.0f, 1e-5f);
  EXPECT_NEAR(orbiting.GetPosition().z, 0.0f, 1e-5f);

  GRPRAY ray = orbiting.GetPickRay(10.0f, 10.0f);
  EXPECT_FLOAT_EQ(ray.direction.y, -1.0f);
}

// The probe lives outside the inner scope, so it is still there to receive the message when the
// camera is destroyed.
TEST(Camera, DestructionAnnouncesACamera) {
  OBSERVERPROBE probe;
  {
    GRPCAMERA camera;
    ASSERT_TRUE(probe.Subscribe(&camera));
  }
  ASSERT_EQ(probe.messages.size(), 1u);
  EXPECT_EQ(probe.messages[0], GRPMESSAGE::DESTROYED);
  EXPECT_EQ(probe.kinds[0], GRPKIND::CAMERA);
}

// The camera must drop its parent when that node dies, or the next matrix build would read freed
// memory.
TEST(Camera, DyingTargetParentDetachesTheCamera) {
  auto carrier = std::make_unique<GRPNODE>();
  GRPCAMERA camera;
  ASSERT_TRUE(camera.LinkTo(carrier.get()));
  carrier.reset();
  EXPECT_EQ(camera.GetParent(), nullptr);
  camera.BuildViewMatrix();
  ExpectMatrixNear(camera.GetViewMatrix(), Identity());
}
