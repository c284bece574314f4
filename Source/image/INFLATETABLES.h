// Decoding tables of the inflater (INFLATE.h), shared by its table
// builder and its block decoder.
//
// A table is looked up with the next tableBits bits of the input, first bit in
// the lowest place. Each 32-bit entry holds:
//   bits 0-5    the bits the entry takes in all: its code and the extra bits
//               after it (so that the bit buffer can be shifted by the entry)
//   bits 8-11   the code's own length (a sub-table link: the sub-table's bits)
//   bits 12-15  what the entry is (ENTRY_* flags)
//   bits 16-30  the payload: a literal byte, a length or distance base, a
//               code-length symbol, or the sub-table's offset in the table
//   bit 31      set for a literal, the most frequent kind, tested by sign
// A code longer than tableBits goes through a link to a sub-table indexed by
// the bits after the first tableBits; its entries carry the whole length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace INFLATETABLES {

inline constexpr uint32_t ENTRY_LENGTH = 0x1000;   // a length, or any distance 0-29
inline constexpr uint32_t ENTRY_END = 0x2000;      // end of block
inline constexpr uint32_t ENTRY_INVALID = 0x4000;  // literal/length 286-287, distance 30-31
inline constexpr uint32_t ENTRY_SUBTABLE = 0x8000;
inline constexpr uint32_t ENTRY_LITERAL = 0x80000000;

inline uint32_t EntryTotalBits(uint32_t entry) { return entry & 63; }
inline uint32_t EntryCodeBits(uint32_t entry) { return (entry >> 8) & 15; }
inline uint32_t EntryExtraBits(uint32_t entry) { return EntryTotalBits(entry) - EntryCodeBits(entry); }
inline uint32_t EntryPayload(uint32_t entry) { return (entry >> 16) & 0x7FFF; }

enum class ALPHABET {
  LITERAL_LENGTH,
  DISTANCE,
  CODE_LENGTH,
};

inline constexpr int LITERAL_LENGTH_SYMBOLS = 288;
inline constexpr int DISTANCE_SYMBOLS = 32;
inline constexpr int CODE_LENGTH_SYMBOLS = 19;

inline constexpr int LITERAL_LENGTH_TABLE_BITS = 10;
inline constexpr int DISTANCE_TABLE_BITS = 8;
inline constexpr int CODE_LENGTH_TABLE_BITS = 7;  // the longest code-length code

// Room for the main table and the worst case of sub-tables: every node of the
// tree (at most symbols - 1) at the main table's depth with a sub-tree
// reaching the longest code, 15 bits.
inline constexpr size_t LITERAL_LENGTH_TABLE_SIZE =
    (size_t{1} << LITERAL_LENGTH_TABLE_BITS) +
    (LITERAL_LENGTH_SYMBOLS - 1) * (size_t{1} << (15 - LITERAL_LENGTH_TABLE_BITS));
inline constexpr size_t DISTANCE_TABLE_SIZE =
    (size_t{1} << DISTANCE_TABLE_BITS) + (DISTANCE_SYMBOLS - 1) * (size_t{1} << (15 - DISTANCE_TABLE_BITS));
inline constexpr size_t CODE_LENGTH_TABLE_SIZE = size_t{1} << CODE_LENGTH_TABLE_BITS;

// Builds the decoding table of an alphabet from its code lengths (0 = no
// code, at most maxLength). The canonical code tree is built first, one bit
// at a time, exactly as the bit-walking decoder would hold it, and the table
// is read off that tree, so both decode every bit string alike. Answers 0, or
// 55 when a code runs into another (the lengths do not form a tree). complete,
// when given, tells whether the set was complete: every bit string starts
// with exactly one code, so no pattern decodes as the stand-in symbol 0.
int BuildDecodeTable(ALPHABET alphabet, const uint8_t* lengths, int maxLength, uint32_t* table,
                     bool* complete = nullptr);

// The tables of the fixed codes, built once.
const uint32_t* FixedLiteralLengthTable();
const uint32_t* FixedDistanceTable();

}  // namespace INFLATETABLES
