// Bezier curves in the plane.
//
// GRPBEZIERSPLINE evaluates a curve of any degree from a list of control
// points by the Bernstein sum, and samples the cubic segments of a contour
// (GRPSHAPE.h) into a contour of line points. GRPBEZIERCURVE holds exactly
// four control points and evaluates them by de Casteljau; keyframe curves keep
// one per cubic key segment and read its y.
//
// Everything works on x and y only: every point produced has z 0, w 0 and
// index 0. A curve writes its intermediate points into itself on every
// evaluation, so one curve must not be evaluated on two threads at once.
#pragma once

#include "GRPVECTOR.h"
#include "ZVECTOR.h"

class GRPSPLINE;

class GRPBEZIERSPLINE {
 public:
  using CONTROLLIST = ZVECTOR<GRPPOINT*>;

  GRPBEZIERSPLINE() = default;
  // Deletes every point of every control list, then the lists.
  virtual ~GRPBEZIERSPLINE();
  GRPBEZIERSPLINE(const GRPBEZIERSPLINE&) = delete;
  GRPBEZIERSPLINE& operator=(const GRPBEZIERSPLINE&) = delete;

  // ---- virtual interface
  // The Bernstein sum over the list's points (null entries skipped); the zero
  // point for a null list.
  virtual GRPPOINT Evaluate(const CONTROLLIST* list, float t);
  // Adds one control list per cubic segment of the contour, which must start
  // with a cubic anchor, and makes the first list the current one.
  virtual void SetFromSpline(const GRPSPLINE* contour);
  virtual float GetY(float t);

  // Evaluate (current control list, t) through the virtual operation.
  GRPPOINT GetPoint(float t);
  // A new contour of line points: each cubic segment sampled at t = 0, 1/n,
  // 2/n … while t ≤ 1, with n = steps − 1 (1 when steps ≤ 1) and t accumulated
  // in single precision (steps 10 → 10 points, 11 → 10, 30 → 29). The spline
  // is left unchanged; the caller owns the result.
  GRPSPLINE* Sample(const GRPSPLINE* contour, int steps);
  // The curve's y over the current list, but 0 at exactly t = 0 and t = 1.
  float InterpolateBezierAmplitude(float t);
  // About a hundred values of GetY on one level-1 line.
  void Debug();

  static float Factorial(float x);
  static float Binomial(float n, float k);

  const ZVECTOR<CONTROLLIST*>& GetControlLists() const { return controlLists; }
  const CONTROLLIST* GetCurrentControlList() const { return currentList; }

 protected:
  // One list per cubic segment; consecutive segments share their joining
  // anchor by value. A contour that does not start with a cubic anchor gives
  // no list (logged under the source given).
  static void BuildControlLists(const GRPSPLINE* contour, ZVECTOR<CONTROLLIST*>& lists, const char* source);
  static void DeleteControlLists(ZVECTOR<CONTROLLIST*>& lists);

  ZVECTOR<CONTROLLIST*> controlLists;
  CONTROLLIST* currentList = nullptr;
};

class GRPBEZIERCURVE : public GRPBEZIERSPLINE {
 public:
  GRPBEZIERCURVE() = default;
  ~GRPBEZIERCURVE() override = default;

  // De Casteljau through P, Q, R and S, ignoring the list; t outside [0, 1]
  // extrapolates. Final, so that callers holding a curve call it directly.
  GRPPOINT Evaluate(const CONTROLLIST* list, float t) final;
  // The first four records' points (all five values) into P0 … P3; a contour
  // of fewer records leaves them as they are (logged).
  void SetFromSpline(const GRPSPLINE* contour) override;

  void SetControlPoints(const GRPPOINT& p0, const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3);
  // The same point as Evaluate, keeping only Q1 of the intermediate points.
  GRPPOINT EvaluateCompact(float t);

  // Control points, written directly by the animation curves.
  GRPPOINT P0, P1, P2, P3;
  // Intermediate points of the last evaluation.
  GRPPOINT Q0, Q1, Q2;
  GRPPOINT R0, R1;
  GRPPOINT S;
};
