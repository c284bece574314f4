// std::json: the engine's lenient JSON reader.
//
// A text becomes a tree of nodes. Every value is kept as the text it was
// written as (numbers, true, false and null included; string escapes are not
// decoded); callers decide a value's type by the conversion they apply. The
// reader accepts comments and never reports a syntax error: what it cannot
// make sense of becomes empty or partial nodes. Any valid JSON text whose top
// is an object or an array gives the tree it describes, whatever blanks stand
// between its tokens and whatever its strings hold (brackets, braces, escaped
// quotes and backslashes).
//
// Shape of the tree:
//   - an object node keeps its members in `children` (ordered by key, byte
//     order; a compact table with a std::map's interface) and, as its value, its own text between "{" and "}" as the
//     reader saw it (comments, line feeds, tabs and carriage returns gone);
//   - names and values are `text`s viewing the one cleaned text the parse
//     keeps, shared by the nodes made from it (see `text`);
//   - an array node keeps its elements in `elements` (document order; a
//     compact list with a std::vector's interface) and has
//     the value "array"; scalar elements are named "0", "1", ... by position,
//     nested arrays "array", nested objects have no name;
//   - the top node is named "root"; a parse that ran out of memory, or was
//     refused by the limits below, gives an empty node named "invalid json".
//
// Width trap: `long` and `unsigned long` convert with 32-bit ranges (the
// widths are part of the reader's interface), and on this platform
// int64_t/uint64_t ARE long/unsigned long. For 64-bit values convert with
// `(long long)node` or `(unsigned long long)node`.
//
// Sections: limits; tree storage; text; child storage; node; parsing
// helpers; file.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string_view>
#include <string>
#include <type_traits>
#include <utility>

