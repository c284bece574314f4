// The sign of the turn a → b → c, exact for any finite coordinates (floats
// and doubles alike): +1 counter-clockwise, −1 clockwise, 0 when the three
// points lie on one line. Geometry that must never overlap itself (the ear
// clipper, hole bridges) decides with it; a rounded product would misjudge
// nearly straight corners of large outlines.
#pragma once

#include <cmath>
#include <cstdint>

namespace EXACTORIENTATION {

// The exact sum, for the few turns too close to straight for the product in
// double to tell.
int ExactSign(double ax, double ay, double bx, double by, double cx, double cy);

// The most (bx − ax)(cy − ay) − (by − ay)(cx − ax), worked out in double,
// can differ from the exact value, relative to the sum of the two products'
// magnitudes: (3 + 16ε)ε with ε = 2^−53.
inline constexpr double kErrorBound = 3.3306690738754716e-16;

inline int Sign(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (bx - ax) * (cy - ay);
  const double right = (by - ay) * (cx - ax);
  const double determinant = left - right;
  // Worked out without a branch: which way a turn goes is as good as random
  // to the processor, and a mispredicted branch costs more than the sum.
  const double bound = kErrorBound * (std::fabs(left) + std::fabs(right));
  const int sign = (determinant > bound) - (-determinant > bound);
  if (sign != 0) [[likely]]
    return sign;
  // Products of opposite signs (or a zero one, as on axis-aligned edges)
  // carry their exact signs, and so does their difference.
  if ((left >= 0 && right <= 0) || (left <= 0 && right >= 0)) return (determinant > 0) - (determinant < 0);
  // Integers below 2^25 (map data, a font's units): their differences and
  // products are exact in double, and so is the sign of the difference.
  // Map data's straight runs and shared points ask this often.
  const auto small = [](double v) { return std::fabs(v) < 33554432.0 && static_cast<double>(static_cast<int32_t>(v)) == v; };
  if (small(ax) && small(ay) && small(bx) && small(by) && small(cx) && small(cy))
    return (determinant > 0) - (determinant < 0);
  return ExactSign(ax, ay, bx, by, cx, cy);
}

template <class P>
int Sign(const P& a, const P& b, const P& c) {
  return Sign(a.x, a.y, b.x, b.y, c.x, c.y);
}

}  // namespace EXACTORIENTATION
