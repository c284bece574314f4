// RAPIDXML::MEMORY: the memory a document's loaded tree and its copies of
// the text lie in.
//
// Small things are cut one after the other from standard blocks; the copy
// of a text, or a list too long for a standard block, gets a large block of
// its own, sized in steps of a standard block so that texts of about the
// same length can reuse each other's. Blocks come from a per-thread cache
// and go back to it when the document goes: fresh memory costs a page fault
// per page, so a page loaded again should find warm blocks waiting.
//
// Under AddressSanitizer cached blocks stay poisoned, so an element or text
// used after its document was destroyed is reported.
//
// Sections: block cache; heap; memory.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include "XML.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// A block; its bytes follow the header.
struct RAPIDXML::MEMORY::BLOCK {
  BLOCK* next;
  std::size_t bytes;  // header included
};

namespace {

constexpr std::size_t BLOCK_BYTES = std::size_t(64) << 10;
constexpr std::size_t HEADER_BYTES = 16;

// What a thread keeps for its next documents: standard blocks, and a few
// large ones up to a total size. With the parser's pool blocks (XMLRAPID.cpp)
// a thread keeps at most 32 MB once its documents are gone: enough for the
// pages it loads again and again, while a large document it read once gives
// the rest back.
constexpr std::size_t KEEP_BLOCKS = 256;  // 16 MB
constexpr std::size_t KEEP_LARGE_BLOCKS = 8;
constexpr std::size_t KEEP_LARGE_BYTES = std::size_t(8) << 20;

// --- block cache ------------------------------------------------------------------

// Trivially destructible, so it is safe to use at any point of a thread's
// life; the closer below frees what it holds when the thread ends.
struct BLOCK_CACHE {
  void* spare;  // standard blocks, a list through their first word
  std::size_t spares;
  std::pair<std::size_t, void*> large[KEEP_LARGE_BLOCKS];
  std::size_t larges;
  std::size_t largeBytes;
  bool closed;
};
thread_local BLOCK_CACHE blockCache;

struct BLOCK_CACHE_CLOSER {
  ~BLOCK_CACHE_CLOSER() {
    BLOCK_CACHE& cache = blockCache;
    cache.closed = true;
    while (cache.spare != nullptr) {
      void* block = cache.spare;
      UNPOISON(block, BLOCK_BYTES);
      cache.spare = *static_cast<void**>(block);
      xml_detail::GiveToHeap(block, BLOCK_BYTES);
    }
    cache.spares = 0;
    for (std::size_t i = 0; i < cache.larges; ++i) {
      UNPOISON(cache.large[i].second, cache.large[i].first);
      xml_detail::GiveToHeap(cache.large[i].second, cache.large[i].first);
    }
    cache.larges = 0;
    cache.largeBytes = 0;
  }
};
thread_local BLOCK_CACHE_CLOSER blockCacheCloser;

// A usable block of `bytes` (header included: BLOCK_BYTES or a multiple of
// it). A cached large block may be larger, up to twice the request; `bytes`
// then becomes its size.
void* TakeBlock(std::size_t& bytes) {
  (void)&blockCacheCloser;  // made on first use, so it runs at thread end
  BLOCK_CACHE& cache = blockCache;
  void* block = nullptr;
  if (bytes == BLOCK_BYTES && cache.spare != nullptr) {
    block = cache.spare;
    UNPOISON(block, sizeof(void*));
    cache.spare = *static_cast<void**>(block);
    --cache.spares;
  } else if (bytes > BLOCK_BYTES) {
    std::size_t best = cache.larges;
    for (std::size_t i = 0; i < cache.larges; ++i) {
      const std::size_t size = cache.large[i].first;
      if (size >= bytes && size / 2 <= bytes && (best == cache.larges || size < cache.large[best].first)) best = i;
    }
    if (best < cache.larges) {
      bytes = cache.large[best].first;
      block = cache.large[best].second;
      cache.large[best] = cache.large[--cache.larges];
      cache.largeBytes -= bytes;
    }
  }
  if (block == nullptr) {
    block = xml_detail::TakeFromHeap(bytes);
  }
  UNPOISON(block, bytes);
  return block;
}

void GiveBlock(void* block, std::size_t bytes) {
  BLOCK_CACHE& cache = blockCache;
  if (!cache.closed && bytes == BLOCK_BYTES && cache.spares < KEEP_BLOCKS) {
    *static_cast<void**>(block) = cache.spare;
    POISON(block, bytes);
    cache.spare = block;
    ++cache.spares;
  } else if (!cache.closed && bytes > BLOCK_BYTES && cache.larges < KEEP_LARGE_BLOCKS &&
             cache.largeBytes + bytes <= KEEP_LARGE_BYTES) {
    POISON(block, bytes);
    cache.large[cache.larges++] = {bytes, block};
    cache.largeBytes += bytes;
  } else
    xml_detail::GiveToHeap(block, bytes);
}

// Bytes the loads hold from the heap (in use or cached), and bytes given
// back since the heap was last trimmed, by all threads.
std::atomic<int64_t> heapHeld{0};
std::atomic<int64_t> heapFreedSinceTrim{0};
// At least 64 MB: documents loaded and freed over and over below that size
// keep finding warm pages (a fresh page costs a fault).
constexpr int64_t TRIM_AFTER_BYTES = int64_t(64) << 20;

}  // namespace