namespace std {
namespace json {

struct node;

// --- limits -----------------------------------------------------------------

// A text longer than max_text_bytes is refused at once, with a log line and
// the "invalid json" node, before any memory is spent on it (a file that
// long is not even read). Below it no text is refused for its length.
//
// The memory a parse holds at its peak, its tree and its working buffers
// (besides the text itself), stays within peak_bytes_per_text_byte bytes for
// each byte of text plus peak_bytes_base. Every allocation the tree will keep
// is charged against that bound before it is made; a text whose tree would
// pass it is refused, with a log line, as "invalid json". The tree keeps the
// cleaned text once (see `text`), so depth and long strings cost nothing
// more; its weight is the node layout's (sizeof(node) = 32 bytes: two texts
// and one word for the members or elements):
//   - arrays of one-character values ("[0,0,0,...]"): one node for every two
//     bytes of text, 16 bytes per byte;
//   - object members: a member (key and node, 40 bytes) in the parent's
//     table, and the key's bytes once more when it is longer than 7 bytes;
//   - objects left without their closing brace: the reader reads the rest
//     once more as members of every enclosing level, so their members are
//     copied once per level. Texts that leave large objects open a few
//     dozen levels deep are the ones refused.
//
// Once the program is asked to end (QUORL::STOPREQUEST) a parse gives up
// within a few thousand members or a megabyte of text, with a log line and
// the "invalid json" node, as for a refused text.
//
// After a thread's trees are freed, what it keeps for its next parses (the
// working buffers, the slabs of the tree storage and one document's text)
// stays within cached_bytes_per_thread.
inline constexpr std::size_t max_text_bytes = std::size_t(256) << 20;
inline constexpr std::size_t peak_bytes_per_text_byte = 32;
inline constexpr std::size_t peak_bytes_base = std::size_t(16) << 20;
inline constexpr std::size_t cached_bytes_per_thread = std::size_t(48) << 20;

// --- tree storage -----------------------------------------------------------

namespace detail {

struct access;

// The cleaned text of one parse, its bytes following this header. Every
// text viewing it holds one reference; the last one to go frees it.
struct document {
  std::atomic<long long> references;
  std::size_t size;      // of the text
  std::size_t capacity;  // bytes after the header
  uint32_t number;       // in the table of documents (see Numbered)
  char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
};
void Retain(document* shared) noexcept;
void Release(document* shared) noexcept;
// A document with room for `capacity` bytes and `references` references.
// A thread keeps the last one freed on it, up to spare_document_bytes, for
// its next parse: a parse then writes its text into warm memory.
document* NewDocument(std::size_t capacity, long long references);
void FreeDocument(document* shared) noexcept;
// The document cut down to `size` bytes of text (it may move; its number
// stays). The same document when the heap cannot shrink it.
document* ShrinkDocument(document* shared, std::size_t size) noexcept;

// Every document has a 32-bit number as long as it is allocated, so a view
// names it in four bytes rather than eight: the table is cut in pages of
// DOCUMENT_PAGE slots, made as numbers are first handed out and never
// freed. A number is written before any view of its document exists and
// stays until the document is freed, so reading it needs no lock.
inline constexpr unsigned DOCUMENT_PAGE_BITS = 16;
inline constexpr std::size_t DOCUMENT_PAGE = std::size_t(1) << DOCUMENT_PAGE_BITS;
extern document** document_pages[std::size_t(1) << (32 - DOCUMENT_PAGE_BITS)];
inline document* Numbered(uint32_t number) noexcept {
  return document_pages[number >> DOCUMENT_PAGE_BITS][number & (DOCUMENT_PAGE - 1)];
}
inline constexpr std::size_t spare_document_bytes = std::size_t(8) << 20;

// Members, child tables and element lists of the trees (and the XML
// reader's elements) are cut in order from 64 KB slabs that return to a
// per-thread cache once all their blocks are freed, so building a tree
// writes memory in sequence and a tree built after another was freed reuses
// warm memory. Blocks above 512 bytes come from the heap. Blocks may be
// freed on any thread.
void* PoolAllocate(std::size_t bytes);
void PoolRelease(void* block, std::size_t bytes) noexcept;

// Where what a tree holds goes back as it is let go of: a view's hold on
// its document (by the document's number) and a block of the pool. Texts
// and keys say what they hold once (their LetGo), for both of these:
//   - release_now settles each at once: a text's or a key's destructor;
//   - release_batch gathers them while a whole subtree goes: its views of
//     one document and its blocks of one slab come in long runs, and each
//     run is settled with one change of the document's or the slab's count
//     rather than one for every text and block. Settled when it goes.
struct release_now {
  void View(uint32_t number) noexcept { Release(Numbered(number)); }
  void Block(void* block, std::size_t bytes) noexcept { PoolRelease(block, bytes); }
};
struct release_batch;
void PoolRelease(void* block, std::size_t bytes, release_batch& batch) noexcept;
struct release_batch {
  uint32_t number = 0;  // of the document whose views are gathered
  long long views = 0;
  void* slab = nullptr;
  long long blocks = 0;
  release_batch() noexcept = default;
  release_batch(const release_batch&) = delete;
  release_batch& operator=(const release_batch&) = delete;
  ~release_batch() {
    SettleViews();
    SettleBlocks();
  }
  void View(uint32_t of) noexcept {
    if (views == 0 || of != number) {
      SettleViews();
      number = of;
    }
    ++views;
  }
  void Block(void* block, std::size_t bytes) noexcept { PoolRelease(block, bytes, *this); }
  void SettleViews() noexcept;
  void SettleBlocks() noexcept;
};

// Relocation: moving an object to other memory as its bytes (memcpy), the
// bytes left behind forgotten, never destroyed. Safe for a trivially
// copyable type, and for a type relocatable by construction: all its
// members relocatable, no others (no virtual table), and no address of its
// own kept anywhere, in itself or pointed to from outside. The tree's
// texts, keys, member tables, element lists, nodes and members are such
// types: they hold what they own through document numbers and tagged
// block addresses, never a pointer into themselves, and no block points
// back at its holder. Each is declared relocatable at the end of this
// header by the conditions that hold it to the rule, so a member added to
// one turns it off there and stops the build where it is moved as bytes
// (Relocate; the parser moves the members it stacks so).
template <class T>
inline constexpr bool relocatable = std::is_trivially_copyable_v<T>;
// Whether every one of the types is.
template <class... T>
inline constexpr bool all_relocatable = (relocatable<T> && ...);

// Moves `count` objects as their bytes; those at `from` are raw memory
// afterwards.
template <class T>
void Relocate(T* to, T* from, std::size_t count) noexcept {
  static_assert(relocatable<T>, "moved as bytes: the type must be relocatable");
  if (count != 0) std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
}

// A node's member table and element list share one word: the table's
// address with TABLE_PART in its low bits, the list's with LIST_PART, or,
// for a node that has both, a pair of them with BOTH_PARTS. Blocks are
// 8-byte aligned, so the low bits are free.
enum : std::uintptr_t { TABLE_PART = 1, LIST_PART = 2, BOTH_PARTS = 3 };
struct both_parts {
  void* table;
  void* list;
};
inline void* Part(std::uintptr_t word, std::uintptr_t part) noexcept {
  const std::uintptr_t tag = word & BOTH_PARTS;
  void* at = reinterpret_cast<void*>(word & ~std::uintptr_t(BOTH_PARTS));
  if (tag == part) return at;
  if (tag != BOTH_PARTS) return nullptr;
  return part == TABLE_PART ? static_cast<both_parts*>(at)->table : static_cast<both_parts*>(at)->list;
}
// Sets one part (null: none), keeping the other. Allocates (and may throw)
// only when the word holds the other part and gets this one too.
void SetPart(std::uintptr_t& word, std::uintptr_t part, void* made);

// Byte order of keys (as std::less<std::string>), inline: keys are short.
inline bool KeyLess(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i];
  return a.size() < b.size();
}

}  // namespace detail

// --- text -------------------------------------------------------------------

// A node's name or value. A parse keeps its cleaned text once, in a document,
// and the names and values it makes are views into it: an object's value, a
// long string or a key costs no copy, however deep it sits. A view holds the
// document, so it stays readable wherever it is copied or moved to, after
// its tree is gone. Short texts (up to 11 bytes: keys, short numbers,
// "array") are kept in place; a text that is written holds its own bytes.
// 12 bytes, so that a node is 32. Reads as a
// std::string_view; compares, concatenates and converts like a std::string.
// Not NUL-terminated: use str() for a C text.
class text {
 public:
  text() noexcept { SetSmall(0); }
  text(const char* bytes) {
    SetSmall(0);
    assign(bytes ? std::string_view(bytes) : std::string_view());
  }
  text(std::string_view bytes) {
    SetSmall(0);
    assign(bytes);
  }
  text(const std::string& bytes) {
    SetSmall(0);
    assign(std::string_view(bytes));
  }
  // A copy of a view is a view of the same document.
  text(const text& other);
  text(text&& other) noexcept {
    std::memcpy(raw, other.raw, sizeof raw);
    other.SetSmall(0);
  }
  text& operator=(const text& other);
  text& operator=(text&& other) noexcept;
  text& operator=(std::string_view bytes) { return assign(bytes); }
  text& operator=(const std::string& bytes) { return assign(std::string_view(bytes)); }
  text& operator=(const char* bytes) { return assign(bytes ? std::string_view(bytes) : std::string_view()); }
  ~text() {
    if (Tag() >= SHARED) Drop();
  }

