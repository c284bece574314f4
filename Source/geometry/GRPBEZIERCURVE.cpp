// One cubic Bezier segment of four control points, evaluated by de Casteljau.
#include "GRPBEZIERSPLINE.h"

#include "GRPSHAPE.h"
#include "LOG.h"

GRPPOINT GRPBEZIERCURVE::Evaluate(const CONTROLLIST* /*list*/, float t) {
  Q0 = GRPPOINT::Lerp2D(P0, P1, t);
  Q1 = GRPPOINT::Lerp2D(P1, P2, t);
  Q2 = GRPPOINT::Lerp2D(P2, P3, t);
  R0 = GRPPOINT::Lerp2D(Q0, Q1, t);
  R1 = GRPPOINT::Lerp2D(Q1, Q2, t);
  S = GRPPOINT::Lerp2D(R0, R1, t);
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
