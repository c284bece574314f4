// The out-of-line half of ZVECTOR: finding repeated pointers in long lists.
#include "ZVECTOR.h"

#include <functional>
#include <unordered_set>

void ZVECTORClearRepeats(const void** pointers, uint32_t count) {
  // A list whose pointers only grow (records cut in order from one block,
  // or from a fresh heap) has no repeats: one pass, nothing allocated.
  const std::less<const void*> before;
  const void* last = nullptr;
  bool growing = true;
  for (uint32_t i = 0; i < count && growing; ++i) {
    if (pointers[i] == nullptr) continue;
    growing = last == nullptr || before(last, pointers[i]);
    last = pointers[i];
  }
  if (growing) return;

  std::unordered_set<const void*> seen;
  seen.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (pointers[i] == nullptr) continue;
    if (!seen.insert(pointers[i]).second) pointers[i] = nullptr;
  }
}