  const char* data() const noexcept {
    const unsigned char tag = Tag();
    if (tag <= SMALL_BYTES) return reinterpret_cast<const char*>(raw);
    if (tag == SHARED) return Document()->bytes() + (Packed() & FIELD);
    return Owned()->data();
  }
  std::size_t size() const noexcept {
    const unsigned char tag = Tag();
    if (tag <= SMALL_BYTES) return tag;
    if (tag == SHARED) return static_cast<std::size_t>(Packed() >> 28) + 1;
    return Owned()->size();
  }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(data(), size()); }
  operator std::string() const { return str(); }
  std::string substr(std::size_t position, std::size_t count = std::string::npos) const {
    return std::string(view().substr(position, count));
  }
  std::size_t find(std::string_view what, std::size_t position = 0) const noexcept {
    return view().find(what, position);
  }
  std::size_t find(char what, std::size_t position = 0) const noexcept { return view().find(what, position); }
  std::size_t rfind(std::string_view what, std::size_t position = std::string::npos) const noexcept {
    return view().rfind(what, position);
  }
  std::size_t rfind(char what, std::size_t position = std::string::npos) const noexcept {
    return view().rfind(what, position);
  }
  bool starts_with(std::string_view what) const noexcept { return view().starts_with(what); }
  bool ends_with(std::string_view what) const noexcept { return view().ends_with(what); }
  int compare(std::string_view other) const noexcept { return view().compare(other); }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char front() const noexcept { return *data(); }
  char back() const noexcept { return data()[size() - 1]; }

  text& assign(std::string_view bytes);
  void clear() noexcept {
    if (Tag() >= SHARED) Drop();
    SetSmall(0);
  }
  // The text as a std::string of its own that may be changed in place
  // (from then on the text holds its own bytes).
  std::string& edit();

