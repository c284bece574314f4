// Helpers the pass kinds share for walking draw lists of scene elements.
#pragma once

#include <vector>

#include "GRPDRAWABLE.h"
#include "GRPELEMENT.h"

namespace GRPPASSELEMENTS {

// The scene elements of a list, in list order: a copy, so that the walker
// may change programs (which re-sorts the lists) while it goes.
inline std::vector<GRPELEMENT*> Of(GRPDRAWLIST* list) {
  std::vector<GRPELEMENT*> out;
  if (!list) return out;
  out.reserve(list->GetSize());
  for (ZLISTDATA<GRPDRAWABLE*>* node = list->GetFirst(); node; node = node->next)
    if (node->data && GRPDRAWLISTCOMPARATOR::IsElement(node->data))
      if (GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(node->data)) out.push_back(element);
  return out;
}

}  // namespace GRPPASSELEMENTS
