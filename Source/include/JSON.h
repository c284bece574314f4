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

#include <cstddef>
#include <map>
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
// pass it is refused, with a log line, as "invalid json". The tree is as
// heavy as the node layout makes it, and the worst shapes are:
//   - arrays of one-character values ("[0,0,0,...]"): one node, sizeof(node)
//     = 136 bytes, for every two bytes of text, 68 bytes per byte;
//   - objects inside objects: each keeps its own text as its value, so each
//     level of nesting costs up to one more byte per byte of text. Texts that
//     nest large objects a few dozen levels deep are the ones refused;
//   - long strings: their bytes once more, and the cleaned text once.
//
// After a thread's trees are freed, what it keeps for its next parses (the
// working buffers and the slabs of the tree storage) stays within
// cached_bytes_per_thread.
inline constexpr std::size_t max_text_bytes = std::size_t(256) << 20;
inline constexpr std::size_t peak_bytes_per_text_byte = 80;
inline constexpr std::size_t peak_bytes_base = std::size_t(16) << 20;
inline constexpr std::size_t cached_bytes_per_thread = std::size_t(48) << 20;

// --- tree storage -----------------------------------------------------------

namespace detail {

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

// --- node -------------------------------------------------------------------

struct node {
  std::string name;    // key in the parent; "root" at the top
  std::string value;   // the value text (see above)
  node_map children;   // object members by key
  node_list elements;  // array elements in document order

  // Reading the value.
  operator std::string&() { return value; }
  operator const std::string&() const { return value; }
  bool operator==(const char* text) const;
  bool operator==(const std::string& text) const { return value == text; }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const std::string& text) const { return value != text; }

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
  node& operator=(const node&) = default;
  node& operator=(node&&) noexcept = default;
  node() = default;
  node(const node&) = default;
  node(node&&) noexcept = default;
  ~node() = default;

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

 private:
  node& ChildAt(unsigned long long index);
};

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
