// QUORL::TEXT: a mesh whose triangles are the glyph quads of a UTF-8 string,
// laid out from the glyph atlas of a font (QUORL::FONT): words, wrapping at
// the layout box's width, four alignments, glyphs scaled by size / 64.
// QUORL::MESH::Text makes, builds and registers one.
//
// Layout, in output units (k = size / 64, s = atlas scale x k):
//   - space, line feed and carriage return separate words and are dropped;
//     a line feed starts no line;
//   - with the box's flag non-zero a word goes to a new line when the line
//     so far, a space and the word would be wider than the box (so a text
//     without a box puts every word on a line of its own, after an empty
//     first line); words are never broken;
//   - lines step down by (int)((int)(ascent - descent + line gap) x s);
//   - mode 2 right, 3 centre, 4 justified (the line's slack shared after
//     every word), anything else left;
//   - each glyph is one quad of six vertices (indices 0 .. n - 1, normal
//     (0, 0, 1)) from the pen position: its bitmap box scaled by k, the
//     pen moving by the advance; no kerning, the bearing ignored. A code
//     point the atlas lacks gives a zero-size quad and no advance.
// Building only reads the atlas, so texts of one font may be built on two
// threads once its atlas exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MESH.h"

namespace QUORL {

class FONT;

class TEXT : public MESH {
 public:
  enum MODE { MODE_LEFT = 1, MODE_RIGHT = 2, MODE_CENTRE = 3, MODE_JUSTIFIED = 4 };

  // A run of the text between separators: byte positions and width.
  struct WORD {
    int32_t begin = 0;
    int32_t end = 0;
    float width = 0;
  };
  struct LINE {
    std::vector<WORD> words;
    float width = 0;
  };

  TEXT() = default;
  // The mesh part as MESH copies it (own arrays, no GL names), then the
  // text's members.
  TEXT(const TEXT& other) = default;
  TEXT& operator=(const TEXT& other) = default;
  ~TEXT() override = default;

  // Lays the text out and replaces the vertices and indices; the bounds'
  // height becomes the line step. Without a font or atlas the mesh is
  // emptied and a line is logged.
  void Build();
  // The bounds Build would leave, without touching the mesh: a caller
  // trying several layout boxes measures each and builds only the one it
  // keeps. Without a font atlas, or with no glyph laid out, the current ones.
  BOUNDINGBOX Measure() const;
  // Nothing when the text is the current one; otherwise stores it, sets the
  // changed flag and builds.
  void SetText(const std::string& value);
  // The address as a standard stream writes a pointer.
  std::string AddressText() const;

  FONT* GetFont() const { return font; }
  void SetFont(FONT* value) { font = value; }
  float GetSize() const { return size; }
  void SetSize(float value) { size = value; }
  int32_t GetAlignment() const { return mode; }
  void SetAlignment(int32_t value) { mode = value; }
  float GetAtlasScale() const { return atlasScale; }
  void SetAtlasScale(float value) { atlasScale = value; }
  const std::string& GetText() const { return text; }
  bool IsChanged() const { return changed; }
  const BOUNDINGBOXFLAG& GetLayoutBox() const { return layoutBox; }
  void SetLayoutBox(const BOUNDINGBOXFLAG& box) { layoutBox = box; }

 private:
  friend class MESH;  // MESH::Text stores the text without building twice

  // The glyph quads of the text laid out in its box, and its line step;
  // false without a font atlas or once the program is asked to end.
  bool LayOut(std::vector<VERTEX>& vertices, int32_t& lineStep) const;

  FONT* font = nullptr;  // not owned
  float size = 0;
  int32_t mode = MODE_LEFT;
  float atlasScale = 0;
  std::string text;
  bool changed = false;
  BOUNDINGBOXFLAG layoutBox;
};

}  // namespace QUORL
