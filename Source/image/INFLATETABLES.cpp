// The inflater's decoding tables: the canonical code tree, built one bit at a
// time, and the lookup tables read off it.
#include "INFLATETABLES.h"

#include <algorithm>

namespace INFLATETABLES {

namespace {

const uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint16_t UNSET = 0xFFFF;

int SymbolCount(ALPHABET alphabet) {
  switch (alphabet) {
    case ALPHABET::LITERAL_LENGTH: return LITERAL_LENGTH_SYMBOLS;
    case ALPHABET::DISTANCE: return DISTANCE_SYMBOLS;
    case ALPHABET::CODE_LENGTH: return CODE_LENGTH_SYMBOLS;
  }
  return 0;
}

int TableBits(ALPHABET alphabet) {
  switch (alphabet) {
    case ALPHABET::LITERAL_LENGTH: return LITERAL_LENGTH_TABLE_BITS;
    case ALPHABET::DISTANCE: return DISTANCE_TABLE_BITS;
    case ALPHABET::CODE_LENGTH: return CODE_LENGTH_TABLE_BITS;
  }
  return 0;
}

uint32_t SymbolEntry(ALPHABET alphabet, uint32_t symbol, uint32_t codeBits) {
  const uint32_t code = codeBits << 8 | codeBits;
  switch (alphabet) {
    case ALPHABET::LITERAL_LENGTH:
      if (symbol < 256) return ENTRY_LITERAL | symbol << 16 | code;
      if (symbol == 256) return ENTRY_END | code;
      if (symbol <= 285)
        return ENTRY_LENGTH | uint32_t{LENGTH_BASE[symbol - 257]} << 16 | (code + LENGTH_EXTRA[symbol - 257]);
      return ENTRY_INVALID | code;
    case ALPHABET::DISTANCE:
      if (symbol < 30) return ENTRY_LENGTH | uint32_t{DISTANCE_BASE[symbol]} << 16 | (code + DISTANCE_EXTRA[symbol]);
      return ENTRY_INVALID | code;
    case ALPHABET::CODE_LENGTH: return symbol << 16 | code;
  }
  return 0;
}

// The decoding tree of 2 x symbols entries, two per node (one per value of
// the next bit): an entry below the symbol count is a symbol, any other is the
// symbol count plus the number of the next node. Codes are handed out
// canonically in symbol order and followed from their most significant bit;
// a code that must pass through a symbol, or needs a node numbered above
// symbols - 2, means the lengths do not form a tree. A code whose last step
// finds its place taken is dropped, and places no code reaches decode as
// symbol 0, so incomplete and some over-subscribed sets still decode.
int BuildTree(const uint8_t* lengths, int symbols, int maxLength, uint16_t* tree) {
  uint32_t count[16] = {};
  uint32_t next[16] = {};
  for (int s = 0; s < symbols; ++s)
    if (lengths[s] != 0) ++count[lengths[s]];
  uint32_t code = 0;
  for (int bits = 1; bits <= maxLength; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }

  std::fill(tree, tree + 2 * symbols, UNSET);
  const uint32_t lastUsableNode = static_cast<uint32_t>(symbols - 2);
  uint32_t lastNode = 0;
  for (int s = 0; s < symbols; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const uint32_t symbolCode = next[length]++;
    uint32_t node = 0;
    for (int i = 0; i < length; ++i) {
      if (node > lastUsableNode) return 55;
      const uint32_t bit = (symbolCode >> (length - 1 - i)) & 1;
      uint16_t& entry = tree[2 * node + bit];
      if (entry != UNSET)
        node = uint32_t{entry} - static_cast<uint32_t>(symbols);  // through a symbol: wraps above the last node
      else if (i == length - 1)
        entry = static_cast<uint16_t>(s);
      else {
        ++lastNode;
        entry = static_cast<uint16_t>(symbols + lastNode);
        node = lastNode;
      }
    }
  }
  std::replace(tree, tree + 2 * symbols, UNSET, uint16_t{0});
  return 0;
}

// Reads the lookup table off a finished tree: every bit string of the table's
// width is walked once, leaves replicated over the bits they leave unused, and
// every node at the table's depth gets a sub-table as deep as its sub-tree.
struct TABLEFILLER {
  ALPHABET alphabet;
  const uint16_t* tree;
  uint32_t symbols;
  uint32_t* table;
  uint32_t used;

  int Depth(uint32_t node) const {
    int deepest = 0;
    for (uint32_t bit = 0; bit < 2; ++bit) {
      const uint32_t entry = tree[2 * node + bit];
      deepest = std::max(deepest, entry < symbols ? 1 : 1 + Depth(entry - symbols));
    }
    return deepest;
  }

