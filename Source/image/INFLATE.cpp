// The inflater: zlib layer, block loop, stored, fixed and dynamic blocks.
//
// Sections:
//   output buffer      InflateBuffer and its growth
//   bit reader         a 64-bit bit buffer over the input, never past its end
//   Huffman blocks     the fast loop and the careful one-symbol step
//   block kinds        stored blocks, dynamic headers, the block loop
//   entry points       InflateDeflateData, InflateZlib
//
// Speed comes from the fast loop: while 8 input bytes and room for the longest
// match (plus a little for wide copies) remain, it refills the bit buffer with
// one load, looks symbols up in the tables and copies matches 8 or 16 bytes at
// a time. Near the end of the input, the output limit or the allocation, one
// symbol at a time goes through the careful step, which checks every bit
// against the end of the input before taking it.
#include "INFLATE.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "INFLATETABLES.h"

using namespace INFLATETABLES;

// --- output buffer ---------------------------------------------------------------

InflateBuffer::~InflateBuffer() { free(data); }

InflateBuffer::InflateBuffer(InflateBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

InflateBuffer& InflateBuffer::operator=(InflateBuffer&& other) noexcept {
  if (this != &other) {
    free(data);
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

uint8_t* InflateBuffer::Release() {
  length = 0;
  capacity = 0;
  return std::exchange(data, nullptr);
}

namespace {

// Wide copies write up to this many bytes past the end of a match.
constexpr size_t COPY_SLACK = 16;
constexpr size_t LONGEST_MATCH = 258;
constexpr size_t FAST_OUTPUT_ROOM = LONGEST_MATCH + COPY_SLACK;
// Whole symbols (a literal/length code, its extra bits, a distance code and
// its extra bits) take at most 15 + 5 + 15 + 13 bits; a refill leaves 56.
constexpr size_t REFILL_BYTES = 8;

// Block steps answer a code of the table, OK for a finished block, or:
constexpr int STOPPED_AT_LIMIT = -1;  // the output limit was reached
constexpr int KEEP_GOING = -2;        // the block goes on

const uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Deflate packs bits from the lowest of each byte on: a little-endian load
// gives them in order.
static_assert(std::endian::native == std::endian::little);

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

inline uint64_t LowBits(uint64_t value, uint32_t n) { return value & ((uint64_t{1} << n) - 1); }

inline uint32_t Lookup(const uint32_t* table, uint32_t tableBits, uint64_t bits) {
  uint32_t entry = table[LowBits(bits, tableBits)];
  if (entry & ENTRY_SUBTABLE) entry = table[EntryPayload(entry) + LowBits(bits >> tableBits, EntryCodeBits(entry))];
  return entry;
}

// Copies length bytes from distance bytes back; distance may be shorter than
// length, repeating the last distance bytes. Writes up to COPY_SLACK - 1 bytes
// past the end.
inline void CopyMatch(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* src = out - distance;
  uint8_t* const stop = out + length;
  if (distance >= 16) {
    do {
      memcpy(out, src, 16);
      out += 16;
      src += 16;
    } while (out < stop);
  } else if (distance >= 8) {
    do {
      memcpy(out, src, 8);
      out += 8;
      src += 8;
    } while (out < stop);
  } else if (distance == 1) {
    const uint64_t repeated = *src * uint64_t{0x0101010101010101};
    do {
      memcpy(out, &repeated, 8);
      out += 8;
    } while (out < stop);
  } else {
    // Distances 2 to 7: the first stride bytes one at a time, then 8 at a
    // time from stride bytes back, a whole number of periods.
    static const uint8_t STRIDE[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    const size_t stride = STRIDE[distance];
    uint8_t* const bytewiseStop = length < stride ? stop : out + stride;
    do *out++ = *src++;
    while (out < bytewiseStop);
    while (out < stop) {
      memcpy(out, out - stride, 8);
      out += 8;
    }
  }
}

class INFLATER {
 public:
  INFLATER(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit,
           bool refuseIncompleteCodes)
      : start(input),
        end(input + inputLength),
        next(input),
        output(output),
        limit(outputLimit),
        refuseIncompleteCodes(refuseIncompleteCodes) {}

  // OK, STOPPED_AT_LIMIT or an error code; written holds the bytes produced.
  int Run();

  // Bits read from the input so far (after Run, up to the end of the last block).
  size_t BitsUsed() const { return static_cast<size_t>(next - start) * 8 - count; }

  size_t written = 0;

 private:
  const uint8_t* const start;
  const uint8_t* const end;
  const uint8_t* next;
  uint64_t bits = 0;   // bits taken from the input but not used, first bit lowest
  uint32_t count = 0;  // how many; bits above them are zero or the input's next bits
  InflateBuffer& output;
  const size_t limit;
  const bool refuseIncompleteCodes;

  // A code set that leaves bit patterns unused decodes them as symbol 0,
  // unless the caller asked for such sets to be refused.
  int Build(ALPHABET alphabet, const uint8_t* lengths, int maxLength, uint32_t* table) const {
    bool complete;
    if (const int result = BuildDecodeTable(alphabet, lengths, maxLength, table, &complete)) return result;
    return complete || !refuseIncompleteCodes ? INFLATE::OK : INFLATE::INCOMPLETE_CODE;
  }

  uint32_t literalLengthTable[LITERAL_LENGTH_TABLE_SIZE];
  uint32_t distanceTable[DISTANCE_TABLE_SIZE];

  // --- bit reader ---

  size_t BitsLeft() const { return static_cast<size_t>(end - next) * 8 + count; }
  size_t BytePosition() const { return static_cast<size_t>(next - start) - count / 8 - (count % 8 != 0 ? 1 : 0); }

  void Refill() {
    while (count <= 56 && next < end) {
      bits |= uint64_t{*next++} << count;
      count += 8;
    }
  }

  // The caller has made sure that n bits are left.
  uint32_t Take(uint32_t n) {
    if (count < n) Refill();
    const uint32_t value = static_cast<uint32_t>(LowBits(bits, n));
    bits >>= n;
    count -= n;
    return value;
  }

  // One symbol; false when the input ends inside its code. Padding past the
  // end cannot change the answer: a code that ends within the bits left is
  // found whatever follows, and one that does not is longer than them.
  bool Decode(const uint32_t* table, uint32_t tableBits, uint32_t& entry) {
    Refill();
    entry = Lookup(table, tableBits, bits);
    const uint32_t length = EntryCodeBits(entry);
    if (length > count) return false;
    bits >>= length;
    count -= length;
    return true;
  }

  // The answer when no symbol could be decoded, or symbol 286 or 287 came.
  // The reader never moves past the end, so this is NO_SYMBOL.
  int NoSymbol() const {
    const size_t position = static_cast<size_t>(next - start) * 8 - count;
    return position > static_cast<size_t>(end - start) * 8 ? INFLATE::NO_SYMBOL_PAST_END : INFLATE::NO_SYMBOL;
  }

  // --- output ---

  // Makes room for needed bytes, doubling (to at most the limit, but never
  // below what is needed). No step writes past the limit, wide copies
  // included, so a buffer the size of the limit is never moved.
  bool Reserve(size_t needed) {
    if (needed <= output.capacity) return true;
    // Deflate expands at most 1032 to 1, so a limit within reach of the input
    // is most likely where the output ends: it is taken at once.
    const size_t inputLength = static_cast<size_t>(end - start);
    const size_t firstGuess = limit / 1032 <= inputLength ? limit : inputLength * 4 + FAST_OUTPUT_ROOM;
    size_t grown = std::max({needed, output.capacity * 2, firstGuess});
    grown = std::max(needed, std::min(grown, limit));
    void* moved = realloc(output.data, grown);
    if (moved == nullptr && grown > needed) {
      grown = needed;  // the guess was too much; what is needed may still fit
      moved = realloc(output.data, grown);
    }
    if (moved == nullptr) return false;
    output.data = static_cast<uint8_t*>(moved);
    output.capacity = grown;
    return true;
  }

  // --- Huffman blocks ---

  int HuffmanBlock(const uint32_t* literalLength, const uint32_t* distance);
  int DecodeFast(const uint32_t* literalLength, const uint32_t* distance);
  int DecodeOne(const uint32_t* literalLength, const uint32_t* distance);

  // --- block kinds ---

  int StoredBlock();
  int DynamicBlock();
};

// --- Huffman blocks ------------------------------------------------------------

int INFLATER::HuffmanBlock(const uint32_t* literalLength, const uint32_t* distance) {
  for (;;) {
    const bool roomForFast = limit >= FAST_OUTPUT_ROOM && written <= limit - FAST_OUTPUT_ROOM;
    if (roomForFast && !Reserve(written + FAST_OUTPUT_ROOM)) return INFLATE::OUT_OF_MEMORY;
    const int result = roomForFast && end - next >= static_cast<ptrdiff_t>(REFILL_BYTES)
                           ? DecodeFast(literalLength, distance)
                           : DecodeOne(literalLength, distance);
    if (result != KEEP_GOING) return result;
  }
}

// Runs while a whole literal/length and distance pair fits in one refill and
// the output, below the limit, has room for the longest match and the slack
// of its wide copy. The bits stay far from the end of
// the input, so no length or distance can run out of bits and a missing
// symbol can only be 286 or 287.
//
// The next literal/length entry is looked up before the bit buffer is
// refilled: a refill only adds bits above those held, so the entry stays
// right, and the table load overlaps the refill.
int INFLATER::DecodeFast(const uint32_t* literalLength, const uint32_t* distanceTable) {
  uint8_t* const base = output.data;
  uint8_t* out = base + written;
  uint8_t* const outStop = base + std::min(output.capacity, limit) - FAST_OUTPUT_ROOM;
  const uint8_t* in = next;
  const uint8_t* const inStop = end - REFILL_BYTES;
  uint64_t b = bits;
  // Bits held: only the low 6 bits count. Whole entries are subtracted from
  // it (their low 6 bits are the bits they take), which leaves rubbish in the
  // high bits but never borrows from them, as an entry never takes more
  // bits than are held.
  uint32_t c = count;
  int result = KEEP_GOING;

  b |= Load64(in) << (c & 63);
  in += 7 - ((c >> 3) & 7);
  c |= 56;
  uint32_t entry = Lookup(literalLength, LITERAL_LENGTH_TABLE_BITS, b);
  for (;;) {
    if (entry & ENTRY_LITERAL) {
      // Two literals take at most 30 of the 56 bits, leaving enough for the
      // next look-up.
      b >>= EntryTotalBits(entry);
      c -= entry;
      *out++ = static_cast<uint8_t>(entry >> 16);
      entry = Lookup(literalLength, LITERAL_LENGTH_TABLE_BITS, b);
      if (entry & ENTRY_LITERAL) {
        b >>= EntryTotalBits(entry);
        c -= entry;
        *out++ = static_cast<uint8_t>(entry >> 16);
        entry = Lookup(literalLength, LITERAL_LENGTH_TABLE_BITS, b);
      }
      if (in > inStop || out > outStop) break;
      b |= Load64(in) << (c & 63);
      in += 7 - ((c >> 3) & 7);
      c |= 56;
      continue;
    }
    if (!(entry & ENTRY_LENGTH)) {
      b >>= EntryTotalBits(entry);
      c -= entry;
      result = (entry & ENTRY_END) ? INFLATE::OK : INFLATE::NO_SYMBOL;
      break;
    }

    uint64_t taken = b;
    b >>= EntryTotalBits(entry);
    c -= entry;
    const size_t length = EntryPayload(entry) + (LowBits(taken, EntryTotalBits(entry)) >> EntryCodeBits(entry));

    entry = Lookup(distanceTable, DISTANCE_TABLE_BITS, b);
    if (entry & ENTRY_INVALID) {
      result = INFLATE::BAD_DISTANCE_SYMBOL;
      break;
    }
    taken = b;
    b >>= EntryTotalBits(entry);
    c -= entry;
    const size_t distance = EntryPayload(entry) + (LowBits(taken, EntryTotalBits(entry)) >> EntryCodeBits(entry));
    if (distance > static_cast<size_t>(out - base)) {
      result = INFLATE::OUT_OF_RANGE;
      break;
    }
    // The next entry is looked up before the copy, which it does not need.
    const bool more = in <= inStop && out + length <= outStop;
    if (more) {
      b |= Load64(in) << (c & 63);
      in += 7 - ((c >> 3) & 7);
      c |= 56;
      entry = Lookup(literalLength, LITERAL_LENGTH_TABLE_BITS, b);
    }
    CopyMatch(out, distance, length);
    out += length;
    if (!more) break;
  }

  // Bits loaded past the count are dropped; their bytes are read again.
  c &= 63;
  bits = LowBits(b, c);
  count = c;
  next = in;
  written = static_cast<size_t>(out - base);
  return result;
}

// One symbol, every bit checked against the end of the input and every byte
// against the output limit.
int INFLATER::DecodeOne(const uint32_t* literalLength, const uint32_t* distanceTable) {
  uint32_t entry;
  if (!Decode(literalLength, LITERAL_LENGTH_TABLE_BITS, entry)) return NoSymbol();
  if (entry & ENTRY_LITERAL) {
    if (written == limit) return STOPPED_AT_LIMIT;
    if (!Reserve(written + 1)) return INFLATE::OUT_OF_MEMORY;
    output.data[written++] = static_cast<uint8_t>(EntryPayload(entry));
    return KEEP_GOING;
  }
  if (entry & ENTRY_END) return INFLATE::OK;
  if (entry & ENTRY_INVALID) return NoSymbol();

  // Even a length without extra bits needs a bit left after it.
  uint32_t extra = EntryExtraBits(entry);
  if (BitsLeft() == 0 || BitsLeft() < extra) return INFLATE::LENGTH_BITS_CUT;
  const size_t length = EntryPayload(entry) + Take(extra);

  if (!Decode(distanceTable, DISTANCE_TABLE_BITS, entry)) return NoSymbol();
  if (entry & ENTRY_INVALID) return INFLATE::BAD_DISTANCE_SYMBOL;
  extra = EntryExtraBits(entry);
  if (BitsLeft() == 0 || BitsLeft() < extra) return INFLATE::LENGTH_BITS_CUT;
  const size_t distance = EntryPayload(entry) + Take(extra);
  if (distance > written) return INFLATE::OUT_OF_RANGE;

  const size_t copied = std::min(length, limit - written);
  if (!Reserve(written + copied)) return INFLATE::OUT_OF_MEMORY;
  uint8_t* out = output.data + written;
  for (size_t i = 0; i < copied; ++i) out[i] = out[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(distance)];
  written += copied;
  return copied < length ? STOPPED_AT_LIMIT : KEEP_GOING;
}

// --- block kinds -----------------------------------------------------------------

int INFLATER::StoredBlock() {
  // To the next byte boundary, then hand the whole bytes held back.
  bits >>= count % 8;
  count -= count % 8;
  next -= count / 8;
  bits = 0;
  count = 0;

  const size_t inputLength = static_cast<size_t>(end - start);
  const size_t p = static_cast<size_t>(next - start);
  // LEN and NLEN must be there; an empty block may end the input with them.
  if (p + 4 > inputLength) return INFLATE::OUT_OF_RANGE;
  const size_t length = next[0] | size_t{next[1]} << 8;
  const size_t complement = next[2] | size_t{next[3]} << 8;
  if (length + complement != 65535) return INFLATE::STORED_LENGTH_MISMATCH;
  if (p + 4 + length > inputLength) return INFLATE::STORED_BEYOND_INPUT;

  const size_t copied = std::min(length, limit - written);
  if (!Reserve(written + copied)) return INFLATE::OUT_OF_MEMORY;
  if (copied != 0) memcpy(output.data + written, next + 4, copied);
  written += copied;
  next += 4 + length;
  return copied < length ? STOPPED_AT_LIMIT : INFLATE::OK;
}

int INFLATER::DynamicBlock() {
  if (BytePosition() + 2 >= static_cast<size_t>(end - start)) return INFLATE::DYNAMIC_HEADER_CUT;
  if (BitsLeft() < 14) return INFLATE::DYNAMIC_HEADER_CUT;
  const uint32_t literalLengthCount = 257 + Take(5);
  const uint32_t distanceCount = 1 + Take(5);
  const uint32_t codeLengthCount = 4 + Take(4);
  if (BitsLeft() < 3 * codeLengthCount) return INFLATE::DYNAMIC_HEADER_CUT;

  uint8_t codeLengthLengths[CODE_LENGTH_SYMBOLS] = {};
  for (uint32_t i = 0; i < codeLengthCount; ++i)
    codeLengthLengths[CODE_LENGTH_ORDER[i]] = static_cast<uint8_t>(Take(3));
  uint32_t codeLengthTable[CODE_LENGTH_TABLE_SIZE];
  if (const int result = Build(ALPHABET::CODE_LENGTH, codeLengthLengths, 7, codeLengthTable)) return result;

  // Literal/length lengths, then distance lengths, in one run.
  uint8_t lengths[LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS] = {};
  const uint32_t total = literalLengthCount + distanceCount;
  uint32_t filled = 0;
  while (filled < total) {
    uint32_t entry;
    if (!Decode(codeLengthTable, CODE_LENGTH_TABLE_BITS, entry)) return NoSymbol();
    const uint32_t symbol = EntryPayload(entry);
    if (symbol <= 15) {
      lengths[filled++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint32_t repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (filled == 0) return INFLATE::REPEAT_WITHOUT_PREVIOUS;
      if (BitsLeft() < 2) return INFLATE::REPEAT_BITS_CUT;
      repeat = 3 + Take(2);
      if (filled + repeat > total) return INFLATE::REPEAT_PREVIOUS_OVERRUN;
      value = lengths[filled - 1];
    } else if (symbol == 17) {
      if (BitsLeft() < 3) return INFLATE::REPEAT_BITS_CUT;
      repeat = 3 + Take(3);
      if (filled + repeat > total) return INFLATE::REPEAT_ZERO_OVERRUN;
    } else if (symbol == 18) {
      if (BitsLeft() < 7) return INFLATE::REPEAT_BITS_CUT;
      repeat = 11 + Take(7);
      if (filled + repeat > total) return INFLATE::REPEAT_LONG_ZERO_OVERRUN;
    } else
      return INFLATE::BAD_CODE_LENGTH_SYMBOL;
    memset(lengths + filled, value, repeat);
    filled += repeat;
  }
  if (lengths[256] == 0) return INFLATE::NO_END_OF_BLOCK_CODE;

  uint8_t literalLengthLengths[LITERAL_LENGTH_SYMBOLS] = {};
  uint8_t distanceLengths[DISTANCE_SYMBOLS] = {};
  memcpy(literalLengthLengths, lengths, literalLengthCount);
  memcpy(distanceLengths, lengths + literalLengthCount, distanceCount);
  if (const int result = Build(ALPHABET::LITERAL_LENGTH, literalLengthLengths, 15, literalLengthTable)) return result;
  if (const int result = Build(ALPHABET::DISTANCE, distanceLengths, 15, distanceTable)) return result;
  return HuffmanBlock(literalLengthTable, distanceTable);
}

int INFLATER::Run() {
  for (;;) {
    if (BitsLeft() <= 2) return INFLATE::OUT_OF_RANGE;
    const uint32_t final = Take(1);
    int result;
    switch (Take(2)) {
      case 0: result = StoredBlock(); break;
      case 1: result = HuffmanBlock(FixedLiteralLengthTable(), FixedDistanceTable()); break;
      case 2: result = DynamicBlock(); break;
      default: return INFLATE::BAD_BLOCK_TYPE;
    }
    if (result != INFLATE::OK || final) return result;
  }
}

// Inflates into output; report says whether the output limit ended it.
int Inflate(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit, InflateReport& report,
            bool refuseIncompleteCodes = false) {
  output.length = 0;
  report = InflateReport();
  if (input == nullptr) inputLength = 0;
  static const uint8_t nothing = 0;
  INFLATER* inflater = new (std::nothrow)
      INFLATER(input != nullptr ? input : &nothing, inputLength, output, outputLimit, refuseIncompleteCodes);
  if (inflater == nullptr) return INFLATE::OUT_OF_MEMORY;
  int result = inflater->Run();
  output.length = inflater->written;
  report.bitsUsed = inflater->BitsUsed();
  delete inflater;
  if (result == STOPPED_AT_LIMIT) {
    report.stopped = true;
    result = INFLATE::OK;
  }
  return result;
}

}  // namespace

// --- entry points ----------------------------------------------------------------

int InflateDeflateData(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit) {
  InflateReport report;
  return Inflate(input, inputLength, output, outputLimit, report);
}

int InflateDeflateData(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit,
                       InflateReport& report, bool refuseIncompleteCodes) {
  return Inflate(input, inputLength, output, outputLimit, report, refuseIncompleteCodes);
}

int InflateZlib(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit) {
  output.length = 0;
  if (input == nullptr || inputLength < 2) return INFLATE::ZLIB_TOO_SHORT;
  const uint32_t method = input[0];
  const uint32_t flags = input[1];
  if ((method * 256 + flags) % 31 != 0) return INFLATE::ZLIB_HEADER_CHECK;
  if ((method & 15) != 8 || (method & 0x80) != 0) return INFLATE::ZLIB_METHOD;
  if (flags & 0x20) return INFLATE::ZLIB_DICTIONARY;

  InflateReport report;
  if (const int result = Inflate(input + 2, inputLength - 2, output, outputLimit, report)) return result;
  if (report.stopped) return INFLATE::OK;

  // Data that end before the piece's end still take the trailer from it.
  if (inputLength < 4) return INFLATE::ADLER_MISMATCH;
  const uint8_t* trailer = input + inputLength - 4;
  const uint32_t expected =
      uint32_t{trailer[0]} << 24 | uint32_t{trailer[1]} << 16 | uint32_t{trailer[2]} << 8 | trailer[3];
  return Adler32(output.data, output.length) == expected ? INFLATE::OK : INFLATE::ADLER_MISMATCH;
}
