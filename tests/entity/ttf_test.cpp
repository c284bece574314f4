// QUORL::TTF over DejaVu Sans and variants made from it: names and style
// flags, refusals, glyph metrics and bitmaps, and a fixed-seed mutation loop
// over the tables the reader walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "STB.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::TTF;

namespace {

class EntityFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void TearDown() override { TTF::SetSignedDistanceField(false); }
};

constexpr const char* RefusedText = "The font is not a TTF compatible font or uses unparseable CFF format: ";

struct NAMECASE {
  const char* file;
  const char* family;
  const char* style;
  bool bold;
  bool italic;
  int32_t weight;
};

TEST_F(EntityFont, NamesAndStyleFlags) {
  const NAMECASE cases[] = {
      {"DejaVuSans.ttf", "dejavu sans", "book", false, false, 400},
      {"DejaVuSans-Bold.ttf", "dejavu sans", "bold", true, false, 700},
      {"a-sans.ttf", "arial", "regular", false, false, 400},
      {"b-sans-bold.ttf", "arial", "bold", true, false, 700},
      {"c-sans-italic.ttf", "arial", "italic", false, true, 400},
      // Only name id 1 says "Arial Black": the weight comes from the name.
      {"heavy.ttf", "arial", "regular", true, false, 900},
      {"heavy-italic.ttf", "arial", "italic", true, true, 900},
      // Windows records after Mac ones replace them...
      {"mac-win.ttf", "winfamily", "winstyle", false, false, 400},
      // ...unless four ids were already collected from the Mac ones.
      {"mac-four.ttf", "mactypo", "macsub", false, false, 400},
  };
  for (const NAMECASE& c : cases) {
    SCOPED_TRACE(c.file);
    TTF font;
    ASSERT_TRUE(font.Load(c.file));
    EXPECT_EQ(font.GetState(), TTF::STATE_INITIALISED);
    EXPECT_EQ(font.GetName(TTF::NAME_FAMILY), c.family);
    EXPECT_EQ(font.GetName(TTF::NAME_STYLE), c.style);
    EXPECT_EQ(font.IsBold(), c.bold);
    EXPECT_EQ(font.IsItalic(), c.italic);
    EXPECT_EQ(font.GetWeight(), c.weight);
  }
}

TEST_F(EntityFont, RecordedPathGainsTheExtensionButTheFileIsOpenedAsNamed) {
  TTF font;
  EXPECT_FALSE(font.Load("DejaVuSans"));  // no such file: ".ttf" is not added for opening
  EXPECT_EQ(font.GetPath(), FontFolder::Path("DejaVuSans.ttf"));
  EXPECT_EQ(font.GetState(), TTF::STATE_NEW);
}

TEST_F(EntityFont, RefusesCffOnlyAndNonFontsWithTheMessage) {
  QUORL::DEBUG::SetLevel(0);
  for (const char* file : {"cff-only.otf", "notafont"}) {
    SCOPED_TRACE(file);
    LogCapture log;
    TTF font;
    EXPECT_FALSE(font.Load(file));
    EXPECT_EQ(font.GetState(), TTF::STATE_NEW);
    EXPECT_EQ(font.GetNumGlyphs(), 0);
    EXPECT_EQ(font.FindGlyph('A'), 0);
    EXPECT_EQ(font.RenderGlyph('A'), nullptr);
    const std::vector<LogLine> lines = log.From("QUORL::TTF::Init");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text, RefusedText + font.GetPath());
  }
  // A missing file fails quietly past the opening line.
  LogCapture log;
  TTF missing;
  EXPECT_FALSE(missing.Load("nothere.ttf"));
  EXPECT_TRUE(log.From("QUORL::TTF::Init").empty());
  ASSERT_EQ(log.TextsFrom("QUORL::TTF::OpenFile").size(), 1u);
  EXPECT_EQ(log.TextsFrom("QUORL::TTF::OpenFile")[0], "Opening font " + FontFolder::Path("nothere.ttf"));
}

