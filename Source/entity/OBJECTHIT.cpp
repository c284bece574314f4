// QUORL::OBJECT: hit tests against the bounds and the hit box.
#include <cmath>
#include <utility>

#include "GRPMATRIX.h"
#include "OBJECT.h"

namespace QUORL {

namespace {

// The root's inverse, or false when its matrix is singular (a body of no
// volume, which nothing hits).
bool InverseOf(const NODE& root, GRPMATRIX& inverse) {
  // Testing in the body's own space keeps its box axis-aligned however the root is turned. The
  // root's matrix is used as last updated.
  inverse = root.GetWorldMatrixOrLocal();
  return inverse.Inverse();
}

bool StrictlyInside(const BOUNDINGBOX& box, const GRPVECTOR& p) {
  // The comparisons are strict: a point on a face is outside, and a box that is flat along an axis
  // contains nothing.
  return box.minX < p.x && p.x < box.maxX && box.minY < p.y && p.y < box.maxY && box.minZ < p.z && p.z < box.maxZ;
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool OBJECT::ContainsPoint(const GRPVECTOR& point) {
  GRPMATRIX inverse;
  if (!InverseOf(root, inverse)) return false;
  return StrictlyInside(bounds, inverse.TransformVector4(point.x, point.y, point.z, 1.0f));
}

bool OBJECT::HitBoxContainsPoint(const GRPVECTOR& point) {
  GRPMATRIX inverse;
  if (!InverseOf(root, inverse)) return false;
  return StrictlyInside(hitBox, inverse.TransformPoint(point.x, point.y, point.z));
}

bool OBJECT::IntersectsSegment(const GRPVECTOR& a, const GRPVECTOR& b) {
  GRPMATRIX inverse;
  if (!InverseOf(root, inverse)) return false;
  const GRPVECTOR from = inverse.TransformVector4(a.x, a.y, a.z, 1.0f);
  const GRPVECTOR origin = inverse.TransformVector4(b.x, b.y, b.z, 1.0f);
  const float d[3] = {from.x - origin.x, from.y - origin.y, from.z - origin.z};
  const float o[3] = {origin.x, origin.y, origin.z};
  const float minimum[3] = {bounds.minX, bounds.minY, bounds.minZ};
  const float maximum[3] = {bounds.maxX, bounds.maxY, bounds.maxZ};

  // Points on the segment are origin + t * d, with t = 0 at b and 1 at a; [tmin, tmax] is the
  // stretch inside the slabs tested so far. With an identity root, bounds of -1 to 1, b at x = 4
  // and a at x = -4, d is -8 and the X slab leaves 0.375 to 0.625, a hit.
  float tmin = 0.0f, tmax = 1.0f;
  for (int axis = 0; axis < 3; axis++) {
    // Almost parallel to these two planes, where dividing by d would be unstable: the origin only
    // has to lie between them, faces included.
    if (std::fabs(d[axis]) < 1e-6f) {
      if (o[axis] < minimum[axis] || o[axis] > maximum[axis]) return false;
      continue;
    }
    float t1 = (minimum[axis] - o[axis]) / d[axis];
    float t2 = (maximum[axis] - o[axis]) / d[axis];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::fmax(tmin, t1);
    tmax = std::fmin(tmax, t2);
    if (tmax < tmin) return false;
  }
  return true;
}

int32_t OBJECT::Intersects(const BOUNDINGBOX& other, const GRPMATRIX& otherMatrix) {
  const BOX a = MakeOrientedBox(bounds, root.GetWorldMatrixOrLocal());
  const BOX b = MakeOrientedBox(other, otherMatrix);
  return BoxesOverlap(a, b) ? 2 : 0;
}

OBJECT::BOX OBJECT::MakeOrientedBox(const BOUNDINGBOX& box, const GRPMATRIX& matrix) {
  BOX result;
  // The centre and half-size fields are read, not min and max, so they must be filled in. w = 1
  // applies the translation; the axes below use w = 0 to leave it out.
  const GRPVECTOR centre = matrix.TransformVector4(box.centreX, box.centreY, box.centreZ, 1.0f);
  result.centre[0] = centre.x;
  result.centre[1] = centre.y;
  result.centre[2] = centre.z;
  result.centre[3] = centre.w;
  for (int i = 0; i < 3; i++) {
    const GRPVECTOR axis =
        matrix.TransformVector4(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f);
    float* out = result.axes[i];
    out[0] = axis.x;
    out[1] = axis.y;
    out[2] = axis.z;
    out[3] = axis.w;
    const float length = std::sqrt(Dot3(out, out));
    if (length > 1e-5f)
      for (int c = 0; c < 3; c++) out[c] /= length;
  }
  // The matrix's scale does not reach the half sizes.
  result.half[0] = box.halfWidth;
  result.half[1] = box.halfHeight;
  result.half[2] = box.halfDepth;
  return result;
}

bool OBJECT::BoxesOverlap(const BOX& a, const BOX& b) {
  // A separating axis test: two boxes are apart exactly when their projections are disjoint on a
  // face normal of either or a cross product of their edges. Near-parallel edges make that product
  // almost zero, and epsilon keeps rounding from looking like a gap.
  constexpr float epsilon = 1e-11f;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      r[i][j] = Dot3(a.axes[i], b.axes[j]);
      absR[i][j] = std::fabs(r[i][j]) + epsilon;
    }
  const float between[3] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1], b.centre[2] - a.centre[2]};
  const float t[3] = {Dot3(between, a.axes[0]), Dot3(between, a.axes[1]), Dot3(between, a.axes[2])};

  for (int i = 0; i < 3; i++) {
    const float reach = a.half[i] + b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    // Touching counts as overlap: aligned boxes of half size 1 reach 2, so centres 2 apart still
    // overlap and 2.1 apart do not.
    if (std::fabs(t[i]) > reach) return false;
  }
  for (int j = 0; j < 3; j++) {
    const float reach = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j] + b.half[j];
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > reach) return false;
  }
  for (int i = 0; i < 3; i++) {
    const int ia = (i + 1) % 3, ib = (i + 2) % 3;
    for (int j = 0; j < 3; j++) {
      const int jc = (j + 1) % 3, je = (j + 2) % 3;
      // The axis is a's edge i crossed with b's edge j, written in a's frame. It is not
      // normalised, which is harmless because the reach and the distance scale alike.
      const float reach =
          a.half[ia] * absR[ib][j] + a.half[ib] * absR[ia][j] + b.half[jc] * absR[i][je] + b.half[je] * absR[i][jc];
      if (std::fabs(t[ib] * r[ia][j] - t[ia] * r[ib][j]) > reach) return false;
    }
  }
  return true;
}

}  // namespace QUORL
