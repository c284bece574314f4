// The run-length codes of the one-dimensional CCITT coding and the mode codes
// of the two-dimensional coding, and the trees built from them.
#include <cstring>
#include <new>

#include "TIFFCCITT.h"

namespace TIFFCCITT {
namespace {

// The index is the run length and the characters are the bits in reading order: a white run of 2
// is "0111".
const char* const kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// Runs 64 to 1728 in steps of 64.
const char* const kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",  "01100101",  "01101000",
    "01100111",  "011001100", "011001101", "011010010", "011010011", "011010100", "011010101", "011010110", "011010111",
    "011011000", "011011001", "011011010", "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

const char* const kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",         "0010",
    "00011",        "000101",       "000100",       "0000100",      "0000101",      "0000111",      "00000100",
    "00000111",     "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",  "00001101000",
    "00001101100",  "00000110111",  "00000101000",  "00000010111",  "00000011000",  "000011001010", "000011001011",
    "000011001100", "000011001101", "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111", "000000111000", "000000100111",
    "000000101000", "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111",
};

// Index i stands for a run of 64 * (i + 1). The 13-bit codes here are the longest, which sets the
// table width in BlackRuns.
const char* const kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101",
};

// Runs 1792 to 2560 in steps of 64, the same for both colours.
const char* const kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011", "000000010100", "000000010101",
    "000000010110", "000000010111", "000000011100", "000000011101", "000000011110", "000000011111",
};

const char* const kEndOfLineCode = "000000000001";

// Each value is a run length, so decoders can add codes up: a run of 200 is the make-up code for
// 192, then the terminating code for 8.
std::vector<CodeTree::Code> RunCodes(const char* const* terminating, const char* const* makeUp) {
  std::vector<CodeTree::Code> codes;
  for (int run = 0; run < 64; run++) codes.push_back({terminating[run], run});
  for (int i = 0; i < 27; i++) codes.push_back({makeUp[i], 64 * (i + 1)});
  for (int i = 0; i < 13; i++) codes.push_back({kExtendedMakeUp[i], 1792 + 64 * i});
  codes.push_back({kEndOfLineCode, kEndOfLine});
  return codes;
}

// Swaps nibbles, then pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and at last 0x80.
constexpr uint8_t Mirror(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

struct MirrorTable {
  uint8_t bytes[256];
  constexpr MirrorTable() : bytes() {
    for (int i = 0; i < 256; i++) bytes[i] = Mirror(static_cast<uint8_t>(i));
  }
};
constexpr MirrorTable kMirror;

}  // namespace

// Relies on two rules: the window's bits below the top `held` ones are 0, so new bytes can be ORed
// in, and Ensure calls this only while held is under n, at most 57, so at least one whole byte
// fits and no shift reaches 64.
void BitSource::Refill() {
  if (at + 8 <= count) {
    // Whole bytes that fit, taken in one load; least-significant-bit-first
    // bytes are mirrored in place first.
    const int bytes = (64 - held) / 8;
    uint64_t word;
    std::memcpy(&word, data + at, 8);
    if (lsbFirst) {
      word = (word & 0x5555555555555555u) << 1 | ((word >> 1) & 0x5555555555555555u);
      word = (word & 0x3333333333333333u) << 2 | ((word >> 2) & 0x3333333333333333u);
      word = (word & 0x0F0F0F0F0F0F0F0Fu) << 4 | ((word >> 4) & 0x0F0F0F0F0F0F0F0Fu);
    }
    // On a little-endian machine the swap puts the first byte of the data on top; the mask clears
    // the bytes that do not fit whole, keeping the bits below held at 0. With held at 13, 6 bytes
    // are taken and held becomes 61.
    word = __builtin_bswap64(word) & (~uint64_t{0} << (64 - bytes * 8));
    window |= word >> held;
    held += bytes * 8;
    at += bytes;
    return;
  }
  // With fewer than eight bytes left a 64-bit load would run past the data, so they go in singly.
  // Once they run out held stays short and Ensure answers false.
  while (held <= 56 && at < count) {
    const uint64_t byte = lsbFirst ? kMirror.bytes[data[at]] : data[at];
    window |= byte << (56 - held);
    held += 8;
    at++;
  }
}

