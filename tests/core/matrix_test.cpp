// GRPMATRIX: builders, products, inversion and the quaternion conversions.
//
// Sections: projections and views; rotations; products and transforms;
// inversion; quaternions; storage, flag and text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GRPMATRIX.h"
#include "GRPSTRING.h"

namespace {

// An absolute tolerance. Checks that pass 0.0f instead demand exact equality.
constexpr float kTolerance = 1e-5f;

// The expected list must hold 16 values, as it is indexed without a check. Elements run column by
// column: 0 to 3 are the first column, and a translation sits in 12 to 14.
void ExpectElements(const GRPMATRIX& m, const std::vector<float>& expected, float tolerance = kTolerance) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(m.elements[i], expected[i], tolerance) << "element " << i;
}

void ExpectMatrix(const GRPMATRIX& m, const GRPMATRIX& expected, float tolerance = kTolerance) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(m.elements[i], expected.elements[i], tolerance) << "element " << i;
}

GRPMATRIX Identity() {
  // Loaded explicitly, so the helper does not depend on what the default constructor leaves in the
  // matrix.
  GRPMATRIX m;
  m.LoadIdentity();
  return m;
}

// A well-conditioned matrix with every element in use.
GRPMATRIX General() { return GRPMATRIX(2, 0.5f, -1, 0.25f, 1, 3, 0.5f, -0.5f, -0.5f, 1, 4, 0.75f, 3, -2, 1, 1.5f); }

// ---------------------------------------------------------------- projections and views

TEST(GRPMATRIX, Projections) {
  struct CASE {
    const char* name;
    // Held by value, because the same m is rebuilt for the next case.
    GRPMATRIX matrix;
    std::vector<float> expected;
  };
  std::vector<CASE> cases;
  GRPMATRIX m;
  // Arguments are the vertical angle in degrees, aspect, near and far. The depth terms are (3 + 1)
  // / (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
  m.Perspective(90, 1, 1, 3);
  cases.push_back({"perspective", m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}});
  // The aspect divides only the x scale, 1 / 2 = 0.5.
  m.Perspective(90, 2, 1, 3);
  cases.push_back({"perspective aspect 2", m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}});
  // The scales are 2/4, 2/2 and -2/2. The box is centred on (2, 1, 0), which the translation of
  // -1, -1, 0 brings to the origin.
  m.Ortho(0, 4, 0, 2, -1, 1);
  cases.push_back({"ortho", m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}});
  // Differs from Ortho only in the sign of the y scale and the y translation, which turns the
  // picture upside down.
  m.OrthoFlipped(0, 4, 0, 2, -1, 1);
  cases.push_back({"ortho flipped", m, {0.5f, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1}});
  // A symmetric window from -1 to 1 at distance 1 spans 90 degrees, so this must equal the first
  // perspective case.
  m.Frustum(-1, 1, -1, 1, 1, 3);
  cases.push_back({"frustum", m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}});
  // The window's offset goes into the third column: (2 + 0) / (2 - 0) = 1 and (4 + 0) / (4 - 0) =
  // 1, in elements 8 and 9.
  m.Frustum(0, 2, 0, 4, 1, 3);
  cases.push_back({"frustum off centre", m, {1, 0, 0, 0, 0, 0.5f, 0, 0, 1, 1, -2, -1, 0, 0, -3, 0}});
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectElements(c.matrix, c.expected);
  }
}

