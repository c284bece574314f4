// The 4×4 float matrix of both graphics layers, with the rotation conversions
// between angles, axis and angle, and quaternions (a GRPVECTOR x, y, z, w).
//
// OpenGL conventions: column vectors, column-major storage (element
// 4·column + row), translation in elements 12, 13 and 14, right-handed view
// space looking down -Z, angles in degrees. The elements go to GL untransposed.
//
// Sections: storage and construction, builders, products and transforms,
// inversion and read-out, quaternions, text.
#pragma once

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "GRPVECTOR.h"

class GRPSTRING;

// 16-byte aligned so that a column never straddles two cache lines.
class alignas(16) GRPMATRIX {
 public:
  float elements[16];
  // Set by the projection, scale, shear and translation builders, the
  // products and the assignment; cleared by the constructors and the element
  // getter. Nothing depends on it.
  unsigned char modified = 0;

  // ---------------------------------------------------------- construction
  GRPMATRIX() { std::memset(elements, 0, sizeof(elements)); }  // 16 zeros
  GRPMATRIX(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8, float e9,
            float e10, float e11, float e12, float e13, float e14, float e15);
  explicit GRPMATRIX(const float* e16);
  // Copies the elements with the flag cleared.
  GRPMATRIX(const GRPMATRIX& other) { std::memcpy(elements, other.elements, sizeof(elements)); }
  // Copies the elements and sets the flag.
  GRPMATRIX& operator=(const GRPMATRIX& other) {
    if (this != &other) std::memcpy(elements, other.elements, sizeof(elements));
    modified = 1;
    return *this;
  }

  float& operator[](int i) { return elements[i]; }
  float operator[](int i) const { return elements[i]; }

  void Set(const GRPMATRIX& other);
  void Set(const float* e16);
  void CopyFrom(const float* e16);
  void SetFromDoubles(const double* e16);
  // A 3×3 block in column-major order (e0 e1 e2 / e4 e5 e6 / e8 e9 e10);
  // translation 0, e15 1.
  void SetFrom3x3(const float* m9);
  // The three upper rows, four floats per row (row-major 3×4); the last row
  // becomes (0, 0, 0, 1).
  void SetFrom3x4(const float* m12);

  // ---------------------------------------------------------- builders (each overwrites the whole matrix)
  void LoadIdentity();
  void Ortho(float left, float right, float bottom, float top, float znear, float zfar);
  void OrthoFlipped(float left, float right, float bottom, float top, float znear, float zfar);
  void Frustum(float left, float right, float bottom, float top, float znear, float zfar);
  void Perspective(float fovy, float aspect, float znear, float zfar);
  // View matrix with up fixed to (0, 1, 0). Note the order: target first.
  void LookAt(const GRPVECTOR& target, const GRPVECTOR& eye);
  void LookAtUp(const GRPVECTOR& eye, const GRPVECTOR& target, const GRPVECTOR& up);
  void Scale(float sx, float sy, float sz);
  void ScaleVector(const GRPVECTOR& s);
  void Translate(float tx, float ty, float tz);
  void TranslateVector(const GRPVECTOR& t);
  void SetTranslation(float tx, float ty, float tz);
  void SetTranslation(const GRPVECTOR& t);
  void SetTranslationFlag(float tx, float ty, float tz);
  void Shear(float a, float b, float c);
  void RotateX(float degrees);
  void RotateY(float degrees);
  void RotateZ(float degrees);
  // Rz × Ry × Rx: X is applied first.
  void RotateXYZ(float xdegrees, float ydegrees, float zdegrees);
  // The same from a vector of angles; the order argument is not used.
  void RotateXYZ(const GRPVECTOR& angles, int order);
  // Orders 0 and 5 are known and give 12; any other order gives 0 and leaves
  // the matrix unchanged.
  int RotateEuler(float xdegrees, float ydegrees, float zdegrees, int order);
  // An axis shorter than the float epsilon gives the identity.
  void RotateAxis(float degrees, const GRPVECTOR& axis);
  void RotateAxisXYZ(float degrees, float ax, float ay, float az);
  // Rotation of a unit quaternion (x, y, z, w), and its transpose.
  void FromQuaternion(const GRPVECTOR& q);
  void FromQuaternionTransposed(const GRPVECTOR& q);