CodeTree::CodeTree(const std::vector<Code>& codes, int tableBits) : tableBits(tableBits) {
  nodes.push_back(Node{{-1, -1}, kNoCode});
  for (const Code& code : codes) {
    int node = 0;
    for (const char* bit = code.bits; *bit; bit++) {
      const int b = *bit - '0';
      if (nodes[node].child[b] < 0) {
        // The index the push below gives the new node. Children are kept as indices because
        // growing the vector may move the nodes.
        nodes[node].child[b] = static_cast<int16_t>(nodes.size());
        nodes.push_back(Node{{-1, -1}, kNoCode});
      }
      node = nodes[node].child[b];
    }
    nodes[node].value = static_cast<int16_t>(code.value);
  }

  // Each entry replays the walk over one pattern of tableBits bits.
  table.resize(size_t{1} << tableBits);
  for (uint32_t pattern = 0; pattern < table.size(); pattern++) {
    int node = 0;
    Entry entry{0, -1, 0};
    for (int depth = 0;; depth++) {
      const Node& at = nodes[node];
      if (at.child[0] < 0 && at.child[1] < 0) {
        entry = Entry{at.value, -1, static_cast<uint8_t>(depth)};
        break;
      }
      // The table's bits are used up inside a longer code, so Lookup walks on from this node. In
      // the mode tree eight zeros end here, part way into the 12-bit end-of-line code.
      if (depth == tableBits) {
        entry = Entry{0, static_cast<int16_t>(node), static_cast<uint8_t>(depth)};
        break;
      }
      const int b = (pattern >> (tableBits - 1 - depth)) & 1;
      if (at.child[b] < 0) {
        // depth + 1 because Walk, too, uses up the bit that finds no child.
        entry = Entry{at.value, -1, static_cast<uint8_t>(depth + 1)};
        break;
      }
      node = at.child[b];
    }
    table[pattern] = entry;
  }
}

// Also serves the last bits of the data, where Lookup cannot fill a table index; a code cut short
// there gives the value of the node it stopped at, kNoCode unless a code ends there.
int CodeTree::Walk(BitSource& source, int node) const {
  for (;;) {
    const Node& at = nodes[node];
    if (at.child[0] < 0 && at.child[1] < 0) return at.value;
    const int bit = source.ReadBit();
    if (bit < 0 || at.child[bit] < 0) return at.value;
    node = at.child[bit];
  }
}

// Built on the first call and shared afterwards. 12 bits hold the longest white code, so no table
// entry has to resume in Walk.
const CodeTree& WhiteRuns() {
  static const CodeTree tree(RunCodes(kWhiteTerminating, kWhiteMakeUp), 12);
  return tree;
}

const CodeTree& BlackRuns() {
  static const CodeTree tree(RunCodes(kBlackTerminating, kBlackMakeUp), 13);
  return tree;
}

// 8 bits decide every mode code but the 12-bit end-of-line code. That one and the 7-bit "0000001"
// share a value, on which the Group 4 decoder ends the picture.
const CodeTree& Modes() {
  static const CodeTree tree(
      {
          {"0001", kPass},
          {"001", kHorizontal},
          {"1", kVertical0},
          {"011", kVertical0 + 1},
          {"000011", kVertical0 + 2},
          {"0000011", kVertical0 + 3},
          {"010", kVerticalL1},
          {"000010", kVerticalL1 + 1},
          {"0000010", kVerticalL1 + 2},
          {kEndOfLineCode, kModeEndOfLine},
          {"0000001", kModeEndOfLine},
      },
      8);
  return tree;
}

// Start 3 and end 12 OR 0x1F into the first byte and 0xF0 into the next, with none between to
// fill. An empty range must return first, or end - 1 would wrap round for end 0.
void PaintBlack(uint8_t* row, size_t start, size_t end) {
  if (start >= end) return;
  const size_t first = start >> 3;
  const size_t last = (end - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (start & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first] |= head;
  std::memset(row + first + 1, 0xFF, last - first - 1);
  row[last] |= tail;
}

bool AllocateRows(std::vector<uint8_t>& output, uint32_t width, uint32_t rows) {
  output.clear();
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  try {
    // Zero bits are white: the decoders only paint black runs, so what they do not reach stays
    // white.
    output.assign(rowBytes * rows, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace TIFFCCITT