TEST(GRPMATRIX, LookAtTakesTargetFirstAndLookAtUpEyeFirst) {
  GRPMATRIX view;
  view.LookAt(GRPVECTOR(0, 0, 0), GRPVECTOR(0, 0, 5));  // target, eye
  // The eye looks down -Z already, so no rotation is needed and the world just moves by -5 along
  // z.
  ExpectElements(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1});

  GRPMATRIX up;
  up.LookAtUp(GRPVECTOR(0, 0, 5), GRPVECTOR(0, 0, 0), GRPVECTOR(0, 1, 0));  // eye, target, up
  ExpectMatrix(up, view);

  // Off-axis: both forms agree, map the eye to the origin and the target onto -Z.
  const GRPVECTOR eye(3, 2, -4), target(-1, 0.5f, 2);
  view.LookAt(target, eye);
  up.LookAtUp(eye, target, GRPVECTOR(0, 1, 0));
  ExpectMatrix(up, view);
  const GRPVECTOR seen = view.TransformPoint(target.x, target.y, target.z);
  EXPECT_NEAR(seen.x, 0.0f, kTolerance);
  EXPECT_NEAR(seen.y, 0.0f, kTolerance);
  // In view space the target lies straight ahead, at minus its distance from the eye: the offset
  // (-4, -1.5, 6) has length of about 7.37.
  EXPECT_NEAR(seen.z, -(target - eye).Length(), kTolerance);
  // The forward vector is the negated third row, that is, the viewing direction in world space.
  const GRPVECTOR forward = view.GetForward();
  const GRPVECTOR direction = (target - eye).Normalized();
  EXPECT_NEAR(forward.x, direction.x, kTolerance);
  EXPECT_NEAR(forward.y, direction.y, kTolerance);
  EXPECT_NEAR(forward.z, direction.z, kTolerance);
}

// ---------------------------------------------------------------- rotations

