// Retained-layer fonts: glyph elements, the triangulated outlines every text
// of a font copies or shares.
#include <memory>
#include <new>
#include <string>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFONT.h"
#include "GRPMAPPINGPROJECTION.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSHAPE.h"

namespace {

// Null when there is no platform factory or it has no graphics factory; the helpers below then
// create plain objects with new.
GRPFACTORY* Graphics() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetGraphicsFactory() : nullptr;
}

GRPMESH* NewMesh() {
  GRPFACTORY* graphics = Graphics();
  return graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
}

// An element owning a new empty mesh, or null.
GRPELEMENT* NewElementWithMesh() {
  GRPFACTORY* graphics = Graphics();
  GRPELEMENT* element = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
  if (!element) return nullptr;
  GRPMESH* mesh = NewMesh();
  if (!mesh) {
    // Nothing else holds the element yet, so it would leak if only null were returned.
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  return element;
}

}  // namespace

// Builds a new element at each call and hands it to the caller, who owns it. Null means that the
// font has no such glyph or that a needed step failed.
GRPELEMENT* GRPFONT::CreateGlyphElement(uint32_t codePoint) {
  GRPSHAPE* outline = GetOutline(codePoint);
  if (!outline) return nullptr;
  QUORL::TTF::METRICS metrics;
  // The file can be used without a check here, since GetOutline returns an outline only when a
  // file is open.
  file->GetGlyphMetricsEm(codePoint, metrics);

  // A glyph without contours, such as a space, still needs its advance and line metrics so that
  // text can move past it; emptyglyph marks that there is nothing to draw.
  if (outline->contours.empty()) {
    GRPELEMENT* blank = NewElementWithMesh();
    if (!blank) return nullptr;
    GRPBB& box = blank->GetBoundingBox();
    box.emptyglyph = true;
    box.advancewidth = metrics.advance;
    box.leftsidebearing = metrics.leftSideBearing;
    box.ascent = metrics.ascent;
    box.descent = metrics.descent;
    box.lineheight = lineHeight;
    return blank;
  }

  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // The cached outline stays with the font; the flattened and merged shapes are working copies
  // freed on return. The faces are triangulated from merged, while walls and stroke follow flat,
  // whose contours have not been through MergeHoles.
  std::unique_ptr<GRPSHAPE> flat(GRPOBJECTBUILDER::FlattenShape(outline, description.quality));
  std::unique_ptr<GRPSHAPE> merged(flat ? GRPOBJECTBUILDER::MergeHoles(flat.get()) : nullptr);
  std::unique_ptr<GRPELEMENT> result(NewElementWithMesh());
  if (!builder || !flat || !merged || !result) return nullptr;
  merged->NormalizeOrientation();

  std::unique_ptr<GRPELEMENT> front, back, sides, border;
  if (!merged->contours.empty()) {
    // A font's own ear clipper: the builder's shared one may be set up by
    // another thread between our settings and the build.
    GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
    if (description.front) {
      ear.SetFaceNormal(GRPVECTOR(0.0f, 0.0f, 1.0f));
      ear.SetZOffset(0.0f);
      front.reset(builder->BuildElement(merged.get(), &ear));
      if (!front) return nullptr;
    }
    if (description.back) {
      ear.SetFaceNormal(GRPVECTOR(0.0f, 0.0f, -1.0f));
      // The front lies at z 0 and the back at the extrusion depth, facing the other way, so the
      // walls built below span the gap between them.
      ear.SetZOffset(description.extrude);
      back.reset(builder->BuildElement(merged.get(), &ear));
      if (!back) return nullptr;
    }
  }
  if (!flat->contours.empty()) {
    if (description.extrude != 0.0f) {
      GRPOBJECTBUILDERALGORITHMEXTRUDE walls;
      walls.SetSegments(1);
      walls.SetDepth(description.extrude);
      walls.SetSideNormals(description.unifynormals);
      walls.SetInvertSideNormals(description.reversenormals);
      sides.reset(builder->BuildElement(flat.get(), &walls));
    }
    if (description.strokeouterwidth != 0.0f || description.strokeinnerwidth != 0.0f) {
      GRPOBJECTBUILDERALGORITHMSTROKE stroke;
      stroke.SetOuterWidth(description.strokeouterwidth);
      stroke.SetInnerWidth(description.strokeinnerwidth);
      stroke.SetDepth(description.strokedepth);
      border.reset(builder->BuildElement(flat.get(), &stroke));
      if (!border) return nullptr;
    }
  }

  // Parts that were not asked for are null and skipped. The others stay owned by their pointers
  // and are freed on return, after the merge.
  for (GRPELEMENT* part : {front.get(), back.get(), sides.get(), border.get()})
    if (part) result->Merge(part);
  result->SetRenderMode(4);
  // The projection runs before the positions are divided by SceneUnits, so it works on the
  // unscaled outline; swapping the two steps would change what it sees.
  GRPMAPPINGPROJECTIONCUBIC projection;
  projection.Project(result.get());

  GRPMESH* mesh = result->GetMesh();
  GRPMESH::VERTEX* vertices = mesh ? mesh->GetVertices() : nullptr;
  const int32_t count = vertices ? mesh->GetVertexCount() : 0;
  for (int32_t i = 0; i < count; ++i)
    for (float& coordinate : vertices[i].position) coordinate /= SceneUnits;

  // Has to follow the scaling, or the box would keep the unscaled size. The metrics written below
  // come from GetGlyphMetricsEm and are not divided.
  result->ComputeBoundingBox();
  GRPBB& box = result->GetBoundingBox();
  box.marginbeforex = box.marginafterx = box.marginbeforey = box.marginaftery = 0.0f;
  box.leftsidebearing = metrics.leftSideBearing;
  box.advancewidth = metrics.advance;
  box.ascent = metrics.ascent;
  box.descent = metrics.descent;
  box.lineheight = lineHeight;
  box.kerning = 0.0f;

  // Appended, not a literal + a temporary string: g++ 12 warns wrongly
  // (-Wrestrict) about the copy inside that operator.
  const std::string name = std::string("[").append(std::to_string(codePoint)).append("]");
  // The name holds the code point in decimal: the letter A, 65, becomes [65].
  result->SetName(name.c_str());
  result->SetInstance(false);
  return result.release();
}

// The outline only decides between null and a mesh and sets the emptyglyph mark; no vertices are
// filled in here, unlike in CreateGlyphElement. The caller owns the mesh.
GRPMESH* GRPFONT::CreateGlyphMesh(uint32_t codePoint) {
  GRPSHAPE* outline = GetOutline(codePoint);
  if (!outline) return nullptr;
  GRPMESH* mesh = NewMesh();
  if (mesh && outline->contours.empty()) mesh->GetBoundingBox().emptyglyph = true;
  return mesh;
}