  friend bool operator==(const text& a, const text& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const text& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const text& a, const char* b) noexcept { return b != nullptr && a.view() == b; }
  friend bool operator<(const text& a, const text& b) noexcept { return a.view() < b.view(); }
  friend std::string operator+(const std::string& a, const text& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(std::string&& a, const text& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const char* a, const text& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const text& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const text& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const text& t) { return out << t.view(); }

 private:
  friend struct detail::access;
  // The last byte tells the kind: up to SMALL_BYTES, the length of the
  // bytes kept in place; SHARED: the document's number (detail::Numbered),
  // then its offset and length less one, 28 bits each; OWNED: a pointer to
  // a std::string.
  static constexpr unsigned char SMALL_BYTES = 11;
  static constexpr unsigned char SHARED = 0x40;
  static constexpr unsigned char OWNED = 0x80;
  static constexpr uint64_t FIELD = (uint64_t(1) << 28) - 1;

  // A view of `count` bytes at `offset` of the document, or a copy in place
  // when short. Answers whether it holds the document; the reference is
  // the caller's to add (the parser counts them and adds them at once).
  bool Share(detail::document* shared, std::size_t offset, std::size_t count) noexcept {
    clear();
    if (count <= SMALL_BYTES) {
      // A copy of fixed size (no call) where the document has the bytes.
      const char* from = shared->bytes() + offset;
      if (offset + SMALL_BYTES <= shared->capacity)
        std::memcpy(raw, from, SMALL_BYTES);
      else
        std::memcpy(raw, from, count);
      SetSmall(count);
      return false;
    }
    std::memcpy(raw, &shared->number, sizeof shared->number);
    const uint64_t packed = uint64_t(offset) | (uint64_t(count - 1) << 28);
    std::memcpy(raw + 4, &packed, 7);
    raw[SMALL_BYTES] = SHARED;
    return true;
  }
  // Lets go of what the text holds (a view's hold on its document, bytes
  // of its own) into `release`: the one account of it, which the
  // destructor (Drop, releasing at once) and the walk that frees a tree
  // (detail::access::FreeParts, into a batch) both give. The text is left
  // as it was.
  template <class RELEASE>
  void LetGo(RELEASE& release) const noexcept {
    const unsigned char tag = Tag();
    if (tag == SHARED) {
      uint32_t number;
      std::memcpy(&number, raw, sizeof number);
      release.View(number);
    } else if (tag == OWNED)
      delete Owned();
  }
  void Drop() noexcept;
  void SetSmall(std::size_t count) noexcept { raw[SMALL_BYTES] = static_cast<unsigned char>(count); }
  unsigned char Tag() const noexcept { return raw[SMALL_BYTES]; }
  detail::document* Document() const noexcept {
    uint32_t number;
    std::memcpy(&number, raw, sizeof number);
    return detail::Numbered(number);
  }
  std::string* Owned() const noexcept {
    std::string* at;
    std::memcpy(&at, raw, sizeof at);
    return at;
  }
  uint64_t Packed() const noexcept {
    uint64_t packed = 0;
    std::memcpy(&packed, raw + 4, 7);
    return packed;
  }

  alignas(4) unsigned char raw[12];
};

// --- child storage ----------------------------------------------------------

// An object member's key: up to 7 bytes in place (nearly every key a data
// file uses), a longer one in a block of its own. 8 bytes. Reads as a
// std::string_view; compares, concatenates and converts like a std::string.
class key {
 public:
  key() noexcept { bytes[TAG] = 0; }
  key(std::string_view text);
  key(const key& other) : key(other.view()) {}
  key(key&& other) noexcept {
    std::memcpy(bytes, other.bytes, sizeof bytes);
    other.bytes[TAG] = 0;
  }
  key& operator=(const key& other);
  key& operator=(key&& other) noexcept {
    if (this != &other) {
      if (bytes[TAG] == LONG) Free();
      std::memcpy(bytes, other.bytes, sizeof bytes);
      other.bytes[TAG] = 0;
    }
    return *this;
  }
  ~key() {
    if (bytes[TAG] == LONG) Free();
  }

  const char* data() const noexcept {
    return bytes[TAG] == LONG ? reinterpret_cast<const char*>(Block() + 1) : reinterpret_cast<const char*>(bytes);
  }
  std::size_t size() const noexcept { return bytes[TAG] == LONG ? *Block() : bytes[TAG]; }
  std::size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(data(), size()); }
  operator std::string() const { return str(); }
  int compare(std::string_view other) const noexcept { return view().compare(other); }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  std::string substr(std::size_t position, std::size_t count = std::string::npos) const {
    return std::string(view().substr(position, count));
  }
  std::size_t find(std::string_view what, std::size_t position = 0) const noexcept {
    return view().find(what, position);
  }
  std::size_t find(char what, std::size_t position = 0) const noexcept { return view().find(what, position); }
  std::size_t rfind(std::string_view what, std::size_t position = std::string::npos) const noexcept {
    return view().rfind(what, position);
  }
  std::size_t rfind(char what, std::size_t position = std::string::npos) const noexcept {
    return view().rfind(what, position);
  }
  bool starts_with(std::string_view what) const noexcept { return view().starts_with(what); }
  bool ends_with(std::string_view what) const noexcept { return view().ends_with(what); }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }

  friend bool operator==(const key& a, const key& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const key& a, const text& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const key& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const key& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const key& a, const char* b) noexcept { return b != nullptr && a.view() == b; }
  friend bool operator<(const key& a, const key& b) noexcept { return a.view() < b.view(); }
  friend std::string operator+(const std::string& a, const key& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(std::string&& a, const key& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const char* a, const key& b) { return std::string(a).append(b.view()); }
  friend std::string operator+(const key& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const key& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const key& k) { return out << k.view(); }

 private:
  friend struct detail::access;
  // The last byte: the length of the bytes in place (0-7), or LONG: the
  // other bytes point to a block of a 32-bit length and the bytes.
  static constexpr std::size_t TAG = 7;
  static constexpr unsigned char LONG = 0xFF;
  const uint32_t* Block() const noexcept {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(word & ((uint64_t(1) << 56) - 1)));
  }
  // Lets go of a long key's block into `release`: the one account of what
  // a key holds, given by its destructor (Free) and by the walk that frees
  // a tree. The key is left as it was.
  template <class RELEASE>
  void LetGo(RELEASE& release) const noexcept {
    if (bytes[TAG] != LONG) return;
    const uint32_t* block = Block();
    release.Block(const_cast<uint32_t*>(block), sizeof(uint32_t) + *block);
  }
  void Free() noexcept;

  alignas(8) unsigned char bytes[8];
};