TEST(GRPMATRIX, AxisRotationsAreRightHanded) {
  struct CASE {
    const char* name;
    void (GRPMATRIX::*rotate)(float);
    GRPVECTOR in, out;
  };
  // A quarter turn about Z takes +X to +Y, about Y takes +Z to +X, and about X takes +Y to +Z. A
  // wrong sign would give the opposite axis.
  const std::vector<CASE> cases = {
      {"Z", &GRPMATRIX::RotateZ, GRPVECTOR(1, 0, 0), GRPVECTOR(0, 1, 0)},
      {"Y", &GRPMATRIX::RotateY, GRPVECTOR(0, 0, 1), GRPVECTOR(1, 0, 0)},
      {"X", &GRPMATRIX::RotateX, GRPVECTOR(0, 1, 0), GRPVECTOR(0, 0, 1)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    GRPMATRIX m;
    (m.*c.rotate)(90);
    const GRPVECTOR v = m.TransformDirection(c.in.x, c.in.y, c.in.z);
    EXPECT_NEAR(v.x, c.out.x, kTolerance);
    EXPECT_NEAR(v.y, c.out.y, kTolerance);
    EXPECT_NEAR(v.z, c.out.z, kTolerance);
    EXPECT_EQ(v.w, 0.0f);
  }
}

TEST(GRPMATRIX, RotateXYZIsZTimesYTimesXAndIgnoresTheOrder) {
  GRPMATRIX rx, ry, rz;
  rx.RotateX(30);
  ry.RotateY(-50);
  rz.RotateZ(75);
  // The rightmost factor acts on a vector first, so X is applied first and Z last.
  const GRPMATRIX expected = rz * ry * rx;
  GRPMATRIX m;
  m.RotateXYZ(30, -50, 75);
  ExpectMatrix(m, expected);
  GRPMATRIX ordered;
  // Passes an order of 4 and still expects the Z × Y × X result.
  ordered.RotateXYZ(GRPVECTOR(30, -50, 75), 4);
  ExpectMatrix(ordered, expected);
}

TEST(GRPMATRIX, RotateEulerKnowsOrdersZeroAndFive) {
  GRPMATRIX m = General();
  // An unknown order returns 0 and must not touch the matrix, so callers can tell it from the 12
  // of the known orders.
  EXPECT_EQ(m.RotateEuler(10, 20, 30, 3), 0);
  ExpectMatrix(m, General(), 0.0f);  // unchanged

  // Both known orders follow their element formulas.
  const double rad = 3.14159265358979323846 / 180.0;
  const float sx = std::sin(10 * rad), cx = std::cos(10 * rad), sy = std::sin(20 * rad), cy = std::cos(20 * rad),
              sz = std::sin(30 * rad), cz = std::cos(30 * rad);
  EXPECT_EQ(m.RotateEuler(10, 20, 30, 5), 12);
  // Read column by column, order 5 is the transpose of the product RotateXYZ builds: -sy is in
  // element 8 here, but in element 2 there.
  ExpectElements(m, {cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz, 0, cy * sz, cx * cz + sx * sy * sz,
                     cx * sy * sz - sx * cz, 0, -sy, sx * cy, cx * cy, 0, 0, 0, 0, 1});
  EXPECT_EQ(m.RotateEuler(10, 20, 30, 0), 12);
  // Order 0 is likewise the transpose of X × Y × Z, so the two orders are not interchangeable.
  ExpectElements(m, {cy * cz, -cy * sz, sy, 0, cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy, 0,
                     sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy, 0, 0, 0, 0, 1});
  EXPECT_NEAR(m.Determinant(), 1.0f, kTolerance);  // a rotation
}

TEST(GRPMATRIX, RotateAxis) {
  GRPMATRIX m = General();
  // A zero axis has no direction to normalise. The result is the identity, written over the old
  // content rather than leaving it in place.
  m.RotateAxis(45, GRPVECTOR(0, 0, 0));
  ExpectMatrix(m, Identity(), 0.0f);

  // An unnormalised axis gives the same rotation as the unit one.
  GRPMATRIX z;
  z.RotateZ(60);
  m.RotateAxis(60, GRPVECTOR(0, 0, 7));
  ExpectMatrix(m, z);
  m.RotateAxisXYZ(60, 0, 0, 0.5f);
  ExpectMatrix(m, z);
}

// ---------------------------------------------------------------- products and transforms

TEST(GRPMATRIX, ProductMayWriteIntoEitherOperand) {
  const GRPMATRIX a = General();
  GRPMATRIX b;
  b.RotateXYZ(10, 20, 30);
  // Adds a translation, so the right operand is more than a pure rotation.
  b.elements[12] = 4;

  GRPMATRIX separate;
  separate.SetProduct(a, b);
  GRPMATRIX left = a;
  // Element results must not overwrite inputs still to be read. Writing into the left and then the
  // right operand has to match the separate result exactly.
  left.SetProduct(left, b);
  ExpectMatrix(left, separate, 0.0f);
  GRPMATRIX right = b;
  right.Multiply(a, right);
  ExpectMatrix(right, separate, 0.0f);
  ExpectMatrix(a * b, separate, 0.0f);
  ExpectMatrix(a.MultiplyNew(b), separate, 0.0f);

  // Row-by-column: element (row 0, column 3) of A × T(1,2,3) is A's row 0
  // applied to (1, 2, 3, 1).
  GRPMATRIX t;
  t.Translate(1, 2, 3);
  const GRPMATRIX at = a * t;
  EXPECT_NEAR(at.elements[12], a.elements[0] * 1 + a.elements[4] * 2 + a.elements[8] * 3 + a.elements[12], kTolerance);
}

TEST(GRPMATRIX, TransformsOfPointsDirectionsAndVectors) {
  GRPMATRIX m;
  m.RotateZ(90);
  GRPMATRIX t;
  t.Translate(10, 20, 30);
  // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 21, 30). The opposite product
  // would also rotate the translation.
  m = t * m;  // rotate, then translate

  const GRPVECTOR p = m.TransformPoint(1, 0, 0);
  EXPECT_NEAR(p.x, 10, kTolerance);
  EXPECT_NEAR(p.y, 21, kTolerance);
  EXPECT_NEAR(p.z, 30, kTolerance);
  EXPECT_EQ(p.w, 0.0f);

  // Starts with w = 9, so the 0 expected below shows that w is written, not left alone.
  GRPVECTOR out(0, 0, 0, 9);
  m.TransformPoint(1, 0, 0, 0.0f, out);  // the given w is ignored: points take 1
  EXPECT_NEAR(out.y, 21, kTolerance);
  EXPECT_EQ(out.w, 0.0f);
  const GRPVECTOR copy = m.TransformPointCopy(1, 0, 0, 0.0f);
  EXPECT_NEAR(copy.x, 10, kTolerance);
  EXPECT_NEAR(m.TransformPointCopy(GRPVECTOR(1, 0, 0)).y, 21, kTolerance);

  const GRPVECTOR d = m.TransformDirection(1, 0, 0);
  EXPECT_NEAR(d.x, 0, kTolerance);
  EXPECT_NEAR(d.y, 1, kTolerance);

  // Here w counts: the rotated (0, 1, 0) plus twice (10, 20, 30) gives (20, 41, 60), and w stays
  // 2.
  const GRPVECTOR v = m.TransformVector4(1, 0, 0, 2);
  EXPECT_NEAR(v.x, 20, kTolerance);
  EXPECT_NEAR(v.y, 41, kTolerance);
  EXPECT_EQ(v.w, 2.0f);
  EXPECT_NEAR(GRPMATRIX::TransformVector4(m, 1, 0, 0, 2).z, 60, kTolerance);
  EXPECT_NEAR(m.TransformVector4(GRPVECTOR(1, 0, 0, 2)).z, 60, kTolerance);

  const GRPVECTOR translation = m.GetTranslation();
  EXPECT_EQ(translation.x, 10.0f);
  EXPECT_EQ(translation.w, 0.0f);
  EXPECT_EQ(m.GetRow0().w, 10.0f);
  EXPECT_EQ(m.GetRow1().w, 20.0f);
  // The fourth component follows the same negated third row, so the z translation of 30 appears as
  // -30.
  EXPECT_EQ(m.GetForward().w, -30.0f);
}

// ---------------------------------------------------------------- inversion

TEST(GRPMATRIX, InverseOfTranslationAndOfGeneralMatrices) {
  GRPMATRIX m;
  m.Translate(1, 2, 3);
  EXPECT_TRUE(m.Inverse());
  GRPMATRIX back;
  back.Translate(-1, -2, -3);
  ExpectMatrix(m, back, 0.0f);

  // The three kinds stress different parts: every element in use, a rotated uneven scale, and a
  // projection whose last diagonal element is 0.
  std::vector<GRPMATRIX> matrices = {General()};
  GRPMATRIX r;
  r.RotateXYZ(15, 115, -40);
  GRPMATRIX s;
  s.Scale(2, 0.5f, 3);
  GRPMATRIX p;
  p.Perspective(60, 1.5f, 0.1f, 100);
  matrices.push_back(r * s);
  matrices.push_back(p);
  for (const GRPMATRIX& original : matrices) {
    // Inverse works in place, so a copy is inverted and the original stays for the products.
    GRPMATRIX inverse = original;
    EXPECT_TRUE(inverse.Inverse());
    ExpectMatrix(original * inverse, Identity(), 1e-5f);
    ExpectMatrix(inverse * original, Identity(), 1e-5f);
    EXPECT_NEAR(original.Determinant() * inverse.Determinant(), 1.0f, 1e-4f);
  }
}

TEST(GRPMATRIX, SingularMatrixIsLeftUnchanged) {
  GRPMATRIX m(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 5, 0);  // column 1 = 2 × column 0
  const GRPMATRIX before = m;
  // Small whole numbers are exact in float, so the determinant comes out as exactly 0 and can be
  // compared without a tolerance.
  EXPECT_EQ(m.Determinant(), 0.0f);
  EXPECT_FALSE(m.Inverse());
  ExpectMatrix(m, before, 0.0f);
}

TEST(GRPMATRIX, ThreeByThreeInverseAndNormalMatrix) {
  GRPMATRIX m;
  m.Scale(2, 4, 8);
  m.elements[12] = 5;
  m.Inverse3x3();
  // Only the 3×3 block is inverted. The translation of 5 stays as it was, so this is not the
  // inverse of the whole matrix.
  ExpectElements(m, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 5, 0, 0, 1});

  // No determinant test: a singular block gives non-finite elements.
  GRPMATRIX flat;
  flat.Scale(1, 0, 1);
  flat.Inverse3x3();
  EXPECT_FALSE(std::isfinite(flat.elements[0]) && std::isfinite(flat.elements[5]));

  // Normal matrix of a shear-free rotation × scale: transpose of the inverse.
  GRPMATRIX r;
  r.RotateZ(30);
  GRPMATRIX s;
  s.Scale(2, 1, 1);
  // The first column is (cos 30°, sin 30°, 0) stretched to length 2. In the normal matrix the same
  // direction has length 0.5, about (0.433, 0.25, 0).
  const GRPMATRIX rs = r * s;
  float normal[9];
  rs.GetNormalMatrix(normal);
  GRPMATRIX expected = rs;
  expected.Inverse();
  expected.Transpose();
  float block[9];
  expected.Get3x3(block);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(normal[i], block[i], kTolerance);

  GRPMATRIX inversetransposed;
  General().GetInverseTransposed(inversetransposed);
  GRPMATRIX check = General();
  check.Inverse();
  check.Transpose();
  ExpectMatrix(inversetransposed, check);
}

