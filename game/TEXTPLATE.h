// Texts laid over pictures. What a player reads over a busy or mid-grey
// picture stands out on a light plate of its own: black glyphs on the
// plate, whatever lies under it (a light text this small comes out grey,
// its smoothed edges darken it).
#pragma once

#include "CARDTEXT.h"
#include "MESH.h"
#include "NODE.h"
#include "OVERLAY.h"

namespace TEXTPLATE {

inline const QUORL::COLOR Colour{0.97f, 0.93f, 0.82f, 1.0f};
// The plate's margin round the glyphs, in pixels.
inline constexpr float Margin = 3.0f;

// A light plate for a text of the overlay, fitted to it by Fit.
inline QUORL::OVERLAY::ITEM* Add(QUORL::OVERLAY* overlay) {
  QUORL::OVERLAY::ICON* plate = overlay->AddColorQuad(Colour.r, Colour.g, Colour.b, Colour.a);
  plate->name = "plate";
  return plate;
}

// The plate round the text's glyphs as they are laid out now, `behind`
// them in depth (a larger z lies in front in the overlays' view); with no
// glyphs, none.
inline void Fit(QUORL::OVERLAY::ITEM* plate, const QUORL::OVERLAY::ITEM* text, float behind) {
  if (!plate || !text || !text->GetNode()) return;
  const GRPVECTOR at = text->GetNode()->GetPosition();
  const QUORL::MESH* mesh = text->GetMesh();
  if (!mesh || mesh->GetVertexCount() == 0) {
    plate->GetNode()->SetPosition(at.x, at.y, at.z - behind);
    plate->GetNode()->SetScale(0.0f, 0.0f, 1.0f);
    return;
  }
  const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
  const GRPVECTOR scale = text->GetNode()->GetScale();
  plate->GetNode()->SetPosition(at.x + bounds.minX * scale.x - Margin, at.y + bounds.minY * scale.y - Margin,
                                at.z - behind);
  plate->GetNode()->SetScale((bounds.maxX - bounds.minX) * scale.x + 2 * Margin,
                             (bounds.maxY - bounds.minY) * scale.y + 2 * Margin, 1.0f);
}

// The text's glyphs, as laid out on one line, centred in the rectangle
// (pixels, y up) at the depth, shrunk where they would not fit it.
inline void Centre(QUORL::OVERLAY::TEXT* text, float left, float bottom, float width, float height, float depth) {
  QUORL::NODE* node = text->GetNode();
  const QUORL::MESH* mesh = text->GetMesh();
  if (!mesh || mesh->GetVertexCount() == 0) {
    node->SetPosition(left, bottom, depth);
    return;
  }
  const QUORL::BOUNDINGBOX& bounds = mesh->GetBounds();
  // As laid out (1) where it fits, else as large as the rectangle allows.
  const float scale = CARDTEXT::ScaleFor(bounds, CARDTEXT::kOneLineBox, false, width, height, 1.0f);
  node->SetScale(scale, scale, 1.0f);
  node->SetPosition(left + width / 2 - (bounds.minX + bounds.maxX) / 2 * scale,
                    bottom + height / 2 - (bounds.minY + bounds.maxY) / 2 * scale, depth);
}

}  // namespace TEXTPLATE
