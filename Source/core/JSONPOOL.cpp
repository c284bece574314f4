// Block storage shared by the JSON and XML trees.
//
// A tree is built in one pass and usually freed as a whole, so its small
// blocks (map entries, short element arrays, XML elements and attributes,
// all at most 512 bytes) are cut one after the other from 64 KB slabs:
// building writes memory in order, and walking or freeing the tree reads it
// in order. Each slab counts its live blocks; when the last one goes, the
// slab waits in a per-thread cache for the next tree (or, when the cache is
// full, in the shared list below). Blocks may be freed on any thread.
//
// The count of a slab that is still being cut from carries a large bias, so
// it cannot reach zero before the cutting thread moves on and settles the
// true count.
//
// Slabs come from the heap 32 at a time, in 2 MB batches aligned to their
// size: the heap pays for every aligned block with a gap before it (and a
// touched page at the gap's header), an eighth more resident memory for
// 64 KB blocks, under a hundredth for 2 MB ones. Once the slabs out pass
// HUGE_AFTER_SLABS (a large tree), new batches are asked to be huge pages:
// a fresh page's first touch is most of a large one-off load, and one 2 MB
// page costs about half of its 512 small ones on these machines, while
// small trees keep small pages and touch only the slabs they use. A slab no thread keeps
// waits in a shared list, where any thread takes it before making a new
// batch; a batch goes back to the heap once all its slabs are in that list.
// A slab not taken from the thread's own spares is faulted in whole before
// it is cut (Prefault): one call maps its 16 pages where cutting would have
// trapped 16 times, most of a small one-off load's cost here.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "JSON.h"

namespace std {
namespace json {
namespace detail {
namespace {

// Under AddressSanitizer the free parts of slabs stay poisoned, so a block
// used after it was freed (and before it is cut again) is still reported.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Blocks are cut in steps of 8 bytes: the trees' blocks (nodes, members,
// element lists) are made of 8-byte words, so a coarser step only wastes
// room (a list of two 32-byte nodes and its header would take 80 bytes
// instead of 72).
constexpr std::size_t GRANULE = 8;
constexpr std::size_t LARGEST = 512;
constexpr std::size_t SLAB_BYTES = std::size_t(64) << 10;
constexpr std::size_t BATCH_SLABS = 32;
constexpr std::size_t BATCH_BYTES = BATCH_SLABS * SLAB_BYTES;
constexpr std::size_t HEADER_BYTES = 64;
constexpr int64_t OPEN = int64_t(1) << 40;
// Emptied slabs a thread keeps for its next trees: a tree built again after
// one of up to a few megabytes of text was freed then touches no fresh
// memory (a fresh page costs a fault, and the heap hands out aligned slabs
// slowly), and a larger tree gives all but these back when it goes. Two
// thirds of what a thread may keep (cached_bytes_per_thread), beside the
// parser's scratch buffers and a document's text; the slabs of the
// thread's batch not cut yet count among them.
constexpr std::size_t KEEP_SLABS = 512 - BATCH_SLABS;
static_assert((KEEP_SLABS + BATCH_SLABS) * SLAB_BYTES <= cached_bytes_per_thread * 2 / 3);
// The fewest slabs given back that make the memory trim its free pages: what
// a thread's trees leave behind stays below 64 MB, and trees parsed
// and freed over and over below that size keep finding warm pages (trimming
// after every tree made parsing them ten times slower).
constexpr int64_t TRIM_AFTER_SLABS = 1024;
// Slabs out (8 MB) past which new batches are asked to be huge pages.
constexpr int64_t HUGE_AFTER_SLABS = 128;

struct SLAB {
  std::atomic<int64_t> live;
  SLAB* next;  // in a thread's spare list or the shared list
  SLAB* prev;  // in the shared list
};

// The slabs of a batch out of the shared list (in use, kept by a thread or
// not cut yet), in its first slab's header (which no slab's own header
// fields reach). Changed under the shared list's lock.
struct BATCH_COUNT {
  int64_t out;
};
constexpr std::size_t BATCH_COUNT_AT = 32;
static_assert(sizeof(SLAB) <= BATCH_COUNT_AT && BATCH_COUNT_AT + sizeof(BATCH_COUNT) <= HEADER_BYTES);

BATCH_COUNT& BatchOf(SLAB* slab) noexcept {
  const std::uintptr_t batch = reinterpret_cast<std::uintptr_t>(slab) & ~(BATCH_BYTES - 1);
  return *reinterpret_cast<BATCH_COUNT*>(batch + BATCH_COUNT_AT);
}

// Per-thread state; trivially destructible so it can be used at any point
// of a thread's life (the closer below settles it at thread end).
struct CUTTER {
  SLAB* slab;
  char* cursor;
  char* limit;
  int64_t cut;
  SLAB* spare;
  std::size_t spares;
  char* fresh;  // the next slab of the thread's batch never cut from
  std::size_t freshLeft;
  bool closed;
};
thread_local CUTTER cutter;

struct CLOSER {
  ~CLOSER();
};
thread_local CLOSER closer;

// Slabs out of the shared list (in use, kept by a thread, not cut yet), by
// all threads, and slabs given back since the memory was last trimmed.
// Both change under the shared list's lock.
int64_t slabsHeld = 0;
int64_t slabsFreedSinceTrim = 0;

// The slabs no thread keeps, of batches that still have slabs out.
struct SHARED_LIST {
  std::mutex lock;
  SLAB* first = nullptr;

