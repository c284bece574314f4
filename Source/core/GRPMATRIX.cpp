// 4×4 matrices and the rotation conversions.
//
// Element (row r, column c) is elements[4c + r]. Angles are turned into
// radians and their sines and cosines taken in double precision.
//
// Sections: construction, builders, rotations, products and transforms,
// inversion and read-out, quaternions, text.
#include "GRPMATRIX.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "GRPSTRING.h"

namespace {

// Four floats as one value: GCC and Clang map its arithmetic to SIMD
// instructions where the target has them, and to plain code elsewhere.
typedef float V4 __attribute__((vector_size(16)));

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

void SetIdentity(float* e) {
  std::memset(e, 0, 16 * sizeof(float));
  e[0] = e[5] = e[10] = e[15] = 1.0f;
}

// The quaternion formula shared by RotateAxis and FromQuaternion.
void FillFromQuaternion(float* e, float x, float y, float z, float w) {
  // The quaternion must have unit length, or the result is no pure rotation. (0, 0, 0, 1) gives
  // the identity; z = w = 0.7071 gives e[0] = 0, e[1] = 1 and e[4] = -1, the same as RotateZ(90).
  std::memset(e, 0, 16 * sizeof(float));
  e[0] = 1.0f - 2.0f * (y * y + z * z);
  e[1] = 2.0f * (x * y + w * z);
  e[2] = 2.0f * (x * z - w * y);
  e[4] = 2.0f * (x * y - w * z);
  e[5] = 1.0f - 2.0f * (x * x + z * z);
  e[6] = 2.0f * (y * z + w * x);
  e[8] = 2.0f * (x * z + w * y);
  e[9] = 2.0f * (y * z - w * x);
  e[10] = 1.0f - 2.0f * (x * x + y * y);
  e[15] = 1.0f;
}

// Local copies of the vector operations that the view builders use, so the
// builders run without calls (the same arithmetic as GRPVECTOR's).
inline float Dot3(const GRPVECTOR& a, const GRPVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The operand order sets the sign: (0,1,0) with (0,0,1) gives (1,0,0), and swapping them gives
// (-1,0,0). The view builders depend on this for their handedness.
inline GRPVECTOR Cross3(const GRPVECTOR& a, const GRPVECTOR& b) {
  return GRPVECTOR(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// GRPVECTOR::Normalize: vectors of length 1e-6 or less stay as they are.
inline void Normalize3(GRPVECTOR& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (std::fabs(length) > 1e-6f) {
    const float inverse = 1.0f / length;
    v.x *= inverse;
    v.y *= inverse;
    v.z *= inverse;
  }
}

}  // namespace

// ---------------------------------------------------------------- construction

GRPMATRIX::GRPMATRIX(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8, float e9,
                     float e10, float e11, float e12, float e13, float e14, float e15)
    : elements{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15} {}

GRPMATRIX::GRPMATRIX(const float* e16) { std::memcpy(elements, e16, sizeof(elements)); }

void GRPMATRIX::Set(const GRPMATRIX& other) { *this = other; }

// memmove allows e16 to overlap this matrix's own array, for instance a pointer obtained from
// GetElements.
void GRPMATRIX::Set(const float* e16) { std::memmove(elements, e16, sizeof(elements)); }

void GRPMATRIX::CopyFrom(const float* e16) { std::memmove(elements, e16, sizeof(elements)); }

void GRPMATRIX::SetFromDoubles(const double* e16) {
  for (int i = 0; i < 16; i++) elements[i] = static_cast<float>(e16[i]);
}

// The nine values are taken column by column, so m9[3] lands in elements[4]. The rest becomes
// identity. The array is cleared first, so m9 must not point into this matrix.
void GRPMATRIX::SetFrom3x3(const float* m9) {
  std::memset(elements, 0, sizeof(elements));
  for (int column = 0; column < 3; column++)
    for (int row = 0; row < 3; row++) elements[4 * column + row] = m9[3 * column + row];
  elements[15] = 1.0f;
}

// Unlike SetFrom3x3, the source is read row by row: m12[3] is the x translation and goes to
// elements[12], while m12[4] goes to elements[1]. The missing bottom row is filled with 0, 0, 0,
// 1. The source must not overlap this matrix.
void GRPMATRIX::SetFrom3x4(const float* m12) {
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 4; column++) elements[4 * column + row] = m12[4 * row + column];
  elements[3] = elements[7] = elements[11] = 0.0f;
  elements[15] = 1.0f;
}

// ---------------------------------------------------------------- builders

void GRPMATRIX::LoadIdentity() {
  SetIdentity(elements);
  modified = 1;
}

// Maps the given box to -1..1 on the three axes, with z = -znear going to -1 and z = -zfar to 1.
// For left 0 and right 800, elements[0] is 0.0025 and elements[12] is -1, so x = 800 gives 1.
// Opposite bounds must differ, since their differences are divisors.
void GRPMATRIX::Ortho(float left, float right, float bottom, float top, float znear, float zfar) {
  std::memset(elements, 0, sizeof(elements));
  elements[0] = 2.0f / (right - left);
  elements[5] = 2.0f / (top - bottom);
  elements[10] = -2.0f / (zfar - znear);
  elements[12] = -(right + left) / (right - left);
  elements[13] = -(top + bottom) / (top - bottom);
  elements[14] = -(zfar + znear) / (zfar - znear);
  elements[15] = 1.0f;
  modified = 1;
}

void GRPMATRIX::OrthoFlipped(float left, float right, float bottom, float top, float znear, float zfar) {
  Ortho(left, right, bottom, top, znear, zfar);
  // y grows downwards: screen space.
  elements[5] = -2.0f / (top - bottom);
  // The offset changes sign together with the scale. With bottom 0 and top 600, y = 0 gives 1 and
  // y = 600 gives -1.
  elements[13] = (top + bottom) / (top - bottom);
}

void GRPMATRIX::Frustum(float left, float right, float bottom, float top, float znear, float zfar) {
  std::memset(elements, 0, sizeof(elements));
  elements[0] = 2.0f * znear / (right - left);
  elements[5] = 2.0f * znear / (top - bottom);
  elements[8] = (right + left) / (right - left);
  elements[9] = (top + bottom) / (top - bottom);
  elements[10] = -(zfar + znear) / (zfar - znear);
  // This puts -z into the resulting w, so the later division by w makes distant points smaller.
  // elements[15] must stay 0 for that, as the clearing above left it.
  elements[11] = -1.0f;
  elements[14] = -2.0f * zfar * znear / (zfar - znear);
  modified = 1;
}

void GRPMATRIX::Perspective(float fovy, float aspect, float znear, float zfar) {
  // fovy is the full vertical angle in degrees, and the tangent of its half sets the scale: 90
  // degrees gives t = 1 and elements[5] = 1, and an aspect of 2 then gives elements[0] = 0.5. The
  // aspect must not be 0, and znear and zfar must differ.
  const double t = std::tan(fovy * kDegreesToRadians / 2.0);
  const double n = znear;
  const double f = zfar;
  std::memset(elements, 0, sizeof(elements));
  elements[0] = static_cast<float>(1.0 / (aspect * t));
  elements[5] = static_cast<float>(1.0 / t);
  elements[10] = static_cast<float>(-(f + n) / (f - n));
  elements[11] = -1.0f;
  // With n = 1 and f = 3, elements[10] is -2 and this is -3. A point at z = -1 gives -1 / 1 = -1
  // and one at z = -3 gives 3 / 3 = 1, the two ends of the depth range.
  elements[14] = static_cast<float>(-2.0 * f * n / (f - n));
  modified = 1;
}

// The target comes before the eye here, the reverse of LookAtUp. YAXIS serves as the up direction,
// so the view must not run parallel to it and the two points must differ; otherwise a cross
// product is zero and Normalize3 leaves it zero.
void GRPMATRIX::LookAt(const GRPVECTOR& target, const GRPVECTOR& eye) {
  GRPVECTOR zaxis(eye.x - target.x, eye.y - target.y, eye.z - target.z);
  Normalize3(zaxis);
  GRPVECTOR xaxis = Cross3(GRPVECTOR::YAXIS, zaxis);
  Normalize3(xaxis);
  // Needs no Normalize3: the cross product of two perpendicular unit vectors already has unit
  // length.
  const GRPVECTOR yaxis = Cross3(zaxis, xaxis);

  // The axes are stored as rows, which is the inverse of the rotation that has them as columns.
  // The matrix therefore takes world coordinates into the view.
  elements[0] = xaxis.x;
  elements[4] = xaxis.y;
  elements[8] = xaxis.z;
  elements[1] = yaxis.x;
  elements[5] = yaxis.y;
  elements[9] = yaxis.z;
  elements[2] = zaxis.x;
  elements[6] = zaxis.y;
  elements[10] = zaxis.z;
  elements[3] = elements[7] = elements[11] = 0.0f;
  // The negated dot products move the eye to the origin. With the eye at (0,0,5) and the target at
  // (0,0,0), elements[14] is -5: the eye goes to z = 0 and the target to z = -5, so the view looks
  // along negative z.
  elements[12] = -Dot3(xaxis, eye);
  elements[13] = -Dot3(yaxis, eye);
  elements[14] = -Dot3(zaxis, eye);
  elements[15] = 1.0f;
}

void GRPMATRIX::LookAtUp(const GRPVECTOR& eye, const GRPVECTOR& target, const GRPVECTOR& up) {
  GRPVECTOR f(target.x - eye.x, target.y - eye.y, target.z - eye.z);
  Normalize3(f);
  GRPVECTOR s = Cross3(f, up);
  // up need be neither of unit length nor perpendicular to f, which is why s is normalised here.
  // It must not be parallel to f, though, as the cross product would then be zero.
  Normalize3(s);
  const GRPVECTOR u = Cross3(s, f);

  elements[0] = s.x;
  elements[4] = s.y;
  elements[8] = s.z;
  elements[1] = u.x;
  elements[5] = u.y;
  elements[9] = u.z;
  elements[2] = -f.x;
  elements[6] = -f.y;
  elements[10] = -f.z;
  elements[3] = elements[7] = elements[11] = 0.0f;
  elements[12] = -Dot3(s, eye);
  elements[13] = -Dot3(u, eye);
  // The sign is positive because the third row holds -f: the term is -Dot3(-f, eye).
  elements[14] = Dot3(f, eye);
  elements[15] = 1.0f;
}

// Replaces the whole matrix, as the other builders do, and does not multiply onto what was there.
void GRPMATRIX::Scale(float sx, float sy, float sz) {
  std::memset(elements, 0, sizeof(elements));
  elements[0] = sx;
  elements[5] = sy;
  elements[10] = sz;
  elements[15] = 1.0f;
  modified = 1;
}

void GRPMATRIX::ScaleVector(const GRPVECTOR& s) { Scale(s.x, s.y, s.z); }

void GRPMATRIX::Translate(float tx, float ty, float tz) {
  SetIdentity(elements);
  elements[12] = tx;
  elements[13] = ty;
  elements[14] = tz;
  modified = 1;
}

void GRPMATRIX::TranslateVector(const GRPVECTOR& t) { Translate(t.x, t.y, t.z); }

// Any rotation or scale already in the matrix is lost, because Translate starts again from the
// identity.
void GRPMATRIX::SetTranslation(float tx, float ty, float tz) { Translate(tx, ty, tz); }

void GRPMATRIX::SetTranslation(const GRPVECTOR& t) { Translate(t.x, t.y, t.z); }

void GRPMATRIX::SetTranslationFlag(float tx, float ty, float tz) { Translate(tx, ty, tz); }

// The off-diagonal entries are products of pairs of arguments. Shear(2, 3, 4) stores 6, 8 and 12,
// so x becomes x + 6y + 8z and y becomes y + 12z; with two arguments at 0 the result is the
// identity.
void GRPMATRIX::Shear(float a, float b, float c) {
  SetIdentity(elements);
  elements[4] = a * b;
  elements[8] = a * c;
  elements[9] = b * c;
  modified = 1;
}

// ---------------------------------------------------------------- rotations

void GRPMATRIX::RotateX(float degrees) {
  // A positive angle turns y towards z: at 90 degrees (0,1,0) goes to (0,0,1).
  const double radians = degrees * kDegreesToRadians;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  SetIdentity(elements);
  elements[5] = c;
  elements[6] = s;
  elements[9] = -s;
  elements[10] = c;
}

void GRPMATRIX::RotateY(float degrees) {
  // A positive angle turns z towards x, so the minus sign sits in elements[2] and not above the
  // diagonal as in the X and Z rotations. At 90 degrees (0,0,1) goes to (1,0,0).
  const double radians = degrees * kDegreesToRadians;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  SetIdentity(elements);
  elements[0] = c;
  elements[2] = -s;
  elements[8] = s;
  elements[10] = c;
}

void GRPMATRIX::RotateZ(float degrees) {
  // A positive angle turns x towards y: at 90 degrees (1,0,0) goes to (0,1,0).
  const double radians = degrees * kDegreesToRadians;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  SetIdentity(elements);
  elements[0] = c;
  elements[1] = s;
  elements[4] = -s;
  elements[5] = c;
}

void GRPMATRIX::RotateXYZ(float xdegrees, float ydegrees, float zdegrees) {
  GRPMATRIX rx, ry, rz;
  rx.RotateX(xdegrees);
  ry.RotateY(ydegrees);
  rz.RotateZ(zdegrees);
  // The operand order in both products is part of the result, because rotations about different
  // axes do not commute.
  GRPMATRIX zy;
  zy.SetProduct(rz, ry);
  SetProduct(zy, rx);
}

// The order argument has no effect here; RotateEuler is the method that tells orders apart.
void GRPMATRIX::RotateXYZ(const GRPVECTOR& angles, int /*order*/) { RotateXYZ(angles.x, angles.y, angles.z); }

int GRPMATRIX::RotateEuler(float xdegrees, float ydegrees, float zdegrees, int order) {
  // Orders other than 0 and 5 return 0 and leave the matrix untouched; a result of 12 means the
  // matrix was written.
  if (order != 0 && order != 5) return 0;
  const float sx = static_cast<float>(std::sin(xdegrees * kDegreesToRadians));
  const float cx = static_cast<float>(std::cos(xdegrees * kDegreesToRadians));
  const float sy = static_cast<float>(std::sin(ydegrees * kDegreesToRadians));
  const float cy = static_cast<float>(std::cos(ydegrees * kDegreesToRadians));
  const float sz = static_cast<float>(std::sin(zdegrees * kDegreesToRadians));
  const float cz = static_cast<float>(std::cos(zdegrees * kDegreesToRadians));

  std::memset(elements, 0, sizeof(elements));
  // Both branches store the transpose of what the single-axis builders use: a lone z angle of 90
  // gives elements[1] = -1 and elements[4] = 1, where RotateZ(90) gives 1 and -1. In terms of
  // those matrices, order 0 is the transpose of X times Y times Z, and order 5 that of Z times Y
  // times X.
  if (order == 0) {
    elements[0] = cy * cz;
    elements[1] = -cy * sz;
    elements[2] = sy;
    elements[4] = cx * sz + sx * sy * cz;
    elements[5] = cx * cz - sx * sy * sz;
    elements[6] = -sx * cy;
    elements[8] = sx * sz - cx * sy * cz;
    elements[9] = sx * cz + cx * sy * sz;
    elements[10] = cx * cy;
  } else {
    elements[0] = cy * cz;
    elements[1] = sx * sy * cz - cx * sz;
    elements[2] = cx * sy * cz + sx * sz;
    elements[4] = cy * sz;
    elements[5] = cx * cz + sx * sy * sz;
    elements[6] = cx * sy * sz - sx * cz;
    elements[8] = -sy;
    elements[9] = sx * cy;
    elements[10] = cx * cy;
  }
  elements[15] = 1.0f;
  return 12;
}

void GRPMATRIX::RotateAxis(float degrees, const GRPVECTOR& axis) {
  const double half = degrees * kDegreesToRadians / 2.0;
  const float length = axis.Length();
  // An axis without a usable length has no direction, so the result is the identity and the
  // division below is avoided.
  if (length <= FLT_EPSILON) {
    FillFromQuaternion(elements, 0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  // Dividing by the length here normalises the axis in the same step. For 90 degrees about (0,0,2)
  // the factor is 0.7071 / 2, so z comes out as 0.7071, equal to w.
  const float factor = static_cast<float>(std::sin(half)) / length;
  FillFromQuaternion(elements, axis.x * factor, axis.y * factor, axis.z * factor, static_cast<float>(std::cos(half)));
}

void GRPMATRIX::RotateAxisXYZ(float degrees, float ax, float ay, float az) {
  RotateAxis(degrees, GRPVECTOR(ax, ay, az));
}

void GRPMATRIX::FromQuaternion(const GRPVECTOR& q) { FillFromQuaternion(elements, q.x, q.y, q.z, q.w); }

// For a unit quaternion the transpose is the inverse rotation. This is also the layout that
// ToQuaternion and ToQuaternionRobust read, so they give back q (or -q, the same rotation) from a
// matrix built here.
void GRPMATRIX::FromQuaternionTransposed(const GRPVECTOR& q) {
  FillFromQuaternion(elements, q.x, q.y, q.z, q.w);
  Transpose3x3();
}

// ---------------------------------------------------------------- products and transforms

GRPVECTOR GRPMATRIX::TransformVector4(float x, float y, float z, float w) const {
  const float* e = elements;
  return GRPVECTOR(e[0] * x + e[4] * y + e[8] * z + e[12] * w, e[1] * x + e[5] * y + e[9] * z + e[13] * w,
                   e[2] * x + e[6] * y + e[10] * z + e[14] * w, e[3] * x + e[7] * y + e[11] * z + e[15] * w);
}

GRPVECTOR GRPMATRIX::TransformVector4(const GRPVECTOR& v) const { return TransformVector4(v.x, v.y, v.z, v.w); }

GRPVECTOR GRPMATRIX::TransformVector4(const GRPMATRIX& m, float x, float y, float z, float w) {
  return m.TransformVector4(x, y, z, w);
}

// The w of 1 lets the translation take part. The resulting w is dropped without a division, so for
// a projection matrix use TransformVector4 and divide by its w.
GRPVECTOR GRPMATRIX::TransformPoint(float x, float y, float z) const {
  const GRPVECTOR v = TransformVector4(x, y, z, 1.0f);
  return GRPVECTOR(v.x, v.y, v.z);
}

// The w argument is ignored: the point is transformed with w = 1, whatever the caller passes.
GRPVECTOR& GRPMATRIX::TransformPoint(float x, float y, float z, float /*w*/, GRPVECTOR& out) const {
  const GRPVECTOR v = TransformPoint(x, y, z);
  out.Set(v.x, v.y, v.z, v.w);
  return out;
}

GRPVECTOR GRPMATRIX::TransformPointCopy(float x, float y, float z, float /*w*/) const {
  return TransformPoint(x, y, z);
}

GRPVECTOR GRPMATRIX::TransformPointCopy(const GRPVECTOR& p) const { return TransformPoint(p.x, p.y, p.z); }

GRPVECTOR GRPMATRIX::TransformDirection(float x, float y, float z) const {
  // A w of 0 cancels the translation column, leaving rotation and scale.
  const GRPVECTOR v = TransformVector4(x, y, z, 0.0f);
  return GRPVECTOR(v.x, v.y, v.z);
}

// ---------------------------------------------------------------- inversion and read-out

bool GRPMATRIX::Inverse() {
  // Cofactors of the transpose by Laplace expansion along row pairs, four at
  // a time. The rows R0..R3 (the columns of the transpose) come from the
  // stored columns by shuffles. The 2×2 determinants of rows 0-1 (s0..s5)
  // and of rows 2-3 (c0..c5), over the column pairs 01 02 03 12 13 23, give
  // every 3×3 cofactor as three products. Column j of the adjugate (the
  // inverse times the determinant) comes from row j ^ 1.
  V4 k0, k1, k2, k3;
  // Copying through memcpy puts no alignment demand on elements, which a direct vector load would.
  std::memcpy(&k0, elements, 16);
  std::memcpy(&k1, elements + 4, 16);
  std::memcpy(&k2, elements + 8, 16);
  std::memcpy(&k3, elements + 12, 16);
  // Two rounds of shuffles transpose the matrix. Indices 0 to 3 pick from the first operand and 4
  // to 7 from the second, so t0 holds elements 0, 4, 1, 5 and r0 ends up as elements 0, 4, 8, 12,
  // the matrix's row 0.
  const V4 t0 = __builtin_shufflevector(k0, k1, 0, 4, 1, 5);
  const V4 t1 = __builtin_shufflevector(k2, k3, 0, 4, 1, 5);
  const V4 t2 = __builtin_shufflevector(k0, k1, 2, 6, 3, 7);
  const V4 t3 = __builtin_shufflevector(k2, k3, 2, 6, 3, 7);
  const V4 r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
  const V4 r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  const V4 r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
  const V4 r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);

  // (s0, s1, s2, s3), (c0, c1, c2, c3) and (s4, s5, c4, c5).
  const V4 s = __builtin_shufflevector(r0, r0, 0, 0, 0, 1) * __builtin_shufflevector(r1, r1, 1, 2, 3, 2) -
               __builtin_shufflevector(r1, r1, 0, 0, 0, 1) * __builtin_shufflevector(r0, r0, 1, 2, 3, 2);
  // Lane 0 is r2[0] * r3[1] - r3[0] * r2[1], the column pair 01; the other lanes follow with 02,
  // 03 and 12.
  const V4 c = __builtin_shufflevector(r2, r2, 0, 0, 0, 1) * __builtin_shufflevector(r3, r3, 1, 2, 3, 2) -
               __builtin_shufflevector(r3, r3, 0, 0, 0, 1) * __builtin_shufflevector(r2, r2, 1, 2, 3, 2);
  // Collects the column pairs 13 and 23, which did not fit above, for both row pairs in one
  // vector.
  const V4 sc = __builtin_shufflevector(r0, r2, 1, 2, 5, 6) * __builtin_shufflevector(r1, r3, 3, 3, 7, 7) -
                __builtin_shufflevector(r1, r3, 1, 2, 5, 6) * __builtin_shufflevector(r0, r2, 3, 3, 7, 7);

  // Signed determinants: (c5, -c5, c4, -c3), (-c4, c2, -c2, c1),
  // (c3, -c1, c0, -c0) and the same with s.
  const V4 plus = {1.0f, -1.0f, 1.0f, -1.0f};
  const V4 minus = -plus;
  // Lanes 3, 3, 2 of sc and lane 3 of c give c5, c5, c4, c3 before the signs. Each shuffle must
  // keep matching the lane order of s, c and sc.
  const V4 xc = __builtin_shufflevector(sc, c, 3, 3, 2, 7) * plus;
  const V4 yc = __builtin_shufflevector(sc, c, 2, 6, 6, 5) * minus;
  const V4 zc = __builtin_shufflevector(c, c, 3, 1, 0, 0) * plus;
  const V4 xs = __builtin_shufflevector(sc, s, 1, 1, 0, 7) * plus;
  const V4 ys = __builtin_shufflevector(sc, s, 0, 6, 6, 5) * minus;
  const V4 zs = __builtin_shufflevector(s, s, 3, 1, 0, 0) * plus;

  // Row elements (1,0,0,0), (2,2,1,1) and (3,3,3,2) against the three
  // signed determinants.
  auto cofactors = [](const V4& row, const V4& x, const V4& y, const V4& z) {
    // Lane 0 comes to row[1] * c5 - row[2] * c4 + row[3] * c3 when called with xc, yc and zc: one
    // 3×3 determinant expanded along row.
    return __builtin_shufflevector(row, row, 1, 0, 0, 0) * x + __builtin_shufflevector(row, row, 2, 2, 1, 1) * y +
           __builtin_shufflevector(row, row, 3, 3, 3, 2) * z;
  };
  const V4 column0 = cofactors(r1, xc, yc, zc);
  // The negation supplies the alternating cofactor sign for the odd columns.
  const V4 column1 = -cofactors(r0, xc, yc, zc);
  const V4 column2 = cofactors(r3, xs, ys, zs);
  const V4 column3 = -cofactors(r2, xs, ys, zs);

  // First row of the transpose (the first column) times its cofactors.
  const V4 products = r0 * column0;
  const float determinant = (products[0] + products[1]) + (products[2] + products[3]);
  // Only an exact 0 is refused, so a nearly singular matrix still goes through with very large
  // results. Nothing has been stored yet, so on false the matrix keeps its values.
  if (determinant == 0.0f) return false;

  // One division and sixteen products: four vector divisions would cost more
  // than the whole cofactor step; the results differ by at most a rounding.
  const float reciprocal = 1.0f / determinant;
  const V4 inverse[4] = {column0 * reciprocal, column1 * reciprocal, column2 * reciprocal, column3 * reciprocal};
  std::memcpy(elements, inverse, sizeof(elements));
  return true;
}

void GRPMATRIX::Inverse3x3() {
  float* e = elements;
  // All nine cofactors are taken before the first store, because the block is overwritten in place
  // and later cofactors still need the old elements.
  const float c0 = e[5] * e[10] - e[9] * e[6];
  const float c1 = e[9] * e[2] - e[1] * e[10];
  const float c2 = e[1] * e[6] - e[5] * e[2];
  const float c4 = e[8] * e[6] - e[4] * e[10];
  const float c5 = e[0] * e[10] - e[8] * e[2];
  const float c6 = e[4] * e[2] - e[0] * e[6];
  const float c8 = e[4] * e[9] - e[8] * e[5];
  const float c9 = e[8] * e[1] - e[0] * e[9];
  const float c10 = e[0] * e[5] - e[4] * e[1];
  // No test of the determinant: a singular block gives inf or NaN.
  const float determinant = e[0] * c0 + e[4] * c1 + e[8] * c2;
  // For a diagonal of 2, 4, 5, c0 is 20 and the determinant 40, which gives 0.5. The translation
  // column and the bottom row are not touched.
  e[0] = c0 / determinant;
  e[1] = c1 / determinant;
  e[2] = c2 / determinant;
  e[4] = c4 / determinant;
  e[5] = c5 / determinant;
  e[6] = c6 / determinant;
  e[8] = c8 / determinant;
  e[9] = c9 / determinant;
  e[10] = c10 / determinant;
}

void GRPMATRIX::Transpose() {
  // The inner loop starts right of the diagonal so that a pair is swapped once; running over the
  // full square would swap it back.
  for (int row = 0; row < 4; row++)
    for (int column = row + 1; column < 4; column++) {
      const float t = elements[4 * column + row];
      elements[4 * column + row] = elements[4 * row + column];
      elements[4 * row + column] = t;
    }
}

// Leaves the translation and the bottom row in place. For a pure rotation this equals Inverse3x3
// without its divisions.
void GRPMATRIX::Transpose3x3() {
  for (int row = 0; row < 3; row++)
    for (int column = row + 1; column < 3; column++) {
      const float t = elements[4 * column + row];
      elements[4 * column + row] = elements[4 * row + column];
      elements[4 * row + column] = t;
    }
}

void GRPMATRIX::GetTransposed(GRPMATRIX& out) const {
  // Working on a copy keeps this matrix unchanged and lets out be this same matrix. Just the
  // elements are copied over, so out.modified keeps its value.
  GRPMATRIX t(*this);
  t.Transpose();
  std::memcpy(out.elements, t.elements, sizeof(elements));
}

void GRPMATRIX::GetTransposed(float* out16) const {
  GRPMATRIX t(*this);
  t.Transpose();
  std::memcpy(out16, t.elements, sizeof(elements));
}

float* GRPMATRIX::GetElements() {
  // Handing out the array clears the flag that builders such as Ortho and Translate set. The
  // pointer refers to the live elements, so writes through it change the matrix.
  modified = 0;
  return elements;
}

void GRPMATRIX::Get3x3(float* out9) const {
  // Packs the columns without the fourth row, so elements[4] goes to out9[3]. SetFrom3x3 reads the
  // same layout.
  for (int column = 0; column < 3; column++)
    for (int row = 0; row < 3; row++) out9[3 * column + row] = elements[4 * column + row];
}

void GRPMATRIX::GetBasis3x3(GRPMATRIX& out) const {
  // The intermediate block allows out to be this matrix, since SetFrom3x3 clears its target before
  // reading.
  float block[9];
  Get3x3(block);
  out.SetFrom3x3(block);
}

void GRPMATRIX::CopyTo(float* out16) const { std::memcpy(out16, elements, sizeof(elements)); }

// The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a scale of
// (2, 1, 1) gives out9[0] = 0.5. The block must be invertible, and the results are not normalised.
void GRPMATRIX::GetNormalMatrix(float* out9) const {
  GRPMATRIX m(*this);
  m.Inverse3x3();
  m.Transpose3x3();
  m.Get3x3(out9);
}

void GRPMATRIX::GetInverseTransposed(GRPMATRIX& out) const {
  GRPMATRIX m(*this);
  m.Transpose();
  // If the determinant is 0, Inverse leaves m alone and out receives the plain transpose.
  m.Inverse();
  std::memcpy(out.elements, m.elements, sizeof(elements));
}

void GRPMATRIX::GetInverseTransposed(float* out16) const {
  GRPMATRIX m;
  GetInverseTransposed(m);
  std::memcpy(out16, m.elements, sizeof(elements));
}

float GRPMATRIX::Determinant() const {
  // Expansion along the first column; each minor is expanded along its own
  // first column.
  const float* e = elements;
  auto minor3 = [e](int r0, int r1, int r2) {
    // Rows r0, r1, r2 of columns 1, 2, 3.
    auto at = [e](int row, int column) { return e[4 * column + row]; };
    return at(r0, 1) * (at(r1, 2) * at(r2, 3) - at(r2, 2) * at(r1, 3)) -
           at(r1, 1) * (at(r0, 2) * at(r2, 3) - at(r2, 2) * at(r0, 3)) +
           at(r2, 1) * (at(r0, 2) * at(r1, 3) - at(r1, 2) * at(r0, 3));
  };
  // Each factor from column 0 goes with the minor of the three other rows, and the signs alternate
  // down the column.
  return e[0] * minor3(1, 2, 3) - e[1] * minor3(0, 2, 3) + e[2] * minor3(0, 1, 3) - e[3] * minor3(0, 1, 2);
}

GRPVECTOR GRPMATRIX::GetTranslation() const { return GRPVECTOR(elements[12], elements[13], elements[14]); }

// A row is spread over the array in steps of four, and its w is the translation part, here
// elements[12].
GRPVECTOR GRPMATRIX::GetRow0() const { return GRPVECTOR(elements[0], elements[4], elements[8], elements[12]); }

GRPVECTOR GRPMATRIX::GetRow1() const { return GRPVECTOR(elements[1], elements[5], elements[9], elements[13]); }

// The negated third row. In a matrix from LookAt or LookAtUp, its x, y and z are the unit
// direction from the eye to the target.
GRPVECTOR GRPMATRIX::GetForward() const { return GRPVECTOR(-elements[2], -elements[6], -elements[10], -elements[14]); }

// ---------------------------------------------------------------- quaternions

void GRPMATRIX::ToQuaternion(GRPVECTOR& q) const {
  const double e0 = elements[0], e1 = elements[1], e2 = elements[2];
  const double e4 = elements[4], e5 = elements[5], e6 = elements[6];
  const double e8 = elements[8], e9 = elements[9], e10 = elements[10];
  // Needs a rotation with 1 + e0 + e5 + e10 above 0. At a half turn the sum is 0 and so is the
  // divisor w4; ToQuaternionRobust handles that case by dividing by another component.
  const double w = std::sqrt(1.0 + e0 + e5 + e10) / 2.0;
  const double w4 = 4.0 * w;
  q.Set(static_cast<float>((e9 - e6) / w4), static_cast<float>((e2 - e8) / w4), static_cast<float>((e4 - e1) / w4),
        static_cast<float>(w));
}

void GRPMATRIX::ToQuaternionRobust(GRPPOINT& q) const {
  const double e0 = elements[0], e1 = elements[1], e2 = elements[2];
  const double e4 = elements[4], e5 = elements[5], e6 = elements[6];
  const double e8 = elements[8], e9 = elements[9], e10 = elements[10];
  // For a rotation the trace is 4w² - 1, so a positive trace means that w is large enough to
  // divide by. The identity has trace 3, giving s = 0.25 and w = 1.
  const double trace = e0 + e5 + e10;
  double x, y, z, w;
  if (trace > 0.0) {
    const double s = 0.5 / std::sqrt(trace + 1.0);
    w = 0.25 / s;
    x = (e9 - e6) * s;
    y = (e2 - e8) * s;
    z = (e4 - e1) * s;
  } else if (e0 > e5 && e0 > e10) {
    // With the trace at 0 or below, the largest diagonal element shows which of x, y and z is
    // largest, and that one becomes the divisor. A half turn about x has the diagonal 1, -1, -1,
    // so s = 4, x = 1 and w = 0.
    const double s = 2.0 * std::sqrt(1.0 + e0 - e5 - e10);
    w = (e9 - e6) / s;
    x = 0.25 * s;
    y = (e1 + e4) / s;
    z = (e2 + e8) / s;
  } else if (e5 > e10) {
    const double s = 2.0 * std::sqrt(1.0 + e5 - e0 - e10);
    w = (e2 - e8) / s;
    x = (e1 + e4) / s;
    y = 0.25 * s;
    z = (e6 + e9) / s;
  } else {
    // Also takes ties that the strict comparisons above let through. A half turn about z ends here
    // with s = 4 and z = 1.
    const double s = 2.0 * std::sqrt(1.0 + e10 - e0 - e5);
    w = (e4 - e1) / s;
    x = (e2 + e8) / s;
    y = (e6 + e9) / s;
    z = 0.25 * s;
  }
  q.x = static_cast<float>(x);
  q.y = static_cast<float>(y);
  q.z = static_cast<float>(z);
  q.w = static_cast<float>(w);
}

// ---------------------------------------------------------------- text

void GRPMATRIX::ToText(GRPSTRING& out) const {
  std::string text;
  char number[64];
  for (int i = 0; i < 16; i++) {
    // The values go out in storage order, so a line of text is a column of the matrix and the
    // translation is on the last line. Even the largest float takes fewer than 50 characters with
    // "%f", so number has room.
    std::snprintf(number, sizeof(number), "%f%c", static_cast<double>(elements[i]), (i % 4 == 3) ? '\n' : ',');
    text += number;
  }
  out.Set(text.c_str());
}

GRPSTRING GRPMATRIX::ToText() const {
  GRPSTRING out;
  ToText(out);
  return out;
}
