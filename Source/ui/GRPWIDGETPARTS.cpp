// GRPWIDGET: the parts a widget draws itself with, one element on a node of
// its own per part kind: box shadow (0), background (1), content image (2),
// text shadow (4), border (5) and outline (6); the text (3) is made in
// GRPWIDGETTEXT.cpp. Create operations build the geometry, update
// operations give it colour, texture, program and blending; each clears its
// own dirty bit on every path, so the update loop ends.
//
//   part helpers
//   background
//   content image
//   box shadow
//   border
//   outline
//   text shadow
//   programs and the screen
#include <cmath>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "SPRITE.h"
#include "WIDGETNUMBERS.h"
#include "WIDGETSTYLEREAD.h"

namespace DIRTY = GRPWIDGETDIRTY;
namespace ID = GRPSTYLEID;
namespace PARTKIND = GRPWIDGETPART;
using WIDGETNUMBERS::Cut;
using WIDGETNUMBERS::Whole;

namespace {

constexpr int LINEAR_SAMPLING = 27;
constexpr int BORDER_RADIUS = 32;
constexpr int BORDER_SPEED = 34;
constexpr int OPACITY = 74;
constexpr int SHADOW_X = 83, SHADOW_Y = 84, SHADOW_BLUR = 85, SHADOW_SPREAD = 86;
constexpr int TEXT_SHADOW_X = 88, TEXT_SHADOW_Y = 89;
constexpr int OUTLINE_OFFSET = 99;
constexpr int SPEED = 115, FRAME = 116;

constexpr int KIND_URL = 0, KIND_IMAGE = 3, KIND_SPRITE = 4;
constexpr int BORDER_HIDDEN = 1;
constexpr int DECORATION_OTHER = 1, DECORATION_UNDERLINE = 2, DECORATION_OVERLINE = 4;
// Bits of the side mask that the border builders take: bottom and top together give 1 | 8 = 9, and
// 15 is the sum of the four.
constexpr int SIDE_BOTTOM = 1, SIDE_RIGHT = 2, SIDE_LEFT = 4, SIDE_TOP = 8, ALL_SIDES = 15;
// A fixed argument of the shadow's geometry, which is why it has no place in the shadow's key.
constexpr float SHADOW_RADIUS = 0.2f;

// Program keys of the element; null entries stay null.
void GiveProgram(GRPWIDGET* widget, GRPELEMENT* element, int key) { element->SetProgram(widget->GetPassProgram(key)); }

}  // namespace

// ================================================================ part helpers

void GRPWIDGET::DeletePartElement(GRPELEMENT* element) {
  // The part's node outlives its element, so a sprite is taken off the node before it is deleted.
  // A null element is fine: the cast gives null and the delete does nothing.
  if (auto* sprite = dynamic_cast<QUORL::SPRITE*>(element)) sprite->SetNode(nullptr);
  delete element;
}

// Fetches the part's slot, adding an empty one if needed, and gives it a node the first time.
// CreateNode may return null, and a plain GRPNODE then stands in, so callers use part.node without
// a test. An existing node is kept with its clock and link, which lets CreateOutline swap the
// element alone.
GRPWIDGET::PART& GRPWIDGET::MakePartNode(int kind) {
  PART& part = parts[kind];
  if (!part.node) {
    part.node = CreateNode();
    if (!part.node) part.node = new GRPNODE();
    if (node) part.node->LinkTo(node);
  }
  return part;
}

// Read before RemovePart when a part is rebuilt: the value goes to ApplyPartAnimation, so the new
// node carries on from the old frame. A part without a node counts as frame 0.
float GRPWIDGET::PartFrame(int kind) {
  auto found = parts.find(kind);
  return found != parts.end() && found->second.node ? found->second.node->GetClock() : 0.0f;
}

// Sets speed and clock from the styles. SPEED is in ten-thousandths, so 5000 gives 0.5; without
// the style the node keeps its speed. An explicit FRAME wins over previousFrame. A caller that
// reuses a part passes the node's own clock, so the animation runs on.
void GRPWIDGET::ApplyPartAnimation(GRPNODE* partNode, float previousFrame) {
  // Nodes of this layer have no loop flag: a sprite or texture animation
  // always wraps, so "loop" changes nothing here.
  if (HasStyle(SPEED)) partNode->SetSpeed(GetStyleValue(SPEED) / 10000.0f);
  partNode->SetClock(HasStyle(FRAME) ? Whole(GetStyleValue(FRAME)) : previousFrame);
}

