// QUORL::NODE: the transform of the entity layer, and QuaternionD, the
// double-precision quaternion that nodes store and animations interpolate.
//
// A node holds a position, a rotation (Euler angles in degrees, a quaternion,
// or an explicit matrix) and a scale, an optional parent, and the cached
// local and world matrices that entities, cameras and lights read. The local
// matrix is T x (Rz x Ry x Rx) x S: X turns first. Setters only mark parts
// changed; UpdateLocalMatrix rebuilds just those parts and UpdateWorldMatrix
// chains the parents.
//
// Nodes made by Create live in a process-wide registry that releases them at
// teardown (DeleteAll); a node released by anyone else must leave it first
// (Unregister). The registry is locked: the load thread and the main thread
// make nodes at once.
//
// Sections: QuaternionD, the node (registry, name and parent, setters,
// getters, derived values, matrices).
#pragma once

#include <cstdint>
#include <string>

#include "ANIMATION.h"
#include "GRPMATRIX.h"
#include "GRPVECTOR.h"

// ================================================================ QuaternionD

struct QuaternionD {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;

  QuaternionD() = default;
  QuaternionD(double qx, double qy, double qz, double qw) : x(qx), y(qy), z(qz), w(qw) {}

  void Set(double qx, double qy, double qz, double qw);
  // The rotation Rz x Ry x Rx of the angles in degrees.
  void FromEuler(double xdegrees, double ydegrees, double zdegrees);
  // Divides by the length; a zero quaternion stays as it is.
  void Normalize();
  double Dot(const QuaternionD& other) const;
  // Spherical interpolation the short way round; nearly equal ends
  // (dot above 0.9995) are interpolated linearly. The result is normalised.
  static QuaternionD Slerp(const QuaternionD& a, const QuaternionD& b, double t);
};

namespace QUORL {

// ================================================================ NODE

class NODE : public ANIMATION::ANIMABLE {
 public:
  NODE();
  NODE(const NODE&) = default;
  // Copies every field, the parent included (its child count is not changed).
  NODE& operator=(const NODE&) = default;
  // Prints "Delete Node <address> <name>" (verbose); releases nothing.
  ~NODE() override;

  // ---------------------------------------------------------- registry
  // A new node named "Node " + the number of nodes registered before it.
  static NODE* Create();
  // Deletes every registered node in order and empties the registry.
  static void DeleteAll();
  // Takes the node out of the registry without deleting it; false when it
  // was not there.
  static bool Unregister(NODE* node);
  static int GetRegistryCount();

  // operator=, then every part of the local matrix marked changed.
  void CopyFrom(const NODE& other);

  // ---------------------------------------------------------- name, parent, id
  void SetName(std::string text) { name = std::move(text); }
  const std::string& GetName() const { return name; }
  // Keeps both parents' child counts. A parent that is the node itself or
  // one of its descendants would make a loop: it is refused (false, logged).
  bool SetParent(NODE* node);
  NODE* GetParent() const { return parent; }
  int32_t GetChildCount() const { return childCount; }
  void SetUserId(int32_t id) { userId = id; }
  int32_t GetUserId() const { return userId; }
  float GetVisibility() const { return visibility; }
  void SetVisibility(float value) { visibility = value; }

  // ---------------------------------------------------------- setters
  // Those marked "leaves matrix mode" first turn an explicit matrix back
  // into position, rotation and scale; the others take effect only once
  // matrix mode is left.
  void SetPosition(float x, float y, float z);
  void SetPositionV(const GRPVECTOR& v);  // leaves matrix mode
  void SetPositionW(const GRPVECTOR& v);  // leaves matrix mode; all four components
  void Translate(float dx, float dy, float dz);
  void SetRotation(float x, float y, float z);  // leaves matrix mode; Euler mode
  void SetRotationV(const GRPVECTOR& v);        // leaves matrix mode; mode kept
  void SetRotationW(const GRPVECTOR& v);        // all four components
  void Rotate(float dx, float dy, float dz);
  void RotateV(const GRPVECTOR& v) { Rotate(v.x, v.y, v.z); }
  // Normalised; quaternion mode on. All three leave matrix mode.
  void SetQuaternion(float x, float y, float z, float w);
  void SetQuaternionD(const QuaternionD& q);
  void SetQuaternionV(const GRPVECTOR& q);
  // Stored as given, not normalised; leaves matrix mode; quaternion mode on.
  void SetQuaternionRaw(float x, float y, float z, float w);
  void SetScale(float x, float y, float z);
  void SetScaleV(const GRPVECTOR& v) { SetScale(v.x, v.y, v.z); }
  void SetUniformScale(float s) { SetScale(s, s, s); }
  void ScaleBy(float a, float b, float c);
  // Matrix mode on: the local matrix is this one (16 floats, column-major).
  void SetMatrix(const float* elements16);
  void SetMatrix(const GRPMATRIX& matrix) { SetMatrix(matrix.elements); }
  // T(a, b, c) x Rz(f) x Ry(e) x Rx(d) x S(g, h, l), for this node's own
  // geometry only; children do not inherit it.
  void SetGeometryTransform(float a, float b, float c, float d, float e, float f, float g, float h, float l);
  void ResetTransform();

