// Advice to the system about large blocks of fresh memory.
//
// A block of many megabytes that a load writes once, in full, spends most
// of a one-off load's time on the first touch of its pages: one trap and one
// zeroed page each 4 KB, and each trap is dear on the virtual machines the
// engine runs on. Asking for transparent huge pages makes that one trap per
// 2 MB where the system allows them (MADV_HUGEPAGE), and mapping the pages
// of a range in one call (MADV_POPULATE_WRITE) saves the traps where it does
// not. Only blocks of `HUGE_PAGE_ADVICE_BYTES` or more are advised, so small
// and short-lived allocations keep small pages and their resident size stays
// where it was; the advice must come before the block is first written.
#pragma once

#include <cstddef>

namespace QUORL {

inline constexpr std::size_t HUGE_PAGE_ADVICE_BYTES = std::size_t(8) << 20;
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t(2) << 20;

// Asks for huge pages over the whole 2 MB pages inside a block of at least
// HUGE_PAGE_ADVICE_BYTES (the edges keep small pages). Nothing off Linux or
// under AddressSanitizer, whose shadow memory would grow with it.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

// Maps every page inside the range now, in one call, as writing it would;
// pages already mapped stay as they are. For a range about to be written
// whole: the pages become resident at once. Nothing where the system cannot.
void Prefault(void* memory, std::size_t bytes) noexcept;

// Both, for a block of at least HUGE_PAGE_ADVICE_BYTES that its maker fills
// entirely right away (a file read whole, a vertex array).
void PrepareFilledBlock(void* memory, std::size_t bytes) noexcept;

}  // namespace QUORL
