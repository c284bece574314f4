// QUORL::TTF: reading a TrueType file, its names and style, metrics and glyphs.
//
//   1. helpers: big-endian reads, table lookup with lengths, lower case
//   2. the bounds check that runs before stb_truetype sees the bytes
//   3. loading and initialising
//   4. names and style
//   5. metrics and glyphs
#include <atomic>
#include <climits>
#include <memory>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPSHAPE.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "STB.h"
#include "TTF.h"

namespace QUORL {

namespace {

std::atomic<bool> signedDistanceField{false};

constexpr int SdfPadding = 5;
constexpr unsigned char SdfOnEdge = 128;
constexpr float SdfPixelDistanceScale = 64.0f;
// A glyph bitmap side at 64 pixels beyond any real glyph's.
constexpr int64_t MaxGlyphPixels = 2048;

uint32_t ReadU32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int16_t ReadS16BE(const uint8_t* p) { return int16_t(uint16_t(STB::ReadU16BE(p))); }

struct TABLE {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool found = false;
};

// The directory entry of a tag; only called once the directory is known to
// lie inside the file.
TABLE LookUp(const uint8_t* data, uint32_t fontStart, const char* tag) {
  TABLE table;
  const int count = STB::ReadU16BE(data + fontStart + 4);
  for (int i = 0; i < count; ++i) {
    const uint8_t* record = data + fontStart + 12 + 16 * i;
    if (record[0] == uint8_t(tag[0]) && record[1] == uint8_t(tag[1]) && record[2] == uint8_t(tag[2]) &&
        record[3] == uint8_t(tag[3])) {
      table.offset = ReadU32BE(record + 8);
      table.length = ReadU32BE(record + 12);
      table.found = true;
      break;
    }
  }
  return table;
}

// Byte by byte: only ASCII letters change, so UTF-8 sequences stay whole.
std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

void EraseFirst(std::string& text, const char* part) {
  const size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, std::char_traits<char>::length(part));
}

// A cmap subtable stb_truetype may pick: its declared length and the arrays
// it indexes must stay inside the cmap table.
bool CmapSubtableFits(const uint8_t* cmap, uint64_t cmapLength, uint64_t at) {
  if (at + 4 > cmapLength) return false;
  const uint8_t* sub = cmap + at;
  const int format = STB::ReadU16BE(sub);
  if (format == 12 || format == 13) {
    if (at + 16 > cmapLength) return false;
    const uint64_t length = ReadU32BE(sub + 4);
    const uint64_t groups = ReadU32BE(sub + 12);
    return at + length <= cmapLength && 16 + 12 * groups <= length;
  }
  const uint64_t length = uint64_t(STB::ReadU16BE(sub + 2));
  if (at + length > cmapLength) return false;
  switch (format) {
    case 0: return length >= 262;
    case 4: return length >= 14 && 16 + 8 * uint64_t(STB::ReadU16BE(sub + 6) / 2) <= length;
    case 6: return length >= 10 && 10 + 2 * uint64_t(STB::ReadU16BE(sub + 8)) <= length;
    default: return true;  // stb_truetype answers 0 for formats it does not read
  }
}

}  // namespace

TTF::GLYPH::~GLYPH() { stbtt_FreeBitmap(bitmap, nullptr); }

void TTF::SetSignedDistanceField(bool on) { signedDistanceField = on; }
bool TTF::IsSignedDistanceField() { return signedDistanceField; }

TTF::~TTF() {
  for (auto& [key, glyph] : glyphs) delete glyph;
  for (auto& [index, outline] : outlines) delete outline;
  for (auto& [index, shape] : shapes) delete shape;
  delete[] fontBytes;
}

// ---------------------------------------------------------------- 2. bounds

