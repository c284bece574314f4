// QUORL::TTF: the checks behind glyph lookups and outlines.
//
// The character map stb_truetype picked is checked once at Init: a format it
// asserts on is refused, the binary-search fields of a format 4 table are
// set to the values its segment count implies (stb_truetype steps by them,
// and a sloppy or hostile header would send it outside the table), and
// every glyph-array offset must stay inside the file.
//
// The glyph check runs before stb_truetype walks a glyph's outline. stb_truetype reads contour ends, flags, coordinates
// and composite records without knowing where the glyph ends, and follows composite references without a depth limit; a
// glyph whose data runs past its "loca" range, or whose components do, is treated as a glyph without outline.
#include "STB.h"
#include "TTF.h"

#include <vector>

namespace QUORL {

namespace {

constexpr int MaxCompositeDepth = 16;

int16_t ReadS16(const uint8_t* p) { return int16_t(uint16_t(STB::ReadU16BE(p))); }

uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Flags, then x, then y, exactly as stb_truetype consumes them.
bool SimpleGlyphFits(const uint8_t* data, uint64_t at, uint64_t end, int contours) {
  if (at + 2 * uint64_t(contours) + 2 > end) return false;
  const uint64_t pointCount = uint64_t(STB::ReadU16BE(data + at + 2 * uint64_t(contours - 1))) + 1;
  const uint64_t instructions = STB::ReadU16BE(data + at + 2 * uint64_t(contours));
  uint64_t p = at + 2 * uint64_t(contours) + 2 + instructions;
  if (p > end) return false;
  std::vector<uint8_t> flags(pointCount);
  uint8_t flag = 0;
  int repeat = 0;
  for (uint64_t i = 0; i < pointCount; ++i) {
    if (repeat == 0) {
      if (p >= end) return false;
      flag = data[p++];
      if (flag & 8) {
        if (p >= end) return false;
        repeat = data[p++];
      }
    } else {
      --repeat;
    }
    flags[i] = flag;
  }
  for (const uint8_t f : flags) p += (f & 2) ? 1 : (f & 16) ? 0 : 2;
  for (const uint8_t f : flags) p += (f & 4) ? 1 : (f & 32) ? 0 : 2;
  if (p > end) return false;
  // Where a contour starts off the curve stb_truetype looks at the point
  // after it: a contour starting off the curve at the glyph's last point
  // sends it past its array of points. It takes the contour ends in order
  // as it meets them, so one more start than there are ends would read past
  // those too.
  uint64_t nextStart = 0;
  int contour = 0;
  for (uint64_t i = 0; i < pointCount; ++i) {
    if (i != nextStart) continue;
    if (contour >= contours) return false;
    nextStart = uint64_t(STB::ReadU16BE(data + at + 2 * uint64_t(contour++))) + 1;
    if (!(flags[i] & 1) && i + 1 >= pointCount) return false;
  }
  return true;
}

}  // namespace

bool TTF::CharacterMapUsable() {
  const uint64_t map = fontInfo.index_map;
  if (map == 0 || map + 4 > fontSize) return false;
  uint8_t* table = fontBytes + map;
  const int format = STB::ReadU16BE(table);
  if (format != 4) return format == 0 || format == 6 || format == 12 || format == 13;

  // The subtable's declared length covers its four arrays (TablesInsideFile).
  const uint32_t segments = STB::ReadU16BE(table + 6) / 2u;
  if (segments == 0) return false;
  uint32_t power = 1, selector = 0;
  while (power * 2 <= segments) {
    power *= 2;
    ++selector;
  }
  auto write = [](uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
  };
  write(table + 8, 2 * power);
  write(table + 10, selector);
  write(table + 12, 2 * (segments - power));

  for (uint32_t item = 0; item < segments; ++item) {
    const uint64_t rangeOffsetAt = map + 14 + 6 * uint64_t(segments) + 2 + 2 * uint64_t(item);
    const uint32_t offset = STB::ReadU16BE(fontBytes + rangeOffsetAt);
    if (offset == 0) continue;
    const uint32_t last = STB::ReadU16BE(table + 14 + 2 * item);
    const uint32_t first = STB::ReadU16BE(table + 14 + 2 * uint64_t(segments) + 2 + 2 * item);
    if (last < first) continue;  // no code point reaches the glyph array
    if (rangeOffsetAt + offset + 2 * uint64_t(last - first) + 2 > fontSize) return false;
  }
  return true;
}

bool TTF::GlyphFits(int32_t glyphIndex, int depth) {
  if (state < STATE_INITIALISED || glyphIndex < 0 || glyphIndex >= fontInfo.numGlyphs) return false;
  // CFF outlines are refused at Init; without "glyf" there is nothing to walk.
  if (fontInfo.glyf == 0 || fontInfo.indexToLocFormat >= 2) return fontInfo.cff.size == 0;
  const auto known = glyphChecks.find(glyphIndex);
  if (known != glyphChecks.end()) return known->second > 0;  // in progress (a cycle) counts as broken
  if (depth > MaxCompositeDepth) return false;

  const uint8_t* data = fontBytes;
  const uint64_t entry = fontInfo.indexToLocFormat == 0 ? 2 : 4;
  const uint8_t* loca = data + fontInfo.loca + uint64_t(glyphIndex) * entry;
  const uint64_t start = fontInfo.indexToLocFormat == 0 ? 2 * uint64_t(STB::ReadU16BE(loca)) : ReadU32(loca);
  const uint64_t stop = fontInfo.indexToLocFormat == 0 ? 2 * uint64_t(STB::ReadU16BE(loca + 2)) : ReadU32(loca + 4);
  if (start == stop) return true;  // no outline at all
  // Init checked every range to lie inside "glyf" and to hold the header.
  const uint64_t at = uint64_t(fontInfo.glyf) + start;
  const uint64_t end = uint64_t(fontInfo.glyf) + stop;
  const int contours = ReadS16(data + at);

  glyphChecks[glyphIndex] = 0;
  bool fits = true;
  if (contours > 0) {
    fits = SimpleGlyphFits(data, at + 10, end, contours);
  } else if (contours < 0) {
    uint64_t p = at + 10;
    for (bool more = true; more && fits;) {
      if (p + 4 > end) {
        fits = false;
        break;
      }
      const int flags = STB::ReadU16BE(data + p);
      const int component = ReadS16(data + p + 2);
      p += 4;
      // Offsets given as point numbers make stb_truetype assert.
      if (!(flags & 2)) {
        fits = false;
        break;
      }
      p += (flags & 1) ? 4 : 2;
      p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      fits = p <= end && GlyphFits(component, depth + 1);
      more = (flags & 32) != 0;
    }
  }
  glyphChecks[glyphIndex] = fits ? 1 : -1;
  return fits;
}

}  // namespace QUORL