// One object member: its key and its node, as in a std::map.
using member = std::pair<const key, node>;

// Object members by key, byte order of the keys: the interface of a
// std::map<std::string, node> that the reader's callers use (find, at,
// count, operator[], insertion, erase, iteration in key order). One pointer
// wide. The parser makes a table of the members themselves, in key order,
// at its exact size. The first member added or removed afterwards gives the
// table a sorted index of member pointers, and new members are made on
// their own: members never move, so references to them stay valid while
// others are added or removed, as in a std::map. Iterators do not survive
// an insertion or a removal.
class node_map {
  struct table;

 public:
  using key_type = key;
  using mapped_type = node;
  using value_type = member;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;

  // Walks the members in place, or the index once there is one.
  template <bool CONST>
  class basic_iterator;
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  node_map() noexcept = default;
  node_map(const node_map& other);
  node_map(node_map&& other) noexcept;
  node_map& operator=(const node_map& other);
  node_map& operator=(node_map&& other) noexcept;
  // Most nodes have no members: no call for them when a tree goes.
  ~node_map() {
    if (word != 0) clear();
  }

  size_type size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  const_iterator cbegin() const noexcept;
  const_iterator cend() const noexcept;

  iterator find(std::string_view key) noexcept;
  const_iterator find(std::string_view key) const noexcept;
  size_type count(std::string_view key) const noexcept;
  bool contains(std::string_view key) const noexcept { return count(key) != 0; }
  iterator lower_bound(std::string_view key) noexcept;
  // The node of the key; std::out_of_range when there is none.
  node& at(std::string_view key);
  const node& at(std::string_view key) const { return const_cast<node_map*>(this)->at(key); }
  // The node of the key, added empty (empty name and value) when missing.
  node& operator[](std::string_view key);

  std::pair<iterator, bool> try_emplace(std::string_view key);
  std::pair<iterator, bool> insert_or_assign(std::string_view key, const node& child);
  std::pair<iterator, bool> insert_or_assign(std::string_view key, node&& child);
  std::pair<iterator, bool> insert(const member& entry);
  iterator erase(const_iterator position);
  size_type erase(std::string_view key);
  void clear() noexcept;
  void swap(node_map& other) noexcept;

 private:
  friend struct detail::access;
  iterator Position(std::size_t index) const noexcept;
  std::size_t IndexOf(const_iterator position) const noexcept;
  // Adds a member made by `make` (given its memory) at `position` of the
  // key order, through the index.
  template <class MAKE>
  iterator Insert(std::size_t position, MAKE make);
  // The parser's tables: room for `count` members in place, counted as
  // made; the parser writes them in key order before the table is read.
  void Reserve(std::size_t count);
  member* Adopt(std::size_t count);

  friend struct node;
  table* Members() const noexcept { return static_cast<table*>(detail::Part(word, detail::TABLE_PART)); }
  void SetMembers(table* made) { detail::SetPart(word, detail::TABLE_PART, made); }

  // The table, alone or beside the element list of the same node (see
  // detail::Part).
  std::uintptr_t word = 0;
};

// Array elements in document order: the interface of a std::vector<node>
// that callers use. One pointer wide; the parser makes the list at its
// exact size.
class node_list {
  struct block;

 public:
  using value_type = node;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using iterator = node*;
  using const_iterator = const node*;
  using reference = node&;
  using const_reference = const node&;

  node_list() noexcept = default;
  node_list(const node_list& other);
  node_list(node_list&& other) noexcept;
  node_list& operator=(const node_list& other);
  node_list& operator=(node_list&& other) noexcept;
  ~node_list() {
    if (word != 0) clear();
  }