// Puts the colour on the element and the node's material attributes, and its alpha into the
// opacity. A caller with an opacity of its own must set it after this call, or the alpha
// overwrites it.
void GRPWIDGET::ColorPart(PART& part, const GRPCOLOR& color) {
  if (part.element) part.element->SetColor(color);
  if (!part.node) return;
  part.node->GetMaterialAttributes().SetDiffuse(color);
  part.node->GetMaterialAttributes().SetOpacity(color.a);
}

// Texture scale and offset for a rectangle of w by h, measured in content sizes. A content of 100
// by 50 with offsets 10 and 5, on a rectangle of 200 by 100, gives 2, -2, 0.1 and 0.1. The minus
// turns the vertical direction round.
void GRPWIDGET::ContentMapping(float w, float h, float mapping[4]) {
  // A content size of 0 would make every coordinate infinite: it maps as 1.
  const float contentWidth = contentSize[0] != 0.0f ? contentSize[0] : 1.0f;
  const float contentHeight = contentSize[1] != 0.0f ? contentSize[1] : 1.0f;
  mapping[0] = w / contentWidth;
  mapping[1] = -h / contentHeight;
  mapping[2] = contentSize[2] / contentWidth;
  mapping[3] = contentSize[3] / contentHeight;
}

// Tells whether a part can be kept as it is: element and node must exist and the key must match. A
// changed value that is not in the key does not lead to a rebuild, so what goes into the geometry
// belongs there.
GRPWIDGET::PART* GRPWIDGET::FindBuiltPart(int kind, const PARTKEY& key) {
  auto found = parts.find(kind);
  if (found == parts.end() || !found->second.element || !found->second.node) return nullptr;
  return found->second.key == key ? &found->second : nullptr;
}

GRPMATERIAL* GRPWIDGET::PartMaterial(int kind) {
  auto found = partMaterials.find(kind);
  return found == partMaterials.end() ? nullptr : found->second;
}

// ================================================================ background