// ---------------------------------------------------------------- quaternions

TEST(GRPMATRIX, QuaternionRoundTripGivesTheConjugate) {
  const std::vector<GRPVECTOR> quaternions = {GRPVECTOR(0, 0, 0, 1), GRPVECTOR(0.5f, 0.5f, 0.5f, 0.5f),
                                              GRPVECTOR(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f),
                                              GRPVECTOR(-0.7f, 0.1f, 0.0f, 0.7071068f)};
  for (GRPVECTOR q : quaternions) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The decimal values are rounded, so each quaternion is brought to unit length before use. The
    // loop takes q by value for this.
    q.Set(q.x / length, q.y / length, q.z / length, q.w / length);

    GRPMATRIX m;
    // FromQuaternion and ToQuaternion use transposed conventions. Transposing a rotation inverts
    // it, which flips the signs of x, y and z and keeps w.
    m.FromQuaternion(q);
    GRPVECTOR back;
    m.ToQuaternion(back);
    EXPECT_NEAR(back.x, -q.x, kTolerance);
    EXPECT_NEAR(back.y, -q.y, kTolerance);
    EXPECT_NEAR(back.z, -q.z, kTolerance);
    EXPECT_NEAR(back.w, q.w, kTolerance);

    // The robust form gives the same rotation; q and -q are one rotation, so
    // its sign may differ where it leaves the trace branch.
    GRPPOINT robust(0, 0, 0, 17);
    m.ToQuaternionRobust(robust);
    // The conversion fills x, y, z and w but must leave the point's index alone.
    EXPECT_EQ(robust.index, 17);
    // The dot product with the expected conjugate is negative when the robust form chose the
    // opposite sign. Multiplying by -1 then makes the components comparable.
    const float sign = (robust.w * q.w + -robust.x * q.x + -robust.y * q.y + -robust.z * q.z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * robust.x, -q.x, kTolerance);
    EXPECT_NEAR(sign * robust.y, -q.y, kTolerance);
    EXPECT_NEAR(sign * robust.z, -q.z, kTolerance);
    EXPECT_NEAR(sign * robust.w, q.w, kTolerance);

    GRPMATRIX again;
    // The transposed builder matches ToQuaternion's convention, so feeding the result back
    // restores the matrix.
    again.FromQuaternionTransposed(back);
    ExpectMatrix(again, m);
  }
}