// Everything stb_truetype reads while opening the font, measuring and
// rendering glyphs: the directory, every table, the fixed fields of "head",
// "hhea" and "maxp", the cmap records, hmtx and loca for every glyph, glyph
// ranges inside "glyf" and the pairs of "kern".
bool TTF::TablesInsideFile() const {
  const uint8_t* data = fontBytes;
  const uint64_t size = fontSize;
  const uint64_t start = uint64_t(fontOffset);
  if (start + 12 > size) return false;
  const uint64_t count = uint64_t(STB::ReadU16BE(data + start + 4));
  if (start + 12 + 16 * count > size) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* record = data + start + 12 + 16 * i;
    if (uint64_t(ReadU32BE(record + 8)) + ReadU32BE(record + 12) > size) return false;
  }

  const TABLE head = LookUp(data, fontOffset, "head");
  const TABLE hhea = LookUp(data, fontOffset, "hhea");
  const TABLE hmtx = LookUp(data, fontOffset, "hmtx");
  const TABLE cmap = LookUp(data, fontOffset, "cmap");
  const TABLE maxp = LookUp(data, fontOffset, "maxp");
  if (!head.found || !hhea.found || !hmtx.found || !cmap.found || !maxp.found) return false;
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) return false;

  const uint8_t* cmapBytes = data + cmap.offset;
  const uint64_t encodings = uint64_t(STB::ReadU16BE(cmapBytes + 2));
  if (4 + 8 * encodings > cmap.length) return false;
  for (uint64_t i = 0; i < encodings; ++i)
    if (!CmapSubtableFits(cmapBytes, cmap.length, ReadU32BE(cmapBytes + 4 + 8 * i + 4))) return false;

  const uint64_t glyphCount = uint64_t(STB::ReadU16BE(data + maxp.offset + 4));
  const uint64_t longMetrics = uint64_t(STB::ReadU16BE(data + hhea.offset + 34));
  if (longMetrics == 0) return false;  // stb_truetype would read before hmtx
  const uint64_t shortMetrics = glyphCount > longMetrics ? glyphCount - longMetrics : 0;
  if (4 * longMetrics + 2 * shortMetrics > hmtx.length) return false;

  const TABLE glyf = LookUp(data, fontOffset, "glyf");
  if (glyf.found) {
    const TABLE loca = LookUp(data, fontOffset, "loca");
    if (!loca.found) return false;
    const bool longOffsets = ReadS16BE(data + head.offset + 50) != 0;
    const uint64_t entry = longOffsets ? 4 : 2;
    // A loca twice the needed size means the format field lies: short
    // offsets read from a long table point into the middle of glyphs.
    if ((glyphCount + 1) * entry > loca.length || loca.length >= 2 * (glyphCount + 1) * entry) return false;
    uint64_t previous = 0;
    for (uint64_t i = 0; i <= glyphCount; ++i) {
      const uint8_t* at = data + loca.offset + i * entry;
      const uint64_t offset = longOffsets ? ReadU32BE(at) : 2 * uint64_t(STB::ReadU16BE(at));
      if (offset > glyf.length || (i > 0 && offset < previous)) return false;
      if (i > 0 && offset > previous && offset - previous < 10) return false;  // shorter than a glyph header
      previous = offset;
    }
  }

  const TABLE kern = LookUp(data, fontOffset, "kern");
  if (kern.found) {
    if (kern.length < 4) return false;
    if (STB::ReadU16BE(data + kern.offset + 2) >= 1) {
      if (kern.length < 18) return false;
      if (18 + 6 * uint64_t(STB::ReadU16BE(data + kern.offset + 10)) > kern.length) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- 3. loading

bool TTF::Load(const std::string& name) {
  if (state < STATE_READ && !OpenFile(name)) return false;
  if (state < STATE_INITIALISED && !Init()) return false;
  return true;
}

bool TTF::OpenFile(const std::string& name) {
  const std::string opened = RESOURCEFOLDERS::Instance()->GetFolder("fonts") + name;
  path = opened;
  LOG::GetInstance()->Print("QUORL::TTF::OpenFile", 0, "Opening font %s", path.c_str());
  if (path.find(".ttf") == std::string::npos) path += ".ttf";

  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file) return false;
  bool read = false;
  if (file->Open(opened, GRPFILE::MODE_READ) == 0 &&
      ReadAllWithin(*file, FILE_FONT, "QUORL::TTF::OpenFile") != 0 && file->GetData() &&
      file->GetSize() <= uint32_t(INT32_MAX)) {
    delete[] fontBytes;
    fontSize = file->GetSize();
    fontBytes = file->ReleaseData();
    state = STATE_READ;
    read = true;
  }
  file->Close();
  return read;
}

bool TTF::Init() {
  state = STATE_NEW;
  glyphChecks.clear();
  bool usable = fontBytes && fontSize >= 16;
  if (usable) {
    fontOffset = stbtt_GetFontOffsetForIndex(fontBytes, 0);
    usable = fontOffset >= 0 && TablesInsideFile();
  }
  // Outlines must be TrueType ("glyf"), checked before stb_truetype opens
  // the font: it would parse a CFF table without knowing its length.
  if (usable) {
    const bool hasGlyf = STB::FindFontTable(fontBytes, uint32_t(fontOffset), "glyf") != 0;
    usable = hasGlyf && stbtt_InitFont(&fontInfo, fontBytes, fontOffset) != 0;
  }
  if (usable) usable = CharacterMapUsable();
  if (!usable) {
    LOG::GetInstance()->Print("QUORL::TTF::Init", 4,
                              "The font is not a TTF compatible font or uses unparseable CFF format: %s", path.c_str());
    return false;
  }
  // Every pixel size divides by the line's height, ascent - descent: a font
  // without one has no size at all (its scale would be infinite). A font
  // whose ascent lies below its descent has a negative height, and every
  // scale made from it is negative. stb_truetype's rasteriser takes each
  // edge's ends in the order of their y in font units and counts on the
  // scale to keep that order: a negative one hands it edges that end above
  // where they start, on which it asserts (a build without assertions
  // draws from them regardless). Such a font is refused whole: every glyph
  // of it would be drawn upside down.
  int lineAscent = 0, lineDescent = 0, lineGapUnits = 0;
  stbtt_GetFontVMetrics(&fontInfo, &lineAscent, &lineDescent, &lineGapUnits);
  if (lineAscent == lineDescent) {
    LOG::GetInstance()->Print("QUORL::TTF::Init", 4, "The font's ascent equals its descent (%d): it has no height: %s",
                              lineAscent, path.c_str());
    return false;
  }
  if (lineAscent < lineDescent) {
    LOG::GetInstance()->Print("QUORL::TTF::Init", 4,
                              "The font's ascent (%d) lies below its descent (%d): its height is negative: %s",
                              lineAscent, lineDescent, path.c_str());
    return false;
  }
  // Kerning comes from the "kern" table only; the GPOS reader is not covered
  // by the bounds check.
  fontInfo.gpos = 0;
  ParseNames();
  state = STATE_INITIALISED;
  return true;
}

// ---------------------------------------------------------------- 4. names and style

void TTF::StoreName(std::map<int32_t, std::string>& found, int32_t id, const uint8_t* text, uint32_t length,
                    bool utf16) {
  std::string value;
  if (!utf16) {
    value.assign(reinterpret_cast<const char*>(text), length);
  } else {
    // Each 16-bit unit on its own: surrogate halves are not combined.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      const uint32_t u = uint32_t(STB::ReadU16BE(text + i));
      if (u < 0x80) {
        value += char(u);
      } else if (u < 0x800) {
        value += char(0xC0 | (u >> 6));
        value += char(0x80 | (u & 0x3F));
      } else {
        value += char(0xE0 | (u >> 12));
        value += char(0x80 | ((u >> 6) & 0x3F));
        value += char(0x80 | (u & 0x3F));
      }
    }
  }
  found[id] = value;
}

