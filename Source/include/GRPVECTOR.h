// Four-float vectors, five-field points and the 2-D helpers on points.
//
// GRPVECTOR is the value type of positions, directions, shader colours, axes
// and quaternions (x, y, z, w). Its fourth component follows rules of its own:
//   - a vector made from x, y, z has w 0; one made from a point has w 1;
//   - results that are new vectors have w 0 unless said otherwise;
//   - operator= copies x, y, z and keeps this vector's w; Set copies all four;
//   - operator+= and operator-= leave w 0.
// GRPPOINT is the point record of lists (outlines, paths, splines): an index,
// x, y, z and a fifth float w that holds the fourth component when a record
// carries a quaternion. Its copy constructor leaves w 0; its assignment copies
// all five fields.
//
// Sections: GRPPOINT, GRPVECTOR, axis constants, free 2-D helpers.
#pragma once

#include <string>

class GRPSTRING;
class GRPVECTOR;

// ---------------------------------------------------------------- GRPPOINT

class GRPPOINT {
 public:
  int index = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr GRPPOINT() = default;
  constexpr GRPPOINT(float px, float py, float pz, int pindex = 0) : index(pindex), x(px), y(py), z(pz) {}
  // A copy keeps the index and x, y, z; the fifth float starts again at 0.
  constexpr GRPPOINT(const GRPPOINT& other) : index(other.index), x(other.x), y(other.y), z(other.z) {}
  constexpr GRPPOINT& operator=(const GRPPOINT& other) = default;

  // New points below have index 0 and w 0.
  GRPPOINT operator*(double s) const;
  GRPPOINT Scale(float s) const;
  GRPPOINT operator/(float s) const;
  GRPPOINT operator+(const GRPPOINT& p) const;
  GRPPOINT operator-(const GRPPOINT& p) const;
  // In place on x, y, z (index and w unchanged); the result is a copy.
  GRPPOINT operator+=(const GRPPOINT& p);
  GRPPOINT operator-=(const GRPPOINT& p);

  // (1 - t)·a + t·b on x, y, z.
  static GRPPOINT Lerp(float t, const GRPPOINT& a, const GRPPOINT& b);
  // (1 - t)·a + t·b on x and y; z 0.
  static GRPPOINT Lerp2D(const GRPPOINT& a, const GRPPOINT& b, float t);
};

// ---------------------------------------------------------------- GRPVECTOR

