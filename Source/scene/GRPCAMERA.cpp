// Sections: lifetime, view matrix, field of view, animated properties,
// copying, movement.
#include "GRPCAMERA.h"

#include <cmath>

#include "CODES.h"

// ================================================================ lifetime

GRPCAMERA::GRPCAMERA() {
  type = GRPKIND::CAMERA;
  // Must run before the settings below, which replace some of its values: the field of view ends
  // up as 54, not the 45 set there.
  ResetDefaults();
  ResetMatrices();
  SetName("Default Camera Name");
  viewMatrix.LoadIdentity();
  upVector.Set(0.0f, 1.0f, 0.0f);
  lookDirection.Set(0.0f, 0.0f, -1.0f);
  eyePosition.Set(0.0f, 0.0f, 0.0f);
  fieldOfView = 54.0f;
  moveStep = 0.2f;
}

GRPCAMERA::~GRPCAMERA() {
  // Announced while the camera is still whole, so observers hear kind 23.
  AnnounceDestruction();
  DeleteRenderTarget();
}

void GRPCAMERA::AnnounceDestruction() {
  // The flag keeps observers from being told twice when the destruction was already announced
  // before the destructor runs.
  if (destructionAnnounced) return;
  destructionAnnounced = true;
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
}

void GRPCAMERA::ResetDefaults() {
  fieldOfView = 45.0f;
  targetMode = FREE;
  eyePosition.Set(0.0f, 0.0f, 0.0f);
  upVector.Set(0.0f, 1.0f, 0.0f);
  lookDirection.Set(0.0f, 0.0f, -1.0f);
  aspectWidth = 1080.0f;
  aspectHeight = 960.0f;
  secondWidth = 1080.0f;
  secondHeight = 960.0f;
  nearPlane = 1.0f;
  farPlane = 10000000.0f;
  spareAngle = 43.456f;
  focalLength = 35.0f;
  spare[0] = spare[1] = spare[2] = 0.0f;
  useFocalLength = false;
  // These pointers are only cleared; nothing they point to is deleted here.
  target = nullptr;
  upNode = nullptr;
  depthTexture = colourTexture = nullptr;
  moveStep = 0.2f;
  propertiesRead = false;
  modified = true;
  positionChanged = rotationChanged = scaleChanged = true;
  preRotationSet = postRotationSet = true;
}

bool GRPCAMERA::SetViewport(GRPVIEWPORT* other) {
  // The viewport is copied by value, so the caller keeps its own. Null changes nothing and still
  // returns true.
  if (other) viewport = *other;
  return true;
}

void GRPCAMERA::SetTarget(GRPNODE* node) {
  // Null switches the camera back to FREE and leaves the target pointer as it was.
  if (!node) {
    targetMode = FREE;
    return;
  }
  target = node;
  targetMode = LOOKAT;
}

// ================================================================ view matrix

void GRPCAMERA::UpdateMatrices() {
  // LOOKAT dereferences the target below, so without one the camera falls back to FREE.
  if (!target) targetMode = FREE;
  GRPMATRIX& world = GetWorldMatrix();
  if (targetMode == FREE) {
    // A free camera looks along its local negative Z axis: its origin and the point one unit ahead
    // are both taken into world space.
    eye = world.TransformPointCopy(0.0f, 0.0f, 0.0f);
    targetPoint = world.TransformPointCopy(0.0f, 0.0f, -1.0f);
    upDirection = rotationMatrix.TransformPointCopy(upVector.x, upVector.y, upVector.z);
    sideStepAxis = GRPVECTOR::Cross(targetPoint, upDirection);
  } else if (targetMode == LOOKAT) {
    // The target's world matrix is read below, so it is brought up to date first. Otherwise the
    // camera would aim at where the target was before its latest change.
    target->SetModified(true);
    target->Update();
    target->UpdateWorldMatrix();
    if (upNode) {
      upNode->SetModified(true);
      upNode->Update();
      upNode->UpdateWorldMatrix();
    }
    eye = world.TransformPointCopy(0.0f, 0.0f, 0.0f);
    targetPoint = target->GetWorldMatrix().TransformPointCopy(0.0f, 0.0f, 0.0f);
    upDirection = upNode ? upNode->GetWorldMatrix().TransformPointCopy(0.0f, 0.0f, 0.0f)
                         : rotationMatrix.TransformPointCopy(0.0f, 1.0f, 0.0f);
  }
}

void GRPCAMERA::BuildViewMatrix() {
  modified = true;
  postRotationSet = false;
  // The camera's own matrices are refreshed before UpdateMatrices derives the eye, target point
  // and up direction from them.
  Update();
  UpdateWorldMatrix();
  UpdateMatrices();

  upDirection.Normalize();
  // The axis points from the target to the eye, because view space looks along negative Z. An eye
  // at (0, 0, 5) looking at the origin gives (0, 0, 1), and with up (0, 1, 0) the side axis
  // becomes (1, 0, 0). Up must not be parallel to this axis, or the cross product below is zero.
  backwardAxis = eye - targetPoint;
  backwardAxis.Normalize();
  sideAxis = GRPVECTOR::Cross(upDirection, backwardAxis);
  sideAxis.Normalize();
  // The given up direction need not be perpendicular to the view, so up is rebuilt from the other
  // two axes to make all three perpendicular.
  trueUpAxis = GRPVECTOR::Cross(backwardAxis, sideAxis);
  trueUpAxis.Normalize();

  // The matrix is stored column by column, so each axis fills a row: the side axis goes to
  // elements 0, 4 and 8.
  float* m = viewMatrix.elements;
  m[0] = sideAxis.x;
  m[1] = trueUpAxis.x;
  m[2] = backwardAxis.x;
  m[3] = 0.0f;
  m[4] = sideAxis.y;
  m[5] = trueUpAxis.y;
  m[6] = backwardAxis.y;
  m[7] = 0.0f;
  m[8] = sideAxis.z;
  m[9] = trueUpAxis.z;
  m[10] = backwardAxis.z;
  m[11] = 0.0f;
  // The translation is the eye measured along each axis and negated. With the eye at (0, 0, 5) and
  // a backward axis of (0, 0, 1), element 14 is -5, which puts the world origin five units in
  // front of the camera.
  m[12] = -GRPVECTOR::Dot3(sideAxis, eye);
  m[13] = -GRPVECTOR::Dot3(trueUpAxis, eye);
  m[14] = -GRPVECTOR::Dot3(backwardAxis, eye);
  // Element 15 keeps its value: 1 from the identity of construction.

  modified = false;
  worldChanged = true;
}