void TTF::ParseNames() {
  names.clear();
  const TABLE name = LookUp(fontBytes, fontOffset, "name");
  if (!name.found || name.length < 6) return;
  const uint8_t* table = fontBytes + name.offset;
  const uint64_t count = uint64_t(STB::ReadU16BE(table + 2));
  const uint64_t strings = uint64_t(STB::ReadU16BE(table + 4));
  // The records by name id; only the family and style slots are kept.
  std::map<int32_t, std::string> found;
  for (uint64_t i = 0; i < count && found.size() < 4; ++i) {
    const uint64_t at = 6 + 12 * i;
    if (at + 12 > name.length) break;
    const uint8_t* record = table + at;
    const int platform = STB::ReadU16BE(record);
    const int encoding = STB::ReadU16BE(record + 2);
    const int id = STB::ReadU16BE(record + 6);
    const uint64_t length = uint64_t(STB::ReadU16BE(record + 8));
    const uint64_t offset = strings + uint64_t(STB::ReadU16BE(record + 10));
    if (id != 1 && id != 2 && id != 16 && id != 17) continue;
    const bool windows = platform == 3 && (encoding == 1 || encoding == 10);
    const bool mac = platform == 1 && encoding == 0;
    if ((!windows && !mac) || length == 0) continue;
    if (offset + length > name.length) continue;  // a string outside the table is skipped
    StoreName(found, id, table + offset, uint32_t(length), windows);
  }

  auto text = [&found](int32_t id) { return found.count(id) ? found[id] : std::string(); };
  const std::string family = LowerCase(!text(16).empty() ? text(16) : text(1));
  const std::string style = LowerCase(!text(17).empty() ? text(17) : text(2));
  names[NAME_FAMILY] = family;
  ReadStyle();
  std::string plainFamily = family;
  EraseFirst(plainFamily, " black");
  EraseFirst(plainFamily, " narrow");
  names[NAME_FAMILY] = plainFamily;
  names[NAME_STYLE] = style;
}

