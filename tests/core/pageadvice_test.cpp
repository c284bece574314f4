// Page advice: a large block keeps small pages whatever the system's huge
// page setting, a small one is left alone, and prefaulting maps the pages
// without changing what the block holds. Read back from /proc/self/smaps,
// where the kernel lists each mapping's flags ("nh": no huge pages).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "PAGEADVICE.h"

namespace {

// The VmFlags line of the mapping that holds the address; empty when none
// is found (not Linux).
std::string FlagsOfMappingAt(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = start <= where && where < end;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

bool KeepsSmallPages(const void* address) { return FlagsOfMappingAt(address).find(" nh") != std::string::npos; }

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

}  // namespace

TEST(PageAdvice, LargeBlocksKeepSmallPagesSmallOnesAreLeftAlone) {
  if (FlagsOfMappingAt(reinterpret_cast<void*>(&FlagsOfMappingAt)).empty()) GTEST_SKIP() << "no /proc/self/smaps";

  const std::size_t large = QUORL::LARGE_BLOCK_BYTES + (std::size_t(3) << 20);
  std::unique_ptr<char, FreeBlock> block(static_cast<char*>(std::malloc(large)));
  ASSERT_NE(block, nullptr);
  QUORL::PrepareFilledBlock(block.get(), large);
  // The whole pages from the first to the last are advised.
  EXPECT_TRUE(KeepsSmallPages(block.get() + 4096));
  EXPECT_TRUE(KeepsSmallPages(block.get() + large / 2));
  EXPECT_TRUE(KeepsSmallPages(block.get() + large - 8192));
  // Mapped ahead of the writes, it takes them as any block.
  std::memset(block.get(), 7, large);
  EXPECT_EQ(block.get()[large - 1], 7);

  const std::size_t small = QUORL::LARGE_BLOCK_BYTES - 4096;
  std::unique_ptr<char, FreeBlock> other(static_cast<char*>(std::malloc(small)));
  ASSERT_NE(other, nullptr);
  QUORL::KeepSmallPages(other.get(), small);
  EXPECT_FALSE(KeepsSmallPages(other.get() + small / 2));

  QUORL::KeepSmallPages(nullptr, large);  // nothing to advise, no crash
  QUORL::Prefault(nullptr, large);
}
