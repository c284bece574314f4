// The JSON tree's texts and the lifetime of its nodes: a text is a short
// text in place, a view into a parse's document (holding it), or a
// std::string of its own.
//
// Sections: text; document; node lifetime.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "JSON.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace std {
namespace json {

static_assert(sizeof(text) == 12 && alignof(text) == 4, "two texts and a word make a 32-byte node");
static_assert(max_text_bytes <= (std::size_t(1) << 28), "a view keeps 28-bit offsets and lengths");

// --- text -------------------------------------------------------------------

text::text(const text& other) {
  std::memcpy(raw, other.raw, sizeof raw);
  const unsigned char tag = Tag();
  if (tag == SHARED)
    detail::Retain(Document());
  else if (tag == OWNED) {
    SetSmall(0);
    assign(other.view());
  }
}

text& text::operator=(const text& other) {
  if (this == &other) return *this;
  if (other.Tag() == SHARED) {
    detail::Retain(other.Document());
    clear();
    std::memcpy(raw, other.raw, sizeof raw);
    return *this;
  }
  return assign(other.view());
}

text& text::operator=(text&& other) noexcept {
  if (this == &other) return *this;
  clear();
  std::memcpy(raw, other.raw, sizeof raw);
  other.SetSmall(0);
  return *this;
}

void text::Drop() noexcept {
  detail::release_now now;
  LetGo(now);
  SetSmall(0);
}

text& text::assign(std::string_view bytes) {
  if (Tag() == OWNED) {
    // `bytes` may view this very string.
    Owned()->assign(bytes.data(), bytes.size());
    return *this;
  }
  if (bytes.size() <= SMALL_BYTES) {
    // `bytes` may view this very text, in place or in its document.
    unsigned char copy[SMALL_BYTES];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    clear();
    if (!bytes.empty()) std::memcpy(raw, copy, bytes.size());
    SetSmall(bytes.size());
    return *this;
  }
  auto* own = new std::string(bytes);
  clear();
  std::memcpy(raw, &own, sizeof own);
  raw[SMALL_BYTES] = OWNED;
  return *this;
}

std::string& text::edit() {
  if (Tag() != OWNED) {
    auto* own = new std::string(view());
    clear();
    std::memcpy(raw, &own, sizeof own);
    raw[SMALL_BYTES] = OWNED;
  }
  return *Owned();
}

// --- document ---------------------------------------------------------------

namespace detail {

document** document_pages[std::size_t(1) << (32 - DOCUMENT_PAGE_BITS)];

namespace {

// The numbers of the documents. A free slot holds the next free number,
// shifted left once with its low bit set (a document's address never has
// it); NO_FREE ends the list.
constexpr uint64_t NO_FREE = uint64_t(1) << 32;
std::mutex numbersLock;
uint64_t firstFree = NO_FREE;
uint64_t unused = 0;  // numbers never handed out start here

document*& Slot(uint32_t number) noexcept {
  return document_pages[number >> DOCUMENT_PAGE_BITS][number & (DOCUMENT_PAGE - 1)];
}

void GiveNumber(document* shared) {
  std::lock_guard<std::mutex> hold(numbersLock);
  uint32_t number;
  if (firstFree != NO_FREE) {
    number = static_cast<uint32_t>(firstFree);
    firstFree = reinterpret_cast<std::uintptr_t>(Slot(number)) >> 1;
  } else {
    if (unused > UINT32_MAX) throw std::bad_alloc();
    number = static_cast<uint32_t>(unused);
    document**& page = document_pages[number >> DOCUMENT_PAGE_BITS];
    if (page == nullptr) {
      // Large enough for the heap to map it apart: its pages stay untouched
      // until their numbers are used.
      page = static_cast<document**>(std::calloc(DOCUMENT_PAGE, sizeof(document*)));
      if (page == nullptr) throw std::bad_alloc();
    }
    ++unused;
  }
  Slot(number) = shared;
  shared->number = number;
}

void TakeNumber(const document* shared) noexcept {
  std::lock_guard<std::mutex> hold(numbersLock);
  Slot(shared->number) = reinterpret_cast<document*>(static_cast<std::uintptr_t>(firstFree << 1 | 1));
  firstFree = shared->number;
}

// Gives the document's memory and its number back.
void Discard(document* shared) noexcept {
  TakeNumber(shared);
  shared->~document();
  std::free(shared);
}

}  // namespace

void Retain(document* shared) noexcept {
  if (shared != nullptr) shared->references.fetch_add(1, std::memory_order_relaxed);
}

void Release(document* shared) noexcept {
  if (shared != nullptr && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeDocument(shared);
}

namespace {

// Under AddressSanitizer a kept document stays poisoned, so a view left
// behind by its tree is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// The document a thread keeps; trivially destructible so it can be used at
// any point of the thread's life (the closer frees it when the thread ends).
struct SPARE {
  document* kept;
  bool closed;
};
thread_local SPARE spare;

struct SPARE_CLOSER {
  ~SPARE_CLOSER() {
    if (spare.kept != nullptr) {
      UNPOISON(spare.kept->bytes(), spare.kept->capacity);
      Discard(spare.kept);
    }
    spare.kept = nullptr;
    spare.closed = true;
  }
};
thread_local SPARE_CLOSER spareCloser;

}  // namespace

// A large text is written once, in order, into fresh memory: its first
// touches are most of a one-off load's time, and a 2 MB page costs about
// half of its 512 small ones here. Only the whole 2 MB pages inside the
// block are asked for (at most the last one holds bytes past the cleaned
// text); the heap usually maps a block this large on its own.
static void AdviseHugePages(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
  if (bytes < 4 * HUGE_PAGE) return;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(memory) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(HUGE_PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

// Cleaning writes the whole text in order: its pages are mapped in one call
// instead of one trap each (most of a small one-off load here).
static void Prefault(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const std::uintptr_t page = 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)bytes;
#endif
}

document* NewDocument(std::size_t capacity, long long references) {
  (void)&spareCloser;  // made on first use, so it runs when the thread ends
  SPARE& s = spare;
  void* memory = nullptr;
  // The kept one, when it fits and wastes no more than the text's size.
  if (s.kept != nullptr && s.kept->capacity >= capacity && s.kept->capacity <= 2 * capacity + 4096) {
    memory = s.kept;
    capacity = s.kept->capacity;
    UNPOISON(s.kept->bytes(), capacity);
    s.kept = nullptr;
  } else {
    memory = std::malloc(sizeof(document) + capacity);
    if (memory == nullptr) throw std::bad_alloc();
    AdviseHugePages(memory, sizeof(document) + capacity);
    Prefault(memory, sizeof(document) + capacity);
    auto* shared = new (memory) document;
    try {
      GiveNumber(shared);
    } catch (...) {
      shared->~document();
      std::free(memory);
      throw;
    }
  }
  auto* shared = static_cast<document*>(memory);
  shared->references.store(references, std::memory_order_relaxed);
  shared->size = capacity;
  shared->capacity = capacity;
  return shared;
}

document* ShrinkDocument(document* shared, std::size_t size) noexcept {
  std::lock_guard<std::mutex> hold(numbersLock);
  auto* smaller = static_cast<document*>(std::realloc(shared, sizeof(document) + size));
  if (smaller == nullptr) return shared;
  smaller->capacity = size;
  Slot(smaller->number) = smaller;
  return smaller;
}

void FreeDocument(document* shared) noexcept {
  SPARE& s = spare;
  if (!s.closed && shared->capacity <= spare_document_bytes &&
      (s.kept == nullptr || s.kept->capacity < shared->capacity)) {
    if (s.kept != nullptr) {
      UNPOISON(s.kept->bytes(), s.kept->capacity);
      Discard(s.kept);
    }
    POISON(shared->bytes(), shared->capacity);
    s.kept = shared;
    return;
  }
  Discard(shared);
}

}  // namespace detail

// --- node lifetime ----------------------------------------------------------

node::node(const node& other) : name(other.name), value(other.value), children() {
  try {
    children = other.children;
    elements = other.elements;
  } catch (...) {
    children.clear();
    elements.clear();
    throw;
  }
}

// Members and elements go across as one word, however they are kept.
void node::swap(node& other) noexcept {
  std::swap(name, other.name);
  std::swap(value, other.value);
  std::swap(children.word, other.children.word);
}

// Through a whole new node, so a node may be given one of its own children.
node& node::operator=(const node& other) {
  if (this != &other) {
    node copy(other);
    swap(copy);
  }
  return *this;
}

node& node::operator=(node&& other) noexcept {
  if (this != &other) {
    node taken(std::move(other));
    swap(taken);
  }
  return *this;
}

}  // namespace json
}  // namespace std
