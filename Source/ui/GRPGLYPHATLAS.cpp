// Pixel text: quads over the glyph atlas, one per character.
#include <cmath>
#include <vector>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFONT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTCONTAINER.h"
#include "GRPTEXTURE.h"

// Turns text into drawable geometry from a glyph atlas, and wraps that atlas in a material. The
// mesh builder decodes the text, walks a pen over the characters and emits a textured quad for
// each glyph the atlas holds; the element builder attaches that mesh and picks the shader program.
// The material is made separately, on first request, from the same atlas pixels and is then kept
// by the font. The mesh builder gives up with null when the font file, the pixels or a positive
// pixel height is absent.
GRPMESH* CreateAtlasTextMesh(GRPGLYPHATLAS& atlas, const std::string& text, int32_t pixelSize) {
  QUORL::TTF* file = atlas.GetFont();
  if (!file || !atlas.GetPixels() || file->GetPixelHeight() <= 0.0f) return nullptr;
  // Bitmap sizes need only this ratio, while line height, kerning and advance also take the atlas
  // scale through k. A pixelSize of 24 over a font height of 48 gives 0.5, so a bitmap 20 wide
  // covers 10.
  const float ratio = float(pixelSize) / file->GetPixelHeight();
  const float k = atlas.GetScale() * ratio;
  // The int cast drops the fraction, keeping line steps whole: 18.7 becomes 18.
  const float lineAdvance = float(int(atlas.GetLineHeight() * k));
  const auto& records = atlas.GetGlyphRecords();

  std::vector<GRPMESH::VERTEX> vertices;
  std::vector<uint32_t> indices;
  float penX = 0.0f, baseline = lineAdvance;
  const std::vector<uint32_t> codes = DecodeUTF8(text);
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint32_t code = codes[i];
    if (code == 10) {
      baseline += lineAdvance;
      continue;
    }
    if (code == 13) {
      // Only a carriage return takes the pen back to the left; the line feed above moves the
      // baseline and leaves penX alone.
      penX = 0.0f;
      continue;
    }
    if (code == 32) {
      penX += float(int(atlas.GetSpaceMetrics().advance * ratio));
      continue;
    }
    const auto found = records.find(code);
    // A character without an atlas record draws nothing and does not move the pen.
    if (found == records.end()) continue;
    const QUORL::TTF::GLYPHINFO& entry = found->second;
    const float w = entry.bitmapWidth * ratio, h = entry.bitmapHeight * ratio;
    const float y0 = std::floor(entry.y0 * ratio) + baseline, y1 = y0 + h;
    const float x0 = penX, x1 = x0 + w;
    const float u0 = entry.textureX, v0 = entry.textureY;
    const float u1 = u0 + entry.textureWidth, v1 = v0 + entry.textureHeight;
    const float corners[6][4] = {{x0, y1, u0, v0}, {x1, y1, u1, v0}, {x1, y0, u1, v1},
                                 {x0, y1, u0, v0}, {x1, y0, u1, v1}, {x0, y0, u0, v1}};
    // Corners are not shared between the two triangles, so indices simply count up: the first
    // glyph uses 0 to 5, the second 6 to 11.
    for (const auto& c : corners) {
      GRPMESH::VERTEX vertex{{c[0], c[1], 0.0f}, {0.0f, 0.0f, 1.0f}, {c[2], c[3]}};
      indices.push_back(uint32_t(vertices.size()));
      vertices.push_back(vertex);
    }
    const float kerning = i + 1 < codes.size() ? float(file->GetKerning(code, codes[i + 1])) : 0.0f;
    penX += float(int((kerning + entry.metrics.advance) * k));
  }

  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  GRPMESH* mesh = graphics ? graphics->CreateMesh() : nullptr;
  if (!mesh) return nullptr;
  // Text with no visible glyphs still yields a mesh, with its box set but no model loaded.
  if (!vertices.empty())
    mesh->LoadModel(int32_t(vertices.size()), vertices.data(), int32_t(indices.size()), indices.data());
  GRPBB& box = mesh->GetBoundingBox();
  box.width = penX;
  box.height = lineAdvance;
  return mesh;
}

GRPELEMENT* CreateAtlasTextElement(GRPGLYPHATLAS& atlas, const std::string& text, int32_t pixelSize) {
  GRPMESH* mesh = CreateAtlasTextMesh(atlas, text, pixelSize);
  if (!mesh) return nullptr;
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  GRPELEMENT* element = graphics ? graphics->CreateElement() : nullptr;
  if (!element) {
    // Nothing else holds the mesh yet, so it is freed here when no element can take it.
    delete mesh;
    return nullptr;
  }
  element->SetMesh(mesh);
  element->SetProgram(GRPSHADERLIBRARY::Find(QUORL::TTF::IsSignedDistanceField() ? "textsdf" : "text"));
  return element;
}

GRPMATERIAL* GRPFONT::GetAtlasMaterial() {
  if (atlasMaterial) return atlasMaterial;
  // Failures from here on leave atlasMaterial null, so a later call tries again.
  if (!file) return nullptr;
  GRPGLYPHATLAS& atlas = file->GetAtlas();
  if (!atlas.GetPixels() || atlas.GetWidth() <= 0 || atlas.GetHeight() <= 0) return nullptr;
  auto* texture = new GRPTEXTURE();
  // Widened before multiplying, since 50000 by 50000 is already past the 32-bit signed range.
  const int64_t size = int64_t(atlas.GetWidth()) * atlas.GetHeight();
  if (!texture->Create(atlas.GetPixels(), size, uint32_t(atlas.GetWidth()), uint32_t(atlas.GetHeight()), 1, 8, 0)) {
    delete texture;
    return nullptr;
  }
  texture->SetLinearSampling(true);
  texture->SetMipmaps(false);
  texture->SetNameText(fileName + " atlas");
  atlasMaterial = new GRPMATERIAL((fileName + " atlas").c_str());
  atlasMaterial->AddTexture(texture);
  return atlasMaterial;
}
