// QUORL::CAMERA without a GL context: defaults and the first update, pitch
// limits, which setters ask for a new projection, field-of-view steps and
// degenerate projections, orbit and free movement, the control schemes
// through fake devices, frusta built from the active camera, rays and
// projections of points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LogCapture.h"
#include "MESH.h"
#include "NODE.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::CAMERA;
using QUORL::SCENE;

namespace {

void ExpectVector(const GRPVECTOR& actual, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

bool Finite(const GRPMATRIX& m) {
  for (float e : m.elements)
    if (!std::isfinite(e)) return false;
  return true;
}

// A keyboard or mouse whose buttons, cursor and relative motion the test sets.
class FakeDevice : public INPDEVICE {
 public:
  explicit FakeDevice(std::vector<int32_t> codes) {
    for (int32_t code : codes) AddButton(0, code);
    cursors.Add(new INPCURSOR);
  }
  ~FakeDevice() override {
    buttons.DeleteContents();
    cursors.DeleteContents();
  }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  bool GetRelativeMotion(int& dx, int& dy) override {
    dx = motionX;
    dy = motionY;
    return true;
  }
  void Hold(int32_t code) { GetButton(code)->SetState(INPBUTTON::HELD); }
  void SetWheel(float z) { GetCursor(0)->SetZ(z); }

  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
  int motionX = 0, motionY = 0;
};

class EntityCamera : public ::testing::Test {
 protected:
  void TearDown() override {
    SCENE::SetProcessActiveCamera(nullptr);
    QUORL::MESH::LIBRARY::Destroy();
    QUORL::NODE::DeleteAll();
    QUORL::SHADER::ClearAll();
  }
  // A camera made active and updated at 1280 x 720.
  void Activate(CAMERA& camera) {
    camera.SetViewport(1280, 720);
    SCENE::SetProcessActiveCamera(&camera);
    camera.Update();
  }
};

TEST_F(EntityCamera, FirstUpdateLooksDownMinusZAndTakesTheViewportAspect) {
  LogCapture capture;
  CAMERA camera;
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.6f);
  EXPECT_EQ(camera.GetSky()->depthFunction, QUORL::ENTITY::DepthLessEqual);
  EXPECT_EQ(camera.GetSky()->GetShader(), QUORL::SHADER::Get("skybox"));
  EXPECT_FALSE(QUORL::SHADER::Get("skyplane")->sources.empty());
  Activate(camera);

  ExpectVector(camera.GetEye(), 0, 0, 6);
  ExpectVector(camera.GetFront(), 0, 0, -1);
  ExpectVector(camera.GetRight(), 1, 0, 0);
  ExpectVector(camera.GetUp(), 0, 1, 0);
  EXPECT_NEAR(camera.GetAspect(), 1.7777778f, 1e-6f);
  EXPECT_FALSE(camera.IsChanged());
  EXPECT_FALSE(camera.IsProjectionDirty());
  // The eye is where the node went.
  ExpectVector(camera.GetNode()->GetWorldMatrixOrLocal().GetTranslation(), 0, 0, 6);
  // The view takes (0, 0, 6) to the origin of view space.
  ExpectVector(camera.GetViewMatrix()->TransformPoint(0, 0, 6), 0, 0, 0);

  const std::vector<LogLine> lines = capture.From("QUORL::CAMERA::Update");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "Aspect Ratio changed 1280 720 1.777778");

  // Only a dirty projection is rebuilt (and logged).
  camera.SetViewport(640, 640);
  camera.Update();
  EXPECT_EQ(capture.From("QUORL::CAMERA::Update").size(), 1u);
  EXPECT_NEAR(camera.GetAspect(), 1.7777778f, 1e-6f);
}

TEST_F(EntityCamera, SkiesShareTheScreenPlaneAndLeaveItBehind) {
  QUORL::MESH* plane = QUORL::MESH::ScreenPlane();
  {
    CAMERA first, second;
    EXPECT_EQ(first.GetSky()->GetMesh(), plane);
    EXPECT_EQ(second.GetSky()->GetMesh(), plane);
  }
  EXPECT_EQ(QUORL::MESH::ScreenPlane(), plane);
  EXPECT_EQ(plane->GetVertexCount(), 6u);
}

TEST_F(EntityCamera, PitchStaysWithinEightyNineAndNineTenths) {
  CAMERA camera;
  camera.SetAngles(-90, 95, 3);
  EXPECT_FLOAT_EQ(camera.GetAngles().y, 95.0f);  // stored as given
  Activate(camera);
  EXPECT_FLOAT_EQ(camera.GetAngles().y, 89.9f);
  EXPECT_FLOAT_EQ(camera.GetAngles().z, 3.0f);
  EXPECT_GT(camera.GetFront().y, 0.999f);

  camera.Rotate(0, -100000, false);
  EXPECT_FLOAT_EQ(camera.GetAngles().y, -89.9f);
  camera.Rotate(30, 0, false);
  EXPECT_FLOAT_EQ(camera.GetAngles().x, -87.0f);
}

