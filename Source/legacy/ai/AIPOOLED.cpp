// The block pool behind the state machines' states, tracks and steps.
#include "AI.h"
#include "JSON.h"  // the shared block pool

namespace AI {

template <class OBJECT>
void* POOLED<OBJECT>::operator new(std::size_t size) {
  return std::json::detail::PoolAllocate(size);
}

template <class OBJECT>
void* POOLED<OBJECT>::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return std::json::detail::PoolAllocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class OBJECT>
void POOLED<OBJECT>::operator delete(void* block, std::size_t size) noexcept {
  std::json::detail::PoolRelease(block, size);
}

// Only the object's own new-expression comes here: no class derives from a
// pooled one.
template <class OBJECT>
void POOLED<OBJECT>::operator delete(void* block, const std::nothrow_t&) noexcept {
  std::json::detail::PoolRelease(block, sizeof(OBJECT));
}

template class POOLED<STATE>;
template class POOLED<TRACK>;
template class POOLED<ANIMATION>;

}  // namespace AI
