// QUORL::COLOR: the entity layer's colour, four floats r, g, b, a (also read
// as x, y, z, w), passed by value. Opaque black by default.
#pragma once

namespace QUORL {

struct COLOR {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  COLOR() = default;
  COLOR(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

  void Set(float red, float green, float blue, float alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }

  float R() const { return r; }
  float G() const { return g; }
  float B() const { return b; }
  float A() const { return a; }
};

}  // namespace QUORL
