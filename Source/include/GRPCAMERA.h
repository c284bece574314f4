// A transform node that looks into the scene: its world transform, an
// optional target node and an optional up node give a look-at view matrix;
// its own viewport gives the projection. Target mode 0 is a free camera
// looking down its node's -z, 1 looks at the target node.
#pragma once

#include "GRPBB.h"
#include "GRPFRUSTUM.h"
#include "GRPNODE.h"
#include "GRPVIEWPORT.h"

class GRPRENDERTARGET;
class GRPTEXTURE;

class GRPCAMERA : public GRPNODE {
 public:
  enum TARGETMODE { FREE = 0, LOOKAT = 1 };

  GRPCAMERA();
  ~GRPCAMERA() override;

  // ---- virtual interface
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;
  // Derives eye, target point and up direction from the nodes.
  virtual void UpdateMatrices();
  // Copies the viewport into the camera's own; true.
  virtual bool SetViewport(GRPVIEWPORT* viewport);
  virtual GRPMATRIX& GetViewMatrix() { return viewMatrix; }
  int GetSubjectType() override { return 23; }

  void ResetDefaults();
  // Updates the node and rebuilds the view matrix.
  void BuildViewMatrix();
  GRPMATRIX CopyViewMatrix() const { return viewMatrix; }
  GRPVIEWPORT* GetViewport() { return &viewport; }

  // ---- target and up nodes (not owned)
  // A node switches look-at on; null switches it off and keeps the old node.
  void SetTarget(GRPNODE* node);
  GRPNODE* GetTarget() const { return target; }
  void SetTargetEnabled(int mode) { targetMode = mode; }
  int GetTargetMode() const { return targetMode; }
  void SetUpNode(GRPNODE* node) { upNode = node; }
  GRPNODE* GetUpNode() const { return upNode; }

  // ---- stored settings
  void SetUpVector(float x, float y, float z) { upVector.Set(x, y, z); }
  void SetUpVector(const GRPVECTOR& v) { upVector.Set(v.x, v.y, v.z); }
  GRPVECTOR& GetUpVector() { return upVector; }
  void SetEyePosition(float x, float y, float z) { eyePosition.Set(x, y, z); }
  GRPVECTOR& GetEyePosition() { return eyePosition; }
  void SetLookDirection(float x, float y, float z) { lookDirection.Set(x, y, z); }
  GRPVECTOR& GetLookDirection() { return lookDirection; }

  void SetFieldOfView(float degrees) { fieldOfView = degrees; }
  float GetFieldOfView() const { return fieldOfView; }
  void SetFocalLength(float millimetres, bool use) {
    focalLength = millimetres;
    useFocalLength = use;
  }
  float GetFocalLength() const { return focalLength; }
  bool GetUseFocalLength() const { return useFocalLength; }
  void SetUseFocalLength(bool flag) { useFocalLength = flag; }
  // Field of view from the focal length (whatever the use flag says), then
  // BuildViewMatrix.
  void ApplyFocalLength();

  void SetNearPlane(float value) { nearPlane = value; }
  float GetNearPlane() const { return nearPlane; }
  void SetFarPlane(float value) { farPlane = value; }
  float GetFarPlane() const { return farPlane; }
  void SetAspectWidth(float value) { aspectWidth = value; }
  void SetAspectHeight(float value) { aspectHeight = value; }
  void SetAspect(float width, float height) {
    aspectWidth = width;
    aspectHeight = height;
  }
  float GetAspectWidth() const { return aspectWidth; }
  float GetAspectHeight() const { return aspectHeight; }
  void SetSecondSize(float width, float height) {
    secondWidth = width;
    secondHeight = height;
  }
  float GetSecondWidth() const { return secondWidth; }
  float GetSecondHeight() const { return secondHeight; }
  void SetSpareAngle(float value) { spareAngle = value; }
  float GetSpareAngle() const { return spareAngle; }
  void SetSpare(int index, float value) {
    if (index >= 0 && index < 3) spare[index] = value;
  }
  float GetSpare(int index) const { return index >= 0 && index < 3 ? spare[index] : 0.0f; }
  bool GetPropertiesRead() const { return propertiesRead; }
  void SetPropertiesRead(bool flag) { propertiesRead = flag; }

