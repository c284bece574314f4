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
#include <mutex>
#include <string>
#include <vector>

#include "stb_truetype.h"

class GRPSHAPE;

namespace QUORL {

class IMAGE;
class MATERIAL;
class SHADER;
class TEXTURE;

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

  // A glyph's place in the atlas. The box (x0, y0, x1, y1) is whole pixels
  // at 64, y down, relative to the glyph origin on the baseline; metrics
  // advance and bearing are font units.
  struct GLYPHINFO {
    int32_t glyphIndex = 0;
    float x = 0, y = 0;
    float bitmapWidth = 0, bitmapHeight = 0;
    float textureWidth = 0, textureHeight = 0;
    float textureX = 0, textureY = 0;
    float unused0 = 0, unused1 = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    METRICS metrics;
  };

  // One square single-channel image holding the character set at 64
  // pixels, every glyph upside down (its bottom row at its cell's first
  // row), and the records that place them.
  class ATLAS {
   public:
    ATLAS() = default;
    ATLAS(const ATLAS&) = delete;
    ATLAS& operator=(const ATLAS&) = delete;
    // Frees the pixels once: the image that shows them to the texture gives
    // them back first.
    ~ATLAS();

    // Room for count cells of the given size on a square side: k = whole
    // part of the root of count, plus 1; side = the larger of k x cell
    // width and k x cell height, at least 512. Pixels zeroed; false (and no
    // pixels) when the side is beyond any texture.
    bool Allocate(int32_t count, float cellWidth, float cellHeight);

    uint8_t* GetPixels() const { return pixels; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    float GetScale() const { return scale; }
    float GetAscent() const { return ascent; }
    float GetDescent() const { return descent; }
    float GetLineGap() const { return lineGap; }
    float GetLineHeight() const { return ascent - descent + lineGap; }
    const METRICS& GetSpaceMetrics() const { return spaceMetrics; }
    std::map<uint32_t, GLYPHINFO>& GetGlyphRecords() { return glyphRecords; }
    const std::map<uint32_t, GLYPHINFO>& GetGlyphRecords() const { return glyphRecords; }
    TTF* GetFont() const { return font; }

    // A new texture (smooth) over a new one-channel image of the pixels,
    // which the image shows without copying; the previous texture and image
    // go. The shader becomes "textsdf" with the distance-field switch on,
    // else "text".
    void CreateTexture();
    // The texture, made by CreateTexture on first use (null without pixels).
    TEXTURE* GetTexture();
    // The image behind the texture; the atlas owns it.
    IMAGE* GetImage() const { return image; }
    // A material of its own with the texture in slot 0, made on first use.
    MATERIAL* GetMaterial();
    MATERIAL* CreateMaterial();
    // The registry entry of the atlas's program, looked up at the first call
    // (the registry belongs to the GL thread; atlases are built on others).
    SHADER* GetShader();
    const std::string& GetShaderName() const { return shaderName; }

   private:
    friend class TTF;
    void ReleaseImage();

    TTF* font = nullptr;
    uint8_t* pixels = nullptr;  // malloc'd, width x height bytes
    float scale = 0;
    int32_t width = 0, height = 0;
    float ascent = 0, descent = 0, lineGap = 0;  // font units
    METRICS spaceMetrics;                        // advance in pixels at 64
    std::map<uint32_t, GLYPHINFO> glyphRecords;
    TEXTURE* texture = nullptr;    // owned
    IMAGE* image = nullptr;        // owned; shows the pixels, never frees them
    MATERIAL* material = nullptr;  // owned
    std::string shaderName;
    SHADER* shader = nullptr;
  };

  // The atlas's characters in packing order: 110 entries, U+00D1, U+00F1
  // and U+002D twice.
  static constexpr int32_t CharacterSetSize = 110;
  static const uint32_t CharacterSet[CharacterSetSize];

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

  // The stored name (1 family, 2 style, lower case); empty when missing
  // and for any other slot.
  std::string GetName(int32_t id) const;
  const std::string& GetPath() const { return path; }
  int32_t GetState() const { return state; }
  bool IsBold() const { return bold; }
  bool IsItalic() const { return italic; }
  int32_t GetWeight() const { return weight; }
  // The OS/2 width class, 0 without the table; narrow is a width class of 3
  // or less (so a font without OS/2 counts as narrow).
  int32_t GetWidthClass() const { return widthClass; }
  bool IsNarrow() const { return narrow; }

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

