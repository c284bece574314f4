// The retained layer's fonts.
//
//   GRPFONTDESCRIPTION  how a font's glyphs are to be built (curve quality,
//                       faces, extrusion, stroke), copied by value.
//   GRPFILETTF          one TrueType file read whole from the "fonts"
//                       resource folder. It is the entity layer's reader
//                       (QUORL::TTF, which checks every table it hands
//                       stb_truetype against the file), so both layers read
//                       the same bytes the same way.
//   GRPGLYPHMETRICS     a glyph's bitmap size and metrics (the reader's
//                       METRICS record).
//   GRPGLYPHATLAS       the file's glyph atlas: the character set at 64 px
//                       in one single-channel texture (the reader's ATLAS),
//                       and the pixel text meshes drawn from it.
//   GRPFONT             a loaded font: its file, the name the font manager
//                       files it under, its style, the space metrics in
//                       scene units (font units / 6853), and the glyph
//                       elements built from its outlines, which every text of
//                       the font shares.
//
// Fonts are owned by the font manager (GRPFONTMANAGER.h); callers keep plain
// pointers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "TTF.h"

// ---------------------------------------------------------------- GRPFONTDESCRIPTION

struct GRPFONTDESCRIPTION {
  int32_t quality = 3;  // curve subdivision steps
  float strokedepth = 0.0f;
  float strokeouterwidth = 0.0f;
  float strokeinnerwidth = 0.0f;
  bool front = true;
  bool back = false;
  float extrude = 0.0f;  // font units
  bool unifynormals = false;
  bool reversenormals = false;
};

class GRPELEMENT;
class GRPMATERIAL;
class GRPMESH;
class GRPNODE;
class GRPSHAPE;
class GRPSCENE;
class GRPTEXTBOX;
class GRPTEXTELEMENT;

// ---------------------------------------------------------------- GRPGLYPHATLAS

using GRPGLYPHMETRICS = QUORL::TTF::METRICS;
using GRPGLYPHATLAS = QUORL::TTF::ATLAS;

// A mesh of one textured quad per character of the UTF-8 text, laid from
// the atlas at the pixel size: y grows down from the first baseline (one
// line advance below 0), a line feed moves one line down, a carriage return
// back to x 0, a space advances by the space's width, characters outside
// the atlas add nothing. The box holds the width reached and the line
// advance. Null without pixels in the atlas or without a mesh.
GRPMESH* CreateAtlasTextMesh(GRPGLYPHATLAS& atlas, const std::string& text, int32_t pixelSize);
// An element holding that mesh, drawn with the atlas's program of the
// shader library ("text", or "textsdf" with signed-distance glyphs). Null
// without a mesh or an element.
GRPELEMENT* CreateAtlasTextElement(GRPGLYPHATLAS& atlas, const std::string& text, int32_t pixelSize);

// ---------------------------------------------------------------- GRPFILETTF

class GRPFILETTF : public QUORL::TTF {
 public:
  GRPFILETTF() = default;
  virtual ~GRPFILETTF() = default;

  // Reads the fonts folder + the name as given (the recorded path gains
  // ".ttf" when it has none), then parses it; false at the first failure.
  bool Open(const std::string& name) { return Load(name); }
  // 1 bold, 2 italic.
  int32_t GetStyleBits() const { return (IsBold() ? 1 : 0) | (IsItalic() ? 2 : 0); }
};

// ---------------------------------------------------------------- GRPFONT

class GRPFONT {
 public:
  enum STATUS : int32_t { STATUS_OK = 0, STATUS_MEMORY = 1, STATUS_UNREADABLE = 2, STATUS_NO_OUTLINE = 3 };
  static constexpr int32_t SpaceCodePoint = 32;

  // Glyph geometry is in font units until this divides it.
  static constexpr float SceneUnits = QUORL::TTF::EmUnits;

  GRPFONT() = default;
  GRPFONT(const GRPFONT&) = delete;
  GRPFONT& operator=(const GRPFONT&) = delete;
  // Logs "Destroy font : %s" with the file name; deletes the glyph elements.
  virtual ~GRPFONT();

  // Opens and parses the file, reads the vertical and space metrics and
  // keeps the file name (outlines are made when first asked for). False
  // with status 2 and no file when the file cannot be read or is no
  // TrueType font.
  bool Open(const std::string& name);

