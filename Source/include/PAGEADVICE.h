// Advice to the system about large blocks of fresh memory.
//
// A block of many megabytes that a load writes once, in full, spends much
// of a one-off load's time on the first touch of its pages. Mapping the
// pages of a range in one call (MADV_POPULATE_WRITE) saves a trap per page.
//
// Large blocks keep small pages (MADV_NOHUGEPAGE), whatever the system's
// transparent huge page setting: on the virtual machines the engine runs on,
// a fresh huge page cost anything from less than the small pages it replaces
// to several times more, by where the kernel found the 2 MB (a 1 000 000-face
// OBJ model loaded in 0.4 to 3.2 s with huge pages, 0.45-0.49 s CPU
// without), so a load's time depended on the setting and on the machine's
// past.
// Small pages cost the same every time and in proportion to the block.
// Only blocks of `LARGE_BLOCK_BYTES` or more are advised; the advice must
// come before the block is first written.
#pragma once

#include <cstddef>

namespace QUORL {

inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t(8) << 20;
// How far ahead of its writes a block filled in order maps its pages.
inline constexpr std::size_t PREFAULT_STRETCH_BYTES = std::size_t(2) << 20;

// Keeps a block of at least LARGE_BLOCK_BYTES on small pages. Nothing off
// Linux.
void KeepSmallPages(void* memory, std::size_t bytes) noexcept;

// Maps every page inside the range now, in one call, as writing it would;
// pages already mapped stay as they are. For a range about to be written
// whole: the pages become resident at once. A range whose last page is
// mapped already (a block the heap hands out again) is left to be written
// as it is, without the call. Nothing where the system cannot.
void Prefault(void* memory, std::size_t bytes) noexcept;

// Both, for a block of at least LARGE_BLOCK_BYTES that its maker fills
// entirely right away (a file read whole, a vertex array).
void PrepareFilledBlock(void* memory, std::size_t bytes) noexcept;

}  // namespace QUORL
