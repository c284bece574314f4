// Contour primitives: rounded-rectangle edges, Bezier curves, lines,
// sectors and ellipses as contours of line points (index 0) that the
// outline pipeline turns into meshes.
#include <cmath>
#include <memory>
#include <new>

#include "GRPOBJECTBUILDER.h"

namespace {

using POINT = GRPSPLINE::POINT;

// The records of a rounded-rectangle contour while it is written.
class EDGEWRITER {
 public:
  // The contour is borrowed: the writer never deletes it, so it must outlive the writer.
  explicit EDGEWRITER(GRPSPLINE* contour) : contour(contour) {}
  void Line(float x, float y) { Add(POINT::LINE, x, y); }
  // A quadratic corner from (x0, y0) to (x1, y1) pulled towards (cx, cy).
  void Corner(float x0, float y0, float x1, float y1, float cx, float cy) {
    // Both ends go in before the control point, so the control is the last of the three records,
    // not the middle one.
    Add(POINT::QUADRATIC, x0, y0);
    Add(POINT::QUADRATIC, x1, y1);
    Add(POINT::CONTROL, cx, cy);
  }
  bool Complete() const { return complete; }

 private:
  void Add(int32_t type, float x, float y) {
    // The first failed AddPoint clears the flag and later calls add nothing, so callers can write
    // a whole outline and test Complete once at the end.
    if (complete) complete = contour->AddPoint(type, 0, x, y, 0.0f, 0.0f);
  }
  GRPSPLINE* contour;
  bool complete = true;
};

// Radius 0: fixed point lists by the whole mask value.
void WriteSquareEdges(EDGEWRITER& out, int mask, float x1, float y1, float x2, float y2) {
  // Bit 1 is the top edge (y2), 2 the right, 4 the left and 8 the bottom. Mask 5, left and top,
  // runs (x1, y1), (x1, y2), (x2, y2), the shared corner written once.
  switch (mask) {
    case 1: out.Line(x1, y2), out.Line(x2, y2); break;
    case 2: out.Line(x2, y2), out.Line(x2, y1); break;
    case 3: out.Line(x1, y2), out.Line(x2, y2), out.Line(x2, y1); break;
    case 4: out.Line(x1, y1), out.Line(x1, y2); break;
    case 5: out.Line(x1, y1), out.Line(x1, y2), out.Line(x2, y2); break;
    case 7: out.Line(x1, y1), out.Line(x1, y2), out.Line(x2, y2), out.Line(x2, y1); break;
    case 8: out.Line(x2, y1), out.Line(x1, y1); break;
    case 10: out.Line(x2, y2), out.Line(x2, y1), out.Line(x1, y1); break;
    case 11: out.Line(x1, y2), out.Line(x2, y2), out.Line(x2, y1), out.Line(x1, y1); break;
    case 12: out.Line(x2, y1), out.Line(x1, y1), out.Line(x1, y2); break;
    case 13: out.Line(x2, y1), out.Line(x1, y1), out.Line(x1, y2), out.Line(x2, y2); break;
    case 14: out.Line(x2, y2), out.Line(x2, y1), out.Line(x1, y1), out.Line(x1, y2); break;
    case 15: {
      // Closed: it starts and ends in the middle of the top edge.
      const float middle = (x1 + x2) / 2.0f;
      out.Line(middle, y2), out.Line(x2, y2), out.Line(x2, y1), out.Line(x1, y1), out.Line(x1, y2);
      out.Line(middle, y2);
      break;
    }
    default:  // 6 and 9 (two parallel edges), 0, above 15 and negative: nothing
      break;
  }
}

// Any other radius: edges clockwise (y up) from the top of the right edge,
// corners rounded where both their edges are drawn.
void WriteRoundedEdges(EDGEWRITER& out, int mask, float x1, float y1, float x2, float y2, float r) {
  // Bits are tested one by one here, so higher ones are ignored: 17 draws the top edge, while the
  // square version writes nothing for it.
  const bool top = mask & 1, right = mask & 2, left = mask & 4, bottom = mask & 8;
  if (right) out.Line(x2, y2 - r), out.Line(x2, y1 + r);
  if (right && bottom) out.Corner(x2, y1 + r, x2 - r, y1, x2, y1);
  if (bottom) {
    // With a right edge, the corner above has already supplied (x2 - r, y1); without one, the
    // bottom edge must write its own start.
    if (!right) out.Line(x2 - r, y1);
    out.Line(x1 + r, y1);
  }
  if (left && bottom) out.Corner(x1 + r, y1, x1, y1 + r, x1, y1);
  if (left) {
    if (!bottom) out.Line(x1, y1);
    out.Line(x1, y2 - r);
  }
  if (left && top) out.Corner(x1, y2 - r, x1 + r, y2, x1, y2);
  if (top) {
    if (!left) out.Line(x1 + r, y2);
    out.Line(x2 - r, y2);
  }
  // This corner comes last because the walk begins at the right edge: it ends on (x2, y2 - r), the
  // first point written, which closes the full outline.
  if (right && top) out.Corner(x2 - r, y2, x2, y2 - r, x2, y2);
}

}  // namespace

// ================================================================ rounded rectangles

