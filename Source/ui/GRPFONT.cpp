// Retained-layer fonts: opening, the space metrics and the style.
#include "GRPFONT.h"

#include <new>

#include "LOG.h"

GRPFONT::~GRPFONT() {
  QUORL::DEBUG::Print(1, "GRPFONT::~GRPFONT", "Destroy font : %s", fileName.c_str());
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

bool GRPFONT::ReadSpaceMetrics() {
  QUORL::TTF::METRICS space;
  if (file) file->GetGlyphMetricsEm(SpaceCodePoint, space);
  spaceAdvance = space.advance;
  spaceWidth = space.advance;
  spaceLeftSideBearing = space.leftSideBearing;
  spaceAscent = space.ascent;
  spaceDescent = space.descent;
  spaceLineGap = space.lineGap;
  lineHeight = spaceAscent - spaceDescent + spaceLineGap;
  return true;
}

int32_t GRPFONT::GetStyle() {
  style = file ? file->GetStyleBits() : 0;
  return style;
}
