// The scans over whole frames that the game's drawing tests run many times a
// run: declared in ScreenRun.h and LookChecks.h, defined here so that the
// sanitizer build can optimise this one file (tests/CMakeLists.txt).
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../LookChecks.h"
#include "STILLIMAGE.h"

namespace screenrun {

// The region's pixels, RGB, row after row from the bottom.
std::vector<std::array<uint8_t, 3>> PixelsOf(const REGION& region) {
  std::vector<uint8_t> rgba(static_cast<size_t>(region.width) * static_cast<size_t>(region.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The frame as it will be presented (a kept picture that waits goes in).
  QUORL::STILLIMAGE::FinishFrame();
  glReadPixels(region.x, region.y, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<std::array<uint8_t, 3>> pixels(rgba.size() / 4);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
  return pixels;
}

// The mean brightness of the region, 0 to 255.
double BrightnessOf(const REGION& region) {
  double sum = 0;
  const std::vector<std::array<uint8_t, 3>> pixels = PixelsOf(region);
  for (const auto& pixel : pixels) sum += (pixel[0] + pixel[1] + pixel[2]) / 3.0;
  return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}

// How many pixels of the region are within the tolerance of the colour.
int CountNear(const REGION& region, int r, int g, int b, int tolerance) {
  int count = 0;
  for (const auto& pixel : PixelsOf(region)) {
    count += std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
             std::abs(pixel[2] - b) <= tolerance;
  }
  return count;
}

// How far a line of pixels moved along itself between two frames: the
// shift (towards the line's end positive) under which the later line
// matches the earlier one best, searched within the reach.
int BestShift(const std::vector<std::array<uint8_t, 3>>& earlier, const std::vector<std::array<uint8_t, 3>>& later,
              int reach) {
  int best = 0;
  double bestDifference = 1e18;
  const int length = static_cast<int>(earlier.size());
  for (int shift = -reach; shift <= reach; shift++) {
    double difference = 0;
    for (int i = std::max(0, -shift); i < std::min(length, length - shift); i++)
      for (int c = 0; c < 3; c++) difference += std::abs(earlier[size_t(i)][c] - later[size_t(i + shift)][c]);
    difference /= length - std::abs(shift);
    if (difference < bestDifference) {
      bestDifference = difference;
      best = shift;
    }
  }
  return best;
}

}  // namespace screenrun

namespace lookchecks {

// Which pixels differ between two frames of the same size.
std::vector<bool> Changed(const PIXELS& a, const PIXELS& b) {
  std::vector<bool> changed(a.size());
  for (size_t i = 0; i < a.size(); i++) changed[i] = a[i] != b[i];
  return changed;
}

// The pixels of the mask inside the rectangle (clipped to the frame).
int MaskedIn(const std::vector<bool>& mask, int width, const RECT2& rect) {
  const int height = static_cast<int>(mask.size()) / width;
  int inside = 0;
  for (int y = std::max(0, int(rect.bottom)); y < std::min(height, int(rect.top) + 1); y++)
    for (int x = std::max(0, int(rect.left)); x < std::min(width, int(rect.right) + 1); x++)
      inside += mask[static_cast<size_t>(y * width + x)];
  return inside;
}

// The rectangle the mask's pixels span (rows from the bottom).
RECT2 Extent(const std::vector<bool>& mask, int width) {
  RECT2 extent;
  for (size_t i = 0; i < mask.size(); i++) {
    if (!mask[i]) continue;
    const float x = float(int(i) % width), y = float(int(i) / width);
    extent = {std::min(extent.left, x), std::min(extent.bottom, y), std::max(extent.right, x), std::max(extent.top, y)};
  }
  return extent;
}

}  // namespace lookchecks
