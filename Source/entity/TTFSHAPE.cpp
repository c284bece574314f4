// QUORL::TTF: the outline path, glyph outlines as GRPSHAPE contours.
#include <vector>

#include "GRPSHAPE.h"
#include "TTF.h"

namespace QUORL {

namespace {

// Turns stb_truetype outlines into two forms kept by glyph index: plain vertex lists in outlines
// and GRPSHAPE contours in shapes. The BuildShape without arguments fills both maps in one pass
// over the font and then sets STATE_OUTLINES, while the indexed one converts a single glyph and
// hands back a new shape without storing it. Both ask GlyphFits before stb_truetype walks a glyph.
// GetOutline and GetShape only look up, so they return null for a glyph that has no entry.
TTF::VERTEX FromStb(const stbtt_vertex& v) {
  TTF::VERTEX vertex;
  vertex.type = v.type;
  vertex.x = float(v.x);
  vertex.y = float(v.y);
  vertex.cx = float(v.cx);
  vertex.cy = float(v.cy);
  vertex.cx1 = float(v.cx1);
  vertex.cy1 = float(v.cy1);
  return vertex;
}

// The contour a curve or line continues: the last one, or a new one when a
// broken outline draws before its first move.
GRPSPLINE* Continue(GRPSHAPE& shape) {
  if (shape.contours.empty()) shape.AddContour(new GRPSPLINE);
  return shape.contours.back();
}

}  // namespace

GRPSHAPE* TTF::BuildShape(int32_t glyphIndex) {
  if (state < STATE_INITIALISED || glyphIndex < 0 || glyphIndex >= fontInfo.numGlyphs) return nullptr;
  if (!GlyphFits(glyphIndex)) return nullptr;
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetGlyphShape(&fontInfo, glyphIndex, &vertices);
  // A glyph without vertices, such as a usual space, gives null rather than an empty shape.
  if (count <= 0 || !vertices) {
    stbtt_FreeShape(&fontInfo, vertices);
    return nullptr;
  }
  GRPSHAPE* shape = new GRPSHAPE;
  // An stb_truetype vertex holds only its end point and controls, so a curve's start has to be
  // carried over from the vertex before.
  float previousX = 0, previousY = 0;
  for (int i = 0; i < count; ++i) {
    const TTF::VERTEX v = FromStb(vertices[i]);
    switch (v.type) {
      case STBTT_vmove: {
        GRPSPLINE* contour = new GRPSPLINE;
        contour->AddPoint(GRPSPLINE::POINT::LINE, v.x, v.y);
        shape->AddContour(contour);
        break;
      }
      case STBTT_vline: Continue(*shape)->AddPoint(GRPSPLINE::POINT::LINE, v.x, v.y); break;
      case STBTT_vcurve: {
        GRPSPLINE* contour = Continue(*shape);
        // Quadratics are stored as start, end, control, but cubics as start, two controls, end. A
        // move to (0,0) and a curve to (10,0) with control (5,8) adds LINE (0,0), QUADRATIC (0,0),
        // QUADRATIC (10,0), CONTROL (5,8).
        contour->AddPoint(GRPSPLINE::POINT::QUADRATIC, previousX, previousY);
        contour->AddPoint(GRPSPLINE::POINT::QUADRATIC, v.x, v.y);
        contour->AddPoint(GRPSPLINE::POINT::CONTROL, v.cx, v.cy);
        break;
      }
      case STBTT_vcubic: {
        GRPSPLINE* contour = Continue(*shape);
        contour->AddPoint(GRPSPLINE::POINT::CUBIC, previousX, previousY);
        contour->AddPoint(GRPSPLINE::POINT::CONTROL, v.cx, v.cy);
        contour->AddPoint(GRPSPLINE::POINT::CONTROL, v.cx1, v.cy1);
        contour->AddPoint(GRPSPLINE::POINT::CUBIC, v.x, v.y);
        break;
      }
      default: break;
    }
    previousX = v.x;
    previousY = v.y;
  }
  stbtt_FreeShape(&fontInfo, vertices);
  // CFF outlines run the other way round from TrueType ones.
  if (fontInfo.cff.size > 0) shape->ReverseAll();
  return shape;
}

void TTF::BuildShape() {
  // Makes the pass run once: a call during it or after it returns at once.
  if (state < STATE_INITIALISED || buildingShapes || state == STATE_OUTLINES) return;
  buildingShapes = true;
  if (scale == 0) SetPixelHeight(AtlasPixelHeight);
  for (int32_t index = 0; index < fontInfo.numGlyphs; ++index) {
    if (!GlyphFits(index)) continue;
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&fontInfo, index, &vertices);
    // An index already present keeps its GLYPH, so no stored pointer is overwritten.
    if (count > 0 && vertices && !outlines.count(index)) {
      GLYPH* outline = new GLYPH;
      outline->key = uint32_t(index);
      outline->outline.reserve(size_t(count));
      for (int i = 0; i < count; ++i) outline->outline.push_back(FromStb(vertices[i]));
      outlines[index] = outline;
    }
    stbtt_FreeShape(&fontInfo, vertices);
    // The indexed BuildShape fetches its own vertices, so the list above can be freed first. Null
    // results are not stored.
    if (!shapes.count(index))
      if (GRPSHAPE* shape = BuildShape(index)) shapes[index] = shape;
  }
  state = STATE_OUTLINES;
  buildingShapes = false;
}

const TTF::GLYPH* TTF::GetOutline(int32_t glyphIndex) const {
  const auto found = outlines.find(glyphIndex);
  return found != outlines.end() ? found->second : nullptr;
}

GRPSHAPE* TTF::GetShape(int32_t glyphIndex) const {
  const auto found = shapes.find(glyphIndex);
  return found != shapes.end() ? found->second : nullptr;
}

}  // namespace QUORL