  size_type size() const noexcept;
  size_type capacity() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  node* data() noexcept;
  const node* data() const noexcept { return const_cast<node_list*>(this)->data(); }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept;
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return const_cast<node_list*>(this)->end(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  node& operator[](size_type i) noexcept;
  const node& operator[](size_type i) const noexcept { return const_cast<node_list*>(this)->operator[](i); }
  // std::out_of_range past the end.
  node& at(size_type i);
  const node& at(size_type i) const { return const_cast<node_list*>(this)->at(i); }
  node& front() noexcept { return *data(); }
  const node& front() const noexcept { return *data(); }
  node& back() noexcept;
  const node& back() const noexcept { return const_cast<node_list*>(this)->back(); }

  void reserve(size_type count);
  node& emplace_back();
  void push_back(const node& element);
  void push_back(node&& element);
  void pop_back() noexcept;
  void resize(size_type count);
  void clear() noexcept;
  void swap(node_list& other) noexcept;

 private:
  friend struct detail::access;
  friend struct node;
  block* Items() const noexcept { return static_cast<block*>(detail::Part(word, detail::LIST_PART)); }
  void SetItems(block* made) { detail::SetPart(word, detail::LIST_PART, made); }

  // The list, alone or beside the member table of the same node.
  std::uintptr_t word = 0;
};

// --- node -------------------------------------------------------------------

struct node {
  text name;   // key in the parent; "root" at the top
  text value;  // the value text (see above)
  // Object members by key and array elements in document order. A node is
  // nearly always one or the other, so both live in one word (see
  // detail::Part); a node given both keeps them side by side.
  union {
    node_map children;
    node_list elements;
  };

  // Reading the value. The reference makes the node keep its own copy of
  // the value (so it may be changed in place); to read without one, use
  // `value` or convert to std::string.
  operator std::string&() { return value.edit(); }
  operator std::string() const { return value.str(); }
  bool operator==(const char* text) const;
  bool operator==(const std::string& text) const { return value == text; }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const std::string& text) const { return !(value == text); }
  // False for "", "no" and "false"; true for anything else ("0", "null").
  operator bool() const;

  // Number conversions: 0 when the value is empty, does not begin with an
  // ASCII digit or "-", holds no number, or the number is out of range.
  // Otherwise the longest leading number in base 10.
  operator int() const;                 // signed 32-bit
  operator float() const;               // 32-bit floating point
  operator long() const;                // signed 32-bit range
  operator unsigned long() const;       // unsigned 32-bit range ("-1" is 4294967295)
  operator long long() const;           // signed 64-bit
  operator unsigned long long() const;  // unsigned 64-bit ("-1" is 18446744073709551615)
  operator unsigned int() const;        // unsigned 32-bit, as unsigned long

  // Writing the value.
  node& operator=(const char* text);
  node& operator=(const std::string& text);
  node& operator=(int number);           // decimal
  node& operator=(unsigned int number);  // decimal
  node& operator=(float number);         // "%f": 1.5 becomes "1.500000"
  node& operator=(double number);        // "%f"
  // Copying replaces name, value, children and elements with deep copies
  // (texts share their document); moving takes them over.
  node& operator=(const node& other);
  node& operator=(node&& other) noexcept;
  node() noexcept : children() {}
  node(const node& other);
  // Members and elements go across as one word, however they are kept.
  // Inline, as the parser moves and frees every node it makes.
  node(node&& other) noexcept : name(std::move(other.name)), value(std::move(other.value)), children() {
    std::swap(children.word, other.children.word);
  }
  // Its members and elements go through the walk that frees a tree
  // (detail::access::FreeParts), its texts through their destructors: the
  // same accounts the walk gives for a node inside a tree.
  ~node() {
    if (children.word == 0) return;
    children.clear();
    elements.clear();
  }

  // The child of the key. A missing key is added as an empty child (empty
  // name and value) first, so a lookup can change the tree, on any node.
  node& operator[](const std::string& key);
  node& operator[](const char* key);

  // The child at a position of the children in key order (not an array
  // element). A position past the last child logs a warning and answers an
  // empty node of its own, outside every tree, that is never emptied or
  // freed behind the caller's back.
  template <class INDEX>
  requires std::is_integral_v<INDEX> node& operator[](INDEX index) {
    return ChildAt(static_cast<unsigned long long>(index));
  }

  // Walks the children by the parts of a dotted text with operator[] for
  // each ("a.b.c"; "a..b" looks up an empty key between a and b).
  node& path(const std::string& dotted);

  // Iteration over the children in key order.
  node_map::iterator begin();
  node_map::iterator end();
  node_map::const_iterator begin() const;
  node_map::const_iterator end() const;

  // Removes all children and elements; name and value stay.
  void clear();

  void swap(node& other) noexcept;

 private:
  node& ChildAt(unsigned long long index);
};

