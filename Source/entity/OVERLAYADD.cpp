// QUORL::OVERLAY: the Add operations, which make each kind of item with its
// node, unit quad (or text mesh), program, material, colour and size.
#include <algorithm>
#include <cmath>

#include "FONT.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXT.h"
#include "TEXTURE.h"
#include "TTF.h"

namespace QUORL {

namespace {

constexpr float DefaultItemSize = 64.0f;
constexpr float TextOutlineWidth = 0.03f;

IMAGE* AlbedoImage(const MATERIAL* material) {
  if (!material) return nullptr;
  TEXTURE* texture = material->GetTexture(0);
  return texture ? texture->GetImage() : nullptr;
}

// Pixel size of the whole albedo image, 64 x 64 without one.
void ImageSize(const MATERIAL* material, float& width, float& height) {
  const IMAGE* image = AlbedoImage(material);
  width = image ? static_cast<float>(image->GetWidth()) : DefaultItemSize;
  height = image ? static_cast<float>(image->GetHeight()) : DefaultItemSize;
}

// A unit screen quad with a program by name and the given node.
void MakeQuad(ENTITY* entity, NODE* node, const char* program) {
  entity->SetNode(node);
  entity->SetMesh(MESH::ScreenQuad());
  entity->SetShader(SHADER::Get(program));
}

const char* TextProgram() { return TTF::IsSignedDistanceField() ? "textsdf" : "text"; }

// The current font's material made white; null without a font.
MATERIAL* WhiteFontMaterial() {
  FONT::LIBRARY::Instance();  // the first use lists the fonts and picks the current one
  FONT* font = FONT::GetCurrent();
  MATERIAL* material = font ? font->GetMaterial() : nullptr;
  // Shared by every text of the font, as the other text builders leave it.
  if (material) material->colour1 = COLOR::WHITE;
  return material;
}

// A text item at the current overlay text size, on a node of the registry.
void MakeText(OVERLAY::TEXT* text, const std::string& content, const BOUNDINGBOXFLAG* box) {
  text->name = "text";
  text->SetNode(NODE::Create());
  text->SetMesh(MESH::Text(content, static_cast<int32_t>(std::trunc(OVERLAY::TextSize)), box));
  text->SetShader(SHADER::Get(TextProgram()));
  text->SetMaterial(WhiteFontMaterial());
  text->color = COLOR::WHITE;
  text->outlineWidth = TextOutlineWidth;
}

}  // namespace

OVERLAY::ICON* OVERLAY::AddIcon(MATERIAL* material, int32_t startCell) {
  ICON* icon = new ICON;
  MakeQuad(icon, NODE::Create(), "texture_tint");
  icon->SetMaterial(material);
  icon->color = COLOR::WHITE;
  icon->time = static_cast<float>(startCell);
  float width, height;
  ImageSize(material, width, height);
  icon->GetNode()->SetScale(width, height, 1.0f);
  icon->GetNode()->SetParent(GetRootNode());
  return Adopt(icon);
}

OVERLAY::ICON* OVERLAY::AddColorQuad(float red, float green, float blue, float alpha) {
  ICON* icon = new ICON;
  MakeQuad(icon, NODE::Create(), "diffuse");
  icon->color = COLOR{red, green, blue, alpha};
  icon->GetNode()->SetScale(DefaultItemSize, DefaultItemSize, 1.0f);
  icon->GetNode()->SetParent(GetRootNode());
  return Adopt(icon);
}

OVERLAY::BUTTON* OVERLAY::AddButton(MATERIAL* material, INPDEVICE* device) {
  BUTTON* button = new BUTTON;
  MakeQuad(button, NODE::Create(), "texture");
  button->SetMaterial(material);
  button->color = COLOR::WHITE;
  button->speed = 0.0f;
  button->device = device;
  float width, height;
  ImageSize(material, width, height);
  button->GetNode()->SetScale(width, height, 1.0f);
  button->GetNode()->SetParent(GetRootNode());
  return Adopt(button);
}

OVERLAY::CONTAINER* OVERLAY::AddContainer(float width, float height) {
  CONTAINER* container = new CONTAINER;
  MakeQuad(container, NODE::Create(), "diffuse");
  container->color = COLOR::GREY;
  container->GetNode()->SetScale(width, height, 1.0f);
  container->GetNode()->SetParent(GetRootNode());
  return Adopt(container);
}

OVERLAY::TEXT* OVERLAY::AddText(const std::string& text, const BOUNDINGBOXFLAG* box) {
  TEXT* item = new TEXT;
  MakeText(item, text, box);
  item->GetNode()->SetScale(1.0f, 1.0f, 1.0f);
  item->GetNode()->SetParent(GetRootNode());
  return Adopt(item);
}

OVERLAY::BAR* OVERLAY::AddBar() {
  // The bar's nodes belong to the scene's node list; without a scene they
  // come from the registry.
  auto sceneNode = [this] { return scene ? scene->CreateNode() : NODE::Create(); };
  BAR* bar = new BAR;
  bar->SetNode(sceneNode());

  const struct {
    int32_t key;
    float depth;
    COLOR colour;
  } layers[] = {{BAR::Background, 0.1f, COLOR{0.5f, 0.5f, 0.5f, 0.5f}}, {BAR::Fill, 0.2f, COLOR::RED}};
  for (const auto& layer : layers) {
    ENTITY* part = new ENTITY;
    MakeQuad(part, sceneNode(), "diffuse");
    part->GetNode()->SetParent(bar->GetNode());
    part->GetNode()->SetPosition(0.0f, 0.0f, layer.depth);
    bar->parts[layer.key] = part;
    bar->colours[layer.key] = layer.colour;
  }

  // Until the first update, which applies width and height.
  bar->GetNode()->SetScale(100.0f, 20.0f, 1.0f);
  bar->GetNode()->SetParent(GetRootNode());
  return Adopt(bar);
}

OVERLAY::TAG* OVERLAY::AddTag(const std::string& text, MATERIAL* iconMaterial, MATERIAL* backdropMaterial) {
  auto sceneNode = [this] { return scene ? scene->CreateNode() : NODE::Create(); };
  // Not under the root: a tag does not follow the anchor.
  TAG* tag = Adopt(new TAG);
  tag->SetNode(sceneNode());

  ENTITY* icon = new ENTITY;
  MakeQuad(icon, sceneNode(), "texture");
  icon->SetMaterial(iconMaterial);
  icon->speed = 0.0f;
  float cellWidth = 0.0f, cellHeight = 0.0f;
  if (const IMAGE* image = AlbedoImage(iconMaterial)) {
    cellWidth = static_cast<float>(image->GetWidth() / std::max(image->GetGridColumns(), 1));
    cellHeight = static_cast<float>(image->GetHeight() / std::max(image->GetGridRows(), 1));
  }
  icon->GetNode()->SetParent(tag->GetNode());
  icon->GetNode()->SetScale(cellWidth, cellHeight, 1.0f);
  icon->UpdateBounds();
  tag->parts[TAG::Icon] = icon;

  TEXT* label = new TEXT;
  MakeText(label, text, nullptr);
  label->outlineColor = COLOR::BLACK;
  label->GetNode()->SetParent(tag->GetNode());
  label->UpdateBounds();
  const float textWidth = label->GetBounds().width;
  const float textHeight = label->GetBounds().height;
  label->GetNode()->SetPosition(0.0f, textHeight, 0.03f);
  tag->parts[TAG::Label] = label;

  ENTITY* backdrop = new ENTITY;
  MakeQuad(backdrop, sceneNode(), "diffuse");
  backdrop->GetNode()->SetParent(tag->GetNode());
  backdrop->SetMaterial(backdropMaterial);
  backdrop->color = COLOR::RED;
  tag->parts[TAG::Backdrop] = backdrop;

  const BOUNDINGBOX& quad = icon->GetBounds();
  const float iconWidth = quad.width * cellWidth;
  const float iconHeight = quad.height * cellHeight;
  const float total = iconWidth + textWidth;
  const float padX = 0.02f * total;
  const float high = std::max(iconHeight, textHeight);
  const float padY = 0.02f * high;
  icon->GetNode()->SetPosition(10.0f, 10.0f, 0.1f);
  icon->GetNode()->SetScale(iconWidth, iconHeight, 1.0f);
  label->GetNode()->SetPosition(iconWidth + padX, (high - textHeight) / 2.0f, 0.01f);
  backdrop->GetNode()->SetScale(total + 2.0f * padX, high + 2.0f * padY, 0.0f);
  return tag;
}

}  // namespace QUORL
