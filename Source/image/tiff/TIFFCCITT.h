// Shared parts of the CCITT decoders: the code trees of the run lengths and
// the two-dimensional modes, the bit source they read, and the row painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TIFFCCITT {

// Values of the codes besides run lengths.
constexpr int kNoCode = -1;
constexpr int kEndOfLine = -2;  // in the run trees
constexpr int kPass = 101;
constexpr int kHorizontal = 102;
constexpr int kVertical0 = 103;   // 104 to 106: right 1 to 3
constexpr int kVerticalL1 = 107;  // 107 to 109: left 1 to 3
constexpr int kModeEndOfLine = 110;

// The bits of the data in reading order, through a 64-bit window whose top
// bit is the next one. Least-significant-bit-first bytes are mirrored as
// they enter the window, so everything after reads one way.
class BitSource {
 public:
  BitSource(const uint8_t* data, size_t count, bool lsbFirst)
      : data(data), count(data ? count : 0), lsbFirst(lsbFirst) {}

  // True when at least n (at most 57) bits are in the window.
  bool Ensure(int n) {
    if (held < n) Refill();
    return held >= n;
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(window >> (64 - n)); }
  void Skip(int n) {
    window <<= n;
    held -= n;
  }
  // Drops what is left of the byte being read: the next bit starts a byte.
  void AlignToByte() { Skip(held % 8); }
  // The next bit, or -1 at the end of the data (nothing moves).
  int ReadBit() {
    if (!Ensure(1)) return -1;
    const int bit = static_cast<int>(window >> 63);
    Skip(1);
    return bit;
  }

 private:
  void Refill();

  const uint8_t* data;
  size_t count;
  size_t at = 0;
  uint64_t window = 0;
  int held = 0;
  bool lsbFirst;
};

// A binary decision tree of codes, one node per bit, with a lookup table over
// the first bits that gives the same answers as walking the tree bit by bit.
class CodeTree {
 public:
  struct Code {
    const char* bits;
    int value;
  };
  CodeTree(const std::vector<Code>& codes, int tableBits);

  // The walk: at a node with children one bit is read; a missing child ends
  // the walk with the node's value (the bit is used up); a node without
  // children gives its value; the end of the data matches no child.
  int Lookup(BitSource& source) const {
    // Near the end of the data the walk decides alone, bit by bit.
    if (!source.Ensure(tableBits)) return Walk(source, 0);
    const Entry& entry = table[source.Peek(tableBits)];
    source.Skip(entry.used);
    return entry.resume < 0 ? entry.value : Walk(source, entry.resume);
  }

 private:
  struct Node {
    int16_t child[2];
    int16_t value;
  };
  struct Entry {
    int16_t value;
    int16_t resume;  // node to walk on from, or -1 when the entry is final
    uint8_t used;    // bits the entry consumes
  };
  int Walk(BitSource& source, int node) const;

  std::vector<Node> nodes;
  std::vector<Entry> table;
  int tableBits;
};

const CodeTree& WhiteRuns();
const CodeTree& BlackRuns();
const CodeTree& Modes();

// Sets the bits [start, end) of a row, most significant bit first.
void PaintBlack(uint8_t* row, size_t start, size_t end);

// rows x ceil(width / 8) zero bytes; false when memory runs out.
bool AllocateRows(std::vector<uint8_t>& output, uint32_t width, uint32_t rows);

}  // namespace TIFFCCITT
