#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TIFFCODECS.h"

namespace {

constexpr int kClear = 256;
constexpr int kEndOfInformation = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;

// Codes of 9 to 12 bits through a 64-bit window over the piece.
// Most-significant-bit-first data fill the window from its top, the older
// least-significant-bit-first data from its bottom.
template <bool lsbFirst>
class CodeReader {
 public:
  CodeReader(const uint8_t* data, size_t count) : data(data), count(count) {}

  // The next code, or -1 when the data end before it.
  int Read(int width) {
    if (held < width) {
      Refill();
      if (held < width) return -1;
    }
    int code;
    if constexpr (lsbFirst) {
      code = static_cast<int>(window & ((1u << width) - 1));
      window >>= width;
    } else {
      code = static_cast<int>(window >> (64 - width));
      window <<= width;
    }
    held -= width;
    return code;
  }

 private:
  void Refill() {
    if (at + 8 <= count) {
      // Whole bytes that fit, taken in one load.
      const int bytes = (64 - held) / 8;
      uint64_t word;
      std::memcpy(&word, data + at, 8);
      if constexpr (lsbFirst) {
        word = bytes == 8 ? word : word & ((uint64_t{1} << (bytes * 8)) - 1);
        window |= word << held;
      } else {
        word = __builtin_bswap64(word) & (~uint64_t{0} << (64 - bytes * 8));
        window |= word >> held;
      }
      held += bytes * 8;
      at += bytes;
      return;
    }
    while (held <= 56 && at < count) {
      const uint64_t byte = data[at++];
      window |= lsbFirst ? byte << held : byte << (56 - held);
      held += 8;
    }
  }

  const uint8_t* data;
  size_t count;
  size_t at = 0;
  uint64_t window = 0;
  int held = 0;
};

// A string of the table: its length, first and last bytes, and where the
// filling pass last wrote it whole. Strings are always written out before a
// later code can name them, so a string is copied from there.
struct Entry {
  uint32_t written;
  uint16_t length;
  uint8_t first;
  uint8_t last;
};

// Outputs are bounded so that every place fits an entry.
constexpr size_t kLargestOutput = UINT32_MAX;

// Room past a string's start for the longest string and the bytes a copy
// in words carries past its end.
constexpr size_t kCopyRoom = kTableSize + 16;

// Writes entry's string at at; bytes at or past capacity are dropped.
inline void WriteString(const Entry& entry, uint8_t* out, size_t at, size_t capacity) {
  if (entry.length == 1) {
    if (at < capacity) out[at] = entry.last;
    return;
  }
  // The source ends before the destination starts, so copying in words may
  // carry a few bytes past the string's end, which later strings overwrite.
  const uint8_t* from = out + entry.written;
  uint8_t* to = out + at;
  if (at + kCopyRoom <= capacity) {
    // Most strings are short: two words are read before either is written,
    // and longer strings go on a word at a time.
    uint64_t first;
    uint64_t second;
    std::memcpy(&first, from, 8);
    std::memcpy(&second, from + 8, 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + 8, &second, 8);
    for (size_t i = 16; i < entry.length; i += 8) {
      uint64_t word;
      std::memcpy(&word, from + i, 8);
      std::memcpy(to + i, &word, 8);
    }
    return;
  }
  const size_t words = (entry.length + 7u) / 8;
  if (at + words * 8 <= capacity) {
    for (size_t i = 0; i < words; i++) {
      uint64_t word;
      std::memcpy(&word, from + i * 8, 8);
      std::memcpy(to + i * 8, &word, 8);
    }
    return;
  }
  const size_t room = capacity > at ? capacity - at : 0;
  const size_t length = entry.length < room ? entry.length : room;
  for (size_t i = 0; i < length; i++) to[i] = from[i];
}

// One pass over the codes; the counting pass (kFill false) writes nothing.
template <bool kFill, bool lsbFirst>
int Decode(const uint8_t* input, size_t count, uint8_t* out, size_t capacity, size_t& length) {
  Entry table[kTableSize];
  for (int i = 0; i < 256; i++) table[i] = Entry{0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};

  CodeReader<lsbFirst> reader(input, count);
  // Most-significant-bit-first data widen with the early change of TIFF LZW,
  // the older order one entry later.
  const int widen = lsbFirst ? 1 : 2;
  size_t produced = 0;
  int width = 9;
  // The entry whose addition widens the codes, -1 once they are 12 bits.
  int widenAt = (1 << 9) - widen;
  int next = kFirstFree;
  // The previous code's string, kept at hand: each new entry is made of it,
  // so the table is read once per code, for the code itself.
  Entry previous{};

  // Each round starts after a clear code: clears in a row are skipped, and
  // the first code after them is a single byte that adds no entry.
  for (;;) {
    int code;
    do {
      code = reader.Read(9);
    } while (code == kClear);
    if (code == kEndOfInformation) break;
    if (code < 0 || code >= kFirstFree) return -1;
    if (kFill && produced < capacity) out[produced] = static_cast<uint8_t>(code);
    previous = Entry{static_cast<uint32_t>(produced), 1, static_cast<uint8_t>(code), static_cast<uint8_t>(code)};
    produced++;
    width = 9;
    widenAt = (1 << 9) - widen;
    next = kFirstFree;

    for (;;) {
      code = reader.Read(width);
      if (code == kClear || code == kEndOfInformation) break;

      const size_t at = produced;
      Entry current;
      // A read past the end of the data (-1) names no code and fails below.
      if (static_cast<unsigned>(code) < static_cast<unsigned>(next)) {
        current = table[code];
        if (kFill) WriteString(current, out, at, capacity);
      } else if (code == next && next < kTableSize) {
        // A string followed by its own first byte, not in the table yet.
        if (kFill) {
          WriteString(previous, out, at, capacity);
          const size_t tail = at + previous.length;
          if (tail < capacity) out[tail] = previous.first;
        }
        current = Entry{0, static_cast<uint16_t>(previous.length + 1u), previous.first, previous.first};
      } else {
        return -1;
      }
      produced += current.length;

      if (produced > kLargestOutput) return -1;
      if (next < kTableSize) {
        // The new string is the previous one and the first byte of this one,
        // which the output holds in a row where the previous one starts.
        table[next] =
            Entry{previous.written, static_cast<uint16_t>(previous.length + 1u), previous.first, current.first};
        if (next == widenAt) {
          width++;
          widenAt = width < 12 ? (1 << width) - widen : -1;
        }
        next++;
      }
      current.written = static_cast<uint32_t>(at);
      previous = current;
    }
    if (code == kEndOfInformation) break;
  }
  length = produced;
  return 0;
}

}  // namespace