TEST_F(EntityCamera, OnlyRealChangesAskForANewProjection) {
  CAMERA camera;
  Activate(camera);
  camera.SetAspect(camera.GetAspect());
  camera.SetFieldOfView(45);
  camera.SetDistance(9);
  camera.SetMode(4);
  camera.SetViewport(10, 10);
  EXPECT_FALSE(camera.IsChanged());
  EXPECT_FALSE(camera.IsProjectionDirty());

  camera.SetAspect(2);
  EXPECT_TRUE(camera.IsChanged());
  EXPECT_TRUE(camera.IsProjectionDirty());
  camera.Update();
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);  // the viewport wins

  camera.SetNear(1);
  EXPECT_TRUE(camera.IsProjectionDirty());
  EXPECT_FALSE(camera.IsChanged());
}

TEST_F(EntityCamera, FieldOfViewStepsStopAtZeroAndFortyFive) {
  CAMERA camera;
  Activate(camera);
  for (int i = 0; i < 200; i++) camera.Move(6, 1);
  EXPECT_EQ(camera.GetFieldOfView(), 0.0f);
  EXPECT_TRUE(camera.IsProjectionDirty());
  // A zero field of view is kept, but the projection is built wider.
  camera.Update();
  EXPECT_TRUE(Finite(*camera.GetProjectionMatrix()));
  EXPECT_GT(camera.GetProjectionMatrix()->elements[5], 0.0f);

  for (int i = 0; i < 200; i++) camera.Move(7, 1);
  EXPECT_EQ(camera.GetFieldOfView(), 45.0f);
}

TEST_F(EntityCamera, AViewportWithoutHeightKeepsTheAspect) {
  LogCapture capture;
  CAMERA camera;
  camera.SetViewport(1280, 0);
  SCENE::SetProcessActiveCamera(&camera);
  camera.Update();
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.6f);
  EXPECT_TRUE(Finite(*camera.GetProjectionMatrix()));
  EXPECT_EQ(capture.TextsFrom("QUORL::CAMERA::Update"),
            std::vector<std::string>{"Aspect Ratio changed 1280 0 1.600000"});
}

TEST_F(EntityCamera, OrthographicKindMapsPixelsFromTheBottomLeft) {
  CAMERA camera;
  camera.SetProjection(0);
  camera.SetViewport(200, 100);
  SCENE::SetProcessActiveCamera(&camera);
  camera.Update();
  GRPMATRIX identity;
  identity.LoadIdentity();
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(camera.GetViewMatrix()->elements[i], identity.elements[i]);
  const GRPVECTOR corner = camera.GetProjectionMatrix()->TransformVector4(0, 0, 0, 1);
  ExpectVector(corner, -1, -1, 0);
  const GRPVECTOR top = camera.GetProjectionMatrix()->TransformVector4(200, 100, 0, 1);
  ExpectVector(top, 1, 1, 0);
}

TEST_F(EntityCamera, OrbitAndFreeMovement) {
  CAMERA camera;
  camera.SetMode(4);
  camera.SetTarget(1, 0, 0);
  Activate(camera);
  ExpectVector(camera.GetEye(), 1, 0, 5);  // target - distance x (0, 0, -1)
  camera.SetSpeed(1);
  camera.Move(0, 2);   // closer
  camera.Move(3, 90);  // yaw to 0: looking along +x
  camera.Update();
  EXPECT_FLOAT_EQ(camera.GetDistance(), 3.0f);
  ExpectVector(camera.GetEye(), -2, 0, 0, 1e-4f);

  CAMERA free;
  Activate(free);
  free.SetSpeed(1);
  const struct {
    int code;
    float x, y, z;
  } moves[] = {{0, 0, 0, 5},
               {1, 0, 0, 7},
               {2, -1, 0, 6},
               {3, 1, 0, 6},
               // up x right: along the front while the camera is level
               {4, 0, 0, 5},
               {5, 0, 0, 7}};
  for (const auto& move : moves) {
    free.SetPosition(0, 0, 6);
    free.Move(move.code, 1);
    ExpectVector(free.GetEye(), move.x, move.y, move.z);
  }
  free.SetMode(1);
  free.Move(0, 1);
  ExpectVector(free.GetEye(), 0, 0, 7);  // mode 1 ignores moves
}

