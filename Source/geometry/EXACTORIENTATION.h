// The sign of the turn a → b → c, exact for any finite coordinates (floats
// and doubles alike): +1 counter-clockwise, −1 clockwise, 0 when the three
// points lie on one line. Geometry that must never overlap itself (the ear
// clipper, hole bridges) decides with it; a rounded product would misjudge
// nearly straight corners of large outlines.
#pragma once

namespace EXACTORIENTATION {

int Sign(double ax, double ay, double bx, double by, double cx, double cy);

template <class P>
int Sign(const P& a, const P& b, const P& c) {
  return Sign(a.x, a.y, b.x, b.y, c.x, c.y);
}

}  // namespace EXACTORIENTATION