  void Push(SLAB* slab) noexcept {
    slab->prev = nullptr;
    slab->next = first;
    if (first != nullptr) first->prev = slab;
    first = slab;
  }
  void Unlink(SLAB* slab) noexcept {
    if (slab->prev != nullptr)
      slab->prev->next = slab->next;
    else
      first = slab->next;
    if (slab->next != nullptr) slab->next->prev = slab->prev;
  }
};
SHARED_LIST& Shared() {
  static auto* list = new SHARED_LIST();  // reachable to the end: no leak report
  return *list;
}

// The memory keeps what a tree gave back as long as anything above it lives
// (a spare slab, a kept subtree, a slab out of the same batch), so once
// 64 MB and as many slabs as are still out are back, the heap gives its
// free pages back to the system, and so do the slabs waiting in the shared
// list (all but their header's page; their contents are never read again
// before they are cut anew). Trims come at geometric steps while a large
// tree goes, a handful in all. Called under the shared list's lock; answers
// whether the heap is to be trimmed once the lock is left.
bool Returned(SHARED_LIST& list, int64_t slabs) noexcept {
  slabsFreedSinceTrim += slabs;
  if (slabsFreedSinceTrim < TRIM_AFTER_SLABS || slabsFreedSinceTrim < slabsHeld) return false;
  slabsFreedSinceTrim = 0;
#if defined(__linux__)
  const long page = sysconf(_SC_PAGESIZE);
  for (SLAB* slab = list.first; slab != nullptr; slab = slab->next)
    madvise(reinterpret_cast<char*>(slab) + page, SLAB_BYTES - static_cast<std::size_t>(page), MADV_DONTNEED);
#else
  (void)list;
#endif
  return true;
}

void TrimHeap() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// A slab no thread keeps: into the shared list, or with its whole batch
// back to the heap when it was the batch's last slab out.
void GiveBack(SLAB* slab) noexcept {
  char* const batch = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(slab) & ~(BATCH_BYTES - 1));
  SHARED_LIST& list = Shared();
  bool freeBatch = false, trim = false;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    --slabsHeld;
    if (--BatchOf(slab).out != 0)
      list.Push(slab);
    else {
      for (std::size_t i = 0; i < BATCH_SLABS; ++i) {
        SLAB* other = reinterpret_cast<SLAB*>(batch + i * SLAB_BYTES);
        if (other != slab) list.Unlink(other);
      }
      freeBatch = true;
    }
    trim = Returned(list, 1);
  }
  if (freeBatch) {
    UNPOISON(batch, BATCH_BYTES);
    std::free(batch);
  }
  if (trim) TrimHeap();
}

void Recycle(SLAB* slab) noexcept {
  (void)&closer;  // a thread that keeps spares frees them when it ends
  CUTTER& c = cutter;
  if (!c.closed && c.spares < KEEP_SLABS) {
    slab->next = c.spare;
    c.spare = slab;
    ++c.spares;
  } else
    GiveBack(slab);
}

// Stops cutting from the current slab and settles its count.
void Retire() noexcept {
  CUTTER& c = cutter;
  if (c.slab == nullptr) return;
  SLAB* slab = c.slab;
  const int64_t settle = c.cut - OPEN;
  c.slab = nullptr;
  c.cursor = c.limit = nullptr;
  if (slab->live.fetch_add(settle, std::memory_order_acq_rel) + settle == 0) Recycle(slab);
}

CLOSER::~CLOSER() {
  Retire();
  CUTTER& c = cutter;
  c.closed = true;
  while (c.spare != nullptr) {
    SLAB* slab = c.spare;
    c.spare = slab->next;
    GiveBack(slab);
  }
  c.spares = 0;
  for (; c.freshLeft > 0; --c.freshLeft, c.fresh += SLAB_BYTES) GiveBack(reinterpret_cast<SLAB*>(c.fresh));
}

// Maps every page of a slab about to be cut in one call rather than one
// trap per page; pages already resident are left as they are.
void Prefault(void* slab, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  madvise(slab, bytes, MADV_POPULATE_WRITE);
#else
  (void)slab;
  (void)bytes;
#endif
}

// The next slab to cut from: one the thread keeps, the next one of its
// batch, one from the shared list, or the first of a new batch.
SLAB* TakeSlab() {
  CUTTER& c = cutter;
  if (c.spare != nullptr) {
    SLAB* slab = c.spare;
    c.spare = slab->next;
    --c.spares;
    return slab;
  }
  if (c.freshLeft > 0) {
    SLAB* slab = reinterpret_cast<SLAB*>(c.fresh);
    c.fresh += SLAB_BYTES;
    --c.freshLeft;
    Prefault(slab, SLAB_BYTES);
    return slab;
  }
  SHARED_LIST& list = Shared();
  SLAB* shared = nullptr;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    if ((shared = list.first) != nullptr) {
      list.Unlink(shared);
      ++BatchOf(shared).out;
      ++slabsHeld;
    }
  }
  if (shared != nullptr) {
    Prefault(shared, SLAB_BYTES);  // its pages may have been trimmed
    return shared;
  }
  char* batch = static_cast<char*>(std::aligned_alloc(BATCH_BYTES, BATCH_BYTES));
  if (batch == nullptr) throw std::bad_alloc();
  bool large = false;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    slabsHeld += static_cast<int64_t>(BATCH_SLABS);
    large = slabsHeld > HUGE_AFTER_SLABS;
  }
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  if (large) madvise(batch, BATCH_BYTES, MADV_HUGEPAGE);
#else
  (void)large;
#endif
  SLAB* slab = reinterpret_cast<SLAB*>(batch);
  Prefault(slab, SLAB_BYTES);
  BatchOf(slab).out = static_cast<int64_t>(BATCH_SLABS);
  c.fresh = batch + SLAB_BYTES;
  c.freshLeft = BATCH_SLABS - 1;
  return slab;
}

