/*
 * Holds a viewport rectangle and builds the projection matrix that goes with it. SetSize stores
 * the size in pixels and the aspect, while origin and extent are fractions of that size. Each
 * Build method first applies the rectangle, then fills its own matrix and records its type, which
 * UpdateProjection uses to rebuild and GetProjection to choose the matrix. The setters for
 * position, extent and depth range change fields only, so a rebuild must follow before a matrix or
 * GL shows them. The conversion methods share the aspect: view x runs from -1 to 1, view y from
 * -1/aspect to 1/aspect.
 */
#include "GRPVIEWPORT.h"

#include <cmath>

#include "GRPGL.h"
#include "GRPSCREEN.h"

GRPVIEWPORT::GRPVIEWPORT() {
  centeredOrthographic.LoadIdentity();
  perspective.LoadIdentity();
}

GRPVIEWPORT::GRPVIEWPORT(const GRPVIEWPORT& other) : GRPNAMED(other) { CopyFrom(other); }

GRPVIEWPORT& GRPVIEWPORT::operator=(const GRPVIEWPORT& other) {
  if (this != &other) {
    GRPNAMED::operator=(other);
    CopyFrom(other);
  }
  return *this;
}

// The GRPNAMED part is left to the two callers, which copy it themselves. A field added to the
// class must be added here too, or copies lose it.
void GRPVIEWPORT::CopyFrom(const GRPVIEWPORT& other) {
  originX = other.originX;
  originY = other.originY;
  extentWidth = other.extentWidth;
  extentHeight = other.extentHeight;
  pixelWidth = other.pixelWidth;
  pixelHeight = other.pixelHeight;
  requestedWidth = other.requestedWidth;
  requestedHeight = other.requestedHeight;
  projectionType = other.projectionType;
  nearPlane = other.nearPlane;
  farPlane = other.farPlane;
  halfWidth = other.halfWidth;
  fieldOfView = other.fieldOfView;
  aspect = other.aspect;
  centeredOrthographic = other.centeredOrthographic;
  perspective = other.perspective;
  screenOrthographic = other.screenOrthographic;
  aspectLocked = other.aspectLocked;
  aspectFactor = other.aspectFactor;
  cameraIndex = other.cameraIndex;
  userFlag = other.userFlag;
}

void GRPVIEWPORT::SetPosition(float x, float y) {
  originX = x;
  originY = y;
}

void GRPVIEWPORT::GetPosition(float& x, float& y) const {
  x = originX;
  y = originY;
}

void GRPVIEWPORT::SetExtent(float width, float height) {
  extentWidth = width;
  extentHeight = height;
}

void GRPVIEWPORT::GetExtent(float& width, float& height) const {
  width = extentWidth;
  height = extentHeight;
}

void GRPVIEWPORT::Reset() {
  SetPosition(0.0f, 0.0f);
  SetExtent(1.0f, 1.0f);
}

void GRPVIEWPORT::SetSize(float width, float height) {
  requestedWidth = width;
  requestedHeight = height;
  pixelWidth = width;
  pixelHeight = aspectLocked ? height * aspectFactor : height;
  // A zero height (a minimised window) keeps the last aspect rather than
  // turning every later projection into infinities.
  if (pixelHeight != 0.0f) aspect = pixelWidth / pixelHeight;
}

// Gives back the size as it was asked for; GetPixelSize gives the height after the aspect lock has
// scaled it.
void GRPVIEWPORT::GetSize(float& width, float& height) const {
  width = requestedWidth;
  height = requestedHeight;
}

void GRPVIEWPORT::GetPixelSize(float& width, float& height) const {
  width = pixelWidth;
  height = pixelHeight;
}

void GRPVIEWPORT::SetNearFar(float nearValue, float farValue) {
  nearPlane = nearValue;
  farPlane = farValue;
}

void GRPVIEWPORT::GetNearFar(float& nearValue, float& farValue) const {
  nearValue = nearPlane;
  farValue = farPlane;
}

void GRPVIEWPORT::LockAspect(bool flag, float factor) {
  if (!flag) return;
  aspectLocked = true;
  aspectFactor = factor;
  // Runs the stored request through SetSize again, now with the lock on. A request of 800 by 600
  // with factor 0.5 gets a pixelHeight of 300, and the origin below becomes (600 - 300) / 300 = 1,
  // which Apply turns back into 300 pixels.
  SetSize(requestedWidth, requestedHeight);
  // The shortened rectangle sits at the top of the requested area.
  originY = (requestedHeight - pixelHeight) / pixelHeight;
}

void GRPVIEWPORT::FitToScreen(GRPSCREEN* screen) {
  if (!screen) return;
  Reset();
  SetSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
  SetPosition(0.0f, 0.0f);
  BuildOrthographic(1.0f);
}

