// Rectangles, rounded rectangles and their borders: the backgrounds and
// frames of the widget UI.
#include <memory>
#include <new>

#include "BUILDERFACTORY.h"
#include "GRPOBJECTBUILDER.h"
#include "TABLEDFACES.h"

namespace {

// x / extent, or 0 for a zero extent.
float Fraction(float x, float extent) { return extent != 0.0f ? x / extent : 0.0f; }

// u = x / width · uScale + uOffset and v alike, for every vertex.
void MapTextureCoordinates(GRPELEMENT* element, float width, float height, float uScale, float vScale, float uOffset,
                           float vOffset) {
  GRPMESH* mesh = element->GetMesh();
  GRPMESH::VERTEX* vertices = mesh ? mesh->GetVertices() : nullptr;
  if (!vertices) return;
  for (int32_t i = 0; i < mesh->GetVertexCount(); ++i) {
    // Coordinates come from position alone and replace whatever the builder wrote. With width 200,
    // uScale 2 and uOffset 0.5, x = 50 gives 0.25 · 2 + 0.5 = 1.
    vertices[i].texCoord[0] = Fraction(vertices[i].position[0], width) * uScale + uOffset;
    vertices[i].texCoord[1] = Fraction(vertices[i].position[1], height) * vScale + vOffset;
  }
}

// A shape holding the rounded-rectangle contour (0,0)–(width,height).
std::unique_ptr<GRPSHAPE> RoundedRectangleShape(float width, float height, float radius, int edgeMask) {
  std::unique_ptr<GRPSHAPE> shape(new (std::nothrow) GRPSHAPE);
  if (!shape) return nullptr;
  GRPSPLINE* contour = GRPOBJECTBUILDER::CreateRoundedRectangleShape(GRPPOINT(0.0f, 0.0f, 0.0f),
                                                                     GRPPOINT(width, height, 0.0f), radius, edgeMask);
  // Returning here also frees the shape, which the unique_ptr still holds.
  if (!contour) return nullptr;
  shape->AddContour(contour);
  return shape;
}

}  // namespace

// The rectangle spans (0,0) to (width,height) at z = 0 and has front faces only, facing +z.
GRPELEMENT* GRPOBJECTBUILDER::CreateRectangle(float width, float height, float uScale, float vScale, float uOffset,
                                              float vOffset) {
  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh) {
    // The mesh is created before anything is attached, so a failure here leaves just the bare
    // element to delete.
    delete element;
    return nullptr;
  }
  element->SetInstance(false);
  element->SetMesh(mesh);
  // Scale sets the size of the texture window and offset its start: uScale 0.5 with uOffset 0.25
  // covers u from 0.25 to 0.75.
  const float u0 = uOffset, u1 = uScale + uOffset, v0 = vOffset, v1 = vScale + vOffset;
  // Both triangles share the diagonal from (0,height) to (width,0) and repeat its corners with
  // equal texture coordinates, so the texture runs on across it.
  const TABLEDFACES::FACE faces[2] = {
      {{{0, height, 0, u0, v1}, {width, 0, 0, u1, v0}, {width, height, 0, u1, v1}}, 0, 0, 1},
      {{{0, height, 0, u0, v1}, {0, 0, 0, u0, v0}, {width, 0, 0, u1, v0}}, 0, 0, 1},
  };
  if (!TABLEDFACES::Fill(mesh, faces, 2)) {
    delete element;
    return nullptr;
  }
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateRoundedRectangle(float width, float height, float radius, float uScale,
                                                     float vScale, float uOffset, float vOffset) {
  // Without a radius two triangles are enough, and their corners get the same texture coordinates
  // the mapping below would compute.
  if (radius <= 0.0f) return CreateRectangle(width, height, uScale, vScale, uOffset, vOffset);
  std::unique_ptr<GRPSHAPE> shape = RoundedRectangleShape(width, height, radius, 15);
  if (!shape) return nullptr;
  // A clipper of its own with default settings, so the shared one's
  // configuration does not leak into widget backgrounds.
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR algorithm;
  // The shape and the algorithm are locals that end with this call, so the element must not keep
  // pointers to either.
  GRPELEMENT* element = BuildElement(shape.get(), &algorithm);
  if (element) MapTextureCoordinates(element, width, height, uScale, vScale, uOffset, vOffset);
  return element;
}

namespace {

// The band of the given thickness outside the masked edges.
GRPELEMENT* BuildBorder(GRPOBJECTBUILDER* builder, float width, float height, float radius, float thickness,
                        int edgeMask) {
  // There is no shortcut for a zero radius here, unlike in CreateRoundedRectangle; the contour is
  // always built.
  std::unique_ptr<GRPSHAPE> shape = RoundedRectangleShape(width, height, radius, edgeMask);
  if (!shape) return nullptr;
  GRPOBJECTBUILDERALGORITHMSTROKE stroke;
  // With inner width 0 the inner edge lies on the contour itself, so the band grows to one side
  // only, by the full thickness.
  stroke.SetInnerWidth(0.0f);
  stroke.SetOuterWidth(thickness);
  // Mitre moves the end of the previous segment to where the neighbouring edges cross, keeping
  // corners sharp. At a right angle with thickness 4, the outer corner ends up 4 away in both x
  // and y.
  stroke.SetJoinMode(GRPOBJECTBUILDERALGORITHMSTROKE::JOIN_MITRE);
  // The stroke reads only the first contour of a shape, which is the single one added here.
  return builder->BuildElement(shape.get(), &stroke);
}

}  // namespace

GRPELEMENT* GRPOBJECTBUILDER::CreateRoundedRectangleBorder(float width, float height, float radius, float thickness,
                                                           int edgeMask, float uScale, float vScale, float uOffset,
                                                           float vOffset) {
  GRPELEMENT* element = BuildBorder(this, width, height, radius, thickness, edgeMask);
  // Mapping is relative to the rectangle, not to the band, so vertices outside it leave the usual
  // range: at width 200 with scale 1 and offset 0, x = -10 gives u = -0.05.
  if (element) MapTextureCoordinates(element, width, height, uScale, vScale, uOffset, vOffset);
  return element;
}

// Same geometry as CreateRoundedRectangleBorder but without remapping. The stroke's front faces
// set u to 1 on the outer edge and 0 on the inner, with v at 0, so a texture runs across the band
// instead of over the rectangle.
GRPELEMENT* GRPOBJECTBUILDER::CreateBorder(float width, float height, float radius, float thickness, int edgeMask) {
  return BuildBorder(this, width, height, radius, thickness, edgeMask);
}