class GRPVECTOR {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr GRPVECTOR() = default;
  constexpr GRPVECTOR(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
  constexpr GRPVECTOR(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}
  // From a point or from three packed floats: a position, so w is 1.
  constexpr GRPVECTOR(const GRPPOINT& p) : x(p.x), y(p.y), z(p.z), w(1.0f) {}
  constexpr explicit GRPVECTOR(const float (&xyz)[3]) : x(xyz[0]), y(xyz[1]), z(xyz[2]), w(1.0f) {}
  constexpr GRPVECTOR(const GRPVECTOR& other) = default;

  // Keeps this vector's w (use Set to copy all four); returns a copy.
  GRPVECTOR operator=(const GRPVECTOR& v);
  void Set(float vx, float vy, float vz, float vw);
  // The three-float form leaves w as it is.
  void Set(float vx, float vy, float vz);
  void SetFromPoint(const GRPPOINT& p);  // w unchanged
  GRPPOINT ToPoint() const;              // index 0, w 0

  float Length() const;
  float LengthSquared() const;
  // Divides x, y, z by the length when the length exceeds 1e-6; w untouched.
  void Normalize();
  GRPVECTOR Normalized() const;  // w kept
  // x, y, z divided by the length without the guard (a zero vector gives NaN).
  void GetNormalized(GRPVECTOR& out) const;
  void GetNormalized(GRPPOINT& out) const;

  static float Distance(const GRPVECTOR& a, const GRPVECTOR& b);
  static float DistanceCopy(const GRPVECTOR& a, const GRPVECTOR& b);
  static float Dot(const GRPVECTOR& a, const GRPVECTOR& b);
  static float Dot3(const GRPVECTOR& a, const GRPVECTOR& b);
  float Dot(const GRPVECTOR& v) const;
  float Dot3(const GRPVECTOR& v) const;
  static GRPVECTOR Cross(const GRPVECTOR& a, const GRPVECTOR& b);
  static GRPVECTOR CrossCopy(const GRPVECTOR& a, const GRPVECTOR& b);
  void SetCross(const GRPVECTOR& a, const GRPVECTOR& b);  // w unchanged
  GRPVECTOR CrossWith(const GRPVECTOR& v) const;
  static GRPVECTOR Lerp(const GRPVECTOR& a, const GRPVECTOR& b, float t);

  GRPVECTOR operator*(float s) const;
  GRPVECTOR operator/(float s) const;
  GRPVECTOR operator+(const GRPVECTOR& v) const;
  GRPVECTOR operator-(const GRPVECTOR& v) const;
  GRPVECTOR operator+=(const GRPVECTOR& v);  // w becomes 0
  GRPVECTOR operator-=(const GRPVECTOR& v);  // w becomes 0
  GRPVECTOR operator/=(float s);             // w unchanged

  // Unit direction from yaw and pitch in degrees (x = cos p cos y, y = sin p,
  // z = cos p sin y), normalised; w 0.
  static GRPVECTOR FromAngles(float yaw, float pitch);
  // Replaces the vector by the rotation matrix of (degrees, axis) times
  // (x, y, z, w).
  void Rotate(float degrees, float ax, float ay, float az);

  // "x,y,z" with six decimals each, as 1.000000,0.500000,-2.000000.
  GRPSTRING ToText() const;
  void ToText(GRPSTRING& out) const;
  std::string ToStdText() const;

  static const GRPVECTOR ZERO;
  static const GRPVECTOR XAXIS;
  static const GRPVECTOR YAXIS;
  static const GRPVECTOR ZAXIS;
  static const GRPVECTOR NEGXAXIS;
  static const GRPVECTOR NEGYAXIS;
  static const GRPVECTOR NEGZAXIS;
};

// ---------------------------------------------------------------- axis constants (w 0)

inline constexpr GRPVECTOR GRPVECTOR::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr GRPVECTOR GRPVECTOR::XAXIS{1.0f, 0.0f, 0.0f};
inline constexpr GRPVECTOR GRPVECTOR::YAXIS{0.0f, 1.0f, 0.0f};
inline constexpr GRPVECTOR GRPVECTOR::ZAXIS{0.0f, 0.0f, 1.0f};
inline constexpr GRPVECTOR GRPVECTOR::NEGXAXIS{-1.0f, 0.0f, 0.0f};
inline constexpr GRPVECTOR GRPVECTOR::NEGYAXIS{0.0f, -1.0f, 0.0f};
inline constexpr GRPVECTOR GRPVECTOR::NEGZAXIS{0.0f, 0.0f, -1.0f};

// ---------------------------------------------------------------- free helpers

// (1 - t)·a + t·b. LerpArgs takes t first.
float Lerp(float a, float b, float t);
float LerpArgs(float t, float a, float b);

// On x and y: 0 collinear, 1 clockwise, 2 counter-clockwise.
int Orientation2D(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r);
// q within the bounding range of p and r on x and y, bounds included.
bool OnSegment2D(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r);
// Whether segments p1-q1 and p2-q2 cross or touch.
bool SegmentsCross2D(const GRPPOINT& p1, const GRPPOINT& q1, const GRPPOINT& p2, const GRPPOINT& q2);
// Crossing of the lines a-b and c-d into out.x, out.y (nothing written for
// parallel lines, which give false); true when the crossing lies within the
// bounding range of a-b. The second segment is not tested.
bool SegmentIntersect2D(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c, const GRPPOINT& d, GRPPOINT& out);
// Angle of b - a in degrees, in [0, 360).
float AngleDegrees2D(const GRPPOINT& a, const GRPPOINT& b);
