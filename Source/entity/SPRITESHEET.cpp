// QUORL::SPRITE::SHEET: the registry, loading, the cell grid and the sprites
// a sheet makes.
#include <new>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "SPRITE.h"

namespace QUORL {

namespace {
// Falls back to a plain GRPMESH when there is no factory or it has no graphics factory; the result
// can be null.
GRPMESH* NewMesh() {
  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  return graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH;
}

// One face of the quad: corners with their texture coordinates, normal +z.
GRPFACE* NewFace(const float corners[3][2], const float coordinates[3][2]) {
  GRPFACE* face = new (std::nothrow) GRPFACE;
  if (!face) return nullptr;
  for (int i = 0; i < 3; i++) {
    face->AddVertex(GRPPOINT(corners[i][0], corners[i][1], 0.0f, i));
    face->SetTexCoord(i, coordinates[i][0], coordinates[i][1]);
    face->SetNormal(i, 0.0f, 0.0f, 1.0f);
  }
  return face;
}
}  // namespace

// ============================================================ registry

SPRITE::SHEET::REGISTRY* SPRITE::SHEET::Registry() {
  // The maker gives null when memory runs out, so Create and Get test the result.
  return registry.Get([] { return new (std::nothrow) REGISTRY; });
}

// The registry owns the sheets, replaced ones included, so pointers handed out by Create and Get
// are dead after this.
void SPRITE::SHEET::DestroyRegistry() {
  REGISTRY* dying = registry.Take();
  if (!dying) return;
  for (auto& [name, sheet] : dying->sheets) delete sheet;
  for (SHEET* sheet : dying->replaced) delete sheet;
  delete dying;
}

// The registry owns the new sheet even when loading fails and the caller gets null.
SPRITE::SHEET* SPRITE::SHEET::Create(const std::string& file, int32_t columns, int32_t rows, int32_t unused) {
  REGISTRY* entries = Registry();
  SHEET* sheet = new (std::nothrow) SHEET;
  if (!entries || !sheet) {
    delete sheet;
    return nullptr;
  }
  // The sheet of the same name may still show in sprites: it stays alive.
  SHEET*& slot = entries->sheets[file];
  if (slot) entries->replaced.push_back(slot);
  slot = sheet;
  return sheet->LoadSpriteSheet(file, columns, rows, unused) ? sheet : nullptr;
}

// The name alone is the key: after Get("a", 4, 2, ...) a call with 8 and 8 still returns the sheet
// of 4 by 2. The grid arguments count only when the sheet is first made.
SPRITE::SHEET* SPRITE::SHEET::Get(const std::string& name, int32_t columns, int32_t rows, int32_t frames, int32_t) {
  if (REGISTRY* entries = Registry()) {
    auto found = entries->sheets.find(name);
    if (found != entries->sheets.end()) return found->second;
  }
  return Create(name, columns, rows, frames);
}

SPRITE::SHEET::~SHEET() {
  if (ownsMaterial) delete material;
}

// ============================================================ loading

bool SPRITE::SHEET::LoadSpriteSheet(const std::string& file, int32_t columns, int32_t rows, int32_t) {
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + file;
  GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  // Up to here, and on the next failure as well, the sheet's texture, material and frames are
  // untouched, so a failed reload leaves the earlier ones in use.
  if (!image) {
    QUORL::DEBUG::Print(4, "QUORL::SPRITE::SHEET::LoadSpriteSheet",
                        "GRPMATERIALLIBRARY::Create : Unable to open file %s", path.c_str());
    return false;
  }
  // The earlier texture, if any, was handed to the library, which keeps it
  // for whatever still draws it.
  GRPTEXTURE* made = new (std::nothrow) GRPTEXTURE;
  if (!made) {
    delete image;
    return false;
  }
  if (image->IsCubeMap())
    made->CreateCubeMapFromImage(image, 0);
  else
    made->CreateFromImage(image, 0);
  made->SetCubeMap(image->IsCubeMap());
  made->SetName(file.c_str());
  made->SetNameText(file);
  // Freed only now: the creation calls and the cube map flag above still read it.
  delete image;
  texture = made;
  SetName(file.c_str());

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  library->AddTexture(texture);
  if (!material) {
    material = library->CreateMaterial(file.c_str());
    // The sheet frees the material only if the library does not find this very one under the name;
    // otherwise the destructor would delete what the library still holds.
    ownsMaterial = material && library->FindMaterial(file.c_str()) != material;
  }
  if (material) material->SetTexture(0, this);

  // Must follow the texture assignment, as the cell size in pixels is taken from it.
  SetupFrames(columns, rows);
  program = GRPSHADERLIBRARY::Find("TextureOperation");
  return true;
}

// A sheet that already has a texture ignores the file and keeps its grid; otherwise the whole
// picture becomes a single cell.
bool SPRITE::SHEET::Load(const std::string& file) { return texture ? true : LoadSpriteSheet(file, 1, 1, 0); }

void SPRITE::SHEET::SetupFrames(int32_t columnCount, int32_t rowCount) {
  // A grid needs a cell: fewer than one column or row would divide by zero.
  columns = columnCount < 1 ? 1 : columnCount;
  rows = rowCount < 1 ? 1 : rowCount;
  const int32_t pixelWidth = texture ? static_cast<int32_t>(texture->GetWidth()) : 0;
  const int32_t pixelHeight = texture ? static_cast<int32_t>(texture->GetHeight()) : 0;
  // Whole pixels, remainder dropped: 100 pixels in 3 columns give cells of 33, while columnStep
  // stays a third.
  cellWidth = pixelWidth / columns;
  cellHeight = pixelHeight / rows;
  columnStep = 1.0f / static_cast<float>(columns);
  rowStep = 1.0f / static_cast<float>(rows);
  frameCount = columns * rows;
  frames.clear();
  frames.reserve(static_cast<size_t>(frameCount));
  for (int32_t i = 0; i < frameCount; i++) {
    // Cells are numbered along each row, then row by row. With 4 columns and 2 rows, frame 5 is
    // column 1 of row 1: u is 0.25, v is 0.5, the offset is (0.25, 0.5) and the scale 0.25 by 0.5.
    const float u = static_cast<float>(i % columns) * columnStep;
    const float v = static_cast<float>(i / columns) * rowStep;
    GRPMATRIX translation, scale, frame;
    translation.Translate(u, 1.0f - v, 1.0f);
    // A flip changes the sign of the scale and leaves the offset alone. It is baked into the
    // matrix, so a later change of flipX or flipY needs the frames built again.
    scale.Scale((flipX ? -1.0f : 1.0f) / static_cast<float>(columns), (flipY ? -1.0f : 1.0f) / static_cast<float>(rows),
                1.0f);
    frame.SetProduct(translation, scale);
    frames.push_back(frame);
  }
}

// ============================================================ sprites

SPRITE* SPRITE::SHEET::CreateSprite(float width, float height) {
  // The caller owns the sprite, and the sprite owns its node: its destructor deletes it. The sheet
  // stays with the registry.
  SPRITE* sprite = new (std::nothrow) SPRITE;
  GRPNODE* node = new (std::nothrow) GRPNODE;
  if (!sprite || !node) {
    delete sprite;
    delete node;
    return nullptr;
  }
  sprite->SetSheet(this);
  sprite->SetMesh(BuildQuad(width, height));
  node->ResetMatrices();
  node->SetPosition(0.0f, 0.0f, 0.0f);
  sprite->SetNode(node);
  // Material and program are starting values: SPRITE::SetUniforms takes both from the sheet again,
  // so a reloaded sheet reaches sprites made earlier.
  node->SetMaterial(material);
  sprite->SetProgram(program);
  node->SetSpeed(1.0f);
  return sprite;
}

// The quad runs from the origin to (width, height), not around its centre. Its two triangles share
// the diagonal from top left to bottom right and, for positive sizes, wind counterclockwise seen
// from +z, in keeping with the normals.
GRPMESH* SPRITE::SHEET::BuildQuad(float width, float height) {
  GRPMESH* mesh = NewMesh();
  if (!mesh) return nullptr;
  const float firstCorners[3][2] = {{0.0f, height}, {width, 0.0f}, {width, height}};
  const float firstCoordinates[3][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  const float secondCorners[3][2] = {{0.0f, height}, {0.0f, 0.0f}, {width, 0.0f}};
  const float secondCoordinates[3][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
  ZVECTOR<GRPFACE*> faces;
  faces.Add(NewFace(firstCorners, firstCoordinates));
  faces.Add(NewFace(secondCorners, secondCoordinates));
  // Both faces or none: if either could not be made, the mesh is returned without faces rather
  // than with half a quad.
  if (faces.Get(0) && faces.Get(1)) mesh->SetFaces(faces);
  // The faces are still this function's to free, so the mesh must not hold on to them.
  for (uint32_t i = 0; i < faces.GetSize(); i++) delete faces.Get(i);
  faces.DeleteAll();
  return mesh;
}

// ============================================================ texture part

bool SPRITE::SHEET::Bind(int32_t unit) {
  if (!texture) return false;
  // Set at every bind, so a change of the sheet's sampling takes effect the next time it is bound.
  texture->SetLinearSampling(GetLinearSampling());
  return texture->Bind(unit);
}

}  // namespace QUORL
