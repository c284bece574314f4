// The JSON reader's parser.
//
// The reader's rules are written in terms of a remaining text that is cut
// from its front after every member, with nested values found by counting
// brackets. Here the text is cleaned once into the document the tree keeps
// (detail::document) and every rule works on positions into it; names and
// values are views into it, so the text is never copied again:
//   1. Clean: one pass drops comments and every line feed, tab and carriage
//      return (JSON allows none of them raw inside a string), and pairs each
//      "[" with the "]" (and each "{" with the "}") where the bracket count
//      started at it returns to zero. Brackets inside strings do not count.
//   2. Parse: objects walk their range once, stacking their members, then
//      sort them by key (the later of two equal keys wins) into a table of
//      that exact size, or take the order of an earlier object whose keys
//      came the same way; arrays walk theirs twice, first to count their
//      elements and then to build them straight into a list of that exact
//      size (so no element is ever moved or held twice). A nested value's
//      extent comes from the pairing table.
// Guards: nesting deeper than MAX_DEPTH is unreadable (the node stays empty);
// once the program is asked to end (STOPREQUEST.h) the cleaning and the
// parse give up within a megabyte or a few thousand members, as if memory
// were exhausted, with the "invalid json" node;
// texts longer than max_text_bytes are refused before anything is spent;
// and every allocation the tree will hold is charged, before it is made,
// against the bound of JSON.h less the scratch buffers and the document: a
// tree that would pass it is treated as exhausted memory (the "invalid json"
// node).
//
// Sections: scratch buffers; cleaning; parser; entry points.
#include "JSON.h"
#include "LOG.h"
#include "STOPREQUEST.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <charconv>
#include <cstdlib>
#include <emmintrin.h>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace std {
namespace json {
namespace {

static_assert(max_text_bytes < UINT32_MAX, "positions into the text are 32-bit");

// --- scratch buffers --------------------------------------------------------

// Bytes cleaned, and steps parsed, between two looks at the stop request:
// a relaxed load, but kept off the per-byte paths. A cleaning that sees it
// ends at once; a parse sees it as exhausted memory (every loop ends) and
// the entry points answer the "invalid json" node.
constexpr std::size_t STOP_CHECK_BYTES = std::size_t(1) << 20;
constexpr uint32_t STOP_CHECK_STEPS = 4096;

constexpr uint32_t NO_MATCH = UINT32_MAX;       // an opener never closed
constexpr uint32_t NO_RECORD = UINT32_MAX - 1;  // no opener at a position
constexpr int MAX_DEPTH = 256;
// Scratch capacity a thread keeps between parses, per buffer; larger
// buffers are released. With the slabs of JSONPOOL.cpp this keeps what a
// thread holds after its trees are freed within cached_bytes_per_thread.
constexpr std::size_t KEEP_BYTES = std::size_t(3) << 19;
// Element extents an array's counting walk keeps for its building walk, for
// all the arrays being read at once; elements past it are found again.
constexpr std::size_t KEEP_EXTENTS = std::size_t(1) << 16;
static_assert(5 * KEEP_BYTES + KEEP_EXTENTS * 8 + detail::spare_document_bytes <= cached_bytes_per_thread / 3);

// What the heap gives a string of `length` characters beyond the string
// object itself: nothing within the short-string buffer, otherwise its
// characters and terminator in a chunk of glibc's 16-byte steps with its
// 8-byte header.
constexpr std::size_t StringBytes(std::size_t length) { return length < 16 ? 0 : (length + 1 + 8 + 15) / 16 * 16; }
// A text with bytes of its own: the string object besides its characters.
constexpr std::size_t OWNED_BYTES = (sizeof(std::string) + 8 + 15) / 16 * 16;
// Blocks are cut in 8-byte steps from the slabs.
constexpr std::size_t Granules(std::size_t bytes) { return (bytes + 7) / 8 * 8; }
constexpr std::size_t MEMBER_BYTES = sizeof(member);
// A key longer than fits in place keeps its bytes in a block of its own.
constexpr std::size_t KeyBytes(std::size_t length) { return length < sizeof(key) ? 0 : Granules(4 + length); }
// A member table of exactly `count` members (the members themselves are
// charged one by one) and an element list of exactly `count` nodes.
constexpr std::size_t TableBytes(std::size_t count) {
  return count == 0 ? 0 : Granules(24 + count * sizeof(member)) - count * sizeof(member);
}
constexpr std::size_t ListBytes(std::size_t count) { return count == 0 ? 0 : Granules(8 + count * sizeof(node)); }

// A member of an object being read, until the object ends and its members
// move into its table. Laid out as a member of a table (a key, then a
// node; the table's key is const), so that it moves there as its bytes.
struct PENDING {
  PENDING() noexcept = default;
  PENDING(const key& text, node&& value) : name(text), child(std::move(value)) {}
  PENDING(key&& text, node&& value) noexcept : name(std::move(text)), child(std::move(value)) {}
  key name;
  node child;
};

}  // namespace

// Relocatable by construction (see detail::relocatable): a key and a node.
template <>
inline constexpr bool detail::relocatable<PENDING> =
    sizeof(PENDING) == sizeof(key) + sizeof(node) && detail::all_relocatable<key, node>;

namespace {

// Moves a pending member into its place in a table as its bytes; the
// table then owns what it holds, and `from` is raw memory.
void RelocateMember(member* to, PENDING* from) noexcept {
  static_assert(detail::all_relocatable<PENDING, member>, "both move as their bytes");
  static_assert(std::is_standard_layout_v<PENDING> && std::is_standard_layout_v<member> &&
                    offsetof(PENDING, name) == offsetof(member, first) &&
                    offsetof(PENDING, child) == offsetof(member, second) && sizeof(PENDING) == sizeof(member),
                "a pending member is a table's member, field for field");
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(member));
}

// The members of the objects being read, innermost last. A member moves as
// its bytes: when the stack grows, and into its object's table (see
// RelocateMember); the bytes left behind are forgotten, not destroyed.
class PENDINGS {
 public:
  PENDINGS() noexcept = default;
  PENDINGS(const PENDINGS&) = delete;
  PENDINGS& operator=(const PENDINGS&) = delete;
  ~PENDINGS() { Release(); }

  std::size_t size() const noexcept { return count; }
  std::size_t capacity() const noexcept { return room; }
  PENDING& operator[](std::size_t i) noexcept { return items[i]; }
  PENDING* data() noexcept { return items; }

