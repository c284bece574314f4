// The unit cube mesh, from the object library when one is registered there.
#include "BUILDERFACTORY.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"
#include "TABLEDFACES.h"

namespace {

constexpr float h = 0.5f;

// Two faces per side, each mapping the whole texture: top, back (z = −½),
// front, right, left, bottom.
constexpr TABLEDFACES::FACE kCube[12] = {
    {{{-h, h, h, 0, 0}, {h, h, h, 1, 0}, {-h, h, -h, 0, 1}}, 0, 1, 0},
    {{{h, h, h, 1, 0}, {h, h, -h, 1, 1}, {-h, h, -h, 0, 1}}, 0, 1, 0},
    {{{-h, h, -h, 1, 1}, {h, h, -h, 0, 1}, {-h, -h, -h, 1, 0}}, 0, 0, -1},
    {{{h, h, -h, 0, 1}, {h, -h, -h, 0, 0}, {-h, -h, -h, 1, 0}}, 0, 0, -1},
    {{{-h, h, h, 0, 1}, {-h, -h, h, 0, 0}, {h, h, h, 1, 1}}, 0, 0, 1},
    {{{h, h, h, 1, 1}, {-h, -h, h, 0, 0}, {h, -h, h, 1, 0}}, 0, 0, 1},
    {{{h, h, h, 0, 1}, {h, -h, -h, 1, 0}, {h, h, -h, 1, 1}}, 1, 0, 0},
    {{{h, h, h, 0, 1}, {h, -h, h, 0, 0}, {h, -h, -h, 1, 0}}, 1, 0, 0},
    {{{-h, h, h, 0, 1}, {-h, h, -h, 1, 1}, {-h, -h, -h, 1, 0}}, -1, 0, 0},
    {{{-h, h, h, 0, 1}, {-h, -h, -h, 1, 0}, {-h, -h, h, 0, 0}}, -1, 0, 0},
    {{{-h, -h, -h, 1, 1}, {h, -h, -h, 0, 1}, {-h, -h, h, 1, 0}}, 0, -1, 0},
    {{{h, -h, h, 0, 0}, {-h, -h, h, 1, 0}, {h, -h, -h, 0, 1}}, 0, -1, 0},
};

}  // namespace

GRPMESH* GRPOBJECTBUILDER::cube() {
  GRPOBJECTLIBRARY* library = GRPOBJECTLIBRARY::GetInstance();
  if (GRPMESH* registered = library ? library->FindMesh("GRPOBJECTBUILDER::cube") : nullptr) return registered;
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh) return nullptr;
  if (!TABLEDFACES::Fill(mesh, kCube, 12)) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}
