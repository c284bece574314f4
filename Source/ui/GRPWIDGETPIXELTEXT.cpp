// GRPWIDGET: a word drawn as pixel text, when the process has switched
// words to it (SetPixelText): one textured quad per character over the
// font's glyph atlas, coloured by the program "text", instead of the glyphs'
// outline geometry. The word takes the room the outline text would.
#include <algorithm>
#include <cmath>

#include "GRPELEMENT.h"
#include "GRPFONT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPWIDGET.h"
#include "LOG.h"
#include "WIDGETNUMBERS.h"

namespace DIRTY = GRPWIDGETDIRTY;
namespace ID = GRPSTYLEID;

namespace {

// One font-size pixel per widget pixel for outline glyphs (font units /
// 6853); the atlas is sized to match.
constexpr float TEXT_SCALE = 3.375f;

}  // namespace

bool GRPWIDGET::CreatePixelWordElement(GRPFONT* font, PART& part, float scale) {
  GRPMATERIAL* material = font->GetAtlasMaterial();
  if (!material) {
    QUORL::DEBUG::Print(4, "GRPWIDGET::CreateText", "No glyph atlas for the font %s", font->GetFileName().c_str());
    return false;
  }
  const float s = TEXT_SCALE * scale;
  font->ReadSpaceMetrics();
  const float ascent = font->GetAscent();
  // The atlas's pixel height spans ascent to descent, as the outline text's
  // glyphs do at this scale.
  const int32_t pixelSize = static_cast<int32_t>(std::lround((font->GetAscent() - font->GetDescent()) * s));
  GRPELEMENT* element = CreateAtlasTextElement(font->GetFile()->GetAtlas(), sourceText, std::max(pixelSize, 1));
  if (!element) return false;
  GRPMESH* mesh = element->GetMesh();
  mesh->SetStatic(true);
  const float advance = mesh->GetBoundingBox().width;
  const float lineAdvance = mesh->GetBoundingBox().height;

  // The mesh's baseline lies one line advance down; the outline text hangs
  // its baseline at the ascent. The shift goes into the vertices, so the
  // mesh is in pixels from the widget's origin.
  element->SetNode(part.node);
  part.node->SetPosition(0.0f, ascent * s - lineAdvance, 0.0f);
  element->BakeTransform(true);
  element->ComputeBoundingBox();
  GRPBB& box = element->GetBoundingBox();
  box.width = advance;
  box.height = font->GetPixelLineHeight(s);
  element->SetProgram(GetPassProgram(GRPWIDGETPROGRAM::TEXT));
  part.node->SetMaterial(material);

  if (!HasStyle(ID::WIDTH)) width = std::max(width, advance);
  SetMargin(RIGHT, 0.0f);
  SettleWordElement(font, part, element, s);
  element->SetBlending(true);
  return true;
}