void TTF::ReadStyle() {
  const TABLE os2 = LookUp(fontBytes, fontOffset, "OS/2");
  if (os2.found && os2.length >= 6) weight = STB::ReadU16BE(fontBytes + os2.offset + 4);
  if (os2.found && os2.length >= 8) widthClass = STB::ReadU16BE(fontBytes + os2.offset + 6);
  if (os2.found && os2.length >= 64) {
    const int selection = STB::ReadU16BE(fontBytes + os2.offset + 62);
    if (selection & 1) italic = true;
    if (selection & 32) bold = true;
  }
  const TABLE head = LookUp(fontBytes, fontOffset, "head");
  if (head.found && head.length >= 46) {
    const int macStyle = STB::ReadU16BE(fontBytes + head.offset + 44);
    if (macStyle & 2) italic = true;
    if (macStyle & 1) bold = true;
  }
  if (weight > 700) bold = true;
  narrow = widthClass <= 3;
  // The heavier word wins: a family holding both " black" and " bold" stays
  // at weight 900.
  const std::string family = GetName(NAME_FAMILY);
  if (family.find(" black") != std::string::npos) {
    weight = 900;
    bold = true;
  } else if (family.find(" bold") != std::string::npos) {
    weight = 700;
    bold = true;
  }
}

std::string TTF::GetName(int32_t id) const {
  const auto found = names.find(id);
  return found != names.end() ? found->second : std::string();
}

// ---------------------------------------------------------------- 5. metrics and glyphs

void TTF::SetPixelHeight(float height) {
  SetScale(height);
  ReadVerticalMetrics();
}

void TTF::SetScale(float height) {
  if (state < STATE_INITIALISED) return;
  pixelHeight = height;
  scale = stbtt_ScaleForPixelHeight(&fontInfo, height);
}

void TTF::ReadVerticalMetrics() {
  if (state < STATE_INITIALISED) return;
  stbtt_GetFontVMetrics(&fontInfo, &ascent, &descent, &lineGap);
}

int32_t TTF::FindGlyph(uint32_t codePoint) {
  if (state < STATE_INITIALISED) return 0;
  const auto cached = glyphIndexCache.find(codePoint);
  if (cached != glyphIndexCache.end()) return cached->second;
  const int32_t index = stbtt_FindGlyphIndex(&fontInfo, int(codePoint));
  // A glyph index outside the font would send stb_truetype past "loca".
  if (index <= 0 || index >= fontInfo.numGlyphs) return 0;
  glyphIndexCache[codePoint] = index;
  return index;
}

bool TTF::GetGlyphMetrics(uint32_t codePoint, METRICS& metrics) {
  const int32_t index = FindGlyph(codePoint);
  if (index == 0) return false;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&fontInfo, index, &advance, &bearing);
  metrics.advance = float(advance);
  metrics.leftSideBearing = float(bearing);
  metrics.ascent = float(int(float(ascent) * scale));
  metrics.descent = float(int(float(descent) * scale));
  metrics.lineGap = float(int(float(lineGap) * scale));
  return true;
}