  // The outline of the code point's glyph (glyph 0 for a code point the
  // font lacks), made once and owned by the font; a glyph without contours
  // (the space) or with a broken outline gives an empty shape. Null and
  // status 3 without a file.
  GRPSHAPE* GetOutline(uint32_t codePoint);
  // A new element (the caller's) whose mesh is the glyph's geometry as the
  // description asks for it: front face at z 0, back face at z = extrude,
  // walls between them, an outline stroke; triangles with box-projected
  // texture coordinates, in scene units, named "[code point]". Its box
  // carries the glyph metrics. A glyph without contours gives an empty mesh
  // flagged as an empty glyph with the advance, and no name. Null when the
  // outline is missing or a part cannot be built.
  GRPELEMENT* CreateGlyphElement(uint32_t codePoint);
  // An empty mesh for a glyph that has an outline (flagged empty when the
  // outline has no contours); null otherwise.
  GRPMESH* CreateGlyphMesh(uint32_t codePoint);
  // The shared glyph elements by glyph index; a null entry marks a glyph
  // that could not be built. The font owns them.
  std::map<int32_t, GRPELEMENT*>& GetGlyphElementTable() { return glyphElements; }

  // A text element of this font under the node, holding the text as it
  // stands ("%" is no format), built at once; null when memory runs out.
  GRPTEXTELEMENT* CreateTextElement(GRPNODE* node, const std::string& text, int32_t align);
  // The same, left aligned, with the box width stored.
  GRPTEXTELEMENT* CreateTextElementBox(GRPNODE* node, const std::string& text, int32_t boxWidth);
  // A text box of this font owned by the caller, on the root node given,
  // holding the text as it stands, built at once; null when memory runs out.
  GRPTEXTBOX* CreateTextBox(GRPSCENE* owner, GRPNODE* node, const std::string& text, int32_t align);
  // CreateTextBox on a new node of the owner scene (which lists it); null
  // without a scene or when the scene gives no node.
  GRPTEXTBOX* CreateTextBoxInObject(GRPSCENE* owner, const std::string& text, int32_t align);
  // The printf-formatted text in a new text box of the scene, aligned right
  // (alignment 2), or with the alignment given.
  GRPTEXTBOX* FormatTextBox(GRPSCENE* owner, const char* format, ...) __attribute__((format(printf, 3, 4)));
  GRPTEXTBOX* FormatTextBoxAligned(GRPSCENE* owner, int32_t align, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // Splits the text where the running advance (with kerning) first passes
  // the width, or before a line feed; backspace bytes are skipped. Bytes are
  // read one by one as code points.
  bool FitText(float width, const std::string& text, std::string& fitted, std::string& rest);
  // The space's advance, bearing and vertical metrics (zeros without a
  // space glyph); line height = ascent - descent + line gap.
  bool ReadSpaceMetrics();
  bool SetDescription(const GRPFONTDESCRIPTION& value) {
    description = value;
    return true;
  }
  const GRPFONTDESCRIPTION& GetDescription() const { return description; }

  // Bold 1, italic 2, as the file declares; also stored.
  int32_t GetStyle();
  int32_t GetStatus() const { return status; }
  void SetStatus(int32_t value) { status = value; }
  GRPFILETTF* GetFile() const { return file; }
  std::string GetFileName() const { return fileName; }
  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }

  float GetLineHeight() const { return lineHeight; }
  // The line height at a scale as a page's text box takes it: ascent,
  // descent and line gap each rounded to whole pixels, so a line is as
  // tall as a browser's line of the same font and size.
  float GetPixelLineHeight(float scale) const;
  // The vertical metrics read with the space, in scene units.
  float GetAscent() const { return spaceAscent; }
  float GetDescent() const { return spaceDescent; }
  float GetLineGap() const { return spaceLineGap; }
  float GetSpaceAdvance() const { return spaceAdvance; }
  float GetSpaceWidth() const { return spaceWidth; }

  // The file's glyph atlas as a material of this layer: one single-channel
  // texture of the atlas pixels, made on first use and owned by the font.
  // Null without a file or atlas pixels.
  GRPMATERIAL* GetAtlasMaterial();

 private:
  std::string name;
  float lineHeight = 0.0f;
  float spaceAdvance = 0.0f;
  float spaceWidth = 0.0f;
  float spaceLeftSideBearing = 0.0f;
  float spaceAscent = 0.0f;
  float spaceDescent = 0.0f;
  float spaceLineGap = 0.0f;
  int32_t style = 0;
  std::string fileName;
  GRPFILETTF* file = nullptr;
  int32_t status = STATUS_OK;
  GRPFONTDESCRIPTION description;
  // Outlines by glyph index, made on first use; glyphs without contours
  // share the blank one.
  std::map<int32_t, GRPSHAPE*> outlines;
  GRPSHAPE* blankOutline = nullptr;
  GRPMATERIAL* atlasMaterial = nullptr;  // owned, with its texture
  std::map<int32_t, GRPELEMENT*> glyphElements;
};
