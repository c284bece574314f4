// CreatePlane: the 2 × 2 square of full-screen and background quads.
#include "BUILDERFACTORY.h"
#include "GRPOBJECTBUILDER.h"
#include "TABLEDFACES.h"

namespace {

using TABLEDFACES::FACE;

// Per orientation: two front faces, then two back faces that mirror u so a
// texture reads correctly from behind.
constexpr FACE kXYPlane[4] = {
    {{{-1, 1, 0, 0, 1}, {-1, -1, 0, 0, 0}, {1, 1, 0, 1, 1}}, 0, 0, 1},
    {{{1, 1, 0, 1, 1}, {-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}}, 0, 0, 1},
    {{{-1, 1, 0, 1, 1}, {1, 1, 0, 0, 1}, {-1, -1, 0, 1, 0}}, 0, 0, -1},
    {{{1, 1, 0, 0, 1}, {1, -1, 0, 0, 0}, {-1, -1, 0, 1, 0}}, 0, 0, -1},
};

// The front pair faces -x and maps u along z (z = -1 is u 0, z = 1 is u 1) with v along y; the
// back pair swaps u only.
constexpr FACE kYZPlane[4] = {
    {{{0, 1, 1, 1, 1}, {0, 1, -1, 0, 1}, {0, -1, -1, 0, 0}}, -1, 0, 0},
    {{{0, 1, 1, 1, 1}, {0, -1, -1, 0, 0}, {0, -1, 1, 1, 0}}, -1, 0, 0},
    {{{0, 1, 1, 0, 1}, {0, -1, -1, 1, 0}, {0, 1, -1, 1, 1}}, 1, 0, 0},
    {{{0, 1, 1, 0, 1}, {0, -1, 1, 0, 0}, {0, -1, -1, 1, 0}}, 1, 0, 0},
};

// The front pair faces +y, with u following x and v running against z, so z = -1 is v 1.
constexpr FACE kXZPlane[4] = {
    {{{-1, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {-1, 0, -1, 0, 1}}, 0, 1, 0},
    {{{1, 0, 1, 1, 0}, {1, 0, -1, 1, 1}, {-1, 0, -1, 0, 1}}, 0, 1, 0},
    {{{-1, 0, -1, 1, 1}, {1, 0, -1, 0, 1}, {-1, 0, 1, 1, 0}}, 0, -1, 0},
    {{{1, 0, 1, 0, 0}, {-1, 0, 1, 1, 0}, {1, 0, -1, 0, 1}}, 0, -1, 0},
};

}  // namespace

GRPELEMENT* GRPOBJECTBUILDER::CreatePlane(int orientation, bool backFaces) {
  GRPELEMENT* element = BUILDERFACTORY::NewElementWithMesh();
  if (!element) return nullptr;
  // Only 1 and 2 are told apart; any other orientation, 0 included, yields the XZ plane.
  const FACE* table = orientation == 1 ? kXYPlane : orientation == 2 ? kYZPlane : kXZPlane;
  // The front faces come first in each table, so a count of 2 simply stops before the back ones.
  if (!TABLEDFACES::Fill(element->GetMesh(), table, backFaces ? 4 : 2)) {
    delete element;
    return nullptr;
  }
  return element;
}
