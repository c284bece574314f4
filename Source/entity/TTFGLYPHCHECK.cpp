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
//
// It also keeps the numbers inside what stb_truetype computes with. A component's transform (scale up to 2 per axis,
// offsets up to 32767 font units) is applied in floats and converted back to 16-bit vertices: a result outside that
// range is undefined behaviour, so the box of every glyph's vertices is followed through its components and a glyph
// whose transformed box would leave the range has no outline. A composite copies its whole vertex list again for each
// component, and a component may be used many times over at every level: the vertices written while the outline is
// built are bounded too.
#include "LOG.h"
#include "STB.h"
#include "TTF.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QUORL {

namespace {

const char* const SOURCE = "QUORL::TTF::GlyphFits";
constexpr int MaxCompositeDepth = 16;

int16_t ReadS16(const uint8_t* p) { return int16_t(uint16_t(STB::ReadU16BE(p))); }

uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The most vertices stb_truetype may write while building one glyph's
// outline (far above any real glyph's, a few thousand), and the 16-bit range
// of its vertices, less a unit for the rounding of its float transform.
constexpr uint64_t MaxGlyphWork = uint64_t(1) << 22;
constexpr double LowestCoordinate = -32767.0;
constexpr double HighestCoordinate = 32766.0;

// Adds a point to the glyph's box.
void Include(TTF::GLYPHCHECK& check, int32_t x, int32_t y) {
  if (check.empty) {
    check.empty = false;
    check.x0 = check.x1 = x;
    check.y0 = check.y1 = y;
    return;
  }
  check.x0 = std::min(check.x0, x);
  check.x1 = std::max(check.x1, x);
  check.y0 = std::min(check.y0, y);
  check.y1 = std::max(check.y1, y);
}

// Flags, then x, then y, exactly as stb_truetype consumes them; the box of the
// 16-bit coordinates it keeps, with 0 for its lines' and moves' control points.
bool SimpleGlyphFits(const uint8_t* data, uint64_t at, uint64_t end, int contours, TTF::GLYPHCHECK& check) {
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
  uint64_t coordinates = p;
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

  // The coordinates as stb_truetype keeps them: deltas summed, each sum cut
  // to 16 bits. Every vertex lies between them (midpoints included).
  std::vector<int16_t> xs(pointCount);
  const auto readAxis = [&](uint8_t shortBit, uint8_t sameBit, auto&& store) {
    int32_t value = 0;
    for (uint64_t i = 0; i < pointCount; ++i) {
      const uint8_t f = flags[i];
      if (f & shortBit) {
        const int32_t delta = data[coordinates++];
        value += (f & sameBit) ? delta : -delta;
      } else if (!(f & sameBit)) {
        value += int16_t(uint16_t(STB::ReadU16BE(data + coordinates)));
        coordinates += 2;
      }
      store(i, int16_t(uint16_t(uint32_t(value))));
    }
  };
  readAxis(2, 16, [&](uint64_t i, int16_t x) { xs[i] = x; });
  Include(check, 0, 0);
  readAxis(4, 32, [&](uint64_t i, int16_t y) { Include(check, xs[i], y); });
  check.vertices = check.work = pointCount + 2 * uint64_t(contours);
  return true;
}

// A component's transform as stb_truetype applies it to each vertex:
// x' = m (a x + c y + e), y' = n (b x + d y + f), in floats, each result cut
// to 16 bits.
struct TRANSFORM {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  float m = 1, n = 1;
};

// The component's box moved into its parent's: false when a corner (and so
// some vertex) would leave the 16-bit range.
bool Transformed(const TTF::GLYPHCHECK& component, const TRANSFORM& t, TTF::GLYPHCHECK& parent) {
  double lowX = 0, highX = 0, lowY = 0, highY = 0;
  bool first = true;
  for (const int32_t x : {component.x0, component.x1})
    for (const int32_t y : {component.y0, component.y1}) {
      const double tx = double(t.m) * (double(t.a) * x + double(t.c) * y + double(t.e));
      const double ty = double(t.n) * (double(t.b) * x + double(t.d) * y + double(t.f));
      lowX = first ? tx : std::min(lowX, tx);
      highX = first ? tx : std::max(highX, tx);
      lowY = first ? ty : std::min(lowY, ty);
      highY = first ? ty : std::max(highY, ty);
      first = false;
    }
  if (lowX < LowestCoordinate || highX > HighestCoordinate || lowY < LowestCoordinate || highY > HighestCoordinate)
    return false;
  Include(parent, int32_t(std::floor(lowX)), int32_t(std::floor(lowY)));
  Include(parent, int32_t(std::ceil(highX)), int32_t(std::ceil(highY)));
  return true;
}

float F2Dot14(const uint8_t* p) { return float(ReadS16(p)) / 16384.0f; }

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

bool TTF::GlyphFits(int32_t glyphIndex) { return CheckGlyph(glyphIndex, 0).state > 0; }

const TTF::GLYPHCHECK& TTF::CheckGlyph(int32_t glyphIndex, int depth) {
  static const GLYPHCHECK broken{-1};
  static const GLYPHCHECK outside{1};  // no outline to walk: fits, no vertices
  if (state < STATE_INITIALISED || glyphIndex < 0 || glyphIndex >= fontInfo.numGlyphs) return broken;
  // CFF outlines are refused at Init; without "glyf" there is nothing to walk.
  if (fontInfo.glyf == 0 || fontInfo.indexToLocFormat >= 2) return fontInfo.cff.size == 0 ? outside : broken;
  const auto known = glyphChecks.find(glyphIndex);
  if (known != glyphChecks.end()) return known->second;  // in progress (a cycle) counts as broken
  if (depth > MaxCompositeDepth) return broken;

  const uint8_t* data = fontBytes;
  const uint64_t entry = fontInfo.indexToLocFormat == 0 ? 2 : 4;
  const uint8_t* loca = data + fontInfo.loca + uint64_t(glyphIndex) * entry;
  const uint64_t start = fontInfo.indexToLocFormat == 0 ? 2 * uint64_t(STB::ReadU16BE(loca)) : ReadU32(loca);
  const uint64_t stop = fontInfo.indexToLocFormat == 0 ? 2 * uint64_t(STB::ReadU16BE(loca + 2)) : ReadU32(loca + 4);
  if (start == stop) return outside;  // no outline at all
  // Init checked every range to lie inside "glyf" and to hold the header.
  const uint64_t at = uint64_t(fontInfo.glyf) + start;
  const uint64_t end = uint64_t(fontInfo.glyf) + stop;
  const int contours = ReadS16(data + at);

  // A map keeps its entries in place while others are added.
  GLYPHCHECK& check = glyphChecks[glyphIndex];
  bool fits = true;
  if (contours > 0) {
    fits = SimpleGlyphFits(data, at + 10, end, contours, check);
  } else if (contours < 0) {
    uint64_t p = at + 10;
    for (bool more = true; more && fits;) {
      if (p + 4 > end) {
        fits = false;
        break;
      }
      const int flags = STB::ReadU16BE(data + p);
      const int component = STB::ReadU16BE(data + p + 2);
      p += 4;
      // Offsets given as point numbers make stb_truetype assert.
      if (!(flags & 2)) {
        fits = false;
        break;
      }
      const uint64_t arguments = (flags & 1) ? 4 : 2;
      const uint64_t scales = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      if (p + arguments + scales > end) {
        fits = false;
        break;
      }
      TRANSFORM t;
      if (flags & 1) {
        t.e = float(ReadS16(data + p));
        t.f = float(ReadS16(data + p + 2));
      } else {
        t.e = float(int8_t(data[p]));
        t.f = float(int8_t(data[p + 1]));
      }
      p += arguments;
      const uint8_t* scale = data + p;
      if (flags & 8) {
        t.a = t.d = F2Dot14(scale);
      } else if (flags & 64) {
        t.a = F2Dot14(scale);
        t.d = F2Dot14(scale + 2);
      } else if (flags & 128) {
        t.a = F2Dot14(scale);
        t.b = F2Dot14(scale + 2);
        t.c = F2Dot14(scale + 4);
        t.d = F2Dot14(scale + 6);
      }
      p += scales;
      t.m = float(std::sqrt(t.a * t.a + t.b * t.b));
      t.n = float(std::sqrt(t.c * t.c + t.d * t.d));
      const GLYPHCHECK& part = CheckGlyph(component, depth + 1);
      if (part.state <= 0) {
        fits = false;
        break;
      }
      if (!part.empty && !Transformed(part, t, check)) {
        DEBUG::Print(3, SOURCE, "Glyph %d has no outline: its component %d is moved outside 16-bit coordinates",
                     glyphIndex, component);
        fits = false;
        break;
      }
      // Building the component, then copying the list so far with it.
      check.vertices += part.vertices;
      check.work += part.work + (part.vertices ? check.vertices : 0);
      if (check.work > MaxGlyphWork) {
        DEBUG::Print(3, SOURCE, "Glyph %d has no outline: building it writes more than %llu vertices", glyphIndex,
                     (unsigned long long)MaxGlyphWork);
        fits = false;
        break;
      }
      more = (flags & 32) != 0;
    }
  }
  check.state = fits ? 1 : -1;
  return check;
}

}  // namespace QUORL
