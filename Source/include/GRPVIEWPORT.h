// One rectangle of the window with the projection drawn into it: the
// rectangle as fractions of a pixel size, clip planes, and one projection
// matrix per type (1 centred orthographic, 2 perspective, 3 screen
// orthographic, y down, one unit per pixel).
#pragma once

#include "GRPMATRIX.h"
#include "GRPVECTOR.h"
#include "OBSERVER.h"

class GRPSCREEN;

class GRPVIEWPORT : public GRPNAMED {
 public:
  enum TYPE { CENTERED_ORTHOGRAPHIC = 1, PERSPECTIVE = 2, SCREEN_ORTHOGRAPHIC = 3 };

  GRPVIEWPORT();
  ~GRPVIEWPORT() override = default;
  GRPVIEWPORT(const GRPVIEWPORT& other);
  GRPVIEWPORT& operator=(const GRPVIEWPORT& other);

  void SetPosition(float x, float y);
  void GetPosition(float& x, float& y) const;
  void SetExtent(float width, float height);
  void GetExtent(float& width, float& height) const;
  void Reset();

  // Requested size; derives the pixel size (height shortened while the aspect
  // is locked) and the aspect.
  void SetSize(float width, float height);
  void GetSize(float& width, float& height) const;
  void GetPixelSize(float& width, float& height) const;

  void SetProjectionType(int type) { projectionType = type; }
  int GetProjectionType() const { return projectionType; }
  void SetNearFar(float nearPlane, float farPlane);
  void GetNearFar(float& nearPlane, float& farPlane) const;
  void SetHalfWidth(float value) { halfWidth = value; }
  float GetHalfWidth() const { return halfWidth; }
  void SetFieldOfView(float degrees) { fieldOfView = degrees; }
  float GetFieldOfView() const { return fieldOfView; }
  void SetAspect(float value) { aspect = value; }
  float GetAspect() const { return aspect; }

  // Only true acts: the option cannot be switched off again.
  void LockAspect(bool flag, float factor);
  bool IsAspectLocked() const { return aspectLocked; }
  float GetAspectFactor() const { return aspectFactor; }

  void FitToScreen(GRPSCREEN* screen);
  void Apply();
  void PopViewport();
  void BuildCenteredOrthographic();
  void BuildPerspective();
  void BuildOrthographic(float scale);
  bool UpdateProjection();
  // The matrix of the current type; null for a type other than 1, 2 or 3.
  GRPMATRIX* GetProjection();

  void SetCameraIndex(int index) { cameraIndex = index; }
  int GetCameraIndex() const { return cameraIndex; }
  bool HasCamera() const { return cameraIndex != -1; }
  void SetUserFlag(bool flag) { userFlag = flag; }
  bool GetUserFlag() const { return userFlag; }

  // "View" coordinates are those of a type-1 volume of half width 1.
  GRPPOINT NormalizedToView(float u, float v, float z) const;
  GRPPOINT NormalizedToView(GRPPOINT point) const;
  GRPPOINT NormalizedToViewFlipped(float u, float v, float z) const;
  GRPPOINT NormalizedToViewFlipped(GRPPOINT point) const;
  GRPPOINT ViewToNormalized(float x, float y) const;
  GRPPOINT ViewToNormalizedFlipped(float x, float y) const;
  GRPPOINT PixelToView(float px, float py) const;
  GRPPOINT PixelToView(GRPPOINT point) const;

 private:
  void CopyFrom(const GRPVIEWPORT& other);

  float originX = 0.0f, originY = 0.0f;
  float extentWidth = 1.0f, extentHeight = 1.0f;
  float pixelWidth = 0.0f, pixelHeight = 0.0f;
  float requestedWidth = 0.0f, requestedHeight = 0.0f;
  int projectionType = CENTERED_ORTHOGRAPHIC;
  float nearPlane = 0.1f, farPlane = 10000.0f;
  float halfWidth = 1.0f;
  float fieldOfView = 54.0f;
  float aspect = 0.0f;
  GRPMATRIX centeredOrthographic;
  GRPMATRIX perspective;
  GRPMATRIX screenOrthographic;
  bool aspectLocked = false;
  float aspectFactor = 0.0f;
  int cameraIndex = -1;
  bool userFlag = true;
};