TEST(GRPMATRIX, RobustQuaternionCoversHalfTurnsWhereTheTraceFormFails) {
  struct CASE {
    void (GRPMATRIX::*rotate)(float);
    int axis;
  };
  const std::vector<CASE> cases = {{&GRPMATRIX::RotateX, 0}, {&GRPMATRIX::RotateY, 1}, {&GRPMATRIX::RotateZ, 2}};
  for (const CASE& c : cases) {
    GRPMATRIX m;
    (m.*c.rotate)(180);
    GRPVECTOR trace;
    m.ToQuaternion(trace);
    // A half turn has w = 0, and the trace form divides by a value taken from it, so at least one
    // component is not finite.
    EXPECT_FALSE(std::isfinite(trace.x) && std::isfinite(trace.y) && std::isfinite(trace.z));

    GRPPOINT q;
    m.ToQuaternionRobust(q);
    const float components[3] = {q.x, q.y, q.z};
    // Either sign of the axis describes the same half turn, so only the magnitude is checked.
    EXPECT_NEAR(std::fabs(components[c.axis]), 1.0f, kTolerance);
    EXPECT_NEAR(q.w, 0.0f, kTolerance);
    GRPMATRIX rebuilt;
    rebuilt.FromQuaternionTransposed(GRPVECTOR(q.x, q.y, q.z, q.w));
    ExpectMatrix(rebuilt, m);
  }
}