bool GRPWIDGET::CreateBackground() {
  GRPMATERIAL* material = PartMaterial(PARTKIND::BACKGROUND);
  const bool wanted = colors.count(PARTKIND::BACKGROUND) || material;
  const float w = GetStyleValue(ID::WIDTH);
  const float h = GetStyleValue(ID::HEIGHT);
  const float radius = GetStyleValue(BORDER_RADIUS);
  const int kind = Cut(GetStyleValue(ID::BACKGROUND_KIND));
  float mapping[4];
  ContentMapping(w, h, mapping);
  const PARTKEY key{material,
                    {float(kind), w, h, radius, mapping[0], mapping[1], mapping[2], mapping[3],
                     GetStyleValue(ID::SPRITE_COLUMNS), GetStyleValue(ID::SPRITE_ROWS)}};
  if (PART* built = wanted ? FindBuiltPart(PARTKIND::BACKGROUND, key) : nullptr) {
    // The same rectangle again: only the node's settings are renewed.
    ApplyPartAnimation(built->node, built->node->GetClock());
    // The style is a percentage: 50 gives 0.5, and no style gives full opacity.
    built->node->GetMaterialAttributes().SetOpacity(HasStyle(OPACITY) ? GetStyleValue(OPACITY) / 100.0f : 1.0f);
    dirty &= ~DIRTY::BACKGROUND_CREATE;
    // UpdateBackground puts colour and program on again. The border is merely asked to check
    // itself: with an unchanged key CreateBorder keeps its element.
    dirty |= DIRTY::BACKGROUND_UPDATE | DIRTY::BORDER_CREATE;
    SetPartOrder(PARTKIND::BACKGROUND);
    return true;
  }
  const float previousFrame = PartFrame(PARTKIND::BACKGROUND);
  RemovePart(PARTKIND::BACKGROUND);
  if (!wanted) {
    dirty &= ~DIRTY::BACKGROUND_CREATE;
    return true;
  }

  GRPELEMENT* element = nullptr;
  if (kind == KIND_URL || kind == KIND_IMAGE) {
    element = GRPOBJECTBUILDER::GetInstance()->CreateRoundedRectangle(w, h, radius, mapping[0], mapping[1], mapping[2],
                                                                      mapping[3]);
  } else if (kind == KIND_SPRITE && material) {
    // The sheet is looked up by the material's name, so a sprite kind without a material builds no
    // element.
    QUORL::SPRITE::SHEET* sheet =
        QUORL::SPRITE::SHEET::Get(material->GetName(), Cut(GetStyleValue(ID::SPRITE_COLUMNS)),
                                  Cut(GetStyleValue(ID::SPRITE_ROWS)), Cut(GetStyleValue(ID::SPRITE_FRAMES)), 1);
    if (sheet) {
      // Widget rows run downwards: the cells are flipped vertically (the
      // flags take effect when the grid is laid out again).
      sheet->SetFlipY(true);
      sheet->SetFlipX(false);
      sheet->SetupFrames(sheet->GetColumns(), sheet->GetRows());
      sheet->SetLinearSampling(GetStyleValue(LINEAR_SAMPLING) != 0.0f);
      QUORL::SPRITE* sprite = sheet->CreateSprite(w, h);
      if (sprite) {
        // The sprite came with a node of its own; the part node replaces it.
        GRPNODE* own = sprite->GetNode();
        sprite->SetNode(nullptr);
        delete own;
      }
      element = sprite;
    }
  }
  // Reached with an unknown kind, a sprite without a material, or a sheet or sprite that could not
  // be made. The old part has been removed already and the result is still true, so the widget
  // simply shows no background.
  if (!element) {
    dirty &= ~DIRTY::BACKGROUND_CREATE;
    return true;
  }

  PART& part = MakePartNode(PARTKIND::BACKGROUND);
  ApplyPartAnimation(part.node, previousFrame);
  element->SetNode(part.node);
  part.node->SetPosition(0.0f, 0.0f, 0.0f);
  part.node->GetMaterialAttributes().SetOpacity(HasStyle(OPACITY) ? GetStyleValue(OPACITY) / 100.0f : 1.0f);
  DeletePartElement(part.element);
  part.element = element;
  part.key = key;

  dirty &= ~DIRTY::BACKGROUND_CREATE;
  dirty |= DIRTY::BACKGROUND_UPDATE | DIRTY::BORDER_CREATE;
  // A newly built part asks the parent for a new layout; the reuse path above returns before this
  // and leaves the parent alone.
  if (parent) parent->dirty |= DIRTY::LAYOUT;
  SetPartOrder(PARTKIND::BACKGROUND);
  return true;
}

// Chooses the program from what the part has: no material entry gives DIFFUSE, a sprite
// TEXTURE_OPERATION, a picture TEXTURE, and a picture with a colour TEXTURE_COLOR. Then the colour
// goes on, and after it the opacity. It may run again on the same part, as SetBackgroundImage does
// after swapping a picture's pixels.
bool GRPWIDGET::UpdateBackground() {
  auto found = parts.find(PARTKIND::BACKGROUND);
  if (found == parts.end() || !found->second.element) {
    dirty &= ~DIRTY::BACKGROUND_UPDATE;
    return true;
  }
  PART& part = found->second;
  const bool hasColor = colors.count(PARTKIND::BACKGROUND) > 0;
  int program = GRPWIDGETPROGRAM::DIFFUSE;
  if (partMaterials.count(PARTKIND::BACKGROUND)) {
    GRPMATERIAL* material = PartMaterial(PARTKIND::BACKGROUND);
    if (Cut(GetStyleValue(ID::BACKGROUND_KIND)) == KIND_SPRITE) {
      program = GRPWIDGETPROGRAM::TEXTURE_OPERATION;
    } else {
      part.node->SetMaterial(material);
      if (material) {
        if (GRPTEXTURE* texture = material->GetTexture(0)) {
          texture->SetLinearSampling(GetStyleValue(LINEAR_SAMPLING) != 0.0f);
        }
        program = GRPWIDGETPROGRAM::TEXTURE;
      }
      if (hasColor) program = GRPWIDGETPROGRAM::TEXTURE_COLOR;
    }
  }
  GiveProgram(this, part.element, program);
  // Has to come before the opacity style: with a colour alpha of 0.8 and a style of 50 the node
  // ends at 0.5, not at 0.8 and not at the product 0.4.
  if (hasColor) ColorPart(part, colors[PARTKIND::BACKGROUND]);
  if (HasStyle(OPACITY)) {
    const float opacity = Whole(GetStyleValue(OPACITY)) / 100.0f;
    part.element->SetBlending(true);
    part.element->SetBlendMode(6);
    if (GRPMATERIAL* material = part.node->GetMaterial()) material->GetAttributes().SetOpacity(opacity);
    part.node->GetMaterialAttributes().SetOpacity(opacity);
  }
  if (HasStyle(SPEED)) part.node->SetSpeed(GetStyleValue(SPEED) / 10000.0f);
  // Unlike in ApplyPartAnimation, a missing FRAME leaves the clock untouched, so a repaint does
  // not disturb a running animation.
  if (HasStyle(FRAME)) part.node->SetClock(Whole(GetStyleValue(FRAME)));
  dirty &= ~DIRTY::BACKGROUND_UPDATE;
  return true;
}

