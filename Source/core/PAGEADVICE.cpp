// Huge-page advice for large fresh blocks (PAGEADVICE.h).
#include "PAGEADVICE.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace QUORL {

void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
  if (memory == nullptr || bytes < HUGE_PAGE_ADVICE_BYTES) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

}  // namespace QUORL
