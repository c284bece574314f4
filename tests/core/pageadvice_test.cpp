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

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Fresh pages are mapped by one call, and a range mapped already (a block
// the heap hands out again) keeps what it holds.
TEST(PageAdvice, PrefaultMapsFreshPagesAndKeepsMappedOnes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), pages = 64, bytes = pages * page;
  void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* block = static_cast<char*>(mapping);
  const auto resident = [&] {
    unsigned char pageResident[pages] = {};
    std::size_t count = 0;
    if (mincore(block, bytes, pageResident) == 0)
      for (const unsigned char bits : pageResident) count += bits & 1;
    return count;
  };
  ASSERT_EQ(resident(), 0u);
  QUORL::Prefault(block, bytes);
  if (resident() == 0) {
    munmap(block, bytes);
    GTEST_SKIP() << "the kernel does not map pages ahead (MADV_POPULATE_WRITE)";
  }
  EXPECT_EQ(resident(), pages);
  for (std::size_t k = 0; k < bytes; ++k) block[k] = static_cast<char>(k * 7);
  QUORL::Prefault(block + page / 2, bytes - page);
  std::size_t changed = 0;
  for (std::size_t k = 0; k < bytes; ++k) changed += block[k] != static_cast<char>(k * 7);
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(resident(), pages);
  munmap(block, bytes);
}
#endif
