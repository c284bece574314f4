// Which cell of a generated sprite sheet an entity shows on screen: the
// signature (SheetCells.h) of the rectangle it covers, against the
// signatures of the sheet's cells read from the generated file.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "ScreenRun.h"
#include "SheetCells.h"

namespace drawncells {

// A generated sheet's cell signatures, by its path under graphics/.
inline std::vector<sheetcells::COLOUR> SheetSignatures(const std::string& file, int columns, int rows,
                                                       const std::vector<sheetcells::PATCH>& patches) {
  // Appended in place: g++ 12 takes `std::string(literal) + literal` for an
  // overflow of the short string (a false -Warray-bounds at -O2).
  std::string path = QUORL_GAME_RESOURCES;
  path.append("/graphics/").append(file);
  const sheetcells::PICTURE sheet = sheetcells::ReadPicture(path);
  return sheetcells::CellSignatures(sheet, columns, rows, patches);
}

// The frame's pixels in the region, rows from the bottom (no signature
// minds the order).
inline sheetcells::PICTURE Drawn(const screenrun::REGION& region) {
  sheetcells::PICTURE picture{std::max(0, region.width), std::max(0, region.height), {}};
  if (picture.width > 0 && picture.height > 0) picture.pixels = screenrun::PixelsOf(region);
  return picture;
}

// The pixels an entity's mesh bounds cover through the camera, one in from
// each edge (the edges blend with what lies around).
inline screenrun::REGION Covered(QUORL::CAMERA* camera, QUORL::ENTITY* entity) {
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
  for (const GRPVECTOR& world : screenrun::WorldCorners(entity)) {
    GRPVECTOR screen;
    camera->WorldToScreen(world.x, world.y, world.z, 1.0f, screen);
    left = std::min(left, screen.x);
    right = std::max(right, screen.x);
    bottom = std::min(bottom, screen.y);
    top = std::max(top, screen.y);
  }
  const int x = static_cast<int>(std::ceil(left)) + 1, y = static_cast<int>(std::ceil(bottom)) + 1;
  return {x, y, static_cast<int>(std::floor(right)) - 1 - x, static_cast<int>(std::floor(top)) - 1 - y};
}

inline sheetcells::COLOUR DrawnSignature(QUORL::CAMERA* camera, QUORL::ENTITY* entity,
                                         const std::vector<sheetcells::PATCH>& patches) {
  return sheetcells::Signature(Drawn(Covered(camera, entity)), patches);
}

}  // namespace drawncells
