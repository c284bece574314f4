// QUORL::ENTITY::CreateText: a text entity of the current font.
#include "ENTITY.h"
#include "FONT.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "TEXT.h"
#include "TTF.h"

namespace QUORL {

namespace {
// The glyph atlases are rendered at this height; a font without an atlas of
// its own reports 0, which would make an invisible text.
constexpr int32_t AtlasPixelHeight = 64;
constexpr float TextOutlineWidth = 0.03f;
}  // namespace

ENTITY* ENTITY::CreateText(const std::string& text, BOUNDINGBOXFLAG box, int32_t flags) {
  ENTITY* entity = Create();
  entity->name = "text";

  FONT::LIBRARY::Instance();  // the first use lists the fonts and picks the current one
  FONT* font = FONT::GetCurrent();
  if (flags & 1) {
    // The library keeps the empty mesh, as it keeps every text mesh.
    MESH* empty = MESH::Empty(text);
    MESH::LIBRARY::Instance()->Add(empty);
    entity->mesh = empty;
  } else {
    const int32_t height = font && font->GetPixelHeight() > 0 ? font->GetPixelHeight() : AtlasPixelHeight;
    entity->mesh = MESH::Text(text, height, &box);
  }

  entity->shader = SHADER::Get(TTF::IsSignedDistanceField() ? "textsdf" : "text");
  entity->node = NODE::Create();
  entity->node->SetUniformScale(1.0f);
  entity->material = font ? font->GetMaterial() : nullptr;
  // The font's material is shared by every text of the font.
  if (entity->material) entity->material->colour1 = COLOR::WHITE;
  entity->outlineWidth = TextOutlineWidth;
  return entity;
}

}  // namespace QUORL
