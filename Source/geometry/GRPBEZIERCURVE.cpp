// One cubic Bezier segment of four control points, evaluated by de Casteljau.
#include "GRPBEZIERSPLINE.h"

#include "GRPSHAPE.h"
#include "LOG.h"

namespace {

// GRPPOINT::Lerp2D, written out so that the animation curves' per-frame
// evaluation needs no calls: (1 − t)·a + t·b on x and y, z 0.
inline void Lerp2D(GRPPOINT& out, const GRPPOINT& a, const GRPPOINT& b, float t) {
  const float s = 1.0f - t;
  out.index = 0;
  out.x = s * a.x + t * b.x;
  out.y = s * a.y + t * b.y;
  out.z = 0.0f;
  out.w = 0.0f;
}

}  // namespace

GRPPOINT GRPBEZIERCURVE::Evaluate(const CONTROLLIST* /*list*/, float t) {
  Lerp2D(Q0, P0, P1, t);
  Lerp2D(Q1, P1, P2, t);
  Lerp2D(Q2, P2, P3, t);
  Lerp2D(R0, Q0, Q1, t);
  Lerp2D(R1, Q1, Q2, t);
  Lerp2D(S, R0, R1, t);
  return S;
}

GRPPOINT GRPBEZIERCURVE::EvaluateCompact(float t) {
  Q1 = GRPPOINT::Lerp2D(P1, P2, t);
  const GRPPOINT q0 = GRPPOINT::Lerp2D(P0, P1, t);
  const GRPPOINT q2 = GRPPOINT::Lerp2D(P2, P3, t);
  return GRPPOINT::Lerp2D(GRPPOINT::Lerp2D(q0, Q1, t), GRPPOINT::Lerp2D(Q1, q2, t), t);
}

void GRPBEZIERCURVE::SetFromSpline(const GRPSPLINE* contour) {
  if (contour == nullptr || contour->points.size() < 4) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPBEZIERCURVE::SetFromSpline",
                        "a cubic segment needs 4 records, the contour holds %d",
                        contour == nullptr ? 0 : static_cast<int>(contour->points.size()));
    return;
  }
  P0 = contour->points[0]->point;
  P1 = contour->points[1]->point;
  P2 = contour->points[2]->point;
  P3 = contour->points[3]->point;
}

void GRPBEZIERCURVE::SetControlPoints(const GRPPOINT& p0, const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3) {
  P0 = p0;
  P1 = p1;
  P2 = p2;
  P3 = p3;
}
