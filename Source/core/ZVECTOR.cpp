// The out-of-line half of ZVECTOR: finding repeated pointers in long lists.
#include "ZVECTOR.h"

#include <unordered_set>

void ZVECTORClearRepeats(const void** pointers, uint32_t count) {
  std::unordered_set<const void*> seen;
  seen.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (pointers[i] == nullptr) continue;
    if (!seen.insert(pointers[i]).second) pointers[i] = nullptr;
  }
}
