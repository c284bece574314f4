// QUORL::TTF::ATLAS: the character set rendered at 64 pixels and packed
// into one square single-channel image, with a record per code point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "IMAGE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "TTF.h"

namespace QUORL {

namespace {
// Beyond this no GL implementation takes the texture; only absurd glyph
// boxes get there.
constexpr int64_t LargestSide = 16384;
}  // namespace

// Builds the glyph atlas on first use and keeps what is needed to draw with it. GetAtlas calls
// BuildAtlas under atlasLock; that renders the whole set, takes the largest bitmap as the common
// cell, allocates a square and copies the glyphs in row by row. The objects form a chain: the
// image shows the pixel buffer, the texture the image and the material the texture, so a rebuild
// or teardown deletes them from the material end. The material and shader are made only when first
// asked for.
const uint32_t TTF::CharacterSet[TTF::CharacterSetSize] = {
    0x20, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0xD1, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0xF1, 0x6F, 0x70, 0x71, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFC, 0xF1, 0xC1, 0xC9, 0xCD, 0xD3,
    0xDA, 0xDC, 0xD1, 0x2E, 0x2C, 0x3B, 0x3A, 0x21, 0x3F, 0xBF, 0x27, 0x22, 0x2D, 0x5F, 0x28, 0x29, 0x5B, 0x5D, 0x7B,
    0x7D, 0x2B, 0x2D, 0x2A, 0x2F, 0x3D, 0x3C, 0x3E, 0x7C, 0x5C, 0x40, 0x23, 0x24, 0x25, 0x26,
};

TTF::ATLAS::~ATLAS() {
  delete material;
  delete texture;
  ReleaseImage();
  std::free(pixels);
}

// Detaching comes first because the buffer stays with the atlas: Allocate and the destructor free
// it themselves, and the image must not take it along.
void TTF::ATLAS::ReleaseImage() {
  if (!image) return;
  image->DetachPixels();
  delete image;
  image = nullptr;
}

bool TTF::ATLAS::Allocate(int32_t count, float cellWidth, float cellHeight) {
  // Truncating the root and adding 1 gives a k whose square exceeds count. For 110 glyphs the root
  // is 10.48 and k is 11; cells of 50 by 70 then give max(550, 770, 512) = 770.
  const float k = float(int(std::sqrt(float(std::max(count, 0)))) + 1);
  const int64_t side = std::max<int64_t>({int64_t(k * cellWidth), int64_t(k * cellHeight), 512});
  // Whatever showed the old pixels goes with them.
  delete material;
  material = nullptr;
  delete texture;
  texture = nullptr;
  ReleaseImage();
  std::free(pixels);
  pixels = nullptr;
  width = height = 0;
  // The old state is already cleared here, so a refused size leaves null pixels and zero width,
  // and the next GetAtlas tries the build again.
  if (side > LargestSide) {
    LOG::GetInstance()->Print("QUORL::TTF::ATLAS::Allocate", 4, "Atlas side %lld is too large", (long long)side);
    return false;
  }
  // Zeroed memory keeps the parts of a cell that its glyph does not cover blank.
  pixels = static_cast<uint8_t*>(std::calloc(size_t(side * side), 1));
  if (!pixels) return false;
  width = height = int32_t(side);
  return true;
}

void TTF::BlitGlyph(const uint8_t* bitmap, int32_t bitmapWidth, int32_t bitmapHeight, int32_t x, int32_t y) {
  const int32_t side = atlas.width;
  // A negative x is refused outright, while the right, top and bottom edges are clipped below.
  if (!atlas.pixels || !bitmap || x < 0 || x >= side || bitmapWidth <= 0) return;
  const int32_t columns = std::min(bitmapWidth, side - x);
  for (int32_t j = 0; j < bitmapHeight; ++j) {
    const int32_t row = y + j;
    if (row < 0) continue;
    if (row >= side) break;
    // Rows are copied in reverse order: with a height of 3, j = 0 reads bitmap row 2. The source
    // steps by the full bitmapWidth even when fewer columns are copied.
    std::memcpy(atlas.pixels + int64_t(side) * row + x, bitmap + int64_t(bitmapHeight - 1 - j) * bitmapWidth,
                size_t(columns));
  }
}

void TTF::ATLAS::CreateTexture() {
  delete material;
  material = nullptr;
  delete texture;
  texture = nullptr;
  ReleaseImage();
  // Without pixels the texture stays null, so GetTexture can return null and will try again on its
  // next call.
  if (!pixels) return;
  image = new IMAGE;
  image->SetPixels(pixels, width, height, 1);
  texture = new TEXTURE;
  texture->SetImage(image, 0);
  texture->SetSmooth(true);
  shaderName = IsSignedDistanceField() ? "textsdf" : "text";
  // Clearing the cached shader makes GetShader look it up again under the name just chosen.
  shader = nullptr;
}

TEXTURE* TTF::ATLAS::GetTexture() {
  if (!texture) CreateTexture();
  return texture;
}

MATERIAL* TTF::ATLAS::CreateMaterial() {
  delete material;
  // Each call replaces the material, so a pointer from an earlier call is no longer valid.
  material = new MATERIAL;
  material->SetTexture(0, GetTexture());
  return material;
}

MATERIAL* TTF::ATLAS::GetMaterial() {
  if (!material) CreateMaterial();
  return material;
}

SHADER* TTF::ATLAS::GetShader() {
  if (!shader && !shaderName.empty()) shader = SHADER::Get(shaderName);
  return shader;
}

TTF::ATLAS& TTF::GetAtlas() {
  std::lock_guard<std::mutex> guard(atlasLock);
  if (!atlas.pixels) BuildAtlas();
  return atlas;
}

void TTF::BuildAtlas() {
  if (state < STATE_INITIALISED) return;
  SetPixelHeight(AtlasPixelHeight);
  atlas.ascent = float(ascent);
  atlas.descent = float(descent);
  atlas.lineGap = 0;

  // All glyphs are rendered before anything is placed, since the cell size must be known before
  // the square can be sized.
  int32_t cellWidth = 0, cellHeight = 0;
  for (uint32_t c : CharacterSet) {
    RenderGlyph(c);
    if (const GLYPH* glyph = GetGlyph(c)) {
      cellWidth = std::max(cellWidth, int32_t(glyph->metrics.bitmapWidth));
      cellHeight = std::max(cellHeight, int32_t(glyph->metrics.bitmapHeight));
    }
  }
  if (!atlas.Allocate(CharacterSetSize, float(cellWidth), float(cellHeight))) return;

  const int32_t side = atlas.width;
  const float atlasScale = stbtt_ScaleForPixelHeight(&fontInfo, AtlasPixelHeight);
  int32_t x = 0, y = 0;
  for (uint32_t c : CharacterSet) {
    const GLYPH* glyph = GetGlyph(c);
    if (!glyph) continue;  // the font lacks it: no cell
    const int32_t glyphWidth = int32_t(glyph->metrics.bitmapWidth);
    const int32_t glyphHeight = int32_t(glyph->metrics.bitmapHeight);
    if (glyph->bitmap) BlitGlyph(glyph->bitmap, glyphWidth, glyphHeight, x, y);

    // A repeated entry takes a cell of its own but keeps its first record.
    if (atlas.glyphRecords.find(c) == atlas.glyphRecords.end()) {
      GLYPHINFO info;
      info.glyphIndex = FindGlyph(c);
      info.x = float(x);
      info.y = float(y);
      info.bitmapWidth = float(glyphWidth);
      info.bitmapHeight = float(glyphHeight);
      // Texture coordinates are fractions of the side: x = 100 in a side of 800 gives 0.125.
      info.textureWidth = float(glyphWidth) / float(side);
      info.textureHeight = float(glyphHeight) / float(side);
      info.textureX = float(x) / float(side);
      info.textureY = float(y) / float(side);
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBox(&fontInfo, info.glyphIndex, atlasScale, atlasScale, &x0, &y0, &x1, &y1);
      info.x0 = float(x0);
      info.y0 = float(y0);
      info.x1 = float(x1);
      info.y1 = float(y1);
      GetGlyphMetrics(c, info.metrics);
      atlas.glyphRecords[c] = info;
    }

    x += cellWidth;
    // A cell that would end exactly on the right edge also wraps. With 60 by 60 cells and a side
    // of 660, a row takes 10 cells, and 11 rows hold 110.
    if (x + cellWidth >= side) {
      x = 0;
      y += cellHeight;
    }
    if (y > side) break;
  }

  const auto space = atlas.glyphRecords.find(0x20);
  if (space != atlas.glyphRecords.end()) {
    atlas.spaceMetrics = space->second.metrics;
    // Only this copy's advance is scaled; the space's entry in glyphRecords keeps the value
    // GetGlyphMetrics gave.
    atlas.spaceMetrics.advance *= scale;
  }
  atlas.scale = scale;
  atlas.font = this;
  atlas.CreateTexture();
}

}  // namespace QUORL