  // A new member on top, with an empty key and node.
  PENDING& Add() {
    if (count == room) Grow();
    return *new (items + count++) PENDING();
  }
  PENDING& Add(key&& name, node&& child) {
    if (count == room) Grow();
    return *new (items + count++) PENDING(std::move(name), std::move(child));
  }
  PENDING& Add(const key& name, node&& child) {
    if (count == room) Grow();
    return *new (items + count++) PENDING(name, std::move(child));
  }
  // Destroys the members from `first` on.
  void Truncate(std::size_t first) noexcept {
    while (count > first) items[--count].~PENDING();
  }
  // Forgets the members from `first` on, whose bytes moved into a table.
  void Forget(std::size_t first) noexcept { count = first; }
  void Release() noexcept {
    Truncate(0);
    std::free(items);
    items = nullptr;
    room = 0;
  }

 private:
  void Grow() {
    const std::size_t grown = room < 16 ? 16 : room * 2;
    void* made = std::malloc(grown * sizeof(PENDING));
    if (made == nullptr) throw std::bad_alloc();
    detail::Relocate(static_cast<PENDING*>(made), items, count);
    std::free(items);
    items = static_cast<PENDING*>(made);
    room = grown;
  }

  PENDING* items = nullptr;
  std::size_t count = 0;
  std::size_t room = 0;
};

struct OPENER {
  uint32_t position;  // of the "[" or "{"
  uint32_t match;     // of the bracket that closes it, or NO_MATCH
};

// An array element as its counting walk found it: the position of its first
// character and the end of its value (see PARSER::STEP).
struct EXTENT {
  uint32_t at;
  uint32_t end;
};

// Buffers reused by every parse on a thread.
struct SCRATCH {
  std::vector<OPENER> openers;
  std::vector<uint32_t> squareStack;  // indices into openers
  std::vector<uint32_t> curlyStack;
  // Members of the objects being read, innermost last, before they are
  // sorted into their tables.
  PENDINGS pending;
  std::vector<uint32_t> order;  // of one object's members, by key
  // Of the arrays being read, innermost last (at most KEEP_EXTENTS).
  std::vector<EXTENT> extents;
  // The most the pairing buffers may grow to in this parse (a bounded
  // parse's bound less its document); past it `over` is set and they stop
  // growing, so a text of brackets alone cannot pass the bound.
  std::size_t room = SIZE_MAX;
  bool over = false;

  // Whether the pairing buffers may double once more within `room`.
  bool MayGrow() {
    const std::size_t next = std::max<std::size_t>(openers.capacity() * 2, 16);
    if (next * (sizeof(OPENER) + sizeof(uint32_t)) <= room) return true;
    over = true;
    return false;
  }

  void Reset() {
    room = SIZE_MAX;
    over = false;
    extents.clear();
    openers.clear();
    squareStack.clear();
    curlyStack.clear();
    pending.Truncate(0);
    order.clear();
  }

  std::size_t Bytes() const {
    return openers.capacity() * sizeof(OPENER) + (squareStack.capacity() + curlyStack.capacity()) * sizeof(uint32_t) +
           pending.capacity() * sizeof(PENDING) + order.capacity() * sizeof(uint32_t) +
           extents.capacity() * sizeof(EXTENT);
  }

  void Trim() {
    if (openers.capacity() * sizeof(OPENER) > KEEP_BYTES) std::vector<OPENER>().swap(openers);
    if (squareStack.capacity() * sizeof(uint32_t) > KEEP_BYTES) std::vector<uint32_t>().swap(squareStack);
    if (curlyStack.capacity() * sizeof(uint32_t) > KEEP_BYTES) std::vector<uint32_t>().swap(curlyStack);
    if (order.capacity() * sizeof(uint32_t) > KEEP_BYTES) std::vector<uint32_t>().swap(order);
    if (pending.capacity() * sizeof(PENDING) > KEEP_BYTES) pending.Release();
  }
};

SCRATCH& Scratch() {
  thread_local SCRATCH scratch;
  return scratch;
}

// --- cleaning ---------------------------------------------------------------

// Characters the cleaning pass must look at; everything else is copied.
enum : unsigned char { PLAIN = 0, QUOTE, SLASH, DROP, OPEN_SQUARE, CLOSE_SQUARE, OPEN_CURLY, CLOSE_CURLY };

struct CLASSES {
  unsigned char of[256] = {};
  constexpr CLASSES() {
    of[(unsigned char)'"'] = QUOTE;
    of[(unsigned char)'/'] = SLASH;
    of[(unsigned char)'\n'] = DROP;
    of[(unsigned char)'\t'] = DROP;
    of[(unsigned char)'\r'] = DROP;
    of[(unsigned char)'['] = OPEN_SQUARE;
    of[(unsigned char)']'] = CLOSE_SQUARE;
    of[(unsigned char)'{'] = OPEN_CURLY;
    of[(unsigned char)'}'] = CLOSE_CURLY;
  }
};
constexpr CLASSES CLASS;

// A bit for each of the 16 bytes at `at` that the cleaning pass must look
// at: in `copied` the quotes and brackets, which it copies, in `dropped`
// the line feeds, tabs and carriage returns, which it drops, and in
// `slashes` and `stars` the bytes a comment starts with.
inline void SpecialBits16(const char* at, uint64_t& copied, uint64_t& dropped, uint64_t& slashes, uint64_t& stars,
                          uint64_t& quotes, uint64_t& backslashes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const __m128i quoteOrBracket =
      _mm_or_si128(_mm_or_si128(is('"'), is('[')), _mm_or_si128(_mm_or_si128(is(']'), is('{')), is('}')));
  const __m128i drop = _mm_or_si128(is('\n'), _mm_or_si128(is('\t'), is('\r')));
  copied = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(quoteOrBracket)));
  dropped = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(drop)));
  slashes = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is('/'))));
  stars = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is('*'))));
  quotes = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is('"'))));
  backslashes = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is('\\'))));
}

// Each bit of the answer is the parity of the bits of x at and below it:
// set from an opening quote up to (not including) its closing one.
inline uint64_t PrefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Records a bracket written at output position `at`.
__attribute__((always_inline)) inline void Pair(SCRATCH& s, unsigned char kind, uint32_t at) {
  switch (kind) {
    case OPEN_SQUARE:
      if (s.openers.size() == s.openers.capacity() && !s.MayGrow()) break;
      s.squareStack.push_back(static_cast<uint32_t>(s.openers.size()));
      s.openers.push_back({at, NO_MATCH});
      break;
    case OPEN_CURLY:
      if (s.openers.size() == s.openers.capacity() && !s.MayGrow()) break;
      s.curlyStack.push_back(static_cast<uint32_t>(s.openers.size()));
      s.openers.push_back({at, NO_MATCH});
      break;
    case CLOSE_SQUARE:
      if (!s.squareStack.empty()) {
        s.openers[s.squareStack.back()].match = at;
        s.squareStack.pop_back();
      }
      break;
    case CLOSE_CURLY:
      if (!s.curlyStack.empty()) {
        s.openers[s.curlyStack.back()].match = at;
        s.curlyStack.pop_back();
      }
      break;
    default: break;
  }
}

