// Page advice for large fresh blocks (PAGEADVICE.h).
#include "PAGEADVICE.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace QUORL {

void KeepSmallPages(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_NOHUGEPAGE)
  constexpr std::uintptr_t PAGE = 4096;
  if (memory == nullptr || bytes < LARGE_BLOCK_BYTES) return;
  // Whole pages inside the block; its edges share pages with other blocks.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + PAGE - 1) & ~(PAGE - 1);
  const std::uintptr_t last = (start + bytes) & ~(PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_NOHUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

void Prefault(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t PAGE = 4096;
  if (memory == nullptr) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + PAGE - 1) & ~(PAGE - 1);
  const std::uintptr_t last = (start + bytes) & ~(PAGE - 1);
  if (last <= first) return;
  // A block the heap hands out again keeps its pages mapped, and the call
  // would visit each of them for nothing (a twentieth of a 100,000-point
  // triangulation's time, each time its faces' block came back). The heap
  // gives pages back from the top of a region, so a range whose last page
  // is mapped is taken as mapped whole; were it not, its pages are mapped
  // as they are written, as without the call.
  unsigned char resident = 0;
  if (mincore(reinterpret_cast<void*>(last - PAGE), PAGE, &resident) == 0 && (resident & 1) != 0) return;
  // Older kernels answer EINVAL: the pages are then mapped as they are
  // written, as without the call.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)bytes;
#endif
}

void PrepareFilledBlock(void* memory, std::size_t bytes) noexcept {
  if (bytes < LARGE_BLOCK_BYTES) return;
  KeepSmallPages(memory, bytes);
  Prefault(memory, bytes);
}

}  // namespace QUORL