  // ---- basis of the last view matrix
  GRPVECTOR& GetBackwardAxis() { return backwardAxis; }
  GRPVECTOR& GetSideAxis() { return sideAxis; }
  GRPVECTOR& GetTrueUpAxis() { return trueUpAxis; }
  GRPVECTOR& GetEye() { return eye; }
  GRPVECTOR& GetTargetPoint() { return targetPoint; }
  GRPVECTOR& GetUpDirection() { return upDirection; }

  // ---- render textures
  // A depth (kind 8) or colour texture of w x h attached to a new render
  // target that replaces the previous one: a 2-D texture in look-at mode, an
  // empty cube map otherwise, named after the camera, with a library
  // material of that name. False, leaving the render target alone, for a
  // zero size or a texture or material that cannot be made.
  bool CreateDepthRenderTexture(uint32_t width, uint32_t height);
  bool CreateDiffuseRenderTexture(uint32_t width, uint32_t height);
  GRPRENDERTARGET* GetRenderTarget() const { return renderTarget; }
  // Owned by the render target they are attached to.
  GRPTEXTURE* GetRenderTexture() const { return colourTexture; }
  GRPTEXTURE* GetDepthTexture() const { return depthTexture; }
  // Deletes the render target, its texture and the library material made
  // for that texture.
  void DeleteRenderTarget();

  // Built from the camera on request; nothing culls by it.
  GRPFRUSTUM* GetFrustum() { return &frustum; }

  // Settings of another camera; nodes, use flag and viewport stay.
  void CopyFrom(GRPCAMERA& other);

  // ---- movement (one move step along an axis of the last view matrix)
  void MoveForward();
  void MoveBackward();
  void MoveUp();
  void MoveDown();
  void MoveRight();
  void MoveLeft();
  void SetMoveStep(float distance) { moveStep = distance; }
  float GetMoveStep() const { return moveStep; }
  // Places the camera on a sphere around the target node (angles in
  // radians); false.
  bool Orbit(float azimuth, float polar);
  // Picking is not supported: the default ray whatever the point.
  GRPRAY GetPickRay(float x, float y);

 protected:
  // Tells the observers once that the camera goes; a derived class calls it
  // first in its own destructor, so they hear its kind.
  void AnnounceDestruction();

 private:
  bool CreateRenderTexture(uint32_t width, uint32_t height, bool depth);
  // Takes the library's material for the render target's texture out of the
  // library and deletes it.
  void DropTargetMaterial();
  void Move(const GRPVECTOR& axis, float sign);

  int targetMode = FREE;
  GRPMATRIX viewMatrix;
  GRPVECTOR eyePosition;
  GRPVECTOR upVector{0.0f, 1.0f, 0.0f};
  GRPVECTOR lookDirection{0.0f, 0.0f, -1.0f};
  float aspectWidth = 1080.0f, aspectHeight = 960.0f;
  float secondWidth = 1080.0f, secondHeight = 960.0f;
  float nearPlane = 1.0f, farPlane = 10000000.0f;
  float fieldOfView = 54.0f;
  float spareAngle = 43.456f;
  float focalLength = 35.0f;
  float spare[3] = {0.0f, 0.0f, 0.0f};
  bool useFocalLength = false;
  GRPNODE* target = nullptr;
  GRPNODE* upNode = nullptr;
  GRPVIEWPORT viewport;
  GRPVECTOR backwardAxis, sideAxis, trueUpAxis;
  GRPVECTOR eye, targetPoint, upDirection{0.0f, 1.0f, 0.0f};
  GRPVECTOR sideStepAxis;
  GRPRENDERTARGET* renderTarget = nullptr;
  GRPTEXTURE* depthTexture = nullptr;
  GRPTEXTURE* colourTexture = nullptr;
  GRPFRUSTUM frustum;
  float moveStep = 0.2f;
  bool propertiesRead = false;
  bool destructionAnnounced = false;
};
