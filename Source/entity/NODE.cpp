// QUORL::NODE: construction, setters, derived values and the matrices.
//
// Sections: construction, parent, setters, derived values, animation,
// matrices, decomposition, Show.
#include "NODE.h"

#include <cmath>

#include "GRPSTRING.h"
#include "LOG.h"

namespace QUORL {

namespace {
// Keeps a transform either as position, rotation (angles or a quaternion) and scale, or as one
// explicit matrix, and turns it into local and world matrices. Setters store values and raise
// changed flags; UpdateLocalMatrix then rebuilds local as T x R x S, and UpdateWorldMatrix
// multiplies it down the parent chain. The world step reads the ancestors' local matrices as they
// stand, so in a tree the local updates must come before the world updates. Matrices are
// column-major with the translation in elements 12 to 14, and angles are in degrees.
constexpr float DegreesPerRadian = 57.29578f;
constexpr double DecomposeEpsilon = 1e-11;
constexpr float TargetDistanceEpsilon = 0.0001f;
constexpr float StopAngle = 1.0f;  // degrees
}  // namespace

// ============================================================ construction

NODE::NODE() {
  world.LoadIdentity();
  local.LoadIdentity();
  geometry.LoadIdentity();
}

NODE::~NODE() {
  DEBUG::Print(DEBUG::LEVEL_VERBOSE, "QUORL::NODE::~NODE", "Delete Node %p %s", static_cast<void*>(this), name.c_str());
}

void NODE::CopyFrom(const NODE& other) {
  *this = other;
  // The source's flags may be clear; raising them makes the next UpdateLocalMatrix rebuild the
  // copy's matrices from its own values.
  scaleChanged = translationChanged = rotationChanged = true;
}

// ============================================================ parent

bool NODE::SetParent(NODE* node) {
  if (node == parent) return true;
  // The walk starts at node itself, so a node is also refused as its own parent. UpdateChain
  // recurses along parent and would never end on a loop. A null node skips the walk and simply
  // detaches.
  for (NODE* ancestor = node; ancestor; ancestor = ancestor->parent) {
    if (ancestor == this) {
      DEBUG::Print(3, "QUORL::NODE::SetParent", "%s cannot be a child of its own descendant %s", name.c_str(),
                   node->name.c_str());
      return false;
    }
  }
  if (parent) parent->childCount--;
  parent = node;
  if (parent) parent->childCount++;
  return true;
}

// ============================================================ setters

void NODE::LeaveMatrixMode() {
  if (!matrixMode) return;
  // SetMatrix writes local as well as explicitMatrix, so local can be decomposed here even when no
  // update has run since.
  DecomposeMatrix(local, position, rotation, scale);
  matrixMode = false;
  // The decomposed rotation is a set of angles.
  quaternionMode = false;
  scaleChanged = translationChanged = rotationChanged = true;
}

void NODE::SetPosition(float x, float y, float z) {
  // Matrix mode is not left here, unlike in SetPositionV: while an explicit matrix is set,
  // UpdateLocalMatrix keeps using that matrix, and a later LeaveMatrixMode overwrites this
  // position.
  position.Set(x, y, z);
  translationChanged = true;
}

void NODE::SetPositionV(const GRPVECTOR& v) {
  LeaveMatrixMode();
  SetPosition(v.x, v.y, v.z);
}

void NODE::SetPositionW(const GRPVECTOR& v) {
  LeaveMatrixMode();
  position.Set(v.x, v.y, v.z, v.w);
  translationChanged = true;
}

void NODE::Translate(float dx, float dy, float dz) {
  position.Set(position.x + dx, position.y + dy, position.z + dz);
  translationChanged = true;
}

void NODE::SetRotation(float x, float y, float z) {
  LeaveMatrixMode();
  quaternionMode = false;
  rotation.Set(x, y, z);
  rotationChanged = true;
}

void NODE::SetRotationV(const GRPVECTOR& v) {
  LeaveMatrixMode();
  rotation.Set(v.x, v.y, v.z);
  rotationChanged = true;
}

void NODE::SetRotationW(const GRPVECTOR& v) {
  rotation.Set(v.x, v.y, v.z, v.w);
  rotationChanged = true;
}

void NODE::Rotate(float dx, float dy, float dz) {
  rotation.Set(rotation.x + dx, rotation.y + dy, rotation.z + dz);
  rotationChanged = true;
}

void NODE::SetQuaternion(float x, float y, float z, float w) {
  LeaveMatrixMode();
  quaternion.Set(x, y, z, w);
  quaternion.Normalize();
  quaternionMode = true;
  rotationChanged = true;
}

void NODE::SetQuaternionD(const QuaternionD& q) {
  SetQuaternion(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w));
}

