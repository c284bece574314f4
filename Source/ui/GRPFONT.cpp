// Retained-layer fonts: opening, the outlines, the space metrics and the
// style.
#include "GRPFONT.h"

#include <cmath>
#include <new>

#include "GRPELEMENT.h"
#include "GRPMATERIAL.h"
#include "GRPSHAPE.h"
#include "GRPTEXTURE.h"
#include "LOG.h"

GRPFONT::~GRPFONT() {
  QUORL::DEBUG::Print(1, "GRPFONT::~GRPFONT", "Destroy font : %s", fileName.c_str());
  for (auto& [index, element] : glyphElements) delete element;
  glyphElements.clear();
  for (auto& [index, outline] : outlines) delete outline;
  outlines.clear();
  // GetOutline never puts the blank into the outlines map, so it is deleted once, here.
  delete blankOutline;
  blankOutline = nullptr;
  if (atlasMaterial) {
    // The texture is reached through the material, so it has to go first.
    delete atlasMaterial->GetTexture(0);
    delete atlasMaterial;
    atlasMaterial = nullptr;
  }
  delete file;
  file = nullptr;
}

bool GRPFONT::Open(const std::string& value) {
  delete file;
  file = new (std::nothrow) GRPFILETTF();
  if (!file) {
    status = STATUS_MEMORY;
    return false;
  }
  if (!file->Open(value)) {
    delete file;
    file = nullptr;
    status = STATUS_UNREADABLE;
    return false;
  }
  file->ReadVerticalMetrics();
  ReadSpaceMetrics();
  fileName = value;
  return true;
}

GRPSHAPE* GRPFONT::GetOutline(uint32_t codePoint) {
  const int32_t index = file ? file->FindGlyph(codePoint) : -1;
  GRPSHAPE* outline = nullptr;
  if (index >= 0 && index < file->GetNumGlyphs()) {
    // Each outline is made once, when a text first asks for it: the folder
    // scan opens every font but reads only names and styles.
    const auto known = outlines.find(index);
    if (known != outlines.end()) {
      outline = known->second;
    } else {
      outline = file->BuildShape(index);
      if (outline) outlines[index] = outline;
    }
    // A glyph that exists but whose outline can't be built gets the shared blank, and the status
    // is still STATUS_OK. The failure is not stored in the map, so the next request tries the
    // build again.
    if (!outline) {
      if (!blankOutline) blankOutline = new (std::nothrow) GRPSHAPE;
      outline = blankOutline;
    }
  }
  status = outline ? STATUS_OK : STATUS_NO_OUTLINE;
  return outline;
}

bool GRPFONT::ReadSpaceMetrics() {
  QUORL::TTF::METRICS space;
  if (file) file->GetGlyphMetricsEm(SpaceCodePoint, space);
  spaceAdvance = space.advance;
  spaceWidth = space.advance;
  spaceLeftSideBearing = space.leftSideBearing;
  spaceAscent = space.ascent;
  spaceDescent = space.descent;
  spaceLineGap = space.lineGap;
  // The descent is negative below the baseline, so subtracting it adds height: 0.8 - (-0.2) + 0.1
  // = 1.1.
  lineHeight = spaceAscent - spaceDescent + spaceLineGap;
  return true;
}

float GRPFONT::GetPixelLineHeight(float scale) const {
  // Each part is rounded by itself, so the result can differ from rounding the sum. Ascent 0.9,
  // descent -0.3 and no gap at scale 12 give 11 + 4 = 15, where the sum 14.4 would round to 14.
  return std::round(spaceAscent * scale) + std::round(-spaceDescent * scale) + std::round(spaceLineGap * scale);
}

int32_t GRPFONT::GetStyle() {
  style = file ? file->GetStyleBits() : 0;
  return style;
}
