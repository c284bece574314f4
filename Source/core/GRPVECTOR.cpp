// Vectors, points and the free 2-D helpers (see GRPVECTOR.h for the rules of
// the fourth component).
#include "GRPVECTOR.h"

#include <cmath>
#include <cstdio>

#include "GRPMATRIX.h"
#include "GRPSTRING.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

}  // namespace

// ---------------------------------------------------------------- GRPPOINT

GRPPOINT GRPPOINT::operator*(double s) const {
  // The products are formed in double and rounded to float once, whereas Scale works with a float
  // factor.
  return GRPPOINT(static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s));
}

GRPPOINT GRPPOINT::Scale(float s) const { return GRPPOINT(x * s, y * s, z * s); }

GRPPOINT GRPPOINT::operator/(float s) const { return GRPPOINT(x / s, y / s, z / s); }

GRPPOINT GRPPOINT::operator+(const GRPPOINT& p) const { return GRPPOINT(x + p.x, y + p.y, z + p.z); }

GRPPOINT GRPPOINT::operator-(const GRPPOINT& p) const { return GRPPOINT(x - p.x, y - p.y, z - p.z); }

// Returns a copy, so a chained change to the result does not reach this point.
GRPPOINT GRPPOINT::operator+=(const GRPPOINT& p) {
  x += p.x;
  y += p.y;
  z += p.z;
  return *this;
}

GRPPOINT GRPPOINT::operator-=(const GRPPOINT& p) {
  x -= p.x;
  y -= p.y;
  z -= p.z;
  return *this;
}