GRPSPLINE* GRPOBJECTBUILDER::CreateRoundedRectangleShape(GRPPOINT from, GRPPOINT to, float radius, int edgeMask) {
  std::unique_ptr<GRPSPLINE> contour(new (std::nothrow) GRPSPLINE);
  if (!contour) return nullptr;
  const float x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
  EDGEWRITER out(contour.get());
  if (radius == 0.0f) {
    WriteSquareEdges(out, edgeMask, x1, y1, x2, y2);
  } else {
    float rx = radius, ry = radius;
    // Each axis limits the radius to half its side, and the smaller result serves both, so corners
    // stay circular in extent. A 10 by 4 rectangle with radius 3 keeps rx = 3, gets ry = 2 and
    // uses 2.
    if (static_cast<double>(radius) > (x2 - x1) / 2.0) rx = (x2 - x1) / 2.0f;
    if (static_cast<double>(radius) > (y2 - y1) / 2.0) ry = (y2 - y1) / 2.0f;
    WriteRoundedEdges(out, edgeMask, x1, y1, x2, y2, rx < ry ? rx : ry);
  }
  if (!out.Complete()) return nullptr;
  // The contour with the curve records is only an intermediate and is deleted on return; the
  // caller receives the result of flattening it.
  return FlattenContour(contour.get(), 10);
}

// ================================================================ curves and lines

GRPSPLINE* GRPOBJECTBUILDER::CreateBezierSpline(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps) {
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE;
  if (!contour) return nullptr;
  contour->curveSteps = static_cast<int32_t>(steps);
  // Zero steps makes this infinite, but the loop adds its only point while t is still 0, so the
  // result is the start point alone.
  const float step = 1.0f / static_cast<float>(steps);
  float t = 0.0f;
  for (unsigned i = 0; i <= steps; ++i) {
    const float s = 1.0f - t;
    // Quadratic Bezier weights, which sum to 1: at t = 0.5 they are 0.25, 0.5 and 0.25 for start,
    // control and end.
    const float a = s * s, b = 2.0f * s * t, c = t * t;
    if (!contour->AddPoint(GRPSPLINE::POINT::LINE, 0, a * start.x + b * control.x + c * end.x,
                           a * start.y + b * control.y + c * end.y, a * start.z + b * control.z + c * end.z, 0.0f)) {
      delete contour;
      return nullptr;
    }
    // t is a running sum, so the last point can miss the end by rounding when the step is not
    // exact in binary; 4 steps of 0.25 reach it exactly.
    t += step;
    if (i == steps) break;  // steps = UINT_MAX must not wrap the counter
  }
  return contour;
}

// Both points get z = 1, whatever z the arguments carry. The contour is handed to the caller only
// once both are in; a failure deletes it and returns null.
GRPSPLINE* GRPOBJECTBUILDER::CreateLineContour(GRPPOINT a, GRPPOINT b) {
  std::unique_ptr<GRPSPLINE> contour(new (std::nothrow) GRPSPLINE);
  if (!contour) return nullptr;
  if (!contour->AddPoint(POINT::LINE, 0, a.x, a.y, 1.0f, 0.0f) ||
      !contour->AddPoint(POINT::LINE, 0, b.x, b.y, 1.0f, 0.0f))
    return nullptr;
  return contour.release();
}

// ================================================================ sectors and ellipses

GRPSPLINE* GRPOBJECTBUILDER::CreateSectorContour(GRPPOINT centre, float radius, float startDegrees, float endDegrees,
                                                 unsigned segments) {
  std::unique_ptr<GRPSPLINE> contour(new (std::nothrow) GRPSPLINE);
  if (!contour) return nullptr;
  if (!contour->AddPoint(POINT::LINE, 0, centre.x, centre.y, 0.0f, 0.0f)) return nullptr;
  // No segments: the single arc point at the start angle (0 × ∞ would make
  // it NaN).
  const float step = segments ? (endDegrees - startDegrees) / static_cast<float>(segments) : 0.0f;
  // The exit test follows the add, so segments + 1 arc points are written and a count of UINT_MAX
  // still ends.
  for (unsigned i = 0;; ++i) {
    // Sine gives x and cosine y, so 0 degrees points up (+y) and angles grow clockwise. Each angle
    // is worked out from i, so rounding does not build up: 0 to 90 in 2 segments gives 0, 45 and
    // 90.
    const float angle = (startDegrees + static_cast<float>(i) * step) * 3.141592f / 180.0f;
    if (!contour->AddPoint(POINT::LINE, 0, centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle),
                           0.0f, 0.0f))
      return nullptr;
    if (i == segments) break;
  }
  // Returning to the centre closes the outline, which makes segments + 3 records in all.
  if (!contour->AddPoint(POINT::LINE, 0, centre.x, centre.y, 0.0f, 0.0f)) return nullptr;
  return contour.release();
}

GRPSPLINE* GRPOBJECTBUILDER::CreateEllipseContour(GRPPOINT centre, float radius, float xScale, unsigned segments) {
  std::unique_ptr<GRPSPLINE> contour(new (std::nothrow) GRPSPLINE);
  if (!contour) return nullptr;
  // Fewer than three sides would enclose no area; the clamp also keeps the division below away
  // from zero.
  if (segments < 3) segments = 3;
  const float step = 360.0f / static_cast<float>(segments);
  float degrees = 0.0f;
  for (unsigned i = 0;; ++i) {
    const float a = degrees * 0.017453289f;
    if (!contour->AddPoint(POINT::LINE, 0, xScale * radius * (std::sin(a) + centre.x),
                           radius * (std::cos(a) + centre.y), centre.z, 0.0f))
      return nullptr;
    // Leaving after the add writes a point at about 360 degrees, which repeats the first up to
    // rounding and closes the outline: 4 segments give 5 records.
    if (i == segments) break;
    degrees += step;
  }
  return contour.release();
}

// An x scale of 1 leaves both axes equal; the minimum of three segments applies here too.
GRPSPLINE* GRPOBJECTBUILDER::CreateCircleContour(GRPPOINT centre, float radius, unsigned segments) {
  return CreateEllipseContour(centre, radius, 1.0f, segments);
}