// ================================================================ content image

bool GRPWIDGET::CreateContent() {
  GRPMATERIAL* material = PartMaterial(PARTKIND::CONTENT);
  if (material) {
    // With a material the widget takes its size from the styles and the content size follows it,
    // so for a size other than 0 the scales come out as 1 and -1: the picture fits the rectangle
    // once. The offsets in contentSize[2] and [3] are kept. Shadow, border and outline are
    // measured from this width and height too.
    width = GetStyleValue(ID::WIDTH);
    height = GetStyleValue(ID::HEIGHT);
    contentSize[0] = width;
    contentSize[1] = height;
  }
  float mapping[4];
  ContentMapping(width, height, mapping);
  const PARTKEY key{material,
                    {width, height, GetStyleValue(BORDER_RADIUS), mapping[0], mapping[1], mapping[2], mapping[3]}};
  if (PART* built = material ? FindBuiltPart(PARTKIND::CONTENT, key) : nullptr) {
    ApplyPartAnimation(built->node, built->node->GetClock());
    built->node->GetMaterialAttributes().SetOpacity(HasStyle(OPACITY) ? GetStyleValue(OPACITY) / 100.0f : 1.0f);
    // No update bit is raised: material, program and blending were set at the build, and the
    // matching key includes the material.
    dirty &= ~DIRTY::CONTENT_CREATE;
    SetPartOrder(PARTKIND::CONTENT);
    return true;
  }
  const float previousFrame = PartFrame(PARTKIND::CONTENT);
  RemovePart(PARTKIND::CONTENT);
  if (!material) {
    dirty &= ~DIRTY::CONTENT_CREATE;
    return true;
  }
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateRoundedRectangle(
      width, height, GetStyleValue(BORDER_RADIUS), mapping[0], mapping[1], mapping[2], mapping[3]);
  if (!element) {
    dirty &= ~DIRTY::CONTENT_CREATE;
    return true;
  }
  PART& part = MakePartNode(PARTKIND::CONTENT);
  ApplyPartAnimation(part.node, previousFrame);
  element->SetNode(part.node);
  part.node->SetMaterial(material);
  GiveProgram(this, element, GRPWIDGETPROGRAM::TEXTURE);
  if (GRPTEXTURE* texture = material->GetTexture(0)) texture->SetLinearSampling(GetStyleValue(LINEAR_SAMPLING) != 0.0f);
  part.node->GetMaterialAttributes().SetOpacity(HasStyle(OPACITY) ? GetStyleValue(OPACITY) / 100.0f : 1.0f);
  element->SetBlending(true);
  part.element = element;
  part.key = key;
  dirty &= ~DIRTY::CONTENT_CREATE;
  SetPartOrder(PARTKIND::CONTENT);
  if (parent) parent->dirty |= DIRTY::LAYOUT;
  return true;
}

// ================================================================ box shadow

