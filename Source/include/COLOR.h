// QUORL::COLOR: the entity layer's colour, four floats r, g, b, a (also read
// as x, y, z, w), passed by value. Opaque black by default.
#pragma once

#include <string>

namespace QUORL {

struct COLOR {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr COLOR() = default;
  constexpr COLOR(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  // Reads "rgba(%f,%f,%f,%f)", as texture descriptions write colours.
  // Components the text does not supply are 0, alpha 1.
  explicit COLOR(const std::string& text);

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

  // r, g and b moved the fraction t towards the target; alpha always 1.
  COLOR Lerp(const COLOR& target, float t) const {
    return COLOR(r + (target.r - r) * t, g + (target.g - g) * t, b + (target.b - b) * t, 1.0f);
  }

  static const COLOR BLACK;
  static const COLOR BLUE;
  static const COLOR GREY;
  static const COLOR GREEN;
  static const COLOR ORANGE;
  static const COLOR PINK;
  static const COLOR PURPLE;
  static const COLOR RED;
  static const COLOR WHITE;
  static const COLOR SAND;
};

// Constant-initialised: ready before any start-up code reads them.
inline constexpr COLOR COLOR::BLACK{0, 0, 0, 1};
inline constexpr COLOR COLOR::BLUE{0, 0, 1, 1};
inline constexpr COLOR COLOR::GREY{0.5f, 0.5f, 0.5f, 1};
inline constexpr COLOR COLOR::GREEN{0, 1, 0, 1};
inline constexpr COLOR COLOR::ORANGE{0.98f, 0.56f, 0, 1};
inline constexpr COLOR COLOR::PINK{0.98f, 0.56f, 0.933f, 1};
inline constexpr COLOR COLOR::PURPLE{0.572f, 0.247f, 0.635f, 1};
inline constexpr COLOR COLOR::RED{1, 0, 0, 1};
inline constexpr COLOR COLOR::WHITE{1, 1, 1, 1};
inline constexpr COLOR COLOR::SAND{0.905f, 0.874f, 0.431f, 1};

}  // namespace QUORL