void NODE::SetQuaternionV(const GRPVECTOR& q) { SetQuaternion(q.x, q.y, q.z, q.w); }

void NODE::SetQuaternionRaw(float x, float y, float z, float w) {
  LeaveMatrixMode();
  // Kept as given, without SetQuaternion's normalising; UpdateLocalMatrix normalises a copy before
  // it builds the rotation matrix.
  quaternion.Set(x, y, z, w);
  quaternionMode = true;
  rotationChanged = true;
}

void NODE::SetScale(float x, float y, float z) {
  scale.Set(x, y, z);
  scaleChanged = true;
}

void NODE::ScaleBy(float a, float b, float c) {
  scale.Set(scale.x * a, scale.y * b, scale.z * c);
  scaleChanged = true;
}

void NODE::SetMatrix(const float* elements16) {
  matrixMode = true;
  explicitMatrix.Set(elements16);
  local.Set(elements16);
}

void NODE::SetGeometryTransform(float a, float b, float c, float d, float e, float f, float g, float h, float l) {
  GRPMATRIX translation, rotationXYZ, scaling;
  translation.SetTranslation(a, b, c);
  rotationXYZ.RotateXYZ(d, e, f);  // Rz x Ry x Rx
  scaling.Scale(g, h, l);
  geometry.SetProduct(translation, rotationXYZ);
  // The result is T x R x S: a point is scaled first, then turned, then moved. SetProduct has to
  // allow its result to be one of its operands.
  geometry.SetProduct(geometry, scaling);
}

void NODE::ResetTransform() {
  position.Set(0, 0, 0);
  rotation.Set(0, 0, 0);
  scale.Set(1, 1, 1);
  translationMatrix.LoadIdentity();
  rotationMatrix.LoadIdentity();
  scaleMatrix.LoadIdentity();
  local.LoadIdentity();
  world.LoadIdentity();
  // UpdateLocalMatrix works out ownMirror only when scaleChanged is set, so without this a former
  // negative scale would leave the node marked as mirrored.
  scaleChanged = translationChanged = rotationChanged = true;
  matrixMode = false;
}

// ============================================================ derived values

GRPVECTOR NODE::GetWorldPosition() {
  // Only this node's local matrix is refreshed: a value set on an ancestor counts once that
  // ancestor's own UpdateLocalMatrix has run.
  UpdateLocalMatrix();
  UpdateWorldMatrix();
  return world.TransformPoint(0, 0, 0);
}

GRPVECTOR NODE::GetWorldAngles() const {
  // The angles come from where +Z points in the last computed world matrix; one direction cannot
  // show roll, so Z is 0. A direction of (1, 0, 0) gives Y = 90, and (0, 1, 0) gives X = -90.
  GRPVECTOR forward = world.TransformDirection(0, 0, 1);
  if (forward.Length() == 0.0f) return GRPVECTOR(0, 0, 0);
  forward.Normalize();
  const float y = std::fmax(-1.0f, std::fmin(1.0f, forward.y));
  return GRPVECTOR(std::asin(-y) * DegreesPerRadian, std::atan2(forward.x, forward.z) * DegreesPerRadian, 0);
}

GRPVECTOR NODE::GetAnglesTo(float x, float y, float z) {
  const GRPVECTOR here = GetWorldPosition();
  GRPVECTOR d(x - here.x, y - here.y, z - here.z);
  const float length = d.Length();
  if (length <= TargetDistanceEpsilon) return GRPVECTOR(0, 0, 0);
  d = d / length;
  // Rounding can push a unit component just past 1, where asin returns NaN.
  const float ny = std::fmax(-1.0f, std::fmin(1.0f, d.y));
  return GRPVECTOR(std::asin(-ny) * DegreesPerRadian, std::atan2(d.x, d.z) * DegreesPerRadian, 0);
}

