// Bounding boxes and the picking ray.
#include "GRPBB.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "GRPSTRING.h"

// ---------------------------------------------------------------- GRPAABB

void GRPAABB::Update() {
  width = maximum.x - minimum.x;
  height = maximum.y - minimum.y;
  depth = maximum.z - minimum.z;
  auto length = [](const GRPPOINT& p) {
    const double x = p.x, y = p.y, z = p.z;
    return std::sqrt(x * x + y * y + z * z);
  };
  // The radius is the distance from the coordinate origin to the farther of the two corners, not
  // half the diagonal. Corners (0,0,0) and (3,4,0) give width 3, height 4 and radius 5.
  const double maximumlength = length(maximum);
  const double minimumlength = length(minimum);
  radius = static_cast<float>(maximumlength > minimumlength ? maximumlength : minimumlength);
}

// The bounds belong to the box, so a point on a face counts as inside; a NaN coordinate fails the
// comparisons and counts as outside.
bool GRPAABB::IsInside(float x, float y, float z) const {
  return x >= minimum.x && x <= maximum.x && y >= minimum.y && y <= maximum.y && z >= minimum.z && z <= maximum.z;
}

// ---------------------------------------------------------------- GRPBB

GRPBB::GRPBB() : GRPBB(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f) {}

GRPBB::GRPBB(float minx, float miny, float maxx, float maxy, float margin0, float margin1, float margin2, float margin3,
             float further0, float further1, float further2, float further3)
    : marginbeforex(margin0),
      marginafterx(margin1),
      marginbeforey(margin2),
      marginaftery(margin3),
      leftsidebearing(further0),
      advancewidth(further1),
      ascent(further2),
      descent(further3) {
  // The flat rectangle gets a depth range of 0 to 1. Setting the corners does not recompute width,
  // height, depth or radius; Update does that.
  minimum = GRPPOINT(minx, miny, 0.0f);
  maximum = GRPPOINT(maxx, maxy, 1.0f);
}

GRPBB::GRPBB(const GRPAABB& box) : GRPAABB(box) {
  minimum = GRPPOINT(0.0f, 0.0f, 0.0f);
  maximum = GRPPOINT(1.0f, 1.0f, 1.0f);
}

// The margins, leftsidebearing and advancewidth keep their values.
void GRPBB::ScaleTextMetrics(float s) {
  ascent *= s;
  descent *= s;
  lineheight *= s;
  kerning *= s;
}

// ---------------------------------------------------------------- GRPRAY

GRPRAY::GRPRAY()
    : end(0.0f, -1.0f, 0.0f), direction(0.0f, -1.0f, 0.0f), length(std::numeric_limits<float>::infinity()) {}

GRPRAY::GRPRAY(float ox, float oy, float oz, float dx, float dy, float dz)
    : origin(ox, oy, oz), direction(dx, dy, dz), length(std::numeric_limits<float>::infinity()) {
  // With a unit direction, the t of the intersection tests is a distance along the ray and can be
  // compared with length.
  direction.Normalize();
}

GRPRAY::GRPRAY(const GRPVECTOR& rayorigin, const GRPVECTOR& raydirection)
    : origin(rayorigin), direction(raydirection), length(std::numeric_limits<float>::infinity()) {
  direction.Normalize();
}

// The plane passes through normal * d, so with a unit normal d is its signed distance from the
// coordinate origin. The outputs are written only on a hit.
bool GRPRAY::IntersectPlane(float nx, float ny, float nz, float d, float& outx, float& outy, float& outz) const {
  const GRPVECTOR normal(nx, ny, nz);
  const GRPVECTOR planepoint = normal * d;
  const float denominator = GRPVECTOR::Dot(normal, direction);
  // One-sided: a plane whose normal faces the ray (or runs across it) is
  // never hit.
  if (!(denominator > 1e-6f)) return false;
  // For normal (0,-1,0), d 0, origin (0,5,0) and direction (0,-1,0) the denominator is 1 and t is
  // 5, which puts the hit at (0,0,0).
  const float t = GRPVECTOR::Dot(planepoint - origin, normal) / denominator;
  const GRPVECTOR hit = origin + direction * t;
  outx = hit.x;
  outy = hit.y;
  outz = hit.z;
  return true;
}

bool GRPRAY::IntersectSlabs(const double minimum[3], const double maximum[3], const double rayorigin[3],
                            const double raydirection[3], double hit[3]) const {
  // A negative length means an unlimited ray. Starting tmin at 0 drops boxes behind the origin,
  // and makes an origin inside the box its own hit point.
  double tmax = length >= 0.0f ? static_cast<double>(length) : DBL_MAX;
  double tmin = 0.0;
  for (int axis = 0; axis < 3; axis++) {
    if (std::fabs(raydirection[axis]) < 1e-8) {
      // Parallel to this pair of planes: inside the slab or never.
      if (rayorigin[axis] < minimum[axis] || rayorigin[axis] > maximum[axis]) return false;
      continue;
    }
    double t1 = (minimum[axis] - rayorigin[axis]) / raydirection[axis];
    double t2 = (maximum[axis] - rayorigin[axis]) / raydirection[axis];
    // A ray running towards smaller coordinates meets the maximum plane first. From 6 with
    // direction -1, the slab 2 to 4 gives t1 = 4 and t2 = 2, and the swap restores entry before
    // exit.
    if (t2 < t1) SwapDoubles(t1, t2);
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
    // tmin is the latest entry and tmax the earliest exit so far; once they cross, no point of the
    // ray lies in all the slabs.
    if (tmin > tmax) return false;
  }
  for (int axis = 0; axis < 3; axis++) hit[axis] = rayorigin[axis] + raydirection[axis] * tmin;
  return true;
}

// Works in double and narrows to float at the end; on a miss, hit keeps its old value.
bool GRPRAY::IntersectSlabs(const double minimum[3], const double maximum[3], const double rayorigin[3],
                            const double raydirection[3], GRPVECTOR& hit) const {
  double point[3];
  if (!IntersectSlabs(minimum, maximum, rayorigin, raydirection, point)) return false;
  hit.x = static_cast<float>(point[0]);
  hit.y = static_cast<float>(point[1]);
  hit.z = static_cast<float>(point[2]);
  return true;
}

// The arguments come as a minimum and maximum pair per axis and are regrouped here into the corner
// arrays that IntersectSlabs takes.
bool GRPRAY::IntersectBox(float minx, float maxx, float miny, float maxy, float minz, float maxz,
                          GRPVECTOR& hit) const {
  const double minimum[3] = {minx, miny, minz};
  const double maximum[3] = {maxx, maxy, maxz};
  const double rayorigin[3] = {origin.x, origin.y, origin.z};
  const double raydirection[3] = {direction.x, direction.y, direction.z};
  return IntersectSlabs(minimum, maximum, rayorigin, raydirection, hit);
}

void GRPRAY::Print(GRPSTRING& out) const {
  const std::string text =
      "Ray Origin: " + origin.ToStdText() + "Ray Direction: " + direction.ToStdText() + "Ray End: " + end.ToStdText();
  out.Set(text.c_str());
}

GRPSTRING GRPRAY::Print() const {
  GRPSTRING out;
  Print(out);
  return out;
}

void GRPRAY::SwapDoubles(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

double GRPRAY::Infinity() { return std::numeric_limits<double>::infinity(); }