bool GRPWIDGET::CreateShadow() {
  // X and Y are in the key because the node is placed at the build alone. Colour and spread are
  // left out: UpdateShadow applies them to the existing element, and the reuse path raises its
  // bit.
  const PARTKEY key{nullptr,
                    {width, height, GetStyleValue(SHADOW_BLUR), GetStyleValue(SHADOW_X), GetStyleValue(SHADOW_Y)}};
  if (GetStyleValue(ID::BOX_SHADOW) != 0.0f && FindBuiltPart(PARTKIND::SHADOW, key)) {
    dirty &= ~DIRTY::SHADOW_CREATE;
    dirty |= DIRTY::SHADOW_UPDATE;
    return true;
  }
  RemovePart(PARTKIND::SHADOW);
  if (GetStyleValue(ID::BOX_SHADOW) == 0.0f) {
    dirty &= ~(DIRTY::SHADOW_CREATE | DIRTY::SHADOW_UPDATE);
    return true;
  }
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateBorder(width, height, SHADOW_RADIUS,
                                                                      GetStyleValue(SHADOW_BLUR), ALL_SIDES);
  if (!element) {
    dirty &= ~(DIRTY::SHADOW_CREATE | DIRTY::SHADOW_UPDATE);
    return true;
  }
  PART& part = MakePartNode(PARTKIND::SHADOW);
  element->SetNode(part.node);
  part.node->SetPosition(GetStyleValue(SHADOW_X), GetStyleValue(SHADOW_Y), 0.0f);
  part.element = element;
  part.key = key;
  dirty &= ~DIRTY::SHADOW_CREATE;
  dirty |= DIRTY::SHADOW_UPDATE;
  SetPartOrder(PARTKIND::SHADOW);
  return true;
}

bool GRPWIDGET::UpdateShadow() {
  auto found = parts.find(PARTKIND::SHADOW);
  if (found != parts.end() && found->second.element) {
    PART& part = found->second;
    ColorPart(part, GetColor(PARTKIND::SHADOW));
    GiveProgram(this, part.element, GRPWIDGETPROGRAM::SHADOW);
    // A blur of 0 has no gradient to fade over.
    const float blur = GetStyleValue(SHADOW_BLUR);
    // Maps the share of spread in blur from 0..1 to -1..1: a spread of 5 with a blur of 20 gives 2
    // * 5 / 20 - 1 = -0.5, and a spread equal to the blur gives 1.
    shadowGradient = blur == 0.0f ? 0.0f : 2.0f * GetStyleValue(SHADOW_SPREAD) / blur - 1.0f;
    GRPSHADERPROGRAM* program = part.element->GetProgram();
    if (program && GRPGL::HasContext()) {
      // A uniform is written to the program in use, so the program is bound first, which needs a
      // GL context. Without one the value is still kept in shadowGradient.
      UseProgram(program);
      program->SetFloat("gradient_factor", shadowGradient);
    }
    part.element->SetBlending(true);
    // The shadow fades through its alpha, which only shows with blending.
    usesBlending = true;
  }
  dirty &= ~DIRTY::SHADOW_UPDATE;
  return true;
}

// ================================================================ border