  // The atlas, built first when it has no pixels yet (it stays empty for a
  // font that did not load). Two threads asking at once build it once.
  ATLAS& GetAtlas();
  void BuildAtlas();
  // Copies a width x height bitmap into the atlas at (x, y) bottom row
  // first, clipped to the atlas.
  void BlitGlyph(const uint8_t* bitmap, int32_t bitmapWidth, int32_t bitmapHeight, int32_t x, int32_t y);

  // The outline path. BuildShape () stores the outline of every glyph index
  // (stb_truetype's shape vertices) and a shape made from it, once, and sets
  // the state to 4. BuildShape (index) answers a new shape the caller owns:
  // a move starts a contour with a line point, a line adds one, a quadratic
  // adds its start and end as quadratic anchors and then its control point,
  // a cubic its start anchor, both controls and its end anchor (CFF outlines
  // reversed); null for a glyph without outline. Coordinates in font units.
  void BuildShape();
  GRPSHAPE* BuildShape(int32_t glyphIndex);
  // The stored outline or shape of a glyph index, or null.
  const GLYPH* GetOutline(int32_t glyphIndex) const;
  GRPSHAPE* GetShape(int32_t glyphIndex) const;

  const uint8_t* GetFontData() const { return fontBytes; }
  int32_t GetFontOffset() const { return fontOffset; }
  int32_t GetNumGlyphs() const { return state >= STATE_INITIALISED ? fontInfo.numGlyphs : 0; }
  const stbtt_fontinfo* GetFontInfo() const { return &fontInfo; }

  // What the glyph check (GlyphFits) found for one glyph.
  struct GLYPHCHECK {
    int8_t state = 0;  // 1 fits, -1 broken, 0 being checked
    // The box of every coordinate of the glyph's vertices, control points
    // included (lines and moves carry 0 there); empty when it has none.
    bool empty = true;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The vertices stb_truetype allocates for it at most, and the vertices
    // it writes while building them (composites copy their list again for
    // each component).
    uint64_t vertices = 0;
    uint64_t work = 0;
  };

 private:
  bool TablesInsideFile() const;
  // Whether stb_truetype may walk the glyph's outline: its contours, flags,
  // coordinates and composite records stay inside its "loca" range and its
  // components (at most 16 deep, no cycles) do too; every coordinate a
  // component's transform makes still fits the library's 16-bit vertices;
  // and building the outline stays within a bound of vertices copied. Kept
  // per glyph.
  bool GlyphFits(int32_t glyphIndex);
  const GLYPHCHECK& CheckGlyph(int32_t glyphIndex, int depth);
  // Whether stb_truetype's character map lookups stay inside the file;
  // rewrites the search fields of a format 4 map to match its segments.
  bool CharacterMapUsable();
  // The record's text as UTF-8 under its name id in `found`.
  static void StoreName(std::map<int32_t, std::string>& found, int32_t id, const uint8_t* text, uint32_t length,
                        bool utf16);

  std::string path;
  int32_t state = STATE_NEW;
  float pixelHeight = 0;
  bool italic = false;
  bool bold = false;
  int32_t weight = 0;
  int32_t widthClass = 0;
  bool narrow = false;
  stbtt_fontinfo fontInfo{};
  ATLAS atlas;
  std::map<int32_t, std::string> names;
  std::map<uint32_t, GLYPH*> glyphs;
  // Outlines are keyed by glyph index, apart from the rendered glyphs keyed
  // by code point (the two key spaces overlap).
  std::map<int32_t, GLYPH*> outlines;
  std::map<int32_t, GRPSHAPE*> shapes;
  bool buildingShapes = false;
  std::mutex atlasLock;
  std::map<uint32_t, int32_t> glyphIndexCache;
  std::map<int32_t, GLYPHCHECK> glyphChecks;
  uint8_t* fontBytes = nullptr;  // new[], owned
  uint32_t fontSize = 0;
  int32_t ascent = 0, descent = 0, lineGap = 0;
  int32_t fontOffset = 0;
  float scale = 0;
};

}  // namespace QUORL
