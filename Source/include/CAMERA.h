// QUORL::CAMERA: the viewpoint of the entity layer.
//
// A camera turns a position, a viewing direction and a projection kind into
// the view and projection matrices that every entity-layer program reads
// from the uniform block "camera" (binding point 0, 144 bytes: projection
// at 0, view at 64, eye position at 128; one GL buffer for the process). It
// also carries the scene's sky (a full-screen entity drawn with the
// "skybox" program at the far plane), a view frustum, the mapping between
// pixels and world rays, and two keyboard-and-mouse free-fly schemes.
//
// Conventions: right-handed, +Y up, angles in degrees, column-major
// matrices with the GL clip depth range -1..1. Pixels count from the
// bottom-left corner (y upward), as the input layer's cursor does.
//
// Modes: 3 (default) yaw/pitch look, 4 orbit around the target, any other
// the stored front; projection kind 0 is orthographic in pixels with an
// identity view, 1 perspective.
//
// Sections: records (VIEWPORT, PLANE, FRUSTUM); the camera (life cycle,
// per frame, setters and getters, rays, movement and controls, fields).
#pragma once

#include <cstdint>
#include <string>

#include "ENTITY.h"
#include "GRPBB.h"
#include "GRPMATRIX.h"
#include "GRPVECTOR.h"
#include "NODE.h"

class INPDEVICE;

namespace QUORL {

class MATERIAL;

class CAMERA {
 public:
  // ============================================================ records

  struct VIEWPORT {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
  };

  // normal . p = distance for the points p of the plane.
  struct PLANE {
    GRPVECTOR normal{0, 1, 0, 0};
    float distance = 0.0f;

    PLANE() = default;
    // The normal is normalised; distance = normal . point.
    PLANE(const GRPVECTOR& point, const GRPVECTOR& planeNormal);
    // normal . p - distance, on x, y and z.
    float SignedDistance(const GRPVECTOR& p) const;
    // "(" + the normal's x, y, z + ") " + the distance.
    std::string ToText() const;
  };

  class FRUSTUM {
   public:
    enum SIDE { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_BOTTOM = 2, SIDE_TOP = 3, SIDE_FAR = 4, SIDE_NEAR = 5 };

    // The matrix becomes the camera's view; the planes come from the
    // process-wide active camera (nothing changes when there is none).
    void Update(const CAMERA& camera);
    // Inside or on every plane.
    bool ContainsPoint(const GRPVECTOR& point) const;
    // The box's centre through the matrix, tested with its world half
    // extents against every plane.
    bool ContainsBox(const BOUNDINGBOX& box, const GRPMATRIX& model) const;
    const PLANE& GetPlane(int side) const;
    std::string ToText() const;
    const GRPMATRIX& GetMatrix() const { return matrix; }

   private:
    GRPMATRIX matrix;
    // In the order top, bottom, right, left, far, near.
    PLANE topPlane, bottomPlane, rightPlane, leftPlane, farPlane, nearPlane;
  };

  // ============================================================ life cycle

  // Registers the sky programs "skybox" and "skyplane" when the shader
  // registry lacks them.
  CAMERA();
  // Detaches the shared screen plane from the sky first.
  ~CAMERA();
  CAMERA(const CAMERA&) = delete;
  CAMERA& operator=(const CAMERA&) = delete;

  // ============================================================ per frame

  // Clamps the pitch, rebuilds the view, the axes and (when asked) the
  // projection, moves the node and updates the frustum.
  void Update();
  // Applies the viewport and writes the "camera" block.
  void UploadUniforms();
  // The sky entity, when it has a material and a shader.
  void DrawSky();
  void ApplyViewport();
  // The block's GL buffer; -1 before the first upload on this context.
  static int32_t GetUniformBuffer();

  // ============================================================ setters and getters