// True when the quote about to be written at `o` closes or opens a string:
// an even number of backslashes (none included) stands right before it.
inline bool QuoteCounts(const char* out, std::size_t o) {
  std::size_t backslashes = 0;
  while (o > backslashes && out[o - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

// The text copied as it is, its brackets outside strings paired: what
// parse_object and parse_array read (their text is not cleaned). Answers
// its length; `stopped` and 0 when the stop request came first.
std::size_t PairOnly(const char* in, std::size_t n, char* out, SCRATCH& s, bool& stopped) {
  std::memcpy(out, in, n);
  bool inString = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % STOP_CHECK_BYTES == 0 && QUORL::STOPREQUEST::Requested()) {
      stopped = true;
      return 0;
    }
    const unsigned char kind = CLASS.of[(unsigned char)in[i]];
    if (kind == QUOTE && QuoteCounts(out, i))
      inString = !inString;
    else if (kind >= OPEN_SQUARE && !inString)
      Pair(s, kind, static_cast<uint32_t>(i));
  }
  return n;
}

// The text is cleaned BLOCK bytes at a time: one bit for each byte of a
// block fills a 64-bit mask.
constexpr std::size_t BLOCK = 64;

// The bytes of a whole block the cleaning pass must look at, a bit each.
struct BLOCK_BITS {
  uint64_t copied = 0;   // quotes and brackets
  uint64_t dropped = 0;  // line feeds, tabs and carriage returns
  uint64_t slashes = 0;
  uint64_t stars = 0;
  uint64_t quotes = 0;
  uint64_t backslashes = 0;
};

// The cleaning of a text with comments (see Clean), block by block. Each
// block goes one of three ways, by what it holds:
//   - no comment can start in it and no escape is in reach (most blocks of
//     minified and indented text alike): BlockWithoutEscapes;
//   - no comment can start in it, but backslashes stand in or just before
//     it: BlockWithEscapes;
//   - a comment may start in it, or it is the text's last bytes, fewer
//     than BLOCK: BlockByByte.
// In the first two the plain runs between the bytes to drop are copied
// whole, and each quote and bracket lands at its place in the block less
// the drops before it.
class CLEANER {
 public:
  CLEANER(const char* in, std::size_t n, char* out, SCRATCH& s) : in(in), n(n), out(out), s(s) {}

  // Answers the length written; `stopped` and 0 when the stop request
  // came first.
  __attribute__((always_inline)) std::size_t Run(bool& stopped) {
    std::size_t i = 0;
    std::size_t nextStopCheck = 0;
    while (i < n) {
      if (i >= nextStopCheck) {
        if (QUORL::STOPREQUEST::Requested()) {
          stopped = true;
          return 0;
        }
        nextStopCheck = i + STOP_CHECK_BYTES;
      }
      std::size_t width = n - i;
      uint64_t special;
      if (width >= BLOCK) {
        const BLOCK_BITS bits = Classify(i);
        if (!CommentMayStart(bits, i)) {
          if (bits.backslashes == 0 && (o == 0 || out[o - 1] != '\\'))
            BlockWithoutEscapes(i, bits);
          else
            BlockWithEscapes(i, bits);
          i += BLOCK;
          continue;
        }
        width = BLOCK;
        special = bits.copied | bits.dropped | bits.slashes;
      } else
        special = TailBits(i, width);
      // Blocks where a comment may start and the last bytes share one call,
      // which keeps the loop short.
      i = BlockByByte(i, width, special);
    }
    return o;
  }

 private:
  __attribute__((always_inline)) BLOCK_BITS Classify(std::size_t block) const {
    BLOCK_BITS bits;
    for (std::size_t k = 0; k < BLOCK; k += 16) {
      uint64_t copied, dropped, slashes, stars, quotes, backslashes;
      SpecialBits16(in + block + k, copied, dropped, slashes, stars, quotes, backslashes);
      bits.copied |= copied << k;
      bits.dropped |= dropped << k;
      bits.slashes |= slashes << k;
      bits.stars |= stars << k;
      bits.quotes |= quotes << k;
      bits.backslashes |= backslashes << k;
    }
    return bits;
  }

  // The bytes the pass looks at among the text's last `width` (< BLOCK).
  uint64_t TailBits(std::size_t block, std::size_t width) const {
    uint64_t special = 0;
    for (std::size_t k = 0; k < width; ++k)
      if (CLASS.of[(unsigned char)in[block + k]] != PLAIN) special |= uint64_t(1) << k;
    return special;
  }

  // A "/" followed by "/" or "*" (the next block's first byte included)
  // may start a comment; any other "/" is copied like a letter.
  __attribute__((always_inline)) bool CommentMayStart(const BLOCK_BITS& bits, std::size_t block) const {
    uint64_t follows = (bits.slashes | bits.stars) >> 1;
    if (block + BLOCK < n && (in[block + BLOCK] == '/' || in[block + BLOCK] == '*')) follows |= uint64_t(1) << 63;
    return (bits.slashes & follows) != 0;
  }

  // Every quote opens or closes a string, so what lies inside strings is
  // known for the whole block at once, and only the drops and the brackets
  // outside strings are visited one by one.
  __attribute__((always_inline)) void BlockWithoutEscapes(std::size_t block, const BLOCK_BITS& bits) {
    const std::size_t start = o;
    std::size_t run = block;
    std::size_t drops = 0;
    const uint64_t inside = PrefixXor(bits.quotes) ^ (inString ? ~uint64_t(0) : 0);
    const uint64_t brackets = bits.copied & ~bits.quotes & ~inside;
    if (__builtin_popcountll(bits.quotes) & 1) inString = !inString;
    for (uint64_t all = brackets | bits.dropped; all != 0; all &= all - 1) {
      const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(all));
      const std::size_t at = block + bit;
      if ((bits.dropped >> bit) & 1) {
        CopyRun(run, at);
        run = at + 1;
        ++drops;
      } else
        Pair(s, CLASS.of[(unsigned char)in[at]], static_cast<uint32_t>(start + bit - drops));
    }
    CopyRun(run, block + BLOCK);
  }

  // Quotes and brackets are visited in order; a quote with a backslash
  // before it has the output up to it written, to count them.
  __attribute__((always_inline)) void BlockWithEscapes(std::size_t block, const BLOCK_BITS& bits) {
    const std::size_t start = o;
    std::size_t run = block;
    std::size_t drops = 0;
    for (uint64_t all = bits.copied | bits.dropped; all != 0; all &= all - 1) {
      const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(all));
      const std::size_t at = block + bit;
      if ((bits.dropped >> bit) & 1) {
        CopyRun(run, at);
        run = at + 1;
        ++drops;
        continue;
      }
      const std::size_t to = start + bit - drops;
      const unsigned char kind = CLASS.of[(unsigned char)in[at]];
      if (kind != QUOTE) {
        if (!inString) Pair(s, kind, static_cast<uint32_t>(to));
      } else if (SettledByTheByteBefore(at)) {
        inString = !inString;
      } else {
        CopyRun(run, at);
        run = at;
        if (QuoteCounts(out, to)) inString = !inString;
      }
    }
    CopyRun(run, block + BLOCK);
  }

  // The bytes marked in `special` are visited one by one; a comment moves
  // the pass past its end. Answers where the pass goes on.
  __attribute__((always_inline)) std::size_t BlockByByte(std::size_t block, std::size_t width, uint64_t special) {
    std::size_t run = block;  // start of the plain run before the next special byte
    while (special != 0) {
      const std::size_t at = block + static_cast<std::size_t>(__builtin_ctzll(special));
      special &= special - 1;
      CopyRun(run, at);
      run = at + 1;
      const char c = in[at];
      switch (CLASS.of[(unsigned char)c]) {
        case DROP: break;
        case QUOTE:
          if (SettledByTheByteBefore(at) || QuoteCounts(out, o)) inString = !inString;
          out[o++] = c;
          break;
        case SLASH:
          if (!inString && at + 1 < n && in[at + 1] == '/') return LineCommentEnd(at);
          if (!inString && at + 1 < n && in[at + 1] == '*') return BlockCommentEnd(at);
          out[o++] = c;
          break;
        default:  // brackets
          if (!inString) Pair(s, CLASS.of[(unsigned char)c], static_cast<uint32_t>(o));
          out[o++] = c;
          break;
      }
    }
    CopyRun(run, block + width);
    return block + width;
  }

  // Whether the byte before the quote at `at` settles that it opens or
  // closes a string without reading the output back: one that was copied
  // and is no backslash.
  bool SettledByTheByteBefore(std::size_t at) const {
    return at > 0 && in[at - 1] != '\\' && in[at - 1] != '/' && CLASS.of[(unsigned char)in[at - 1]] != DROP;
  }

  // A line comment runs to the line feed, which ends it (and is then
  // dropped like every other line feed).
  std::size_t LineCommentEnd(std::size_t at) const {
    const void* lf = std::memchr(in + at + 2, '\n', n - at - 2);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - in) : n;
  }

  // A block comment runs to the first "*/" after its opener.
  std::size_t BlockCommentEnd(std::size_t at) const {
    std::size_t k = at + 2;
    while (true) {
      const void* star = k < n ? std::memchr(in + k, '*', n - k) : nullptr;
      if (star == nullptr) return n;
      k = static_cast<std::size_t>(static_cast<const char*>(star) - in);
      if (k + 1 < n && in[k + 1] == '/') return k + 2;
      ++k;
    }
  }

  // Copies the plain bytes [from, to) to the output.
  __attribute__((always_inline)) void CopyRun(std::size_t from, std::size_t to) {
    const std::size_t length = to - from;
    if (from + length + 15 < n) {
      // Whole 16-byte steps, read and written inside the text's length
      // (the output never runs ahead of the input).
      for (std::size_t k = 0; k < length; k += 16) std::memcpy(out + o + k, in + from + k, 16);
    } else
      std::memcpy(out + o, in + from, length);
    o += length;
  }

  const char* const in;
  const std::size_t n;
  char* const out;
  SCRATCH& s;
  std::size_t o = 0;      // bytes written
  bool inString = false;  // at the output's end
};

