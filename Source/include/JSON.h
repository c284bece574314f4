// std::json: the engine's lenient JSON reader.
//
// A text becomes a tree of nodes. Every value is kept as the text it was
// written as (numbers, true, false and null included; string escapes are not
// decoded); callers decide a value's type by the conversion they apply. The
// reader accepts comments and never reports a syntax error: what it cannot
// make sense of becomes empty or partial nodes.
//
// Shape of the tree:
//   - an object node keeps its members in `children` (ordered by key, byte
//     order) and, as its value, its own text between "{" and "}" as the
//     reader saw it (comments, line feeds, tabs and carriage returns gone);
//   - names and values are `text`s viewing the one cleaned text the parse
//     keeps, shared by the nodes made from it (see `text`);
//   - an array node keeps its elements in `elements` (document order) and has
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
// Sections: limits; tree storage; node; parsing helpers; file.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <ostream>
#include <string_view>
#include <string>
#include <type_traits>
#include <vector>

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
// more; its weight is the node layout's:
//   - arrays of one-character values ("[0,0,0,...]"): one node, sizeof(node)
//     = 112 bytes, for every two bytes of text, 56 bytes per byte;
//   - object members: a node and a map entry (and a key longer than 15
//     bytes once more) for every member;
//   - objects left without their closing brace: the reader reads the rest
//     once more as members of every enclosing level, so their members are
//     copied once per level. Texts that leave large objects open a few
//     dozen levels deep are the ones refused.
//
// After a thread's trees are freed, what it keeps for its next parses (the
// working buffers and the slabs of the tree storage) stays within
// cached_bytes_per_thread.
inline constexpr std::size_t max_text_bytes = std::size_t(256) << 20;
inline constexpr std::size_t peak_bytes_per_text_byte = 64;
inline constexpr std::size_t peak_bytes_base = std::size_t(16) << 20;
inline constexpr std::size_t cached_bytes_per_thread = std::size_t(48) << 20;

// --- tree storage -----------------------------------------------------------

namespace detail {

struct access;

// The cleaned text of one parse, its bytes following this header. Every
// node made from it holds one reference; the last one to go frees it.
struct document {
  std::atomic<long long> references;
  std::size_t size;
  char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
};
void Retain(document* shared) noexcept;
void Release(document* shared) noexcept;

// Map entries and short element arrays (and the XML reader's elements) are
// cut in order from 64 KB slabs that return to a per-thread cache once all
// their blocks are freed, so building a tree writes memory in sequence and a
// tree built after another was freed reuses warm memory. Blocks may be freed
// on any thread.
void* PoolAllocate(std::size_t bytes);
void PoolRelease(void* block, std::size_t bytes) noexcept;

template <class T>
struct pool_allocator {
  using value_type = T;
  pool_allocator() noexcept = default;
  template <class U>
  pool_allocator(const pool_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { PoolRelease(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const pool_allocator<U>&) const noexcept {
    return true;
  }
};

// Byte order of keys, as std::less<std::string>, compared inline (keys are
// short, so a library call per comparison would cost more than the loop).
struct key_order {
  bool operator()(const std::string& a, const std::string& b) const noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
    for (std::size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return x[i] < y[i];
    return a.size() < b.size();
  }
};

}  // namespace detail

// Object members by key (byte order of the keys).
using node_map =
    std::map<std::string, node, detail::key_order, detail::pool_allocator<std::pair<const std::string, node>>>;
// Array elements in document order.
using node_list = std::vector<node, detail::pool_allocator<node>>;

// --- text -------------------------------------------------------------------

// A node's name or value. A parse keeps its cleaned text once, in a document
// shared by the nodes it made, and their names and values are views into it:
// an object's value, a long string or a key costs no copy, however deep it
// sits. Short texts (up to 12 bytes: "array", "root", positions) are kept in
// place; a text that is written, or copied out of its node, holds its own
// bytes. Reads as a std::string_view; compares, concatenates and converts
// like a std::string. Not NUL-terminated: use str() for a C text.
class text {
 public:
  text() noexcept { SetSmall(0); }
  text(const char* bytes) { assign(bytes ? std::string_view(bytes) : std::string_view()); }
  text(std::string_view bytes) { assign(bytes); }
  text(const std::string& bytes) { assign(std::string_view(bytes)); }
  // Copies and moves hold their own bytes: the copy may outlive the
  // document the original views into.
  text(const text& other) { assign(other.view()); }
  text(text&& other) noexcept;
  text& operator=(const text& other);
  text& operator=(text&& other) noexcept;
  text& operator=(std::string_view bytes) { return assign(bytes); }
  text& operator=(const std::string& bytes) { return assign(std::string_view(bytes)); }
  text& operator=(const char* bytes) { return assign(bytes ? std::string_view(bytes) : std::string_view()); }
  ~text() { Drop(); }