void NewSlab() {
  (void)&closer;  // made on first use, so it runs when the thread ends
  Retire();
  SLAB* slab = TakeSlab();
  UNPOISON(slab, HEADER_BYTES);
  new (slab) SLAB{};  // leaves a first slab's batch count alone
  slab->live.store(OPEN, std::memory_order_relaxed);
  POISON(reinterpret_cast<char*>(slab) + HEADER_BYTES, SLAB_BYTES - HEADER_BYTES);
  CUTTER& c = cutter;
  c.slab = slab;
  c.cursor = reinterpret_cast<char*>(slab) + HEADER_BYTES;
  c.limit = reinterpret_cast<char*>(slab) + SLAB_BYTES;
  c.cut = 0;
}

}  // namespace

void* PoolAllocate(std::size_t bytes) {
  if (bytes > LARGEST) return ::operator new(bytes);
  const std::size_t size = bytes == 0 ? GRANULE : (bytes + GRANULE - 1) / GRANULE * GRANULE;
  CUTTER& c = cutter;
  if (static_cast<std::size_t>(c.limit - c.cursor) < size) NewSlab();
  void* block = c.cursor;
  c.cursor += size;
  ++c.cut;
  UNPOISON(block, size);
  return block;
}

// Poisons a slab's block as it comes back and answers its slab; a block
// past the slabs' sizes goes back to the heap at once and answers null.
static SLAB* Returned(void* block, std::size_t bytes) noexcept {
  if (bytes > LARGEST) {
    ::operator delete(block);
    return nullptr;
  }
  const std::size_t size = bytes == 0 ? GRANULE : (bytes + GRANULE - 1) / GRANULE * GRANULE;
  POISON(block, size);
  return reinterpret_cast<SLAB*>(reinterpret_cast<std::uintptr_t>(block) & ~(SLAB_BYTES - 1));
}

void PoolRelease(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  SLAB* slab = Returned(block, bytes);
  if (slab != nullptr && slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) Recycle(slab);
}

void PoolRelease(void* block, std::size_t bytes, release_batch& batch) noexcept {
  SLAB* slab = Returned(block, bytes);
  if (slab == nullptr) return;
  if (slab != batch.slab) {
    batch.SettleBlocks();
    batch.slab = slab;
  }
  ++batch.blocks;
}

void release_batch::SettleBlocks() noexcept {
  if (blocks == 0) return;
  SLAB* gathered = static_cast<SLAB*>(slab);
  const int64_t count = blocks;
  blocks = 0;
  if (gathered->live.fetch_sub(count, std::memory_order_acq_rel) == count) Recycle(gathered);
}

void release_batch::SettleViews() noexcept {
  if (views == 0) return;
  document* shared = Numbered(number);
  const long long count = views;
  views = 0;
  if (shared->references.fetch_sub(count, std::memory_order_acq_rel) == count) FreeDocument(shared);
}

}  // namespace detail
}  // namespace json
}  // namespace std