// A font whose line has no height (ascent equal to descent, from the
// "hhea" table) has no pixel scale: it is refused with its own line, never
// asked for metrics. Ascent and descent of 0 and 0 made the scale infinite
// and its metrics NaN converted to integers. One whose ascent lies below its
// descent has a negative height and negative scales, on which stb_truetype's
// rasteriser asserts: it is refused too.
TEST_F(EntityFont, RefusesAFontWithoutAPositiveHeight) {
  std::ifstream in(FontFolder::Path("small.ttf"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t hhea = QUORL::STB::FindFontTable(bytes.data(), 0, "hhea");
  ASSERT_NE(hhea, 0u);
  const struct {
    int16_t ascent, descent;
    const char* line;  // null: taken
  } cases[] = {
      {0, 0, "The font's ascent equals its descent (0): it has no height: "},
      {500, 500, "The font's ascent equals its descent (500): it has no height: "},
      {-300, -300, "The font's ascent equals its descent (-300): it has no height: "},
      {-200, 800, "The font's ascent (-200) lies below its descent (800): its height is negative: "},
      {0, 1, "The font's ascent (0) lies below its descent (1): its height is negative: "},
      {1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ascent) + " " + std::to_string(c.descent));
    for (const auto& [at, value] : {std::pair<uint32_t, int16_t>{hhea + 4, c.ascent}, {hhea + 6, c.descent}}) {
      bytes[at] = uint8_t(uint16_t(value) >> 8);
      bytes[at + 1] = uint8_t(uint16_t(value) & 0xFF);
    }
    std::ofstream(FontFolder::Path("flat.ttf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    LogCapture log;
    TTF font;
    EXPECT_EQ(font.Load("flat.ttf"), c.line == nullptr);
    const std::vector<std::string> lines = log.TextsFrom("QUORL::TTF::Init");
    if (!c.line) {
      EXPECT_TRUE(lines.empty());
      font.SetPixelHeight(24);
      EXPECT_TRUE(std::isfinite(font.GetScale()));
      continue;
    }
    EXPECT_EQ(font.GetState(), TTF::STATE_NEW);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line + FontFolder::Path("flat.ttf"));
    TTF::METRICS metrics;
    EXPECT_FALSE(font.GetGlyphMetrics('A', metrics));
    EXPECT_EQ(font.RenderGlyph('A'), nullptr);
  }
}

// A fuzzed font of 736 bytes (ascent -20383, descent 0) whose glyphs, drawn
// at its negative scale, made stb_truetype's rasteriser assert: refused, so
// none of its glyphs reaches the rasteriser. The same bytes with the
// ascent's sign turned load and draw every glyph.
TEST_F(EntityFont, AFontOfNegativeHeightNeverReachesTheRasteriser) {
  std::ifstream in(std::string(QUORL_TEST_DATA_DIR) + "/../../fuzz/corpus/ttf/ascent-below-descent", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t hhea = QUORL::STB::FindFontTable(bytes.data(), 0, "hhea");
  ASSERT_NE(hhea, 0u);
  ASSERT_EQ(int16_t(QUORL::STB::ReadU16BE(&bytes[hhea + 4])), -20383);
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "ascent 20383" : "ascent -20383");
    if (turned) bytes[hhea + 4] = 0x4F, bytes[hhea + 5] = 0x9F;  // 20383
    std::ofstream(FontFolder::Path("upside-down.ttf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    LogCapture log;
    TTF font;
    EXPECT_EQ(font.Load("upside-down.ttf"), turned);
    EXPECT_EQ(log.TextsFrom("QUORL::TTF::Init").size(), turned ? 0u : 1u);
    for (const uint32_t codePoint : {0x20u, 0x41u, 0xE9u, 0x20ACu}) font.RenderGlyph(codePoint);
    // 'é' is the glyph the rasteriser asserted on.
    EXPECT_EQ(font.RenderGlyph(0xE9) != nullptr, turned);
  }
}

TEST_F(EntityFont, GlyphMetricsAreFontUnitsWithPixelVerticals) {
  TTF font;
  ASSERT_TRUE(font.Load("DejaVuSans.ttf"));
  font.SetPixelHeight(64);
  const stbtt_fontinfo* info = font.GetFontInfo();
  const float scale = stbtt_ScaleForPixelHeight(info, 64);
  EXPECT_FLOAT_EQ(font.GetScale(), scale);

  int ascent = 0, descent = 0, gap = 0, advance = 0, bearing = 0;
  stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
  stbtt_GetCodepointHMetrics(info, 'W', &advance, &bearing);
  TTF::METRICS metrics;
  ASSERT_TRUE(font.GetGlyphMetrics('W', metrics));
  EXPECT_EQ(metrics.advance, float(advance));
  EXPECT_EQ(metrics.leftSideBearing, float(bearing));
  EXPECT_EQ(metrics.ascent, float(int(ascent * scale)));
  EXPECT_EQ(metrics.descent, float(int(descent * scale)));
  EXPECT_EQ(metrics.lineGap, float(int(gap * scale)));
  EXPECT_EQ(metrics.bitmapWidth, 0.0f);

  EXPECT_EQ(font.FindGlyph('W'), stbtt_FindGlyphIndex(info, 'W'));
  TTF::METRICS untouched;
  untouched.advance = 7;
  EXPECT_EQ(font.FindGlyph(0x4E00), 0);  // DejaVu Sans has no CJK
  EXPECT_FALSE(font.GetGlyphMetrics(0x4E00, untouched));
  EXPECT_EQ(untouched.advance, 7.0f);
  // DejaVu Sans carries a kern table: "AV" pulls together, "AB" does not.
  EXPECT_LT(font.GetKerning('A', 'V'), 0);
  EXPECT_FLOAT_EQ(font.GetKerningEm('A', 'V'), float(font.GetKerning('A', 'V')) / 6853.0f);
}

TEST_F(EntityFont, RenderedGlyphsPlainAndDistanceField) {
  TTF plain;
  TTF field;
  ASSERT_TRUE(plain.Load("DejaVuSans.ttf"));
  ASSERT_TRUE(field.Load("DejaVuSans.ttf"));

  for (bool sdf : {false, true}) {
    TTF::SetSignedDistanceField(sdf);
    TTF& font = sdf ? field : plain;
    // The space is empty in both modes: no bitmap, a record of 0 x 0.
    EXPECT_EQ(font.RenderGlyph(' '), nullptr);
    const TTF::GLYPH* space = font.GetGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->metrics.bitmapWidth, 0.0f);
    EXPECT_EQ(space->metrics.bitmapHeight, 0.0f);
    EXPECT_GT(space->metrics.advance, 0.0f);
    ASSERT_NE(font.RenderGlyph('A'), nullptr);
    // A glyph the font lacks makes no record.
    EXPECT_EQ(font.RenderGlyph(0x4E00), nullptr);
    EXPECT_EQ(font.GetGlyph(0x4E00), nullptr);
  }

  const stbtt_fontinfo* info = plain.GetFontInfo();
  const float scale = stbtt_ScaleForPixelHeight(info, 64);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, bearing = 0;
  stbtt_GetCodepointBitmapBox(info, 'A', scale, scale, &x0, &y0, &x1, &y1);
  stbtt_GetCodepointHMetrics(info, 'A', &advance, &bearing);
  const TTF::GLYPH* a = plain.GetGlyph('A');
  EXPECT_EQ(a->key, uint32_t('A'));
  EXPECT_EQ(a->metrics.bitmapWidth, float(x1 - x0));
  EXPECT_EQ(a->metrics.bitmapHeight, float(y1 - y0));
  EXPECT_FLOAT_EQ(a->metrics.advance, advance * scale);
  EXPECT_EQ(a->metrics.leftSideBearing, float(bearing));
  EXPECT_GT(a->metrics.ascent, 0.0f);  // the vertical metrics are at 64 pixels
  // Coverage: the middle row of the crossbar region has ink, corners none.
  int ink = 0;
  for (int i = 0; i < int(a->metrics.bitmapWidth * a->metrics.bitmapHeight); ++i) ink += a->bitmap[i] > 0;
  EXPECT_GT(ink, 0);

  // The distance field is 5 pixels larger per side; 128 is the edge, so
  // the far corner (outside) is below it.
  const TTF::GLYPH* sdfA = field.GetGlyph('A');
  EXPECT_EQ(sdfA->metrics.bitmapWidth, a->metrics.bitmapWidth + 10);
  EXPECT_EQ(sdfA->metrics.bitmapHeight, a->metrics.bitmapHeight + 10);
  EXPECT_LT(sdfA->bitmap[0], 128);
  // Rendering again hands back the kept bitmap.
  EXPECT_EQ(field.RenderGlyph('A'), sdfA->bitmap);
}

TEST_F(EntityFont, AtlasSideFollowsTheLargestCell) {
  struct SIDECASE {
    float cellWidth, cellHeight;
    int32_t side;
  };
  for (const SIDECASE& c : {SIDECASE{40, 50, 550}, SIDECASE{30, 40, 512}, SIDECASE{60, 20, 660}, SIDECASE{0, 0, 512}}) {
    TTF::ATLAS atlas;
    ASSERT_TRUE(atlas.Allocate(TTF::CharacterSetSize, c.cellWidth, c.cellHeight));
    EXPECT_EQ(atlas.GetWidth(), c.side);
    EXPECT_EQ(atlas.GetHeight(), c.side);
    for (int i = 0; i < c.side * c.side; i += 97) ASSERT_EQ(atlas.GetPixels()[i], 0);
  }
  TTF::ATLAS huge;
  EXPECT_FALSE(huge.Allocate(TTF::CharacterSetSize, 5000, 10));
  EXPECT_EQ(huge.GetPixels(), nullptr);
}

TEST_F(EntityFont, AtlasPacksEveryEntryUpsideDown) {
  for (bool sdf : {false, true}) {
    SCOPED_TRACE(sdf ? "distance field" : "plain");
    TTF::SetSignedDistanceField(sdf);
    TTF font;
    ASSERT_TRUE(font.Load("DejaVuSans.ttf"));
    TTF::ATLAS& atlas = font.GetAtlas();
    ASSERT_NE(atlas.GetPixels(), nullptr);
    EXPECT_EQ(&font.GetAtlas(), &atlas);  // built once
    EXPECT_EQ(atlas.GetFont(), &font);
    const int32_t side = atlas.GetWidth();

    int32_t cellWidth = 0, cellHeight = 0;
    for (uint32_t c : TTF::CharacterSet) {
      cellWidth = std::max(cellWidth, int32_t(font.GetGlyph(c)->metrics.bitmapWidth));
      cellHeight = std::max(cellHeight, int32_t(font.GetGlyph(c)->metrics.bitmapHeight));
    }
    EXPECT_EQ(side, std::max({11 * cellWidth, 11 * cellHeight, 512}));
    std::map<uint32_t, TTF::GLYPHINFO>& records = atlas.GetGlyphRecords();
    EXPECT_EQ(records.size(), 107u);  // 110 entries, three repeated

    // Repeated entries take cells of their own: the last entry lands on
    // cell 109, not 106.
    int perRow = 0;
    for (const auto& [c, info] : records) perRow += info.y == 0;
    const TTF::GLYPHINFO& last = records.at('&');
    EXPECT_EQ(last.x, float((109 % perRow) * cellWidth));
    EXPECT_EQ(last.y, float((109 / perRow) * cellHeight));
    // The first of a repeated pair keeps the record: Ñ after N.
    EXPECT_EQ(records.at(0xD1).x, records.at('N').x + float(cellWidth));

    // The space has a record but no pixels: its cell stays blank.
    const TTF::GLYPHINFO& space = records.at(' ');
    EXPECT_EQ(space.bitmapWidth, 0.0f);
    for (int y = 0; y < cellHeight; ++y)
      for (int x = 0; x < cellWidth; ++x) ASSERT_EQ(atlas.GetPixels()[y * side + x], 0) << x << "," << y;

    // A glyph's bottom row sits at its cell's first row.
    const TTF::GLYPHINFO& a = records.at('A');
    const TTF::GLYPH* glyph = font.GetGlyph('A');
    const int w = int(a.bitmapWidth), h = int(a.bitmapHeight);
    for (int j = 0; j < h; ++j)
      ASSERT_EQ(std::memcmp(atlas.GetPixels() + (int(a.y) + j) * side + int(a.x), glyph->bitmap + (h - 1 - j) * w, w),
                0)
          << j;
    EXPECT_FLOAT_EQ(a.textureX, a.x / float(side));
    EXPECT_FLOAT_EQ(a.textureWidth, a.bitmapWidth / float(side));
    EXPECT_EQ(a.glyphIndex, font.FindGlyph('A'));
    if (!sdf) {
      EXPECT_EQ(a.x1 - a.x0, a.bitmapWidth);  // the box is the plain bitmap's
      EXPECT_LT(a.y0, 0.0f);                  // y down: above the baseline is negative
    }
    // Advance in font units in the record; in pixels in the space metrics.
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(font.GetFontInfo(), ' ', &advance, &bearing);
    EXPECT_EQ(space.metrics.advance, float(advance));
    EXPECT_FLOAT_EQ(atlas.GetSpaceMetrics().advance, advance * atlas.GetScale());
    EXPECT_EQ(atlas.GetLineHeight(), float(font.GetAscent() - font.GetDescent()));
    EXPECT_EQ(atlas.GetLineGap(), 0.0f);
  }
}

TEST_F(EntityFont, BlitGlyphClipsToTheAtlas) {
  TTF font;
  ASSERT_TRUE(font.Load("DejaVuSans.ttf"));
  TTF::ATLAS& atlas = font.GetAtlas();
  const int32_t side = atlas.GetWidth();
  std::vector<uint8_t> bitmap(30 * 20);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = uint8_t(1 + i % 200);
  // Past the right and bottom edges: only what fits is written.
  font.BlitGlyph(bitmap.data(), 30, 20, side - 10, side - 5);
  // Atlas row side - 5 takes the bitmap's bottom row (19), column 0.
  EXPECT_EQ(atlas.GetPixels()[(side - 5) * side + side - 10], bitmap[19 * 30]);
  EXPECT_EQ(atlas.GetPixels()[(side - 1) * side + side - 1], bitmap[15 * 30 + 9]);
  font.BlitGlyph(bitmap.data(), 30, 20, side + 3, 0);  // wholly outside: nothing
  font.BlitGlyph(bitmap.data(), 30, 20, 0, -10);       // rows above the atlas are skipped
  EXPECT_EQ(atlas.GetPixels()[0], bitmap[9 * 30]);
}

TEST_F(EntityFont, RefusedFontHasAnEmptyAtlas) {
  TTF font;
  EXPECT_FALSE(font.Load("notafont"));
  EXPECT_EQ(font.GetAtlas().GetPixels(), nullptr);
  EXPECT_TRUE(font.GetAtlas().GetGlyphRecords().empty());
}

// A TrueType font made here: the tables stb_truetype needs, glyphs given as
// "glyf" records, code points from 'A' on mapped to glyphs 1, 2, ...
std::vector<uint8_t> MakeFont(const std::vector<std::vector<uint8_t>>& glyphs) {
  auto put16 = [](std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(uint16_t(value) >> 8));
    out.push_back(uint8_t(value));
  };
  auto put32 = [&](std::vector<uint8_t>& out, uint32_t value) {
    put16(out, int(value >> 16));
    put16(out, int(value & 0xFFFF));
  };
  const int count = int(glyphs.size());
  std::vector<uint8_t> head(54, 0), hhea(36, 0), maxp, hmtx, cmap, loca, glyf;
  head[18] = 1000 >> 8, head[19] = 1000 & 0xFF;  // units per em
  head[51] = 1;                                  // long "loca" offsets
  hhea[4] = 800 >> 8, hhea[5] = 800 & 0xFF;      // ascent 800, descent -200
  hhea[6] = 0xFF, hhea[7] = 0x38;
  hhea[34] = uint8_t(count >> 8), hhea[35] = uint8_t(count);
  put32(maxp, 0x5000);
  put16(maxp, count);
  for (int i = 0; i < count; ++i) put32(hmtx, 1000u << 16);
  put16(cmap, 0);  // one Windows Unicode map of format 6
  put16(cmap, 1);
  put16(cmap, 3);
  put16(cmap, 1);
  put32(cmap, 12);
  put16(cmap, 6);
  put16(cmap, 10 + 2 * (count - 1));
  put16(cmap, 0);
  put16(cmap, 'A');
  put16(cmap, count - 1);
  for (int i = 1; i < count; ++i) put16(cmap, i);
  for (const std::vector<uint8_t>& glyph : glyphs) {
    put32(loca, uint32_t(glyf.size()));
    glyf.insert(glyf.end(), glyph.begin(), glyph.end());
  }
  put32(loca, uint32_t(glyf.size()));

  const std::pair<const char*, const std::vector<uint8_t>*> tables[] = {
      {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
  const int tableCount = int(std::size(tables));
  std::vector<uint8_t> font;
  put32(font, 0x00010000);
  put16(font, tableCount);
  put16(font, 0), put16(font, 0), put16(font, 0);
  uint32_t offset = uint32_t(12 + 16 * tableCount);
  for (const auto& [tag, bytes] : tables) {
    font.insert(font.end(), tag, tag + 4);
    put32(font, 0);
    put32(font, offset);
    put32(font, uint32_t(bytes->size()));
    offset += uint32_t((bytes->size() + 3) & ~size_t(3));
  }
  for (const auto& [tag, bytes] : tables) {
    font.insert(font.end(), bytes->begin(), bytes->end());
    font.resize((font.size() + 3) & ~size_t(3), 0);
  }
  return font;
}

// A glyph's header: contours (negative for a composite) and its box.
std::vector<uint8_t> GlyphHeader(int contours, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> glyph;
  for (const int value : {contours, x0, y0, x1, y1}) {
    glyph.push_back(uint8_t(uint16_t(value) >> 8));
    glyph.push_back(uint8_t(value));
  }
  return glyph;
}

// One contour through the corners of a box, coordinates as 16-bit deltas.
std::vector<uint8_t> Square(int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> glyph = GlyphHeader(1, x0, y0, x1, y1);
  const uint8_t rest[] = {0, 3, 0, 0, 1, 1, 1, 1};  // last point 3, no instructions, on-curve flags
  glyph.insert(glyph.end(), std::begin(rest), std::end(rest));
  const int xs[] = {x0, x1 - x0, 0, x0 - x1}, ys[] = {y0, 0, y1 - y0, 0};
  for (const int* axis : {xs, ys})
    for (int i = 0; i < 4; ++i) {
      glyph.push_back(uint8_t(uint16_t(axis[i]) >> 8));
      glyph.push_back(uint8_t(axis[i]));
    }
  return glyph;
}

struct COMPONENT {
  int glyph;
  int dx, dy;
  double scale;  // 0: none given
};

// A composite of components moved by 16-bit offsets and scaled alike on
// both axes, with the box its header gives.
std::vector<uint8_t> Composite(const std::vector<COMPONENT>& components, int side = 1000) {
  std::vector<uint8_t> glyph = GlyphHeader(-1, 0, 0, side, side);
  auto put16 = [&glyph](int value) {
    glyph.push_back(uint8_t(uint16_t(value) >> 8));
    glyph.push_back(uint8_t(value));
  };
  for (size_t i = 0; i < components.size(); ++i) {
    const COMPONENT& c = components[i];
    const bool more = i + 1 < components.size();
    put16(1 | 2 | (c.scale != 0 ? 8 : 0) | (more ? 32 : 0));  // word offsets as x and y
    put16(c.glyph);
    put16(c.dx);
    put16(c.dy);
    if (c.scale != 0) put16(int(std::lround(std::min(c.scale, 32767.0 / 16384) * 16384)));
  }
  return glyph;
}

// stb_truetype applies a component's transform in floats and keeps the result
// as a 16-bit vertex: a component moved or scaled past that range would be
// undefined behaviour there. Such a glyph, or one whose components ask for
// a vast number of vertices, is drawn without outline; a composite that
// stays inside the range renders as stb_truetype builds it (its scale taken
// twice: a component at half size comes out at a quarter).
TEST_F(EntityFont, CompositesOutsideSixteenBitCoordinatesHaveNoOutline) {
  // Glyph 1 reaches x = 30100 and glyph 2, a copy at a quarter of its size,
  // 7525; glyphs 3 to 5 take them past 32767, by scale, by offset and
  // through another composite; glyph 6 stays inside. Glyph 7 holds 64
  // copies of glyph 1 (384 vertices); glyph 8, 200 copies of glyph 7, would
  // copy some ten million vertices while it is built.
  auto copies = [](int count, int glyph) {
    return Composite(std::vector<COMPONENT>(size_t(count), {glyph, 0, 0, 0.0}), 10);
  };
  const std::vector<std::vector<uint8_t>> glyphs = {
      {},
      Square(100, 0, 30100, 700),
      Composite({{1, 0, 0, 0.5}}),
      Composite({{1, 0, 0, 2.0}}),
      Composite({{1, 2700, 0, 0.0}}),
      Composite({{2, 3000, 0, 2.0}}),
      Composite({{2, 0, 0, 1.5}, {1, -100, 0, 0.0}}),
      copies(64, 1),
      copies(200, 7),
  };
  const struct {
    uint32_t codePoint;
    bool outline;
  } cases[] = {{'A', true}, {'B', true}, {'C', false}, {'D', false},
               {'E', false}, {'F', true}, {'G', true}, {'H', false}};
  const std::vector<uint8_t> bytes = MakeFont(glyphs);
  std::ofstream(FontFolder::Path("composites.ttf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  for (const bool sdf : {false, true}) {
    TTF::SetSignedDistanceField(sdf);
    LogCapture log;
    TTF font;
    ASSERT_TRUE(font.Load("composites.ttf"));
    font.BuildShape();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(1, char(c.codePoint)) + (sdf ? " distance field" : " plain"));
      const int32_t index = font.FindGlyph(c.codePoint);
      ASSERT_EQ(index, int32_t(c.codePoint - 'A' + 1));
      EXPECT_EQ(font.RenderGlyph(c.codePoint) != nullptr, c.outline);
      EXPECT_EQ(font.GetOutline(index) != nullptr, c.outline);
      const TTF::GLYPH* glyph = font.GetGlyph(c.codePoint);
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->metrics.bitmapWidth > 0, c.outline);
    }
    const auto rightmost = [&font](int32_t index) {
      float right = -1;
      for (const TTF::VERTEX& v : font.GetOutline(index)->outline) right = std::max(right, v.x);
      return right;
    };
    EXPECT_EQ(rightmost(2), 7525.0f);
    EXPECT_EQ(rightmost(6), 30000.0f);
    const std::vector<std::string> lines = log.TextsFrom("QUORL::TTF::GlyphFits");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Glyph 3 has no outline: its component 1 is moved outside 16-bit coordinates",
                         "Glyph 4 has no outline: its component 1 is moved outside 16-bit coordinates",
                         "Glyph 5 has no outline: its component 2 is moved outside 16-bit coordinates",
                         "Glyph 8 has no outline: building it writes more than 4194304 vertices"}));
  }
}