// Copies `in` to `out` (room for n bytes) without comments, line feeds,
// tabs and carriage returns, pairing the brackets that stand outside
// strings on the way. Whether a quote opens or closes a string is read from
// the text as written out, so "\\" before a quote ends the string it is in.
// With `stripComments` false only the pairing is done (the text is copied as
// it is). Answers the length written; `stopped` and 0 when the stop request
// came first.
std::size_t Clean(const char* in, std::size_t n, char* out, SCRATCH& s, bool stripComments, bool& stopped) {
  if (!stripComments) return PairOnly(in, n, out, s, stopped);
  CLEANER cleaner(in, n, out, s);
  return cleaner.Run(stopped);
}

// --- parser -----------------------------------------------------------------

// Position of the first `c` in [from, e) of `t`, or e. Keys and strings
// are short, so the search is inline, 16 bytes at a time, rather than a
// call to memchr for every one of them.
inline std::size_t FindByte(const char* t, std::size_t from, std::size_t e, char c) {
  const __m128i wanted = _mm_set1_epi8(c);
  while (from + 16 <= e) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    from += 16;
  }
  for (; from < e; ++from)
    if (t[from] == c) return from;
  return e;
}

// What a byte is to a number, true, false or null: no part of it, a part
// (ASCII letters and digits, "." and "-"), or "+", a part after "e" or "E".
enum : unsigned char { NOT_TOKEN = 0, TOKEN, PLUS };

struct TOKENS {
  unsigned char of[256] = {};
  constexpr TOKENS() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = TOKEN;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = TOKEN;
    for (int c = '0'; c <= '9'; ++c) of[c] = TOKEN;
    of[(unsigned char)'.'] = TOKEN;
    of[(unsigned char)'-'] = TOKEN;
    of[(unsigned char)'+'] = PLUS;
  }
};
constexpr TOKENS TOKEN_BYTES;

class PARSER {
 public:
  PARSER(SCRATCH& s, detail::document* shared, std::size_t& holds, std::size_t budget)
      : t(shared->bytes()),
        size(shared->size),
        shared(shared),
        holds(holds),
        openers(s.openers.data()),
        openerCount(s.openers.size()),
        pending(s.pending),
        order(s.order),
        extents(s.extents),
        budget(budget),
        given(budget) {}

  bool Exhausted() const { return exhausted; }
  // What the tree was charged.
  std::size_t Charged() const { return given - budget; }
  bool Stopped() const { return stopped; }