// --- heap -------------------------------------------------------------------------

void* xml_detail::TakeFromHeap(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) throw std::bad_alloc();
  heapHeld.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
  return block;
}

void xml_detail::GiveToHeap(void* block, std::size_t bytes) noexcept {
  std::free(block);
  const int64_t held =
      heapHeld.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed) - static_cast<int64_t>(bytes);
  const int64_t freed = heapFreedSinceTrim.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) +
                        static_cast<int64_t>(bytes);
#if defined(__GLIBC__)
  if (freed >= TRIM_AFTER_BYTES && freed >= held) {
    heapFreedSinceTrim.store(0, std::memory_order_relaxed);
    malloc_trim(0);
  }
#else
  (void)held;
  (void)freed;
#endif
}

// --- memory -----------------------------------------------------------------------

RAPIDXML::MEMORY::~MEMORY() { Rewind({}); }

RAPIDXML::MEMORY::MARK RAPIDXML::MEMORY::Mark() const { return {blocks, cursor, limit}; }

void RAPIDXML::MEMORY::Rewind(const MARK& mark) {
  while (blocks != mark.blocks) {
    BLOCK* block = blocks;
    blocks = block->next;
    bytes -= block->bytes;
    GiveBlock(block, block->bytes);
  }
  cursor = mark.cursor;
  limit = mark.limit;
}

RAPIDXML::MEMORY::MARK RAPIDXML::MEMORY::StartBlock() {
  const MARK mark = Mark();
  cursor = limit;
  return mark;
}

void RAPIDXML::MEMORY::FreeBefore(const MARK& mark) {
  if (mark.blocks == nullptr) return;
  // The newest block taken before the mark hangs under the oldest taken since.
  BLOCK* since = blocks;
  while (since != nullptr && since->next != mark.blocks) since = since->next;
  if (since == nullptr) return;  // nothing taken since: the blocks stay in use
  since->next = nullptr;
  for (BLOCK* block = mark.blocks; block != nullptr;) {
    BLOCK* next = block->next;
    bytes -= block->bytes;
    GiveBlock(block, block->bytes);
    block = next;
  }
}

void* RAPIDXML::MEMORY::AllocateInNewBlock(std::size_t bytes) {
  static_assert(sizeof(BLOCK) <= HEADER_BYTES);
  // A large request gets a block of its own; the standard block in use
  // stays in use.
  const bool large = bytes > BLOCK_BYTES - HEADER_BYTES;
  std::size_t blockBytes = large ? (bytes + HEADER_BYTES + BLOCK_BYTES - 1) / BLOCK_BYTES * BLOCK_BYTES : BLOCK_BYTES;
  char* memory = static_cast<char*>(TakeBlock(blockBytes));
  blocks = new (memory) BLOCK{blocks, blockBytes};
  this->bytes += blockBytes;
  if (large) return memory + HEADER_BYTES;
  cursor = memory + HEADER_BYTES + bytes;
  limit = memory + blockBytes;
  return memory + HEADER_BYTES;
}
