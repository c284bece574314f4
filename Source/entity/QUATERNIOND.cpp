// QuaternionD: the double-precision quaternion of nodes and animations.
#include <cmath>

#include "NODE.h"

void QuaternionD::Set(double qx, double qy, double qz, double qw) {
  x = qx;
  y = qy;
  z = qz;
  w = qw;
}

// Dividing by 360 converts to radians and halves the angle in one step. The products compose the
// turns about x first, then y, then z; (90, 0, 0) gives w and x of about 0.7071 and zero for the
// rest.
void QuaternionD::FromEuler(double xdegrees, double ydegrees, double zdegrees) {
  const double hx = xdegrees * M_PI / 360.0, hy = ydegrees * M_PI / 360.0, hz = zdegrees * M_PI / 360.0;
  const double cx = std::cos(hx), sx = std::sin(hx);
  const double cy = std::cos(hy), sy = std::sin(hy);
  const double cz = std::cos(hz), sz = std::sin(hz);
  w = cx * cy * cz + sx * sy * sz;
  x = sx * cy * cz - cx * sy * sz;
  y = cx * sy * cz + sx * cy * sz;
  z = cx * cy * sz - sx * sy * cz;
}

void QuaternionD::Normalize() {
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  if (length == 0.0) return;  // nothing sensible to divide by
  x /= length;
  y /= length;
  z /= length;
  w /= length;
}

double QuaternionD::Dot(const QuaternionD& other) const {
  return x * other.x + y * other.y + z * other.z + w * other.w;
}

// Works on normalised copies, so a and b stay untouched. A t of 0 gives a's rotation and 1 gives
// b's.
QuaternionD QuaternionD::Slerp(const QuaternionD& a, const QuaternionD& b, double t) {
  QuaternionD from = a, to = b;
  from.Normalize();
  to.Normalize();
  double d = from.Dot(to);
  if (d < 0.0) {  // q and -q are one rotation: take the shorter way
    to.Set(-to.x, -to.y, -to.z, -to.w);
    d = -d;
  }
  QuaternionD result;
  // Below roughly 1.8 degrees of arc the sine divisor nears zero, so a straight blend is used. It
  // also keeps a dot product rounded above 1 away from acos.
  if (d > 0.9995) {
    result.Set(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
               from.w + (to.w - from.w) * t);
  } else {
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    const double fa = std::sin((1.0 - t) * theta) / s, fb = std::sin(t * theta) / s;
    result.Set(from.x * fa + to.x * fb, from.y * fa + to.y * fb, from.z * fa + to.z * fb, from.w * fa + to.w * fb);
  }
  // The straight blend cuts inside the unit sphere, so its length is restored here.
  result.Normalize();
  return result;
}