// ---------------------------------------------------------------- storage, flag and text

TEST(GRPMATRIX, BuildersShearAndStorage) {
  GRPMATRIX m;
  m.Shear(2, 3, 5);
  // The off-diagonal elements are products of the arguments: 2 * 3 = 6, 2 * 5 = 10 and 3 * 5 = 15.
  ExpectElements(m, {1, 0, 0, 0, 6, 1, 0, 0, 10, 15, 1, 0, 0, 0, 0, 1});

  m.ScaleVector(GRPVECTOR(2, 3, 4));
  EXPECT_EQ(m.Determinant(), 24.0f);
  // Each builder replaces the whole matrix: no trace of the scale above is left on the diagonal.
  m.TranslateVector(GRPVECTOR(1, 2, 3));
  ExpectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  m.SetTranslation(4, 5, 6);
  EXPECT_EQ(m.elements[14], 6.0f);
  m.SetTranslationFlag(7, 8, 9);
  EXPECT_EQ(m.elements[12], 7.0f);

  const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // three rows of four
  m.SetFrom3x4(rows);
  // The source is row by row and the storage column by column, so the row 1, 2, 3, 4 lands in
  // elements 0, 4, 8 and 12. The last row is filled in as 0, 0, 0, 1.
  ExpectElements(m, {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1}, 0.0f);
  const float block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  m.SetFrom3x3(block);
  // Unlike SetFrom3x4, the nine values keep their order within the columns, and the old
  // translation is cleared.
  ExpectElements(m, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}, 0.0f);
  float out[9];
  m.Get3x3(out);
  for (int i = 0; i < 9; i++) EXPECT_EQ(out[i], block[i]);
  GRPMATRIX basis;
  General().GetBasis3x3(basis);
  EXPECT_EQ(basis.elements[12], 0.0f);
  EXPECT_EQ(basis.elements[15], 1.0f);
  EXPECT_EQ(basis.elements[5], 3.0f);

  const double doubles[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  m.SetFromDoubles(doubles);
  EXPECT_EQ(m.elements[15], 16.0f);
  float copy[16];
  m.CopyTo(copy);
  GRPMATRIX n;
  n.CopyFrom(copy);
  ExpectMatrix(n, m, 0.0f);
  n.Set(General().elements);
  ExpectMatrix(n, General(), 0.0f);
  m.GetTransposed(n);
  // Element 1 receives the old element 4, which is 5 in the 1 to 16 sequence.
  EXPECT_EQ(n.elements[1], 5.0f);
  m.Transpose();
  ExpectMatrix(m, n, 0.0f);
  m.Transpose3x3();
  // The second transposition swaps the block back, so element 1 is 2 again.
  EXPECT_EQ(m.elements[1], 2.0f);
  EXPECT_EQ(m.elements[3], 13.0f);  // outside the 3×3 block: still transposed
}

TEST(GRPMATRIX, ModifiedFlag) {
  GRPMATRIX m;
  EXPECT_EQ(m.modified, 0);
  m.Ortho(-1, 1, -1, 1, -1, 1);
  // Builders raise the flag and GetElements lowers it, so a changed matrix can be told from one
  // already fetched.
  EXPECT_EQ(m.modified, 1);
  m.GetElements();
  EXPECT_EQ(m.modified, 0);
  const GRPMATRIX copy(m);
  EXPECT_EQ(copy.modified, 0);
  GRPMATRIX assigned;
  assigned = copy;
  // The source's flag is 0, so the 1 is set by the assignment itself and not copied over.
  EXPECT_EQ(assigned.modified, 1);
}

TEST(GRPMATRIX, ToTextWritesOneColumnPerLine) {
  GRPMATRIX m;
  m.Translate(1, 2, 3);
  // Each line holds four consecutive elements, so the translation is on the last line. That line
  // ends with a newline too.
  EXPECT_EQ(m.ToText().ConvertToStdString(),
            "1.000000,0.000000,0.000000,0.000000\n"
            "0.000000,1.000000,0.000000,0.000000\n"
            "0.000000,0.000000,1.000000,0.000000\n"
            "1.000000,2.000000,3.000000,1.000000\n");
}

}  // namespace
