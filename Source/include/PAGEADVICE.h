// Advice to the system about large blocks of fresh memory.
//
// A block of many megabytes that a load writes once, in full, spends most
// of a one-off load's time on the first touch of its pages (one trap and one
// zeroed page each 4 KB on the virtual machines the engine runs on). Asking
// for transparent huge pages makes that one trap per 2 MB. Only blocks of
// `HUGE_PAGE_ADVICE_BYTES` or more are advised, so small and short-lived
// allocations keep small pages and their resident size stays where it was;
// the advice must come before the block is first written.
#pragma once

#include <cstddef>

namespace QUORL {

inline constexpr std::size_t HUGE_PAGE_ADVICE_BYTES = std::size_t(8) << 20;

// Asks for huge pages over the whole 2 MB pages inside the block (the edges
// keep small pages). Does nothing for a smaller block, off Linux, or under
// AddressSanitizer, whose shadow memory would grow with it.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

}  // namespace QUORL