  const char* data() const noexcept;
  std::size_t size() const noexcept;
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
    Drop();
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
  friend struct node;
  friend struct detail::access;
  enum : unsigned char { SMALL, SHARED, OWNED };
  static constexpr std::size_t SMALL_BYTES = 12;

  // A view into text kept alive by someone else (the node's document).
  void Share(const char* at, std::size_t count) noexcept;
  // As `other`, a view when it is one (both nodes hold its document).
  void ShareFrom(const text& other);
  // Takes over other's bytes or view, leaving it empty.
  void TakeFrom(text& other) noexcept;
  void Drop() noexcept;
  void SetSmall(std::size_t count) noexcept {
    kind = SMALL;
    smallSize = static_cast<unsigned char>(count);
  }
  const char* Pointer() const noexcept;
  void SetPointer(const void* at) noexcept;

  // SMALL: the bytes themselves; SHARED: a pointer and a 32-bit length;
  // OWNED: a pointer to a std::string.
  alignas(8) char raw[SMALL_BYTES];
  unsigned char kind;
  unsigned char smallSize;
};

// --- node -------------------------------------------------------------------

struct node {
  text name;           // key in the parent; "root" at the top
  text value;          // the value text (see above)
  node_map children;   // object members by key
  node_list elements;  // array elements in document order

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
  // Copying replaces name, value, children and elements with deep copies;
  // moving takes them over.
  node& operator=(const node& other);
  node& operator=(node&& other) noexcept;
  node() = default;
  node(const node& other);
  node(node&& other) noexcept;
  ~node();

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
  node_map::iterator begin() { return children.begin(); }
  node_map::iterator end() { return children.end(); }
  node_map::const_iterator begin() const { return children.begin(); }
  node_map::const_iterator end() const { return children.end(); }

  // Removes all children and elements; name and value stay.
  void clear();

  void swap(node& other) noexcept;

 private:
  friend struct detail::access;
  node& ChildAt(unsigned long long index);
  // The parsed text the names and values view into; each node made from
  // it holds one reference.
  detail::document* document = nullptr;
};

namespace detail {
// How the parser builds nodes on a document: the views and holds it makes
// are counted by the parser and settled on the document at the end.
struct access {
  static void Share(text& into, const char* at, std::size_t count) noexcept { into.Share(at, count); }
  static void Hold(node& into, document* shared) noexcept { into.document = shared; }
  static document* Of(const node& n) noexcept { return n.document; }
};
}  // namespace detail

// --- parsing helpers --------------------------------------------------------

// The tree of a text (see the file comment). Never fails for bad text.
node parse(const std::string& text);
node parse(const char* text);
node parse(const char* text, std::size_t length);

// The pieces the parser is built from, offered to callers.
// The text with // and /* */ comments outside strings removed.
std::string strip_comments(const std::string& text);
// The members of the text between an object's braces (value "{" + text + "}").
node parse_object(const std::string& text);
// The elements of the text between an array's brackets (value "array").
node parse_array(const std::string& text);
// The characters after the first one up to the first later double quote that
// is not directly preceded by a backslash (all of them when there is none).
std::string read_string(const std::string& text);
// After leading spaces, the longest run of ASCII letters, digits, "." and "-".
std::string read_token(const std::string& text);
// True when the characters just before the position are an odd number of
// backslashes.
bool is_escaped(const std::string& text, std::size_t position);

// --- file -------------------------------------------------------------------

struct file {
  std::string path;
  node root;  // stays empty: loading always answers a new node

  file(const char* path);
  file(const std::string& path);

  // The whole file as text, up to its first zero byte. A file that cannot
  // be opened logs "Error opening file: %s %d" and answers empty text.
  operator std::string() const;
  // The parse of that text ("root" with an empty value for a missing file).
  operator node() const;
};

}  // namespace json
}  // namespace std