  // The members of the text in [b, e), the inside of an object's braces.
  void Object(node& out, std::size_t b, std::size_t e, int depth) {
    if (depth > MAX_DEPTH) return;
    // The value is the object's own text, braces and all, when both
    // braces are there; an object cut short gets "}" added in a copy.
    if (b > 0 && t[b - 1] == '{' && e < size && t[e] == '}')
      View(out.value, b - 1, e - b + 2);
    else {
      if (!Charge(OWNED_BYTES + StringBytes(e - b + 2))) return;
      std::string& value = out.value.edit();
      value.reserve(e - b + 2);
      value.push_back('{');
      value.append(t + b, e - b);
      value.push_back('}');
    }

    const std::size_t first = pending.size();
    std::size_t pos = b;
    while (!exhausted) {
      CountStep();
      pos = SkipBlanks(pos, e);
      if (pos >= e || t[pos] == '}') break;
      if (t[pos] == ',' && ++pos >= e) break;
      pos = SkipBlanks(pos, e);
      if (pos >= e) break;

      // The key is read as a string whatever its first character is.
      const std::size_t close = CloseQuote(pos, e);
      const std::string_view name(t + pos + 1, close - pos - 1);
      if (!name.empty()) pos = close;  // leaves the closing quote, if any
      // The colon nearly always follows the key's closing quote.
      const std::size_t colon = pos + 1 < e && t[pos + 1] == ':' ? pos + 1 : FindByte(t, pos, e, ':');
      if (colon == e) break;
      pos = colon + 1;
      pos = SkipBlanks(pos, e);
      if (pos >= e || !Charge(MEMBER_BYTES + KeyBytes(name.size()))) break;

      const char c = t[pos];
      if (c != '{' && c != '[') {
        // A string or a token is read straight into its place on the
        // stack.
        PENDING& member = pending.Add();
        View(member.child.name, static_cast<std::size_t>(name.data() - t), name.size());
        if (c == '"') {
          const std::size_t q = CloseQuote(pos, e);
          Scalar(member.child, pos + 1, q);
          pos = q < e ? q + 1 : e;
        } else {
          const std::size_t te = TokenEnd(pos, e);
          Scalar(member.child, pos, te);
          pos = te;
        }
        member.name = detail::access::KeyOf(member.child.name);
        continue;
      }
      // A nested value's node is filled first and stacked after, so the
      // members of nested objects, stacked meanwhile, never move it.
      node child;
      View(child.name, static_cast<std::size_t>(name.data() - t), name.size());
      if (c == '{') {
        const std::size_t m = EndOf(pos, e);
        if (m < e) {
          Object(child, pos + 1, m, depth + 1);
          pos = m + 1;
        } else {
          // An object without its closing brace takes the rest of
          // the text, and the reader then goes on reading that same
          // rest as members of this object: they come out exactly
          // as the inner object's members, which are merged here.
          Object(child, pos + 1, e, depth + 1);
          MergeUnclosed(std::move(child));
          break;
        }
      } else {
        const std::size_t end = EndOf(pos, e);
        Array(child, pos + 1, end, depth + 1);
        pos = end < e ? end + 1 : e;
      }
      pending.Add(detail::access::KeyOf(child.name), std::move(child));
    }
    Finish(out, first);
  }