bool GRPWIDGET::CreateBorder() {
  const int borderStyle = Cut(GetStyleValue(ID::BORDER_STYLE));
  if (borderStyle == BORDER_HIDDEN) {
    auto found = parts.find(PARTKIND::BORDER);
    if (found != parts.end() && found->second.node) {
      // A hidden border keeps its node and element; when it is wanted again with the same key, the
      // reuse path below merely shows it.
      found->second.node->SetVisible(false);
      dirty &= ~DIRTY::BORDER_CREATE;
      return true;
    }
  }
  // The sides come from two sources joined in one mask: a word's decoration and the side styles in
  // the loop below. An underline gives 1, and a present top side adds 8, for 9.
  int mask = 0;
  if (IsAnonymousText()) {
    // A word's border is its text decoration: a line a tenth of its height.
    const int decoration = WordDecoration();
    if (decoration == DECORATION_OTHER) {
      dirty &= ~DIRTY::BORDER_CREATE;
      return true;
    }
    if (decoration == DECORATION_UNDERLINE) mask |= SIDE_BOTTOM;
    if (decoration == DECORATION_OVERLINE) mask |= SIDE_TOP;
    // Written back as a style because the key and the builder below read the thickness from
    // BORDER_WIDTH. A height of 30 gives 3.
    SetStyleValue(ID::BORDER_WIDTH, static_cast<float>(Cut(height / 10.0f)), GRPSTYLEUNIT::KEYWORD);
  } else if (borderStyle == 0) {
    dirty &= ~DIRTY::BORDER_CREATE;
    return true;
  }
  // Ties together what belongs to a side: the style that switches it on, its width style, the
  // index for SetBorderWidth and its mask bit.
  struct SIDESTYLE {
    int present;
    int widthStyle;
    SIDE side;
    int bit;
  };
  static constexpr SIDESTYLE SIDES[] = {{ID::BORDER_BOTTOM, ID::BORDER_BOTTOM_WIDTH, BOTTOM, SIDE_BOTTOM},
                                        {ID::BORDER_TOP, ID::BORDER_TOP_WIDTH, TOP, SIDE_TOP},
                                        {ID::BORDER_LEFT, ID::BORDER_LEFT_WIDTH, LEFT, SIDE_LEFT},
                                        {ID::BORDER_RIGHT, ID::BORDER_RIGHT_WIDTH, RIGHT, SIDE_RIGHT}};
  for (const SIDESTYLE& side : SIDES) {
    if (GetStyleValue(side.present) == 0.0f) continue;
    SetBorderWidth(side.side, GetStyleValue(side.widthStyle));
    mask |= side.bit;
  }
  if (mask == 0) {
    dirty &= ~DIRTY::BORDER_CREATE;
    return true;
  }
  float mapping[4];
  ContentMapping(width, height, mapping);
  const PARTKEY key{nullptr,
                    {width, height, GetStyleValue(BORDER_RADIUS), GetStyleValue(ID::BORDER_WIDTH), float(mask),
                     mapping[0], mapping[1], mapping[2], mapping[3]}};
  if (PART* built = FindBuiltPart(PARTKIND::BORDER, key)) {
    // The same frame again: shown (a hidden one too), nothing rebuilt.
    if (HasStyle(BORDER_SPEED)) built->node->SetSpeed(GetStyleValue(BORDER_SPEED) / 100.0f);
    built->node->SetVisible(true);
    dirty &= ~DIRTY::BORDER_CREATE;
    dirty |= DIRTY::BORDER_UPDATE;
    return true;
  }
  RemovePart(PARTKIND::BORDER);
  // Every side is drawn as thick as "border-width"; the side widths only
  // set the box measures.
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateRoundedRectangleBorder(
      width, height, GetStyleValue(BORDER_RADIUS), GetStyleValue(ID::BORDER_WIDTH), mask, mapping[0], mapping[1],
      mapping[2], mapping[3]);
  if (!element) {
    dirty &= ~DIRTY::BORDER_CREATE;
    return true;
  }
  PART& part = MakePartNode(PARTKIND::BORDER);
  // Border speed is in hundredths, unlike SPEED: 50 gives 0.5.
  if (HasStyle(BORDER_SPEED)) part.node->SetSpeed(GetStyleValue(BORDER_SPEED) / 100.0f);
  element->SetNode(part.node);
  part.node->SetVisible(true);
  part.element = element;
  part.key = key;
  dirty &= ~DIRTY::BORDER_CREATE;
  dirty |= DIRTY::BORDER_UPDATE;
  if (parent) parent->dirty |= DIRTY::LAYOUT;
  return true;
}

bool GRPWIDGET::UpdateBorder() {
  auto found = parts.find(PARTKIND::BORDER);
  if (found == parts.end() || !found->second.element) {
    dirty &= ~DIRTY::BORDER_UPDATE;
    return true;
  }
  PART& part = found->second;
  ColorPart(part, GetColor(PARTKIND::BORDER));
  part.element->SetBlending(true);
  if (GetStyleValue(ID::BORDER_IMAGE) == 0.0f) {
    // Takes off the picture of an earlier border image, which the node would otherwise keep.
    part.node->SetMaterial(nullptr);
    GiveProgram(this, part.element, GRPWIDGETPROGRAM::DIFFUSE);
  } else {
    part.node->SetMaterial(PartMaterial(PARTKIND::BORDER));
    GiveProgram(this, part.element, GRPWIDGETPROGRAM::TEXTURE);
  }
  // The widget's own inline opacity, read as written ("0.5"); a text that
  // is no number is ignored.
  auto declared = inlineStyle.declarations.find(OPACITY);
  float opacity = 0.0f;
  // The opacity is used if the text could be read, and it comes after ColorPart, which has written
  // the colour's alpha there. The text is a fraction, so "0.5" is taken as it is, without the
  // background's division by 100.
  if (declared != inlineStyle.declarations.end() && declared->second &&
      WIDGETSTYLEREAD::Number(declared->second->value, opacity)) {
    part.element->SetBlending(true);
    part.element->SetBlendMode(6);
    if (GRPMATERIAL* material = part.node->GetMaterial()) material->GetAttributes().SetOpacity(opacity);
    part.node->GetMaterialAttributes().SetOpacity(opacity);
  }
  if (HasStyle(BORDER_SPEED)) part.node->SetSpeed(GetStyleValue(BORDER_SPEED) / 100.0f);
  dirty &= ~DIRTY::BORDER_UPDATE;
  return true;
}