// Walks the members in place, or the index once there is one.
template <bool CONST>
class node_map::basic_iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = member;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<CONST, const member*, member*>;
  using reference = std::conditional_t<CONST, const member&, member&>;

  basic_iterator() noexcept = default;
  basic_iterator(member* at, member* const* slot) noexcept : at(at), slot(slot) {}
  operator basic_iterator<true>() const noexcept { return basic_iterator<true>(at, slot); }
  reference operator*() const noexcept { return slot ? **slot : *at; }
  pointer operator->() const noexcept { return slot ? *slot : at; }
  reference operator[](difference_type n) const noexcept { return slot ? *slot[n] : at[n]; }
  basic_iterator& operator+=(difference_type n) noexcept {
    if (slot)
      slot += n;
    else
      at += n;
    return *this;
  }
  basic_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
  basic_iterator& operator++() noexcept { return *this += 1; }
  basic_iterator operator++(int) noexcept {
    basic_iterator was = *this;
    *this += 1;
    return was;
  }
  basic_iterator& operator--() noexcept { return *this += -1; }
  basic_iterator operator--(int) noexcept {
    basic_iterator was = *this;
    *this += -1;
    return was;
  }
  friend basic_iterator operator+(basic_iterator i, difference_type n) noexcept { return i += n; }
  friend basic_iterator operator+(difference_type n, basic_iterator i) noexcept { return i += n; }
  friend basic_iterator operator-(basic_iterator i, difference_type n) noexcept { return i -= n; }
  friend difference_type operator-(basic_iterator a, basic_iterator b) noexcept {
    return a.slot ? a.slot - b.slot : a.at - b.at;
  }
  friend bool operator==(basic_iterator a, basic_iterator b) noexcept { return a.at == b.at && a.slot == b.slot; }
  friend auto operator<=>(basic_iterator a, basic_iterator b) noexcept {
    return a.slot ? a.slot <=> b.slot : a.at <=> b.at;
  }

 private:
  friend class node_map;
  member* at = nullptr;
  member* const* slot = nullptr;
};

inline node_map::iterator node_map::begin() noexcept { return Position(0); }
inline node_map::iterator node_map::end() noexcept { return Position(size()); }
inline node_map::const_iterator node_map::begin() const noexcept { return Position(0); }
inline node_map::const_iterator node_map::end() const noexcept { return Position(size()); }
inline node_map::const_iterator node_map::cbegin() const noexcept { return begin(); }
inline node_map::const_iterator node_map::cend() const noexcept { return end(); }
inline node_map::const_iterator node_map::find(std::string_view key) const noexcept {
  return const_cast<node_map*>(this)->find(key);
}
inline node_map::size_type node_map::count(std::string_view key) const noexcept { return find(key) != end() ? 1 : 0; }
inline node_map::iterator node::begin() { return children.begin(); }
inline node_map::iterator node::end() { return children.end(); }
inline node_map::const_iterator node::begin() const { return children.begin(); }
inline node_map::const_iterator node::end() const { return children.end(); }
inline node_list::iterator node_list::end() noexcept { return data() + size(); }
inline node& node_list::operator[](size_type i) noexcept { return data()[i]; }
inline node& node_list::back() noexcept { return data()[size() - 1]; }

namespace detail {
// How the parser builds trees on a document: views of it (each hold counted
// by the parser and settled on the document at the end) and member tables
// made at their final size, in key order.
struct access {
  static bool Share(text& into, document* shared, std::size_t offset, std::size_t count) noexcept {
    return into.Share(shared, offset, count);
  }
  // A short text (up to 11 bytes) written into an empty one in place.
  static void Short(text& into, const char* bytes, std::size_t count) noexcept {
    std::memcpy(into.raw, bytes, count);
    into.SetSmall(count);
  }
  // The table's `count` members, to be written in place, in key order.
  static member* Adopt(node_map& into, std::size_t count) { return into.Adopt(count); }
  // The list made `count` empty elements long, at its exact size (the
  // list is empty before); its elements, to be filled in place.
  static node* Elements(node_list& into, std::size_t count);
  // Frees what a table or a list holds (and the pair word of a node that
  // has both), its members and elements with it, gathering what goes into
  // `batch`; the word is not read again. The one walk over a table's and a
  // list's blocks: clearing a map or a list (and so a node's destructor)
  // takes it too.
  static void FreeParts(std::uintptr_t word, release_batch& batch) noexcept;
  // The key of a member whose name was just read into `name`: a key short
  // enough to be kept in place is copied from the name's own bytes.
  static key KeyOf(const text& name) {
    const unsigned char length = name.Tag();
    if (length >= sizeof(key)) return key(name.view());
    // Built as one word: writing the length byte over a word just stored
    // and reading the word back stalls the store buffer on every member.
    static_assert(sizeof(key::bytes) == 8 && key::TAG == 7, "the length is the top byte of a key's word");
    uint64_t word;
    std::memcpy(&word, name.raw, sizeof word);
    word = (word & (~uint64_t(0) >> 8)) | (uint64_t(length) << 56);
    key made;
    std::memcpy(made.bytes, &word, sizeof word);
    return made;
  }
  // Keys of up to 7 bytes (in place) as one number whose order is the
  // keys' byte order: the bytes first to last from the top, the length in
  // the lowest byte (a key before every longer key it begins). ~0 for a
  // key kept in a block of its own, which the caller compares as text.
  static uint64_t ShortOrder(const key& k) noexcept {
    const unsigned char length = k.bytes[key::TAG];
    if (length == key::LONG) return ~uint64_t(0);
    uint64_t word;
    std::memcpy(&word, k.bytes, sizeof word);
    const uint64_t chars = length == 0 ? 0 : word & (~uint64_t(0) >> (64 - 8 * length));
    return __builtin_bswap64(chars) | length;
  }