  void Fill(uint32_t* part, int partBits, int bitsBefore, uint32_t node, int depth, uint32_t prefix) {
    for (uint32_t bit = 0; bit < 2; ++bit) {
      const uint32_t entry = tree[2 * node + bit];
      const uint32_t index = prefix | bit << depth;
      const int reached = depth + 1;
      if (entry < symbols) {
        const uint32_t value = SymbolEntry(alphabet, entry, static_cast<uint32_t>(bitsBefore + reached));
        for (uint32_t i = index; i < (uint32_t{1} << partBits); i += uint32_t{1} << reached) part[i] = value;
      } else if (reached < partBits)
        Fill(part, partBits, bitsBefore, entry - symbols, reached, index);
      else {
        const uint32_t child = entry - symbols;
        const int childBits = Depth(child);
        const uint32_t offset = used;
        used += uint32_t{1} << childBits;
        part[index] =
            ENTRY_SUBTABLE | offset << 16 | static_cast<uint32_t>(childBits) << 8 | static_cast<uint32_t>(partBits);
        Fill(table + offset, childBits, partBits, child, 0, 0);
      }
    }
  }
};

// The bits of code, length bits long, in reverse order: Huffman codes are
// sent from their most significant bit, and tables are indexed first bit
// lowest.
uint32_t Reversed(uint32_t code, uint32_t length) {
  static const struct REVERSE {
    uint8_t byte[256];
    constexpr REVERSE() : byte() {
      for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b)
          if (i & (1 << b)) byte[i] |= static_cast<uint8_t>(0x80 >> b);
    }
  } reverse;
  const uint32_t sixteen = uint32_t{reverse.byte[code & 0xFF]} << 8 | reverse.byte[(code >> 8) & 0xFF];
  return sixteen >> (16 - length);
}

// A complete code set (every bit string starts with exactly one code) is
// what encoders send. Its tree has no unused places and no code runs into
// another, so its table can be written straight from the canonical codes in
// order: short codes replicated over the main table, longer ones grouped by
// their first tableBits bits into sub-tables as deep as the longest code of
// the group. Answers false, writing nothing, for any other set.
bool BuildCompleteTable(ALPHABET alphabet, const uint8_t* lengths, int symbols, uint32_t* table) {
  uint32_t count[16] = {};
  for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
  int32_t left = 1;
  for (int length = 1; length <= 15; ++length) {
    left = left * 2 - static_cast<int32_t>(count[length]);
    if (left < 0) return false;
  }
  if (left != 0) return false;

  // Symbols by code length, in symbol order within a length: canonical order.
  uint16_t sorted[LITERAL_LENGTH_SYMBOLS];
  uint32_t offset[16] = {};
  for (int length = 1; length < 15; ++length) offset[length + 1] = offset[length] + count[length];
  for (int s = 0; s < symbols; ++s)
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

  const uint32_t tableBits = static_cast<uint32_t>(TableBits(alphabet));
  const uint32_t tableSize = uint32_t{1} << tableBits;
  uint32_t used = tableSize;
  uint32_t code = 0;
  uint32_t placed = 0;
  uint32_t subtablePrefix = UINT32_MAX, subtableOffset = 0, subtableBits = 0;
  for (uint32_t length = 1; length <= 15; ++length, code <<= 1) {
    for (uint32_t k = 0; k < count[length]; ++k, ++code) {
      const uint32_t entry = SymbolEntry(alphabet, sorted[placed++], length);
      if (length <= tableBits) {
        for (uint32_t i = Reversed(code, length); i < tableSize; i += uint32_t{1} << length) table[i] = entry;
        continue;
      }
      const uint32_t prefix = Reversed(code >> (length - tableBits), tableBits);
      if (prefix != subtablePrefix) {
        // The group fills its sub-table exactly: widen it until the codes
        // left of this length and the next ones cover it.
        subtableBits = length - tableBits;
        uint32_t covered = count[length] - k;
        while (covered < (uint32_t{1} << subtableBits)) {
          ++subtableBits;
          covered = covered * 2 + count[tableBits + subtableBits];
        }
        subtablePrefix = prefix;
        subtableOffset = used;
        used += uint32_t{1} << subtableBits;
        table[prefix] = ENTRY_SUBTABLE | subtableOffset << 16 | subtableBits << 8 | tableBits;
      }
      const uint32_t suffixBits = length - tableBits;
      for (uint32_t i = Reversed(code & ((uint32_t{1} << suffixBits) - 1), suffixBits);
           i < (uint32_t{1} << subtableBits); i += uint32_t{1} << suffixBits)
        table[subtableOffset + i] = entry;
    }
  }
  return true;
}

}  // namespace

int BuildDecodeTable(ALPHABET alphabet, const uint8_t* lengths, int maxLength, uint32_t* table, bool* complete) {
  const int symbols = SymbolCount(alphabet);
  const bool isComplete = BuildCompleteTable(alphabet, lengths, symbols, table);
  if (complete != nullptr) *complete = isComplete;
  if (isComplete) return 0;
  uint16_t tree[2 * LITERAL_LENGTH_SYMBOLS];
  if (const int result = BuildTree(lengths, symbols, maxLength, tree); result != 0) return result;
  const int bits = TableBits(alphabet);
  TABLEFILLER filler{alphabet, tree, static_cast<uint32_t>(symbols), table, uint32_t{1} << bits};
  filler.Fill(table, bits, 0, 0, 0, 0);
  return 0;
}

namespace {

struct FIXEDTABLES {
  uint32_t literalLength[LITERAL_LENGTH_TABLE_SIZE];
  uint32_t distance[DISTANCE_TABLE_SIZE];

  FIXEDTABLES() {
    uint8_t lengths[LITERAL_LENGTH_SYMBOLS];
    std::fill(lengths, lengths + 144, uint8_t{8});
    std::fill(lengths + 144, lengths + 256, uint8_t{9});
    std::fill(lengths + 256, lengths + 280, uint8_t{7});
    std::fill(lengths + 280, lengths + 288, uint8_t{8});
    BuildDecodeTable(ALPHABET::LITERAL_LENGTH, lengths, 15, literalLength);
    std::fill(lengths, lengths + DISTANCE_SYMBOLS, uint8_t{5});
    BuildDecodeTable(ALPHABET::DISTANCE, lengths, 15, distance);
  }
};

const FIXEDTABLES& Fixed() {
  static const FIXEDTABLES tables;
  return tables;
}

}  // namespace

const uint32_t* FixedLiteralLengthTable() { return Fixed().literalLength; }
const uint32_t* FixedDistanceTable() { return Fixed().distance; }

}  // namespace INFLATETABLES
