// Random outlines with holes, for the triangulation tests and benchmark: an
// outer contour running clockwise (y up) through `outerPoints` points at
// angles −2πj/n, radius 1000·U(0.8, 1), and up to `holes` holes in a square
// grid of cells over (−500, −500)–(500, 500), each a counter-clockwise ring
// of `holePoints` points around its cell's centre at radius 0.3 × the cell
// (times U(0.5, 1) when jagged). Every contour is closed by repeating its
// first point; coordinates are rounded to 1/4096 when asked, which keeps
// them exact in the tests' arithmetic.
#pragma once

#include <cmath>
#include <random>
#include <utility>
#include <vector>

struct RANDOMOUTLINE {
  int outerPoints = 1000;
  int holes = 0;
  int holePoints = 32;
  unsigned seed = 1;
  bool jaggedHoles = false;
  bool onGrid = true;
};

inline std::vector<std::vector<std::pair<float, float>>> MakeRandomOutline(const RANDOMOUTLINE& recipe) {
  std::mt19937 random(recipe.seed);
  std::uniform_real_distribution<double> outerRadius(0.8, 1.0), holeRadius(0.5, 1.0);
  auto point = [&recipe](double x, double y) {
    if (recipe.onGrid) x = std::round(x * 4096) / 4096, y = std::round(y * 4096) / 4096;
    return std::make_pair(static_cast<float>(x), static_cast<float>(y));
  };
  std::vector<std::vector<std::pair<float, float>>> contours(1);
  for (int j = 0; j < recipe.outerPoints; ++j) {
    const double angle = -2 * M_PI * j / recipe.outerPoints, r = 1000 * outerRadius(random);
    contours[0].push_back(point(r * std::cos(angle), r * std::sin(angle)));
  }
  contours[0].push_back(contours[0].front());
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(recipe.holes))));
  const double cell = side > 0 ? 1000.0 / side : 0;
  for (int h = 0; h < recipe.holes; ++h) {
    const double cx = -500 + cell * (h % side + 0.5), cy = -500 + cell * (h / side + 0.5);
    std::vector<std::pair<float, float>> hole;
    for (int j = 0; j < recipe.holePoints; ++j) {
      const double angle = 2 * M_PI * j / recipe.holePoints;
      const double r = 0.3 * cell * (recipe.jaggedHoles ? holeRadius(random) : 1.0);
      hole.push_back(point(cx + r * std::cos(angle), cy + r * std::sin(angle)));
    }
    hole.push_back(hole.front());
    contours.push_back(std::move(hole));
  }
  return contours;
}