void NODE::TurnTowards(float x, float y, float z, float speed, bool smooth) {
  const GRPVECTOR here = GetWorldPosition();
  // Tested here as well because GetAnglesTo answers (0, 0, 0) for a target this close, which would
  // pass for a real heading and turn the node.
  if (GRPVECTOR(x - here.x, y - here.y, z - here.z).Length() <= TargetDistanceEpsilon) return;
  const GRPVECTOR target = GetAnglesTo(x, y, z);
  // Each difference wrapped into [-180, 180]: the shorter way round.
  float delta[3] = {std::remainder(target.x - rotation.x, 360.0f), std::remainder(target.y - rotation.y, 360.0f),
                    std::remainder(0.0f - rotation.z, 360.0f)};
  // Going from -170 to 170 gives a delta of -20, not 340. The largest delta decides both the stop
  // and the easing, so all three axes close by the same proportion.
  float largest = 0.0f;
  for (float d : delta) largest = std::fmax(largest, std::fabs(d));
  if (!(largest >= StopAngle)) return;
  float factor = 1.0f;
  if (smooth) {
    // Large errors close fast (0.2 of the way), small ones slowly (0.01).
    const float u = largest / 180.0f;
    // An error of 180 gives u = 1 and a factor of 0.2; 90 gives 0.75 * 0.19 + 0.01 = 0.1525, about
    // 13.7 degrees in one call at speed 1. The step is per call, not per second.
    factor = (1.0f - (1.0f - u) * (1.0f - u)) * 0.19f + 0.01f;
  }
  Rotate(delta[0] * factor * speed, delta[1] * factor * speed, delta[2] * factor * speed);
}

void NODE::TurnTowardsNode(NODE* target, float speed, bool smooth) {
  if (!target) return;
  const GRPVECTOR point = target->GetWorldPosition();
  TurnTowards(point.x, point.y, point.z, speed, smooth);
}

// ============================================================ animation

void NODE::Animate(const ANIMATION::CHANNEL* channel) {
  if (!channel) return;
  // Needs four floats, as visibility sits in the last one. Rotation and quaternion channels switch
  // quaternionMode off and on, so the one applied later wins.
  const float* v = channel->value;
  switch (channel->property) {
    case ANIMATION::PROPERTY_TRANSLATION: SetPosition(v[0], v[1], v[2]); break;
    case ANIMATION::PROPERTY_ROTATION: SetRotation(v[0], v[1], v[2]); break;
    case ANIMATION::PROPERTY_SCALE: SetScale(v[0], v[1], v[2]); break;
    case ANIMATION::PROPERTY_VISIBILITY: visibility = v[3]; break;
    case ANIMATION::PROPERTY_QUATERNION: SetQuaternion(v[0], v[1], v[2], v[3]); break;
    default: break;
  }
}

// ============================================================ matrices

namespace {

// Rz x Ry x Rx in closed form, single precision: the product of the three
// axis rotations without building them (this runs for every dirty node of
// every frame).
void EulerRotation(GRPMATRIX& r, float xdegrees, float ydegrees, float zdegrees) {
  constexpr float radiansPerDegree = 3.14159265358979f / 180.0f;
  const float x = xdegrees * radiansPerDegree, y = ydegrees * radiansPerDegree, z = zdegrees * radiansPerDegree;
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  // e[0..2] is where +X goes and e[8..10] where +Z goes; the X turn acts first. With y = 90 alone,
  // e[8] is 1 and e[10] is 0, so +Z turns to +X. DecomposeMatrix solves these same terms, so a
  // change of order or sign must be made in both.
  float* e = r.elements;
  e[0] = cz * cy;
  e[1] = sz * cy;
  e[2] = -sy;
  e[3] = 0;
  e[4] = cz * sy * sx - sz * cx;
  e[5] = sz * sy * sx + cz * cx;
  e[6] = cy * sx;
  e[7] = 0;
  e[8] = cz * sy * cx + sz * sx;
  e[9] = sz * sy * cx - cz * sx;
  e[10] = cy * cx;
  e[11] = 0;
  e[12] = e[13] = e[14] = 0;
  e[15] = 1;
}

}  // namespace