  // ---------------------------------------------------------- getters
  const GRPVECTOR& GetPosition() const { return position; }
  const GRPVECTOR& GetRotation() const { return rotation; }
  const GRPVECTOR& GetScale() const { return scale; }
  const QuaternionD& GetQuaternion() const { return quaternion; }
  bool IsQuaternionMode() const { return quaternionMode; }
  bool IsMatrixMode() const { return matrixMode; }
  bool IsMirrored() const { return ownMirror; }
  bool IsWorldMirrored() const { return worldMirror; }
  const GRPMATRIX& GetLocalMatrix() const { return local; }
  const GRPMATRIX& GetRotationMatrix() const { return rotationMatrix; }
  GRPMATRIX& GetGeometryMatrix() { return geometry; }
  // The world matrix when the node has a parent, else the local matrix (the
  // world copy of a parentless node may be stale).
  const GRPMATRIX& GetWorldMatrixOrLocal() const { return parent ? world : local; }
  GRPMATRIX* GetWorldMatrix() { return &world; }

  // ---------------------------------------------------------- derived values
  // Updates both matrices, then the world matrix applied to the origin.
  GRPVECTOR GetWorldPosition();
  // Pitch and yaw (degrees) of the world forward axis (+z); zero when the
  // axis has no length.
  GRPVECTOR GetWorldAngles() const;
  // Pitch and yaw (degrees) that turn the forward axis towards the point;
  // zero within 0.0001 of it.
  GRPVECTOR GetAnglesTo(float x, float y, float z);
  // Turns part of the way towards the point each call (see NODE.cpp).
  void TurnTowards(float x, float y, float z, float speed, bool smooth);
  void TurnTowardsNode(NODE* target, float speed, bool smooth);
  // Logs the node's name, parent and matrices.
  void Show();

  // 1 position, 2 Euler rotation, 3 scale, 4 visibility (fourth value),
  // 6 quaternion; anything else is ignored.
  void Animate(const ANIMATION::CHANNEL* channel) override;

  // ---------------------------------------------------------- matrices
  void UpdateLocalMatrix();
  void UpdateWorldMatrix();
  // Position, Euler angles (degrees) and scale of a matrix.
  static void DecomposeMatrix(const GRPMATRIX& m, GRPVECTOR& position, GRPVECTOR& rotation, GRPVECTOR& scale);

 private:
  void LeaveMatrixMode();
  // The ancestors' part of UpdateWorldMatrix: world matrices and mirrors
  // from the top of the chain down, the top's world left as it is.
  void UpdateChain();

  std::string name;
  int32_t childCount = 0;
  float visibility = 1.0f;
  bool ownMirror = false;
  bool worldMirror = false;
  bool quaternionMode = false;
  bool matrixMode = false;
  GRPMATRIX explicitMatrix;
  QuaternionD quaternion;
  GRPMATRIX world;
  int32_t userId = 0;
  NODE* parent = nullptr;
  GRPVECTOR position{0, 0, 0, 0};
  GRPVECTOR rotation{0, 0, 0, 0};
  GRPVECTOR scale{1, 1, 1, 0};
  GRPMATRIX local;
  // The parts of the local matrix, each rebuilt only when it changed.
  GRPMATRIX rotationMatrix, scaleMatrix, translationMatrix;
  GRPMATRIX geometry;
  bool scaleChanged = true;
  bool translationChanged = true;
  bool rotationChanged = true;
};

}  // namespace QUORL
