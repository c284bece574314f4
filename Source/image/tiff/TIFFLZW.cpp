#include "TIFFCODECS.h"

namespace {

constexpr int kClear = 256;
constexpr int kEndOfInformation = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;

// Codes of 9 to 12 bits through a 64-bit window over the piece.
// Most-significant-bit-first data fill the window from its top, the older
// least-significant-bit-first data from its bottom.
class CodeReader {
 public:
  CodeReader(const uint8_t* data, size_t count, bool lsbFirst) : data(data), count(count), lsbFirst(lsbFirst) {}

  // The next code, or -1 when the data end before it.
  int Read(int width) {
    if (held < width) {
      Refill();
      if (held < width) return -1;
    }
    int code;
    if (lsbFirst) {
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
  bool lsbFirst;
};

struct Entry {
  uint16_t prefix;
  uint16_t length;
  uint8_t last;
  uint8_t first;
};

// Writes the string of code backwards from its last byte by following the
// prefixes; bytes at or past capacity are dropped.
inline void WriteString(const Entry* table, int code, uint8_t* out, size_t at, size_t capacity) {
  const size_t length = table[code].length;
  if (at + length <= capacity) {
    for (uint8_t* p = out + at + length; p > out + at;) {
      *--p = table[code].last;
      code = table[code].prefix;
    }
    return;
  }
  for (size_t i = length; i-- > 0;) {
    if (at + i < capacity) out[at + i] = table[code].last;
    code = table[code].prefix;
  }
}

// One pass over the codes; with out null it only counts.
int Decode(const uint8_t* input, size_t count, bool lsbFirst, uint8_t* out, size_t capacity, size_t& length) {
  Entry table[kTableSize];
  for (int i = 0; i < 256; i++) table[i] = Entry{0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};

  CodeReader reader(input, count, lsbFirst);
  reader.Read(9);  // the clear code the caller found
  // Encoders fill bits above the table's current size with the early change
  // of most-significant-bit-first data; the older order widens one entry later.
  const int widen = lsbFirst ? 1 : 2;
  size_t produced = 0;
  int width = 9;
  int next = kFirstFree;
  int previous = 0;
  uint8_t firstByte = 0;
  bool afterClear = true;

  for (;;) {
    const int code = reader.Read(width);
    if (code < 0) return -1;
    if (code == kClear) {
      width = 9;
      afterClear = true;
      continue;
    }
    if (code == kEndOfInformation) break;

    if (afterClear) {
      // The first code after a clear is a single byte and adds no entry.
      if (code >= kFirstFree) return -1;
      if (out && produced < capacity) out[produced] = static_cast<uint8_t>(code);
      produced++;
      next = kFirstFree;
      previous = code;
      firstByte = static_cast<uint8_t>(code);
      afterClear = false;
      continue;
    }

    if (code < next) {
      if (out) WriteString(table, code, out, produced, capacity);
      produced += table[code].length;
      firstByte = table[code].first;
    } else if (code == next && next < kTableSize) {
      // A string followed by its own first byte, not in the table yet.
      if (out) {
        WriteString(table, previous, out, produced, capacity);
        const size_t tail = produced + table[previous].length;
        if (tail < capacity) out[tail] = firstByte;
      }
      produced += table[previous].length + 1u;
    } else {
      return -1;
    }

    if (next < kTableSize) {
      table[next] = Entry{static_cast<uint16_t>(previous), static_cast<uint16_t>(table[previous].length + 1), firstByte,
                          table[previous].first};
      if (next + widen == (1 << width) && width < 12) width++;
      next++;
    }
    previous = code;
  }
  length = produced;
  return 0;
}

}  // namespace

int DecodeTiffLzw(const uint8_t* input, size_t count, uint8_t* output, size_t capacity, size_t& length) {
  length = 0;
  if (!input) return -1;
  if (!output) capacity = 0;
  if (CodeReader(input, count, false).Read(9) == kClear) return Decode(input, count, false, output, capacity, length);
  if (CodeReader(input, count, true).Read(9) == kClear) return Decode(input, count, true, output, capacity, length);
  return -1;
}