void NODE::UpdateLocalMatrix() {
  if (matrixMode) {
    local = explicitMatrix;
    return;
  }
  if (!scaleChanged && !translationChanged && !rotationChanged) return;
  if (scaleChanged) {
    scaleMatrix.Scale(scale.x, scale.y, scale.z);
    // An odd number of negative factors flips handedness: (-1, 1, 1) mirrors, (-1, -1, 1) does
    // not.
    ownMirror = scale.x * scale.y * scale.z < 0.0f;
  }
  if (rotationChanged) {
    if (quaternionMode) {
      QuaternionD q = quaternion;
      q.Normalize();
      rotationMatrix.FromQuaternion(GRPVECTOR(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                                              static_cast<float>(q.w)));
    } else {
      EulerRotation(rotationMatrix, rotation.x, rotation.y, rotation.z);
    }
  }
  if (translationChanged) translationMatrix.SetTranslation(position.x, position.y, position.z);
  // T x R x S: R's columns scaled, the translation in the last column.
  const float* r = rotationMatrix.elements;
  const float* s = scaleMatrix.elements;
  float* e = local.elements;
  for (int column = 0; column < 3; column++) {
    // s[0], s[5] and s[10] are the diagonal, so a scale of (2, 3, 4) multiplies R's columns by 2,
    // 3 and 4. A part whose flag is clear is reused from the last build.
    const float factor = s[5 * column];
    for (int row = 0; row < 4; row++) e[4 * column + row] = r[4 * column + row] * factor;
  }
  e[12] = translationMatrix.elements[12];
  e[13] = translationMatrix.elements[13];
  e[14] = translationMatrix.elements[14];
  e[15] = 1.0f;
  scaleChanged = translationChanged = rotationChanged = false;
}

void NODE::UpdateChain() {
  if (!parent) {
    worldMirror = ownMirror;
    return;
  }
  // Ancestors go first, so the product below uses a parent brought up to date in this same call.
  // Each call walks the whole chain, at a cost that grows with depth.
  parent->UpdateChain();
  world.SetProduct(parent->GetWorldMatrixOrLocal(), local);
  // Two mirrors cancel: a mirrored node under a mirrored parent comes out unmirrored.
  worldMirror = ownMirror != parent->worldMirror;
}

void NODE::UpdateWorldMatrix() {
  if (!parent) {
    world = local;
    worldMirror = ownMirror;
    return;
  }
  UpdateChain();
}

// ============================================================ decomposition

void NODE::DecomposeMatrix(const GRPMATRIX& m, GRPVECTOR& position, GRPVECTOR& rotation, GRPVECTOR& scale) {
  position.Set(m[12], m[13], m[14]);
  double column[3][3];
  double length[3];
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) column[c][r] = m[4 * c + r];
    // Each column of T x R x S is a unit axis times its scale factor, so the length gives that
    // factor without its sign. A column of almost no length is not divided.
    length[c] = std::sqrt(column[c][0] * column[c][0] + column[c][1] * column[c][1] + column[c][2] * column[c][2]);
    if (length[c] > DecomposeEpsilon)
      for (double& e : column[c]) e /= length[c];
  }
  scale.Set(static_cast<float>(length[0]), static_cast<float>(length[1]), static_cast<float>(length[2]));
  // column[c][r] is element 4c + r: m0 m1 m2 | m4 m5 m6 | m8 m9 m10.
  const double m2 = std::fmax(-1.0, std::fmin(1.0, column[0][2]));
  const double c = std::sqrt(1.0 - m2 * m2);
  double x, y = std::asin(-m2), z;
  if (c > DecomposeEpsilon) {
    // Both arguments carry the factor cos(y), which is positive here and so does not change atan2.
    // Y always lands in [-90, 90]: a turn of y = 120 comes back as y = 60 with X and Z half a turn
    // round, the same orientation.
    x = std::atan2(column[1][2], column[2][2]);
    z = std::atan2(column[0][1], column[0][0]);
  } else {  // gimbal lock: the X and Z turns share one axis
    // Only the combined turn can be recovered, so Z is set to 0 and X takes it all: angles (30,
    // 90, 10) come back as (20, 90, 0).
    x = std::atan2(-column[2][1], column[1][1]);
    z = 0.0;
  }
  rotation.Set(static_cast<float>(x) * DegreesPerRadian, static_cast<float>(y) * DegreesPerRadian,
               static_cast<float>(z) * DegreesPerRadian);
}

// ============================================================ Show

void NODE::Show() {
  const char* source = "QUORL::NODE::Show";
  DEBUG::Print(1, source, "------ Node: %s", name.c_str());
  if (parent) DEBUG::Print(1, source, "Parent: %s", parent->name.c_str());
  const auto printMatrix = [source](const char16_t* title, const GRPMATRIX& matrix) {
    GRPSTRING line(title);
    line += matrix.ToText();
    DEBUG::PrintW(1, source, u"%ls", line.Get());
  };
  printMatrix(u"Translation:", translationMatrix);
  printMatrix(u"Rotation:", rotationMatrix);
  printMatrix(u"Scale:", scaleMatrix);
  // Refreshes world alone; the three matrices above are shown as the last UpdateLocalMatrix left
  // them.
  UpdateWorldMatrix();
  printMatrix(u"World:", world);
}

}  // namespace QUORL