  // The elements of the text in [b, e), the inside of an array's brackets.
  // The counting walk keeps the extents it finds (while there is room), so
  // the building walk reads the text only past them.
  void Array(node& out, std::size_t b, std::size_t e, int depth) {
    if (depth > MAX_DEPTH) return;
    std::size_t count = 0;
    const std::size_t first = extents.size();
    ahead = cursor;
    for (std::size_t pos = b; pos < e && !exhausted;) {
      CountStep();
      const STEP step = Element(pos, e, true);
      if (step.none()) break;
      ++count;
      if (extents.size() < KEEP_EXTENTS) extents.push_back(Extent(step));
      pos = step.next;
      // A list that will not fit is refused as soon as it is known, not
      // after a walk to the end of a long text.
      if ((count & 4095) == 0 && ListBytes(count) > budget) break;
    }
    const std::size_t kept = extents.size() - first;
    if (!Charge(ListBytes(count))) {
      extents.resize(first);
      return;
    }
    // The elements are made empty at once and filled in place; the
    // building walk finds as many as the counting walk did, unless the
    // parse gives up, and then the list loses those left empty.
    node* const elements = detail::access::Elements(out.elements, count);
    std::size_t built = 0;
    std::size_t pos = b;
    for (std::size_t i = 0; i < count && pos < e && !exhausted; ++i) {
      CountStep();
      const STEP step = i < kept ? Step(extents[first + i], e) : Element(pos, e, false);
      if (step.none()) break;
      node& element = elements[built++];
      if (step.kind == '[') {
        detail::access::Short(element.name, "array", 5);
        Array(element, step.begin, step.end, depth + 1);
      } else if (step.kind == '{')
        Object(element, step.begin, step.end, depth + 1);
      else {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, built - 1);
        detail::access::Short(element.name, digits, static_cast<std::size_t>(written.ptr - digits));
        Scalar(element, step.begin, step.end);
      }
      pos = step.next;
    }
    while (out.elements.size() > built) out.elements.pop_back();
    extents.resize(first);
    detail::access::Short(out.value, "array", 5);
  }

 private:
  // One element of an array's text from `pos`: its first character, the
  // extent of its value and where the next element starts. Blanks and one
  // comma before it are passed over; when nothing is left there is no
  // element (`next` is e). A token takes the character after it (normally
  // the comma) along; a token that cannot start ("+5") is empty.
  struct STEP {
    char kind;
    std::size_t begin, end, next;
    bool none() const { return kind == '\0' && begin == next; }
  };

  STEP Element(std::size_t pos, std::size_t e, bool ahead) {
    pos = SkipBlanks(pos, e);
    if (pos < e && t[pos] == ',') ++pos;
    pos = SkipBlanks(pos, e);
    if (pos >= e) return {'\0', e, e, e};
    const char c = t[pos];
    if (c == '[' || c == '{') {
      const std::size_t end = ahead ? EndAhead(pos, e) : EndOf(pos, e);
      return {c, pos + 1, end, end < e ? end + 1 : e};
    }
    if (c == '"') {
      const std::size_t q = CloseQuote(pos, e);
      return {c, pos + 1, q, q < e ? q + 1 : e};
    }
    const std::size_t te = TokenEnd(pos, e);
    return {c, pos, te, te < e ? te + 1 : e};
  }

  // A step kept and given back: its first character tells how it began.
  static EXTENT Extent(const STEP& step) {
    const bool opened = step.kind == '[' || step.kind == '{' || step.kind == '"';
    return {static_cast<uint32_t>(step.begin - (opened ? 1 : 0)), static_cast<uint32_t>(step.end)};
  }
  STEP Step(EXTENT kept, std::size_t e) const {
    const char c = t[kept.at];
    const bool opened = c == '[' || c == '{' || c == '"';
    return {c, kept.at + (opened ? 1u : 0u), kept.end, kept.end < e ? kept.end + std::size_t(1) : e};
  }

  // One member or element read: every STOP_CHECK_STEPS of them, a look at
  // the stop request, which ends the parse as exhausted memory does.
  void CountStep() {
    if (++steps == STOP_CHECK_STEPS) {
      steps = 0;
      if (QUORL::STOPREQUEST::Requested()) stopped = exhausted = true;
    }
  }

  // Charges what the tree is about to keep; false (and exhausted) once
  // the budget would be passed.
  bool Charge(std::size_t bytes) {
    if (exhausted || bytes > budget) {
      exhausted = true;
      return false;
    }
    budget -= bytes;
    return true;
  }

  void Scalar(node& out, std::size_t b, std::size_t e) { View(out.value, b, e - b); }

  // A view of the document (or a copy in place when short).
  void View(text& into, std::size_t offset, std::size_t count) {
    if (detail::access::Share(into, shared, offset, count)) ++holds;
  }

  void Push(const key& name, node&& child) { pending.Add(name, std::move(child)); }

  // Moves the members stacked from `first` on into out's table, in key
  // order. Of equal keys the later member wins, as a later member of the
  // same key replaces an earlier one.
  void Finish(node& out, std::size_t first) {
    const std::size_t count = pending.size() - first;
    if (count == 0) return;
    // Keys of up to 7 bytes (nearly every key of a data file) compare as
    // one number each, worked out once for an object of a few members.
    uint64_t ranks[FEW];
    order.clear();
    for (std::size_t i = first; i < pending.size(); ++i) {
      if (count <= FEW) ranks[i - first] = detail::access::ShortOrder(pending[i].name);
      order.push_back(static_cast<uint32_t>(i));
    }
    // The records of a data file repeat their keys in the same order: an
    // object takes the order of an object of as many members seen before
    // when its keys, put in that order, rise strictly, which makes it their
    // key order (and tells that no key came twice).
    SHAPE* shape = count > 1 && count <= FEW ? &shapes[ShapeSlot(ranks, count)] : nullptr;
    std::size_t kept = count;
    bool reused = false;
    if (shape != nullptr && shape->count == count) {
      for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(first + shape->order[i]);
      reused = true;
      for (std::size_t i = 1; i < count && reused; ++i) reused = Less(order[i - 1], order[i], first, count, ranks);
      if (!reused)
        for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(first + i);
    }
    if (!reused) {
      kept = Order(first, count, ranks);
      if (shape != nullptr && kept == count) {
        shape->count = static_cast<uint32_t>(count);
        for (std::size_t i = 0; i < count; ++i) shape->order[i] = static_cast<uint8_t>(order[i] - first);
      }
    }
    if (!Charge(TableBytes(kept))) {
      pending.Truncate(first);
      return;
    }
    // The kept members move as their bytes; a member that a later one of
    // the same key replaced is left behind, emptied, with the others.
    member* table = detail::access::Adopt(out.children, kept);
    for (std::size_t i = 0; i < kept; ++i) {
      PENDING& entry = pending[order[i]];
      RelocateMember(table + i, &entry);
      if (kept != count) new (&entry) PENDING();
    }
    if (kept != count)
      pending.Truncate(first);
    else
      pending.Forget(first);
  }

  // Whether the member at `a` has a lower key than the one at `b`, both of
  // the `count` members stacked from `first` on, with the ranks of
  // ShortOrder when there are at most FEW.
  bool Less(uint32_t a, uint32_t b, std::size_t first, std::size_t count, const uint64_t* ranks) {
    const uint64_t x = RankOf(a, first, count, ranks), y = RankOf(b, first, count, ranks);
    if (x != ~uint64_t(0) && y != ~uint64_t(0)) return x < y;
    return detail::KeyLess(pending[a].name.view(), pending[b].name.view());
  }
  uint64_t RankOf(uint32_t at, std::size_t first, std::size_t count, const uint64_t* ranks) {
    return count <= FEW ? ranks[at - first] : detail::access::ShortOrder(pending[at].name);
  }

  // Puts `order` (the members from `first` on, `count` of them, with the
  // ranks of ShortOrder when there are at most FEW) in key order, keeping
  // only the last of equal keys; answers how many it keeps.
  std::size_t Order(std::size_t first, std::size_t count, const uint64_t* ranks) {
    auto less = [&](uint32_t a, uint32_t b) { return Less(a, b, first, count, ranks); };
    auto same = [&](uint32_t a, uint32_t b) {
      const uint64_t x = RankOf(a, first, count, ranks), y = RankOf(b, first, count, ranks);
      if (x != ~uint64_t(0) || y != ~uint64_t(0)) return x == y;
      return pending[a].name == pending[b].name;
    };
    // Members written in key order (and free of repeated keys) go in as
    // they came.
    bool sorted = true;
    for (std::size_t i = 1; i < count && sorted; ++i) sorted = less(order[i - 1], order[i]);
    if (sorted) return count;
    if (count <= 16) {
      for (std::size_t i = 1; i < count; ++i) {
        const uint32_t moving = order[i];
        std::size_t j = i;
        for (; j > 0 && less(moving, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = moving;
      }
    } else
      std::stable_sort(order.begin(), order.end(), less);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (i + 1 == count || !same(order[i], order[i + 1])) order[kept++] = order[i];
    return kept;
  }

  // Objects of at most FEW members are ordered by their keys' ranks.
  static constexpr std::size_t FEW = 32;
  // The key order of an object of as many members as this one had, for the
  // next objects of the same keys in the same order.
  struct SHAPE {
    uint32_t count = 0;  // of members; 0 for a slot not used yet
    uint8_t order[FEW];  // the members in key order, from the object's first
  };
  static constexpr std::size_t SHAPES = 8;
  static std::size_t ShapeSlot(const uint64_t* ranks, std::size_t count) {
    const uint64_t mixed = (ranks[0] ^ (ranks[count - 1] >> 3) ^ count) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 61);
  }

  // `inner` is an object that ran to the end of the text. The reader
  // stores it under its key and then reads the rest again as members of
  // the parent, which yields inner's members once more: each replaces the
  // parent's child of the same key, possibly inner itself.
  void MergeUnclosed(node&& inner) {
    if (inner.children.count(inner.name) != 0) {
      // inner's own entry is replaced anyway: its members move up.
      for (auto& [name, child] : inner.children) Push(name, std::move(child));
      return;
    }
    for (const auto& [name, child] : inner.children) {
      if (!Charge(TreeBytes(name.size(), child))) return;
      Push(name, node(child));
    }
    const key name(inner.name.view());
    Push(name, std::move(inner));
  }

  // The budget cost of copying a subtree as a member.
  static std::size_t TreeBytes(std::size_t keyLength, const node& n) {
    std::size_t bytes =
        MEMBER_BYTES + KeyBytes(keyLength) + TableBytes(n.children.size()) + ListBytes(n.elements.size());
    for (const auto& [name, child] : n.children) bytes += TreeBytes(name.size(), child);
    for (const node& element : n.elements) bytes += TreeBytes(0, element);
    return bytes;
  }

  // Position of the bracket that closes the opener at `pos`. Lookups come
  // in increasing position order, so the cursor only moves forward.
  uint32_t MatchOf(std::size_t pos) {
    while (cursor < openerCount && openers[cursor].position < pos) ++cursor;
    if (cursor < openerCount && openers[cursor].position == pos) return openers[cursor].match;
    return NO_RECORD;
  }

  // End of a nested value's text: its closing bracket, or `e` when the
  // bracket count does not return to zero before the text ends.
  std::size_t EndOf(std::size_t pos, std::size_t e) { return Within(MatchOf(pos), pos, e); }

  // The end of the value at `pos` from its pairing. A bracket the cleaning
  // pass saw inside a string has none: only text that is not JSON makes the
  // reader take one as a value, and then it is counted out from there.
  std::size_t Within(uint32_t m, std::size_t pos, std::size_t e) {
    if (m == NO_RECORD) return ScanEnd(pos, e);
    return m != NO_MATCH && m < e ? m : e;
  }

  // Counts the brackets of the kind at `pos` from there, passing over
  // strings, until the count returns to zero; e when it does not. Only text
  // that is not JSON comes here, so it stays out of the callers' way. Nested
  // values of such text may each count out to its end, so the counting has
  // a budget for the whole parse; past it, such a value runs to the end.
  __attribute__((noinline, cold)) std::size_t ScanEnd(std::size_t pos, std::size_t e) {
    const char open = t[pos], close = open == '[' ? ']' : '}';
    std::size_t depth = 0;
    for (std::size_t i = pos; i < e; ++i) {
      if (scanBudget == 0) return e;
      if (--scanBudget % STOP_CHECK_BYTES == 0 && QUORL::STOPREQUEST::Requested()) {
        stopped = exhausted = true;
        return e;
      }
      const char c = t[i];
      if (c == '"' && Unescaped(i, pos))
        i = CloseQuote(i, e);
      else if (c == open)
        ++depth;
      else if (c == close && --depth == 0)
        return i;
    }
    return e;
  }

  // The same for a look ahead of the building (an array counting its
  // elements), which must leave the cursor where it is. The look ahead's
  // own cursor moves forward too; an element's opener usually lies a few
  // openers past the previous one (those nested in it), so the search
  // gallops from there rather than halving all the openers left.
  std::size_t EndAhead(std::size_t pos, std::size_t e) {
    std::size_t low = ahead, high = ahead, step = 1;
    while (high < openerCount && openers[high].position < pos) {
      low = high + 1;
      high = ahead + step;
      step <<= 1;
    }
    if (high > openerCount) high = openerCount;
    const OPENER* at = std::lower_bound(openers + low, openers + high, pos,
                                        [](const OPENER& o, std::size_t p) { return o.position < p; });
    ahead = static_cast<std::size_t>(at - openers);
    return Within(at != openers + openerCount && at->position == pos ? at->match : NO_RECORD, pos, e);
  }

  // True when an even number of backslashes (or none) stands right before
  // position i, counted back no further than just after `from`.
  bool Unescaped(std::size_t i, std::size_t from) const {
    std::size_t backslashes = 0;
    while (i - backslashes - 1 > from && t[i - backslashes - 1] == '\\') ++backslashes;
    return backslashes % 2 == 0;
  }

  // First double quote after `pos` that an escape does not take (an even
  // number of backslashes, or none, right before it, counted after `pos`),
  // or e.
  std::size_t CloseQuote(std::size_t pos, std::size_t e) const {
    std::size_t i = pos + 1;
    while (i < e) {
      i = FindByte(t, i, e, '"');
      if (i == e) return e;
      if (t[i - 1] != '\\' || Unescaped(i, pos)) return i;
      ++i;
    }
    return e;
  }

  // A number, true, false or null: letters, digits, ".", "-", and "+"
  // right after the "e" or "E" of an exponent.
  std::size_t TokenEnd(std::size_t pos, std::size_t e) const {
    const std::size_t b = pos;
    // Digits, "." and "-" (most of a number) are passed 16 at a time; the
    // loop below takes the rest.
    while (pos + 16 <= e) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
      const __m128i inRange =
          _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('-' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
      const __m128i numeric = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')), inRange);
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(numeric)) & 0xFFFFu;
      if (other != 0) {
        pos += static_cast<std::size_t>(__builtin_ctz(other));
        break;
      }
      pos += 16;
    }
    while (pos < e) {
      const unsigned char kind = TOKEN_BYTES.of[(unsigned char)t[pos]];
      if (kind == NOT_TOKEN || (kind == PLUS && !(pos > b && (t[pos - 1] == 'e' || t[pos - 1] == 'E')))) break;
      ++pos;
    }
    return pos;
  }

  // Spaces, tabs, line feeds and carriage returns (only spaces are left in a
  // cleaned text; the object and array helpers read theirs uncleaned).
  std::size_t SkipBlanks(std::size_t pos, std::size_t e) const {
    if (pos >= e || static_cast<unsigned char>(t[pos]) > ' ') return pos;
    // One space, as after most colons and commas.
    if (t[pos] == ' ' && pos + 1 < e && static_cast<unsigned char>(t[pos + 1]) > ' ') return pos + 1;
    // Indentation is passed 16 bytes at a time.
    while (pos + 16 <= e) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
      auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
      const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\n'), is('\r')));
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
      if (other != 0) return pos + static_cast<std::size_t>(__builtin_ctz(other));
      pos += 16;
    }
    while (pos < e && static_cast<unsigned char>(t[pos]) <= ' ' &&
           (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\n' || t[pos] == '\r'))
      ++pos;
    return pos;
  }

  const char* t;
  std::size_t size;
  detail::document* shared;
  std::size_t& holds;  // views made of the document, to be settled on it
  const OPENER* openers;
  std::size_t openerCount;
  PENDINGS& pending;
  std::vector<uint32_t>& order;
  std::vector<EXTENT>& extents;
  std::size_t cursor = 0;
  std::size_t ahead = 0;  // the look ahead's cursor (see EndAhead)
  std::size_t budget;
  const std::size_t given;
  std::size_t scanBudget = 64 * size + 65536;  // see ScanEnd
  SHAPE shapes[SHAPES];                        // see Finish
  uint32_t steps = 0;                          // see Step
  bool exhausted = false;
  bool stopped = false;  // by the stop request (exhausted too)
};