  void SetPosition(float x, float y, float z);
  const GRPVECTOR& GetEye() const { return position; }
  void SetAngles(float yaw, float pitch, float roll);
  GRPVECTOR GetAngles() const { return GRPVECTOR(yaw, pitch, roll, 0); }
  void SetTarget(float x, float y, float z);
  const GRPVECTOR& GetTarget() const { return target; }
  const GRPVECTOR& GetFront() const { return front; }
  const GRPVECTOR& GetRight() const { return right; }
  const GRPVECTOR& GetUp() const { return up; }
  void SetDistance(float value) { distance = value; }
  float GetDistance() const { return distance; }
  void SetAspect(float value);
  void SetFieldOfView(float degrees);
  float GetAspect() const { return aspect; }
  float GetFieldOfView() const { return fieldOfView; }
  float GetNear() const { return nearPlane; }
  float GetFar() const { return farPlane; }
  void SetNear(float value);
  void SetFar(float value);
  void SetProjection(int32_t kind);
  int32_t GetProjection() const { return projectionKind; }
  void SetMode(int32_t value) { mode = value; }
  int32_t GetMode() const { return mode; }
  void SetViewport(int32_t width, int32_t height) { SetViewportRect(0, 0, width, height); }
  void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height);
  const VIEWPORT& GetViewport() const { return viewport; }
  const GRPMATRIX* GetProjectionMatrix() const { return &projection; }
  const GRPMATRIX* GetViewMatrix() const { return &view; }
  NODE* GetNode() { return &node; }
  void SetName(const std::string& text) { name = text; }
  const std::string& GetName() const { return name; }
  void SetParent(NODE* parent) { node.SetParent(parent); }
  void SetSkyMaterial(MATERIAL* material) { sky.SetMaterial(material); }
  ENTITY* GetSky() { return &sky; }
  const FRUSTUM& GetFrustum() const { return frustum; }
  bool IsChanged() const { return changed; }
  // The view and projection are rebuilt at the next Update.
  void MarkChanged() { changed = projectionDirty = true; }
  bool IsProjectionDirty() const { return projectionDirty; }
  void SetSensitivity(float x, float y) { sensitivity.Set(x, y, 1, 0); }
  void SetSpeed(float value) { speed = value; }
  float GetSpeed() const { return speed; }
  void SetLookButton(int32_t code) { lookButton = code; }
  // 0 front, 1 -front, 2 -right, 3 right, 4 up, 5 -up; else zero.
  GRPVECTOR GetDirection(int index) const;

  // ============================================================ rays

  // The ray through a pixel (y upward from the bottom) from the near plane
  // to the far plane.
  GRPRAY ScreenToWorldRay(float px, float py) const;
  // Pixel x, y (upward), depth z and clip w of a point; false when the
  // point is behind the camera (w <= 0).
  bool WorldToScreen(float x, float y, float z, float w, GRPVECTOR& out) const;
  // Backs off along z until the entity's mesh height fills the view.
  void FrameEntity(ENTITY* entity);

  // ============================================================ movement and controls

  // Turns by mouse counts; pitch stays within +-89.9.
  void Rotate(int32_t dx, int32_t dy, bool force);
  // Modes 2 and 3: MoveFree; mode 4: MoveOrbit; others nothing.
  void Move(int32_t code, float amount);
  void MoveFree(int32_t code, float amount);
  void MoveOrbit(int32_t code, float amount);
  // Mode 2: FlyPan; every other mode: FlyLook. Either device may be null.
  void FlyByKeys(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount);
  void FlyLook(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount);
  void FlyPan(INPDEVICE* keyboard, INPDEVICE* mouse, int32_t amount);

  // The narrowest field of view a projection is built with: stepping may
  // store 0, which no perspective can use.
  static constexpr float MinimumProjectedFieldOfView = 0.5f;

 private:
  // "skybox" and "skyplane", when the shader registry lacks them.
  static void RegisterSkyPrograms();
  void BuildView();
  void BuildProjection();

  NODE node;
  ENTITY sky;
  GRPVECTOR target{0, 0, 0, 0};
  GRPVECTOR position{0, 0, 6, 0};
  GRPVECTOR front{0, 0, -1, 0};
  GRPVECTOR right{0, 0, 0, 0};
  GRPVECTOR up{0, 1, 0, 0};
  float yaw = -90.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  GRPMATRIX projection;
  GRPMATRIX view;
  GRPVECTOR sensitivity{1, 1, 1, 0};
  float aspect = 1.6f;
  float speed = 0.01f;
  float fieldOfView = 45.0f;
  FRUSTUM frustum;
  std::string name;
  bool changed = true;
  bool projectionDirty = true;
  VIEWPORT viewport;
  int32_t lookButton = 111;  // the middle mouse button
  float lookFactor = 0.1f;
  int32_t projectionKind = 1;
  float nearPlane = 0.1f;
  float farPlane = 10000.0f;
  float distance = 5.0f;
  float wheelStep = 5.0f;
  int32_t mode = 3;
};

}  // namespace QUORL
