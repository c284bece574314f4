// Bezier splines of any degree: the Bernstein sum, control lists built from
// a contour's cubic segments, sampling and the amplitude helper.
#include "GRPBEZIERSPLINE.h"

#include <cmath>
#include <new>

#include "GRPSHAPE.h"
#include "GRPSTRING.h"
#include "LOG.h"

// ================================================================ lifetime and control lists

GRPBEZIERSPLINE::~GRPBEZIERSPLINE() { DeleteControlLists(controlLists); }

// The point copies were made with new in BuildControlLists and belong to their list, so they are
// freed before the list that holds the pointers to them. A pointer taken from the lists earlier,
// as currentList is, must not be used afterwards.
void GRPBEZIERSPLINE::DeleteControlLists(ZVECTOR<CONTROLLIST*>& lists) {
  for (uint32_t i = 0; i < lists.GetSize(); ++i) {
    CONTROLLIST* list = lists.Get(i);
    if (list == nullptr) continue;
    list->DeleteContents();
    delete list;
  }
  lists.DeleteAll();
}

// Appends to lists, and the caller must free what was added with DeleteControlLists. Seven records
// with CUBIC at 0, 3 and 6 give two lists, records 0–3 and 3–6; record 6 is the last, so it opens
// no third one. An empty contour or one with another type first adds nothing.
void GRPBEZIERSPLINE::BuildControlLists(const GRPSPLINE* contour, ZVECTOR<CONTROLLIST*>& lists, const char* source) {
  if (contour == nullptr || contour->points.empty()) return;
  if (contour->points[0]->type != GRPSPLINE::POINT::CUBIC) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, source, "contour does not start with a cubic anchor (type %d)",
                        static_cast<int>(contour->points[0]->type));
    return;
  }
  const size_t count = contour->points.size();
  CONTROLLIST* last = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const GRPSPLINE::POINT* record = contour->points[i];
    const GRPPOINT point(record->point.x, record->point.y, record->point.z);
    if (last == nullptr) {
      last = new CONTROLLIST;
      lists.Add(last);
    }
    last->Add(new GRPPOINT(point));
    // A cubic anchor inside the contour also opens the next segment, which
    // starts with its own copy of the anchor.
    if (i > 0 && i + 1 < count && record->type == GRPSPLINE::POINT::CUBIC) {
      last = new CONTROLLIST;
      lists.Add(last);
      last->Add(new GRPPOINT(point));
    }
  }
}

void GRPBEZIERSPLINE::SetFromSpline(const GRPSPLINE* contour) {
  BuildControlLists(contour, controlLists, "GRPBEZIERSPLINE::SetFromSpline");
  // GetPoint, GetY and InterpolateBezierAmplitude read only this list, so they see the first
  // segment, while Sample walks them all.
  currentList = controlLists.Get(0);
}

// ================================================================ evaluation

float GRPBEZIERSPLINE::Factorial(float x) {
  // Covers 0! as well, which Binomial needs at k = 0 and k = n. The largest factorial a float can
  // hold is 34!.
  if (x <= 1.0f) return 1.0f;
  float product = 1.0f;
  for (float a = 1.0f; a <= x; a += 1.0f) product *= a;
  return product;
}

float GRPBEZIERSPLINE::Binomial(float n, float k) {
  const float denominator = Factorial(k) * Factorial(n - k);
  if (denominator == 0.0f) return 0.0f;
  return Factorial(n) / denominator;
}

