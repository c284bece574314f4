// QUORL::CAMERA: life cycle, setters and the per-frame update.
#include "CAMERA.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "LOG.h"
#include "MESH.h"
#include "SCENE.h"

namespace QUORL {

namespace {
// At 90 degrees the view direction would be parallel to WorldUp, and the cross product that gives
// right in Update would have no length to normalise.
constexpr float PitchLimit = 89.9f;
const GRPVECTOR WorldUp{0, 1, 0, 0};
}  // namespace

// ============================================================ life cycle

CAMERA::CAMERA() {
  sky.SetMesh(MESH::ScreenPlane());
  sky.SetShader(SHADER::Get("skybox"));
  // Less-or-equal also passes a fragment whose depth equals the stored one, so a sky drawn exactly
  // at the cleared depth still shows.
  sky.depthFunction = ENTITY::DepthLessEqual;
  RegisterSkyPrograms();
}

CAMERA::~CAMERA() {
  // The screen plane is the mesh library's, shared by every sky.
  sky.SetMesh(nullptr);
}

// ============================================================ setters

void CAMERA::SetPosition(float x, float y, float z) {
  position.Set(x, y, z);
  changed = true;
}

void CAMERA::SetAngles(float newYaw, float newPitch, float newRoll) {
  yaw = newYaw;
  pitch = newPitch;
  roll = newRoll;
  changed = true;
}

void CAMERA::SetTarget(float x, float y, float z) {
  target.Set(x, y, z);
  changed = true;
}

// The value holds only while the viewport has no height: otherwise the next BuildProjection
// replaces it with width / height.
void CAMERA::SetAspect(float value) {
  if (value == aspect) return;
  aspect = value;
  changed = projectionDirty = true;
}

void CAMERA::SetFieldOfView(float degrees) {
  if (degrees == fieldOfView) return;
  fieldOfView = degrees;
  changed = projectionDirty = true;
}

void CAMERA::SetNear(float value) {
  nearPlane = value;
  projectionDirty = true;
}

void CAMERA::SetFar(float value) {
  farPlane = value;
  projectionDirty = true;
}

void CAMERA::SetProjection(int32_t kind) {
  projectionKind = kind;
  changed = projectionDirty = true;
}

// Only stores the rectangle. ApplyViewport hands it to GL, and the aspect follows when
// BuildProjection next runs, which needs projectionDirty.
void CAMERA::SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  viewport.x = x;
  viewport.y = y;
  viewport.width = width;
  viewport.height = height;
}

// The axes are those of the last Update, so a setter called since then does not show in them yet.
// An index outside 0 to 5 gives a default vector.
GRPVECTOR CAMERA::GetDirection(int index) const {
  switch (index) {
    case 0: return GRPVECTOR(front.x, front.y, front.z);
    case 1: return GRPVECTOR(-front.x, -front.y, -front.z);
    case 2: return GRPVECTOR(-right.x, -right.y, -right.z);
    case 3: return GRPVECTOR(right.x, right.y, right.z);
    case 4: return GRPVECTOR(up.x, up.y, up.z);
    case 5: return GRPVECTOR(-up.x, -up.y, -up.z);
    default: return GRPVECTOR();
  }
}

void CAMERA::FrameEntity(ENTITY* entity) {
  if (!entity || !entity->GetMesh()) return;
  const float height = entity->GetMesh()->GetBounds().height;
  // Half the height over the tangent of half the angle; pi / 360 halves the angle and turns it
  // into radians in one step. A height of 2 at 45 degrees gives 2 / (2 * 0.414), about 2.41. The
  // angles are left alone, and in mode 4 BuildView replaces this position.
  SetPosition(0, 0, height / (2.0f * std::tan(fieldOfView * 3.1416f / 360.0f)));
}

// ============================================================ per frame

void CAMERA::BuildView() {
  if (mode == 3) {
    front = GRPVECTOR::FromAngles(yaw, pitch);
    view.LookAtUp(position, position + front, WorldUp);
  } else if (mode == 4) {
    // The orbit derives the eye from target, angles and distance, so a position set from outside
    // lasts only until the next Update.
    const GRPVECTOR offset = GRPVECTOR::FromAngles(yaw, pitch) * distance;
    position = target - offset;
    view.LookAtUp(position, target, WorldUp);
  } else {
    // Here yaw and pitch are not read: the view follows whatever front already holds.
    view.LookAtUp(position, position + front, WorldUp);
  }
  // Comes last to override the look-at matrix: with kind 0 the world is the viewport's own pixel
  // plane, as the Ortho call in BuildProjection lays it out.
  if (projectionKind == 0) view.LoadIdentity();
}

void CAMERA::BuildProjection() {
  // A viewport without height keeps the aspect it had.
  if (viewport.height != 0) aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
  DEBUG::Print(1, "QUORL::CAMERA::Update", "Aspect Ratio changed %d %d %f", viewport.width, viewport.height,
               static_cast<double>(aspect));
  // Any other kind leaves the projection matrix as it was. The perspective raises the angle to a
  // minimum because zooming in can bring fieldOfView down to 0.
  if (projectionKind == 0)
    projection.Ortho(0, static_cast<float>(viewport.width), 0, static_cast<float>(viewport.height), -10, 10);
  else if (projectionKind == 1)
    projection.Perspective(std::max(fieldOfView, MinimumProjectedFieldOfView), aspect, nearPlane, farPlane);
  projectionDirty = false;
}

void CAMERA::Update() {
  // SetAngles stores the pitch unchecked, so it is limited here before BuildView uses it.
  pitch = std::clamp(pitch, -PitchLimit, PitchLimit);
  BuildView();
  // Needs the front BuildView has just settled. A front of (0, 0, -1) gives a right of (1, 0, 0)
  // and then an up of (0, 1, 0).
  right = GRPVECTOR::Cross(front, WorldUp);
  right.Normalize();
  up = GRPVECTOR::Cross(right, front);
  up.Normalize();
  if (projectionDirty) BuildProjection();

  node.SetPosition(position.x, position.y, position.z);
  // Only nodes parented to the camera see this rotation; the view does not
  // depend on it.
  node.SetRotation(front.x, front.y, front.z);
  node.UpdateLocalMatrix();
  node.UpdateWorldMatrix();

  // Runs after the axes and the projection: if this is the active camera, the planes are built
  // from its position, axes and aspect as set above.
  frustum.Update(*this);
  changed = false;
}

}  // namespace QUORL