  // ---------------------------------------------------------- products and transforms
  // this = a × b; this may be a or b. Inline: it runs for every node and
  // every draw, and a call costs as much as the arithmetic.
  void SetProduct(const GRPMATRIX& a, const GRPMATRIX& b) {
    // Column by column: result column c = Σk a.column(k) · b(k, c), summed
    // k = 0..3 in order as the row-by-column formula does. Everything is read
    // before anything is written, so this may be a or b.
    const float* ae = a.elements;
    const float* be = b.elements;
#if defined(__SSE__)
    const __m128 a0 = _mm_loadu_ps(ae), a1 = _mm_loadu_ps(ae + 4), a2 = _mm_loadu_ps(ae + 8),
                 a3 = _mm_loadu_ps(ae + 12);
    __m128 result[4];
    for (int c = 0; c < 4; c++) {
      const __m128 bc = _mm_loadu_ps(be + 4 * c);
      result[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, 0x00)),
                                                   _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, 0x55))),
                                        _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, 0xAA))),
                             _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, 0xFF)));
    }
    for (int c = 0; c < 4; c++) _mm_storeu_ps(elements + 4 * c, result[c]);
#else
    float result[16];
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
        result[4 * c + r] =
            ae[r] * be[4 * c] + ae[4 + r] * be[4 * c + 1] + ae[8 + r] * be[4 * c + 2] + ae[12 + r] * be[4 * c + 3];
    std::memcpy(elements, result, sizeof(elements));
#endif
    modified = 1;
  }
  void Multiply(const GRPMATRIX& a, const GRPMATRIX& b) { SetProduct(a, b); }
  GRPMATRIX operator*(const GRPMATRIX& other) const {  // this × other
    GRPMATRIX result;
    result.SetProduct(*this, other);
    return result;
  }
  GRPMATRIX MultiplyNew(const GRPMATRIX& other) const { return *this * other; }

  // M × (x, y, z, 1), w of the result 0.
  GRPVECTOR TransformPoint(float x, float y, float z) const;
  // The same written into out; the given w is not used (points have w 1).
  GRPVECTOR& TransformPoint(float x, float y, float z, float w, GRPVECTOR& out) const;
  GRPVECTOR TransformPointCopy(float x, float y, float z, float w = 1.0f) const;
  GRPVECTOR TransformPointCopy(const GRPVECTOR& p) const;
  // M × (x, y, z, 0), w of the result 0.
  GRPVECTOR TransformDirection(float x, float y, float z) const;
  // M × (x, y, z, w), all four components of the result.
  GRPVECTOR TransformVector4(float x, float y, float z, float w) const;
  GRPVECTOR TransformVector4(const GRPVECTOR& v) const;
  static GRPVECTOR TransformVector4(const GRPMATRIX& m, float x, float y, float z, float w);

  // ---------------------------------------------------------- inversion and read-out
  // In place by cofactors; a matrix whose determinant is exactly 0 stays as it
  // is and the answer is false.
  bool Inverse();
  // Inverts the upper-left 3×3 in place; a singular block is not tested for
  // and yields infinite or NaN elements.
  void Inverse3x3();
  void Transpose();
  void Transpose3x3();
  void GetTransposed(GRPMATRIX& out) const;
  void GetTransposed(float* out16) const;
  float* GetElements();  // clears the modified flag
  const float* GetElements() const { return elements; }
  void Get3x3(float* out9) const;          // upper-left block, column-major
  void GetBasis3x3(GRPMATRIX& out) const;  // upper-left block, translation dropped, e15 1
  void CopyTo(float* out16) const;
  // Transpose of the inverse of the upper-left 3×3, column-major.
  void GetNormalMatrix(float* out9) const;
  // Inverse of the transpose.
  void GetInverseTransposed(GRPMATRIX& out) const;
  void GetInverseTransposed(float* out16) const;
  float Determinant() const;

  GRPVECTOR GetTranslation() const;  // e12, e13, e14; w 0
  GRPVECTOR GetRow0() const;         // e0, e4, e8, e12 (side of a view matrix)
  GRPVECTOR GetRow1() const;         // e1, e5, e9, e13 (up)
  GRPVECTOR GetForward() const;      // -e2, -e6, -e10, -e14 (viewing direction)

  // ---------------------------------------------------------- quaternions
  // Trace form in double precision, in the convention of
  // FromQuaternionTransposed: the matrix of q gives (-x, -y, -z, w). It is
  // NaN near a half turn; ToQuaternionRobust handles every rotation.
  void ToQuaternion(GRPVECTOR& q) const;
  // Into x, y, z, w of the point; its index is left alone.
  void ToQuaternionRobust(GRPPOINT& q) const;

  // ---------------------------------------------------------- text
  // One line per column: "e0,e1,e2,e3\n" with six decimals each.
  void ToText(GRPSTRING& out) const;
  GRPSTRING ToText() const;
};
