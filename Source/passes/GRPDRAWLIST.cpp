// The order of a pass's draw list.
#include "CODES.h"
#include "GRPDRAWABLE.h"
#include "OBSERVER.h"

namespace {
constexpr int BEFORE = 1;
constexpr int GO_ON = -1;
}  // namespace

bool GRPDRAWLISTCOMPARATOR::IsElement(GRPDRAWABLE* drawable) {
  GRPSUBJECT* subject = dynamic_cast<GRPSUBJECT*>(drawable);
  return subject && subject->GetSubjectType() == GRPKIND::ELEMENT;
}

int GRPDRAWLISTCOMPARATOR::Compare(GRPDRAWABLE* newItem, GRPDRAWABLE* listedItem) {
  if (!newItem || !listedItem) return BEFORE;
  if (newItem->GetDrawOrder() < listedItem->GetDrawOrder()) return BEFORE;
  if (newItem->GetDrawOrder() > listedItem->GetDrawOrder()) return GO_ON;
  // Equal orders go in front of the listed drawable. Two scene elements
  // (IsElement) are to be ordered further by mesh, program, material and
  // buffers, keys that only the element class can read.
  return BEFORE;
}