// The bound of JSON.h for a text (or the caller's, when lower), of which
// the scratch buffers and the document already hold their share.
std::size_t BudgetFor(std::size_t bound, const SCRATCH& s, const detail::document& shared) {
  const std::size_t spent = s.Bytes() + sizeof shared + shared.capacity;
  return bound > spent ? bound - spent : 0;
}

std::size_t GeneralBound(std::size_t length) { return peak_bytes_per_text_byte * length + peak_bytes_base; }

// A document's count while its tree is being built: far above any number of
// nodes, so nodes freed during the build (a key given twice) never take it to
// zero before the parser settles the holds it handed out.
constexpr long long BUILDING = (long long)1 << 40;

// Replaces the building count with the holds the nodes took.
void Settle(detail::document* shared, std::size_t holds) {
  const long long change = static_cast<long long>(holds) - BUILDING;
  if (shared->references.fetch_add(change, std::memory_order_acq_rel) + change == 0) detail::FreeDocument(shared);
}

node InvalidJson() {
  node bad;
  bad.name = "invalid json";
  return bad;
}

// Runs `body` on the cleaned text; "invalid json" when memory runs out.
// `most` is a caller's bound on the whole parse (SIZE_MAX: only the general
// one); `taken` receives what the tree and its document hold, `most` + 1
// when that bound refused the text, 0 for any other failure.
template <class BODY>
node WithScratch(const char* text, std::size_t length, bool stripComments, BODY body, std::size_t most = SIZE_MAX,
                 std::size_t* taken = nullptr) {
  if (taken) *taken = 0;
  if (length > max_text_bytes) {
    QUORL::DEBUG::Print(4, "std::json::parse", "Text of %zu bytes refused: the reader takes %zu at most", length,
                        max_text_bytes);
    return InvalidJson();
  }
  SCRATCH& s = Scratch();
  s.Reset();
  // The caller's bound is on what this parse adds to what the thread keeps
  // for its parses (cached_bytes_per_thread).
  const std::size_t bound = std::min(GeneralBound(length), most == SIZE_MAX ? most : most + s.Bytes());
  node result;
  bool exhausted = false;
  bool stopped = false;
  detail::document* shared = nullptr;
  std::size_t holds = 0;
  try {
    s.Reset();
    if (sizeof(detail::document) + length > bound) {
      exhausted = true;  // the text alone passes the caller's bound
    } else {
      shared = detail::NewDocument(length, BUILDING);
      const std::size_t document = sizeof(detail::document) + shared->capacity;
      s.room = bound > document ? bound - document : 0;
      shared->size = Clean(text, length, shared->bytes(), s, stripComments, stopped);
      exhausted = s.over;
    }
    if (!stopped && !exhausted) {
      // A text mostly of comments gives back what its cleaning freed.
      if (shared->size < length / 2) shared = detail::ShrinkDocument(shared, shared->size);
      PARSER parser(s, shared, holds, BudgetFor(bound, s, *shared));
      body(parser, std::string_view(shared->bytes(), shared->size), result);
      stopped = parser.Stopped();
      exhausted = parser.Exhausted();
      if (taken && !exhausted) *taken = sizeof(detail::document) + shared->capacity + parser.Charged();
    }
    if (stopped) {
      exhausted = true;
      QUORL::DEBUG::Print(2, "std::json::parse", "Text of %zu bytes given up: the program is ending", length);
    } else if (exhausted && most != SIZE_MAX && bound < GeneralBound(length)) {
      if (taken) *taken = most + 1;
      QUORL::DEBUG::Print(4, "std::json::parse", "Text of %zu bytes refused: its tree would take more than %zu bytes",
                          length, most);
    } else if (exhausted)
      QUORL::DEBUG::Print(4, "std::json::parse",
                          "Text of %zu bytes refused: its tree would take more than %zu bytes per byte", length,
                          peak_bytes_per_text_byte);
  } catch (const std::exception&) {
    exhausted = true;
    if (taken) *taken = 0;
    result = node();
    QUORL::DEBUG::Print(4, "std::json::parse", "Text of %zu bytes refused: out of memory", length);
  }
  s.Reset();  // frees the members of a parse cut short
  if (shared != nullptr) Settle(shared, holds);
  s.Trim();
  if (exhausted) return InvalidJson();
  return result;
}