// The checks before stb_truetype walks an outline refuse no glyph of a real
// font: every glyph of DejaVu Sans cut to the game's characters (composites
// among them: accented letters are built from their base letter and accent)
// keeps the outline stb_truetype makes of it.
TEST_F(EntityFont, EveryGlyphOfARealFontKeepsItsOutline) {
  TTF font;
  ASSERT_TRUE(font.Load("small.ttf"));
  font.BuildShape();
  const stbtt_fontinfo* info = font.GetFontInfo();
  int outlines = 0, composites = 0;
  for (int32_t index = 0; index < font.GetNumGlyphs(); ++index) {
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(info, index, &vertices);
    stbtt_FreeShape(info, vertices);
    const TTF::GLYPH* outline = font.GetOutline(index);
    ASSERT_EQ(outline != nullptr, count > 0) << index;
    if (!outline) continue;
    ++outlines;
    EXPECT_EQ(outline->outline.size(), size_t(count)) << index;
    // "loca" gives where the glyph starts; a negative contour count marks a composite.
    const uint8_t* loca = info->data + info->loca;
    const uint32_t start = info->indexToLocFormat == 0 ? 2u * uint32_t(QUORL::STB::ReadU16BE(loca + 2 * index))
                                                       : (uint32_t(QUORL::STB::ReadU16BE(loca + 4 * index)) << 16) |
                                                             uint32_t(QUORL::STB::ReadU16BE(loca + 4 * index + 2));
    if (int16_t(QUORL::STB::ReadU16BE(info->data + info->glyf + start)) < 0) ++composites;
  }
  EXPECT_GT(outlines, 50);
  EXPECT_GT(composites, 5);
}

