// Sprite sheets and sprites: an image cut into a grid of equal cells shown
// one after another, and the flat rectangle of the retained layer that shows
// them. Both belong to the entity layer's namespace but are built on the
// retained layer: the widget UI draws sprite backgrounds with them.
//
//   QUORL::SPRITE::SHEET  a texture that stands for the image it loaded: it
//                         binds that image, is layer 0 of its own material
//                         (registered in the retained material library under
//                         the file name) and keeps one texture matrix per
//                         cell. The registry maps file names to sheets.
//   QUORL::SPRITE         an element that owns its node and its quad; every
//                         draw shows the cell of the node's clock (one cell
//                         per second), alpha-blended, without depth writes.
//
// Cells are numbered row by row: cell i is column i mod columns, row
// i / columns. A cell's matrix maps the quad's (s, t) to (u + s / columns,
// 1 - v + t / rows), which the repeating wrap of 2-D textures folds back
// into the image; a flipped axis negates its scale.
//
// Ownership: the registry owns every sheet ever entered in it, replaced ones
// included, until DestroyRegistry. The texture and the material a sheet
// loads belong to the material library (a material the library refused
// because the name was taken belongs to the sheet). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMATRIX.h"
#include "GRPTEXTURE.h"
#include "ZLAZY.h"

class GRPMATERIAL;
class GRPMESH;
class GRPSHADERPROGRAM;

namespace QUORL {

class SPRITE : public GRPELEMENT {
 public:
  class SHEET;

  SPRITE() = default;
  // Deletes its node and (through the element) its mesh.
  ~SPRITE() override;

  // The sheet's program and material, the node stepped, and the texture
  // matrix of the node clock's cell; then the element's uniforms.
  void SetUniforms(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection, GRPSHADERPROGRAM* shader) override;
  // Draws as an element with alpha blending (mode 6), the depth test of the
  // flag and no depth writes, then puts back the wrapper's blending flag
  // (mode 6 when on), depth test and depth writes.
  bool DrawDirect(GRPMATRIX& view, GRPPASS* pass, GRPMATRIX& projection) override;

  SHEET* GetSheet() const { return sheet; }
  void SetSheet(SHEET* value) { sheet = value; }
  bool GetDepthTest() const { return depthTest; }
  void SetDepthTest(bool flag) { depthTest = flag; }
  // The cell a clock in seconds shows: its whole seconds wrapped into
  // 0 .. count - 1, negative clocks included; 0 without cells.
  static int32_t FrameAt(float clock, int32_t count);

 private:
  SHEET* sheet = nullptr;
  bool depthTest = false;
};

class SPRITE::SHEET : public GRPTEXTURE {
 public:
  // The registry's contents: the sheet of each name, and the sheets whose
  // names a later sheet took, kept for their sprites until the end.
  struct REGISTRY {
    std::map<std::string, SHEET*> sheets;
    std::vector<SHEET*> replaced;
  };

  SHEET() = default;
  ~SHEET() override;

  // ---------------------------------------------------------- registry
  // Made on first use.
  static REGISTRY* Registry();
  // Deletes every sheet the registry holds, once, and the registry; the
  // next use makes an empty one. Safe to call again.
  static void DestroyRegistry();
  // A new sheet entered under the file name (an earlier one of that name
  // stays alive, unlisted), then loaded; null when loading failed, the sheet
  // staying registered without texture. `unused` is passed on, never read.
  static SHEET* Create(const std::string& file, int32_t columns, int32_t rows, int32_t unused);
  // The sheet registered under the name, else Create with the grid.
  static SHEET* Get(const std::string& name, int32_t columns, int32_t rows, int32_t frames, int32_t unused);

  // ---------------------------------------------------------- loading
  // The image "graphics" folder + file becomes the sheet's texture and the
  // layer 0 of its material, then the grid. False, with a level-4 line and
  // an earlier texture kept, when the image cannot be made.
  bool LoadSpriteSheet(const std::string& file, int32_t columns, int32_t rows, int32_t unused);
  // A 1 x 1 sheet of the file when nothing is loaded yet.
  bool Load(const std::string& file);
  // The grid and its cell matrices; columns and rows below 1 count as 1.
  void SetupFrames(int32_t columns, int32_t rows);

  // ---------------------------------------------------------- sprites
  // A new sprite of this sheet, w x h, on a node of its own at the origin.
  virtual SPRITE* CreateSprite(float width, float height);
  // Two faces covering (0, 0) to (w, h), texture coordinates x / w, y / h,
  // normals +z.
  GRPMESH* BuildQuad(float width, float height);

  // ---------------------------------------------------------- texture part
  // Binds the loaded image on the unit.
  bool Bind(int32_t unit) override;
  // Cells follow the sprites' clocks, not the material's frame.
  void SetFrame(float) override {}

  // ---------------------------------------------------------- accessors
  int32_t GetCellWidth() const { return cellWidth; }
  int32_t GetCellHeight() const { return cellHeight; }
  int32_t GetColumns() const { return columns; }
  int32_t GetRows() const { return rows; }
  int32_t GetFrameCount() const { return frameCount; }
  bool GetFlipX() const { return flipX; }
  bool GetFlipY() const { return flipY; }
  // Take effect at the next SetupFrames.
  void SetFlipX(bool flag) { flipX = flag; }
  void SetFlipY(bool flag) { flipY = flag; }
  float GetColumnStep() const { return columnStep; }
  float GetRowStep() const { return rowStep; }
  GRPSHADERPROGRAM* GetProgram() const { return program; }
  GRPMATERIAL* GetMaterial() const { return material; }
  GRPTEXTURE* GetTexture() const { return texture; }
  const std::vector<GRPMATRIX>& GetFrames() const { return frames; }

 private:
  static inline constinit ZLAZY<REGISTRY> registry;

  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t frameCount = 0;
  bool flipX = false;
  bool flipY = false;
  float columnStep = 1.0f;
  float rowStep = 1.0f;
  GRPSHADERPROGRAM* program = nullptr;
  GRPMATERIAL* material = nullptr;
  // The library kept another material of this name, so this one is ours.
  bool ownsMaterial = false;
  GRPTEXTURE* texture = nullptr;
  std::vector<GRPMATRIX> frames;
};

}  // namespace QUORL