// The result is a fresh local: the loader thread interpolates too, so no
// state may be shared between calls.
GRPPOINT GRPPOINT::Lerp(float t, const GRPPOINT& a, const GRPPOINT& b) {
  // The weights s and t add up to 1: from 10 to 20 at t = 0.25 gives 7.5 + 5 = 12.5. t is not
  // clamped, so values outside 0 to 1 extrapolate.
  const float s = 1.0f - t;
  return GRPPOINT(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}

// Here t comes last, while the three-component Lerp takes it first. The result's z is 0 whatever
// the inputs hold.
GRPPOINT GRPPOINT::Lerp2D(const GRPPOINT& a, const GRPPOINT& b, float t) {
  const float s = 1.0f - t;
  return GRPPOINT(s * a.x + t * b.x, s * a.y + t * b.y, 0.0f);
}

// ---------------------------------------------------------------- GRPVECTOR

GRPVECTOR GRPVECTOR::operator=(const GRPVECTOR& v) {
  x = v.x;
  y = v.y;
  z = v.z;
  return *this;
}

void GRPVECTOR::Set(float vx, float vy, float vz, float vw) {
  x = vx;
  y = vy;
  z = vz;
  w = vw;
}

// Keeps w, unlike the four-value Set.
void GRPVECTOR::Set(float vx, float vy, float vz) {
  x = vx;
  y = vy;
  z = vz;
}

void GRPVECTOR::SetFromPoint(const GRPPOINT& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}

GRPPOINT GRPVECTOR::ToPoint() const { return GRPPOINT(x, y, z, 0); }

float GRPVECTOR::Length() const { return std::sqrt(x * x + y * y + z * z); }

float GRPVECTOR::LengthSquared() const { return x * x + y * y + z * z; }

void GRPVECTOR::Normalize() {
  const float length = Length();
  // A vector this short is left unchanged rather than divided by almost nothing, so the result is
  // not always of length 1.
  if (std::fabs(length) > 1e-6f) {
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
  }
}

GRPVECTOR GRPVECTOR::Normalized() const {
  GRPVECTOR copy(*this);
  copy.Normalize();
  return copy;
}

// Needs a vector of nonzero length, as there is no threshold like the one in Normalize. The length
// is taken before the first write, so out may be this vector.
void GRPVECTOR::GetNormalized(GRPVECTOR& out) const {
  const float length = Length();
  out.x = x / length;
  out.y = y / length;
  out.z = z / length;
}

void GRPVECTOR::GetNormalized(GRPPOINT& out) const {
  const float length = Length();
  out.x = x / length;
  out.y = y / length;
  out.z = z / length;
}

float GRPVECTOR::Distance(const GRPVECTOR& a, const GRPVECTOR& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float GRPVECTOR::DistanceCopy(const GRPVECTOR& a, const GRPVECTOR& b) { return Distance(a, b); }

float GRPVECTOR::Dot(const GRPVECTOR& a, const GRPVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float GRPVECTOR::Dot3(const GRPVECTOR& a, const GRPVECTOR& b) { return Dot(a, b); }

float GRPVECTOR::Dot(const GRPVECTOR& v) const { return Dot(*this, v); }

float GRPVECTOR::Dot3(const GRPVECTOR& v) const { return Dot(*this, v); }

GRPVECTOR GRPVECTOR::Cross(const GRPVECTOR& a, const GRPVECTOR& b) {
  // The order matters: x cross y gives (0, 0, 1), and swapping the two flips the sign.
  return GRPVECTOR(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

GRPVECTOR GRPVECTOR::CrossCopy(const GRPVECTOR& a, const GRPVECTOR& b) { return Cross(a, b); }

void GRPVECTOR::SetCross(const GRPVECTOR& a, const GRPVECTOR& b) {
  // Through a temporary so that this may be a or b.
  const GRPVECTOR c = Cross(a, b);
  x = c.x;
  y = c.y;
  z = c.z;
}

GRPVECTOR GRPVECTOR::CrossWith(const GRPVECTOR& v) const { return Cross(*this, v); }

GRPVECTOR GRPVECTOR::Lerp(const GRPVECTOR& a, const GRPVECTOR& b, float t) {
  const float s = 1.0f - t;
  return GRPVECTOR(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
}

GRPVECTOR GRPVECTOR::operator*(float s) const { return GRPVECTOR(x * s, y * s, z * s); }

GRPVECTOR GRPVECTOR::operator/(float s) const { return GRPVECTOR(x / s, y / s, z / s); }

GRPVECTOR GRPVECTOR::operator+(const GRPVECTOR& v) const { return GRPVECTOR(x + v.x, y + v.y, z + v.z); }

GRPVECTOR GRPVECTOR::operator-(const GRPVECTOR& v) const { return GRPVECTOR(x - v.x, y - v.y, z - v.z); }

GRPVECTOR GRPVECTOR::operator+=(const GRPVECTOR& v) {
  // Sets w to 0, whereas assignment and division in place keep it.
  Set(x + v.x, y + v.y, z + v.z, 0.0f);
  return *this;
}

GRPVECTOR GRPVECTOR::operator-=(const GRPVECTOR& v) {
  Set(x - v.x, y - v.y, z - v.z, 0.0f);
  return *this;
}

GRPVECTOR GRPVECTOR::operator/=(float s) {
  x /= s;
  y /= s;
  z /= s;
  return *this;
}

// Yaw turns in the x-z plane and pitch lifts towards y: angles 0, 0 give (1, 0, 0), yaw 90 gives
// about (0, 0, 1) and pitch 90 about (0, 1, 0).
GRPVECTOR GRPVECTOR::FromAngles(float yaw, float pitch) {
  const double yawradians = yaw * kDegreesToRadians;
  const double pitchradians = pitch * kDegreesToRadians;
  GRPVECTOR v(static_cast<float>(std::cos(pitchradians) * std::cos(yawradians)),
              static_cast<float>(std::sin(pitchradians)),
              static_cast<float>(std::cos(pitchradians) * std::sin(yawradians)));
  // The formula already gives length 1; this removes the error left by rounding to float.
  v.Normalize();
  return v;
}

void GRPVECTOR::Rotate(float degrees, float ax, float ay, float az) {
  GRPMATRIX rotation;
  rotation.RotateAxisXYZ(degrees, ax, ay, az);
  // w goes into the transform and its result is stored back, so all four components can change.
  const GRPVECTOR turned = rotation.TransformVector4(x, y, z, w);
  Set(turned.x, turned.y, turned.z, turned.w);
}

std::string GRPVECTOR::ToStdText() const {
  // Enough for the largest floats: a sign, 39 digits, a point and 6 decimals make 47 characters,
  // so three numbers, two commas and the terminator take 144.
  char text[160];
  std::snprintf(text, sizeof(text), "%f,%f,%f", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  return text;
}

void GRPVECTOR::ToText(GRPSTRING& out) const { out.Set(ToStdText().c_str()); }

GRPSTRING GRPVECTOR::ToText() const {
  GRPSTRING out;
  ToText(out);
  return out;
}

// ---------------------------------------------------------------- free helpers

float Lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

float LerpArgs(float t, float a, float b) { return Lerp(a, b, t); }

int Orientation2D(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r) {
  // With y pointing up, 1 is a clockwise turn and 2 a counter-clockwise one: (0,0), (1,0), (1,1)
  // gives v = -1 and so 2. The test for 0 is exact, with no tolerance.
  const float v = (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
  if (v == 0.0f) return 0;
  return v > 0.0f ? 1 : 2;
}

// Tests whether q lies in the box spanned by p and r. That means "on the segment" only when the
// three points are already known to be collinear.
bool OnSegment2D(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r) {
  const float minx = p.x < r.x ? p.x : r.x;
  const float maxx = p.x < r.x ? r.x : p.x;
  const float miny = p.y < r.y ? p.y : r.y;
  const float maxy = p.y < r.y ? r.y : p.y;
  return q.x >= minx && q.x <= maxx && q.y >= miny && q.y <= maxy;
}

bool SegmentsCross2D(const GRPPOINT& p1, const GRPPOINT& q1, const GRPPOINT& p2, const GRPPOINT& q2) {
  const int o1 = Orientation2D(p1, q1, p2);
  const int o2 = Orientation2D(p1, q1, q2);
  const int o3 = Orientation2D(p2, q2, p1);
  const int o4 = Orientation2D(p2, q2, q1);
  // Each segment has its ends on different sides of the other. For (0,0)-(2,2) and (0,2)-(2,0) the
  // four values are 2, 1, 1, 2.
  if (o1 != o2 && o3 != o4) return true;
  // Collinear cases: an end point lying on the other segment.
  if (o1 == 0 && OnSegment2D(p1, p2, q1)) return true;
  if (o2 == 0 && OnSegment2D(p1, q2, q1)) return true;
  if (o3 == 0 && OnSegment2D(p2, p1, q2)) return true;
  if (o4 == 0 && OnSegment2D(p2, q1, q2)) return true;
  return false;
}

bool SegmentIntersect2D(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c, const GRPPOINT& d, GRPPOINT& out) {
  const float d0 = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
  // Parallel lines, overlapping ones included, return here with out untouched.
  if (d0 == 0.0f) return false;
  const float m = a.x * b.y - a.y * b.x;
  const float n = c.x * d.y - c.y * d.x;
  // For a-b from (0,0) to (2,2) and c-d from (0,2) to (2,0), d0 = -8, m = 0 and n = -4, which
  // gives (1, 1). out is written before the last test, so it changes even when the result is
  // false; its z is not set.
  out.x = ((c.x - d.x) * m - (a.x - b.x) * n) / d0;
  out.y = ((c.y - d.y) * m - (a.y - b.y) * n) / d0;
  return OnSegment2D(a, out, b);
}

float AngleDegrees2D(const GRPPOINT& a, const GRPPOINT& b) {
  float angle = std::atan2(b.y - a.y, b.x - a.x) * 57.29579f;
  // atan2 gives -180 to 180 degrees; negative angles move up a full turn, so a point straight down
  // the y axis gives 270, not -90.
  if (angle < 0.0f) angle += 360.0f;
  return angle;
}