void GRPVIEWPORT::Apply() {
  // Converting a negative float to unsigned is undefined in C++, so zero and below become 0;
  // fractions are cut off, not rounded.
  auto pixels = [](float value) { return value > 0.0f ? static_cast<unsigned>(value) : 0u; };
  GRPGL::SetViewportEx(static_cast<int>(pixels(pixelWidth * originX)), static_cast<int>(pixels(pixelHeight * originY)),
                       pixels(pixelWidth * extentWidth), pixels(pixelHeight * extentHeight), pixels(pixelWidth),
                       pixels(pixelHeight));
}

void GRPVIEWPORT::PopViewport() { GRPGL::PopViewport(); }

void GRPVIEWPORT::BuildCenteredOrthographic() {
  Apply();
  aspect = pixelWidth / pixelHeight;
  float x = halfWidth;
  centeredOrthographic.Ortho(-x, x, -x / aspect, x / aspect, nearPlane, farPlane);
  projectionType = CENTERED_ORTHOGRAPHIC;
}

void GRPVIEWPORT::BuildPerspective() {
  Apply();
  aspect = pixelWidth / pixelHeight;
  // The angle in single precision with 3.141592, as the projections were
  // always built; the field of view is the full horizontal angle.
  float angle = fieldOfView * 3.141592f / 360.0f;
  // Dividing by 360 instead of 180 has already halved the angle, so c is half the width of the
  // near plane. A field of 90 degrees gives a tangent of about 1 and c about equal to nearPlane;
  // at aspect 2 the half height is c / 2.
  float c = std::tan(angle) * nearPlane;
  perspective.Frustum(-c, c, -c / aspect, c / aspect, nearPlane, farPlane);
  projectionType = PERSPECTIVE;
}

void GRPVIEWPORT::BuildOrthographic(float scale) {
  Apply();
  screenOrthographic.OrthoFlipped(0.0f, pixelWidth * scale, 0.0f, pixelHeight * scale, nearPlane, farPlane);
  projectionType = SCREEN_ORTHOGRAPHIC;
}

bool GRPVIEWPORT::UpdateProjection() {
  switch (projectionType) {
    case CENTERED_ORTHOGRAPHIC: BuildCenteredOrthographic(); break;
    case PERSPECTIVE: BuildPerspective(); break;
    // The scale is not stored, so a rebuild goes back to 1 whatever BuildOrthographic was last
    // given.
    case SCREEN_ORTHOGRAPHIC: BuildOrthographic(1.0f); break;
    default: break;
  }
  return true;
}

// The pointer leads into this object: the caller must not delete it, and a later Build of the same
// type changes the matrix behind it.
GRPMATRIX* GRPVIEWPORT::GetProjection() {
  switch (projectionType) {
    case CENTERED_ORTHOGRAPHIC: return &centeredOrthographic;
    case PERSPECTIVE: return &perspective;
    case SCREEN_ORTHOGRAPHIC: return &screenOrthographic;
    default: return nullptr;
  }
}

GRPPOINT GRPVIEWPORT::NormalizedToView(float u, float v, float z) const {
  return GRPPOINT(2.0f * u - 1.0f, (2.0f * v - 1.0f) / aspect, z);
}

GRPPOINT GRPVIEWPORT::NormalizedToView(GRPPOINT point) const { return NormalizedToView(point.x, point.y, point.z); }

GRPPOINT GRPVIEWPORT::NormalizedToViewFlipped(float u, float v, float z) const {
  return GRPPOINT(2.0f * u - 1.0f, (1.0f - 2.0f * v) / aspect, z);
}

GRPPOINT GRPVIEWPORT::NormalizedToViewFlipped(GRPPOINT point) const {
  return NormalizedToViewFlipped(point.x, point.y, point.z);
}

// Undoes NormalizedToView: at aspect 2, y = 0.25 gives (0.25 + 0.5) / 1 = 0.75. The flipped form
// gives 0.25 for the same y.
GRPPOINT GRPVIEWPORT::ViewToNormalized(float x, float y) const {
  return GRPPOINT((x + 1.0f) / 2.0f, (y + 1.0f / aspect) / (2.0f / aspect), 0.0f);
}

GRPPOINT GRPVIEWPORT::ViewToNormalizedFlipped(float x, float y) const {
  return GRPPOINT((x + 1.0f) / 2.0f, (y - 1.0f / aspect) / (-2.0f / aspect), 0.0f);
}

GRPPOINT GRPVIEWPORT::PixelToView(float px, float py) const {
  // Undoes the origin and extent that Apply used. With a pixelWidth of 800, originX 0 and
  // extentWidth 0.5, pixel 200 gives 0.25 / 0.5 = 0.5, the middle of the rectangle, so view x is
  // 0.
  float u = (px / pixelWidth - originX) / extentWidth;
  float v = (py / pixelHeight - originY) / extentHeight;
  return GRPPOINT(2.0f * u - 1.0f, (2.0f * v - 1.0f) / aspect, 0.0f);
}

GRPPOINT GRPVIEWPORT::PixelToView(GRPPOINT point) const { return PixelToView(point.x, point.y); }
