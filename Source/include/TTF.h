// QUORL::TTF: one TrueType file in memory, read through stb_truetype: its
// family and style names, style flags, metrics and rendered glyphs.
//
// The "name", "OS/2" and "head" reading is ours. stb_truetype trusts the
// bytes it is given, so every table it reads is checked to lie inside the
// file (with 64-bit arithmetic) before it sees them; a font that fails the
// check is refused like one stb cannot open.
//
// Units: GLYPH advances are pixels at 64, bearings font units; ascent,
// descent and line gap in METRICS are pixels at the current scale, truncated.
// Not thread-safe: one TTF is used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stb_truetype.h"

namespace QUORL {

class TTF {
 public:
  enum STATE { STATE_NEW = 0, STATE_READ = 1, STATE_INITIALISED = 2, STATE_OUTLINES = 4 };
  enum NAMEID { NAME_FAMILY = 1, NAME_STYLE = 2 };
  static constexpr float AtlasPixelHeight = 64.0f;
  // The divisor of the *Em metrics.
  static constexpr float EmUnits = 6853.0f;

  struct METRICS {
    float bitmapWidth = 0, bitmapHeight = 0;
    float advance = 0, leftSideBearing = 0;
    float ascent = 0, descent = 0, lineGap = 0;
  };

  struct VERTEX {
    int32_t type = 0;  // 1 move, 2 line, 3 quadratic, 4 cubic
    float x = 0, y = 0, cx = 0, cy = 0, cx1 = 0, cy1 = 0;
  };

  // A rendered glyph; the bitmap (bitmapWidth x bitmapHeight bytes, top row
  // first) is stb_truetype's and freed through it.
  struct GLYPH {
    GLYPH() = default;
    GLYPH(const GLYPH&) = delete;
    GLYPH& operator=(const GLYPH&) = delete;
    ~GLYPH();
    uint32_t key = 0;
    METRICS metrics;
    uint8_t* bitmap = nullptr;
    std::vector<VERTEX> outline;
  };

  // The signed-distance-field switch, process-wide, off at start: on,
  // glyphs render as distance fields (padding 5, on-edge 128, scale 64).
  static void SetSignedDistanceField(bool on);
  static bool IsSignedDistanceField();

  TTF() = default;
  TTF(const TTF&) = delete;
  TTF& operator=(const TTF&) = delete;
  ~TTF();

  // OpenFile when nothing was read yet, then Init; false at the first failure.
  bool Load(const std::string& name);
  // Reads the fonts folder + name whole; false when it cannot be read.
  bool OpenFile(const std::string& name);
  // Checks the tables, opens them with stb_truetype and reads the names and
  // style; a CFF-only font is refused.
  bool Init();
  void ParseNames();
  void ReadStyle();

  // The stored name (1 family, 2 style, lower case); empty when missing.
  std::string GetName(int32_t id) const;
  const std::string& GetPath() const { return path; }
  int32_t GetState() const { return state; }
  bool IsBold() const { return bold; }
  bool IsItalic() const { return italic; }
  int32_t GetWeight() const { return weight; }

  void SetPixelHeight(float height);
  void SetScale(float height);
  void ReadVerticalMetrics();
  float GetPixelHeight() const { return pixelHeight; }
  float GetScale() const { return scale; }
  int32_t GetAscent() const { return ascent; }
  int32_t GetDescent() const { return descent; }
  int32_t GetLineGap() const { return lineGap; }

  // 0 when the font has no glyph for the code point.
  int32_t FindGlyph(uint32_t codePoint);
  // Advance and bearing in font units, vertical metrics in pixels; false
  // (metrics untouched) for a missing glyph.
  bool GetGlyphMetrics(uint32_t codePoint, METRICS& metrics);
  bool GetGlyphMetricsEm(uint32_t codePoint, METRICS& metrics);
  void GetVerticalMetricsEm(float& typoAscent, float& typoDescent, float& typoLineGap) const;
  // Kerning in font units from the "kern" table; 0 without one.
  int32_t GetKerning(uint32_t first, uint32_t second);
  float GetKerningEm(uint32_t first, uint32_t second) { return float(GetKerning(first, second)) / EmUnits; }

  // The glyph's bitmap at 64 pixels, kept in its record; null when the font
  // lacks the glyph or the glyph is empty (its record is still made).
  uint8_t* RenderGlyph(uint32_t codePoint);
  GLYPH* GetGlyph(uint32_t key) const;

  const uint8_t* GetFontData() const { return fontBytes; }
  int32_t GetFontOffset() const { return fontOffset; }
  int32_t GetNumGlyphs() const { return state >= STATE_INITIALISED ? fontInfo.numGlyphs : 0; }
  const stbtt_fontinfo* GetFontInfo() const { return &fontInfo; }

 private:
  bool TablesInsideFile() const;
  void StoreName(int32_t id, const uint8_t* text, uint32_t length, bool utf16);

  std::string path;
  int32_t state = STATE_NEW;
  float pixelHeight = 0;
  bool italic = false;
  bool bold = false;
  int32_t weight = 0;
  stbtt_fontinfo fontInfo{};
  std::map<int32_t, std::string> names;
  std::map<uint32_t, GLYPH*> glyphs;
  std::map<uint32_t, int32_t> glyphIndexCache;
  uint8_t* fontBytes = nullptr;  // new[], owned
  uint32_t fontSize = 0;
  int32_t ascent = 0, descent = 0, lineGap = 0;
  int32_t fontOffset = 0;
  float scale = 0;
};

}  // namespace QUORL