// Weights each point by C(n,i)·(1 − t)^(n−i)·t^i, the degree n being one less than the point
// count: four points at t = 0.5 weigh 1/8, 3/8, 3/8, 1/8. z is not summed. An empty list makes n =
// −1, so the loop is skipped and the default point comes back.
GRPPOINT GRPBEZIERSPLINE::Evaluate(const CONTROLLIST* list, float t) {
  GRPPOINT result;
  if (list == nullptr) return result;
  const int n = static_cast<int>(list->GetSize()) - 1;
  for (int i = 0; i <= n; ++i) {
    const GRPPOINT* p = list->Get(static_cast<uint32_t>(i));
    if (p == nullptr) continue;
    const float binomial = Binomial(static_cast<float>(n), static_cast<float>(i));
    // pow(0, 0) is 1, so at t = 0 and t = 1 the end point gets its full weight.
    const float falling = static_cast<float>(std::pow(1.0 - t, n - i));
    const float rising = static_cast<float>(std::pow(static_cast<double>(t), i));
    result.x += p->x * binomial * falling * rising;
    result.y += p->y * binomial * falling * rising;
  }
  return result;
}

GRPPOINT GRPBEZIERSPLINE::GetPoint(float t) { return Evaluate(currentList, t); }

float GRPBEZIERSPLINE::GetY(float t) { return GetPoint(t).y; }

float GRPBEZIERSPLINE::InterpolateBezierAmplitude(float t) {
  if (currentList == nullptr) return 0.0f;
  const int n = static_cast<int>(currentList->GetSize()) - 1;
  float amplitude = 0.0f;
  for (int i = 0; i <= n; ++i) {
    const GRPPOINT* p = currentList->Get(static_cast<uint32_t>(i));
    if (p == nullptr) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPBEZIERSPLINE::InterpolateBezierAmplitude",
                          "float InterpolateBezierAmplitude(float) : pointtempo is null");
      continue;
    }
    // Leaving out the end point that carries all the weight makes the amplitude 0 at t = 0 and t =
    // 1, where GetY would return that point's y.
    if ((i == 0 && t == 0.0f) || (i == n && t == 1.0f)) continue;
    const float binomial = Binomial(static_cast<float>(n), static_cast<float>(i));
    const float falling = static_cast<float>(std::pow(1.0 - t, n - i));
    const float rising = static_cast<float>(std::pow(static_cast<double>(t), i));
    amplitude += p->y * binomial * falling * rising;
  }
  return amplitude;
}

// ================================================================ sampling

GRPSPLINE* GRPBEZIERSPLINE::Sample(const GRPSPLINE* contour, int steps) {
  GRPSPLINE* result = new (std::nothrow) GRPSPLINE;
  if (result == nullptr) return nullptr;
  // Five steps give n = 4 and t = 0, 0.25, 0.5, 0.75, 1; one step or fewer still takes both ends.
  const float n = steps > 1 ? static_cast<float>(steps - 1) : 1.0f;
  const float increment = 1.0f / n;
  ZVECTOR<CONTROLLIST*> lists;
  BuildControlLists(contour, lists, "GRPBEZIERSPLINE::Sample");
  // At most n + 1 points a segment: with steps in the tens of millions the
  // increment falls below half a float step of t, which then stops growing.
  const int64_t most = static_cast<int64_t>(n) + 1;
  // Neighbouring segments share an anchor, so it can appear twice in the result, ending one run
  // and starting the next.
  for (uint32_t l = 0; l < lists.GetSize(); ++l) {
    int64_t taken = 0;
    for (float t = 0.0f; t <= 1.0f && taken < most; t += increment, ++taken) {
      const GRPPOINT p = Evaluate(lists.Get(l), t);
      result->AddPoint(GRPSPLINE::POINT::LINE, 0, p.x, p.y, p.z, 0.0f);
    }
  }
  // The lists are local to this call and the result holds only evaluated coordinates, so they can
  // go before it is handed to the caller.
  DeleteControlLists(lists);
  return result;
}

void GRPBEZIERSPLINE::Debug() {
  GRPSTRING text;
  for (float t = 0.0f; t < 1.0f; t += 0.01f) text.AddFormat(u"%f,", static_cast<double>(GetY(t)));
  // Unformatted: the line is longer than the formatter's 500 units.
  QUORL::DEBUG::PrintLineW(QUORL::DEBUG::LEVEL_INFO, "GRPBEZIERSPLINE::Debug", text.Get());
}