// ================================================================ outline

bool GRPWIDGET::CreateOutline() {
  if (IsAnonymousText() || GetStyleValue(ID::OUTLINE) == 0.0f || GetStyleValue(ID::OUTLINE_STYLE) == 0.0f) {
    dirty &= ~(DIRTY::OUTLINE_CREATE | DIRTY::OUTLINE_UPDATE);
    return true;
  }
  const float offset = GetStyleValue(OUTLINE_OFFSET);
  const float right = GetBorderWidth(RIGHT), left = GetBorderWidth(LEFT);
  const float top = GetBorderWidth(TOP), bottom = GetBorderWidth(BOTTOM);
  // The outline surrounds the box with its borders, plus the offset on both sides. A width of 100
  // with borders of 2 left and right and an offset of 3 gives 100 + 2 + 2 + 6 = 110, and the node
  // then starts at -2 - 3 = -5.
  const float w = width + right + left + 2.0f * offset;
  const float h = height + top + bottom + 2.0f * offset;
  float mapping[4];
  ContentMapping(w, h, mapping);
  // The node's position is part of the key, since it is set at the build alone: border width moved
  // from one side to the other shifts the outline though its size stays the same.
  const PARTKEY key{nullptr,
                    {w, h, GetStyleValue(ID::OUTLINE_WIDTH), -right - offset, -top - offset, mapping[0], mapping[1],
                     mapping[2], mapping[3]}};
  if (FindBuiltPart(PARTKIND::OUTLINE, key)) {
    dirty &= ~DIRTY::OUTLINE_CREATE;
    dirty |= DIRTY::OUTLINE_UPDATE;
    return true;
  }
  auto found = parts.find(PARTKIND::OUTLINE);
  if (found != parts.end()) {
    DeletePartElement(found->second.element);
    // The node stays in the slot and MakePartNode hands it back below. The pointer is cleared
    // because the builder may fail, and UpdateOutline and FindBuiltPart test it.
    found->second.element = nullptr;
  }
  GRPELEMENT* element = GRPOBJECTBUILDER::GetInstance()->CreateRoundedRectangleBorder(
      w, h, 0.0f, GetStyleValue(ID::OUTLINE_WIDTH), ALL_SIDES, mapping[0], mapping[1], mapping[2], mapping[3]);
  if (!element) {
    dirty &= ~(DIRTY::OUTLINE_CREATE | DIRTY::OUTLINE_UPDATE);
    return true;
  }
  PART& part = MakePartNode(PARTKIND::OUTLINE);
  element->SetNode(part.node);
  // The x offset uses the right border width, as the outline always has.
  part.node->SetPosition(-right - offset, -top - offset, 0.0f);
  part.element = element;
  part.key = key;
  dirty &= ~DIRTY::OUTLINE_CREATE;
  dirty |= DIRTY::OUTLINE_UPDATE;
  if (parent) parent->dirty |= DIRTY::LAYOUT;
  return true;
}

bool GRPWIDGET::UpdateOutline() {
  auto found = parts.find(PARTKIND::OUTLINE);
  if (found != parts.end() && found->second.element) {
    ColorPart(found->second, GetColor(PARTKIND::OUTLINE));
    GiveProgram(this, found->second.element, GRPWIDGETPROGRAM::DIFFUSE);
    found->second.element->SetBlending(true);
  }
  dirty &= ~DIRTY::OUTLINE_UPDATE;
  return true;
}

// ================================================================ text shadow