TEST_F(EntityCamera, LookSchemeKeysMoveAndTheHeldButtonTurns) {
  FakeDevice keyboard({INPBUTTON::KEY_SHIFT_LEFT, INPBUTTON::KEY_W, INPBUTTON::KEY_S, INPBUTTON::KEY_A,
                       INPBUTTON::KEY_D, INPBUTTON::KEY_Q, INPBUTTON::KEY_E});
  FakeDevice mouse({INPBUTTON::MOUSE_RIGHT_BUTTON, INPBUTTON::MOUSE_LEFT_BUTTON, INPBUTTON::MOUSE_MIDDLE_BUTTON});
  CAMERA camera;
  Activate(camera);

  keyboard.Hold(INPBUTTON::KEY_W);
  camera.FlyByKeys(&keyboard, &mouse, 100);  // 0.01 x 100 forward
  ExpectVector(camera.GetEye(), 0, 0, 5);
  keyboard.Hold(INPBUTTON::KEY_SHIFT_LEFT);
  camera.FlyByKeys(&keyboard, &mouse, 100);  // five times as far
  ExpectVector(camera.GetEye(), 0, 0, 0, 1e-4f);

  keyboard.GetButton(INPBUTTON::KEY_W)->SetState(INPBUTTON::IDLE);
  keyboard.GetButton(INPBUTTON::KEY_SHIFT_LEFT)->SetState(INPBUTTON::IDLE);
  mouse.SetWheel(-1);
  camera.FlyByKeys(&keyboard, &mouse, 10);  // 10 x 5 wheel step back
  ExpectVector(camera.GetEye(), 0, 0, 0.5f, 1e-4f);
  EXPECT_EQ(mouse.GetCursor(0)->GetZ(), 0.0f);

  // Motion without the look button turns nothing.
  mouse.motionX = 10;
  mouse.motionY = 5;
  camera.FlyByKeys(&keyboard, &mouse, 10);
  EXPECT_FLOAT_EQ(camera.GetAngles().x, -90.0f);

  // Mode 1: keys and wheel move nothing, the held button still turns, and
  // the view keeps the stored front.
  camera.SetMode(1);
  keyboard.Hold(INPBUTTON::KEY_W);
  keyboard.Hold(INPBUTTON::KEY_Q);
  mouse.SetWheel(1);
  mouse.Hold(INPBUTTON::MOUSE_MIDDLE_BUTTON);
  camera.FlyByKeys(&keyboard, &mouse, 10);
  ExpectVector(camera.GetEye(), 0, 0, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 45.0f);
  EXPECT_FLOAT_EQ(camera.GetAngles().x, -89.0f);
  EXPECT_FLOAT_EQ(camera.GetAngles().y, 0.5f);
  camera.Update();
  ExpectVector(camera.GetFront(), 0, 0, -1);
}

TEST_F(EntityCamera, PanSchemeRecentresOnSpaceAndDragsWithTheRightButton) {
  FakeDevice keyboard({INPBUTTON::KEY_SPACE, INPBUTTON::KEY_W, INPBUTTON::KEY_E});
  FakeDevice mouse({INPBUTTON::MOUSE_RIGHT_BUTTON, INPBUTTON::MOUSE_LEFT_BUTTON, INPBUTTON::MOUSE_MIDDLE_BUTTON});
  CAMERA camera;
  camera.SetMode(2);
  Activate(camera);

  keyboard.Hold(INPBUTTON::KEY_SPACE);
  keyboard.Hold(INPBUTTON::KEY_W);  // code 4: up x right, the front of a level camera
  camera.FlyByKeys(&keyboard, nullptr, 100);
  ExpectVector(camera.GetEye(), 0, 20, -1);

  keyboard.GetButton(INPBUTTON::KEY_SPACE)->SetState(INPBUTTON::IDLE);
  keyboard.GetButton(INPBUTTON::KEY_W)->SetState(INPBUTTON::IDLE);
  mouse.Hold(INPBUTTON::MOUSE_RIGHT_BUTTON);
  mouse.motionX = 100;
  mouse.motionY = 0;
  mouse.SetWheel(240);  // two notches forward
  camera.FlyByKeys(nullptr, &mouse, 100);
  // 100 x 0.1 x 1 x (100 x 0.01) right, then 0.01 x 100 x 2 forward.
  ExpectVector(camera.GetEye(), 10, 20, -3, 1e-4f);
  EXPECT_EQ(mouse.GetCursor(0)->GetZ(), 0.0f);
}