int DecodeTiffLzw(const uint8_t* input, size_t count, uint8_t* output, size_t capacity, size_t& length) {
  length = 0;
  if (!input) return -1;
  if (!output) capacity = 0;
  if (CodeReader<false>(input, count).Read(9) == kClear) {
    return output ? Decode<true, false>(input, count, output, capacity, length)
                  : Decode<false, false>(input, count, nullptr, 0, length);
  }
  if (CodeReader<true>(input, count).Read(9) == kClear) {
    return output ? Decode<true, true>(input, count, output, capacity, length)
                  : Decode<false, true>(input, count, nullptr, 0, length);
  }
  return -1;
}

TiffLzwBuffer::~TiffLzwBuffer() { std::free(data); }

bool TiffLzwBuffer::Reserve(size_t wanted) {
  if (wanted <= capacity && data) return true;
  std::free(data);
  capacity = 0;
  data = static_cast<uint8_t*>(std::malloc(wanted ? wanted : 1));
  if (!data) return false;
  capacity = wanted;
  return true;
}

TIFFLZWPIECE DecodeTiffLzwPiece(const uint8_t* input, size_t count, uint64_t expected, TiffLzwBuffer& output,
                                size_t& length) {
  length = 0;
  const uint64_t most = count > UINT64_MAX / kTableSize ? UINT64_MAX : uint64_t(count) * kTableSize;
  const uint64_t room = std::min({expected, most, uint64_t(SIZE_MAX)});
  if (!output.Reserve(size_t(room))) return TIFF_LZW_NO_MEMORY;
  size_t produced = 0;
  if (DecodeTiffLzw(input, count, output.Data(), size_t(room), produced) != 0) return TIFF_LZW_MALFORMED;
  length = std::min(produced, size_t(room));
  return TIFF_LZW_OK;
}