bool GRPWIDGET::CreateTextShadow() {
  // Cleared first, as the method has several ways out. There is no key here: the shadow is removed
  // and made again on each call, since it borrows the mesh of the current text element.
  dirty &= ~DIRTY::TEXTSHADOW_CREATE;
  RemovePart(PARTKIND::TEXTSHADOW);
  auto text = parts.find(PARTKIND::TEXT);
  if (text == parts.end()) return true;
  // A text part without an element leaves the shadows to the anonymous child words, and each of
  // them builds its own. This is the one path that returns false.
  if (!text->second.element) {
    for (size_t i = 0; i < children.size(); i++) {
      if (children[i]->IsAnonymousText()) children[i]->CreateTextShadow();
    }
    return false;
  }
  // The shadow style is read from the parent. The x offset is also the switch: at 0 no shadow is
  // made. A widget without a parent gets 0 here and returns, so the next lines can use the parent
  // untested.
  const float x = parent ? parent->GetStyleValue(TEXT_SHADOW_X) : 0.0f;
  if (x == 0.0f) return true;
  const float y = parent->GetStyleValue(TEXT_SHADOW_Y);
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  GRPELEMENT* element = graphics ? graphics->CreateElement() : new GRPELEMENT();
  if (!element) return true;
  GRPELEMENT* textElement = text->second.element;
  // The shadow borrows the text's mesh instead of building one; its node's offset and its own
  // colour set it apart.
  element->ShareMeshOf(textElement);
  element->SetInstance(true);
  PART& part = MakePartNode(PARTKIND::TEXTSHADOW);
  element->SetNode(part.node);
  part.node->SetPosition(x, y, static_cast<float>(zIndex));
  part.element = element;
  dirty |= DIRTY::TEXTSHADOW_UPDATE;
  SetPartOrder(PARTKIND::TEXT);
  return true;
}

bool GRPWIDGET::UpdateTextShadow() {
  dirty &= ~DIRTY::TEXTSHADOW_UPDATE;
  auto found = parts.find(PARTKIND::TEXTSHADOW);
  if (found == parts.end() || !found->second.element) return true;
  ColorPart(found->second, GetColor(PARTKIND::TEXTSHADOW));
  GiveProgram(this, found->second.element, GRPWIDGETPROGRAM::DIFFUSE);
  found->second.element->SetBlending(true);
  return true;
}

// ================================================================ programs and the screen

const char* GRPWIDGETPROGRAM::Name(int key) {
  // Indexed by program key, so the names must stand in the order of the keys. A key out of range
  // gives null, which GetPassProgram tests.
  static const char* const NAMES[COUNT] = {"WidgetDiffuse",    "Texture", "TextureColor",
                                           "TextureOperation", "text",    "2DShadow"};
  return key >= 0 && key < COUNT ? NAMES[key] : nullptr;
}

// The page of the topmost widget counts first and this widget's own page is the fallback. Null
// means no page, or a page that belongs to no pass yet.
GRPWIDGETPASS* GRPWIDGET::GetPass() {
  GRPWIDGET* top = GetTopWidget();
  GRPWIDGETPAGE* shownPage = top->page ? top->page : page;
  return shownPage ? shownPage->GetPass() : nullptr;
}

GRPWIDGET* GRPWIDGET::GetTopWidget() {
  GRPWIDGET* top = root ? root : this;
  while (top->parent) top = top->parent;
  return top;
}

// With a pass, the table filled in its constructor decides, even when the entry is null. Without
// one the library is asked by the same name, so a widget can get its program before its page
// belongs to a pass.
GRPSHADERPROGRAM* GRPWIDGET::GetPassProgram(int key) {
  if (GRPWIDGETPASS* pass = GetPass()) return pass->GetProgram(key);
  const char* name = GRPWIDGETPROGRAM::Name(key);
  return name ? GRPSHADERLIBRARY::Find(name) : nullptr;
}

bool GRPWIDGET::GetScreenSize(float& screenWidth, float& screenHeight) {
  GRPWIDGETPASS* pass = GetPass();
  if (GRPSCREEN* screen = pass ? pass->GetScreen() : nullptr) {
    screenWidth = static_cast<float>(screen->GetWidth());
    screenHeight = static_cast<float>(screen->GetHeight());
    return true;
  }
  // A page no pass shows yet measures the screen by its root, which a page
  // sizes to the screen.
  GRPWIDGET* top = GetTopWidget();
  screenWidth = top->GetOwnStyleValue(ID::AVAILABLE_WIDTH);
  screenHeight = top->GetOwnStyleValue(ID::AVAILABLE_HEIGHT);
  return screenWidth > 0.0f || screenHeight > 0.0f;
}