  // The members of the types the tree holds by value, each the whole of
  // its type's bytes and trivially copyable (see `relocatable`).
  static constexpr bool text_relocatable =
      std::is_trivially_copyable_v<decltype(text::raw)> && sizeof(text) == sizeof(text::raw);
  static constexpr bool key_relocatable =
      std::is_trivially_copyable_v<decltype(key::bytes)> && sizeof(key) == sizeof(key::bytes);
  static constexpr bool map_relocatable =
      std::is_trivially_copyable_v<decltype(node_map::word)> && sizeof(node_map) == sizeof(node_map::word);
  static constexpr bool list_relocatable =
      std::is_trivially_copyable_v<decltype(node_list::word)> && sizeof(node_list) == sizeof(node_list::word);
};

// The tree's types, relocatable by construction (see `relocatable`): each
// is the members named here and nothing else, all of them relocatable.
// Adding a member to one turns it off, and the build stops at the
// assertions below and where the parser moves members as bytes.
template <>
inline constexpr bool relocatable<text> = access::text_relocatable;
template <>
inline constexpr bool relocatable<key> = access::key_relocatable;
template <>
inline constexpr bool relocatable<node_map> = access::map_relocatable;
template <>
inline constexpr bool relocatable<node_list> = access::list_relocatable;
// A name, a value and the one word of its members or elements.
template <>
inline constexpr bool relocatable<node> =
    sizeof(node) == 2 * sizeof(text) + sizeof(node_map) &&
    sizeof(node_map) == sizeof(node_list) && all_relocatable<text, node_map, node_list>;
template <>
inline constexpr bool relocatable<member> = sizeof(member) == sizeof(key) + sizeof(node) && all_relocatable<key, node>;
static_assert(all_relocatable<text, key, node, member>,
              "the tree's texts, keys, nodes and members move as their bytes");
}  // namespace detail

// --- parsing helpers --------------------------------------------------------

// The tree of a text (see the file comment). Never fails for bad text.
node parse(const std::string& text);
node parse(const char* text);
node parse(const char* text, std::size_t length);
// The same, held to a bound of the caller's: what the parse adds at its
// peak (its tree, the cleaned text it keeps and its working buffers beyond
// what the thread keeps for its parses) may not pass `most` bytes, checked
// as they grow, so a reader can bound what a file decodes to
// below the general bound. A text that would pass it is refused with a log
// line naming the bound, as "invalid json". `taken` receives what the tree
// and its text hold once the parse is over; `most` + 1 when the bound
// refused the text; 0 when it failed otherwise (memory, the stop request).
node parse_within(const char* text, std::size_t length, std::size_t most, std::size_t& taken);

// The pieces the parser is built from, offered to callers.
// The text with // and /* */ comments outside strings removed.
std::string strip_comments(const std::string& text);
// The members of the text between an object's braces (value "{" + text + "}").
node parse_object(const std::string& text);
// The elements of the text between an array's brackets (value "array").
node parse_array(const std::string& text);
// The characters after the first one up to the first later double quote that
// an escape does not take (one after an even number of backslashes, or none;
// all of them when there is none).
std::string read_string(const std::string& text);
// The characters a string's text stands for (the tree keeps strings as
// written): the escapes \" \\ \/ \b \f \n \r \t and \uXXXX decoded into UTF-8,
// a surrogate pair as one character; \u0000 gives a zero byte. A lone
// surrogate becomes U+FFFD; a backslash that starts no such escape stays,
// with what follows it, as written.
std::string unescape(std::string_view text);
// After leading spaces, the longest run of ASCII letters, digits, "." and "-",
// and "+" right after an "e" or "E" ("1.5e+3").
std::string read_token(const std::string& text);
// True when the characters just before the position are an odd number of
// backslashes.
bool is_escaped(const std::string& text, std::size_t position);

// --- file -------------------------------------------------------------------

struct file {
  std::string path;
  node root;      // stays empty: loading always answers a new node
  int kind = -1;  // a QUORL::FILEKIND whose size limit the file is held to

  file(const char* path);
  file(const std::string& path);
  // A file of a kind (FILELIMITS.h): one larger than the kind's limit is
  // not read, and its refusal names the limit.
  file(const std::string& path, int kind);

  // The whole file as text, up to its first zero byte. A file that cannot
  // be opened logs "Error opening file: %s %d" and answers empty text; so
  // does, with its own line, one longer than the reader takes or than its
  // kind's limit.
  operator std::string() const;
  // The parse of that text ("root" with an empty value for a missing file).
  operator node() const;
};

}  // namespace json
}  // namespace std