// The top of a text: an object or an array, everything from the last
// closing bracket on dropped; named "root".
void ParseTop(PARSER& parser, std::string_view t, node& result) {
  std::size_t start = 0;
  while (start < t.size() && t[start] == ' ') ++start;
  if (start < t.size() && (t[start] == '{' || t[start] == '[')) {
    const bool isObject = t[start] == '{';
    // Everything from the last closing bracket on is dropped (nothing
    // when there is none).
    std::size_t cut = t.rfind(isObject ? '}' : ']');
    if (cut == std::string_view::npos || cut <= start) cut = t.size();
    if (isObject)
      parser.Object(result, start + 1, cut, 1);
    else
      parser.Array(result, start + 1, cut, 1);
  }
  result.name = "root";
}

}  // namespace

// --- entry points -----------------------------------------------------------

node parse(const char* text, std::size_t length) { return WithScratch(text, length, true, ParseTop); }

node parse_within(const char* text, std::size_t length, std::size_t most, std::size_t& taken) {
  return WithScratch(text, length, true, ParseTop, most, &taken);
}

node parse(const std::string& text) { return parse(text.data(), text.size()); }

node parse(const char* text) { return text ? parse(text, std::strlen(text)) : parse("", 0); }

node parse_object(const std::string& text) {
  return WithScratch(text.data(), text.size(), false,
                     [](PARSER& parser, std::string_view t, node& result) { parser.Object(result, 0, t.size(), 1); });
}

node parse_array(const std::string& text) {
  return WithScratch(text.data(), text.size(), false,
                     [](PARSER& parser, std::string_view t, node& result) { parser.Array(result, 0, t.size(), 1); });
}

std::string strip_comments(const std::string& text) {
  // The cleaning pass also drops line feeds, tabs and carriage returns;
  // here comments alone go, so it is spelled out once more.
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"' && QuoteCounts(out.data(), out.size()))
      inString = !inString;
    else if (c == '/' && !inString && i + 1 < n && (text[i + 1] == '/' || text[i + 1] == '*')) {
      if (text[i + 1] == '/') {
        const std::size_t lf = text.find('\n', i + 2);
        i = lf == std::string::npos ? n : lf;  // the line feed is kept
      } else {
        const std::size_t close = text.find("*/", i + 2);
        i = close == std::string::npos ? n : close + 2;
      }
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace json
}  // namespace std