TEST_F(EntityCamera, FrustumComesFromTheActiveCamera) {
  CAMERA active, other;
  other.SetViewport(100, 100);
  other.Update();  // no active camera yet: the planes stay the defaults
  ExpectVector(other.GetFrustum().GetPlane(CAMERA::FRUSTUM::SIDE_NEAR).normal, 0, 1, 0);

  Activate(active);
  other.SetPosition(50, 50, 50);
  other.Update();
  for (int side = 0; side < 6; side++) {
    const CAMERA::PLANE& mine = other.GetFrustum().GetPlane(side);
    const CAMERA::PLANE& theirs = active.GetFrustum().GetPlane(side);
    ExpectVector(mine.normal, theirs.normal.x, theirs.normal.y, theirs.normal.z);
    EXPECT_FLOAT_EQ(mine.distance, theirs.distance);
  }
  // The matrix is the camera's own view.
  EXPECT_FLOAT_EQ(other.GetFrustum().GetMatrix().elements[14], other.GetViewMatrix()->elements[14]);

  const CAMERA::FRUSTUM& frustum = active.GetFrustum();
  EXPECT_TRUE(frustum.ContainsPoint(GRPVECTOR(0, 0, 0)));
  EXPECT_FALSE(frustum.ContainsPoint(GRPVECTOR(0, 0, 7)));       // behind
  EXPECT_FALSE(frustum.ContainsPoint(GRPVECTOR(0, 0, 5.95f)));   // before the near plane
  EXPECT_FALSE(frustum.ContainsPoint(GRPVECTOR(0, 0, -20000)));  // past the far plane
  EXPECT_FALSE(frustum.ContainsPoint(GRPVECTOR(100, 0, 0)));     // far to the side
  EXPECT_FALSE(frustum.ContainsPoint(GRPVECTOR(0, 100, 0)));     // far above

  // A box just outside to the right, pulled in by its size or its matrix.
  QUORL::BOUNDINGBOX box;
  box.minX = box.minY = box.minZ = -1;
  box.maxX = box.maxY = box.maxZ = 1;
  GRPMATRIX moved, grown;
  moved.SetTranslation(8, 0, 0);
  EXPECT_FALSE(frustum.ContainsBox(box, moved));
  grown.Scale(5, 5, 5);
  EXPECT_TRUE(frustum.ContainsBox(box, moved * grown));
  grown.LoadIdentity();
  EXPECT_TRUE(frustum.ContainsBox(box, grown));

  const std::string text = frustum.ToText();
  size_t at = 0;
  for (const char* label :
       {"\ntop\t    : (", "\nbottom  : (", "\nright   : (", "\nleft    : (", "\nfar     : (", "\nnear    : ("}) {
    const size_t found = text.find(label, at);
    ASSERT_NE(found, std::string::npos) << label;
    at = found + 1;
  }
  EXPECT_NE(text.find(") -5.900000", at), std::string::npos);
}

TEST_F(EntityCamera, RaysStartOnTheNearPlaneAndBehindPointsAreRefused) {
  CAMERA camera;
  Activate(camera);
  const GRPRAY centre = camera.ScreenToWorldRay(640, 360);
  ExpectVector(centre.origin, 0, 0, 5.9f, 1e-4f);
  ExpectVector(centre.direction, 0, 0, -1, 1e-5f);
  EXPECT_NEAR(centre.length, 10000.0f - 0.1f, 50.0f);  // float precision at the far plane

  // y counts upward: the top edge looks up.
  EXPECT_GT(camera.ScreenToWorldRay(640, 720).direction.y, 0.3f);
  EXPECT_LT(camera.ScreenToWorldRay(0, 360).direction.x, -0.5f);

  GRPVECTOR screen;
  EXPECT_TRUE(camera.WorldToScreen(0, 0, 0, 1, screen));
  ExpectVector(screen, 640, 360, screen.z, 1e-3f);
  EXPECT_GT(screen.w, 0.0f);
  EXPECT_FALSE(camera.WorldToScreen(0, 0, 10, 1, screen));
  EXPECT_LT(screen.w, 0.0f);

  // A point above the centre lands above the middle row.
  ASSERT_TRUE(camera.WorldToScreen(0, 1, 0, 1, screen));
  EXPECT_GT(screen.y, 360.0f);

  CAMERA unsized;  // no viewport: an empty ray, not a division by zero
  const GRPRAY none = unsized.ScreenToWorldRay(1, 1);
  EXPECT_TRUE(std::isfinite(none.direction.y));
}

TEST_F(EntityCamera, DirectionsAndFraming) {
  CAMERA camera;
  Activate(camera);
  const struct {
    int index;
    float x, y, z;
  } directions[] = {{0, 0, 0, -1}, {1, 0, 0, 1},  {2, -1, 0, 0}, {3, 1, 0, 0},
                    {4, 0, 1, 0},  {5, 0, -1, 0}, {6, 0, 0, 0}};
  for (const auto& d : directions) ExpectVector(camera.GetDirection(d.index), d.x, d.y, d.z);

  QUORL::ENTITY card;
  card.SetMesh(QUORL::MESH::Plane(2, 2, 1));  // vertical: 2 high
  camera.FrameEntity(&card);
  EXPECT_NEAR(camera.GetEye().z, 1.0f / std::tan(45.0f * 3.1416f / 360.0f), 1e-4f);
}

}  // namespace