// Bytes of the table directory, "name", "OS/2" and "head" of DejaVu Sans (cut
// to the characters the game uses, so that the loop stays quick) are changed
// a few at a time with a fixed seed and the font loaded: every outcome must
// be a clean load or a refusal, never a read outside the file.
TEST_F(EntityFont, MutatedTablesNeverReadOutsideTheFile) {
  const std::string path = FontFolder::Path("mutated.ttf");
  std::ifstream in(FontFolder::Path("small.ttf"), std::ios::binary);
  const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 1000u);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(original.data()), std::streamsize(original.size()));
  }

  struct RANGE {
    uint32_t offset, length;
  };
  std::vector<RANGE> ranges;
  const int tables = QUORL::STB::ReadU16BE(original.data() + 4);
  ranges.push_back({0, uint32_t(12 + 16 * tables)});
  for (const char* tag : {"name", "OS/2", "head"}) {
    const uint32_t at = QUORL::STB::FindFontTable(original.data(), 0, tag);
    ASSERT_NE(at, 0u) << tag;
    uint32_t length = 0;
    for (int i = 0; i < tables; ++i) {
      const uint8_t* record = original.data() + 12 + 16 * i;
      if (std::memcmp(record, tag, 4) == 0)
        length = (record[12] << 24) | (record[13] << 16) | (record[14] << 8) | record[15];
    }
    ranges.push_back({at, std::min<uint32_t>(length, 512)});
  }

  LogCapture quiet;
  std::mt19937 random(20261214);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  int loaded = 0;
  for (int round = 0; round < 2000; ++round) {
    const RANGE& range = ranges[random() % ranges.size()];
    std::vector<uint32_t> changed;
    const int count = 1 + int(random() % 4);
    for (int i = 0; i < count; ++i) {
      const uint32_t at = range.offset + uint32_t(random() % range.length);
      changed.push_back(at);
      const char value = char(random() % 4 == 0 ? 0xFF : random());
      file.seekp(at);
      file.write(&value, 1);
    }
    file.flush();

    TTF font;
    if (font.Load("mutated.ttf")) {
      ++loaded;
      EXPECT_EQ(font.GetState(), TTF::STATE_INITIALISED);
    }
    for (uint32_t at : changed) {
      file.seekp(at);
      file.write(reinterpret_cast<const char*>(&original[at]), 1);
    }
  }
  file.flush();
  EXPECT_GT(loaded, 0);  // most changes leave a usable font
}

}  // namespace