bool TTF::GetGlyphMetricsEm(uint32_t codePoint, METRICS& metrics) {
  const int32_t index = FindGlyph(codePoint);
  if (index == 0) return false;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&fontInfo, index, &advance, &bearing);
  metrics.advance = float(advance) / EmUnits;
  metrics.leftSideBearing = float(bearing) / EmUnits;
  metrics.ascent = float(ascent) / EmUnits;
  metrics.descent = float(descent) / EmUnits;
  metrics.lineGap = float(lineGap) / EmUnits;
  return true;
}

void TTF::GetVerticalMetricsEm(float& typoAscent, float& typoDescent, float& typoLineGap) const {
  typoAscent = typoDescent = typoLineGap = 0;
  if (state < STATE_INITIALISED) return;
  const TABLE os2 = LookUp(fontBytes, fontOffset, "OS/2");
  if (!os2.found || os2.length < 74) return;
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetricsOS2(&fontInfo, &a, &d, &g);
  typoAscent = float(a) / EmUnits;
  typoDescent = float(d) / EmUnits;
  typoLineGap = float(g) / EmUnits;
}

int32_t TTF::GetKerning(uint32_t first, uint32_t second) {
  if (state < STATE_INITIALISED || fontInfo.kern == 0) return 0;
  const int32_t a = FindGlyph(first);
  const int32_t b = FindGlyph(second);
  if (a == 0 || b == 0) return 0;
  return stbtt_GetGlyphKernAdvance(&fontInfo, a, b);
}

uint8_t* TTF::RenderGlyph(uint32_t codePoint) {
  const int32_t index = FindGlyph(codePoint);
  if (index == 0) return nullptr;
  GLYPH* glyph = GetGlyph(codePoint);
  if (glyph && glyph->bitmap) return glyph->bitmap;
  // The vertical metrics of the record need a scale; the atlas height is the
  // one every glyph is rendered at.
  if (scale == 0) SetPixelHeight(AtlasPixelHeight);

  const float atlasScale = stbtt_ScaleForPixelHeight(&fontInfo, AtlasPixelHeight);
  int width = 0, height = 0, xOffset = 0, yOffset = 0;
  // A broken outline, one whose components would be moved outside
  // stb_truetype's 16-bit coordinates or take too many vertices to build
  // (GlyphFits), or a header box no glyph at 64 pixels can have (stb would
  // allocate its negative or vast area), renders as an empty glyph.
  int boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;
  stbtt_GetGlyphBitmapBox(&fontInfo, index, atlasScale, atlasScale, &boxX0, &boxY0, &boxX1, &boxY1);
  const int64_t boxWidth = int64_t(boxX1) - boxX0, boxHeight = int64_t(boxY1) - boxY0;
  const bool usable =
      boxWidth >= 0 && boxHeight >= 0 && boxWidth <= MaxGlyphPixels && boxHeight <= MaxGlyphPixels && GlyphFits(index);
  uint8_t* bitmap = nullptr;
  if (usable && signedDistanceField)
    bitmap = stbtt_GetGlyphSDF(&fontInfo, atlasScale, index, SdfPadding, SdfOnEdge, SdfPixelDistanceScale, &width,
                               &height, &xOffset, &yOffset);
  else if (usable)
    bitmap = stbtt_GetGlyphBitmap(&fontInfo, atlasScale, atlasScale, index, &width, &height, &xOffset, &yOffset);
  if (!bitmap) width = height = 0;

  if (!glyph) {
    glyph = new GLYPH;
    glyphs[codePoint] = glyph;
  }
  glyph->key = codePoint;
  glyph->bitmap = bitmap;
  METRICS metrics;
  GetGlyphMetrics(codePoint, metrics);
  metrics.bitmapWidth = float(width);
  metrics.bitmapHeight = float(height);
  metrics.advance *= atlasScale;
  glyph->metrics = metrics;
  return bitmap;
}

TTF::GLYPH* TTF::GetGlyph(uint32_t key) const {
  const auto found = glyphs.find(key);
  return found != glyphs.end() ? found->second : nullptr;
}

}  // namespace QUORL
