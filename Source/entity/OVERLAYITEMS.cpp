// The overlay's item kinds: icon animation, button hit test, the bar's fill
// rule, text replacement and the parts of bars and tags.
#include <cmath>

#include "CAMERA.h"
#include "IMAGE.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "TEXT.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// The image behind slot 0 (albedo) of a material, or null.
IMAGE* AlbedoImage(const MATERIAL* material) {
  if (!material) return nullptr;
  TEXTURE* texture = material->GetTexture(0);
  return texture ? texture->GetImage() : nullptr;
}

// A part draws with its own program, which the object's draw has not made
// ready: give it the active camera's matrices as the object's draw does.
void DrawPart(ENTITY* part) {
  if (!part) return;
  SHADER* program = part->GetShader();
  if (!program || (!program->loaded && program->sources.empty())) return;
  program->Enable();
  if (CAMERA* camera = SCENE::GetActiveCamera()) {
    const GRPVECTOR& eye = camera->GetEye();
    SHADER::SetCameraValues(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), eye.x, eye.y, eye.z);
  }
  part->DrawWith(program);
}

void DeleteParts(std::map<int32_t, ENTITY*>& parts) {
  for (auto& [key, part] : parts) delete part;
  parts.clear();
}

}  // namespace

// ============================================================ ICON

bool OVERLAY::ICON::RecountCells() {
  const IMAGE* image = AlbedoImage(material);
  if (!image) return false;
  cellCount = static_cast<int32_t>(image->GetCellTransforms().size());
  return true;
}

void OVERLAY::ICON::Update() {
  // The clock moves first, so the update whose time reaches the last cell
  // is the one that ends the play.
  ENTITY::Update();
  if (!visible) return;
  RecountCells();
  if (time < static_cast<float>(cellCount)) return;
  if (playMode == ONCE_THEN_FINISH) {
    finished = true;
    visible = false;
  } else if (playMode == ONCE_THEN_HIDE) {
    visible = false;
  }
  time = 0.0f;
}

void OVERLAY::ICON::Play() {
  RecountCells();
  DEBUG::PrintW(DEBUG::LEVEL_INFO, "QUORL::OVERLAY::ICON::Play", u"Play Overlay : %d", static_cast<int>(cellCount));
  time = 0.0f;
  visible = true;
}

// ============================================================ BUTTON

bool OVERLAY::BUTTON::Covers(float x, float y) const {
  const GRPVECTOR origin = node ? node->GetPosition() : GRPVECTOR();
  const GRPVECTOR size = node ? node->GetScale() : GRPVECTOR();
  return origin.x <= x && x <= origin.x + size.x && origin.y <= y && y <= origin.y + size.y;
}

void OVERLAY::BUTTON::Update() {
  if (visible && device) {
    if (INPCURSOR* cursor = device->GetCursor(0)) {
      state = 0;
      if (Covers(cursor->GetX(), cursor->GetY())) {
        INPBUTTON* left = device->GetButton(INPBUTTON::MOUSE_LEFT_BUTTON);
        state = left && left->GetState() == INPBUTTON::PRESSED ? 2 : 1;
      }
      // A sprite-sheet button shows the cell of its state.
      time = static_cast<float>(state);
    }
  }
  ENTITY::Update();
}

// ============================================================ BAR

OVERLAY::BAR::~BAR() { DeleteParts(parts); }

void OVERLAY::BAR::Draw() {
  for (auto& [key, part] : parts) DrawPart(part);
  ENTITY::Draw();
}

void OVERLAY::BAR::Update() {
  if (boundValue) value = *boundValue;
  if (minimum > value) value = minimum;
  if (value > maximum) value = maximum;
  // A maximum of 0 would make the ratio not a number: such a bar shows no fill.
  ratio = maximum != 0.0f ? value / maximum : 0.0f;
  if (!std::isfinite(ratio)) ratio = 0.0f;

  if (node) {
    node->SetPosition(position.x, position.y, position.z);
    node->SetScale(width, height, 1.0f);
  }
  const auto fill = parts.find(Fill);
  if (fill != parts.end() && fill->second && fill->second->GetNode())
    fill->second->GetNode()->SetScale(ratio, 1.0f, 0.0f);
  for (auto& [key, colour] : colours) {
    const auto part = parts.find(key);
    if (part != parts.end() && part->second) part->second->color = colour;
  }
  ENTITY::Update();
  // The parts' nodes hang below the bar's: rebuild them now so the fill
  // drawn this frame is this frame's value.
  for (auto& [key, part] : parts)
    if (part && part->GetNode()) {
      part->GetNode()->UpdateLocalMatrix();
      part->GetNode()->UpdateWorldMatrix();
    }
}

// ============================================================ TEXT

void OVERLAY::TEXT::SetText(const std::string& text) {
  if (QUORL::TEXT* textMesh = dynamic_cast<QUORL::TEXT*>(mesh)) textMesh->SetText(text);
}

// ============================================================ TAG

OVERLAY::TAG::~TAG() { DeleteParts(parts); }

void OVERLAY::TAG::Draw() {
  for (auto& [key, part] : parts) DrawPart(part);
  ENTITY::Draw();
}

void OVERLAY::TAG::Update() {
  for (auto& [key, part] : parts)
    if (part) part->Update();
  ENTITY::Update();
}

}  // namespace QUORL
