// Shapes: an ordered list of owned contours.
#include "GRPSHAPE.h"

#include <new>

#include "LOG.h"

// Builds and owns a list of contours, and answers questions about them as one figure. Points go to
// the last contour, so a further one has to be started with AddContour. Order matters: the first
// contour decides the orientation of the whole shape. The destructor deletes every contour in the
// list.
GRPSHAPE::GRPSHAPE(const std::vector<std::pair<float, float>>& points) {
  GRPSPLINE* contour = new (std::nothrow) GRPSPLINE;
  if (contour == nullptr) return;
  contours.push_back(contour);
  for (const auto& [x, y] : points) contour->AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
}

GRPSHAPE::~GRPSHAPE() { DeleteContours(); }

void GRPSHAPE::DeleteContours() {
  for (GRPSPLINE* contour : contours) delete contour;
  contours.clear();
}

// ================================================================ adding

bool GRPSHAPE::AddPoint(int32_t type, int index, float x, float y, float z, float w) {
  if (contours.empty()) {
    GRPSPLINE* contour = new (std::nothrow) GRPSPLINE;
    if (contour == nullptr) return false;
    contours.push_back(contour);
  }
  return contours.back()->AddPoint(type, index, x, y, z, w);
}

bool GRPSHAPE::AddPoint(int index, float x, float y, float z, float w) {
  return AddPoint(GRPSPLINE::POINT::LINE, index, x, y, z, w);
}

bool GRPSHAPE::AddPoint(float x, float y, float z) { return AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, z, 0.0f); }

// Takes ownership on success, so the contour must come from new and be added only once; the
// reference overload copies instead.
bool GRPSHAPE::AddContour(GRPSPLINE* contour) {
  if (contour == nullptr) return false;
  contours.push_back(contour);
  return true;
}

bool GRPSHAPE::AddContour(const GRPSPLINE& contour) {
  GRPSPLINE* copy = contour.Clone();
  if (copy == nullptr) return false;
  contours.push_back(copy);
  return true;
}

// ================================================================ copies and orientation

GRPSHAPE* GRPSHAPE::Clone() const {
  GRPSHAPE* copy = new (std::nothrow) GRPSHAPE;
  if (copy == nullptr) return nullptr;
  for (const GRPSPLINE* contour : contours) {
    GRPSPLINE* contourCopy = contour->Clone();
    if (contourCopy != nullptr) copy->contours.push_back(contourCopy);
  }
  return copy;
}

bool GRPSHAPE::NormalizeOrientation() {
  // Reversing all contours together keeps holes running opposite to their outline if they did
  // before.
  if (!contours.empty() && contours[0]->IsCounterClockwise()) ReverseAll();
  return true;
}

int GRPSHAPE::ReverseAll() {
  for (GRPSPLINE* contour : contours) contour->Reverse();
  return static_cast<int>(contours.size());
}

bool GRPSHAPE::ContainsPoint(float x, float y) const {
  const GRPSPLINE::POINT probe(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
  int count = 0;
  for (const GRPSPLINE* contour : contours)
    if (contour->ContainsPoint(&probe)) ++count;
  // Even-odd rule: a point in the outline alone counts 1 and is inside; one also within a hole
  // counts 2 and is outside.
  return (count & 1) != 0;
}

void GRPSHAPE::Print() const {
  for (size_t i = 0; i < contours.size(); ++i) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPSHAPE::Print", "Contour: %d", static_cast<int>(i));
    contours[i]->Print();
  }
}
