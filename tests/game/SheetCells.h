// Telling the cells of a generated sprite sheet apart by their own pixels,
// and finding the loud marks no shipped picture may carry.
//
// A cell's signature is the mean colour of a few patches of it, placed as
// shares of the cell. A picture drawn on screen at any size gives, over the
// rectangle it covers, about the signature of the cell it shows; every set
// of patches here is symmetric, so rows counted from the bottom (as GL reads
// them) or a mirrored picture give the same signature.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "StbImage.h"

namespace sheetcells {

using RGB = std::array<uint8_t, 3>;
using COLOUR = std::array<double, 3>;

// Pixels row after row.
struct PICTURE {
  int width = 0;
  int height = 0;
  std::vector<RGB> pixels;
  const RGB& At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// An empty picture when the file does not decode.
inline PICTURE ReadPicture(const std::string& path) {
  PICTURE picture;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (!data) return {};
  picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (size_t i = 0; i < picture.pixels.size(); i++) picture.pixels[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
  stbi_image_free(data);
  return picture;
}

// A patch as shares of its cell: left, top, right, bottom.
struct PATCH {
  double left, top, right, bottom;
};

// A card picture's four corners: its backdrop, which differs from cell to
// cell even where two cards share an emblem.
inline const std::vector<PATCH> kCorners = {
    {0.05, 0.05, 0.25, 0.25}, {0.75, 0.05, 0.95, 0.25}, {0.05, 0.75, 0.25, 0.95}, {0.75, 0.75, 0.95, 0.95}};
// A button's face above and below its label, clear of the thin frame and
// the label's strokes: drawn at about half its size, a thin stroke sways a
// mean by whichever texels the filter happens to sample.
inline const std::vector<PATCH> kFace = {{0.1, 0.12, 0.9, 0.22}, {0.1, 0.78, 0.9, 0.88}};
// The middle tenth, where a card background's picture panel lies.
inline const std::vector<PATCH> kMiddle = {{0.45, 0.45, 0.55, 0.55}};

// The signature of the rectangle (x, y, width, height) of the picture.
inline COLOUR Signature(const PICTURE& picture, int x, int y, int width, int height,
                        const std::vector<PATCH>& patches) {
  COLOUR sum{};
  double count = 0;
  for (const PATCH& patch : patches) {
    const int left = x + static_cast<int>(std::lround(patch.left * width));
    const int right = x + static_cast<int>(std::lround(patch.right * width));
    const int top = y + static_cast<int>(std::lround(patch.top * height));
    const int bottom = y + static_cast<int>(std::lround(patch.bottom * height));
    for (int row = std::max(0, top); row < std::min(picture.height, bottom); row++)
      for (int column = std::max(0, left); column < std::min(picture.width, right); column++) {
        const RGB& pixel = picture.At(column, row);
        for (int c = 0; c < 3; c++) sum[c] += pixel[c];
        count++;
      }
  }
  if (count > 0)
    for (double& c : sum) c /= count;
  return sum;
}

inline COLOUR Signature(const PICTURE& picture, const std::vector<PATCH>& patches) {
  return Signature(picture, 0, 0, picture.width, picture.height, patches);
}

// Every cell's signature, cells counted row by row from the image's top.
inline std::vector<COLOUR> CellSignatures(const PICTURE& sheet, int columns, int rows,
                                          const std::vector<PATCH>& patches) {
  std::vector<COLOUR> signatures;
  if (columns <= 0 || rows <= 0) return signatures;
  const int width = sheet.width / columns, height = sheet.height / rows;
  for (int k = 0; k < columns * rows; k++)
    signatures.push_back(Signature(sheet, (k % columns) * width, (k / columns) * height, width, height, patches));
  return signatures;
}

inline double Distance(const COLOUR& a, const COLOUR& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The cell whose signature lies nearest, -1 for no cells.
inline int NearestCell(const std::vector<COLOUR>& signatures, const COLOUR& seen) {
  int nearest = -1;
  for (size_t k = 0; k < signatures.size(); k++)
    if (nearest < 0 || Distance(signatures[k], seen) < Distance(signatures[size_t(nearest)], seen))
      nearest = static_cast<int>(k);
  return nearest;
}

inline std::string Show(const COLOUR& colour) {
  return std::to_string(std::lround(colour[0])) + "," + std::to_string(std::lround(colour[1])) + "," +
         std::to_string(std::lround(colour[2]));
}

// ================================================================ the marks

// The loud colours sprite cells were once painted on, one per cell, so a
// test could read which cell was drawn: a player saw them as coloured
// grounds, bars and squares. No picture a player sees may show a flat patch
// of one.
inline const std::vector<RGB>& KeyColours() {
  static const std::vector<RGB> keys = {
      {170, 60, 60},  {60, 140, 70},   {60, 80, 170},  {170, 150, 50}, {140, 60, 150}, {50, 140, 150},
      {190, 110, 50}, {110, 110, 110}, {120, 170, 60}, {60, 60, 110},  {170, 80, 120}, {90, 60, 40},
      {60, 170, 120}, {150, 120, 170}, {120, 40, 40},  {40, 100, 60},
  };
  return keys;
}

// How many block by block squares of the picture are flat (no channel of a
// pixel further than `flatness` from the square's first pixel) and within
// `tolerance` of a key colour. Painted art shades and blends; a mark is a
// flat fill.
inline int FlatKeyPatches(const PICTURE& picture, int block, int flatness, int tolerance) {
  auto near = [](const RGB& a, const RGB& b, int reach) {
    return std::abs(a[0] - b[0]) <= reach && std::abs(a[1] - b[1]) <= reach && std::abs(a[2] - b[2]) <= reach;
  };
  int patches = 0;
  for (int y = 0; y + block <= picture.height; y++)
    for (int x = 0; x + block <= picture.width; x++) {
      const RGB& first = picture.At(x, y);
      if (std::none_of(KeyColours().begin(), KeyColours().end(),
                       [&](const RGB& key) { return near(first, key, tolerance); }))
        continue;
      bool flat = true;
      for (int row = y; flat && row < y + block; row++)
        for (int column = x; flat && column < x + block; column++) flat = near(picture.At(column, row), first, flatness);
      patches += flat;
    }
  return patches;
}

}  // namespace sheetcells