// ================================================================ field of view

void GRPCAMERA::ApplyFocalLength() {
  // A fitted curve that falls as the focal length grows. A focal length of 14.30451 makes the
  // power 1 and gives about 104.0; the default of 35 gives about 54.5.
  const double fov = 204.838326 / (std::pow(static_cast<double>(focalLength) / 14.30451, 1.180062) + 1.0) + 1.595374;
  fieldOfView = static_cast<float>(fov);
  BuildViewMatrix();
}

// ================================================================ animated properties

bool GRPCAMERA::SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) {
  switch (type) {
    case GRPPROPERTY::FIELD_OF_VIEW: fieldOfView = static_cast<float>(value); return true;
    case GRPPROPERTY::FIELD_OF_VIEW_X:
    // False makes NODE::Apply switch the curve off, so these two properties are not sent again
    // from it.
    case GRPPROPERTY::FIELD_OF_VIEW_Y: return false;
    default: return GRPNODE::SetAnimatedProperty(source, type, channel, value, base);
  }
}

// ================================================================ copying

void GRPCAMERA::CopyFrom(GRPCAMERA& other) {
  if (&other == this) return;
  // The target, up node, textures, render target and viewport are not copied. A copied LOOKAT mode
  // on a camera without a target turns into FREE at the next UpdateMatrices.
  aspectWidth = other.aspectWidth;
  aspectHeight = other.aspectHeight;
  for (int i = 0; i < 3; i++) spare[i] = other.spare[i];
  nearPlane = other.nearPlane;
  farPlane = other.farPlane;
  secondWidth = other.secondWidth;
  secondHeight = other.secondHeight;
  focalLength = other.focalLength;
  fieldOfView = other.fieldOfView;
  lookDirection.Set(other.lookDirection.x, other.lookDirection.y, other.lookDirection.z, other.lookDirection.w);
  spareAngle = other.spareAngle;
  targetMode = other.targetMode;
  eyePosition.Set(other.eyePosition.x, other.eyePosition.y, other.eyePosition.z, other.eyePosition.w);
  upVector.Set(other.upVector.x, other.upVector.y, other.upVector.z, other.upVector.w);
  materialAttributes.CopyFrom(other.materialAttributes);
  preRotationSet = other.preRotationSet;
  postRotationSet = other.postRotationSet;
  modified = true;
  positionChanged = rotationChanged = scaleChanged = true;
  propertiesRead = true;
}

// ================================================================ movement

void GRPCAMERA::Move(const GRPVECTOR& axis, float sign) {
  // Normalizing a copy leaves the camera's own axis untouched and makes each move exactly moveStep
  // long. With a step of 0.2, moving forward along a backward axis of (0, 0, 1) takes z from 5 to
  // 4.8.
  GRPVECTOR direction = axis;
  direction.Normalize();
  SetPosition(position.x + sign * moveStep * direction.x, position.y + sign * moveStep * direction.y,
              position.z + sign * moveStep * direction.z);
  Update();
}

// This and MoveBackward use the axis from the last BuildViewMatrix, so a turn made since then does
// not count yet.
void GRPCAMERA::MoveForward() { Move(backwardAxis, -1.0f); }
void GRPCAMERA::MoveBackward() { Move(backwardAxis, 1.0f); }
void GRPCAMERA::MoveDown() { Move(upDirection, -1.0f); }
void GRPCAMERA::MoveUp() { Move(upDirection, 1.0f); }
void GRPCAMERA::MoveRight() { Move(sideStepAxis, 1.0f); }
void GRPCAMERA::MoveLeft() { Move(sideStepAxis, -1.0f); }

// The angles are absolute and in radians, with Z as the polar axis; only the distance to the
// centre is kept. Around a target at the origin at distance 5, azimuth 0 and a polar angle of half
// pi lead to (5, 0, 0).
bool GRPCAMERA::Orbit(float azimuth, float polar) {
  GRPVECTOR centre;
  if (target) centre = target->GetPosition();
  const double dx = static_cast<double>(position.x) - centre.x;
  const double dy = static_cast<double>(position.y) - centre.y;
  const double dz = static_cast<double>(position.z) - centre.z;
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double a = azimuth, b = polar;
  SetPosition(static_cast<float>(centre.x + r * std::cos(a) * std::sin(b)),
              static_cast<float>(centre.y + r * std::sin(a) * std::sin(b)),
              static_cast<float>(centre.z + r * std::cos(b)));
  return false;
}

GRPRAY GRPCAMERA::GetPickRay(float, float) { return GRPRAY(); }
